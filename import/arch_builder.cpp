// Architecture elements: walls and curtain walls.
#include <string>

#include "host/acge.h"
#include "host/dbents.h"
#include "import/arch_builder.h"
#include "import/kind_builders.h"
#include "import/xml_access.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "win/wstr.h"

namespace {
// A wall starting higher than this is not rebuilt.
constexpr double kHighestWallStart = 1000.0;

struct MaterialStyle {
  const wchar_t* word;
  int style;
};
// MaterialStyleCode compares the whole text and takes the first match, so "耐火砖" is found by its
// own row and not by "砖" above it. The order of rows matters only if a word is listed twice.
const MaterialStyle kMaterialStyles[] = {
    {L"钢筋砼", 60}, {L"混凝土", 60}, {L"砖", 40},   {L"耐火砖", 40}, {L"石材", 50},
    {L"毛石", 50},   {L"填充墙", 30}, {L"加气块", 31}, {L"空心砖", 32}, {L"石膏板", 10},
};
// The same code as "砖", so afterwards a wall of unknown material cannot be told from a brick one.
constexpr int kDefaultMaterialStyle = 40;

// Baseline raised by z, its bulge and both widths; the raised start's z.
double SetBaseline(TWallData& data, const IXMLDOMNodePtr& element, AcGePoint3d start, AcGePoint3d end, double z,
                   const wchar_t* leftWidth, const wchar_t* rightWidth) {
  // The points are copies, so the caller's stay unraised. Both ends rise by the same z, which
  // keeps any slope between them: a start at 0 with z 3000 returns 3000, and the callers store
  // that as the elevation.
  start.z += z;
  end.z += z;
  data.SetPoints(TADSGePoint3d(start), TADSGePoint3d(end));
  data.SetBulge(ReadXmlDouble(element, L"./Baseline/Central_ang"));
  data.SetWidth(0, ReadXmlDouble(element, leftWidth));
  data.SetWidth(1, ReadXmlDouble(element, rightWidth));
  return start.z;
}
}  // namespace

void BuildWall(XmlElementBuild& build) {
  const IXMLDOMNodePtr& element = build.element;
  const double z = build.z;
  AcGePoint3d start = ReadXmlPoint(element, L"./Baseline/Start_point");
  AcGePoint3d end = ReadXmlPoint(element, L"./Baseline/End_point");
  // Tests the file's own height, before build.z is added, so a wall on a high storey is not
  // refused for its storey. Exactly 1000 is still built; the end point is not tested.
  if (start.z > kHighestWallStart) {
    build.builder.NoteSkip(XmlSkipReason::WallTooHigh);
    return;
  }
  auto wall = std::make_unique<TDbWall>();
  TWallData& data = wall->GetWallData();
  double elevation = SetBaseline(data, element, start, end, z, L"./Width/Left_width", L"./Width/Right_width");
  const wchar_t* insulation[2] = {L"./Insulation/Left_Insulation", L"./Insulation/Right_Insulation"};
  for (int side = 0; side < 2; ++side) {
    double thickness = 0.0;
    // A readable number switches the insulation on, not its size: a thickness of 0 still marks the
    // side as insulated.
    if (GetXmlNodeDouble(element, insulation[side], thickness)) {
      data.SetInsulateOnSide(side, 1);
      data.SetInsulateThick(thickness, side);
    } else {
      data.SetInsulateOnSide(side, 0);
    }
  }
  CString text;
  if (GetXmlNodeText(element, L"./Fireproof", text)) wall->GetXDataMap().SetAt(L"Q77s1", text);
  // The default style covers only a word that the table lacks. Without a Material node the new
  // wall's own style stays.
  if (GetXmlNodeText(element, L"Material", text)) data.SetStyle(MaterialStyleCode(text));
  data.SetHeight(ReadXmlDouble(element, L"./Height/Net_height"));
  data.SetElevation(elevation);
  wall->setLayer(build.builder.ReadyLayer(wall->GetDefaultLayerName()));
  // The openings it holds, inserted once every floor is built.
  GetXmlNodeIdList(element, L"./Link_WinDoor", build.relatedIds);
  build.Add(std::move(wall));
}

namespace {

// Sizes at the path `stem` followed by k = 1, 2, ... up to the first one
// missing.
template <class List>
void ReadCellSizes(const IXMLDOMNodePtr& element, const wchar_t* stem, List& sizes) {
  // Entries already in the list would otherwise be counted with the file's sizes when
  // BuildCurtainWall tests the length.
  sizes.RemoveAll();
  for (int k = 1;; ++k) {
    double value = 0.0;
    // Numbering must have no gaps: with Cell_height1 and Cell_height3 only the first is read.
    if (!GetXmlNodeDouble(element, (stem + std::to_wstring(k)).c_str(), value)) return;
    sizes.Append(new double(value));
  }
}

}  // namespace

void BuildCurtainWall(XmlElementBuild& build) {
  const IXMLDOMNodePtr& element = build.element;
  const double z = build.z;
  auto curtain = std::make_unique<TDbCurtainWall>();
  TWallData& data = curtain->GetWallData();
  // These width paths end in "_Width" where BuildWall has "_width". XML names are case-sensitive,
  // so the two spellings must not be merged. The height limit of BuildWall is not applied here.
  double elevation = SetBaseline(data, element, ReadXmlPoint(element, L"./Baseline/Start_point"),
                                 ReadXmlPoint(element, L"./Baseline/End_point"), z, L"./Width/Left_Width",
                                 L"./Width/Right_Width");
  data.SetHeight(ReadXmlDouble(element, L"./Height/Net_height"));
  data.SetElevation(elevation);

  double frame = 0.0;
  // 100 stands in only for a frame size that cannot be read; a 0 in the file is kept.
  curtain->SetColV(GetXmlNodeDouble(element, L"./Cell_grid/Frame_size", frame) ? frame : 100.0);
  data.SetUsageFlag(0);
  data.SetStyle(TWallData::kCurtain);

  int count = 0;
  GetXmlNodeInt(element, L"./Cell_grid/Cell_rows", count);
  // Only the low byte is kept: 300 rows become 44. The count and the list of heights are read
  // separately, so they need not agree.
  curtain->SetRowNum(count & 0xff);
  ReadCellSizes(element, L"./Cell_grid/Cell_rows/Cell_height", curtain->GetRowHeights());
  // Cleared so that a missing column count does not take over the row count.
  count = 0;
  GetXmlNodeInt(element, L"./Cell_grid/Cell_columns", count);
  curtain->SetColNum(count & 0xff);
  ReadCellSizes(element, L"./Cell_grid/Cell_columns/Cell_width", curtain->GetColWidths());

  curtain->SetTopRow(1);
  curtain->SetBotRow(1);
  // Needs the lists filled above. Only a single size counts as even spacing: two equal heights, or
  // none, give 0.
  curtain->SetRowAverage(curtain->GetRowHeights().Length() == 1 ? 1 : 0);
  curtain->SetColAverage(curtain->GetColWidths().Length() == 1 ? 1 : 0);
  curtain->Set3DGlassLayer(build.builder.ReadyLayer(LAY_3DGLASS));
  curtain->setLayer(build.builder.ReadyLayer(LAY_CURTWALL));
  build.Add(std::move(curtain));
}

int MaterialStyleCode(const CString& material) {
  for (const MaterialStyle& m : kMaterialStyles)
    if (material == m.word) return m.style;
  return kDefaultMaterialStyle;
}
