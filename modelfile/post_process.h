#pragma once
// Post-processing of a written model file: renumbered object ids, remapped
// links, the .qzl cipher.
#include <string>
#include <unordered_map>

#include "win/cstring.h"
#include "win/msxml.h"

// Old id text -> new id text of one collection.
using ObjectIdMap = std::unordered_map<std::wstring, std::wstring>;

// Run right after the plain file was written and closed: renumbers the
// object ids (1000, 2000, ... over the document), remaps the links of each
// collection and enciphers the file, unless qrn.ini [BIM] XML asks for
// plain XML. A failure is reported on the command line and leaves the
// file as plain XML; false then. Without `encipher` the renumbered
// document stays plain XML.
bool PostProcessQzl(const CString& path, bool encipher = true);
enum class ModelFileResult {
  Written,       // the finished file replaced `path`
  NotProcessed,  // post-processing failed and said why; `path` holds the plain document
  NotWritten     // `path` could not be written; an earlier file is as it was
};
// Writes a model document and post-processes it as PostProcessQzl does, in
// memory: `path` is replaced once. `document` is emptied.
ModelFileResult WriteModelFile(const CString& path, CString& document, bool encipher = true);
// The same for the document's bytes as ModelFileBytes gives them.
ModelFileResult WriteModelFileBytes(const CString& path, std::string plain, bool encipher = true);
// Replaces the texts of the nodes that `expression` selects below each
// child of `content` by their new ids; a text not in the map is entered
// with an empty value and emptied. Throws _com_error.
void RemapLinkIds(const IXMLDOMNodePtr& content, const wchar_t* expression, ObjectIdMap& ids);
// Renumbers the object ids of every collection's Content blocks below
// `document` (1000, 2000, ... continuing `counter`), a block's ids before
// its links, links resolved within each collection.
void RenumberCollections(const MSXML2::XmlNodeView& document, long long& counter);
// Before a load: the document notes where the links lie, so that
// RenumberCollections visits only them below the objects.
void TraceLinks(const IXMLDOMDocument2Ptr& doc);
// "模型文件 <path> 后处理失败: <reason>" on the command line.
void ReportPostProcessFailure(const CString& path, const wchar_t* reason);
// Whether qrn.ini [BIM] XML asks for plain XML files.
bool PlainXmlRequested();
