#pragma once
// The heating and ventilation kinds of the import, one element each: the
// entity made, or null when the element builds nothing (the entity made so
// far deleted).
#include <memory>

#include "host/dbents.h"
#include "win/cstring.h"
#include "win/msxml.h"

std::unique_ptr<AcDbEntity> BuildHvacDuct(const IXMLDOMNodePtr& element);
// By the element's attribute name: 三通, 四通, 弯头, 变径 or 法兰.
std::unique_ptr<AcDbEntity> BuildHvacFitting(const IXMLDOMNodePtr& element);
// An air outlet; its blocks are loaded from `libraryFolder` (ending in a
// separator).
std::unique_ptr<AcDbEntity> BuildHvacOutlet(const IXMLDOMNodePtr& element, const wchar_t* libraryFolder);
std::unique_ptr<AcDbEntity> BuildHvacRadiator(const IXMLDOMNodePtr& element);
// A block name that stays inside the drawing library: not empty, no "..",
// no separator, no drive.
bool IsLibraryBlockName(const CString& name);
// Whether a library block text ("$A$B", or empty for none) names a block
// of the drawing library only, not a path that leaves it.
bool IsLibraryBlockText(const CString& text);
