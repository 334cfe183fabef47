#pragma once
// The model exchange file's document skeleton: the pieces follow one
// another as written; the document is composed as one wide text and
// written with WriteModelFileText (or WriteModelFile, post-processed), or
// given collection by collection to TModelFileStream (model_stream.h).
#include <string>
#include <string_view>
#include <vector>

#include "win/cstring.h"

// One floor of the floor table.
struct ModelFloor {
  int number = 1;           // Floor_Num
  int collection = 1;       // Entities_Index
  double elevation = 0.0;   // Floor_Elevation
  double height = 3000.0;   // Floor_Height
};

// Declaration, root start tag and project name (escaped).
CString XmlDocumentHead(const CString& projectName);
// The floor table, floors in ascending floor number.
CString XmlFloorTable(std::vector<ModelFloor> floors);
// Entity table start; the project writer puts a line feed in front.
CString XmlEntityTableStart(bool lineFeedBefore);
// Collection start and index; the project writer ends each with a line feed.
CString XmlCollectionStart(int index, bool lineFeeds);
CString XmlCollectionEnd();
// Entity table end and root end (no final line feed).
CString XmlDocumentEnd();
// Names the axis-grid collection `index` in floor 1 as a second
// Entities_Index; false (nothing changed) when the table has no floor 1.
bool InsertAxisGridIndex(CString& document, int index);
// The package maker's rights notice of the root's comment (a setting).
CString ModelFileRightsNotice();
// Creates or replaces the file as text (GBK, CR LF) and writes the text;
// false when it cannot be created or written.
bool WriteModelFileText(const CString& path, const CString& text);
// The bytes WriteModelFileText puts in a file for `text`.
std::string ModelFileBytes(const CString& text);
// The same bytes appended to `out`; the bytes of a text are those of its
// parts one after another.
void AppendModelFileBytes(std::wstring_view text, std::string& out);
