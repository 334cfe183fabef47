// The boundary curves of a Revit 3-D block's faces, drawn as plain host
// curves: faces are not assembled into regions or surfaces.
#include <memory>
#include <vector>

#include "import/arch_builder.h"
#include "import/xml_access.h"
#include "kernel/dbconfig.h"
#include "win/format.h"
#include "win/wstr.h"

namespace {
// Only planar regions and surfaces of revolution have boundaries worth drawing.
bool IsDrawnFace(const CString& type) { return _wcsicmp(type, L"面域") == 0 || _wcsicmp(type, L"旋转面") == 0; }
}  // namespace

void ReadBlock3dGeometry(XmlElementBuild& build) {
  CXmlEntityBuilder& builder = build.builder;
  const IXMLDOMNodePtr& element = build.element;
  // Drawn once all are read: none when a number of the block is not finite.
  std::vector<std::unique_ptr<AcDbCurve>> curves;
  for (int n = 1;; ++n) {
    const CString face = win::Format(L"./Block_3d/Geo_type%d", n);
    CString type;
    if (!GetXmlNodeAttribute(element, face, L"type", type)) break;
    if (!IsDrawnFace(type)) continue;
    for (int m = 1;; ++m) {
      const CString boundary = face + win::Format(L"/Boundary%d", m).c_str();
      CString ignored;
      if (!GetXmlNodeAttribute(element, boundary, L"type", ignored)) break;
      for (int k = 1;; ++k) {
        const CString curve = boundary + win::Format(L"/Curve_type%d", k).c_str();
        CString kind;
        if (!GetXmlNodeAttribute(element, curve, L"type", kind)) break;
        // The file's own coordinates: the curves are not raised by the collection's offset.
        std::unique_ptr<AcDbCurve> drawn = ReadRevitCurve(element, curve, kind, false);
        if (drawn) curves.push_back(std::move(drawn));
      }
    }
  }
  if (XmlNonFiniteSeen()) return;
  for (std::unique_ptr<AcDbCurve>& curve : curves)
    if (!QrnExport::AddToCurrentSpace(curve.release(), true, false).isNull()) builder.NoteDrawn();
}
