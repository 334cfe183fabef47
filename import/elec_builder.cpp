/*
 * Builds cable trays, tray fittings and electrical block references from elements of the XML
 * model. The Build functions at the end take an XmlElementBuild, pick a builder and pass its
 * result to Add, which drops a null. Tray and fitting builders read the required values through
 * Required, create the entity, fill its own data map through KeyWriter and then have the entity
 * rebuild itself from that map, so a key must be in the map before the rebuild to have an effect
 * on it. Equipment uses no map: it becomes a block reference to a library block. Only constant
 * tables are shared between elements.
 */
#include "import/entity_builder.h"
#include "import/kind_builders.h"

#include <memory>

#include "import/hvac_builder.h"
#include "import/xml_access.h"
#include "kernel/dbconfig.h"
#include "kernel/dwbblock.h"
#include "kernel/qrngelib.h"
#include "utility/dbelec.h"
#include "win/wstr.h"

namespace {
// Values are read first and written afterwards, so that the map's key
// order is the one the library expects.
class KeyWriter {
 public:
  // Holds a reference to the map, which belongs to the entity being built, so the writer must not
  // be used after that entity is gone. Each call sets its key at once; the order of calls in a
  // builder is the order in which keys are set.
  explicit KeyWriter(TDbXDataMap& map) : map_(map) {}
  void Int(const wchar_t* key, int v) { map_.SetAt(key, v); }
  void Real(const wchar_t* key, double v) { map_.SetAt(key, v); }
  void Text(const wchar_t* key, const CString& v) { map_.SetAt(key, v); }
  void Xyz(const wchar_t* key, const double v[3]) { map_.SetAt(key, v[0], v[1], v[2]); }
  void Xyz(const wchar_t* key, const AcGePoint3d& p) { map_.SetAt(key, p.x, p.y, p.z); }
  bool Wrote(const wchar_t* key) const { return map_.Lookup(key); }

 private:
  TDbXDataMap& map_;
};

// Required values: the first absent one stops the element.
class Required {
 public:
  explicit Required(const IXMLDOMNodePtr& e) : e_(e) {}
  // Once one read fails, the && keeps the later ones from running, so their variables keep
  // whatever they held. The callers' arrays start uninitialised and may be used only after the
  // whole chain has succeeded.
  Required& Int(const wchar_t* path, int& v) { ok_ = ok_ && GetXmlNodeInt(e_, path, v); return *this; }
  Required& Real(const wchar_t* path, double& v) { ok_ = ok_ && GetXmlNodeDouble(e_, path, v); return *this; }
  Required& Xyz(const wchar_t* path, double v[3]) { ok_ = ok_ && GetXmlNodeXYZ(e_, path, v); return *this; }
  // Explicit, yet still usable in the builders' if (!Required(e)...) because a condition converts
  // to bool by itself.
  explicit operator bool() const { return ok_; }

 private:
  // A reference, not a copy: the node has to outlive this object. The builders meet this by using
  // a temporary within one if condition.
  const IXMLDOMNodePtr& e_;
  bool ok_ = true;
};

// The text of the element at `path` when it has one.
void OptText(const IXMLDOMNodePtr& e, const wchar_t* path, TDbXDataMap& map, const wchar_t* key) {
  CString text;
  // A missing or empty text leaves the key out of the map altogether instead of storing an empty
  // string.
  if (GetXmlNodeText(e, path, text) && !text.IsEmpty()) map.SetAt(key, text);
}

CString TrayLayer(const IXMLDOMNodePtr& e) {
  CString layer;
  // An empty LAYER counts as absent, so a tray or fitting always gets a layer name. The same name
  // goes into the map as Cabletray_Layer and onto the entity itself.
  if (!GetXmlNodeText(e, L"./LAYER", layer) || layer.IsEmpty()) layer = L"CABLETRAY";
  return layer;
}

// Rebuilds the entity from its map and puts it on the layer; null (the
// entity deleted) when the rebuild fails.
template <class Entity>
std::unique_ptr<AcDbEntity> Finish(std::unique_ptr<Entity> entity, const CString& layer) {
  // Comes before the layer step, so an element that cannot be rebuilt never reaches InitLayer. The
  // entity is owned by the parameter and is deleted on the early return.
  if (!entity->ReCreateByXDataMap()) return nullptr;
  entity->setLayer(InitLayer(layer, 1), true);
  return entity;
}

std::unique_ptr<AcDbEntity> BuildCabletrayOf(const IXMLDOMNodePtr& e) {
  int style = 0, haveClapboard = 0, cover = 0;
  double start[3], end[3], normal[3], b = 0, h = 0, el = 0;
  if (!Required(e)
           .Int(L"./Style", style)
           .Xyz(L"./Start", start)
           .Xyz(L"./End", end)
           .Real(L"./B", b)
           .Real(L"./H", h)
           .Real(L"./El", el)
           .Xyz(L"./Normal", normal)
           .Int(L"./HaveClapboard", haveClapboard)
           .Int(L"./Cover", cover))
    return nullptr;
  // Created only after every required value was read, so an incomplete element costs no entity.
  auto tray = std::make_unique<TDbECabletry>();
  TDbXDataMap& map = tray->GetXDataMap();
  int showClapboard = 0;
  AcGePoint3d mainBr;
  // ClapboardData enters the map only here, whatever ShowClapboard says. ShowClapboard and
  // ClapboardMainBr are written further down in either case, as 0 and the origin when
  // HaveClapboard is not 1.
  if (haveClapboard == 1) {
    OptText(e, L"./ClapboardData", map, L"ClapboardData");
    showClapboard = ReadXmlInt(e, L"./ShowClapboard");
    mainBr = ReadXmlPoint(e, L"./ClapboardMainBr");
  }
  const CString layer = TrayLayer(e);
  KeyWriter w(map);
  w.Text(L"FitSrv", L"CabFit");
  w.Int(L"Runtime", 1);
  w.Int(L"Style", style);
  w.Xyz(L"Start", start);
  w.Xyz(L"End", end);
  w.Real(L"B", b);
  w.Real(L"H", h);
  w.Real(L"El", el);
  w.Xyz(L"Normal", normal);
  w.Int(L"HaveClapboard", haveClapboard);
  w.Int(L"ShowClapboard", showClapboard);
  w.Xyz(L"ClapboardMainBr", mainBr);
  w.Int(L"Cover", cover);
  w.Text(L"Cabletray_Layer", layer);
  return Finish(std::move(tray), layer);
}

std::unique_ptr<AcDbEntity> BuildTee(const IXMLDOMNodePtr& e) {
  int style = 0, tee = 0, transFit = 0, corner = 0, cover = 0;
  double mid[3], h = 0, l1 = 0, l2 = 0, majBr[3], minBr[3], majNor[3], minNor[3];
  if (!Required(e)
           .Int(L"./Style", style)
           .Int(L"./Tee", tee)
           .Int(L"./bTransFit", transFit)
           .Int(L"./Corner", corner)
           .Xyz(L"./Mid", mid)
           .Real(L"./H", h)
           .Real(L"./L1", l1)
           .Real(L"./L2", l2)
           .Xyz(L"./MajBr", majBr)
           .Xyz(L"./MinBr", minBr)
           .Xyz(L"./MajNor", majNor)
           .Xyz(L"./MinNor", minNor)
           .Int(L"./Cover", cover))
    return nullptr;
  auto fitting = std::make_unique<TDbEFitting>();
  KeyWriter w(fitting->GetXDataMap());
  // Only tee 7 carries a second minor branch; for other values these two keys stay absent.
  if (tee == 7) {
    w.Xyz(L"MinBr2", ReadXmlPoint(e, L"./MinBr2"));
    w.Xyz(L"MinNor2", ReadXmlPoint(e, L"./MinNor2"));
  }
  // B is always written, but its source differs. With bTransFit 1, MajBrB 400 and MinBrB 200, the
  // map gets MajBrB 400, MinBrB 200 and B 400. Otherwise B comes from the element's own B and the
  // two branch widths stay absent.
  double b = 0.0;
  if (transFit == 1) {
    b = ReadXmlDouble(e, L"./MajBrB");
    w.Real(L"MajBrB", b);
    w.Real(L"MinBrB", ReadXmlDouble(e, L"./MinBrB"));
    w.Int(L"bTransFit", 1);
  } else {
    b = ReadXmlDouble(e, L"./B");
    w.Int(L"bTransFit", 0);
  }
  w.Real(L"B", b);
  const CString layer = TrayLayer(e);
  w.Text(L"FitSrv", L"CabFit");
  w.Int(L"Runtime", 5);
  w.Int(L"Tee", tee);
  w.Int(L"Corner", corner);
  w.Int(L"Style", style);
  w.Real(L"H", h);
  // A tee has no single length in the element; its lengths are L1 and L2, and L is set to a fixed
  // zero.
  w.Real(L"L", 0.0);
  w.Real(L"L1", l1);
  w.Real(L"L2", l2);
  w.Xyz(L"Mid", mid);
  w.Xyz(L"MajBr", majBr);
  w.Xyz(L"MinBr", minBr);
  w.Xyz(L"MajNor", majNor);
  w.Xyz(L"MinNor", minNor);
  w.Int(L"Cover", cover);
  w.Text(L"Cabletray_Layer", layer);
  return Finish(std::move(fitting), layer);
}

std::unique_ptr<AcDbEntity> BuildCross(const IXMLDOMNodePtr& e) {
  int style = 0, corner = 0, transFit = 0, cover = 0;
  double mid[3], h = 0, l = 0, majBr[3], minBr[3], normal[3];
  if (!Required(e)
           .Int(L"./Style", style)
           .Xyz(L"./Mid", mid)
           .Int(L"./Corner", corner)
           .Int(L"./bTransFit", transFit)
           .Real(L"./H", h)
           .Real(L"./L", l)
           .Xyz(L"./MajBr", majBr)
           .Xyz(L"./MinBr", minBr)
           .Xyz(L"./Normal", normal)
           .Int(L"./Cover", cover))
    return nullptr;
  auto fitting = std::make_unique<TDbEFitting>();
  KeyWriter w(fitting->GetXDataMap());
  const CString layer = TrayLayer(e);
  w.Text(L"FitSrv", L"CabFit");
  w.Int(L"Runtime", 7);
  w.Int(L"Corner", corner);
  w.Int(L"Cross", 1);
  w.Int(L"Style", style);
  w.Xyz(L"Mid", mid);
  // The major branch direction is stored under two keys, Mndir and MajBr, so a change to one has
  // to be made to the other.
  w.Xyz(L"Mndir", majBr);
  w.Xyz(L"MajBr", majBr);
  w.Xyz(L"MinBr", minBr);
  w.Real(L"L", l);
  w.Real(L"H", h);
  w.Int(L"Cover", cover);
  w.Xyz(L"Normal", normal);
  w.Text(L"Cabletray_Layer", layer);
  if (!fitting->ReCreateByXDataMap()) return nullptr;
  // The cross is rebuilt before its widths are known.
  if (transFit == 1) {
    w.Int(L"bTransFit", 1);
    w.Real(L"MajBrB", ReadXmlDouble(e, L"./MajBrB"));
    w.Real(L"MinBrB", ReadXmlDouble(e, L"./MinBrB"));
  } else {
    w.Real(L"B", ReadXmlDouble(e, L"./B"));
    w.Int(L"bTransFit", 0);
  }
  // The layer step of Finish, repeated here because this builder runs the rebuild itself, ahead of
  // its last keys.
  fitting->setLayer(InitLayer(layer, 1), true);
  return fitting;
}

// Clapboard values that an elbow or a reducer carries when it has and
// shows its clapboard; `subBr` adds the elbow's own.
void WriteClapboards(const IXMLDOMNodePtr& e, TDbXDataMap& map, int& have, int& show, bool elbow) {
  // Both flags are set before the early return because the callers write them to the map in every
  // case. With have 1 and show 0, the map gets those two flags but none of the clapboard values
  // below.
  have = ReadXmlInt(e, L"./HaveClapboard");
  show = ReadXmlInt(e, L"./ShowClapboard");
  if (have != 1 || show != 1) return;
  OptText(e, L"./ClapboardData", map, L"ClapboardData");
  OptText(e, L"./ClapboardData2", map, L"ClapboardData2");
  KeyWriter w(map);
  // A reducer gets only the data texts and ClapboardMainBr; the two vectors guarded by this flag
  // are for elbows.
  if (elbow) w.Xyz(L"MajNor", ReadXmlPoint(e, L"./MajNor"));
  w.Xyz(L"ClapboardMainBr", ReadXmlPoint(e, L"./ClapboardMainBr"));
  if (elbow) w.Xyz(L"ClapboardSubBr", ReadXmlPoint(e, L"./ClapboardSubBr"));
}

std::unique_ptr<AcDbEntity> BuildElbow(const IXMLDOMNodePtr& e) {
  int style = 0, cover = 0, elbow = 0;
  double b = 0, h = 0, mid[3], majBr[3], minBr[3], majNor[3];
  if (!Required(e)
           .Real(L"./B", b)
           .Real(L"./H", h)
           .Int(L"./Style", style)
           .Xyz(L"./Mid", mid)
           .Xyz(L"./MajBr", majBr)
           .Xyz(L"./MinBr", minBr)
           .Xyz(L"./MajNor", majNor)
           .Int(L"./Cover", cover)
           .Int(L"./Elbow", elbow))
    return nullptr;
  auto fitting = std::make_unique<TDbEFitting>();
  TDbXDataMap& map = fitting->GetXDataMap();
  KeyWriter w(map);
  // The elbow number decides which extra keys exist: 7 to 10 take two lengths, L1 and L2, where 1
  // to 6 and 15 take one L. A number not listed adds none and the elbow is still built from the
  // common keys.
  switch (elbow) {
    case 1:
      w.Int(L"Corner", ReadXmlInt(e, L"./Corner "));
      w.Real(L"L", ReadXmlDouble(e, L"./L"));
      break;
    case 2:
      w.Real(L"L", ReadXmlDouble(e, L"./L"));
      w.Xyz(L"MajNor", ReadXmlPoint(e, L"./MajNor"));
      break;
    case 3: case 4: case 5: case 6: case 15:
      w.Real(L"L", ReadXmlDouble(e, L"./L"));
      w.Xyz(L"MajNor", ReadXmlPoint(e, L"./MajNor"));
      w.Xyz(L"MinNor", ReadXmlPoint(e, L"./MinNor"));
      break;
    case 7: case 8: case 9: case 10:
      w.Real(L"L1", ReadXmlDouble(e, L"./L1"));
      w.Real(L"L2", ReadXmlDouble(e, L"./L2"));
      w.Xyz(L"MajNor", ReadXmlPoint(e, L"./MajNor"));
      w.Xyz(L"MinNor", ReadXmlPoint(e, L"./MinNor"));
      break;
    default: break;
  }
  int have = 0, show = 0;
  WriteClapboards(e, map, have, show, true);
  const CString layer = TrayLayer(e);
  w.Text(L"FitSrv", L"CabFit");
  w.Int(L"Runtime", 2);
  w.Int(L"Style", style);
  w.Int(L"Elbow", elbow);
  w.Real(L"B", b);
  w.Real(L"H", h);
  w.Xyz(L"Mid", mid);
  w.Xyz(L"MajBr", majBr);
  w.Xyz(L"MinBr", minBr);
  // MajNor may already be set by the switch or by WriteClapboards. All of them read the same node,
  // so the key is set again from the same source.
  w.Xyz(L"MajNor", majNor);
  w.Int(L"HaveClapboard", have);
  w.Int(L"ShowClapboard", show);
  w.Int(L"Cover", cover);
  w.Text(L"Cabletray_Layer", layer);
  return Finish(std::move(fitting), layer);
}

std::unique_ptr<AcDbEntity> BuildReducer(const IXMLDOMNodePtr& e) {
  int style = 0, reducer = 0, cover = 0;
  double start[3], end[3], b1 = 0, b2 = 0, h1 = 0, h2 = 0, mndir[3], normal[3];
  if (!Required(e)
           .Int(L"./Style", style)
           .Int(L"./Reducer", reducer)
           .Xyz(L"./Start", start)
           .Xyz(L"./End", end)
           .Real(L"./B1", b1)
           .Real(L"./B2", b2)
           .Real(L"./H1", h1)
           .Real(L"./H2", h2)
           .Xyz(L"./Mndir", mndir)
           .Xyz(L"./Normal", normal)
           .Int(L"./Cover", cover))
    return nullptr;
  auto fitting = std::make_unique<TDbEFitting>();
  TDbXDataMap& map = fitting->GetXDataMap();
  KeyWriter w(map);
  // Reducers 3 and 4 need Brdir besides L. Any other number than 1, 3 or 4 gets neither key and
  // still goes on to the rebuild.
  if (reducer == 1) {
    w.Real(L"L", ReadXmlDouble(e, L"./L"));
  } else if (reducer == 3 || reducer == 4) {
    w.Real(L"L", ReadXmlDouble(e, L"./L"));
    w.Xyz(L"Brdir", ReadXmlPoint(e, L"./Brdir"));
  }
  int have = 0, show = 0;
  WriteClapboards(e, map, have, show, false);
  const CString layer = TrayLayer(e);
  w.Int(L"Runtime", 4);
  w.Int(L"Style", style);
  w.Int(L"Reducer", reducer);
  w.Xyz(L"Start", start);
  w.Xyz(L"End", end);
  w.Real(L"H1", h1);
  w.Real(L"H2", h2);
  w.Real(L"B1", b1);
  w.Real(L"B2", b2);
  w.Xyz(L"Mndir", mndir);
  w.Int(L"Cover", cover);
  w.Text(L"FitSrv", L"CabFit");
  w.Int(L"HaveClapboard", have);
  w.Int(L"ShowClapboard", show);
  w.Text(L"Cabletray_Layer", layer);
  w.Xyz(L"Normal", normal);
  return Finish(std::move(fitting), layer);
}

// Cable-tray fittings by the element's "name" attribute.
struct FittingKind {
  const wchar_t* name;
  std::unique_ptr<AcDbEntity> (*build)(const IXMLDOMNodePtr& e);
};
// Each name equals the Runtime number its builder writes: "5" goes to BuildTee, which writes 5. A
// new row should keep the two in step.
const FittingKind kFittings[] = {{L"5", BuildTee}, {L"7", BuildCross}, {L"2", BuildElbow}, {L"4", BuildReducer}};

struct Equipment {
  const wchar_t* dxfName;
  const wchar_t* block;
  // The address of the layer name variable, not its value, so the name is read when an element is
  // built and not when this table is initialised.
  const wchar_t* const* layer;
  const wchar_t* mark;  // the application whose "T" makes a reference this kind
};
const Equipment kEquipment[] = {
    {L"QRN_BLOCK_LIGHT", L"$equip$00001147", &LAY_EQUIP_ILLUME, L"light"},
    {L"QRN_BLOCK_SOCKET", L"$equip$00001764", &LAY_EQUIP_SOCKET, L"socket"},
    {L"QRN_BLOCK_SWITCH", L"$equip$00001221", &LAY_EQUIP_ILLUME, L"switch"},
};

// Returns null when the block text is empty, is not a library one, or yields no valid block. The
// position, rotation, scale, layer and type are optional and never stop the element.
std::unique_ptr<AcDbEntity> BuildEquipmentOf(const Equipment& kind, const IXMLDOMNodePtr& e) {
  CString text;
  // The default block stands in only when the read fails. A read that succeeds with an empty text
  // is turned away by the next check.
  if (!GetXmlNodeText(e, L"Block_2D", text)) text = kind.block;
  if (text.IsEmpty() || !IsLibraryBlockText(text)) return nullptr;  // only blocks of the library
  // The conversion works in place, so it gets a copy: "$equip$00001147" becomes "equip(00001147)"
  // for the load, while the unchanged text is needed for the id lookup.
  CString name = text;
  LibBlockToBlockName(name);
  TWCString loaded;
  // Has to precede the id lookup. Its result is not tested here; the validity of the id decides
  // whether the element goes on.
  QrnExport::LoadDwbBlock(QrnGeLib::g_sDwbPath + name, &loaded);
  const AcDbObjectId block = QrnExport::GetBlockIdFromString(text, nullptr);
  if (!block.isValid()) return nullptr;

  AcGePoint3d center;
  // The result is ignored: without a readable centre the reference lands at the origin, and
  // without an angle it stays unrotated.
  GetXmlNodeXYZ(e, L"Center_point", center);
  double rotation = 0.0;
  GetXmlNodeDouble(e, L"RotateAngle", rotation);
  auto reference = std::make_unique<AcDbBlockReference>();
  AcGeScale3d scale;
  if (GetXmlNodeScale(e, L"Ratio", scale)) reference->setScaleFactors(scale);
  reference->setBlockTableRecord(block);
  reference->setPosition(center);
  reference->setRotation(rotation);
  CString layer;
  // An empty layer name would leave the reference on no layer at all.
  if (!GetXmlNodeText(e, L"LAYER", layer) || layer.IsEmpty()) layer = *kind.layer;
  reference->setLayer(InitLayer(layer, 1));
  // Marked and typed as the electrical tools leave it, so that the reference
  // stays a light, socket or switch: without them a later export writes
  // nothing for it.
  acdbRegApp(kind.mark);
  // The chain is an application name (1001) followed by one string (1000). The name must already
  // be registered, or setXData refuses the data. setXData copies the chain, so it is released
  // here, and the strings are allocated with acutNewString because acutRelRb frees them too.
  resbuf* xdata = acutNewRb(1001);
  xdata->resval.rstring = acutNewString(kind.mark);
  xdata->rbnext = acutNewRb(1000);
  xdata->rbnext->resval.rstring = acutNewString(L"T");
  reference->setXData(xdata);
  acutRelRb(xdata);
  // A non-empty Type becomes the text of an attribute tagged "A", placed at the insertion point.
  CString type;
  if (GetXmlNodeText(e, L"Type", type) && !type.IsEmpty())
    reference->appendAttribute(new AcDbAttribute(center, type, L"A"));
  return reference;
}
}  // namespace

void BuildCabletray(XmlElementBuild& build) { build.Add(BuildCabletrayOf(build.element)); }

void BuildFitting(XmlElementBuild& build) {
  const CString kind = GetXmlAttribute(build.element, L"name");
  // The name is compared as exact text, with case and blanks counting. With no match, nothing is
  // added and the result list stays as it was.
  for (const FittingKind& fitting : kFittings)
    if (kind == fitting.name) return build.Add(fitting.build(build.element));
}

// Matches the table without regard to case, and the first matching row builds the element.
void BuildEquipment(XmlElementBuild& build) {
  for (const Equipment& kind : kEquipment)
    if (_wcsicmp(build.dxfName, kind.dxfName) == 0) return build.Add(BuildEquipmentOf(kind, build.element));
}
