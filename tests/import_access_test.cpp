// The DOM accessors of the model file reader and the class map.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <utility>
#include <random>
#include <string>
#include <vector>
#include <limits>

#include "import/entity_builder.h"
#include "import/xml_access.h"
#include "win/wstr.h"

namespace {
// Parses the text and returns its root element. The document pointer ends with this function while
// the tests go on using the node, so they rely on the node keeping its document alive. A parse
// failure is reported here but doesn't stop the test.
IXMLDOMNodePtr Element(const wchar_t* xml) {
  IXMLDOMDocument2Ptr doc;
  EXPECT_TRUE(SUCCEEDED(doc.CreateInstance(CLSID_DOMDocument60)));
  doc->Putasync(VARIANT_FALSE);
  EXPECT_EQ(doc->loadXML(xml), VARIANT_TRUE);
  return doc->GetdocumentElement();
}

// Several tests below read this one element, so a change to a value here has to be followed in
// each of their tables. Most children hold one edge case each: junk after a number, too few or too
// many point parts, values out of range or not finite.
const wchar_t* kWall =
    L"<QRN_WALL name='墙'><Baseline><Start_point a='1'>1.5, -2e3, 0 </Start_point>"
    L"<End_point>1,2</End_point><Bad>1,2,3,</Bad><Words>x,y,z</Words></Baseline>"
    L"<Height><Net_height>  3000.75mm</Net_height></Height><Empty/><Junk>abc</Junk>"
    L"<Big>1e300</Big><Neg>-1e300</Neg><Inf>inf</Inf><NaN>nan</NaN><Huge>-1e999</Huge><InfPoint>1,-inf,3</InfPoint><Frac>-3000.9</Frac>"
    L"<Mixed>a<b>1</b>c</Mixed>"
    L"<Link_WALL><Link_ID>1000</Link_ID><Link_ID>2000x</Link_ID><Link_ID>y</Link_ID>"
    L"<Link_ID>99999999999</Link_ID></Link_WALL><NoLinks/></QRN_WALL>";
}  // namespace

TEST(XmlAccess, AttributesAndTexts) {
  IXMLDOMNodePtr wall = Element(kWall);
  EXPECT_EQ(GetXmlAttribute(wall, L"name"), L"墙");
  EXPECT_EQ(GetXmlAttribute(wall, L"comment"), L"");

  // The preset shows the two outcomes apart: without the element the call fails and leaves the
  // output alone, while an element that merely lacks the attribute succeeds and gives an empty
  // text.
  CString text = L"kept";
  EXPECT_FALSE(GetXmlNodeAttribute(wall, L"./Nowhere", L"a", text));
  EXPECT_EQ(text, L"kept");
  EXPECT_TRUE(GetXmlNodeAttribute(wall, L"./Baseline/End_point", L"a", text));
  EXPECT_EQ(text, L"");
  EXPECT_TRUE(GetXmlNodeAttribute(wall, L"Baseline/Start_point", L"a", text));
  EXPECT_EQ(text, L"1");

  EXPECT_TRUE(GetXmlNodeText(wall, L"./Mixed", text));
  EXPECT_EQ(text, L"a1c");  // all text below the element
  EXPECT_TRUE(GetXmlNodeText(wall, L"./Empty", text));
  EXPECT_EQ(text, L"");
  // Unlike the attribute reader above, the text reader clears its output when the element is
  // missing, so a caller can't count on an earlier value surviving.
  text = L"x";
  EXPECT_FALSE(GetXmlNodeText(wall, L"./Nowhere", text));
  EXPECT_EQ(text, L"");
  // Only elements count: an attribute path or a text node is absent.
  EXPECT_FALSE(GetXmlNodeText(wall, L"./Baseline/Start_point/@a", text));
  EXPECT_FALSE(GetXmlNodeText(wall, L"./Junk/text()", text));
  EXPECT_FALSE(GetXmlNodeAttribute(wall, L"@name", L"name", text));
}

TEST(XmlAccess, Numbers) {
  IXMLDOMNodePtr wall = Element(kWall);
  struct Case {
    const wchar_t* path;
    bool found;
    double asDouble;
    int asInt;
  };
  const Case cases[] = {
      {L"./Height/Net_height", true, 3000.75, 3000},  // leading blanks, trailing junk
      {L"./Frac", true, -3000.9, -3000},              // truncated toward zero
      {L"./Junk", true, 0.0, 0},                      // no valid part
      {L"./Empty", true, 0.0, 0},
      {L"./Nowhere", false, 0.0, 0},
      {L"./Big", true, 1e300, INT_MAX},  // beyond 32 bits: saturated
      {L"./Neg", true, -1e300, INT_MIN},
  };
  for (const Case& c : cases) {
    // No case expects 7, so each comparison proves that the output was written. That includes
    // ./Nowhere, where the call returns false and still sets 0.
    double d = 7.0;
    int i = 7;
    EXPECT_EQ(GetXmlNodeDouble(wall, c.path, d), c.found);
    EXPECT_EQ(GetXmlNodeInt(wall, c.path, i), c.found);
    EXPECT_DOUBLE_EQ(d, c.asDouble);
    EXPECT_EQ(i, c.asInt);
  }
  // Saturating 1e300 to INT_MAX must not count as a number that is not finite; the flag is still
  // down after the whole table.
  EXPECT_FALSE(TakeXmlNonFinite());
  // Numbers not finite read as 0 and are noted, each until asked.
  for (const wchar_t* path : {L"./Inf", L"./NaN", L"./Huge"}) {
    SCOPED_TRACE(path);
    int i = 7;
    double d = 7.0;
    AcGePoint3d p(7, 7, 7);
    EXPECT_TRUE(GetXmlNodeInt(wall, path, i));
    EXPECT_EQ(i, 0);
    // Asking also clears the note, so the second question gives false. The double read that
    // follows has to raise it again on its own.
    EXPECT_TRUE(TakeXmlNonFinite());
    EXPECT_FALSE(TakeXmlNonFinite());
    EXPECT_TRUE(GetXmlNodeDouble(wall, path, d));
    EXPECT_EQ(d, 0.0);
    EXPECT_TRUE(TakeXmlNonFinite());
  }
  AcGePoint3d p;
  // Only the part that is not finite turns to 0: "1,-inf,3" still counts as a point and gives (1,
  // 0, 3), with the note raised.
  EXPECT_TRUE(GetXmlNodeXYZ(wall, L"./InfPoint", p));
  EXPECT_TRUE(p.isEqualTo(AcGePoint3d(1, 0, 3)));
  EXPECT_TRUE(TakeXmlNonFinite());
  // The bare conversion saturates an infinity. GetXmlNodeInt gave 0 for -1e999 above, so there the
  // value is replaced before it is converted.
  EXPECT_EQ(XmlDoubleToInt(-std::numeric_limits<double>::infinity()), INT_MIN);
  // Just below the upper limit the fraction is cut off and the value is not saturated.
  EXPECT_EQ(XmlDoubleToInt(2147483646.9), 2147483646);
}

// Numbers are read from the element's text in place: what wcstod reads of
// the wide text, white space of the locale and runs past a piece included.
TEST(XmlAccess, NumbersReadInPlaceAsFromTheWideText) {
  // The list mixes forms that a hand-written number reader easily gets wrong: hexadecimal, a bare
  // sign, an unfinished exponent, wide digits and blanks, and values at both ends of the range of
  // a double.
  const wchar_t* texts[] = {L"1.5",      L"  -2e3x",  L"\t\n7",  L"\u3000" L"8",  L"\u00a0" L"9", L"0x1p3",
                            L"infinity", L"nan(12)",  L"1e-400", L"+.5",         L"-",           L"",
                            L"１２",     L"3\u3000", L"1.5e",   L"4.2.1",       L"  ",          L"1e308",
                            L"-0x10",    L"0X1A",     L"1e+5",   L"-1E-5",       L"-.5",         L"5.",
                            L"00012.5",  L"4.9e-324", L"2.2250738585072011e-308",  L"9007199254740993",
                            L"1.7976931348623159e308", L"0.1000000000000000055511151231257827", L"-0"};
  for (const wchar_t* text : texts) {
    // The text stands alone in v and three times in p, so a number is also read where a comma
    // follows it instead of the end of the element. No text holds a comma itself, so p has three
    // parts, even for the empty text, where it is ",,".
    std::wstring xml = std::wstring(L"<r><v>") + text + L"</v><p>" + text + L"," + text + L"," + text + L"</p></r>";
    IXMLDOMNodePtr r = Element(xml.c_str());
    ASSERT_TRUE(r);
    const double expected = XmlTextToDouble(text);
    // The note is shared by all reads, so it is taken right after the reference conversion.
    // Otherwise it would be mixed up with the note of the element read below.
    const bool expectedNonFinite = TakeXmlNonFinite();
    double value = -1.0;
    EXPECT_TRUE(GetXmlNodeDouble(r, L"v", value)) << win::Utf8FromWide(text);
    EXPECT_EQ(value, expected) << win::Utf8FromWide(text);
    EXPECT_EQ(TakeXmlNonFinite(), expectedNonFinite) << win::Utf8FromWide(text);
    AcGePoint3d p;
    EXPECT_TRUE(GetXmlNodeXYZ(r, L"./p", p)) << win::Utf8FromWide(text);
    EXPECT_EQ(p.x, expected);
    EXPECT_EQ(p.z, expected);
    // Drops what the point read may have noted. Left standing, it would be taken for the next
    // text's expected note.
    TakeXmlNonFinite();
  }
}

// Decimals of every length and exponent read as wcstod reads them.
TEST(XmlAccess, DecimalsReadAsTheWideReaderReadsThem) {
  // The fixed seed gives the same 3000 texts on every run, so a failure can be repeated.
  std::mt19937_64 random(7);
  std::vector<std::wstring> texts;
  for (int k = 0; k < 3000; ++k) {
    std::wstring text = random() % 4 == 0 ? L"-" : L"";
    // Up to 17 digits before the point and 21 after it give as many as 38, well beyond the 17
    // significant digits that identify a double, so correct rounding is put to the test.
    const int whole = static_cast<int>(random() % 18), fraction = static_cast<int>(random() % 22);
    for (int i = 0; i < whole; ++i) text += static_cast<wchar_t>(L'0' + random() % 10);
    // Without whole digits the point is written even if no fraction follows, so "." and "-." turn
    // up too, texts that hold no number at all.
    if (fraction || whole == 0) text += L'.';
    for (int i = 0; i < fraction; ++i) text += static_cast<wchar_t>(L'0' + random() % 10);
    // The exponent runs from -350 to 349, past both ends of the range of a double, so some texts
    // overflow and others underflow to zero.
    if (random() % 3 == 0) text += L"e" + std::to_wstring(static_cast<int>(random() % 700) - 350);
    texts.push_back(text);
  }
  std::wstring xml = L"<r>";
  // All texts go into one document as v0 to v2999, so it is parsed once and each value is then
  // found by its own name.
  for (size_t k = 0; k < texts.size(); ++k)
    xml += L"<v" + std::to_wstring(k) + L">" + texts[k] + L"</v" + std::to_wstring(k) + L">";
  IXMLDOMNodePtr r = Element((xml + L"</r>").c_str());
  ASSERT_TRUE(r);
  for (size_t k = 0; k < texts.size(); ++k) {
    const double expected = XmlTextToDouble(texts[k].c_str());
    const bool expectedNonFinite = TakeXmlNonFinite();
    double value = -1.0;
    EXPECT_TRUE(GetXmlNodeDouble(r, (L"v" + std::to_wstring(k)).c_str(), value));
    // Comparing the bytes tells -0.0 from 0.0 and catches a difference in the last bit; == would
    // take the two zeros as equal.
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << win::Utf8FromWide(texts[k]);
    EXPECT_EQ(TakeXmlNonFinite(), expectedNonFinite) << win::Utf8FromWide(texts[k]);
  }
}

// Plain paths are looked up directly: the first element in document order,
// as the selection finds it; other paths still go through the selection.
TEST(XmlAccess, PathsFindWhatTheSelectionFinds) {
  // The first A has no B, so A/B must go on to the second A and give 1. The D in namespace v comes
  // before the plain one but does not match an unprefixed name, so ./D/B gives 6 and not 4.
  IXMLDOMNodePtr r = Element(
      L"<r><A><C>0</C></A><A><B>1</B><B>2</B></A><x:A xmlns:x='u'><B>3</B></x:A><D xmlns='v'><B>4</B></D>"
      L"<A.b-c_d><e>5</e></A.b-c_d><D><B>6</B></D></r>");
  const wchar_t* paths[] = {L"A/B",   L"./A/B", L"./A/C",    L"A",        L"./D/B",         L"A.b-c_d/e",
                            L"./A[2]/B", L"./A/B/..", L"./Nowhere", L"./A/B/C/D/E/F/G/H/I/J",
                            L"A//B",     L"/r/A",     L".//B",      L"./A/./B",
                            L"A/B/C/D/E/F/G/H"};
  for (const wchar_t* path : paths) {
    CString text = L"unset";
    // The DOM's own selection is the reference, so the table needs no expected texts. A selected
    // node that is not an element counts as not found.
    IXMLDOMNodePtr selected = r->selectSingleNode(path);
    const bool element = selected && selected->GetnodeType() == MSXML2::NODE_ELEMENT;
    EXPECT_EQ(GetXmlNodeText(r, path, text), element) << win::Utf8FromWide(path);
    EXPECT_EQ(text.str(), element ? selected->Gettext().str() : L"") << win::Utf8FromWide(path);
  }
}

// A path is read by its text, also when another text takes the place of
// the last one in memory.
TEST(XmlAccess, PathsInAReusedBufferAreReadAnew) {
  IXMLDOMNodePtr r = Element(L"<r><A>1</A><B>2</B><A.B>3</A.B><C><A>4</A></C></r>");
  // All cases are written into this one buffer, so the address stays the same while the text
  // changes. An answer remembered by address alone would return the previous path's text.
  wchar_t path[16] = L"A";
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"A", L"1"}, {L"B", L"2"}, {L"A.B", L"3"}, {L"C/A", L"4"}, {L"C/B", nullptr}, {L"A", L"1"}, {L"A[2]", nullptr}};
  // "A" comes back after other paths to show that its answer is still right. A null text marks a
  // path that finds nothing: C has no B, and there is only one A for A[2].
  for (const auto& [text, expected] : cases) {
    std::wcscpy(path, text);
    CString value;
    EXPECT_EQ(GetXmlNodeText(r, path, value), expected != nullptr) << win::Utf8FromWide(text);
    EXPECT_EQ(value.str(), expected ? expected : L"") << win::Utf8FromWide(text);
  }
}

// Among many children (looked up through an index of them), the same: the
// first namesake, or a later one whose children hold the rest of the path.
TEST(XmlAccess, PathsAmongManyChildren) {
  std::wstring xml = L"<r><P>";
  // 200 children share 150 names, so A_0 to A_49 occur twice. A_10 holds 10 and later 160, and the
  // first must win; A_149 occurs once and A_150 never.
  for (int k = 0; k < 200; ++k) xml += L"<A_" + std::to_wstring(k % 150) + L">" + std::to_wstring(k) + L"</A_" +
                                       std::to_wstring(k % 150) + L">";
  // The first B has no C and the x:B belongs to another namespace, so P/B gives b1 while P/B/C has
  // to move on to the next plain B and give c2.
  xml += L"<B>b1</B><x:B xmlns:x='u'><C>x</C></x:B><B><C>c2</C></B><B><C>c3</C></B></P></r>";
  IXMLDOMNodePtr r = Element(xml.c_str());
  const wchar_t* paths[] = {L"P/A_10", L"./P/A_149", L"P/A_150", L"P/B", L"P/B/C", L"./P/B/D"};
  for (const wchar_t* path : paths) {
    CString text = L"unset";
    const bool found = GetXmlNodeText(r, path, text);
    IXMLDOMNodePtr selected = r->selectSingleNode(path);
    EXPECT_EQ(found, static_cast<bool>(selected)) << win::Utf8FromWide(path);
    EXPECT_EQ(text.str(), selected ? selected->Gettext().str() : L"") << win::Utf8FromWide(path);
  }
  // The loop only compares two ways of looking up. These fixed texts would also catch both being
  // wrong in the same way.
  CString text;
  EXPECT_TRUE(GetXmlNodeText(r, L"P/A_10", text));
  EXPECT_EQ(text, L"10");
  EXPECT_TRUE(GetXmlNodeText(r, L"P/B/C", text));
  EXPECT_EQ(text, L"c2");
}

TEST(XmlAccess, PointsNeedExactlyThreeParts) {
  IXMLDOMNodePtr wall = Element(kWall);
  struct Case {
    const wchar_t* path;
    bool found;
    double x, y, z;
  };
  // A part needn't be a number, but the count must be exact: "x,y,z" is a valid point at the
  // origin, while the trailing comma of "1,2,3," adds an empty fourth part and fails.
  const Case cases[] = {
      {L"./Baseline/Start_point", true, 1.5, -2000.0, 0.0},
      {L"./Baseline/End_point", false, 0, 0, 0},  // two parts
      {L"./Baseline/Bad", false, 0, 0, 0},        // "1,2,3," has four
      {L"./Baseline/Words", true, 0, 0, 0},       // three parts, none numeric
      {L"./Empty", false, 0, 0, 0},               // no parts
      {L"./Nowhere", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The preset 9s show that a failed read sets all three coordinates to 0 and keeps neither the
    // old values nor the parts it could have read, such as the 1 and 2 of End_point.
    double p[3] = {9, 9, 9};
    EXPECT_EQ(GetXmlNodeXYZ(wall, c.path, p), c.found) << c.path;
    EXPECT_DOUBLE_EQ(p[0], c.x);
    EXPECT_DOUBLE_EQ(p[1], c.y);
    EXPECT_DOUBLE_EQ(p[2], c.z);
    AcGeScale3d scale(9, 9, 9);
    AcGeVector3d vector(9, 9, 9);
    EXPECT_EQ(GetXmlNodeScale(wall, c.path, scale), c.found);
    EXPECT_EQ(GetXmlNodeVector(wall, c.path, vector), c.found);
    EXPECT_TRUE(scale.isEqualTo(AcGeScale3d(c.x, c.y, c.z)));
    EXPECT_TRUE(vector.isEqualTo(AcGeVector3d(c.x, c.y, c.z)));
  }
}

TEST(XmlAccess, IdLists) {
  IXMLDOMNodePtr wall = Element(kWall);
  // The list starts with an entry to show that ids are appended and not replaced. An id that isn't
  // a number is kept as 0 and not dropped, and 99999999999 saturates to INT_MAX, so the list grows
  // by one for each Link_ID.
  std::vector<int> ids = {5};
  EXPECT_TRUE(GetXmlNodeIdList(wall, L"./Link_WALL", ids));
  EXPECT_EQ(ids, (std::vector<int>{5, 1000, 2000, 0, INT_MAX}));
  // An element without links is found and adds nothing; a missing one returns false. Both leave
  // the list as it was.
  EXPECT_TRUE(GetXmlNodeIdList(wall, L"./NoLinks", ids));
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_FALSE(GetXmlNodeIdList(wall, L"./Nowhere", ids));
  EXPECT_EQ(ids.size(), 5u);
}

// The default stands only for a path that selects no element: a value
// present but empty or not a number reads as the reader above reads it.
TEST(XmlAccess, ValueOrDefault) {
  IXMLDOMNodePtr wall = Element(kWall);
  struct Case {
    const wchar_t* path;
    double number;  // ReadXmlDouble with absent 7.5
    int integer;    // ReadXmlInt
    const wchar_t* text;  // ReadXmlText with absent "none"
  };
  // Text comes back untrimmed, with the leading blanks and the unit, while the number readers take
  // just the numeric start. ReadXmlInt is given no default here, so an absent path reads as 0.
  const Case cases[] = {
      {L"./Height/Net_height", 3000.75, 3000, L"  3000.75mm"},
      {L"./Junk", 0.0, 0, L"abc"},
      {L"./Empty", 0.0, 0, L""},
      {L"./Frac", -3000.9, -3000, L"-3000.9"},
      {L"./Nowhere", 7.5, 0, L"none"},
      {L"./Baseline/Start_point/@a", 7.5, 0, L"none"},  // an attribute is no element
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadXmlDouble(wall, c.path, 7.5), c.number) << c.path;
    EXPECT_EQ(ReadXmlInt(wall, c.path), c.integer) << c.path;
    EXPECT_EQ(ReadXmlText(wall, c.path, L"none"), c.text) << c.path;
  }
  EXPECT_EQ(ReadXmlDouble(wall, L"./Nowhere"), 0.0);
  EXPECT_EQ(ReadXmlText(wall, L"./Nowhere"), L"");
  EXPECT_TRUE(ReadXmlPoint(wall, L"./Baseline/Start_point").isEqualTo(AcGePoint3d(1.5, -2000, 0)));
  // A malformed point and a missing one both read as the origin, so a caller who must tell them
  // from a real (0, 0, 0) needs GetXmlNodeXYZ and its result.
  for (const wchar_t* path : {L"./Baseline/End_point", L"./Baseline/Bad", L"./Nowhere"})
    EXPECT_TRUE(ReadXmlPoint(wall, path).isEqualTo(AcGePoint3d(0, 0, 0))) << path;
}

TEST(EntityClassMap, NamesAndFamilies) {
  CXmlEntityBuilder builder;
  EXPECT_EQ(builder.GetMapSize(), 34);
  struct Case {
    const wchar_t* name;
    int family;
  };
  // Names match exactly, case included: QRN_WallSweep is known and QRN_WALLSWEEP is not. Family 0
  // means the name isn't in the map.
  const Case cases[] = {
      {L"QRN_WALL", 1},          {L"QRN_CURTAIN_WALL", 1}, {L"QRN_CIRCLE", 1},      {L"QRN_WallSweep", 1},
      {L"QRN_WALLSWEEP", 0},     {L"qrn_wall", 0},         {L"QRN_PIPE", 3},        {L"QRN_WELL", 3},
      {L"QRN_RADIATOR", 4},      {L"QRN_DBHFITTING", 4},   {L"QRN_BLOCK_SWITCH", 2}, {L"QRN_CABLETRY", 2},
      {L"QRN_BLOCK", 0},         {L"QRN_CABLELAY", 0},     {L"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(builder.GetEntityClass(c.name), c.family) << c.name;
}

// Every kind of the table is in the map under its family, and a family's
// builder reaches only its own kinds, each time from empty related ids.
TEST(EntityClassMap, FamiliesBuildOnlyTheirOwnKinds) {
  CXmlEntityBuilder builder;
  EXPECT_EQ(XmlKinds().size(), 34u);
  for (const XmlKind& kind : XmlKinds()) EXPECT_EQ(builder.GetEntityClass(kind.dxfName), kind.family) << kind.dxfName;

  IXMLDOMNodePtr line = Element(L"<QRN_LINE><Start_Point>0,0,0</Start_Point><End_Point>10,0,0</End_Point></QRN_LINE>");
  std::vector<int> related = {1, 2};
  // The family's builder takes the name in any case, as with "qrn_Line" here. The last check of
  // this test shows that BuildEntitiesFromXml, given the same name, builds nothing.
  EXPECT_EQ(BuildArchEntities(builder, L"qrn_Line", line, related, 0.0).size(), 1u);
  EXPECT_TRUE(related.empty());
  using Family = XmlEntityList (*)(CXmlEntityBuilder&, const CString&, const IXMLDOMNodePtr&, std::vector<int>&, double);
  // The casts give the three functions one common type, so that they fit in one list. Each gets a
  // line, which isn't of its family, and must still empty the related ids.
  for (Family other : {Family(BuildElecEntities), Family(BuildWaterEntities), Family(BuildHvacEntities)}) {
    related = {3};
    EXPECT_TRUE(other(builder, L"QRN_LINE", line, related, 0.0).empty());
    EXPECT_TRUE(related.empty());
  }
  related = {4};
  EXPECT_EQ(BuildEntitiesFromXml(builder, L"QRN_LINE", line, related, 0.0).size(), 1u);
  EXPECT_TRUE(BuildEntitiesFromXml(builder, L"qrn_Line", line, related, 0.0).empty());
}

TEST(EntityClassMap, UnknownNamesBuildNothingAndKeepRelatedIds) {
  CXmlEntityBuilder builder;
  IXMLDOMNodePtr element = Element(L"<QRN_BLOCK/>");
  std::vector<int> related = {1, 2};
  // An unknown name is turned away before any family's builder runs, so the related ids stay,
  // unlike in the test above where a builder was reached.
  EXPECT_TRUE(BuildEntitiesFromXml(builder, L"QRN_BLOCK", element, related, 0.0).empty());
  EXPECT_EQ(related.size(), 2u);
  XmlSkipReason reason;
  ASSERT_TRUE(builder.TakeSkip(reason));
  EXPECT_EQ(reason, XmlSkipReason::UnknownName);
  // Taking the reason also clears it, so one skipped element can't be counted twice.
  EXPECT_FALSE(builder.TakeSkip(reason));
}

TEST(LibBlockName, Forms) {
  // Only a leading $ makes a library name. It is dropped, and the next $, if there is one, splits
  // the rest: "$A$B$C" gives A(B$C), the later $ staying as text. "A$B" has no leading $ and is
  // left unchanged.
  const wchar_t* cases[][2] = {
      {L"$Lamp$Ceiling", L"Lamp(Ceiling)"}, {L"Lamp", L"Lamp"}, {L"$Lamp", L"Lamp"}, {L"", L""},
      {L"$A$B$C", L"A(B$C)"}, {L"$", L""}, {L"A$B", L"A$B"},
  };
  for (auto& c : cases) {
    CString s = c[0];
    LibBlockToBlockName(s);
    EXPECT_EQ(s, c[1]) << c[0];
  }
}

TEST(ArcPoints, StepsFromTheStart) {
  struct Case {
    double sweep, step;
    std::vector<double> angles;  // of the points, from the start
  };
  // The last point is the arc's true end. With sweep 1.2 and step 0.5 it follows 1.0 as a short
  // step; with 1.0004 it takes the place of 1.0, since two points 0.0004 apart would be nearly the
  // same.
  const Case cases[] = {
      {1.0, 0.5, {0.0, 0.5, 1.0}},  // exactly two steps
      {1.2, 0.5, {0.0, 0.5, 1.0, 1.2}},
      {1.0004, 0.5, {0.0, 0.5, 1.0004}},  // within 0.001 of the last step
      {0.3, 0.5, {0.0, 0.3}},             // step beyond the arc
      {0.3, 0.0, {0.0, 0.3}},             // no step at all
  };
  for (const Case& c : cases) {
    // A start angle other than 0 and a centre off the origin would expose code that measures from
    // angle 0 or forgets to add the centre.
    const double start = 0.25;
    AcDbArc arc(AcGePoint3d(10, 20, 5), 100.0, start, start + c.sweep);
    std::vector<AcGePoint3d> points;
    ArcToPoints(arc, points, c.step);
    ASSERT_EQ(points.size(), c.angles.size()) << c.sweep << " " << c.step;
    for (size_t i = 0; i < points.size(); ++i) {
      double angle = start + c.angles[i];
      EXPECT_NEAR(points[i].x, 10 + 100 * std::cos(angle), 1e-9);
      EXPECT_NEAR(points[i].y, 20 + 100 * std::sin(angle), 1e-9);
      EXPECT_NEAR(points[i].z, 5, 1e-9);
    }
  }
}

TEST(CountedPoints, CloserThanAThousandthCounts) {
  std::vector<std::pair<AcGePoint3d, int>> entries;
  AddCountedPoint(entries, AcGePoint3d(0, 0, 0));
  AddCountedPoint(entries, AcGePoint3d(0, 0, 0));
  AddCountedPoint(entries, AcGePoint3d(0.0005, 0, 0));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].second, 3);
  // The limit itself is outside: 0.0005 from the first point was counted with it, while exactly
  // 0.001 begins a new entry with its own count.
  AddCountedPoint(entries, AcGePoint3d(0.001, 0, 0));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].second, 1);
}
