// The model file written collection by collection gives the bytes and the
// outcome of the whole document written and post-processed at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>

#include "export/export_config.h"
#include "modelfile/model_document.h"
#include "modelfile/model_names.h"
#include "modelfile/model_stream.h"
#include "modelfile/post_process.h"
#include "support/host_run.h"
#include "win/console.h"
#include "win/path.h"
#include "win/wstr.h"

namespace {
namespace fs = std::filesystem;

class Capture : public win::UserConsole {
 public:
  void Write(std::wstring_view text) override { out.append(text); }
  std::optional<std::wstring> ReadLine() override { return std::nullopt; }
  std::wstring out;
};

CString Wall(const wchar_t* id, const CString& inner = CString()) {
  return CString(L"<QRN_WALL><Object_ID>") + id + L"</Object_ID>" + inner + L"</QRN_WALL>\n";
}
CString Link(const wchar_t* kind, const wchar_t* id) {
  return CString(L"<Link_") + kind + L"><Link_ID>" + id + L"</Link_ID></Link_" + kind + L">";
}
CString Content(const wchar_t* name, const CString& elements) {
  return CString(L"<Content name=\"") + name + L"\">\n" + elements + L"</Content>\n";
}
CString Collection(int index, const CString& contents) {
  return XmlCollectionStart(index, true) + contents + XmlCollectionEnd();
}

// A document as the project writer makes it.
struct Doc {
  CString project = L"p";
  std::vector<CString> collections;
  bool axisGrid = false;  // the last collection is the axis grid's
  CString Head() const {
    CString head = XmlDocumentHead(project) + XmlFloorTable({{1, 1, 0, 3000}, {2, 2, 3000, 3000}}) +
                   XmlEntityTableStart(true);
    if (axisGrid) InsertAxisGridIndex(head, static_cast<int>(collections.size()));
    return head;
  }
  CString Whole() const {
    CString text = Head();
    for (const CString& c : collections) text += c;
    return text + XmlDocumentEnd();
  }
};

class ModelStream : public ::testing::Test {
 protected:
  void SetUp() override {
    win::SetProfileFolder(profile.path().string());
    win::SetConsole(&console);
    fs::create_directories(profile.path() / "drives/c/out");
  }
  void TearDown() override { win::SetConsole(nullptr); }
  std::string Bytes(const std::string& name) const { return profile.ReadFile("drives/c/out/" + name); }
  static CString Win(const std::string& name) { return CString(win::WideFromUtf8("C:\\out\\" + name)); }
  void SetPlainXml(bool on) const {
    profile.WriteFile("drives/c/Quorlen/sys/qrn.ini", std::string("[BIM]\r\nXML=") + (on ? "1" : "0") + "\r\n");
  }
  void BreakKey() const {
    std::string settings = profile.ReadFile("settings.ini");
    settings.replace(settings.find("Key=16381"), 9, "Key=4,6,1,1;");
    profile.WriteFile("settings.ini", settings);
  }

  // Writes `doc` both ways under the name; compares outcome, bytes and messages.
  void ExpectSameAsWholeDocument(const Doc& doc, const std::string& name, bool encipher) {
    SCOPED_TRACE(name);
    console.out.clear();
    CString whole = doc.Whole();
    const ModelFileResult once = WriteModelFile(Win(name), whole, encipher);
    const std::string expected = Bytes(name);
    const std::wstring said = console.out;
    fs::remove(profile.path() / "drives/c/out" / name);
    console.out.clear();

    // Each collection whole, and given in parts of `split` characters (cut
    // inside tags and references).
    for (size_t split : {size_t{0}, size_t{1}, size_t{7}}) {
      SCOPED_TRACE(split);
      console.out.clear();
      TModelFileStream stream(Win(name), encipher);
      ASSERT_TRUE(stream.Open());
      for (CString c : doc.collections) {
        if (!split) {
          stream.AddCollection(c);
          EXPECT_TRUE(c.IsEmpty());
          continue;
        }
        stream.BeginCollection();
        for (int at = 0; at < c.GetLength(); at += static_cast<int>(split)) {
          CString part = c.Mid(at, static_cast<int>(split));
          stream.Append(part);
        }
        stream.EndCollection();
      }
      EXPECT_EQ(stream.Finish(doc.Head(), XmlDocumentEnd()), once);
      const std::string written = Bytes(name);
      EXPECT_EQ(written.size(), expected.size());
      const auto differ = std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
      EXPECT_TRUE(written == expected) << "first difference at byte " << (differ.first - written.begin());
      EXPECT_EQ(console.out, said);
      loadedWhole = stream.LoadedWhole();
    }
  }
  size_t loadedWhole = 0;  // of the last document written

  qztest::TempProfile profile;
  Capture console;
};

// Documents whose renumbering, white space, escaping and code page matter.
std::vector<Doc> Documents() {
  const wchar_t* arch = L"岚峤建筑专业对象";
  std::vector<Doc> docs;
  // Links forward and back, across Content blocks (an id met by a link in an
  // earlier block keeps no number), a link in two groups, unknown links, an
  // id met twice, and ids counted on across collections.
  Doc links;
  links.collections = {
      Collection(1, Content(arch, Wall(L"10", Link(L"WALL", L"20") + Link(L"WinDoor", L"99")) +
                                      Wall(L"20", Link(L"WALL", L"10")) + Wall(L" 10 ")) +
                        Content(L"岚峤给排水专业对象", Wall(L"30", L"<Link_WinDoor>" + Link(L"WALL", L"10") +
                                                                           L"</Link_WinDoor>") +
                                                        Wall(L"20") + Wall(L"99"))),
      Collection(2, Content(arch, Wall(L"10", Link(L"Column", L"10") + L"<Link_ID>10</Link_ID>") + Wall(L"") +
                                      L"<QRN_WALL><Name>no id</Name></QRN_WALL>\n")),
  };
  docs.push_back(links);
  // Text the serialiser escapes, characters outside the code page (kept as
  // references by the writer), line ends and white space in attributes and
  // text, empty elements, references of every kind.
  Doc text;
  text.project = L"楼 café & <塔> \"ก\" 😀";
  text.collections = {
      Collection(1, Content(arch, Wall(L"1", L"<Name a='x\ty\nz\r\nw' b=\"&amp;&lt;&gt;&quot;&apos;'\" c = \"&#9;&#10;&#x41;\" >"
                                             L"a &amp; b &lt; c &gt; d ]] > e</Name>"
                                             L"<Note>ก 😀 € é\r\n line\r\tend &#13;&#x1F600; </Note><Empty></Empty>"
                                             L"<Blank>  \n </Blank><Refs>&#32;&#x20;</Refs><Self/><Self2 x=\"1\" />"
                                             L"<Object_ID>not the first</Object_ID>") +
                                        Wall(L"\n\t 2 \n", Link(L"WALL", L"\n\t 2 \n") + Link(L"WALL", L"")) +
                                        L"<QRN_WALL><Object_ID/></QRN_WALL>\n<QRN_WALL><Object_ID a=\"1\">  </Object_ID>"
                                        L"<Link_WALL><Link_ID kind=\"w\"></Link_ID></Link_WALL></QRN_WALL>\n")),
  };
  docs.push_back(text);
  // What only the document reads: comments, CDATA, an element name beyond
  // ASCII, an id holding elements.
  Doc other;
  other.collections = {
      Collection(1, Content(arch, Wall(L"1", L"<!-- a comment --><Data><![CDATA[ <raw> & ]]></Data>"))),
      Collection(2, Content(arch, Wall(L"2", L"<名称>x</名称>"))),
      Collection(3, Content(arch, L"<QRN_WALL><Object_ID>3<b/>4</Object_ID></QRN_WALL>\n")),
      Collection(4, Content(arch, Wall(L"5", L"<Link_WALL><Link_ID>5<b>6</b></Link_ID></Link_WALL>"))),
      // Namespaces, declared on the block and below it; white space kept.
      Collection(5, L"<Content xmlns=\"urn:c\" name=\"n\">\n" + Wall(L"7", L"<p:x xmlns:p=\"urn:a\"><p:y/></p:x>") +
                        Wall(L"8", Link(L"WALL", L"7") + L"<t xml:space=\"preserve\">  <u/> </t>") + L"</Content>\n"),
  };
  docs.push_back(other);
  // The axis grid's collection after the floors, named in floor 1.
  Doc axis;
  axis.collections = {Collection(1, Content(arch, Wall(L"5"))), Collection(2, Content(L"岚峤轴网信息", Wall(L"6")))};
  axis.axisGrid = true;
  docs.push_back(axis);
  // No collection at all (every floor drawing unreadable).
  docs.push_back(Doc{});
  return docs;
}

TEST_F(ModelStream, SameBytesAsTheWholeDocumentInEveryForm) {
  const std::vector<Doc> docs = Documents();
  // The documents read as plain markup but the one built not to be.
  const std::vector<size_t> loadedWhole = {0, 0, 5, 0, 0};
  ASSERT_EQ(docs.size(), loadedWhole.size());
  for (size_t i = 0; i < docs.size(); ++i) {
    const std::string n = std::to_string(i);
    ExpectSameAsWholeDocument(docs[i], n + ".qzl", true);
    EXPECT_EQ(this->loadedWhole, loadedWhole[i]) << i;
    ExpectSameAsWholeDocument(docs[i], n + ".xml", false);
  }
  SetPlainXml(true);
  for (size_t i = 0; i < docs.size(); ++i) ExpectSameAsWholeDocument(docs[i], std::to_string(i) + "-plain.qzl", true);
  SetPlainXml(false);
  BreakKey();
  for (size_t i = 0; i < docs.size(); ++i) {
    ExpectSameAsWholeDocument(docs[i], std::to_string(i) + "-nokey.qzl", true);
    ExpectSameAsWholeDocument(docs[i], std::to_string(i) + "-nokey.xml", false);
  }
}

// Documents drawn from pieces that the writers and the kernel's texts could
// hold, good and bad: written both ways, the same outcome and bytes.
TEST_F(ModelStream, DrawnDocumentsAsTheWholeDocument) {
  const wchar_t* const texts[] = {L"a",      L" ",   L"\n", L"\r\n", L"\t",   L"&amp;",      L"&lt;&gt;",
                                  L"&#x41;", L"&#13;", L"&#32;", L"é",  L"ก",    L"😀",         L"€",
                                  L"]]",     L">",     L"'\"",    L"<a></a>", L"<a/>", L"<b x='1'/>", L"<c>t</c>"};
  // What no document holds, or only the document reads.
  const wchar_t* const rare[] = {L"&#1;", L"&bogus;", L"&", L"]]>", L"<!--c-->", L"</d>", L"<![CDATA[x]]>"};
  const wchar_t* const ids[] = {L"1", L"2", L" 1 ", L"", L"\n", L"x"};
  const wchar_t* const groups[] = {L"WALL", L"WinDoor", L"Column", L"Other"};
  std::mt19937 random(20);
  auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  auto text = [&] {
    CString t;
    for (size_t k = pick(3); k > 0; --k) t += pick(80) ? texts[pick(std::size(texts))] : rare[pick(std::size(rare))];
    return t;
  };
  // An element's inside: text, links nested in groups, other elements.
  std::function<CString(int)> inside = [&](int depth) {
    CString t = text();
    for (size_t k = pick(3); k > 0; --k) {
      const size_t what = pick(4);
      if (what == 0) t += L"<Link_ID>" + CString(ids[pick(std::size(ids))]) + L"</Link_ID>";
      else if (what == 1 && depth < 3) {
        const CString group = groups[pick(std::size(groups))];
        t += L"<Link_" + group + L">" + inside(depth + 1) + L"</Link_" + group + L">";
      }
      else if (what == 2 && depth < 3) t += L"<E k=\"" + text() + L"\">" + inside(depth + 1) + L"</E>";
      else t += text();
    }
    return t;
  };
  int written = 0;
  for (int round = 0; round < 200; ++round) {
    Doc doc;
    for (size_t c = 1 + pick(3), index = 1; c > 0; --c, ++index) {
      CString contents;
      for (size_t b = 1 + pick(2); b > 0; --b) {
        CString objects;
        for (size_t o = pick(4); o > 0; --o) {
          CString object = L"<QRN_WALL>";
          if (pick(4)) object += L"<Object_ID>" + CString(ids[pick(std::size(ids))]) + L"</Object_ID>";
          objects += object + inside(0) + L"</QRN_WALL>\n";
        }
        contents += Content(L"岚峤建筑专业对象", objects);
      }
      doc.collections.push_back(Collection(static_cast<int>(index), contents));
    }
    const std::string name = "r" + std::to_string(round);
    console.out.clear();
    CString whole = doc.Whole();
    const ModelFileResult once = WriteModelFile(Win(name + ".qzl"), whole, true);
    const std::string expected = Bytes(name + ".qzl");
    const std::wstring said = console.out;
    console.out.clear();
    TModelFileStream stream(Win(name + "s.qzl"), true);
    ASSERT_TRUE(stream.Open());
    for (CString c : doc.collections) stream.AddCollection(c);
    ASSERT_EQ(stream.Finish(doc.Head(), XmlDocumentEnd()), once) << win::Utf8FromWide(doc.Whole().str());
    EXPECT_TRUE(Bytes(name + "s.qzl") == expected) << win::Utf8FromWide(doc.Whole().str());
    if (once == ModelFileResult::Written) {
      EXPECT_EQ(console.out, said);
      ++written;
    }
  }
  EXPECT_GT(written, 100);  // most of them are documents
}

// A collection that is no XML leaves the plain document, said once.
TEST_F(ModelStream, MalformedCollectionLeavesThePlainDocument) {
  Doc doc;
  doc.collections = {Collection(1, Content(L"岚峤建筑专业对象", Wall(L"1"))),
                     Collection(2, Content(L"岚峤建筑专业对象", L"<QRN_WALL><Object_ID>2</QRN_WALL>\n")),
                     Collection(3, Content(L"岚峤建筑专业对象", Wall(L"3")))};
  TModelFileStream stream(Win("bad.qzl"), true);
  ASSERT_TRUE(stream.Open());
  for (CString c : doc.collections) stream.AddCollection(c);
  EXPECT_EQ(stream.Finish(doc.Head(), XmlDocumentEnd()), ModelFileResult::NotProcessed);
  EXPECT_EQ(Bytes("bad.qzl"), ModelFileBytes(doc.Whole()));
  const std::string said = win::Utf8FromWide(console.out);
  EXPECT_EQ(qztest::CountOf(said, "后处理失败: 文件不是格式正确的XML ("), 1u) << said;
}

// The selection's one collection, spooled elsewhere before its file is
// named, gives the whole document's outcome, bytes and messages: plain
// markup streamed, anything else (a parse error's line counted in the file
// included) post-processed whole; and as written when plain XML is asked.
TEST_F(ModelStream, OneCollectionNamedLateGivesTheWholeDocument) {
  const CString head = XmlDocumentHead(L"11") + XmlFloorTable({ModelFloor{}}) + XmlEntityTableStart(false);
  const wchar_t* arch = L"岚峤建筑专业对象";
  const CString collections[] = {
      XmlCollectionStart(1, false) +
          Content(arch, Wall(L"7", Link(L"WALL", L"9")) + Wall(L"9", L"<Name>a&amp;b 墙</Name>")) +
          XmlCollectionEnd(),
      XmlCollectionStart(1, false) + Content(arch, Wall(L"7", L"<!-- c --><Name>x</Name>")) + XmlCollectionEnd(),
      XmlCollectionStart(1, false) + Content(arch, L"<QRN_WALL><Object_ID>2</QRN_WALL>\n") + XmlCollectionEnd()};
  fs::create_directories(profile.path() / "drives/c/spool");
  for (bool plain : {false, true}) {
    SetPlainXml(plain);
    for (size_t k = 0; k < std::size(collections); ++k) {
      SCOPED_TRACE(std::to_string(k) + (plain ? " plain" : ""));
      console.out.clear();
      CString whole = head + collections[k] + XmlDocumentEnd();
      const ModelFileResult once = WriteModelFile(Win("one.qzl"), whole);
      const std::string expected = Bytes("one.qzl");
      const std::wstring said = console.out;
      fs::remove(profile.path() / "drives/c/out/one.qzl");
      console.out.clear();
      TModelFileStream stream(L"C:\\spool\\any.qzl");
      stream.WholeWhenNotPlain();
      ASSERT_TRUE(stream.Open());
      stream.BeginCollection();
      for (int at = 0; at < collections[k].GetLength(); at += 5) {
        CString part = collections[k].Mid(at, 5);
        stream.Append(part);
      }
      stream.EndCollection();
      stream.WriteTo(Win("one.qzl"));
      EXPECT_EQ(stream.Finish(head, XmlDocumentEnd()), once);
      EXPECT_TRUE(Bytes("one.qzl") == expected);
      EXPECT_EQ(win::Utf8FromWide(console.out), win::Utf8FromWide(said));
      EXPECT_TRUE(fs::is_empty(profile.path() / "drives/c/spool"));
    }
  }
  SetPlainXml(false);
}

// Nothing replaces the earlier file until Finish, nor when writing fails.
TEST_F(ModelStream, EarlierFileStaysUntilFinishedAndWhenTheWriteFails) {
  profile.WriteFile("drives/c/out/m.qzl", "<earlier/>");
  Doc doc;
  doc.collections = {Collection(1, Content(L"岚峤建筑专业对象", Wall(L"1")))};
  {
    TModelFileStream stream(Win("m.qzl"), true);
    ASSERT_TRUE(stream.Open());
    CString c = doc.collections[0];
    stream.AddCollection(c);
    EXPECT_EQ(Bytes("m.qzl"), "<earlier/>");
  }  // dropped unfinished
  EXPECT_EQ(Bytes("m.qzl"), "<earlier/>");
  setenv("QZ_WRITE_FAULT", "fail:200:m.qzl", 1);
  {
    TModelFileStream stream(Win("m.qzl"), true);
    ASSERT_TRUE(stream.Open());
    CString c = doc.collections[0];
    stream.AddCollection(c);
    EXPECT_EQ(stream.Finish(doc.Head(), XmlDocumentEnd()), ModelFileResult::NotWritten);
  }
  unsetenv("QZ_WRITE_FAULT");
  EXPECT_EQ(Bytes("m.qzl"), "<earlier/>");
  EXPECT_NE(console.out.find(L"无法写入文件"), std::wstring::npos);
  EXPECT_EQ(fs::directory_iterator(profile.path() / "drives/c/out")->path().filename(), "m.qzl");
}

// A floor's categories handed over in parts make the text they make whole.
TEST(ContentCategories, HandedOverInPartsMakeTheWholeText) {
  struct Case {
    std::vector<std::pair<const wchar_t*, CString>> appends;
  };
  const Case cases[] = {
      {{{kCategoryArchitecture, Wall(L"1")}, {kCategoryWater, Wall(L"2")}, {kCategoryArchitecture, Wall(L"3")},
        {kCategoryAxisGrid, Wall(L"4")}, {kCategoryArchitecture, Wall(L"5")}}},
      {{{kCategoryWater, Wall(L"2")}}},  // the first category stays empty
      {{{kCategoryArchitecture, L"<A>nan</A>"}, {kCategoryElectrical, Wall(L"6")}}},  // refused, not handed over
      {},
  };
  for (const Case& c : cases) {
    TContentCategories whole, parts;
    InitContentCategories(whole);
    InitContentCategories(parts);
    CString given;
    parts.StreamFirst([&given](CString& part) { given += part; }, 10);
    for (const auto& [name, text] : c.appends) {
      whole.Append(name, text);
      parts.Append(name, text);
    }
    CString expected, axisExpected, axis;
    AppendContentCategories(expected, whole, &axisExpected);
    TakeContentCategories(parts, [&given](CString& part) { given += part; }, &axis);
    EXPECT_EQ(given.str(), expected.str());
    EXPECT_EQ(axis.str(), axisExpected.str());
  }
}

}  // namespace
