// Post-processing of a written model file: renumbered object ids, remapped
// links, the .qzl cipher.
#include <cwchar>
#include <cwctype>
#include <string>
#include <unordered_map>

#include "modelfile/post_process.h"

#include "common/support.h"
#include "host/adsdef.h"
#include "modelfile/model_document.h"
#include "modelfile/qzl_cipher.h"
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

// Old id text -> new id (0: none, written as an empty text) of one collection.
using IdNumbers = std::unordered_map<std::wstring, long long>;

bool IsElement(const IXMLDOMNodePtr& node, const wchar_t* name) {
  return node->GetnodeType() == MSXML2::NODE_ELEMENT && node->GetnodeName().str() == name;
}

std::wstring IdText(long long id) { return id ? std::to_wstring(id) : std::wstring(); }

// The new id of a link's text; an unknown text is entered as none.
long long LinkedId(IdNumbers& ids, const std::wstring& text) { return ids.emplace(text, 0).first->second; }

// Remaps the Link_ID elements below `node` in one walk. `depth` counts the
// link groups (windows and doors, walls, columns) that hold `node`; a
// Link_ID held by several groups is remapped once for each of them, as
// selecting each group's links in turn would.
void RemapLinks(const IXMLDOMNodePtr& node, int (&depth)[3], IdNumbers& ids) {
  static const wchar_t* const kGroups[3] = {L"Link_WinDoor", L"Link_WALL", L"Link_Column"};
  for (IXMLDOMNodePtr child = node->GetfirstChild(); child; child = child->GetnextSibling()) {
    if (child->GetnodeType() != MSXML2::NODE_ELEMENT) continue;
    const std::wstring name = child->GetnodeName().str();
    if (name == L"Link_ID") {
      int times = (depth[0] > 0) + (depth[1] > 0) + (depth[2] > 0);
      if (times) {
        std::wstring text = child->Gettext().str();
        for (int t = 0; t < times; ++t) text = IdText(LinkedId(ids, text));
        child->Puttext(_bstr_t(text));
      }
    }
    int group = -1;
    for (int g = 0; g < 3; ++g)
      if (name == kGroups[g]) group = g;
    if (group >= 0) ++depth[group];
    RemapLinks(child, depth, ids);  // a remapped Link_ID holds nothing more
    if (group >= 0) --depth[group];
  }
}

// Renumbers the ids of every collection's Content blocks, one counter for
// the document, links resolved within each collection.
void RenumberObjectIds(const IXMLDOMElementPtr& root) {
  IXMLDOMNodeListPtr collections = root->selectNodes(L"//Quorlen_obj_data/Entity_Table/Entity_Collection");
  long long counter = 0;
  IdNumbers ids;
  for (LONG c = 0, nc = collections->Getlength(); c < nc; ++c) {
    for (IXMLDOMNodePtr content = collections->Getitem(c)->GetfirstChild(); content;
         content = content->GetnextSibling()) {
      if (!IsElement(content, L"Content")) continue;
      for (IXMLDOMNodePtr object = content->GetfirstChild(); object; object = object->GetnextSibling()) {
        IXMLDOMNodePtr id = object->GetfirstChild();
        while (id && !IsElement(id, L"Object_ID")) id = id->GetnextSibling();
        if (!id) continue;
        const long long fresh = ++counter * 1000;
        ids.emplace(id->Gettext().str(), fresh);  // the first occurrence keeps its number
        id->Puttext(_bstr_t(std::to_wstring(fresh)));
      }
      for (IXMLDOMNodePtr object = content->GetfirstChild(); object; object = object->GetnextSibling()) {
        int depth[3] = {0, 0, 0};
        RemapLinks(object, depth, ids);
      }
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
  } catch (const _com_error& e) {
    return fail(e.ErrorMessage());
  }
  QZRSAEncrypt cipher(QzlCipherKey());
  if (!cipher.IsValid()) {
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
  CString xml;
  try {
    xml = CString(doc->Getxml().Detach());
  } catch (const _com_error& e) {
    return fail(e.ErrorMessage());
  }
  doc = nullptr;  // the text holds the document now; the cipher needs the memory
  std::string bytes;  // cipher units are single UTF-16 units, written low byte first
  cipher.EncryptToUtf16le(xml.str(), bytes);
  xml.Empty();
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
  // The document's bytes are held once: by the variant the document loads
  // from, which is also what the file gets when post-processing fails.
  const _variant_t source = _variant_t::Bytes(std::move(plain));
  return PostProcess(path, source, encipher, source.GetBytes());
}
