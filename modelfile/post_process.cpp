// Post-processing of a written model file: renumbered object ids, remapped
// links, the .qzl cipher.
#include <cwchar>
#include <cwctype>

#include "modelfile/post_process.h"

#include "common/support.h"
#include "host/adsdef.h"
#include "modelfile/model_document.h"
#include "modelfile/qzl_cipher.h"
#include "win/format.h"
#include "win/path.h"
#include "win/safewrite.h"
#include "win/wstr.h"

bool PlainXmlRequested() {
  CString value;
  return ReadQrnIni(L"BIM", L"XML", value) && _wtoi(value) != 0;
}

void RemapLinkIds(const IXMLDOMNodePtr& content, const wchar_t* expression, ObjectIdMap& ids) {
  IXMLDOMNodeListPtr children = content->GetchildNodes();
  for (LONG i = 0, n = children->Getlength(); i < n; ++i) {
    IXMLDOMNodeListPtr links = children->Getitem(i)->selectNodes(expression);
    for (LONG k = 0, m = links->Getlength(); k < m; ++k) {
      IXMLDOMNodePtr link = links->Getitem(k);
      auto found = ids.emplace(link->Gettext().str(), std::wstring()).first;
      link->Puttext(found->second);
    }
  }
}

namespace {
void ReportFailure(const CString& path, const wchar_t* reason) {
  acutPrintf(L"\n模型文件 %s 后处理失败: %s", path.GetString(), reason);
}

// Renumbers the ids of every collection's Content blocks, one counter for
// the document, links resolved within each collection.
void RenumberObjectIds(const IXMLDOMElementPtr& root) {
  IXMLDOMNodeListPtr collections = root->selectNodes(L"//Quorlen_obj_data/Entity_Table/Entity_Collection");
  long long counter = 0;
  ObjectIdMap ids;
  for (LONG c = 0, nc = collections->Getlength(); c < nc; ++c) {
    IXMLDOMNodeListPtr contents = collections->Getitem(c)->selectNodes(L"./Content");
    for (LONG k = 0, nk = contents->Getlength(); k < nk; ++k) {
      IXMLDOMNodePtr content = contents->Getitem(k);
      IXMLDOMNodeListPtr children = content->GetchildNodes();
      for (LONG i = 0, ni = children->Getlength(); i < ni; ++i) {
        IXMLDOMNodePtr id = children->Getitem(i)->selectSingleNode(L"./Object_ID");
        if (!id) continue;
        std::wstring fresh = win::Format(L"%I64d", ++counter * 1000);
        ids.emplace(id->Gettext().str(), fresh);  // the first occurrence keeps its number
        id->Puttext(fresh);
      }
      RemapLinkIds(content, L".//Link_WinDoor//Link_ID", ids);
      RemapLinkIds(content, L".//Link_WALL//Link_ID", ids);
      RemapLinkIds(content, L".//Link_Column//Link_ID", ids);
    }
    ids.clear();
  }
}
}  // namespace

namespace {
// Renumbers the document loaded from `source` and writes it to `path`, plain
// or enciphered. `plain` (the bytes of the document as written, when it was
// not written to `path`) is what `path` gets when post-processing fails, so
// that the file is there as the failure message says.
ModelFileResult PostProcess(const CString& path, const _variant_t& source, bool encipher, const std::string* plain) {
  auto fail = [&](const wchar_t* reason) {
    ReportFailure(path, reason);
    if (plain && !win::ReplaceFileBytes(path.str(), *plain)) return ModelFileResult::NotWritten;
    return ModelFileResult::NotProcessed;
  };
  CoInitialize(nullptr);
  IXMLDOMDocument2Ptr doc;
  if (FAILED(doc.CreateInstance(CLSID_DOMDocument60))) return fail(L"无法创建XML文档对象，文件保持为未加密的XML");
  CString xml;
  try {
    doc->Putasync(VARIANT_FALSE);
    doc->PutvalidateOnParse(VARIANT_TRUE);
    if (doc->load(source) != VARIANT_TRUE) {
      CString reason = L"文件不是格式正确的XML (";
      reason += doc->GetparseError()->Getreason();
      reason += L")，文件保持为未加密的XML";
      return fail(reason);
    }
    IXMLDOMElementPtr root = doc->GetdocumentElement();
    if (root) RenumberObjectIds(root);
    if (!encipher) {
      doc->save(_variant_t(path.GetString()));
      return ModelFileResult::Written;
    }
    xml = CString(doc->Getxml().Detach());
  } catch (const _com_error& e) {
    return fail(e.ErrorMessage());
  }
  QZRSAEncrypt cipher(QzlCipherKey());
  CString out;
  bool enciphered = cipher.EncryptWithPubKey_MULTI(xml, out);
  xml.Empty();
  if (!enciphered) {
    // The renumbered document is kept, as the message says, unenciphered.
    ReportFailure(path, L"settings.ini [Cipher] Key 不是有效的密钥，文件保持为未加密的XML");
    try {
      doc->save(_variant_t(path.GetString()));
    } catch (const _com_error& e) {
      ReportFailure(path, e.ErrorMessage());
      return plain ? ModelFileResult::NotWritten : ModelFileResult::NotProcessed;
    }
    return ModelFileResult::NotProcessed;
  }
  doc = nullptr;
  // Cipher units are single UTF-16 units: two bytes each, low byte first.
  std::string bytes(static_cast<size_t>(out.GetLength()) * 2, '\0');
  for (size_t i = 0; i < static_cast<size_t>(out.GetLength()); ++i) {
    bytes[2 * i] = static_cast<char>(out.str()[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>((out.str()[i] >> 8) & 0xFF);
  }
  out.Empty();
  if (!win::ReplaceFileBytes(path.str(), bytes)) {
    ReportFailure(path, plain ? L"无法写入文件" : L"无法改写文件");
    return plain ? ModelFileResult::NotWritten : ModelFileResult::NotProcessed;
  }
  return ModelFileResult::Written;
}
}  // namespace

bool PostProcessQzl(const CString& path, bool encipher) {
  if (PlainXmlRequested()) return true;  // stays as written
  return PostProcess(path, _variant_t(path.GetString()), encipher, nullptr) == ModelFileResult::Written;
}

ModelFileResult WriteModelFile(const CString& path, CString& document, bool encipher) {
  std::string plain = ModelFileBytes(document);
  document = CString();  // the bytes hold it now; post-processing needs the memory
  if (PlainXmlRequested())
    return win::ReplaceFileBytes(path.str(), plain) ? ModelFileResult::Written : ModelFileResult::NotWritten;
  // Processed from memory: the file is replaced once, by the finished
  // document, so an earlier file stays whole until then.
  return PostProcess(path, _variant_t::Bytes(plain), encipher, &plain);
}
