// The model exchange file's document skeleton and its bytes.
#include "modelfile/model_document.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/adsdef.h"
#include "kernel/settings.h"
#include "kernel/xmltree.h"
#include "win/file.h"
#include "win/format.h"
#include "win/wstr.h"

CString ModelFileRightsNotice() {
  return kernel::Setting(L"ModelFile", L"RightsNotice", L"岚峤软件版权所有，未经许可不得复制和传播").c_str();
}

CString XmlDocumentHead(const CString& projectName) {
  // The declared encoding describes the file's bytes, not this wide text; it must stay in step
  // with the code page AppendModelFileBytes converts to.
  CString text = L"<?xml version=\"1.0\" encoding=\"GB2312\"?>\n";
  text += L"<Quorlen_obj_data name=\"岚峤对象接口\" comment=\"" + TXmlTree::EscapeAttribute(ModelFileRightsNotice()) +
          L"\">\n";
  text += L"<Project_name name=\"工程项目名称\" comment=\"" + TXmlTree::EscapeAttribute(projectName) + L"\"/>\n";
  return text;
}

CString XmlFloorTable(std::vector<ModelFloor> floors) {
  // Stable, so floors sharing a number keep the caller's order; the vector is a copy, and the
  // caller's own stays unsorted.
  std::stable_sort(floors.begin(), floors.end(),
                   [](const ModelFloor& a, const ModelFloor& b) { return a.number < b.number; });
  CString text = L"<Floor_Table  name=\"楼层范围\">";
  for (const ModelFloor& f : floors) {
    // Heights each finite can still sum past the doubles.
    if (!std::isfinite(f.elevation) || !std::isfinite(f.height)) {
      acutPrintf(L"\n楼层 %d 的标高或层高无效，未写入楼层表。", f.number);
      continue;
    }
    text.AppendFormat(L"\t<Floor>\n\t\t<Entities_Index  name=\"实体集合索引号\"> %d </Entities_Index>\n", f.collection);
    // InsertAxisGridIndex searches for this line literally, tabs and spaces included; change both
    // together.
    text.AppendFormat(L"\t\t<Floor_Num  name=\"楼层\"> %d </Floor_Num>\n", f.number);
    text.AppendFormat(L"\t\t<Floor_Elevation  name=\"楼层绝对标高\"> %.3f </Floor_Elevation>\n", f.elevation);
    // The import reads the height with _wtoi, so 3000.500 written here comes back as 3000.
    text.AppendFormat(L"\t\t<Floor_Height  name=\"本楼层高度\"> %.3f </Floor_Height>\n\t</Floor>\n", f.height);
  }
  text += L"</Floor_Table>";
  return text;
}

CString XmlEntityTableStart(bool lineFeedBefore) {
  return CString(lineFeedBefore ? L"\n" : L"") + L"<Entity_Table  name=\"实体区域\">";
}

CString XmlCollectionStart(int index, bool lineFeeds) {
  const wchar_t* lf = lineFeeds ? L"\n" : L"";
  return win::Format(L"\t<Entity_Collection  name=\"自然层索引\">%s<Collection_Index>%d</Collection_Index>%s", lf, index,
                     lf)
      .c_str();
}

CString XmlCollectionEnd() { return L"\t</Entity_Collection>"; }

CString XmlDocumentEnd() { return L"</Entity_Table></Quorlen_obj_data>"; }

bool InsertAxisGridIndex(CString& document, int index) {
  // The spaces round the 1 keep floors 11 and 21 from matching. The match begins at the line feed
  // ending the preceding line, so the new index lands between the floor's Entities_Index and its
  // Floor_Num.
  int at = document.Find(L"\n\t\t<Floor_Num  name=\"楼层\"> 1 </Floor_Num>\n");
  if (at < 0) return false;
  document.Insert(at, win::Format(L"\n<Entities_Index  name=\"实体集合索引号\"> %d </Entities_Index>\n", index).c_str());
  return true;
}

namespace {
// Whether the declared encoding holds the character as the file's code
// page writes it.
bool InAnsiCodePage(wchar_t ch) { return win::InGb2312(static_cast<uint32_t>(ch)); }

bool KeptAsReference(wchar_t ch) {
  auto c = static_cast<uint32_t>(ch);
  // Surrogates, FFFE and FFFF are excluded because XML forbids them even as references; a parser
  // would reject the document.
  return !InAnsiCodePage(ch) && !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// Characters the declared encoding (GB2312) cannot hold become character
// references, so that the file keeps them and a reader of that encoding
// reads it; characters XML cannot hold are left to the converter.
CString KeepOutsideAnsi(const CString& text) {
  const std::wstring& in = text.str();
  size_t first = 0;
  while (first < in.size() && !KeptAsReference(in[first])) ++first;
  // Nothing to replace: the text goes back without being rebuilt.
  if (first == in.size()) return text;
  std::wstring out(in, 0, first);
  for (size_t i = first; i < in.size(); ++i) {
    // The Thai letter U+0E01, for instance, becomes "&#3585;", plain ASCII that any code page
    // holds.
    if (KeptAsReference(in[i])) out += win::Format(L"&#%u;", static_cast<unsigned>(in[i]));
    else out += in[i];
  }
  return CString(std::move(out));
}
}  // namespace

bool WriteModelFileText(const CString& path, const CString& text) {
  CStdioFile file;
  // typeText turns each line feed into CR LF, which AppendModelFileBytes has to do by hand.
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeText)) return false;
  file.WriteString(KeepOutsideAnsi(text));
  file.Close();
  return file.Good();
}

void AppendModelFileBytes(std::wstring_view text, std::string& out) {
  // References, CR LF and the code page in one pass over pieces of the
  // text: the converter maps each character on its own.
  constexpr size_t kPiece = 16384;
  std::wstring piece;
  // The slack covers the last step past the limit: from 16383 characters, a reference such as
  // "&#65533;" adds 8.
  piece.reserve(kPiece + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t ch = text[i];
    if (ch == L'\n') piece += L'\r';
    if (KeptAsReference(ch)) piece += win::Format(L"&#%u;", static_cast<unsigned>(ch));
    else piece += ch;
    // The second condition flushes the last, shorter piece; an empty text never enters the loop
    // and appends nothing.
    if (piece.size() >= kPiece || i + 1 == text.size()) {
      out += win::GbkFromWide(piece);
      piece.clear();
    }
  }
}

std::string ModelFileBytes(const CString& text) {
  std::string out;
  // A starting size only; two-byte characters and added carriage returns may still make it grow.
  out.reserve(text.str().size() + text.str().size() / 8);
  AppendModelFileBytes(text.str(), out);
  return out;
}
