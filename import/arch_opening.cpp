// Openings (windows, doors, bay windows ...) and corner windows.
#include "import/arch_builder.h"
#include "import/hvac_builder.h"
#include "import/xml_access.h"
#include "kernel/dbconfig.h"
#include "kernel/dbcornerwin.h"
#include "kernel/dbopening.h"
#include "kernel/dwbblock.h"
#include "kernel/qrngelib.h"

namespace {
// Thinner than this is no thickness: the opening keeps its own.
constexpr double kLeastThickness = 1e-6;

// Loads the library of a block reference from the drawing library.
void LoadBlockLibrary(const CString& reference) {
  // LibBlockToBlockName changes its argument in place, so it gets a copy and the caller's text can
  // still be used to look up the block id.
  CString name = reference;
  LibBlockToBlockName(name);
  TWCString loaded;
  QrnExport::LoadDwbBlock(QrnGeLib::g_sDwbPath + name, &loaded);
}

// The two flags tell a missing node from one that was read. The callers weigh them differently: a
// window is content with either text, a door needs both.
struct LibraryBlocks {
  bool has2d = false, has3d = false;
  CString text2d, text3d;
  explicit LibraryBlocks(const IXMLDOMNodePtr& element) {
    has2d = GetXmlNodeText(element, L"./Lib_Block/Lib_2D", text2d);
    has3d = GetXmlNodeText(element, L"./Lib_Block/Lib_3D", text3d);
  }
  // Loads both libraries (2-D first) and sets the ids of the two texts.
  void Load(TDbOpening& opening) const {
    LoadBlockLibrary(text2d);
    LoadBlockLibrary(text3d);
    opening.Set2dBlock(QrnExport::GetBlockIdFromString(text2d, nullptr));
    opening.Set3dBlock(QrnExport::GetBlockIdFromString(text3d, nullptr));
  }
};

void SetWindowBlocks(const IXMLDOMNodePtr& element, TDbOpening& opening) {
  LibraryBlocks blocks(element);
  // The default blocks below are for windows that name neither library. A window naming just one
  // gets no default for the other.
  if (blocks.has2d || blocks.has3d) {
    blocks.Load(opening);
    return;
  }
  // Each default is written in two forms, QRNSYS(WIN2D) to load the library and $QRNSYS$WIN2D to
  // look up the block. Change both together.
  QrnExport::LoadDwbBlock(QrnGeLib::g_sDwbPath + L"QRNSYS(WIN2D)");
  QrnExport::LoadDwbBlock(QrnGeLib::g_sDwbPath + L"QRNSYS(WIN3D)");
  opening.Set2dBlock(QrnExport::GetBlockIdFromString(L"$QRNSYS$WIN2D", nullptr));
  opening.Set3dBlock(QrnExport::GetBlockIdFromString(L"$QRNSYS$WIN3D", nullptr));
}

void SetBayWindow(const IXMLDOMNodePtr& element, int type, TDbOpening& opening) {
  opening.SetKind(TOpeningData::kBayWindow);
  auto* bay = new TBayWindowRecord();
  // The record is handed over first and filled through the same pointer afterwards, so this relies
  // on the opening keeping this very object and not a copy.
  opening.SetBayWindow(bay);
  bay->protrusion = ReadXmlDouble(element, L"./ProTrude");
  // Only type 1 reads a second size. Types 2 to 4 pass straight through as the kind, so 3 gives
  // kind 3; with 0 or 7 the kind stays as the record's constructor left it.
  if (type == 1) {
    bay->kind = 1;
    bay->size2 = ReadXmlDouble(element, L"./B");
  } else if (type >= 2 && type <= 4) {
    bay->kind = type;
  }
}

void SetDoor(const IXMLDOMNodePtr& element, const CString& property, TDbOpening& opening) {
  // Plain door first; the two special kinds below replace it. BuildOpening sends any property
  // containing "门" here, so other door words stay plain doors.
  opening.SetKind(TOpeningData::kDoor);
  const double partWidth = ReadXmlDouble(element, L"./LengthTwoDoor");
  const bool motherSon = property == L"子母门";
  if (property == L"门连窗") {
    opening.SetKind(TOpeningData::kDoorWindow);
    opening.SetDoorPartWidth(partWidth);
    opening.SetDoorWindowHeight(ReadXmlDouble(element, L"./LengthDoorWinH"));
  } else if (motherSon) {
    opening.SetKind(TOpeningData::kMotherSonDoor);
    opening.SetDoorPartWidth(partWidth);
  }
  LibraryBlocks blocks(element);
  // Stricter than SetWindowBlocks: unless both texts are there, both ids are cleared, and no
  // default block takes their place.
  if (blocks.has2d && blocks.has3d) {
    blocks.Load(opening);
  } else {
    opening.Set2dBlock(AcDbObjectId());
    opening.Set3dBlock(AcDbObjectId());
  }
  // Both leaves of a double door are drawn from its 3-D block.
  if (motherSon) opening.Set2dBlock(opening.Get3dBlock());
}
}  // namespace

void BuildOpening(XmlElementBuild& build) {
  const IXMLDOMNodePtr& element = build.element;
  const double z = build.z;
  XmlEntityList& result = build.result;
  // Library blocks come from the drawing library only: a name that could
  // reach outside it is refused, and the opening with it.
  const LibraryBlocks named(element);
  // Runs before anything is built, so a refused opening leaves the result list unchanged.
  // SetWindowBlocks and SetDoor read the same two nodes again through LibraryBlocks; if a path
  // changes there, this check follows because it uses the same constructor.
  if (!IsLibraryBlockText(named.text2d) || !IsLibraryBlockText(named.text3d)) return;
  auto opening = std::make_unique<TDbOpening>();
  TOpeningData& data = opening->GetOpeningData();
  data.SetHeight(ReadXmlDouble(element, L"./Height"));
  data.SetWidth(ReadXmlDouble(element, L"./Length"));
  const double thickness = ReadXmlDouble(element, L"./Thickness");
  if (thickness >= kLeastThickness) opening->SetThickness(thickness);
  opening->SetRotation(ReadXmlDouble(element, L"./RoataeAngle"));
  opening->SetAngle(ReadXmlDouble(element, L"./Ang"));
  int side = 0;
  GetXmlNodeInt(element, L"./Open_ang", side);
  // Only the low byte is stored: 256 becomes 0 and -1 becomes 255. A missing node leaves the 0 set
  // above.
  opening->SetOpenSide(static_cast<unsigned char>(side & 0xff));

  // Used by bay windows only; the other kinds go by the property text alone.
  int type = 0;
  GetXmlNodeInt(element, L"PrType", type);
  CString property;
  GetXmlNodeText(element, L"Property", property);
  // The words are matched whole, except "门", which may stand anywhere, so "门连窗" goes to SetDoor. A
  // property matching no branch leaves the opening with the kind it was created with.
  if (property == L"窗") {
    opening->SetKind(TOpeningData::kWindow);
    SetWindowBlocks(element, *opening);
  } else if (property == L"凸窗") {
    SetBayWindow(element, type, *opening);
  } else if (property.Find(L"门") >= 0) {
    SetDoor(element, property, *opening);
  } else if (property == L"弧窗") {
    opening->SetKind(TOpeningData::kArcWindow);
  }

  AcGePoint3d center = ReadXmlPoint(element, L"./Center_point");
  // Taken before z is added, so the elevation stays relative to the storey while the position is
  // absolute: a centre at 900 on a storey at 3000 gives elevation 900 and position z 3900.
  // BuildWall differs, storing the raised value.
  data.SetElevation(center.z);
  center.z += z;
  opening->SetPosition(TADSGePoint3d(center));

  opening->setLayer(build.builder.ReadyLayer(LAY_WIN));
  opening->SetTextLayer(build.builder.ReadyLayer(LAY_TEXT));
  opening->Set3DGlassLayer(InitLayer(LAY_3DGLASS, 0));
  opening->Set3DFrameLayer(InitLayer(LAY_3DFRAME, 0));
  opening->SetWallLayer(InitLayer(LAY_WALL, 0));
  CString label;
  if (GetXmlNodeText(element, L"./Label", label)) {
    opening->SetLabel(label);
    // The default position is worked out from the opening's own state, so this must stay after the
    // size, position and label are set.
    opening->SetLabelPosition(opening->GetDefaultLabPos());
  }
  result.push_back(std::move(opening));
}

void BuildCornerWindow(XmlElementBuild& build) {
  const IXMLDOMNodePtr& element = build.element;
  const double z = build.z;
  std::vector<int>& relatedIds = build.relatedIds;
  XmlEntityList& result = build.result;
  auto window = std::make_unique<TDbCornerWin>();
  window->SetHeight(ReadXmlDouble(element, L"./Height"));
  AcGePoint3d center = ReadXmlPoint(element, L"./Center_point");
  center.z += z;
  window->SetPosition(TADSGePoint3d(center));
  // Sets bit 1, clears bits 2 and 8 and keeps the rest: flags of 14 become 5.
  window->SetFlags((window->GetFlags() | 1u) & ~(2u | 8u));
  // Index 0 takes the nodes numbered 1 and index 1 those numbered 2. Protrusion, extrusion and
  // length must keep the same pairing, or the values of the two sides get mixed.
  window->SetProtrude(0, ReadXmlDouble(element, L"./Protrude1"));
  window->SetProtrude(1, ReadXmlDouble(element, L"./Protrude2"));
  window->SetExtrude(0, ReadXmlDouble(element, L"./Extrude1"));
  window->SetExtrude(1, ReadXmlDouble(element, L"./Extrude2"));
  window->SetLength(0, ReadXmlDouble(element, L"./Length1"));
  window->SetLength(1, ReadXmlDouble(element, L"./Length2"));
  window->setLayer(build.builder.ReadyLayer(LAY_WIN));
  window->Set3DGlassLayer(build.builder.ReadyLayer(LAY_3DGLASS));
  window->Set3DFrameLayer(build.builder.ReadyLayer(LAY_3DFRAME));
  CString label;
  if (GetXmlNodeText(element, L"./Label", label)) {
    // The label's layer and text style are asked for only when there is a label, and are set
    // before the default position is taken.
    window->SetLabelLayer(build.builder.ReadyLayer(LAY_OPENING_DIM));
    window->SetLabelStyle(InitTextStyle(2, nullptr));
    window->SetLabel(label);
    TADSGePoint3d at = window->GetDefaultLabPos();
    // Puts the label at z 0 whatever the storey, whereas BuildOpening keeps the z of the default
    // position.
    window->SetLabelPosition(TADSGePoint3d(at.x, at.y, 0.0));
  }
  // Collects the ids of the linked walls only; nothing is joined to them here. BuildWall gathers
  // its openings in the same list from the other side.
  GetXmlNodeIdList(element, L"./Link_WALL", relatedIds);
  result.push_back(std::move(window));
}
