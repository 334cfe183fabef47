#pragma once
// The architecture builder's shared pieces.
#include <functional>

#include "import/entity_builder.h"
#include "import/kind_builders.h"
#include "import/xml_access.h"
#include "kernel/dbarch.h"

// Wall style code of a material word ("钢筋砼" 60, "砖" 40, ...); 40 for
// any other text.
int MaterialStyleCode(const CString& material);

// A dimension; `plotScale` sets how far an arc dimension's line stands off.
void BuildDimension(const IXMLDOMNodePtr& element, double plotScale, XmlEntityList& result);

// One Revit curve ("直线", "弧线", "样条曲线", without regard to case) at
// `path`; null when its type is unknown or a value it needs is missing.
// An arc takes its plane from a "/Normal" child only `withNormal`.
std::unique_ptr<AcDbCurve> ReadRevitCurve(const IXMLDOMNodePtr& element, const CString& path, const CString& type,
                                          bool withNormal);

// The label set of one axis: `label` at the start of `segment`, on the
// axis label layers in the axis text style.
std::unique_ptr<TDbAxisLabelSet> MakeAxisLabelSet(const CString& label, const QZGeCurveSegment& segment);

// Gathers what `draw` adds to the current space into an anonymous block
// (base point the origin, so the drawing stays where it was drawn) and
// erases it; the reference to the block, or null when nothing was drawn.
std::unique_ptr<AcDbBlockReference> DrawAnonymousBlock(const std::function<void()>& draw);
