#pragma once
// The architecture builder's shared pieces.
#include <functional>

#include "import/entity_builder.h"

// Wall style code of a material word ("钢筋砼" 60, "砖" 40, ...); 40 for
// any other text.
int MaterialStyleCode(const CString& material);

// The point and the double at a path; (0, 0, 0) and 0.0 when absent.
AcGePoint3d ReadXmlPoint(const IXMLDOMNodePtr& element, const wchar_t* path);
double ReadXmlDouble(const IXMLDOMNodePtr& element, const wchar_t* path);

// The kinds, one function each; every one appends what it makes.
void BuildOpening(const IXMLDOMNodePtr& element, double z, XmlEntityList& result);
// Also hands the ids of the walls the window belongs to back in `relatedIds`.
void BuildCornerWindow(const IXMLDOMNodePtr& element, double z, std::vector<int>& relatedIds, XmlEntityList& result);
void BuildAxisCurve(const IXMLDOMNodePtr& element, XmlEntityList& result);
void BuildAxisMultiSegmentCurve(const IXMLDOMNodePtr& element, XmlEntityList& result);
void BuildSlopeRoof(const IXMLDOMNodePtr& element, double z, XmlEntityList& result);
void BuildSlab(const IXMLDOMNodePtr& element, double z, XmlEntityList& result);
void BuildSpace(const IXMLDOMNodePtr& element, double z, XmlEntityList& result);
void BuildVertSlab(const IXMLDOMNodePtr& element, XmlEntityList& result);
void BuildWallSweep(const IXMLDOMNodePtr& element, double z, XmlEntityList& result);
void BuildRevitBlock2d(const IXMLDOMNodePtr& element, double z, XmlEntityList& result);
// A dimension; `plotScale` sets how far an arc dimension's line stands off.
void BuildDimension(const IXMLDOMNodePtr& element, double plotScale, XmlEntityList& result);
void BuildPlainCurve(const CString& dxfName, const IXMLDOMNodePtr& element, double z, XmlEntityList& result);

// One Revit curve ("直线", "弧线", "样条曲线", without regard to case) at
// `path`; null when its type is unknown or a value it needs is missing.
// An arc takes its plane from a "/Normal" child only `withNormal`.
std::unique_ptr<AcDbCurve> ReadRevitCurve(const IXMLDOMNodePtr& element, const CString& path, const CString& type,
                                          bool withNormal);
// Draws the boundary curves of the element's Block_3d faces into the
// current space as they stand in the file; `result` and `z` are not used.
void ReadBlock3dGeometry(CXmlEntityBuilder& builder, const IXMLDOMNodePtr& element, XmlEntityList& result, double z);
void BuildColumn(const IXMLDOMNodePtr& element, double z, XmlEntityList& result);
void BuildLineStair(const IXMLDOMNodePtr& element, double z, XmlEntityList& result);
void BuildArcStair(const IXMLDOMNodePtr& element, double z, XmlEntityList& result);
void BuildAscent(const IXMLDOMNodePtr& element, double z, XmlEntityList& result);
void BuildHandRail(const IXMLDOMNodePtr& element, double z, XmlEntityList& result);

// Gathers what `draw` adds to the current space into an anonymous block
// (base point the origin, so the drawing stays where it was drawn) and
// erases it; the reference to the block, or null when nothing was drawn.
std::unique_ptr<AcDbBlockReference> DrawAnonymousBlock(const std::function<void()>& draw);
