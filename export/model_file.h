#pragma once
// The model exchange file: its element names and six content categories,
// the document skeleton, the module's own elements, the post-processing
// that renumbers object ids and enciphers the file, and the .qzl cipher key.
#include <string>
#include <unordered_map>
#include <vector>

#include "utility/qzrsa.h"
#include "win/cstring.h"
#include "win/msxml.h"

// ---- element names ----
inline constexpr const wchar_t* kXmlRoot = L"Quorlen_obj_data";
inline constexpr const wchar_t* kXmlProjectName = L"Project_name";
inline constexpr const wchar_t* kXmlFloorTable = L"Floor_Table";
inline constexpr const wchar_t* kXmlFloor = L"Floor";
inline constexpr const wchar_t* kXmlEntitiesIndex = L"Entities_Index";
inline constexpr const wchar_t* kXmlFloorNum = L"Floor_Num";
inline constexpr const wchar_t* kXmlFloorElevation = L"Floor_Elevation";
inline constexpr const wchar_t* kXmlFloorHeight = L"Floor_Height";
inline constexpr const wchar_t* kXmlEntityTable = L"Entity_Table";
inline constexpr const wchar_t* kXmlEntityCollection = L"Entity_Collection";
inline constexpr const wchar_t* kXmlCollectionIndex = L"Collection_Index";
inline constexpr const wchar_t* kXmlContent = L"Content";
inline constexpr const wchar_t* kXmlObjectId = L"Object_ID";
inline constexpr const wchar_t* kXmlLinkId = L"Link_ID";
inline constexpr const wchar_t* kXmlLayer = L"LAYER";

// Element names of the module's own elements.
inline constexpr const wchar_t* kDxfAxisCurve = L"QRN_AXIS_CURVE";
inline constexpr const wchar_t* kDxfBlockLight = L"QRN_BLOCK_LIGHT";
inline constexpr const wchar_t* kDxfBlockSwitch = L"QRN_BLOCK_SWITCH";
inline constexpr const wchar_t* kDxfBlockSocket = L"QRN_BLOCK_SOCKET";
inline constexpr const wchar_t* kDxfBlock = L"QRN_BLOCK";
inline constexpr const wchar_t* kDxfCableLay = L"QRN_CABLELAY";

// What the kernel's element texts carry for a modified copy; the writer
// puts the exported entity's own id in its place.
inline constexpr const wchar_t* kCopyObjectIdText = L">0</Object_ID>";

// ---- content categories, in the order they are written ----
inline constexpr const wchar_t* kCategoryArchitecture = L"岚峤建筑专业对象";
inline constexpr const wchar_t* kCategoryAxisGrid = L"岚峤轴网信息";
inline constexpr const wchar_t* kCategoryWater = L"岚峤给排水专业对象";
inline constexpr const wchar_t* kCategoryHvac = L"岚峤暖通专业对象";
inline constexpr const wchar_t* kCategoryElectrical = L"岚峤电气专业对象";
inline constexpr const wchar_t* kCategoryBlocks = L"岚峤图块";
inline constexpr int kContentCategoryCount = 6;
inline constexpr const wchar_t* kContentCategories[kContentCategoryCount] = {
    kCategoryArchitecture, kCategoryAxisGrid, kCategoryWater, kCategoryHvac, kCategoryElectrical, kCategoryBlocks};

// ---- document skeleton ----
// The pieces follow one another as written; the document is composed as
// one wide text and written with WriteModelFileText.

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

// ---- the module's own elements ----
// Element texts as TXmlTree gives them (no final line feed); every value
// is escaped.

struct AxisCurveValues {
  bool arc = false;
  bool hasLabel = false;
  CString label;
  double start[3] = {0, 0, 0};  // line, after the transform
  double end[3] = {0, 0, 0};
  double center[3] = {0, 0, 0};  // arc, after the transform
  double radius = 0.0;
  double startAngle = 0.0;  // radians
  double endAngle = 0.0;
  LONG objectId = 0;
  CString layer;
  DWORD color = 0;  // acedGetRGB of the colour index (by layer resolved)
};
CString BuildAxisCurveXml(const AxisCurveValues& values);

enum class ElectricBlockKind { Light, Switch, Socket };

struct BlockValues {
  CString blockName;
  CString typeText;                 // attribute "A" of the reference (lights, switches, sockets)
  double insertion[3] = {0, 0, 0};  // insertion point after the transform
  double rotation = 0.0;            // the reference's own, radians
  double scale[3] = {1, 1, 1};      // the reference's own
  LONG objectId = 0;
  CString layer;
  double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // row by row
};
// QRN_BLOCK_LIGHT / _SWITCH / _SOCKET; z of the centre is the floor height
// for a light, 1200.0 for a switch, 300.0 for a socket.
CString BuildElectricBlockXml(ElectricBlockKind kind, const BlockValues& values, double floorHeight);
// QRN_BLOCK named by the configuration key that lists the block.
CString Build3dBlockXml(const CString& key, const BlockValues& values);
// The 16 numbers row by row, each as %g followed by one blank.
CString FormatMatrixValues(const double matrix[16]);

// ---- post-processing and the cipher ----

// Old id text -> new id text of one collection.
using ObjectIdMap = std::unordered_map<std::wstring, std::wstring>;

// Run right after the plain file was written and closed: renumbers the
// object ids (1000, 2000, ... over the document), remaps the links of each
// collection and enciphers the file, unless qrn.ini [BIM] XML asks for
// plain XML. A failure is reported on the command line and leaves the
// file as plain XML; false then. Without `encipher` the renumbered
// document stays plain XML.
bool PostProcessQzl(const CString& path, bool encipher = true);
// The bytes WriteModelFileText puts in a file for `text`.
std::string ModelFileBytes(const CString& text);
enum class ModelFileResult {
  Written,       // the finished file replaced `path`
  NotProcessed,  // post-processing failed and said why; `path` holds the plain document
  NotWritten     // `path` could not be written; an earlier file is as it was
};
// Writes a model document and post-processes it as PostProcessQzl does, in
// memory: `path` is replaced once. `document` is emptied.
ModelFileResult WriteModelFile(const CString& path, CString& document, bool encipher = true);
// Replaces the texts of the nodes that `expression` selects below each
// child of `content` by their new ids; a text not in the map is entered
// with an empty value and emptied. Throws _com_error.
void RemapLinkIds(const IXMLDOMNodePtr& content, const wchar_t* expression, ObjectIdMap& ids);
// Whether qrn.ini [BIM] XML asks for plain XML files.
bool PlainXmlRequested();

// The module's key: settings.ini [Cipher] Key, four unsigned numbers
// (first prime, second prime, public exponent, private exponent), the
// modulus formed as their product. Export, import and __DecryptQZL use it.
QZRSAEncrypt::KEY QzlCipherKey();

enum class QzlForm {
  Unreadable,  // the file cannot be read
  Cipher,      // enciphered; `xml` holds the deciphered text
  PlainXml,    // plain XML (a .xml file, or a .qzl written under [BIM] XML=1)
  Invalid      // neither, or a cipher text this key does not decipher
};
// Reads a model file and tells its form by its content.
QzlForm ReadModelFile(const CString& path, CString& xml);
// Whether a deciphered text is a well-formed XML document.
bool IsWellFormedXml(const CString& xml);
// The one message of every reader for a file that is neither plain XML nor
// a cipher text that deciphers to a document.
void ReportInvalidModelFile(const CString& path);
