// Architecture elements: the dispatch by kind.
#include "import/arch_builder.h"

#include "win/wstr.h"

namespace {
enum ArchKind {
  kWall, kOpening, kColumn, kCornerWindow, kCurtainWall, kAxisCurve, kAxisMultiSegmentCurve, kSlopeRoof,
  kSpace, kDimension2, kLineStair, kArcStair, kHandRail, kSlab, kAscent, kWallSweep, kRevitBlock2d,
  kRevitBlock3d, kVertSlab, kLine, kArc, kCircle, kArchKindCount
};

// Names in the order they are tested (without regard to case).
const wchar_t* const kArchKindNames[kArchKindCount] = {
    L"QRN_WALL",      L"QRN_OPENING",     L"QRN_COLUMN",         L"QRN_CORNER_WINDOW",  L"QRN_CURTAIN_WALL",
    L"QRN_AXIS_CURVE", L"QRN_AXIS_MULTISEGMENTCURVE", L"QRN_SLOPEROOF", L"QRN_SPACE",   L"QRN_DIMENSION2",
    L"QRN_LINESTAIR", L"QRN_ARCSTAIR",    L"QRN_HANDRAIL",       L"QRN_SLAB",           L"QRN_ASCENT",
    L"QRN_WallSweep", L"QRN_REVIT_BLOCK_2D", L"QRN_REVIT_BLOCK_3D", L"QRN_VERTSLAB",    L"QRN_LINE",
    L"QRN_ARC",       L"QRN_CIRCLE",
};
}  // namespace

XmlEntityList BuildArchEntities(CXmlEntityBuilder& builder, const CString& dxfName, const IXMLDOMNodePtr& element,
                                std::vector<int>& relatedIds, double z) {
  relatedIds.clear();
  XmlEntityList result;
  int kind = 0;
  while (kind < kArchKindCount && _wcsicmp(dxfName, kArchKindNames[kind]) != 0) ++kind;
  switch (kind) {
    default: break;  // kinds not rebuilt yet: counted as nothing built
  }
  return result;
}
