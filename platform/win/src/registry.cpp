#include "win/registry.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "win/path.h"
#include "win/safewrite.h"
#include "win/wstr.h"

namespace {

// A value with an empty name is the default value of its key and is written to the file as "@".
struct Value {
  std::wstring name;
  DWORD type = REG_SZ;
  std::string data;  // raw bytes; strings are wchar_t units with a final NUL
};

// Children are shared so that a key removed from its parent stays alive while a handle still
// refers to it, though Save no longer reaches it. Their order in the vector is the index order of
// RegEnumKeyExW.
struct Key {
  std::wstring name;
  std::vector<Value> values;
  std::vector<std::shared_ptr<Key>> children;

  Key* Child(std::wstring_view n) {
    for (auto& c : children)
      if (win::CompareNoCase(c->name, n) == 0) return c.get();
    return nullptr;
  }
  std::shared_ptr<Key> ChildPtr(std::wstring_view n) {
    for (auto& c : children)
      if (win::CompareNoCase(c->name, n) == 0) return c;
    return nullptr;
  }
  // The pointer leads into the vector, so it holds only until a value is added or removed.
  Value* Find(std::wstring_view n) {
    for (auto& v : values)
      if (win::CompareNoCase(v.name, n) == 0) return &v;
    return nullptr;
  }
};

struct Handle {
  std::shared_ptr<Key> key;
};

// The order must match the root numbers in Root and the slots of roots_, since saving and parsing
// use the same index for both.
const wchar_t* kRootNames[] = {L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER", L"HKEY_LOCAL_MACHINE"};

class Registry {
 public:
  static Registry& Get() {
    static Registry r;
    return r;
  }

  // Fresh roots come first, so a missing file leaves an empty registry. Handles opened earlier
  // keep pointing into the old trees.
  void Reload() {
    for (auto& r : roots_) r = std::make_shared<Key>();
    loaded_ = true;
    std::ifstream in(FilePath(), std::ios::binary);
    if (!in) return;
    std::stringstream ss;
    ss << in.rdbuf();
    Parse(win::WideFromUtf8(ss.str()));
  }

  void EnsureLoaded() {
    // The path is compared on each call so that a changed profile folder is picked up at the next
    // registry access.
    if (!loaded_ || loadedFrom_ != FilePath()) {
      loadedFrom_ = FilePath();
      Reload();
    }
  }

  std::shared_ptr<Key> Root(HKEY key) {
    EnsureLoaded();
    uintptr_t v = reinterpret_cast<uintptr_t>(key);
    // The three root numbers are consecutive, so subtracting the first gives the slot: 0x80000001
    // becomes 1.
    if (v >= 0x80000000u && v <= 0x80000002u) return roots_[v - 0x80000000u];
    return nullptr;
  }

  std::shared_ptr<Key> Resolve(HKEY key) {
    // Roots must be tested first because their numbers are not addresses and cannot be
    // dereferenced. Any other value except null is taken as a pointer from NewHandle that has not
    // been closed yet.
    if (auto root = Root(key)) return root;
    auto* h = reinterpret_cast<Handle*>(key);
    return h ? h->key : nullptr;
  }

  // Walks (and with `create`, makes) the path below `base`.
  std::shared_ptr<Key> Walk(std::shared_ptr<Key> base, std::wstring_view path, bool create) {
    std::shared_ptr<Key> cur = std::move(base);
    std::wstring part;
    // Moves one level down by the collected name. Empty names are skipped, so leading, doubled and
    // trailing backslashes change nothing and an empty path yields the base itself.
    auto step = [&]() -> bool {
      if (part.empty()) return true;
      auto next = cur->ChildPtr(part);
      if (!next) {
        if (!create) return false;
        next = std::make_shared<Key>();
        next->name = part;
        cur->children.push_back(next);
      }
      cur = next;
      part.clear();
      return true;
    };
    for (wchar_t ch : path) {
      if (ch == L'\\') {
        if (!step()) return nullptr;
      } else {
        part += ch;
      }
    }
    // The last name has no backslash behind it, so it needs a step of its own.
    if (!step()) return nullptr;
    return cur;
  }

  void Save() {
    std::wstring out = L"Windows Registry Editor Version 5.00\r\n";
    for (int i = 0; i < 3; ++i) WriteKey(out, kRootNames[i], *roots_[i], true);
    win::ReplaceFileBytes(win::WidePath(FilePath()), win::Utf8FromWide(out));
  }

 private:
  static std::string FilePath() { return win::ProfileFolder() + "/registry.reg"; }

  static std::wstring Quote(const std::wstring& s) {
    std::wstring out = L"\"";
    for (wchar_t ch : s) {
      if (ch == L'\\' || ch == L'"') out += L'\\';
      out += ch;
    }
    return out + L"\"";
  }

  void WriteKey(std::wstring& out, const std::wstring& path, const Key& key, bool root) {
    // A root without values gets no section line, as Reload always makes the roots. Other keys get
    // one even when empty, or they would be lost on the next load.
    if (!root || !key.values.empty()) {
      out += L"\r\n[" + path + L"]\r\n";
      for (const Value& v : key.values) {
        out += v.name.empty() ? L"@" : Quote(v.name);
        out += L"=";
        // Only data of exactly four bytes fits this form: 10 becomes "dword:0000000a". A REG_DWORD
        // of another size falls through to the hex form.
        if (v.type == REG_DWORD && v.data.size() == 4) {
          uint32_t d;
          memcpy(&d, v.data.data(), 4);
          wchar_t buf[20];
          swprintf(buf, 20, L"dword:%08x", d);
          out += buf;
        } else if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
          // The length counts wchar_t units, not bytes. Final NULs are left out of the file, and
          // Parse puts one back.
          std::wstring s(reinterpret_cast<const wchar_t*>(v.data.data()), v.data.size() / sizeof(wchar_t));
          while (!s.empty() && s.back() == 0) s.pop_back();
          out += Quote(s);
        } else {
          out += L"hex(" + std::to_wstring(v.type) + L"):";
          for (size_t i = 0; i < v.data.size(); ++i) {
            wchar_t buf[8];
            // Going through uint8_t prevents sign extension, so byte 0xFF prints as "ff" and not
            // "ffffffff". The comma comes before each byte but the first.
            swprintf(buf, 8, i ? L",%02x" : L"%02x", static_cast<unsigned>(static_cast<uint8_t>(v.data[i])));
            out += buf;
          }
        }
        out += L"\r\n";
      }
    }
    for (const auto& c : key.children) WriteKey(out, path + L"\\" + c->name, *c, false);
  }

  // Rebuilds the trees from the saved text, making keys as their headers appear. A line that does
  // not fit the format is skipped and the rest still loads.
  void Parse(const std::wstring& text) {
    std::shared_ptr<Key> current;
    std::wistringstream in(text);
    std::wstring line;
    while (std::getline(in, line)) {
      while (!line.empty() && (line.back() == L'\r' || line.back() == L' ')) line.pop_back();
      if (line.empty() || line[0] == L';') continue;
      if (line[0] == L'[' && line.back() == L']') {
        std::wstring path = line.substr(1, line.size() - 2);
        // "HKEY_CURRENT_USER\Software\App" splits into the root name and "Software\App". Without a
        // backslash the header means the root itself.
        size_t sep = path.find(L'\\');
        std::wstring root = path.substr(0, sep);
        // An unknown root leaves this null, so the values below that header are skipped instead of
        // landing in the previous key.
        current = nullptr;
        for (int i = 0; i < 3; ++i)
          if (win::CompareNoCase(root, kRootNames[i]) == 0)
            current = Walk(roots_[i], sep == std::wstring::npos ? L"" : path.substr(sep + 1), true);
        continue;
      }
      if (!current) continue;
      Value v;
      size_t pos = 0;
      if (line[0] == L'@') {
        pos = 1;
      } else if (line[0] == L'"') {
        if (!ReadQuoted(line, pos, v.name)) continue;
      } else {
        continue;
      }
      if (pos >= line.size() || line[pos] != L'=') continue;
      ++pos;
      std::wstring rest = line.substr(pos);
      if (!rest.empty() && rest[0] == L'"') {
        std::wstring s;
        size_t p = 0;
        if (!ReadQuoted(rest, p, s)) continue;
        v.type = REG_SZ;
        // The extra unit copies the final NUL, which stored strings must have: "ab" takes three
        // wchar_t units.
        v.data.assign(reinterpret_cast<const char*>(s.c_str()), (s.size() + 1) * sizeof(wchar_t));
      } else if (rest.rfind(L"dword:", 0) == 0) {
        uint32_t d = static_cast<uint32_t>(std::wcstoul(rest.c_str() + 6, nullptr, 16));
        v.type = REG_DWORD;
        v.data.assign(reinterpret_cast<const char*>(&d), 4);
      } else if (rest.rfind(L"hex", 0) == 0) {
        size_t colon = rest.find(L':');
        if (colon == std::wstring::npos) continue;
        v.type = REG_BINARY;
        // Plain "hex:" stays REG_BINARY, while "hex(7):" takes type 7, since the number ends at
        // the closing parenthesis.
        if (rest.size() > 4 && rest[3] == L'(') v.type = static_cast<DWORD>(std::wcstoul(rest.c_str() + 4, nullptr, 16));
        std::wstring hex = rest.substr(colon + 1);
        std::wistringstream hs(hex);
        std::wstring byte;
        while (std::getline(hs, byte, L','))
          if (!byte.empty()) v.data += static_cast<char>(std::wcstoul(byte.c_str(), nullptr, 16));
      } else {
        continue;
      }
      // When a name occurs twice under a key, the later line wins.
      if (Value* existing = current->Find(v.name)) *existing = v;
      else current->values.push_back(v);
    }
  }

  // Expects pos on the opening quote and leaves it just past the closing one, so the caller can go
  // on from there. A backslash makes the next character literal, which undoes Quote. It returns
  // false if the closing quote is absent, with pos and out already changed.
  static bool ReadQuoted(const std::wstring& line, size_t& pos, std::wstring& out) {
    if (line[pos] != L'"') return false;
    ++pos;
    while (pos < line.size() && line[pos] != L'"') {
      if (line[pos] == L'\\' && pos + 1 < line.size()) ++pos;
      out += line[pos++];
    }
    if (pos >= line.size()) return false;
    ++pos;
    return true;
  }

  std::shared_ptr<Key> roots_[3];
  bool loaded_ = false;
  std::string loadedFrom_;
};

HKEY NewHandle(std::shared_ptr<Key> key) { return reinterpret_cast<HKEY>(new Handle{std::move(key)}); }

}  // namespace

namespace win {
void ReloadRegistry() { Registry::Get().Reload(); }
}  // namespace win

// A null or empty subKey gives a second handle to the same key, which needs its own RegCloseKey.
LSTATUS RegOpenKeyExW(HKEY key, const wchar_t* subKey, DWORD, REGSAM, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  auto& reg = Registry::Get();
  auto base = reg.Resolve(key);
  if (!base) return ERROR_INVALID_HANDLE;
  auto found = reg.Walk(base, subKey ? subKey : L"", false);
  if (!found) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(found);
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY key, const wchar_t* subKey, DWORD, wchar_t*, DWORD, REGSAM, void*, PHKEY result,
                        LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  auto& reg = Registry::Get();
  auto base = reg.Resolve(key);
  if (!base) return ERROR_INVALID_HANDLE;
  // The creating walk cannot tell found from made, so a walk without creation has to run first.
  // Its answer sets the disposition and avoids saving when nothing changed.
  bool existed = reg.Walk(base, subKey ? subKey : L"", false) != nullptr;
  auto made = reg.Walk(base, subKey ? subKey : L"", true);
  if (!existed) reg.Save();
  if (disposition) *disposition = existed ? 2 : 1;
  *result = NewHandle(made);
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  // Root handles own no memory and must not reach delete, so closing them does nothing.
  if (Registry::Get().Root(key)) return ERROR_SUCCESS;
  delete reinterpret_cast<Handle*>(key);
  return ERROR_SUCCESS;
}

// Name lengths are in characters without the final NUL, so a caller adds one for its buffer. The
// largest value length is in bytes.
LSTATUS RegQueryInfoKeyW(HKEY key, wchar_t*, LPDWORD, LPDWORD, LPDWORD subKeys, LPDWORD maxSubKeyLen, LPDWORD,
                         LPDWORD values, LPDWORD maxValueNameLen, LPDWORD maxValueLen, LPDWORD, void*) {
  auto k = Registry::Get().Resolve(key);
  if (!k) return ERROR_INVALID_HANDLE;
  DWORD maxSub = 0, maxName = 0, maxData = 0;
  for (auto& c : k->children) maxSub = std::max<DWORD>(maxSub, static_cast<DWORD>(c->name.size()));
  for (auto& v : k->values) {
    maxName = std::max<DWORD>(maxName, static_cast<DWORD>(v.name.size()));
    maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v.data.size()));
  }
  if (subKeys) *subKeys = static_cast<DWORD>(k->children.size());
  if (maxSubKeyLen) *maxSubKeyLen = maxSub;
  if (values) *values = static_cast<DWORD>(k->values.size());
  if (maxValueNameLen) *maxValueNameLen = maxName;
  if (maxValueLen) *maxValueLen = maxData;
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, wchar_t* name, LPDWORD nameLen, LPDWORD, wchar_t*, LPDWORD, void*) {
  auto k = Registry::Get().Resolve(key);
  if (!k) return ERROR_INVALID_HANDLE;
  if (index >= k->children.size()) return ERROR_NO_MORE_ITEMS;
  if (!name || !nameLen) return ERROR_INVALID_PARAMETER;
  const std::wstring& n = k->children[index]->name;
  // On entry nameLen is the capacity including the NUL, on success the length without it: "Soft"
  // needs 5 and reports 4.
  if (n.size() + 1 > *nameLen) return ERROR_MORE_DATA;
  wmemcpy(name, n.c_str(), n.size() + 1);
  *nameLen = static_cast<DWORD>(n.size());
  return ERROR_SUCCESS;
}

// Null data with a length pointer asks only for the size in bytes. A buffer that is too small also
// gets the needed size, with ERROR_MORE_DATA and no bytes copied. The type is set in both cases.
LSTATUS RegQueryValueExW(HKEY key, const wchar_t* valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataLen) {
  auto k = Registry::Get().Resolve(key);
  if (!k) return ERROR_INVALID_HANDLE;
  Value* v = k->Find(valueName ? valueName : L"");
  if (!v) return ERROR_FILE_NOT_FOUND;
  if (type) *type = v->type;
  if (!dataLen) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD need = static_cast<DWORD>(v->data.size());
  if (data) {
    if (*dataLen < need) {
      *dataLen = need;
      return ERROR_MORE_DATA;
    }
    memcpy(data, v->data.data(), need);
  }
  *dataLen = need;
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, const wchar_t* valueName, DWORD, DWORD type, const BYTE* data, DWORD dataLen) {
  auto& reg = Registry::Get();
  auto k = reg.Resolve(key);
  if (!k) return ERROR_INVALID_HANDLE;
  Value v;
  v.name = valueName ? valueName : L"";
  v.type = type;
  if (data) v.data.assign(reinterpret_cast<const char*>(data), dataLen);
  if ((type == REG_SZ || type == REG_EXPAND_SZ) &&
      (v.data.size() < sizeof(wchar_t) || v.data.size() % sizeof(wchar_t) != 0 ||
       reinterpret_cast<const wchar_t*>(v.data.data())[v.data.size() / sizeof(wchar_t) - 1] != 0)) {
    v.data.resize(v.data.size() - v.data.size() % sizeof(wchar_t));
    v.data.append(sizeof(wchar_t), '\0');
  }
  if (Value* existing = k->Find(v.name)) {
    // The value it already has: nothing to write.
    if (existing->name == v.name && existing->type == v.type && existing->data == v.data) return ERROR_SUCCESS;
    *existing = v;
  } else {
    k->values.push_back(v);
  }
  reg.Save();
  return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueW(HKEY key, const wchar_t* valueName) {
  auto& reg = Registry::Get();
  auto k = reg.Resolve(key);
  if (!k) return ERROR_INVALID_HANDLE;
  std::wstring n = valueName ? valueName : L"";
  for (size_t i = 0; i < k->values.size(); ++i) {
    if (win::CompareNoCase(k->values[i].name, n) == 0) {
      k->values.erase(k->values.begin() + static_cast<long>(i));
      reg.Save();
      return ERROR_SUCCESS;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegDeleteKeyW(HKEY key, const wchar_t* subKey) {
  auto& reg = Registry::Get();
  auto base = reg.Resolve(key);
  if (!base || !subKey) return ERROR_INVALID_HANDLE;
  std::wstring path(subKey);
  size_t sep = path.rfind(L'\\');
  // The last backslash separates the parent path from the key to delete: "A\B\C" looks in "A\B"
  // for "C".
  auto parent = sep == std::wstring::npos ? base : reg.Walk(base, path.substr(0, sep), false);
  std::wstring leaf = sep == std::wstring::npos ? path : path.substr(sep + 1);
  if (!parent) return ERROR_FILE_NOT_FOUND;
  for (size_t i = 0; i < parent->children.size(); ++i) {
    if (win::CompareNoCase(parent->children[i]->name, leaf) == 0) {
      // A key that still has subkeys is refused, so a tree must be deleted from the bottom up.
      // Values do not stop the deletion and go with the key.
      if (!parent->children[i]->children.empty()) return ERROR_ACCESS_DENIED;
      parent->children.erase(parent->children.begin() + static_cast<long>(i));
      reg.Save();
      return ERROR_SUCCESS;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}
