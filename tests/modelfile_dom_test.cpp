// The XML document stand-in, the kernel's tree builder and the file cipher.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kernel/xmltree.h"
#include "utility/qzrsa.h"
#include "win/msxml.h"
#include "win/wstr.h"

namespace {
namespace fs = std::filesystem;

// Creates an empty document through its COM class id and turns asynchronous loading off, so the
// value returned by load or loadXML is the final outcome. The check is an EXPECT because gtest's
// ASSERT macros need a function returning void.
IXMLDOMDocument2Ptr NewDocument() {
  IXMLDOMDocument2Ptr doc;
  EXPECT_TRUE(SUCCEEDED(doc.CreateInstance(CLSID_DOMDocument60)));
  doc->Putasync(VARIANT_FALSE);
  return doc;
}

// A file in the temporary folder that is removed when the object goes. The process id keeps test
// processes running side by side apart, but two of these alive in one process would share the same
// path.
struct TempFile {
  fs::path path = fs::temp_directory_path() / ("qzdom-" + std::to_string(::getpid()) + ".xml");
  ~TempFile() { fs::remove(path); }
  std::wstring wide() const { return win::WideFromUtf8(path.string()); }
  // Binary mode keeps the line ends and the GBK bytes as given. The unnamed stream is closed at
  // the end of the statement, so a load that follows sees the whole file.
  void Write(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
  std::string Read() const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// A small working key. n is 268140589, above every 16-bit unit, and d inverts e modulo lcm(p-1,
// q-1) = 22342320, not modulo the plain product (p-1)(q-1): e*d leaves 1 when divided by 22342320.
// Changing one of the five numbers alone breaks the key.
QZRSAEncrypt::KEY TestKey() {
  QZRSAEncrypt::KEY k;
  k.p = 16381, k.q = 16369, k.e = 65537, k.d = 15690113, k.n = 16381 * 16369;
  return k;
}
}  // namespace

TEST(XmlDocument, LoadsGb2312FilesAsGbkAndSavesThemBack) {
  TempFile file;
  // "镕" is in GBK but not in GB2312: the declared name means the ANSI code page.
  std::string body = win::GbkFromWide(L"<r a=\"岚峤\">\r\n  <t>镕 &amp; x</t>\r\n</r>");
  // The declaration is plain ASCII and only the body goes through the GBK conversion, so the bytes
  // on disk are what a file in that code page holds.
  file.Write("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n" + body);
  auto doc = NewDocument();
  ASSERT_EQ(doc->load(_variant_t(file.wide())), VARIANT_TRUE) << win::Utf8FromWide(doc->GetparseError()->Getreason().str());
  EXPECT_EQ(doc->GetdocumentElement()->getAttribute(L"a").ToString().str(), L"岚峤");
  EXPECT_EQ(doc->selectSingleNode(L"/r/t")->Gettext().str(), L"镕 & x");
  // White-space-only text is gone; the xml text's declaration names no encoding.
  EXPECT_EQ(doc->Getxml().str(), L"<?xml version=\"1.0\"?>\r\n<r a=\"岚峤\"><t>镕 &amp; x</t></r>\r\n");

  // A character outside the code page is saved as a character reference.
  doc->selectSingleNode(L"/r/t")->Puttext(L"€₩\U0001F600<");
  doc->save(_variant_t(file.wide()));
  std::string saved = file.Read();
  // Searching backwards from position 0 can match only at the start, so this checks that the saved
  // file begins with the declaration it was loaded with.
  EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n", 0), 0u);
  EXPECT_NE(saved.find(win::GbkFromWide(L"岚峤")), std::string::npos);
  // A second document reads the file back, so the answer comes from the saved bytes and not from
  // the tree still held by the first one.
  auto again = NewDocument();
  ASSERT_EQ(again->load(_variant_t(file.wide())), VARIANT_TRUE);
  EXPECT_EQ(again->selectSingleNode(L"//t")->Gettext().str(), L"€₩\U0001F600<");
}

TEST(XmlDocument, TextIsAllDescendantTextAndPutReplacesChildren) {
  auto doc = NewDocument();
  ASSERT_EQ(doc->loadXML(L"<a> 1 <b>2<c>3</c></b><!--x--><![CDATA[<4>]]></a>"), VARIANT_TRUE);
  auto a = doc->GetdocumentElement();
  // The text is " 1 ", "2", "3" and "<4>" joined in document order. The comment adds nothing, the
  // CDATA content comes without its markers, and the blanks around 1 stay because they share a
  // node with other text.
  EXPECT_EQ(a->Gettext().str(), L" 1 23<4>");
  // The four children are the text, the element b, the comment and the CDATA section. Indexes
  // start at 0, so item 2 is the comment.
  EXPECT_EQ(a->GetchildNodes()->Getlength(), 4);
  EXPECT_EQ(a->GetchildNodes()->Getitem(2)->GetnodeType(), MSXML2::NODE_COMMENT);
  // Puttext takes plain text, not markup: "<x>" makes no element. The old children 2 and c give
  // way to a single text node, which is escaped when the xml is written.
  a->selectSingleNode(L"b")->Puttext(L"&<x>");
  EXPECT_EQ(a->selectSingleNode(L"b")->GetchildNodes()->Getlength(), 1);
  EXPECT_EQ(a->Getxml().str(), L"<a> 1 <b>&amp;&lt;x&gt;</b><!--x--><![CDATA[<4>]]></a>");
  // A path that selects nothing gives an empty pointer and does not throw; only a bad path does.
  EXPECT_FALSE(a->selectSingleNode(L"./missing"));
  EXPECT_EQ(a->selectNodes(L".//c")->Getlength(), 0);  // went with the old children
  ASSERT_EQ(doc->loadXML(L"<a k=\"v\"/>"), VARIANT_TRUE);
  IXMLDOMNodePtr k = doc->selectSingleNode(L"/a/@k");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->GetnodeType(), MSXML2::NODE_ATTRIBUTE);
  // The value is stored as the five characters of the reference followed by "<". Nothing is
  // decoded on the way in, so getAttribute gives the same string back.
  k->Puttext(L"&amp;<");
  EXPECT_EQ(doc->GetdocumentElement()->getAttribute(L"k").ToString().str(), L"&amp;<");
}

// The spelled-out XPath serves as the reference, so no expected lists are needed. Both selections
// must agree in content, number and order, which also shows up an element selected twice.
TEST(XmlDocument, ShortPathsSelectWhatTheFullXPathSelects) {
  auto doc = NewDocument();
  // An unprefixed name in XPath matches only elements in no namespace. So x:A is no A, and the B
  // holding 6 is no B because it inherits the namespace "v", while the B holding 5 is still one.
  ASSERT_EQ(doc->loadXML(L"<r><A><B>1</B><A><B>2</B><C><B>3</B></C></A></A><B>4</B><x:A xmlns:x=\"u\"><B>5</B></x:A>"
                         L"<D xmlns=\"v\"><B>6</B></D><A/><C><A><C><B>7</B></C></A></C></r>"),
            VARIANT_TRUE);
  struct Case {
    const wchar_t* shortPath;
    const wchar_t* fullPath;
  } cases[] = {
      {L"./A", L"child::A"},
      {L"A/B", L"child::A/child::B"},
      {L"./C/A/C", L"child::C/child::A/child::C"},
      {L".//B", L"descendant-or-self::node()/child::B"},
      {L".//A//B", L"descendant-or-self::node()/child::A/descendant-or-self::node()/child::B"},
      {L".//A//A", L"descendant-or-self::node()/child::A/descendant-or-self::node()/child::A"},
      {L".//C//B", L"descendant-or-self::node()/child::C/descendant-or-self::node()/child::B"},
  };
  // Compares nodes by their xml, not by identity. The B elements carry different numbers so that a
  // wrong one is noticed.
  auto texts = [](const IXMLDOMNodeListPtr& list) {
    std::vector<std::wstring> out;
    for (LONG i = 0; i < list->Getlength(); ++i) out.push_back(list->Getitem(i)->Getxml().str());
    return out;
  };
  // The root and the first A below it are both used as context, so a relative path evaluated from
  // the document instead of the context would give a different list.
  for (IXMLDOMNodePtr context : {IXMLDOMNodePtr(doc->GetdocumentElement()), doc->selectSingleNode(L"/r/A")}) {
    for (const Case& c : cases)
      EXPECT_EQ(texts(context->selectNodes(c.shortPath)), texts(context->selectNodes(c.fullPath)))
          << win::Utf8FromWide(c.shortPath);
  }
  // The four are 1, 2, 3 and 7. The elements holding 2 and 3 lie below two A elements each and
  // still count once; 4 and 5 have no A above them.
  EXPECT_EQ(doc->GetdocumentElement()->selectNodes(L".//A//B")->Getlength(), 4);
}

namespace {
// Every node below `node` through the node objects and through views, side
// by side: kind, name, text.
void CompareViews(const IXMLDOMNodePtr& node, const MSXML2::XmlNodeView& view, const std::string& where) {
  ASSERT_EQ(static_cast<bool>(node), static_cast<bool>(view)) << where;
  if (!node) return;
  EXPECT_EQ(view.IsElement(), node->GetnodeType() == MSXML2::NODE_ELEMENT) << where;
  if (view.IsElement()) {
    std::string name(view.Prefix().empty() ? "" : std::string(view.Prefix()) + ":");
    name += view.Name();
    EXPECT_EQ(win::WideFromUtf8(name), node->GetnodeName().str()) << where;
  }
  std::string scratch;
  EXPECT_EQ(win::WideFromUtf8(view.Text(scratch)), node->Gettext().str()) << where;
  IXMLDOMNodePtr child = node->GetfirstChild();
  MSXML2::XmlNodeView childView = view.FirstChild();
  // Runs on while either side has a child. When one list is longer, the recursive call gets one
  // empty and one filled argument and reports it, and the check after it then ends the loop.
  for (int i = 0; child || childView; ++i) {
    CompareViews(child, childView, where + "/" + std::to_string(i));
    if (!child || !childView) return;
    child = child->GetnextSibling();
    childView = childView.NextSibling();
  }
}

// Logs each element entered with its text and counts those left. Any prefix is logged as "p:",
// whatever it is in the document.
struct Order : MSXML2::XmlElementWalk {
  bool Enter(const MSXML2::XmlNodeView& element, const MSXML2::XmlElementName& name) override {
    std::string text;
    names.push_back(std::string(name.prefixed ? "p:" : "") + std::string(name.local) + "(" +
                    std::string(element.Text(text)) + ")");
    // Returning false keeps the walk out of the element's children. The element itself has been
    // logged by then, and with an empty `skip` everything is entered.
    return skip.empty() || name.local != skip;
  }
  void Leave(const MSXML2::XmlNodeView&) override { ++left; }
  std::vector<std::string> names;
  std::string skip;
  int left = 0;
};
}  // namespace

TEST(XmlDocument, ViewsWalksAndUtf8TextAnswerAsTheNodesDo) {
  const wchar_t* documents[] = {
      L"<?xml version=\"1.0\" encoding=\"GB2312\"?><!--c--><?pi x?><r a=\"岚&amp;峤\">\n <A>1<B>2</B>&lt;3<![CDATA[<4>]]></A>"
      L"<x:A xmlns:x=\"u\"><x:B>5</x:B></x:A><D xmlns=\"v\"><B>6</B></D>\n<E/><F xml:space=\"preserve\"> <G> </G>"
      L"<H xml:space=\"default\"> <I/> </H></F>€\U0001F600</r>",
      L"<a> </a>",
      L"<q:a xmlns:q=\"u\"><q:b/></q:a>",
  };
  for (const wchar_t* text : documents) {
    auto doc = NewDocument();
    ASSERT_EQ(doc->loadXML(text), VARIANT_TRUE) << win::Utf8FromWide(text);
    CompareViews(IXMLDOMNodePtr(doc), doc->View(), win::Utf8FromWide(text));
    std::string utf8;
    // The sink for WriteXml: it gets the bytes in pieces and returns true to go on. It captures
    // nothing, so the target string has to come through the context pointer.
    auto append = [](void* context, const char* bytes, size_t size) {
      static_cast<std::string*>(context)->append(bytes, size);
      return true;
    };
    ASSERT_TRUE(doc->WriteXml(append, &utf8));
    EXPECT_EQ(win::WideFromUtf8(utf8), doc->Getxml().str());
    // A sink that refuses stops the writing.
    EXPECT_FALSE(doc->WriteXml([](void*, const char*, size_t) { return false; }, nullptr));
  }
  // Blank text goes, except where xml:space="preserve" holds.
  auto doc = NewDocument();
  ASSERT_EQ(doc->loadXML(documents[0]), VARIANT_TRUE);
  EXPECT_EQ(doc->selectSingleNode(L"//F")->Getxml().str(),
            L"<F xml:space=\"preserve\"> <G> </G><H xml:space=\"default\"><I/></H></F>");

  // Every element below the node in document order; a skipped element's
  // children are not entered, and each element is left once.
  Order order;
  order.skip = "D";
  MSXML2::WalkElements(doc->View(), order);
  // D is listed but the B inside it is not, since D is the skipped name. The comment, the
  // processing instruction and the texts are no elements and do not appear.
  std::vector<std::string> expected = {"r", "A", "B", "p:A", "p:B", "D", "E", "F", "G", "H", "I"};
  ASSERT_EQ(order.names.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(order.names[i].substr(0, order.names[i].find('(')), expected[i]) << i;
  // D is counted too: Leave is called even for an element whose children were refused by Enter.
  EXPECT_EQ(order.left, static_cast<int>(expected.size()));
  // The text seen in Enter is that of the whole subtree: "1", the 2 inside B, "<3" with its
  // reference resolved, and the CDATA content "<4>".
  EXPECT_EQ(order.names[1], "A(12<3<4>)");

  // Chains of names select what XPath's //A/B selects (no namespace).
  ASSERT_EQ(doc->loadXML(L"<A><B/><C><A><B><A><B/></A></B></A></C><x:A xmlns:x=\"u\"><B/></x:A><D xmlns=\"v\"><A><B/>"
                         L"</A></D></A>"),
            VARIANT_TRUE);
  std::vector<std::wstring> chains;
  // Marks each B found with 1 if it has a child and 0 if not. In document order that is 0 for the
  // outer one, 1 for the one holding another A, and 0 for the innermost, so order is checked as
  // well as number.
  for (const auto& v : MSXML2::FindElementChains(doc->View(), {"A", "B"}))
    chains.push_back(std::to_wstring(v.FirstChild() ? 1 : 0));
  EXPECT_EQ(chains.size(), static_cast<size_t>(doc->selectNodes(L"//A/B")->Getlength()));
  EXPECT_EQ(chains, (std::vector<std::wstring>{L"0", L"1", L"0"}));
  // The search looks below the node it is given. Started at the root, which is itself an A, the
  // root's own B no longer counts and two of the three remain.
  EXPECT_EQ(MSXML2::FindElementChains(doc->GetdocumentElement()->View(), {"A", "B"}).size(), 2u);

  // Setting a text through a view is Puttext.
  MSXML2::XmlNodeView b = doc->GetdocumentElement()->View().FirstChildElement("B");
  ASSERT_TRUE(b);
  // The view was taken from the document's own tree, so the change shows up at once through the
  // node objects. As with Puttext, "<" is text here.
  b.SetText("x<y");
  EXPECT_EQ(doc->selectSingleNode(L"/A/B")->Getxml().str(), L"<B>x&lt;y</B>");
  std::string value;
  // A missing attribute is told by the return value, not by an empty string.
  EXPECT_FALSE(b.Attribute("k", value));

  // One element of the first name: its grandchildren, as XPath has them;
  // none once an edit took it out of the tree.
  auto texts = [](const std::vector<MSXML2::XmlNodeView>& views) {
    std::vector<std::wstring> out;
    std::string scratch;
    for (const auto& v : views) out.push_back(win::WideFromUtf8(v.Text(scratch)));
    return out;
  };
  auto selected = [](const IXMLDOMNodeListPtr& list) {
    std::vector<std::wstring> out;
    for (LONG i = 0; i < list->Getlength(); ++i) out.push_back(list->Getitem(i)->Gettext().str());
    return out;
  };
  ASSERT_EQ(doc->loadXML(L"<r><P><A><B><C>1</C><D><C>x</C></D></B><X><B><C>2</C></B></X><B><C>3</C><C>4</C></B>"
                         L"<y:B xmlns:y=\"u\"><C>5</C></y:B></A></P></r>"),
            VARIANT_TRUE);
  EXPECT_EQ(texts(MSXML2::FindElementChains(doc->View(), {"A", "B", "C"})), selected(doc->selectNodes(L"//A/B/C")));
  // 2 is missing because its B sits below X and not directly below A, x because its C is one level
  // too deep, and 5 because y:B is in another namespace.
  EXPECT_EQ(texts(MSXML2::FindElementChains(doc->View(), {"A", "B", "C"})), (std::vector<std::wstring>{L"1", L"3", L"4"}));
  EXPECT_EQ(texts(MSXML2::FindElementChains(doc->View(), {"A", "B"})), selected(doc->selectNodes(L"//A/B")));
  EXPECT_TRUE(MSXML2::FindElementChains(doc->View(), {"Z", "B"}).empty());
  // X lies inside an A, but the first name of the chain has to be found below the starting node,
  // and X holds no A.
  EXPECT_TRUE(MSXML2::FindElementChains(doc->selectSingleNode(L"//X")->View(), {"A", "B"}).empty());
  doc->selectSingleNode(L"/r/P")->Puttext(L"gone");
  EXPECT_TRUE(MSXML2::FindElementChains(doc->View(), {"A", "B", "C"}).empty());
}

// A walk that logs its elements (an L with its text) and replaces the text
// of those whose text starts with "cut", taking the elements below them
// out of the tree.
struct Cutting : MSXML2::XmlElementWalk {
  // The text is logged before it is replaced, so a cut element appears with its old content. The
  // replacement happens while the walk stands on the element, so the walk has to fetch the
  // children after Enter returns or it would step into removed ones.
  bool Enter(const MSXML2::XmlNodeView& element, const MSXML2::XmlElementName& name) override {
    std::string text;
    names.push_back(std::string(name.prefixed ? "p:" : "") + std::string(name.local));
    if (name.local == "L") names.back() += "(" + std::string(element.Text(text)) + ")";
    if (element.Text(text).substr(0, 3) == "cut") element.SetText("cut");
    return true;
  }
  void Leave(const MSXML2::XmlNodeView&) override { ++left; }
  std::vector<std::string> names;
  int left = 0;
};

TEST(XmlDocument, TracedWalksVisitTheNamedElementsAndTheWayToThem) {
  const wchar_t* text =
      L"<r><a><L>1</L><b><c/><L>2<L>3</L></L></b><x:L xmlns:x=\"u\">4</x:L></a><d><e/></d>"
      L"<L>cut<L>5</L></L><f>\n<L>6</L></f><g><h/></g></r>";
  // Contains the elements with local name L, prefixed or not, and the ancestors leading to them.
  // c, d, e, g and h lead to no L and are left out; the 5 is missing because its parent was cut on
  // entry.
  const std::vector<std::string> traced = {"r", "a", "L(1)", "b", "L(23)", "L(3)", "p:L(4)", "L(cut5)", "f", "L(6)"};
  const std::vector<std::string> whole = {"r",    "a",       "L(1)", "b", "c", "L(23)", "L(3)", "p:L(4)",
                                          "d",    "e",       "L(cut5)", "f", "L(6)", "g", "h"};
  struct Case {
    const char* traces;  // the name the document traced as it loaded
    const char* walked;  // the name the walk asks for
    // A reference, not a copy: the check below the loop over the starting nodes tells the cases
    // apart by the address of the list.
    const std::vector<std::string>& visited;
  } cases[] = {{"L", "L", traced}, {"", "L", whole}, {"c", "L", whole}};
  for (const Case& c : cases) {
    auto doc = NewDocument();
    // Has to come before the load, since the paths are traced while the text is read. The one call
    // covers both loads of the loop below.
    doc->TracePathsTo(c.traces);
    for (bool fromRoot : {false, true}) {
      // The text is loaded again for each starting node because the walk before it has changed the
      // tree.
      ASSERT_EQ(doc->loadXML(text), VARIANT_TRUE);
      Cutting walk;
      MSXML2::WalkElementsTo(fromRoot ? doc->GetdocumentElement()->View() : doc->View(), c.walked, walk);
      // A walk covers what is below its starting node, so from the root element the leading "r"
      // drops out of the list.
      std::vector<std::string> expected(c.visited.begin() + (fromRoot ? 1 : 0), c.visited.end());
      EXPECT_EQ(walk.names, expected) << c.traces;
      EXPECT_EQ(walk.left, static_cast<int>(expected.size())) << c.traces;
      // The digit 5 occurs only inside the cut element, so its absence shows that the walk changed
      // the document and not just its own log.
      EXPECT_EQ(doc->Getxml().str().find(L"5"), std::wstring::npos) << c.traces;
    }
    // Below an element on no way to a traced one, nothing.
    Cutting none;
    MSXML2::WalkElementsTo(doc->selectSingleNode(L"//d")->View(), c.walked, none);
    // d holds only e. With the tracing usable for this name nothing is visited, otherwise e is.
    EXPECT_EQ(none.names.size(), &c.visited == &traced ? 0u : 1u) << c.traces;
  }
  // A load without tracing walks everything; the tracing holds for later loads.
  auto doc = NewDocument();
  doc->TracePathsTo("L");
  ASSERT_EQ(doc->loadXML(L"<r><L>1</L></r>"), VARIANT_TRUE);
  doc->TracePathsTo("");
  ASSERT_EQ(doc->loadXML(L"<r><k/><L>1</L></r>"), VARIANT_TRUE);
  Cutting order;
  MSXML2::WalkElementsTo(doc->View(), "L", order);
  EXPECT_EQ(order.names, (std::vector<std::string>{"r", "k", "L(1)"}));
}

// A file saved as UTF-8 with its mark keeps the declaration it had: the
// mark decides, as it does for MSXML.
TEST(XmlDocument, AUtf8MarkDecidesOverTheDeclaredEncoding) {
  TempFile file;
  // Two of the names contradict the bytes and one agrees. Reading the UTF-8 bytes as GBK would
  // give other characters, so the comparisons below would fail.
  for (const char* encoding : {"GB2312", "GBK", "UTF-8"}) {
    SCOPED_TRACE(encoding);
    file.Write(std::string("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\r\n" +
               win::Utf8FromWide(L"<r a=\"岚峤\"><t>墙体</t></r>"));
    auto doc = NewDocument();
    ASSERT_EQ(doc->load(_variant_t(file.wide())), VARIANT_TRUE) << win::Utf8FromWide(doc->GetparseError()->Getreason().str());
    EXPECT_EQ(doc->GetdocumentElement()->getAttribute(L"a").ToString().str(), L"岚峤");
    EXPECT_EQ(doc->selectSingleNode(L"/r/t")->Gettext().str(), L"墙体");
  }
}

// The check made while a text is read decides as a load does, the parser's
// limits included (a text node of more than 10 MB, named as such; nesting).
TEST(XmlDocument, TheCheckWhileReadingDecidesAsALoad) {
  // Hands out the bytes in pieces of at most the size asked for. Once `at` reaches the end the
  // count is 0, which is how the reader learns that the text is over.
  struct Source {
    std::string bytes;
    size_t at = 0;
    static int Read(void* self, char* out, int size) {
      auto* s = static_cast<Source*>(self);
      const size_t n = std::min(s->bytes.size() - s->at, static_cast<size_t>(size));
      memcpy(out, s->bytes.data() + s->at, n);
      s->at += n;
      return static_cast<int>(n);
    }
  };
  auto nested = [](int depth) {
    std::wstring text;
    for (int i = 0; i < depth; ++i) text += L"<a>";
    for (int i = 0; i < depth; ++i) text += L"</a>";
    return text;
  };
  const std::wstring limit(10000000, L'x');
  // No outcome is written down here: loadXML decides each case and the check has to agree. The
  // depths lie around 256 and the text lengths around 10000000 characters, where being off by one
  // would show; in one case a reference supplies the last character.
  const std::wstring cases[] = {
      L"<a>岚峤 &amp; &#x41;<![CDATA[<4>]]><!--c--><?pi x?></a>",
      L"<?xml version=\"1.0\"?>\r\n<a/>\r\n",
      L"<!DOCTYPE a [<!ENTITY x \"xx\">]><a>&x;</a>",
      L"<a><b></a>",
      L"",
      L"<a>&unknown;</a>",
      L"<a/><b/>",
      L"<a x='1' x='2'/>",
      L"<p:a/>",
      nested(255),
      nested(256),
      nested(257),
      nested(300),
      L"<a>" + limit + L"</a>",
      L"<a>" + limit + L"x</a>",
      L"<a>" + limit.substr(1) + L"&amp;</a>",
      L"<a>" + limit + L"<b/>" + limit + L"</a>",
      L"<a><b/>" + std::wstring(10000001, L' ') + L"<b/></a>",  // white space alone makes no node
  };
  auto doc = NewDocument();
  for (const std::wstring& text : cases) {
    // Only the first 60 characters name the case, as some of the texts are more than ten million
    // characters long.
    SCOPED_TRACE(win::Utf8FromWide(text.substr(0, 60)) + " (" + std::to_string(text.size()) + ")");
    const bool loaded = doc->loadXML(text.c_str()) == VARIANT_TRUE;
    Source source{win::Utf8FromWide(text)};
    // Filled beforehand so that the success branch can prove the reason is cleared and not merely
    // left alone.
    std::wstring reason = L"kept";
    EXPECT_EQ(MSXML2::IsWellFormedText(Source::Read, &source, &reason), loaded);
    if (loaded) {
      EXPECT_EQ(reason, L"");
      continue;
    }
    EXPECT_EQ(reason, doc->GetparseError()->Getreason().str());
    // Reached only when the load failed. Of the long cases the one made of blanks holds no x, so
    // the size message is expected just for the long runs of x.
    const bool huge = text.size() > 10000000 && text.find(L"xxxxxxxxx") != std::wstring::npos;
    EXPECT_EQ(reason.find(L"超过 10 MB") != std::wstring::npos, huge) << win::Utf8FromWide(reason);
  }
}

TEST(XmlDocument, RefusesDocumentTypesAndReportsParseErrors) {
  auto doc = NewDocument();
  const wchar_t* cases[] = {
      L"<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>",
      L"<!DOCTYPE a [<!ENTITY x \"xx\"><!ENTITY y \"&x;&x;&x;&x;\">]><a>&y;</a>",
      L"<a><b></a>",
      L"",
      L"<a>&unknown;</a>",
  };
  // One document takes all the cases in turn, so each failure also has to replace the state left
  // by the one before.
  for (const wchar_t* text : cases) {
    EXPECT_EQ(doc->loadXML(text), VARIANT_FALSE) << win::Utf8FromWide(text);
    EXPECT_NE(doc->GetparseError()->GeterrorCode(), 0);
    EXPECT_GT(doc->GetparseError()->Getreason().length(), 0u);
    EXPECT_FALSE(doc->GetdocumentElement());  // a failed load leaves the document empty
  }
  // A file that cannot be opened is reported by the return value, whereas save throws for a path
  // it cannot write.
  EXPECT_EQ(doc->load(_variant_t(L"/nonexistent/file.xml")), VARIANT_FALSE);
}

// White space alone is no text node however the parser hands it over: in
// pieces (character references, long runs), before a comment, a CDATA
// section or an element; it stays where other text follows in the same node.
TEST(XmlDocument, BlankTextIsNoNodeInWhateverPiecesItComes) {
  // Long enough that the parser may deliver the blanks in several pieces. Whether the node stays
  // can then be decided only when its last piece is known.
  const std::wstring run(5000, L' ');
  struct Case {
    std::wstring text, xml;
  } cases[] = {
      {L"<r>  &#32;\n<a/> &#x9;&#13; </r>", L"<r><a/></r>"},
      {L"<r>  &amp; <a/></r>", L"<r>  &amp; <a/></r>"},
      {L"<r> &#32;x</r>", L"<r>  x</r>"},
      {L"<r> <!--c--> x </r>", L"<r><!--c--> x </r>"},
      {L"<r> <![CDATA[ ]]> <?p?> </r>", L"<r><![CDATA[ ]]><?p?></r>"},
      {L"<r><a>1</a>\n <b/>  2<c> </c></r>", L"<r><a>1</a><b/>  2<c/></r>"},
      {L"<r>" + run + L"x</r>", L"<r>" + run + L"x</r>"},
      {L"<r>" + run + L"<a/>" + run + L"</r>", L"<r><a/></r>"},
      {L"<r xml:space=\"preserve\"> <a> &#32; </a><b xml:space=\"default\"> <c/> </b></r>",
       L"<r xml:space=\"preserve\"> <a>   </a><b xml:space=\"default\"><c/></b></r>"},
  };
  auto doc = NewDocument();
  for (const Case& c : cases) {
    ASSERT_EQ(doc->loadXML(c.text.c_str()), VARIANT_TRUE) << win::Utf8FromWide(c.text).substr(0, 80);
    EXPECT_EQ(doc->GetdocumentElement()->Getxml().str(), c.xml) << win::Utf8FromWide(c.text).substr(0, 80);
  }
  // A GBK file larger than the pieces the parser reads: the same tree, and
  // an error past the first pieces at its line and column.
  const auto path = std::filesystem::temp_directory_path() / ("qzdom-blank-" + std::to_string(::getpid()) + ".xml");
  std::wstring body = L"<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<r>\r\n";
  for (int i = 0; i < 2000; ++i) body += L"  <墙 名=\"岚峤\">\r\n    <a>" + std::to_wstring(i) + L" 峤</a>\r\n  </墙>\r\n";
  // 0: well formed; 1: an element left open; 2: a byte no GBK text has, amid
  // the file.
  for (int fault : {0, 1, 2}) {
    {
      std::string bytes = win::GbkFromWide(body + (fault == 1 ? L"  <b>\r\n</r>\r\n" : L"</r>\r\n"));
      // "1000 " occurs once, as the text of element 1000, so the byte lands right after that
      // element's <a>.
      if (fault == 2) bytes.insert(bytes.find("1000 "), "\xFF");
      // The stream lives in its own block: closing it there puts all the bytes on disk before the
      // load opens the file.
      std::ofstream out(path, std::ios::binary);
      out << bytes;
    }
    const bool loaded = doc->load(_variant_t(path.wstring().c_str())) == VARIANT_TRUE;
    EXPECT_EQ(loaded, fault == 0);
    if (fault == 0) {
      EXPECT_EQ(doc->selectNodes(L"//墙")->Getlength(), 2000);
      // All the elements share one parent, so [2000] picks the last of them, which carries the
      // number 1999 as counting began at 0.
      EXPECT_EQ(doc->selectSingleNode(L"//墙[2000]")->Getxml().str(), L"<墙 名=\"岚峤\"><a>1999 峤</a></墙>");
    } else if (fault == 1) {
      EXPECT_EQ(doc->GetparseError()->Getline(), 6005);
      EXPECT_EQ(doc->GetparseError()->Getlinepos(), 1);
      EXPECT_EQ(doc->GetparseError()->Getreason().str(), L"Premature end of data in tag r line 2");
    } else {
      EXPECT_EQ(doc->GetparseError()->Getline(), 3004);  // the text ends at the byte
      EXPECT_EQ(doc->GetparseError()->Getlinepos(), 8);
      EXPECT_EQ(doc->GetparseError()->Getreason().str(), L"Premature end of data in tag a line 3004");
    }
  }
  std::filesystem::remove(path);
}

TEST(XmlDocument, NodesKeepTheirTreeAliveAndBadCallsThrow) {
  IXMLDOMNodePtr kept;
  {
    auto doc = NewDocument();
    ASSERT_EQ(doc->loadXML(L"<a><b>x</b></a>"), VARIANT_TRUE);
    kept = doc->selectSingleNode(L"//b");
    ASSERT_EQ(doc->loadXML(L"<other/>"), VARIANT_TRUE);  // the old tree lives on in `kept`
  }
  // By now the document has loaded another text and has been released, so `kept` alone holds the
  // tree, the parent included.
  EXPECT_EQ(kept->Gettext().str(), L"x");
  EXPECT_EQ(kept->GetparentNode()->GetnodeName().str(), L"a");

  auto doc = NewDocument();
  ASSERT_EQ(doc->loadXML(L"<a/>"), VARIANT_TRUE);
  EXPECT_THROW(doc->selectNodes(L"//["), _com_error);
  // This is valid XPath, but it yields a number and not nodes, so it throws just as the malformed
  // path above does.
  EXPECT_THROW(doc->selectNodes(L"count(//a)"), _com_error);
  EXPECT_THROW(doc->save(_variant_t(L"/nonexistent/dir/x.xml")), _com_error);
  IXMLDOMElementPtr none;
  // The call goes through an empty smart pointer, which throws instead of following a null
  // pointer.
  EXPECT_THROW(none->getAttribute(L"x"), _com_error);
  // Only elements answer as elements.
  ASSERT_EQ(doc->loadXML(L"<a>t</a>"), VARIANT_TRUE);
  // Assigning to the element pointer asks the node for the element interface. A text node does not
  // have it, so the pointer stays empty and nothing is thrown.
  IXMLDOMElementPtr text = doc->GetdocumentElement()->GetfirstChild();
  EXPECT_FALSE(text);
  // A missing attribute gives a null variant, which keeps it distinct from one whose value is an
  // empty string.
  EXPECT_TRUE(doc->GetdocumentElement()->getAttribute(L"x").vt == VT_NULL);
}

TEST(XmlDocument, IsMadeThroughComAsTheReaderMakesIt) {
  IUnknown* unknown = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown)),
            S_OK);
  EXPECT_EQ(OleRun(unknown), S_OK);
  MSXML2::IXMLDOMDocument2* raw = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IXMLDOMDocument2, reinterpret_cast<void**>(&raw)), S_OK);
  // QueryInterface added a reference of its own, so this drops only the one from the creation and
  // `raw` stays valid.
  unknown->Release();
  // The false makes the smart pointer take over the reference held by `raw` without adding
  // another; with true the object would never be freed.
  IXMLDOMDocument2Ptr doc(raw, false);
  EXPECT_EQ(doc->loadXML(L"<a/>"), VARIANT_TRUE);
  void* none = nullptr;
  // A refused interface also has to leave the out pointer null, as the next check shows.
  EXPECT_EQ(doc->QueryInterface(IID_IXMLDOMNodeList, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  const CLSID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_ALL, IID_IUnknown, &none), REGDB_E_CLASSNOTREG);
}

TEST(XmlTree, InsertsAfterTheGivenSiblingAndEscapes) {
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_CABLELAY");
  tree.SetAttribute(root, L"name", L"电缆 \"W&1\"\n");
  HTXMLITEM no = tree.Insert(L"CableNo", root);
  tree.SetItemText(no, L"W<1>&");
  HTXMLITEM path = tree.Insert(L"CablePath", root, no);
  tree.Insert(L"Length", root, path);
  // Goes after CablePath, as Length did before it, and so pushes Length back. Object_ID then
  // follows LAYER, which leaves Length last although it was inserted earlier.
  HTXMLITEM layer = tree.Insert(L"LAYER", root, path);
  HTXMLITEM id = tree.Insert(L"Object_ID", root, layer);
  tree.SetItemText(id, L"0");
  EXPECT_EQ(tree.Insert(L"bad name", root), nullptr);
  // A handle the tree did not give out is refused with null, and the text below shows that no X
  // was added.
  EXPECT_EQ(tree.Insert(L"X", reinterpret_cast<HTXMLITEM>(99)), nullptr);
  CString xml = tree.GetXml();
  // The line feed in the attribute is written as a reference, because a parser turns a literal one
  // into a blank; the attribute read back below depends on it.
  EXPECT_EQ(xml.str(),
            L"<QRN_CABLELAY name=\"电缆 &quot;W&amp;1&quot;&#10;\">\n\t<CableNo>W&lt;1&gt;&amp;</CableNo>\n"
            L"\t<CablePath></CablePath>\n\t<LAYER></LAYER>\n\t<Object_ID>0</Object_ID>\n\t<Length></Length>\n"
            L"</QRN_CABLELAY>");
  auto doc = NewDocument();
  ASSERT_EQ(doc->loadXML(_bstr_t(xml.str())), VARIANT_TRUE);
  EXPECT_EQ(doc->GetdocumentElement()->getAttribute(L"name").ToString().str(), L"电缆 \"W&1\"\n");
  EXPECT_EQ(doc->selectSingleNode(L"//CableNo")->Gettext().str(), L"W<1>&");
  // U+0001 is not allowed in XML 1.0 even as a reference, so it is replaced by U+FFFD. A bare
  // carriage return would be read back as a line feed, hence the reference. The literal is split
  // because the hex escape would otherwise swallow the b.
  EXPECT_EQ(TXmlTree::EscapeText(L"a\x01" L"b\r").str(), L"a\xFFFD" L"b&#13;");
}

TEST(QzlCipher, RoundTripsEveryTextInTheCipherForm) {
  QZRSAEncrypt cipher(TestKey());
  ASSERT_TRUE(cipher.IsValid());
  std::wstring all;
  for (wchar_t c = 1; c < 0x10000; ++c) {  // every BMP unit, lone surrogates included
    all += c;
    // The dot keeps U+DBFF and U+DC00 apart. Side by side they would become one character on the
    // way through UTF-16, and the text would not come back as it was.
    if (c >= 0xD800 && c <= 0xDBFF) all += L'.';
  }
  const std::wstring texts[] = {
      L"x",
      L"<?xml version=\"1.0\"?>\r\n<a>\t岚峤 &amp; 镕</a>\r\n",
      L"\r\n\t ",
      L"\uFEFF<a/>",
      L"\U0001F600 non-BMP",
      L"",
      all,
      // Pairs first, last, only, and in a run: the byte form makes room as it meets them.
      L"\U0001F600",
      L"a\U0001F600",
      L"\U0001F600a\U0001F601\U0001F602",
      std::wstring(333, L'\U0001F603') + L"z",
  };
  for (const std::wstring& text : texts) {
    CString cipherText, back;
    ASSERT_TRUE(cipher.EncryptWithPubKey_MULTI(text, cipherText));
    std::string bytes = win::Utf16leFromWide(cipherText.str());
    ASSERT_TRUE(cipher.DecryptWithPriKey_MULTI(cipherText, back));
    // Compared inside EXPECT_TRUE so that a failure prints the length and not tens of thousands of
    // characters.
    EXPECT_TRUE(back.str() == text) << text.size();
    // The byte form: the same bytes, straight from the text and back.
    std::string direct = "stale";
    // Old content in both targets shows that the calls replace it and do not append, for the empty
    // text as well.
    std::wstring fromBytes = L"stale";
    ASSERT_TRUE(cipher.EncryptToUtf16le(text, direct));
    EXPECT_TRUE(direct == bytes) << text.size();
    ASSERT_TRUE(cipher.DecryptUtf16le(direct, fromBytes));
    EXPECT_TRUE(fromBytes == text) << text.size();
    if (text.empty()) continue;
    // Each UTF-16 unit becomes four bytes: "x" gives 4, and one character outside the BMP, being
    // two units, gives 8.
    EXPECT_EQ(bytes.size(), win::U16FromWide(text).size() * 4);
    EXPECT_TRUE(QZRSAEncrypt::IsCipherBytes(bytes));
    EXPECT_TRUE(QZRSAEncrypt::IsCipherText(cipherText.str()));
    // The explicit length of 7 keeps the leading U+0000 in the set. The set holds characters a
    // plain XML file may begin with, which is what lets the two kinds be told apart.
    EXPECT_EQ(cipherText.str().find_first_of(std::wstring(L"\0<\uFEFF \t\r\n", 7)), std::wstring::npos);
  }
}

TEST(QzlCipher, RefusesBadKeysAndForeignText) {
  struct Case {
    int32_t p, q, e, d, n;
  } bad[] = {
      {16381, 16369, 65537, 15690113, 0},           // modulus not the product
      {16380, 16369, 65537, 15690113, 16380 * 16369},  // not a prime
      {16381, 16369, 65537, 12345, 16381 * 16369},  // exponents not inverse
      {251, 241, 7, 17143, 251 * 241},              // modulus below 65536
      {32749, 32719, 65537, 1, 32749 * 32719},      // modulus too wide for the text form
  };
  for (const Case& c : bad) {
    QZRSAEncrypt cipher({c.p, c.q, c.e, c.d, c.n});
    // Filled beforehand: a refused key has to empty the output, not leave the old text there.
    CString out = L"stale";
    EXPECT_FALSE(cipher.IsValid());
    EXPECT_FALSE(cipher.EncryptWithPubKey_MULTI(L"x", out));
    EXPECT_TRUE(out.IsEmpty());
  }
  QZRSAEncrypt cipher(TestKey());
  CString out;
  EXPECT_FALSE(cipher.DecryptWithPriKey_MULTI(L"<?xml version=\"1.0\"?><a/>", out));
  CString good;
  ASSERT_TRUE(cipher.EncryptWithPubKey_MULTI(L"ab", good));
  // "ab" enciphers to four units, two for each character, so three units cut the second character
  // in half.
  EXPECT_FALSE(cipher.DecryptWithPriKey_MULTI(good.Left(3), out));  // odd length
  // The byte form refuses what the wide form refuses; a U+0000 ends the text.
  const std::string goodBytes = win::Utf16leFromWide(good.str());
  std::wstring text = L"stale";
  EXPECT_FALSE(cipher.DecryptUtf16le(goodBytes.substr(0, 6), text));
  EXPECT_TRUE(text.empty());
  // Eight bytes are a possible length, so here it is the content that is refused.
  EXPECT_FALSE(cipher.DecryptUtf16le(std::string("<\0a\0/\0>\0", 8), text));
  // The zero unit ends the text after the enciphered "ab", so the "zz" behind it is ignored even
  // though it is no cipher text.
  EXPECT_TRUE(cipher.DecryptUtf16le(goodBytes + std::string("\0\0zz", 4), text));
  EXPECT_EQ(text, L"ab");
  std::string none = "stale";
  EXPECT_FALSE(QZRSAEncrypt({16381, 16369, 65537, 12345, 16381 * 16369}).EncryptToUtf16le(L"x", none));
  EXPECT_TRUE(none.empty());
  // Plain XML files in any encoding never look enciphered.
  for (std::string plain : {std::string("<?xml"), std::string("\xEF\xBB\xBF<a/>"), std::string("\xFF\xFE<\0", 4),
                            std::string("\r\n<a/>"), std::string(" <a>x</a>")})
    EXPECT_FALSE(QZRSAEncrypt::IsCipherBytes(plain));
}
