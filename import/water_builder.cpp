/*
 * Builds pipes, sprinkler heads and wells from the elements of an XML import. The three functions
 * at the end pass the element on to a builder and hand its result to the build object; pipes and
 * sprinklers are first placed by the file's coordinates and then raised by build.z, while wells
 * get no offset. Sprinklers and wells draw with library blocks, which are handled in a fixed
 * order: check the name, load the block, look up its id. Without a 2-D block id neither is made,
 * whereas a pipe is built whatever the element lacks.
 */
#include <memory>

#include "import/entity_builder.h"
#include "import/kind_builders.h"
#include "import/hvac_builder.h"
#include "import/xml_access.h"
#include "kernel/dbconfig.h"
#include "kernel/dwbblock.h"
#include "kernel/qrngelib.h"
#include "utility/dbwater.h"
#include "utility/dbwell.h"
#include "win/wstr.h"

// The first rule whose text occurs anywhere in the system name wins, so the order of the rows
// matters. 生活给水 contains 给水 and gets the feed layer; a name that matches no row, or an empty one,
// gets the layer for other pipes.
CString GetPipeLayerBySystem(const CString& system) {
  struct Rule {
    const wchar_t* text;
    // Points to the layer variable rather than to its text, so the name is read at each call and
    // not fixed when the static table is set up.
    const wchar_t* const* layer;
  };
  // 喷淋 before 消防: a fire sprinkler system goes with the sprinklers.
  static const Rule kRules[] = {
      {L"给水", &LAY_PIPE_FEED}, {L"喷淋", &LAY_PIPE_SPRINKLE}, {L"消防", &LAY_PIPE_FIRE},
      {L"污水", &LAY_PIPE_DIRT}, {L"废水", &LAY_PIPE_USELESS},  {L"中水", &LAY_PIPE_USED},
      {L"雨水", &LAY_PIPE_RAIN},
  };
  for (const Rule& rule : kRules)
    if (system.Find(rule.text) >= 0) return *rule.layer;
  return LAY_PIPE_OTHER;
}

namespace {
// Takes the library block "$A$B" into the drawing.
void LoadBlock(const CString& text) {
  // Empty text loads nothing, and FindBlock gives a null id for it, so callers can pass an
  // optional block without testing it first.
  if (text.IsEmpty()) return;
  CString name = text;
  LibBlockToBlockName(name);
  QrnExport::LoadDwbBlock(QrnGeLib::g_sDwbPath + name);
}
AcDbObjectId FindBlock(const CString& text) {
  return text.IsEmpty() ? AcDbObjectId() : QrnExport::GetBlockIdFromString(text, nullptr);
}

void RaiseBy(AcDbEntity& entity, double z) {
  AcGeMatrix3d m;
  m.setToTranslation(AcGeVector3d(0, 0, 1) * z);
  entity.transformBy(m);
}

std::unique_ptr<AcDbEntity> BuildPipeOf(const IXMLDOMNodePtr& e, double z) {
  const TADSGePoint3d start = ReadXmlPoint(e, L"Position/Start_point1"), end = ReadXmlPoint(e, L"Position/End_point1");
  const double caliber = ReadXmlDouble(e, L"Pipe_caliber");
  const CString system = ReadXmlText(e, L"Style");
  auto pipe = std::make_unique<TDbPipe>();
  pipe->SetStartPoint(start, 1, 1);
  pipe->SetEndPoint(end, 1, 1);
  pipe->SetDnDiameter(caliber);
  pipe->SetModelType(0);
  // IsVertical is asked only after both ends are set, since it depends on them.
  if (pipe->IsVertical()) {
    pipe->SetRadius(0.5);
    pipe->SetRadiusIn(0.0);
  }
  pipe->setLayer(InitLayer(GetPipeLayerBySystem(system), 1), true);
  int isDim = 0;
  // The label settings are read and applied only when IsDim is present and not zero.
  if (GetXmlNodeInt(e, L"PipeDim/IsDim", isDim) && isDim != 0) {
    const CString label = ReadXmlText(e, L"PipeDim/DimLabel");
    const TADSGePoint3d location = ReadXmlPoint(e, L"PipeDim/DimLocation");
    const int dn = ReadXmlInt(e, L"PipeDim/DimFormat/DnDimType");
    const int gradient = ReadXmlInt(e, L"PipeDim/DimFormat/GradientDimType");
    const int length = ReadXmlInt(e, L"PipeDim/DimFormat/LenDimType");
    const int draw = ReadXmlInt(e, L"PipeDim/DimFormat/LableDrawType");
    const int separator = ReadXmlInt(e, L"PipeDim/DimFormat/DimSeparatorType");
    pipe->EnableDrawLabel(1);
    pipe->SetLabel(label);
    pipe->SetLabelLocation(location);
    // These casts keep the low 16 bits: -1 in the file becomes 65535, and 65536 becomes 0.
    pipe->SetPipeDnDimType(static_cast<unsigned short>(dn));
    pipe->SetPipeGradientDimType(static_cast<unsigned short>(gradient));
    pipe->SetPipeLenDimType(static_cast<unsigned short>(length));
    pipe->SetPipeLableDrawType(static_cast<unsigned short>(draw));
    pipe->SetPipeDimLableType(static_cast<unsigned short>(separator));
    pipe->SetTextStyle(InitTextStyle(LAY_CALC_TEXT));
  }
  RaiseBy(*pipe, z);
  return pipe;
}

// The 2-D block a sprinkler of that style draws with; null when the
// style names none.
const wchar_t* SprinklerBlockByStyle(const CString& style) {
  struct Kind {
    const wchar_t* style;
    const wchar_t* block;
  };
  static const Kind kKinds[] = {{L"闭式", L"$KvbSys$00000126"},
                                {L"开式", L"$KvbSys$00000125"},
                                {L"侧墙", L"$KvbSys$00000130"},
                                {L"侧喷", L"$KvbSys$00000131"}};
  // The whole style must match, ignoring case, unlike the pipe systems, where part of the name is
  // enough.
  for (const Kind& kind : kKinds)
    if (_wcsicmp(style, kind.style) == 0) return kind.block;
  return nullptr;
}

std::unique_ptr<AcDbEntity> BuildSprinklerOf(const IXMLDOMNodePtr& e, double z) {
  if (GetXmlAttribute(e, L"name") != L"喷头") return nullptr;
  const TADSGePoint3d center = ReadXmlPoint(e, L"Center_point");
  const double length = ReadXmlDouble(e, L"Length");
  CString block2d = ReadXmlText(e, L"Block/Block_2D"), block3d = ReadXmlText(e, L"Block/Block_3D");
  const CString style = ReadXmlText(e, L"Style");
  // The fallback 3-D block depends on the pipe length: a length above 0 takes the one ending in
  // 366, while 0 or less takes 365.
  if (block3d.IsEmpty()) block3d = length > 0.0 ? L"$KvbSys$00000366" : L"$KvbSys$00000365";
  // Only blocks of the library: a name that leaves it builds nothing.
  if (!IsLibraryBlockText(block2d) || !IsLibraryBlockText(block3d)) return nullptr;
  if (!block2d.IsEmpty()) LoadBlock(block2d);
  // The style's block steps in when the file names no 2-D block or the named one isn't found after
  // loading. An unknown style changes nothing, so an empty name then leads to the null return
  // below.
  if (block2d.IsEmpty() || FindBlock(block2d).isNull())
    if (const wchar_t* byStyle = SprinklerBlockByStyle(style)) block2d = byStyle;
  LoadBlock(block2d);
  LoadBlock(block3d);
  const AcDbObjectId id2d = FindBlock(block2d);
  if (id2d.isNull()) return nullptr;
  // The 3-D block is optional: its id may be null and is passed on as it is.
  const AcDbObjectId id3d = FindBlock(block3d);
  auto head = std::make_unique<TDbEquipment>();
  head->SetLocation(center);
  head->SetPipeLength(length);
  head->SetBlock2d(id2d);
  head->SetBlock3d(id3d);
  head->setLayer(InitLayer(LAY_EQ_SPRINKLE, 1), true);
  head->SetScale(DocGetPScale());
  head->SetHidePipe(1);
  RaiseBy(*head, z);
  return head;
}

std::unique_ptr<AcDbEntity> BuildWellOf(const IXMLDOMNodePtr& e) {
  const TADSGePoint3d location = ReadXmlPoint(e, L"Location");
  const double diameter = ReadXmlDouble(e, L"Diameter");
  const double top = ReadXmlDouble(e, L"TopElevation");
  const double bottom = ReadXmlDouble(e, L"BottomElevation");
  const CString block = ReadXmlText(e, L"Blk2D", L"$KvbSys$00000187");
  if (!IsLibraryBlockText(block)) return nullptr;  // only blocks of the library
  const CString layer = ReadXmlText(e, L"LAYER", LAY_WELL_OTHER);
  const CString labelLayer = ReadXmlText(e, L"LabelTextStyle", LAY_TEXT_OTHER);
  const double textHeight = ReadXmlDouble(e, L"LabelTextHeight", 3.5);
  // Without a Scale node the scale comes from the size: diameter 1000 at a plot scale of 100 gives
  // 10.
  const double scale = ReadXmlDouble(e, L"Scale", diameter / DocGetPScale());
  const CString textStyle = ReadXmlText(e, L"TextStyle", L"standard");
  const int drawable = ReadXmlInt(e, L"LabelDrawable");
  const CString label = ReadXmlText(e, L"Label");
  TADSGePoint3d labelAt = location;
  double xyz[3];
  // The label stands at the well itself unless LabelLoc can be read.
  if (GetXmlNodeXYZ(e, L"LabelLoc", xyz)) labelAt = TADSGePoint3d(xyz);

  LoadBlock(block);
  const AcDbObjectId blockId = FindBlock(block);
  if (blockId.isNull()) return nullptr;
  auto well = std::make_unique<TDbWell>();
  // Elevations are stored at a thousandth of the file's value: 1500 becomes 1.5. The diameter is
  // passed unchanged.
  well->SetWellEleDown(bottom * 0.001);
  well->SetWellEleUp(top * 0.001);
  well->SetLocation(location);
  well->SetInsert(location);
  well->SetLabelLocation(labelAt);
  well->SetWellDn(diameter);
  well->SetBlock2d(blockId);
  well->SetHidePipe(1);
  well->SetScale(scale);
  // Only the value 1 turns the label on; any other number leaves it off.
  well->EnableDrawLabel(drawable == 1, 1.2);
  well->SetWellName(label);
  TLabelStyle labelStyle = well->GetLabelStyle();
  labelStyle.SetTextHeight(textHeight);
  labelStyle.SetTextStyleId(InitTextStyle(textStyle));
  well->SetLabelLayer(InitLayer(labelLayer, 1));
  well->setLayer(InitLayer(layer, 1));
  // Blocks without 方 in their text get this number. The fallback block has none, so a well with no
  // Blk2D node gets it too.
  if (block.Find(L"方") < 0) well->SetNumber(L"CIRCLE-0.5");
  return well;
}
}  // namespace

void BuildPipe(XmlElementBuild& build) { build.Add(BuildPipeOf(build.element, build.z)); }
void BuildSprinkler(XmlElementBuild& build) { build.Add(BuildSprinklerOf(build.element, build.z)); }
void BuildWell(XmlElementBuild& build) { build.Add(BuildWellOf(build.element)); }
