/*
 * Turns the heating and ventilation elements of an XML import into drawing entities: ducts, duct
 * fittings, air outlets and radiators. For all but the radiator, values are read from the node,
 * written by key into the new entity's data map through Writer, and the entity is then rebuilt
 * from that map, so the map must be filled before ReCreateByXDataMap runs. The radiator goes
 * through its own setters and has no such rebuild. A unique_ptr owns the entity until it is
 * returned, so an early null return also deletes it. The functions at the end hand the results to
 * the import's build object.
 */
#include "import/hvac_builder.h"

#include <cmath>
#include <cwchar>

#include "import/entity_builder.h"
#include "import/kind_builders.h"
#include "import/xml_access.h"
#include "kernel/dbconfig.h"
#include "kernel/dwbblock.h"
#include "kernel/qrngelib.h"
#include "utility/dbhvac.h"
#include "win/wstr.h"

namespace {
// Required values: the first absent one stops the element.
class Required {
 public:
  // Keeps a reference to the node pointer, not a copy, so a Required must not outlive the node it
  // was given. The builders use it as a temporary inside one condition.
  explicit Required(const IXMLDOMNodePtr& e) : e_(e) {}
  // Once ok_ is false the && skips the read, so the later variables keep the values they were
  // initialised with. With Width_Start missing from a tee, for instance, Width_End is not even
  // looked up. Callers may use the variables only after the whole chain has tested true.
  Required& Int(const wchar_t* path, int& v) { ok_ = ok_ && GetXmlNodeInt(e_, path, v); return *this; }
  Required& Real(const wchar_t* path, double& v) { ok_ = ok_ && GetXmlNodeDouble(e_, path, v); return *this; }
  Required& Point(const wchar_t* path, AcGePoint3d& v) { ok_ = ok_ && GetXmlNodeXYZ(e_, path, v); return *this; }
  Required& Vector(const wchar_t* path, AcGeVector3d& v) { ok_ = ok_ && GetXmlNodeVector(e_, path, v); return *this; }
  explicit operator bool() const { return ok_; }

 private:
  const IXMLDOMNodePtr& e_;
  bool ok_ = true;
};

// A lining flag is only kept with a lining line type.
int LiningFlag(const IXMLDOMNodePtr& e) { return ReadXmlText(e, L"LiningLineType", L"DASH").IsEmpty() ? 0 : ReadXmlInt(e, L"HasLiningLine"); }

// Writes the map's entries in order. A tested writer remembers the first
// failed write; an untested one ignores the results.
class Writer {
 public:
  // Holds the entity's map by reference. Moving the owning unique_ptr into Finish leaves the
  // entity where it is, so the reference stays good there.
  Writer(TDbXDataMap& map, bool tested) : map_(map), tested_(tested) {}
  template <class... Value>
  Writer& operator()(const wchar_t* key, const Value&... value) {
    // SetAt runs before tested_ is looked at, so the write happens in both modes and the entries
    // after a failed one are still written. Putting tested_ first in the condition would stop
    // untested writers from writing at all.
    if (!map_.SetAt(key, value...) && tested_) ok_ = false;
    return *this;
  }
  // Points and vectors go to SetAt with a trailing 0, which these two helpers supply; plain
  // numbers and texts are passed without it.
  Writer& Point(const wchar_t* key, const AcGePoint3d& p) { return (*this)(key, p, 0); }
  Writer& Vector(const wchar_t* key, const AcGeVector3d& v) { return (*this)(key, v, 0); }
  bool Ok() const { return ok_; }

 private:
  TDbXDataMap& map_;
  bool tested_;
  bool ok_ = true;
};

// The lining and line weights every tee, cross and elbow writes.
void FixedWeights(Writer& w, int lining) {
  // Zeros are written explicitly for the weights and widths, and only the lining value varies. The
  // reducer writes its own set of these keys because its widths come from the file.
  w(L"I2", 1)(L"I27", lining)(L"EdageWeight", 0)(L"CenWeight", 0)(L"EndWeight", 0);
  w(L"EdageWidth", 0.0)(L"CenLineWidth", 0.0)(L"R1", 0.0);
}

// Rebuilt and put on the layer in the kind's order; null (the entity
// deleted) when a tested write or the rebuild failed.
template <class Entity>
std::unique_ptr<AcDbEntity> Finish(std::unique_ptr<Entity> entity, const Writer& w, const CString& layer,
                                   bool layerFirst = false) {
  // The failed writes are tested before InitLayer is called, so such an entity asks for no layer.
  // With an untested writer Ok() stays true, and only the rebuild can fail.
  if (!w.Ok()) return nullptr;
  // Only the flange asks for this order. Its InitLayer call is made even when the rebuild then
  // fails, whereas the other fittings ask for their layer only after a good rebuild.
  if (layerFirst) entity->setLayer(InitLayer(layer, 1), true);
  if (!entity->ReCreateByXDataMap()) return nullptr;
  if (!layerFirst) entity->setLayer(InitLayer(layer, 1), true);
  return entity;
}

// Reads a tee with one branch. Tees, crosses, elbows, reducers and flanges all become a
// TDbHvacFitting with the same FitSrv text, and differ in the Runtime number: 5 for a tee, 7 for a
// cross, 2 for an elbow, 4 for a reducer and 9 for a flange.
std::unique_ptr<AcDbEntity> BuildTee(const IXMLDOMNodePtr& e) {
  int style = 0, section = 0;
  AcGeVector3d normal, startDir, endDir, branchDir;
  AcGePoint3d start, end, branch;
  double ws = 0, we = 0, wb = 0, hs = 0, he = 0, hb = 0, plusEdge = 0;
  if (!Required(e)
           .Int(L"DrawStyle", style)
           .Int(L"SectionType", section)
           .Vector(L"NormalDir", normal)
           .Point(L"Start_point", start)
           .Vector(L"Start_direction", startDir)
           .Point(L"End_point", end)
           .Vector(L"End_direction", endDir)
           .Point(L"Branch_point", branch)
           .Vector(L"Branch_direction", branchDir)
           .Real(L"Width_Start", ws)
           .Real(L"Width_End", we)
           .Real(L"Width_Branch", wb)
           .Real(L"Height_Start", hs)
           .Real(L"Height_End", he)
           .Real(L"Height_Branch", hb)
           .Real(L"PlusEdge", plusEdge))
    return nullptr;
  // Optional values are read only once the required ones are all there, each with its fallback. A
  // tee with no LAYER node goes on DUCT-送风管, and one with no Curve gets 1.0.
  const double curve = ReadXmlDouble(e, L"Curve", 1.0);
  const CString system = ReadXmlText(e, L"System", L"送风"), layer = ReadXmlText(e, L"LAYER", L"DUCT-送风管");
  const int lining = LiningFlag(e), single = ReadXmlInt(e, L"IsSingleLine");
  auto fitting = std::make_unique<TDbHvacFitting>();
  Writer w(fitting->GetXDataMap(), true);
  w(L"FitSrv", L"HvacFit")(L"Runtime", 5)(L"R0", plusEdge)(L"I0", section)(L"Single", single)(L"S3", system);
  FixedWeights(w, lining);
  // The branch point goes under Pt3 and its direction under Vt2. The numbering depends on the
  // kind: an elbow puts its helper point under Pt3, and a cross puts its branches under Pt4 and
  // Pt5.
  w(L"I4", style).Point(L"Pt0", start).Point(L"Pt2", end).Point(L"Pt3", branch);
  w.Vector(L"Vt0", startDir).Vector(L"Vt1", endDir).Vector(L"Vt2", branchDir);
  w(L"R5", ws)(L"R7", we)(L"R9", wb)(L"R3", hs)(L"R10", hb)(L"R21", curve)(L"I8", 0);
  // The end height is required of every tee but is stored only for draw styles 8 and 9. For other
  // styles R8 is left as the new fitting has it.
  if (style == 8 || style == 9) w(L"R8", he);
  return Finish(std::move(fitting), w, layer);
}

// Works as BuildTee does, with two branches that each need a point, a direction, a width and a
// height. If any value of either branch is missing, no cross is made; it is not reduced to a tee.
std::unique_ptr<AcDbEntity> BuildCross(const IXMLDOMNodePtr& e) {
  int style = 0, section = 0;
  AcGeVector3d normal, startDir, endDir, dir1, dir2;
  AcGePoint3d start, end, p1, p2;
  double ws = 0, we = 0, w1 = 0, w2 = 0, hs = 0, he = 0, h1 = 0, h2 = 0, plusEdge = 0;
  if (!Required(e)
           .Int(L"DrawStyle", style)
           .Int(L"SectionType", section)
           .Vector(L"NormalDir", normal)
           .Point(L"Start_point", start)
           .Vector(L"Start_direction", startDir)
           .Point(L"End_point", end)
           .Vector(L"End_direction", endDir)
           .Point(L"Branch1_point", p1)
           .Vector(L"Branch1_direction", dir1)
           .Point(L"Branch2_point", p2)
           .Vector(L"Branch2_direction", dir2)
           .Real(L"Width_Start", ws)
           .Real(L"Width_End", we)
           .Real(L"Width_Branch1", w1)
           .Real(L"Width_Branch2", w2)
           .Real(L"Height_Start", hs)
           .Real(L"Height_End", he)
           .Real(L"Height_Branch1", h1)
           .Real(L"Height_Branch2", h2)
           .Real(L"PlusEdge", plusEdge))
    return nullptr;
  const double curve = ReadXmlDouble(e, L"Curve", 1.0);
  const CString system = ReadXmlText(e, L"System", L"送风"), layer = ReadXmlText(e, L"LAYER", L"DUCT-送风管");
  const int lining = LiningFlag(e), single = ReadXmlInt(e, L"IsSingleLine");
  auto fitting = std::make_unique<TDbHvacFitting>();
  Writer w(fitting->GetXDataMap(), true);
  w(L"FitSrv", L"HvacFit")(L"Runtime", 7)(L"I4", style)(L"I0", section)(L"S3", system).Vector(L"Normal", normal);
  FixedWeights(w, lining);
  w(L"R0", plusEdge)(L"Single", single);
  // The two branches use keys of their own, apart from the tee's: points Pt4 and Pt5, directions
  // Vt3 and Vt4, widths R11 and R13, heights R12 and R14. Swapping one pair without the others
  // would mix the sizes of the two branches.
  w.Point(L"Pt0", start).Point(L"Pt2", end).Point(L"Pt4", p1).Point(L"Pt5", p2);
  w.Vector(L"Vt0", startDir).Vector(L"Vt1", endDir).Vector(L"Vt3", dir1).Vector(L"Vt4", dir2);
  // R8, the end height, is written for every draw style here, unlike in the tee.
  w(L"R5", ws)(L"R7", we)(L"R11", w1)(L"R13", w2)(L"R3", hs)(L"R8", he)(L"R12", h1)(L"R14", h2)(L"R21", curve);
  return Finish(std::move(fitting), w, layer);
}

// An elbow is given by its start, inflection and end points, with no direction vectors. Its size
// nodes are spelt Width_start and Height_end, with a small letter after the underscore, where the
// tee has Width_Start; XML names are case-sensitive, so the spellings can't be swapped.
std::unique_ptr<AcDbEntity> BuildElbow(const IXMLDOMNodePtr& e) {
  int style = 0, section = 0;
  AcGeVector3d normal;
  AcGePoint3d start, inflection, end;
  double ws = 0, we = 0, hs = 0, he = 0;
  if (!Required(e)
           .Int(L"DrawStyle", style)
           .Int(L"SectionType", section)
           .Vector(L"NormalDir", normal)
           .Point(L"Start_point", start)
           .Point(L"Inflection_point", inflection)
           .Point(L"End_point", end)
           .Real(L"Width_start", ws)
           .Real(L"Width_end", we)
           .Real(L"Height_start", hs)
           .Real(L"Height_end", he))
    return nullptr;
  // Falls back to the inflection point, so this read has to come after the required ones have
  // filled it in. An elbow without Helper_point therefore has the same point under Pt1 and Pt3.
  const AcGePoint3d helper = ReadXmlPoint(e, L"Helper_point", inflection);
  const int segments = ReadXmlInt(e, L"Segments", 4);
  const double curve = ReadXmlDouble(e, L"Curve", 1.0);
  const CString system = ReadXmlText(e, L"System", L"送风"), layer = ReadXmlText(e, L"LAYER", L"DUCT-送风管");
  const int lining = LiningFlag(e), single = ReadXmlInt(e, L"IsSingleLine");
  auto fitting = std::make_unique<TDbHvacFitting>();
  // The elbow's writes are untested: a refused entry does not stop it, and Finish returns null
  // only when the rebuild fails.
  Writer w(fitting->GetXDataMap(), false);
  w(L"FitSrv", L"HvacFit")(L"Runtime", 2)(L"I4", style)(L"I0", section)(L"S3", system).Vector(L"Normal", normal);
  w(L"Single", single);
  FixedWeights(w, lining);
  w(L"AutoOffset", 1)(L"AutoSize", 1);
  w.Point(L"Pt0", start).Point(L"Pt2", end).Point(L"Pt1", inflection).Point(L"Pt3", helper);
  w(L"R5", ws)(L"R7", we)(L"R3", hs)(L"R8", he)(L"R21", curve)(L"I5", segments);
  return Finish(std::move(fitting), w, layer);
}

// A reducer may change its section as well as its size, so it has a section type for each end: the
// start's under I0 and the end's under I7. The other fittings have a single SectionType.
std::unique_ptr<AcDbEntity> BuildReducer(const IXMLDOMNodePtr& e) {
  int sectionStart = 0, sectionEnd = 0;
  AcGeVector3d normal, startDir;
  AcGePoint3d start, end;
  double ws = 0, we = 0, hs = 0, he = 0, plusEdge = 0;
  if (!Required(e)
           .Int(L"SectionType_start", sectionStart)
           .Int(L"SectionType_end", sectionEnd)
           .Vector(L"NormalDir", normal)
           .Point(L"Start_point", start)
           .Vector(L"Start_direction", startDir)
           .Point(L"End_point", end)
           .Real(L"Width_Start", ws)
           .Real(L"Width_End", we)
           .Real(L"Height_Start", hs)
           .Real(L"Height_End", he)
           .Real(L"PlusEdge", plusEdge))
    return nullptr;
  const CString system = ReadXmlText(e, L"System", L"送风"), layer = ReadXmlText(e, L"LAYER", L"DUCT-送风管");
  const int lining = LiningFlag(e), single = ReadXmlInt(e, L"IsSingleLine");
  const int isEdge = ReadXmlInt(e, L"IsEdgeWidth", 1), isCent = ReadXmlInt(e, L"IsCentWidth", 1),
            isEnd = ReadXmlInt(e, L"IsEndWidth", 0);
  // Unlike the fittings that use FixedWeights, a reducer keeps the line widths of the file.
  // Without an EdgeWidth node the edge width is 0.35.
  const double edge = ReadXmlDouble(e, L"EdgeWidth", 0.35), cent = ReadXmlDouble(e, L"CentWid"), endWidth = ReadXmlDouble(e, L"EndWidth");
  auto fitting = std::make_unique<TDbHvacFitting>();
  Writer w(fitting->GetXDataMap(), true);
  w(L"FitSrv", L"HvacFit")(L"Runtime", 4).Vector(L"Normal", normal)(L"S3", system)(L"I2", 1)(L"I27", lining);
  w(L"EdageWeight", isEdge)(L"CenWeight", isCent)(L"EndWeight", isEnd);
  // Written again: the later values are the ones kept.
  w(L"EdageWeight", 0)(L"CenWeight", 0)(L"EndWeight", 0);
  w(L"EdageWidth", edge)(L"CenLineWidth", cent)(L"R1", endWidth)(L"I0", sectionStart)(L"I7", sectionEnd);
  w.Point(L"Pt0", start).Vector(L"Vt0", startDir).Point(L"Pt2", end);
  w(L"R5", ws)(L"R7", we)(L"R6", hs)(L"R8", he)(L"Single", single)(L"R0", plusEdge);
  return Finish(std::move(fitting), w, layer);
}

// A flange has one width and one height, stored under R2 and R3, plus the skirt size under R22. It
// reads no lining and writes no line weights, and its fallback layer is the flange layer, not the
// duct layer.
std::unique_ptr<AcDbEntity> BuildFlange(const IXMLDOMNodePtr& e) {
  int style = 0, section = 0;
  AcGeVector3d normal;
  AcGePoint3d start, end;
  double skirt = 0, width = 0, height = 0;
  if (!Required(e)
           .Int(L"DrawStyle", style)
           .Int(L"SectionType", section)
           .Vector(L"NormalDir", normal)
           .Point(L"Start_point", start)
           .Point(L"End_point", end)
           .Real(L"SkirtSize", skirt)
           .Real(L"Width", width)
           .Real(L"Height", height))
    return nullptr;
  const CString system = ReadXmlText(e, L"System", L"送风"), layer = ReadXmlText(e, L"LAYER", L"DUCT-送风法兰");
  const int single = ReadXmlInt(e, L"IsSingleLine");
  auto fitting = std::make_unique<TDbHvacFitting>();
  Writer w(fitting->GetXDataMap(), true);
  w(L"FitSrv", L"HvacFit")(L"Runtime", 9).Vector(L"Normal", normal)(L"I0", section)(L"I4", style);
  w.Point(L"Pt0", start).Point(L"Pt2", end)(L"R2", width)(L"R3", height)(L"R22", skirt)(L"S3", system);
  w(L"Single", single);
  // The final true puts the flange on its layer before the rebuild, the reverse of the other
  // fittings.
  return Finish(std::move(fitting), w, layer, true);
}
}  // namespace

// Makes a straight or bulged duct. It does not go through Finish, because the layers of the end
// lines and the centre line have to be set between the tested writes and the rebuild.
std::unique_ptr<AcDbEntity> BuildHvacDuct(const IXMLDOMNodePtr& e) {
  AcGeVector3d normal;
  AcGePoint3d start, end;
  int section = 0;
  double width = 0, height = 0, bulge = 0;
  if (!Required(e)
           .Vector(L"NormalDir", normal)
           .Point(L"Start_point", start)
           .Point(L"End_point", end)
           .Int(L"SectionType", section)
           .Real(L"Width", width)
           .Real(L"Height", height)
           .Real(L"Bulge", bulge))
    return nullptr;
  const int lining = LiningFlag(e), single = ReadXmlInt(e, L"IsSingleLine");
  const int isEdge = ReadXmlInt(e, L"IsEdgeWidth"), isCent = ReadXmlInt(e, L"IsCentWidth"), isEnd = ReadXmlInt(e, L"IsEndWidth");
  const double edge = ReadXmlDouble(e, L"EdgeWidth"), cent = ReadXmlDouble(e, L"CentWidth"), endWidth = ReadXmlDouble(e, L"EndWidth");
  const int soft = ReadXmlInt(e, L"IsSoft"), loadUnit = ReadXmlInt(e, L"AirLoadUnit"), ductType = ReadXmlInt(e, L"DuctType", 1);
  const CString material = ReadXmlText(e, L"Material", L"不锈钢管"), system = ReadXmlText(e, L"System", L"送风");
  const double load = ReadXmlDouble(e, L"AirLoad", 1000.0);
  const CString layer = ReadXmlText(e, L"LAYER", L"DUCT-送风管");
  auto duct = std::make_unique<TDbHvacDuct>();
  TDbXDataMap& map = duct->GetXDataMap();
  Writer w(map, true);
  // Runtime 1 marks the duct, a number that none of the fittings or the outlet uses.
  w(L"FitSrv", L"HvacFit")(L"Runtime", 1)(L"I2", 1)(L"I23", loadUnit)(L"R27", load);
  w(L"EdageWeight", isEdge)(L"CenWeight", isCent)(L"EndWeight", isEnd);
  w(L"EdageWidth", edge)(L"CenLineWidth", cent)(L"R1", endWidth)(L"Single", single)(L"I27", lining);
  w(L"S3", system)(L"S2", material).Vector(L"Normal", normal)(L"I0", section)(L"AutoOffset", 1)(L"AutoSize", 1);
  w.Point(L"Start", start).Point(L"End", end)(L"R23", bulge)(L"R2", width)(L"R3", height)(L"I4", ductType)(L"I26", soft);
  // Section type 0 overrides the file's IsSoft. With SectionType 0 and IsSoft 1, I26 is first
  // written as 1 and then as 0, and the later value stays, so this line must follow the one above.
  if (section == 0) w(L"I26", 0);
  if (!w.Ok()) return nullptr;
  // These two entries go straight to the map after the test of w, so a failure to store them does
  // not stop the duct. They must still come before the rebuild.
  map.SetAt(L"Id0", InitLayer(L"DUCT-送风管端线", 1), 1);
  map.SetAt(L"Id7", InitLayer(L"DUCT-送风管端线", 1), 1);
  duct->SetCenterLayer(InitLayer(L"DUCT-送风中心线", 1));
  if (!duct->ReCreateByXDataMap()) return nullptr;
  duct->setLayer(InitLayer(layer, 1), true);
  return duct;
}

// Picks the builder by an exact match of the name attribute. A name that is not listed builds
// nothing.
std::unique_ptr<AcDbEntity> BuildHvacFitting(const IXMLDOMNodePtr& e) {
  const CString kind = GetXmlAttribute(e, L"name");
  if (kind == L"三通") return BuildTee(e);
  if (kind == L"四通") return BuildCross(e);
  if (kind == L"弯头") return BuildElbow(e);
  if (kind == L"变径") return BuildReducer(e);
  if (kind == L"法兰") return BuildFlange(e);
  return nullptr;
}

// Looks for the characters anywhere in the name: both slashes and the colon refuse it, and so do
// two dots in a row, even inside a word. A single dot is allowed, so "a.b" passes while "a..b" and
// "c:a" do not.
bool IsLibraryBlockName(const CString& name) {
  if (name.IsEmpty()) return false;
  const std::wstring s = name.GetString();
  return s.find(L"..") == std::wstring::npos && s.find_first_of(L"\\/:") == std::wstring::npos;
}

// The text is converted in a copy, because LibBlockToBlockName changes its argument in place.
// Empty text passes here although an empty name fails above, so callers must handle the empty case
// themselves.
bool IsLibraryBlockText(const CString& text) {
  if (text.IsEmpty()) return true;
  CString block = text;
  LibBlockToBlockName(block);
  return IsLibraryBlockName(block);
}

// Builds an outlet only when EquipType is present and reads 风口; the other values are optional. The
// order matters: check all three block names, load the blocks, look up their ids, then write the
// ids into the map.
std::unique_ptr<AcDbEntity> BuildHvacOutlet(const IXMLDOMNodePtr& e, const wchar_t* libraryFolder) {
  CString type;
  if (!GetXmlNodeText(e, L"EquipType", type) || type != L"风口") return nullptr;
  const CString name = ReadXmlText(e, L"EquipName");
  const AcGeVector3d normal = ReadXmlVector(e, L"NormalDir"), mainDir = ReadXmlVector(e, L"MainDir");
  const AcGePoint3d centre = ReadXmlPoint(e, L"CenterPoint");
  const double length = ReadXmlDouble(e, L"Length"), width = ReadXmlDouble(e, L"Width"), thick = ReadXmlDouble(e, L"Thick");
  const AcGeVector3d scale = ReadXmlVector(e, L"Scale"), airWay = ReadXmlVector(e, L"AirWayDir", AcGeVector3d(1, 0, 0));
  const CString system = ReadXmlText(e, L"SysName", L"送风");
  const double load = ReadXmlDouble(e, L"AirLoad"), ratio = ReadXmlDouble(e, L"AreaRatio");
  const int side = ReadXmlInt(e, L"IsSide"), section = ReadXmlInt(e, L"SectType");
  const CString blocks[3] = {ReadXmlText(e, L"Part2D", L"$风口$00000060"), ReadXmlText(e, L"Part3D", L"$风口$00000060"),
                             ReadXmlText(e, L"PartSys", L"$风口$00000142")};
  // The blocks come from the drawing library only: a name that could
  // reach outside it is refused, and the outlet with it.
  for (const CString& text : blocks) {
    CString block = text;
    LibBlockToBlockName(block);
    if (!IsLibraryBlockName(block)) return nullptr;
  }
  auto outlet = std::make_unique<TDbHvacEquipment>();
  for (const CString& text : blocks) {
    CString block = text;
    LibBlockToBlockName(block);
    // The folder and the name are joined as they are, which is why libraryFolder must end in a
    // separator.
    QrnExport::LoadDwbBlock((CString(libraryFolder) + block).GetString());
  }
  AcDbObjectId ids[3];
  // The lookup takes the original block text, not the converted name used for loading, and comes
  // after the loading so that newly loaded blocks can be found.
  for (int i = 0; i < 3; ++i) ids[i] = QrnExport::GetBlockIdFromString(blocks[i], nullptr);
  // Untested, as for the elbow: only a failed rebuild drops the outlet.
  Writer w(outlet->GetXDataMap(), false);
  w(L"FitSrv", L"HvacFit")(L"Runtime", 11).Vector(L"Normal", normal)(L"I0", section)(L"S3", system)(L"R27", load);
  w(L"S4", type)(L"S5", name)(L"I11", side)(L"R23", ratio).Point(L"Pt0", centre).Vector(L"Vt5", mainDir);
  w(L"R28", length)(L"R2", width)(L"R3", thick).Vector(L"Vt7", scale).Vector(L"Vt6", airWay);
  w(L"Id3", ids[0], 0)(L"Id4", ids[1], 0)(L"Id5", ids[2], 0);
  if (!outlet->ReCreateByXDataMap()) return nullptr;
  return outlet;
}

// Sets the radiator directly through its setters. The six values in the condition are required;
// Factory is optional.
std::unique_ptr<AcDbEntity> BuildHvacRadiator(const IXMLDOMNodePtr& e) {
  int drawType = 0;
  AcGePoint3d location;
  double rotation = 0, length = 0, height = 0, width = 0;
  if (!Required(e)
           .Int(L"DrawType", drawType)
           .Point(L"Location", location)
           .Real(L"Rotation", rotation)
           .Real(L"Length", length)
           .Real(L"Height", height)
           .Real(L"Width", width))
    return nullptr;
  CString factory;
  GetXmlNodeText(e, L"Factory", factory);
  // A radiator of no size, or one too large to draw, is not made.
  if (!IsHvacSize(length) || !IsHvacSize(width) || !IsHvacSize(height)) return nullptr;
  // Layers are asked for only after the sizes have passed, so a refused radiator does not reach
  // InitLayer.
  const AcDbObjectId layer = InitLayer(LAYER_HEAT_RADIATOR, 1), labelLayer = InitLayer(LAYER_HEAT_PIPE_S_BRANCH, 0);
  auto radiator = std::make_unique<TDbRadiator>();
  // The index selects the dimension: 0 is length, 1 width and 2 height. This is not the order in
  // which they are read above.
  radiator->SetSize(0, length);
  radiator->SetSize(1, width);
  radiator->SetSize(2, height);
  radiator->SetValve(0);
  radiator->SetDrawMode(drawType);
  radiator->SetLocation(location);
  radiator->SetMNum(1.0);
  radiator->SetNum(20);
  // The file gives degrees and the setter gets radians: 90 becomes about 1.5708.
  radiator->SetRotation(rotation * M_PI / 180.0);
  radiator->SetLabelLayer(labelLayer);
  radiator->setLayer(layer);
  radiator->SetWeight(0.35);
  // The text 无 means no maker, and the radiator's own factory value is then left alone.
  if (factory != L"无") radiator->SetFactory(factory);
  return radiator;
}

// Heating and ventilation entities keep the coordinates of the file: the
// collection's offset is not used.
void BuildDuctElement(XmlElementBuild& build) { build.Add(BuildHvacDuct(build.element)); }
void BuildDuctFittingElement(XmlElementBuild& build) { build.Add(BuildHvacFitting(build.element)); }
// The global library folder is supplied here; BuildHvacOutlet itself uses only the folder it is
// given.
void BuildAirOutletElement(XmlElementBuild& build) { build.Add(BuildHvacOutlet(build.element, QrnGeLib::g_sDwbPath)); }
void BuildRadiatorElement(XmlElementBuild& build) { build.Add(BuildHvacRadiator(build.element)); }
