// The export configuration "getxmlcfg.ini": read, then looked up as the
// export does for entities and 3-D blocks.
#include "export/export_config.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzfuzz::Init();
  qzfuzz::PutFile("drives/c/Quorlen/sys/getxmlcfg.ini", {reinterpret_cast<const char*>(data), size});
  TGetXmlConfig config;
  if (!LoadGetXmlConfig(config)) return 0;
  static const wchar_t* const kNames[] = {L"QRN_WALL", L"qrn_space", L"INSERT", L"", L"门"};
  for (const wchar_t* n : kNames) {
    CString name(n);
    FindConfigCategory(config, name);
    CString key, value, section;
    Find3dBlockConfig(config, CString(n), key, value, section);
  }
  // Every value the file names is found again (names compare as C strings:
  // one holding U+0000 cannot be asked for).
  for (const auto& s : config.Sections())
    for (const auto& [key, value] : s.entries) {
      if (value.str().find(L'\0') != std::wstring::npos) continue;
      CString k, v, sec;
      if (!config.Find(value, &sec, &k, &v)) __builtin_trap();
    }
  return 0;
}
