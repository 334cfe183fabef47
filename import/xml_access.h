#pragma once
// Reading one value of a model file element at an XPath path relative to
// it. Every builder of the import reads the file through these.
//
// A path must select an element; one that selects an attribute or a text
// node counts as absent. Numbers go through wcstod (leading white space,
// sign, decimals, exponent; the leading valid part counts, 0 when none).
#include <vector>

#include "host/acge.h"
#include "win/cstring.h"
#include "win/msxml.h"

// The element's attribute; empty when it has none (or is no element).
CString GetXmlAttribute(const IXMLDOMNodePtr& element, const wchar_t* name);
// The attribute of the element at `path`: true and `text` set (empty when
// the element has no such attribute); false and `text` untouched when the
// path selects no element.
bool GetXmlNodeAttribute(const IXMLDOMNodePtr& node, const wchar_t* path, const wchar_t* name, CString& text);
// All text below the element at `path`; false and empty when absent.
bool GetXmlNodeText(const IXMLDOMNodePtr& node, const wchar_t* path, CString& text);
// False and 0.0 when absent.
bool GetXmlNodeDouble(const IXMLDOMNodePtr& node, const wchar_t* path, double& value);
// The number truncated toward zero; false and 0 when absent. Values beyond
// 32 bits saturate, not-a-number gives 0.
bool GetXmlNodeInt(const IXMLDOMNodePtr& node, const wchar_t* path, int& value);
// Exactly three comma-separated numbers; false and (0, 0, 0) when absent
// or when the text has another number of parts ("1,2,3," has four).
bool GetXmlNodeXYZ(const IXMLDOMNodePtr& node, const wchar_t* path, double& x, double& y, double& z);
bool GetXmlNodeXYZ(const IXMLDOMNodePtr& node, const wchar_t* path, double xyz[3]);
bool GetXmlNodeXYZ(const IXMLDOMNodePtr& node, const wchar_t* path, AcGePoint3d& point);
bool GetXmlNodeScale(const IXMLDOMNodePtr& node, const wchar_t* path, AcGeScale3d& scale);
bool GetXmlNodeVector(const IXMLDOMNodePtr& node, const wchar_t* path, AcGeVector3d& vector);
// Appends the _wtol value of each child of the element at `path`, in
// document order; true also when it has none; false (list untouched) when
// absent.
bool GetXmlNodeIdList(const IXMLDOMNodePtr& node, const wchar_t* path, std::vector<int>& ids);

// Value or default: what the reader above gives at `path`, or `absent`
// when the path selects no element. A point or vector is `absent` also
// when its text is not three numbers.
double ReadXmlDouble(const IXMLDOMNodePtr& element, const wchar_t* path, double absent = 0.0);
int ReadXmlInt(const IXMLDOMNodePtr& element, const wchar_t* path, int absent = 0);
CString ReadXmlText(const IXMLDOMNodePtr& element, const wchar_t* path, const wchar_t* absent = L"");
AcGePoint3d ReadXmlPoint(const IXMLDOMNodePtr& element, const wchar_t* path, const AcGePoint3d& absent = AcGePoint3d());
AcGeVector3d ReadXmlVector(const IXMLDOMNodePtr& element, const wchar_t* path,
                           const AcGeVector3d& absent = AcGeVector3d());

// wcstod's leading valid part (0.0 when none), and that truncated to 32
// bits as the integer reader does. A part that is not finite ("inf",
// "nan", "1e999") reads as 0.0 and is noted for TakeXmlNonFinite.
double XmlTextToDouble(const wchar_t* text);
// Whether a number not finite was read since the last call; clears it.
// The reader asks once per element: such an element is not rebuilt.
bool TakeXmlNonFinite();
bool XmlNonFiniteSeen();  // the same, left set
int XmlDoubleToInt(double value);
