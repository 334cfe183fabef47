// The drawing database: objects and their open discipline, persistence
// through DXF (own and other writers' files), classes registered at run
// time, proxies, xdata, groups and insertion of side databases.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "support/host_run.h"
#include "win/path.h"
#include "win/wstr.h"

namespace fs = std::filesystem;

namespace {

// A temporary folder for drawing files, removed at the end.
struct TempDir {
  fs::path path;
  TempDir() {
    // The process id keeps test programs running side by side apart, and the random number
    // separates the folders made one after another within a single process.
    path = fs::temp_directory_path() / ("qzdrawing-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
    fs::create_directories(path);
  }
  ~TempDir() {
    // The error_code overload is used because a destructor must not throw. A folder that can't be
    // removed is left behind without failing the test.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // Gives the path as wide text, the form the host calls take. Code that writes through streams or
  // runs Python uses path / name directly, and both ways lead to the same file.
  std::wstring file(const std::string& name) const { return win::WidePath((path / name).string()); }
};

// Adds an entity to model space and returns its id. The entity and the block are both closed here,
// so the caller must not go on using the pointer it passed in: it opens the id again. Model space
// must not be open elsewhere, or the open for write fails. The checks are EXPECT because ASSERT
// can't be used in a function that returns a value.
AcDbObjectId Append(AcDbDatabase* db, AcDbEntity* e) {
  AcDbBlockTableRecord* ms = nullptr;
  EXPECT_EQ(acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  AcDbObjectId id;
  EXPECT_EQ(ms->appendAcDbEntity(id, e), Acad::eOk);
  e->close();
  ms->close();
  return id;
}

// Returns a copy of the ids, so the block can be closed before the caller opens the entities. They
// come in the order of appending, which several tests rely on when they index the result.
std::vector<AcDbObjectId> ModelSpace(AcDbDatabase* db) {
  AcDbBlockTableRecord* ms = nullptr;
  EXPECT_EQ(acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead), Acad::eOk);
  auto ids = ms->entityIds();
  ms->close();
  return ids;
}

// Registers an application name for xdata, which setXData requires: for an unregistered name it
// returns eRegappIdNotFound. ASSERT is allowed here because the function is void, but a failure
// leaves only this function and the test goes on.
void RegApp(AcDbDatabase* db, const wchar_t* name) {
  AcDbRegAppTable* t = nullptr;
  ASSERT_EQ(db->getRegAppTable(t, AcDb::kForWrite), Acad::eOk);
  auto* r = new AcDbRegAppTableRecord();
  r->setName(name);
  ASSERT_EQ(t->add(r), Acad::eOk);
  r->close();
  t->close();
}

// A building-entity-like class of a module: fields of several types and an
// id of another object.
class TTestWall : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(TTestWall);

 public:
  double width = 0;
  int32_t kind = 0;
  std::wstring name;
  AcGePoint3d start, end;
  AcDbObjectId link;
  // The base class writes its groups first, then marker 100 opens this class's part. dxfInFields
  // looks for that same marker text, and the codes here must match its cases, so a new field has
  // to be added in both methods.
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"TTestWall");
    f->writeDouble(40, width);
    f->writeInt32(90, kind);
    f->writeString(1, name);
    f->writePoint3d(10, start);
    f->writePoint3d(11, end);
    f->writeObjectId(340, link);
    return Acad::eOk;
  }
  // Lets the base class read its part, moves to the TTestWall marker, then takes groups until
  // readItem stops returning eOk. A code with no case is passed over, and a field whose group is
  // absent keeps its initial value.
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override {
    AcDbEntity::dxfInFields(f);
    f->atSubclassData(L"TTestWall");
    AcDbDxfGroup g;
    while (f->readItem(g) == Acad::eOk) {
      switch (g.code) {
        case 40: width = g.real[0]; break;
        case 90: kind = static_cast<int32_t>(g.integer); break;
        case 1: name = g.text; break;
        // A point is taken whole from the group of its first code, so the y and z codes 20 and 30
        // need no case of their own.
        case 10: start = g.point(); break;
        case 11: end = g.point(); break;
        // The reference is resolved through the filer, so that link becomes an id in the database
        // being read and not in the one that wrote the file. RoundTripThroughDxf checks this by
        // comparing it with an id of the side database.
        case 340: link = f->objectId(g); break;
      }
    }
    return Acad::eOk;
  }
};
// Ties the class to its parent and to the DXF name its entities carry in a file. The class becomes
// known to the host when rxInit runs in SetUp.
ACRX_DXF_DEFINE_MEMBERS(TTestWall, AcDbEntity, L"QRN_TESTWALL")

// Finds the python with ezdxf (CI installs Debian's python3-ezdxf).
std::string EzdxfPython() {
  for (const char* py : {"python3", "/usr/bin/python3"}) {
    std::string cmd = std::string(py) + " -c 'import ezdxf' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return py;
  }
  return "";
}

// Runs a script with one argument and returns all it printed. Error output is merged in, so a
// Python traceback shows up in the result. The exit status is dropped, so callers judge by the
// text or by the file the script should have made. The argument is quoted because one test passes
// a file name with spaces.
std::string RunPython(const std::string& py, const fs::path& script, const std::string& arg) {
  std::string cmd = py + " " + script.string() + " '" + arg + "' 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

class DrawingDb : public ::testing::Test {
 protected:
  // Runs before each test, so rxInit is called many times in one process. That also restores
  // TTestWall for the next test if UnknownClassesSurviveAsProxies stops while the class is
  // unregistered.
  void SetUp() override {
    win::SetProfileFolder(profile.path().string());
    TTestWall::rxInit();
  }
  qztest::TempProfile profile;
  // The fixture outlives the test body, so databases local to a test are gone before this folder
  // is removed.
  TempDir dir;
};

TEST_F(DrawingDb, IdsAreStableNonZeroAndOldIdIsLow32Bits) {
  AcDbDatabase db(true, true);
  auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
  AcDbObjectId id = Append(&db, line);
  EXPECT_FALSE(id.isNull());
  EXPECT_NE(id.value(), 0u);
  // The old id holds just the low half of the value: 0x10000002A would give 0x2A. The upper half
  // is lost, so fromOldId needs the database to find the object again.
  EXPECT_EQ(static_cast<uint32_t>(id.asOldId()), id.value() & 0xffffffffu);
  EXPECT_EQ(AcDbObjectId::fromOldId(&db, id.asOldId()), id);
  EXPECT_EQ(id.handle().text(), AcDbHandle(id.value()).text());
  AcDbObjectId byHandle;
  EXPECT_EQ(db.getAcDbObjectId(byHandle, false, AcDbHandle(id.handle().text().c_str())), Acad::eOk);
  EXPECT_EQ(byHandle, id);
  EXPECT_TRUE(AcDbObjectId().isNull());
  // Anonymous blocks are numbered; names are unique without regard to case.
  AcDbBlockTable* bt = nullptr;
  ASSERT_EQ(db.getBlockTable(bt, AcDb::kForWrite), Acad::eOk);
  // The bare name *U asks for a number, which add assigns: the first record becomes *U0 and the
  // second *U1. The name is therefore read back after add, not before.
  for (int i = 0; i < 2; ++i) {
    auto* anon = new AcDbBlockTableRecord();
    anon->setName(L"*U");
    ASSERT_EQ(bt->add(anon), Acad::eOk);
    EXPECT_EQ(std::wstring(anon->getName()), L"*U" + std::to_wstring(i));
    EXPECT_TRUE(anon->isAnonymous());
    anon->close();
  }
  auto* dup = new AcDbBlockTableRecord();
  // Differs from the default model space block only in case, so add refuses it. A refused record
  // stays with the caller, hence the delete below.
  dup->setName(L"*model_space");
  EXPECT_EQ(bt->add(dup), Acad::eDuplicateRecordName);
  delete dup;
  bt->close();
}

TEST_F(DrawingDb, OpenCloseDiscipline) {
  AcDbDatabase db(true, true);
  AcDbObjectId id = Append(&db, new AcDbCircle(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 2));
  AcDbEntity* w = nullptr;
  AcDbEntity* again = nullptr;
  // An open for write excludes all others, readers included. The status names the mode that stands
  // in the way, so both attempts below report eWasOpenForWrite.
  ASSERT_EQ(acdbOpenAcDbEntity(w, id, AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(acdbOpenAcDbEntity(again, id, AcDb::kForWrite), Acad::eWasOpenForWrite);
  EXPECT_EQ(acdbOpenAcDbEntity(again, id, AcDb::kForRead), Acad::eWasOpenForWrite);
  EXPECT_EQ(w->downgradeOpen(), Acad::eOk);
  ASSERT_EQ(acdbOpenAcDbEntity(again, id, AcDb::kForRead), Acad::eOk);  // readers share
  AcDbEntity* third = nullptr;
  // Two readers now hold the entity, so a writer is turned away with eWasOpenForRead and its
  // pointer stays null.
  EXPECT_EQ(acdbOpenAcDbEntity(third, id, AcDb::kForWrite), Acad::eWasOpenForRead);
  EXPECT_EQ(third, nullptr);
  // Each successful open needs its own close. With one of the two readers left, the upgradeOpen
  // further down would not have the entity to itself.
  again->close();
  w->close();
  AcDbEntity* r = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(r, id, AcDb::kForRead), Acad::eOk);
  // Upgrading works because r is the sole reader, and erase needs the entity open for write.
  EXPECT_EQ(r->upgradeOpen(), Acad::eOk);
  EXPECT_EQ(r->erase(), Acad::eOk);
  EXPECT_EQ(r->close(), Acad::eOk);
  // Erasing marks the object and does not destroy it: the id stays, but a normal open reports
  // eWasErased. Passing true as the last argument opens it all the same, and erase(false) then
  // takes the mark away.
  EXPECT_EQ(acdbOpenAcDbEntity(r, id, AcDb::kForRead), Acad::eWasErased);
  ASSERT_EQ(acdbOpenAcDbEntity(r, id, AcDb::kForWrite, true), Acad::eOk);
  EXPECT_EQ(r->erase(false), Acad::eOk);
  r->close();
  AcDbLine* asLine = nullptr;
  // The id is that of a circle, so opening it through a line pointer fails on the class and not on
  // the open state.
  EXPECT_EQ(acdbOpenObject(asLine, id, AcDb::kForRead), Acad::eNotThatKindOfClass);
  EXPECT_EQ(acdbOpenAcDbEntity(r, AcDbObjectId(), AcDb::kForRead), Acad::eNullObjectId);
  // The restored circle is back in model space, and exactly once.
  EXPECT_TRUE(ModelSpace(&db).size() == 1);
  // A database gone leaves its ids invalid rather than dangling.
  AcDbObjectId stale;
  {
    // The inner scope destroys the database while stale lives on. The id must notice this by
    // itself, and opening it returns an error without touching freed memory.
    AcDbDatabase side(true, true);
    stale = Append(&side, new AcDbPoint(AcGePoint3d(1, 2, 3)));
  }
  EXPECT_FALSE(stale.isValid());
  EXPECT_EQ(acdbOpenAcDbEntity(r, stale, AcDb::kForRead), Acad::eInvalidObjectId);
}

TEST_F(DrawingDb, ClassesKnowTheirNamesAndParents) {
  // One row holds a class, its name, its DXF name and its direct parent. AcDbArc has AcDbCircle as
  // its parent here, not AcDbCurve, which the casts at the end of the test depend on.
  struct Row {
    AcRxClass* cls;
    const wchar_t* name;
    const wchar_t* dxf;
    AcRxClass* parent;
  } rows[] = {
      {AcDbLine::desc(), L"AcDbLine", L"LINE", AcDbCurve::desc()},
      {AcDbArc::desc(), L"AcDbArc", L"ARC", AcDbCircle::desc()},
      {AcDbPolyline::desc(), L"AcDbPolyline", L"LWPOLYLINE", AcDbCurve::desc()},
      {AcDbBlockReference::desc(), L"AcDbBlockReference", L"INSERT", AcDbEntity::desc()},
      {AcDbAttribute::desc(), L"AcDbAttribute", L"ATTRIB", AcDbText::desc()},
      {AcDbGroup::desc(), L"AcDbGroup", L"GROUP", AcDbObject::desc()},
      {TTestWall::desc(), L"TTestWall", L"QRN_TESTWALL", AcDbEntity::desc()},
  };
  for (const auto& r : rows) {
    EXPECT_STREQ(r.cls->name(), r.name);
    EXPECT_STREQ(r.cls->dxfName(), r.dxf);
    EXPECT_EQ(r.cls->myParent(), r.parent);
    EXPECT_EQ(AcRxClass::findByDxfName(r.dxf), r.cls);
    EXPECT_TRUE(r.cls->isDerivedFrom(AcDbObject::desc()));
    // The object made by the descriptor is in no database, so the test owns it and the unique_ptr
    // frees it.
    std::unique_ptr<AcRxObject> made(r.cls->create());
    auto* obj = dynamic_cast<AcDbObject*>(made.get());
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->isA(), r.cls);
    EXPECT_TRUE(obj->isKindOf(r.parent));
  }
  AcDbArc arc;
  // A cast follows the class tree: an arc passes as a circle because it derives from it, while a
  // line is on another branch and gives null.
  EXPECT_NE(AcDbCircle::cast(&arc), nullptr);
  EXPECT_EQ(AcDbLine::cast(&arc), nullptr);
}

// Create, save as DXF (under a .dwg name), read back into a side database:
// same entities with the same handles, classes, geometry and xdata.
TEST_F(DrawingDb, RoundTripThroughDxf) {
  std::wstring path = dir.file("round trip.dwg");
  // Handle value to class name for the entities of model space, filled just before saving and
  // compared after reading.
  std::map<uint64_t, std::wstring> classes;
  AcDbObjectId lineId, refId, wallId, groupId, plId;
  {
    AcDbDatabase db(true, true);
    RegApp(&db, L"QRN_TEST");
    AcDbLayerTable* lt = nullptr;
    ASSERT_EQ(db.getLayerTable(lt, AcDb::kForWrite), Acad::eOk);
    auto* layer = new AcDbLayerTableRecord();
    layer->setName(L"墙");
    layer->setColorIndex(3);
    layer->setLinetypeName(L"DASH");
    ASSERT_EQ(lt->add(layer), Acad::eOk);
    layer->close();
    lt->close();

    // Neither 0.1 nor 1/3 is exact in binary, so the exact comparisons after reading hold only if
    // the file carries enough digits to give back the same double. 2e10 does the same for a large
    // value.
    auto* line = new AcDbLine(AcGePoint3d(0.1, 0.2, 0), AcGePoint3d(1.0 / 3, 2e10, -5));
    line->setLayer(L"墙");
    line->setColorIndex(1);
    lineId = Append(&db, line);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, lineId, AcDb::kForWrite), Acad::eOk);
    // An xdata chain starts with the application name (1001). The values follow in order: a string
    // (1000), a real (1040) and a 16-bit integer (1070). The reading part walks the same links.
    resbuf* xd = acutNewRb(1001);
    xd->resval.rstring = acutNewString(L"QRN_TEST");
    xd->rbnext = acutNewRb(1000);
    // The last character lies beyond the 16-bit range of Unicode, so it tests the text encoding
    // further than the common Chinese characters do.
    xd->rbnext->resval.rstring = acutNewString(L"中文 text 𠀀");
    xd->rbnext->rbnext = acutNewRb(1040);
    xd->rbnext->rbnext->resval.rreal = 0.1;
    xd->rbnext->rbnext->rbnext = acutNewRb(1070);
    xd->rbnext->rbnext->rbnext->resval.rint = -7;
    EXPECT_EQ(e->setXData(xd), Acad::eOk);
    // setXData leaves the chain with the caller, so it is released here together with the strings
    // made for it.
    acutRelRb(xd);
    ASSERT_EQ(e->createExtensionDictionary(), Acad::eOk);
    e->close();

    auto* pl = new AcDbPolyline();
    // After the point come the bulge, the start width and the end width. The first vertex has
    // three different values, so a mix-up of fields would show when they are read back as 0.5, 1
    // and 2.
    pl->addVertexAt(0, AcGePoint2d(0, 0), 0.5, 1, 2);
    pl->addVertexAt(1, AcGePoint2d(10, 0), 0, 2, 2);
    pl->addVertexAt(2, AcGePoint2d(10, 10));
    pl->setClosed(true);
    pl->setElevation(3);
    plId = Append(&db, pl);
    // From here to the point, the entities are checked after reading by handle and class alone.
    // Their geometry is not compared.
    Append(&db, new AcDbArc(AcGePoint3d(5, 5, 0), 2, 0.25, 3.0));
    Append(&db, new AcDbCircle(AcGePoint3d(5, 5, 7), AcGeVector3d(0, 1, 1).normal(), 4));
    // The text holds a literal backslash, U and plus sign, the lead of DXF's escape for a
    // character code, but with no hex digits after it.
    Append(&db, new AcDbText(AcGePoint3d(1, 2, 0), L"标注\\U+ text", AcDbObjectId(), 3.5, 0.5));
    auto* mt = new AcDbMText();
    // 600 characters exceed the 250 that DXF puts in one string group of an MTEXT, so the contents
    // have to be spread over several groups.
    mt->setContents(std::wstring(600, L'字').c_str());
    mt->setLocation(AcGePoint3d(3, 3, 0));
    Append(&db, mt);
    AcGePoint3dArray fit;
    for (int i = 0; i < 5; ++i) fit.append(AcGePoint3d(i, i * i, 0));
    Append(&db, new AcDbSpline(fit));
    Append(&db, new AcDbPoint(AcGePoint3d(9, 9, 9)));

    // A block with an attribute definition, referenced with an attribute.
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(db.getBlockTable(bt, AcDb::kForWrite), Acad::eOk);
    auto* btr = new AcDbBlockTableRecord();
    btr->setName(L"门");
    btr->setOrigin(AcGePoint3d(1, 1, 0));
    AcDbObjectId btrId;
    // The record's id is known once it is in the table. The table can then be closed while the
    // record stays open to receive its entities.
    ASSERT_EQ(bt->add(btrId, btr), Acad::eOk);
    bt->close();
    btr->appendAcDbEntity(new AcDbLine(AcGePoint3d(1, 1, 0), AcGePoint3d(2, 1, 0)));
    auto* def = new AcDbAttributeDefinition(AcGePoint3d(1, 2, 0), L"M1", L"NO", L"编号");
    btr->appendAcDbEntity(def);
    def->close();
    btr->close();
    auto* ref = new AcDbBlockReference(AcGePoint3d(100, 50, 0), btrId);
    ref->setRotation(M_PI / 2);
    ref->setScaleFactors(AcGeScale3d(2, 3, 1));
    auto* att = new AcDbAttribute(AcGePoint3d(0, 0, 0), L"M2", L"NO");
    // The attribute is attached while the reference is still outside any database. Append then has
    // to bring in both, which the attribute count after reading confirms.
    ref->appendAttribute(att);
    refId = Append(&db, ref);

    auto* wall = new TTestWall();
    wall->width = 240.5;
    wall->kind = 123456789;
    wall->name = L"外墙";
    wall->start = AcGePoint3d(0, 0, 0);
    wall->end = AcGePoint3d(6000, 0, 0);
    // The reference had to be appended first, as it has no id to link to before that.
    wall->link = refId;
    wallId = Append(&db, wall);

    AcDbDictionary* groups = nullptr;
    ASSERT_EQ(db.getGroupDictionary(groups, AcDb::kForWrite), Acad::eOk);
    auto* group = new AcDbGroup(L"一组");
    // The name *A asks for an anonymous group, like *U for blocks. isAnonymous must still be true
    // after the file is read.
    ASSERT_EQ(groups->setAt(L"*A", group, groupId), Acad::eOk);
    groups->close();
    EXPECT_EQ(group->append(lineId), Acad::eOk);
    // A second append of the same entity is refused and changes nothing. After reading, the group
    // therefore counts 2 entities, and the line has the group once among its reactors.
    EXPECT_EQ(group->append(lineId), Acad::eAlreadyInDb);
    EXPECT_EQ(group->append(wallId), Acad::eOk);
    group->close();

    for (const auto& id : ModelSpace(&db)) {
      AcDbObject* o = nullptr;
      acdbOpenAcDbObject(o, id, AcDb::kForRead);
      classes[id.value()] = o->isA()->name();
      o->close();
    }
    ASSERT_EQ(db.saveAs(path.c_str()), Acad::eOk);
  }

  // The first argument is false because the file supplies the contents. A default drawing built
  // beforehand would already hold objects with handles of its own.
  AcDbDatabase side(false, true);
  ASSERT_EQ(side.readDwgFile(path.c_str(), _SH_DENYNO), Acad::eOk);
  auto ids = ModelSpace(&side);
  ASSERT_EQ(ids.size(), classes.size());
  for (const auto& id : ids) {
    AcDbObject* o = nullptr;
    ASSERT_EQ(acdbOpenAcDbObject(o, id, AcDb::kForRead), Acad::eOk);
    // A handle that was not saved finds an empty name in the map, so the comparison also catches
    // an entity that came back under another handle.
    EXPECT_EQ(classes[id.value()], o->isA()->name()) << id.handle().text().c_str();
    o->close();
  }
  AcDbLine* line = nullptr;
  // The saved ids belong to a database that is gone, but their values are still readable. Each is
  // paired with the side database to make an id that can be opened there.
  ASSERT_EQ(acdbOpenObject(line, AcDbObjectId(&side, lineId.value()), AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(line->startPoint().x, 0.1);  // exact, not rounded
  EXPECT_EQ(line->endPoint().x, 1.0 / 3);
  EXPECT_EQ(line->endPoint().y, 2e10);
  EXPECT_STREQ(line->layer(), L"墙");
  EXPECT_EQ(line->colorIndex(), 1);
  resbuf* xd = line->xData(L"QRN_TEST");
  ASSERT_NE(xd, nullptr);
  ASSERT_NE(xd->rbnext, nullptr);
  EXPECT_STREQ(xd->rbnext->resval.rstring, L"中文 text 𠀀");
  EXPECT_EQ(xd->rbnext->rbnext->resval.rreal, 0.1);
  EXPECT_EQ(xd->rbnext->rbnext->rbnext->resval.rint, -7);
  acutRelRb(xd);
  EXPECT_FALSE(line->extensionDictionary().isNull());
  // Membership of a group shows on the entity as a persistent reactor, here carrying the group's
  // handle.
  auto reactors = line->getPersistentReactors();
  ASSERT_EQ(reactors.size(), 1u);
  EXPECT_EQ(reactors[0].value(), groupId.value());
  line->close();

  AcDbPolyline* pl = nullptr;
  ASSERT_EQ(acdbOpenObject(pl, AcDbObjectId(&side, plId.value()), AcDb::kForRead), Acad::eOk);
  double b, sw, ew;
  pl->getBulgeAt(0, b);
  pl->getWidthsAt(0, sw, ew);
  EXPECT_EQ(b, 0.5);
  EXPECT_EQ(sw, 1);
  EXPECT_EQ(ew, 2);
  EXPECT_TRUE(pl->isClosed());
  EXPECT_EQ(pl->elevation(), 3);
  pl->close();

  AcDbBlockReference* ref = nullptr;
  ASSERT_EQ(acdbOpenObject(ref, AcDbObjectId(&side, refId.value()), AcDb::kForRead), Acad::eOk);
  // DXF keeps the rotation in degrees, so the radians pass through two conversions. That is why a
  // small tolerance is used here and exact equality for the coordinates.
  EXPECT_NEAR(ref->rotation(), M_PI / 2, 1e-12);
  EXPECT_EQ(ref->scaleFactors().sy, 3);
  auto attrs = ref->attributeIds();
  ASSERT_EQ(attrs.size(), 1u);
  AcDbAttribute* att = nullptr;
  ASSERT_EQ(acdbOpenObject(att, attrs[0], AcDb::kForRead), Acad::eOk);
  EXPECT_STREQ(att->tagConst(), L"NO");
  EXPECT_STREQ(att->textStringConst(), L"M2");
  att->close();
  AcDbBlockTableRecord* btr = nullptr;
  ASSERT_EQ(acdbOpenObject(btr, ref->blockTableRecord(), AcDb::kForRead), Acad::eOk);
  EXPECT_STREQ(btr->getName(), L"门");
  EXPECT_TRUE(btr->hasAttributeDefinitions());
  EXPECT_EQ(btr->origin().x, 1);
  AcDbObjectIdArray refs;
  // The block finds the references to it by itself. The single one is the insert read from the
  // file.
  btr->getBlockReferenceIds(refs);
  EXPECT_EQ(refs.size(), 1u);
  btr->close();
  ref->close();

  TTestWall* wall = nullptr;
  ASSERT_EQ(acdbOpenObject(wall, AcDbObjectId(&side, wallId.value()), AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(wall->width, 240.5);
  EXPECT_EQ(wall->kind, 123456789);
  EXPECT_EQ(wall->name, L"外墙");
  EXPECT_EQ(wall->end.x, 6000);
  EXPECT_EQ(wall->link, AcDbObjectId(&side, refId.value()));
  wall->close();

  AcDbGroup* group = nullptr;
  ASSERT_EQ(acdbOpenObject(group, AcDbObjectId(&side, groupId.value()), AcDb::kForRead), Acad::eOk);
  EXPECT_TRUE(group->isAnonymous());
  EXPECT_STREQ(group->description(), L"一组");
  EXPECT_EQ(group->numEntities(), 2);
  group->close();

  AcDbLayerTable* lt = nullptr;
  ASSERT_EQ(side.getLayerTable(lt), Acad::eOk);
  AcDbLayerTableRecord* layer = nullptr;
  ASSERT_EQ(lt->getAt(L"墙", layer, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(layer->colorIndex(), 3);
  EXPECT_STREQ(layer->linetypeName(), L"DASH");
  layer->close();
  lt->close();
  // New objects of the read database do not reuse a saved handle.
  AcDbObjectId fresh = Append(&side, new AcDbPoint());
  EXPECT_GT(fresh.value(), wallId.value());
}

// An object of a class unknown at read time is kept and written back
// unchanged; once the class is known again, all its data is there.
TEST_F(DrawingDb, UnknownClassesSurviveAsProxies) {
  std::wstring first = dir.file("a.dxf"), second = dir.file("b.dxf");
  AcDbObjectId wallId;
  {
    AcDbDatabase db(true, true);
    auto* wall = new TTestWall();
    wall->width = 120;
    wall->name = L"内墙";
    wall->setLayer(L"0");
    wallId = Append(&db, wall);
    ASSERT_EQ(db.saveAs(first.c_str()), Acad::eOk);
  }
  // Makes the class unknown to the host. The static pointer is cleared with it, so that nothing
  // reaches the removed descriptor until rxInit sets up a new one. No TTestWall may be created in
  // between.
  deleteAcRxClass(TTestWall::desc());
  TTestWall::gpDesc = nullptr;
  {
    AcDbDatabase db(false, true);
    ASSERT_EQ(db.readDwgFile(first.c_str()), Acad::eOk);
    AcDbProxyEntity* proxy = nullptr;
    ASSERT_EQ(acdbOpenObject(proxy, AcDbObjectId(&db, wallId.value()), AcDb::kForRead), Acad::eOk);
    // The proxy remembers the DXF name from the file, under which it must be written again for the
    // class to be found later.
    EXPECT_STREQ(proxy->originalDxfName(), L"QRN_TESTWALL");
    proxy->close();
    ASSERT_EQ(db.saveAs(second.c_str()), Acad::eOk);
  }
  // The class has to be registered before the file is read, because it is at reading that an
  // entity becomes either a wall or a proxy.
  TTestWall::rxInit();
  AcDbDatabase db(false, true);
  ASSERT_EQ(db.readDwgFile(second.c_str()), Acad::eOk);
  TTestWall* wall = nullptr;
  ASSERT_EQ(acdbOpenObject(wall, AcDbObjectId(&db, wallId.value()), AcDb::kForRead), Acad::eOk);
  // These values passed through a save made by the proxy, which knew nothing of what the groups
  // mean.
  EXPECT_EQ(wall->width, 120);
  EXPECT_EQ(wall->name, L"内墙");
  wall->close();
}

TEST_F(DrawingDb, ReadingBadFilesFails) {
  AcDbDatabase db(false, true);
  EXPECT_EQ(db.readDwgFile(dir.file("missing.dwg").c_str()), Acad::eFileNotFound);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the file is read.
  std::ofstream(dir.path / "junk.dwg") << "not a drawing\n";
  // Only a failure is required here. The exact status for unreadable contents is left open, unlike
  // that for a missing file.
  EXPECT_NE(db.readDwgFile(dir.file("junk.dwg").c_str()), Acad::eOk);
  // The database stays usable.
  EXPECT_FALSE(db.modelSpaceId().isNull());
}

// A file of entities alone gets the tables and spaces it lacks, without
// taking the handles its objects have.
TEST_F(DrawingDb, MinimalFilesGetTheirTables) {
  AcDbDatabase db(false, true);
  // Codes and values alternate line by line. The line has handle 1 (code 5), layer L1 (code 8),
  // start (1, 2, 0) from 10, 20, 30 and end (3, 4, 0) from 11, 21, 31. No tables or blocks section
  // is given.
  ASSERT_EQ(db.readDxfText("0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n1\n8\nL1\n10\n1\n20\n2\n30\n0\n11\n3\n21\n4\n31\n0\n"
                           "0\nENDSEC\n0\nEOF\n"),
            Acad::eOk);
  auto ids = ModelSpace(&db);
  ASSERT_EQ(ids.size(), 1u);
  // The tables and spaces added after reading need handles too, and the low ones would be the
  // first to clash. The line must still be handle 1.
  EXPECT_EQ(ids[0].value(), 1u);
  AcDbLine* line = nullptr;
  ASSERT_EQ(acdbOpenObject(line, ids[0], AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(line->endPoint().y, 4);
  line->close();
  AcDbLayerTable* lt = nullptr;
  ASSERT_EQ(db.getLayerTable(lt), Acad::eOk);
  EXPECT_TRUE(lt->has(L"0"));
  lt->close();
  AcDbDatabase back(false, true);
  // Writes the completed drawing and reads it again, so the added tables must form a file that
  // this reader accepts.
  EXPECT_EQ(back.readDxfText(db.dxfText()), Acad::eOk);
  EXPECT_EQ(ModelSpace(&back).size(), 1u);
}

TEST_F(DrawingDb, XDataReplacesOnlyTheNamedApplication) {
  AcDbDatabase db(true, true);
  // acdbRegApp takes no database and works on the working one, so this must come first. The
  // setting is undone at the end, before the local database goes away.
  acdbHostApplicationServices()->setWorkingDatabase(&db);
  EXPECT_EQ(acdbRegApp(L"A1"), RTNORM);
  EXPECT_EQ(acdbRegApp(L"A2"), RTNORM);
  AcDbObjectId id = Append(&db, new AcDbPoint());
  AcDbEntity* e = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
  // Builds the name group and, for a value of 0 or more, one 32-bit integer (1071) after it. A
  // negative value gives the name alone, which setXData takes as a request to remove that
  // application's data.
  auto chain = [](const wchar_t* app, int value) {
    resbuf* rb = acutNewRb(1001);
    rb->resval.rstring = acutNewString(app);
    if (value >= 0) {
      rb->rbnext = acutNewRb(1071);
      rb->rbnext->resval.rlong = value;
    }
    return rb;
  };
  resbuf* rb = chain(L"A1", 1);
  EXPECT_EQ(e->setXData(rb), Acad::eOk);
  acutRelRb(rb);
  rb = chain(L"A2", 2);
  EXPECT_EQ(e->setXData(rb), Acad::eOk);
  acutRelRb(rb);
  rb = chain(L"NOTREG", 3);
  EXPECT_EQ(e->setXData(rb), Acad::eRegappIdNotFound);
  acutRelRb(rb);
  rb = chain(L"A1", 5);
  e->setXData(rb);
  acutRelRb(rb);
  resbuf* all = e->xData();
  int n = 0;
  for (resbuf* p = all; p; p = p->rbnext) ++n;
  // Two applications with a name and a value each make 4 groups. Had the second chain for A1 been
  // added instead of replacing the first, there would be 6. The refused NOTREG chain must leave no
  // trace either.
  EXPECT_EQ(n, 4);
  acutRelRb(all);
  // The name is found without regard to case. The returned chain is the caller's to release, as is
  // the full one above.
  resbuf* a1 = e->xData(L"a1");
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(a1->rbnext->resval.rlong, 5);
  acutRelRb(a1);
  rb = chain(L"A2", -1);  // no data: removed
  e->setXData(rb);
  acutRelRb(rb);
  EXPECT_EQ(e->xData(L"A2"), nullptr);
  e->close();
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
}

// A value holding a line break must not end its line in the file: the
// drawing would no longer read, or read other entities than were saved.
TEST_F(DrawingDb, TextsWithLineBreaksReadBackWhole) {
  AcDbDatabase db(true, true);
  // Written raw, the first text would put a 0 and LINE on lines of their own, which reads as the
  // start of a new entity. The second has a carriage return with the line feed, and the third a
  // control character, a tab and a break at the very end. The hex escape stops at 01 because t is
  // not a hex digit.
  const wchar_t* texts[] = {L"a\n  0\nLINE\nb", L"c\r\nd", L"\x01tab\tend\n"};
  for (const wchar_t* t : texts) Append(&db, new AcDbText(AcGePoint3d(0, 0, 0), t, AcDbObjectId(), 2.5, 0));
  AcDbDatabase back(false, true);
  ASSERT_EQ(back.readDxfText(db.dxfText()), Acad::eOk);
  auto ids = ModelSpace(&back);
  ASSERT_EQ(ids.size(), 3u);
  for (size_t i = 0; i < ids.size(); ++i) {
    AcDbText* text = nullptr;
    ASSERT_EQ(acdbOpenObject(text, ids[i], AcDb::kForRead), Acad::eOk);
    // Entities come back in the order they were appended, so the same index serves for the saved
    // text.
    EXPECT_STREQ(text->textStringConst(), texts[i]);
    text->close();
  }
}

TEST_F(DrawingDb, InsertSideDatabaseUnderMatrix) {
  AcDbDatabase src(true, true);
  AcDbLayerTable* lt = nullptr;
  ASSERT_EQ(src.getLayerTable(lt, AcDb::kForWrite), Acad::eOk);
  auto* layer = new AcDbLayerTableRecord();
  layer->setName(L"AXIS");
  lt->add(layer);
  layer->close();
  lt->close();
  auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
  line->setLayer(L"AXIS");
  Append(&src, line);
  AcDbBlockTable* bt = nullptr;
  src.getBlockTable(bt, AcDb::kForWrite);
  auto* btr = new AcDbBlockTableRecord();
  btr->setName(L"B");
  AcDbObjectId bid;
  bt->add(bid, btr);
  bt->close();
  btr->appendAcDbEntity(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1));
  btr->close();
  Append(&src, new AcDbBlockReference(AcGePoint3d(5, 0, 0), bid));
  // Compared after the insertion: the objects must be copied, not moved out of the source.
  size_t before = src.objectCount();

  AcDbDatabase dest(true, true);
  // The right-hand factor acts first: rotate by 90 degrees about the origin, then move by (100,
  // 200). The line's end (10, 0) turns to (0, 10) and lands on (100, 210).
  AcGeMatrix3d m = AcGeMatrix3d::translation(AcGeVector3d(100, 200, 0)) * AcGeMatrix3d::rotation(M_PI / 2, AcGeVector3d::kZAxis);
  ASSERT_EQ(dest.insert(m, &src, false), Acad::eOk);
  EXPECT_EQ(src.objectCount(), before);
  auto ids = ModelSpace(&dest);
  ASSERT_EQ(ids.size(), 2u);
  AcDbLine* l = nullptr;
  ASSERT_EQ(acdbOpenObject(l, ids[0], AcDb::kForRead), Acad::eOk);
  EXPECT_NEAR(l->startPoint().x, 100, 1e-9);
  EXPECT_NEAR(l->endPoint().x, 100, 1e-9);
  EXPECT_NEAR(l->endPoint().y, 210, 1e-9);
  EXPECT_STREQ(l->layer(), L"AXIS");
  l->close();
  AcDbBlockReference* ref = nullptr;
  ASSERT_EQ(acdbOpenObject(ref, ids[1], AcDb::kForRead), Acad::eOk);
  // The insertion point (5, 0) turns to (0, 5) and moves to (100, 205). The rotation part of the
  // matrix goes into the reference's own angle.
  EXPECT_NEAR(ref->position().y, 205, 1e-9);
  EXPECT_NEAR(ref->rotation(), M_PI / 2, 1e-12);
  AcDbBlockTableRecord* copied = nullptr;
  ASSERT_EQ(acdbOpenObject(copied, ref->blockTableRecord(), AcDb::kForRead), Acad::eOk);
  // The reference must point to a copy of the block in the destination, complete with its circle,
  // and not back into the source.
  EXPECT_EQ(copied->database(), &dest);
  EXPECT_STREQ(copied->getName(), L"B");
  EXPECT_EQ(copied->entityIds().size(), 1u);
  copied->close();
  AcDbExtents ext;
  // The block holds a circle of radius 1 about its origin, now at (100, 205). Its box runs from 99
  // to 101 in x and from 204 to 206 in y.
  ASSERT_EQ(ref->getGeomExtents(ext), Acad::eOk);
  EXPECT_NEAR(ext.minPoint().x, 99, 1e-9);
  EXPECT_NEAR(ext.maxPoint().y, 206, 1e-9);
  ref->close();
  AcDbLayerTable* dl = nullptr;
  dest.getLayerTable(dl);
  EXPECT_TRUE(dl->has(L"AXIS"));
  dl->close();
}

// Entities whose symbols alternate (A, B, A) and repeat: every layer,
// linetype and text style any of them uses reaches the drawing inserted into.
TEST_F(DrawingDb, InsertCopiesEverySymbolAnyEntityUses) {
  // Looks up a name in any kind of symbol table, given the table's id. It goes through objectAt
  // and not through an open, so there is nothing to close. The id starts out null and is returned
  // so if the object is not a symbol table.
  auto RecordId = [](AcDbDatabase* db, AcDbObjectId table, const wchar_t* name) {
    AcDbObjectId id;
    if (auto* t = AcDbSymbolTable::cast(db->objectAt(table.value()))) t->getAt(name, id);
    return id;
  };
  AcDbDatabase src(true, true);
  // Generic because each table takes its own type of record. A failed ASSERT leaves only the
  // lambda.
  auto addRecord = [&](auto* table, auto* record, const wchar_t* name) {
    record->setName(name);
    ASSERT_EQ(table->add(record), Acad::eOk);
    record->close();
  };
  AcDbLayerTable* lt = nullptr;
  ASSERT_EQ(src.getLayerTable(lt, AcDb::kForWrite), Acad::eOk);
  for (const wchar_t* n : {L"LA", L"LB", L"LC"}) addRecord(lt, new AcDbLayerTableRecord(), n);
  lt->close();
  AcDbLinetypeTable* ltt = nullptr;
  ASSERT_EQ(src.getLinetypeTable(ltt, AcDb::kForWrite), Acad::eOk);
  for (const wchar_t* n : {L"TA", L"TB"}) addRecord(ltt, new AcDbLinetypeTableRecord(), n);
  ltt->close();
  AcDbTextStyleTable* st = nullptr;
  ASSERT_EQ(src.getTextStyleTable(st, AcDb::kForWrite), Acad::eOk);
  for (const wchar_t* n : {L"SA", L"SB", L"SC"}) addRecord(st, new AcDbTextStyleTableRecord(), n);
  st->close();
  struct Use {
    const wchar_t *layer, *linetype, *style;
    bool mtext;
  };
  // The first and third rows are equal with another between them, so remembering just the last
  // symbol copied is not enough. SC is used by one MTEXT alone and LC by the last row alone:
  // missing either entity would leave its symbol out.
  const Use uses[] = {{L"LA", L"TA", L"SA", false}, {L"LB", L"TB", L"SB", false}, {L"LA", L"TA", L"SA", false},
                      {L"LA", L"TA", L"SC", true},  {L"LC", L"TB", L"SA", true}};
  for (const Use& u : uses) {
    AcDbEntity* e = nullptr;
    if (u.mtext) {
      auto* m = new AcDbMText();
      // An MTEXT is given its style by id and a TEXT by name, so the insertion has to follow both
      // ways of naming a style.
      m->setTextStyle(RecordId(&src, src.textStyleTableId(), u.style));
      e = m;
    } else {
      auto* t = new AcDbText(AcGePoint3d(0, 0, 0), L"x");
      t->setTextStyleName(u.style);
      e = t;
    }
    e->setLayer(u.layer);
    e->setLinetype(u.linetype);
    Append(&src, e);
  }

  AcDbDatabase dest(true, true);
  ASSERT_EQ(dest.insert(AcGeMatrix3d(), &src, false), Acad::eOk);
  const std::pair<AcDbObjectId, std::vector<const wchar_t*>> expected[] = {
      {dest.layerTableId(), {L"LA", L"LB", L"LC"}},
      {dest.linetypeTableId(), {L"TA", L"TB"}},
      {dest.textStyleTableId(), {L"SA", L"SB", L"SC"}}};
  for (const auto& [table, names] : expected)
    for (const wchar_t* n : names) EXPECT_FALSE(RecordId(&dest, table, n).isNull()) << win::Utf8FromWide(n);
  // A repeated symbol must not merge or drop entities: all five arrive.
  EXPECT_EQ(ModelSpace(&dest).size(), std::size(uses));
}

// A drawing saved here opens in an independent reader with its entities.
TEST_F(DrawingDb, SavedDrawingOpensInEzdxf) {
  std::string py = EzdxfPython();
  ASSERT_FALSE(py.empty()) << "python3 with ezdxf is needed (scripts/install-deps)";
  std::wstring path = dir.file("for ezdxf.dwg");
  {
    AcDbDatabase db(true, true);
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    acdbRegApp(L"QRN_TEST");
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 4, 0));
    AcDbObjectId id = Append(&db, line);
    AcDbEntity* e = nullptr;
    acdbOpenAcDbEntity(e, id, AcDb::kForWrite);
    resbuf* rb = acutNewRb(1001);
    rb->resval.rstring = acutNewString(L"QRN_TEST");
    rb->rbnext = acutNewRb(1000);
    rb->rbnext->resval.rstring = acutNewString(L"值");
    e->setXData(rb);
    acutRelRb(rb);
    // Closed before the line's id is used for the group below, which needs access to the entity.
    e->close();
    auto* pl = new AcDbPolyline();
    pl->addVertexAt(0, AcGePoint2d(0, 0), 1);
    pl->addVertexAt(1, AcGePoint2d(10, 0));
    Append(&db, pl);
    Append(&db, new AcDbText(AcGePoint3d(1, 1, 0), L"文字"));
    Append(&db, new AcDbArc(AcGePoint3d(0, 0, 0), 5, 0, M_PI));
    AcDbBlockTable* bt = nullptr;
    db.getBlockTable(bt, AcDb::kForWrite);
    auto* btr = new AcDbBlockTableRecord();
    btr->setName(L"BLK");
    AcDbObjectId bid;
    bt->add(bid, btr);
    bt->close();
    btr->appendAcDbEntity(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1));
    btr->close();
    auto* ref = new AcDbBlockReference(AcGePoint3d(5, 5, 0), bid);
    ref->appendAttribute(new AcDbAttribute(AcGePoint3d(5, 5, 0), L"V", L"TAG"));
    Append(&db, ref);
    // A class the other reader doesn't know. Its presence must not make the audit report an error
    // or a repair.
    auto* wall = new TTestWall();
    wall->width = 1;
    Append(&db, wall);
    AcDbDictionary* groups = nullptr;
    db.getGroupDictionary(groups, AcDb::kForWrite);
    auto* g = new AcDbGroup(L"d");
    AcDbObjectId gid;
    groups->setAt(L"G1", g, gid);
    groups->close();
    g->append(id);
    g->close();
    ASSERT_EQ(db.saveAs(path.c_str()), Acad::eOk);
    // Reset before the scope ends, as the working database would otherwise be one that no longer
    // exists.
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  }
  fs::path script = dir.path / "check.py";
  // The script prints the audit's errors and repairs with a leading word, then one line per entity
  // with its type and a few values. The checks below search for these exact spellings.
  std::ofstream(script) << R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
for e in auditor.errors: print('ERROR', e.message)
for e in auditor.fixes: print('FIXED', e.message)
msp = doc.modelspace()
for e in msp:
    extra = ''
    if e.dxftype() == 'LINE': extra = '%g,%g' % (e.dxf.end.x, e.dxf.end.y)
    if e.dxftype() == 'TEXT': extra = e.dxf.text
    if e.dxftype() == 'INSERT': extra = e.dxf.name + ':' + ','.join(a.dxf.tag for a in e.attribs)
    if e.has_xdata('QRN_TEST'): extra += ' xdata=' + str(e.get_xdata('QRN_TEST')[0].value)
    print(e.dxftype(), extra)
print('GROUPS', ','.join(name for name, g in doc.groups))
)";
  std::string out = RunPython(py, script, (dir.path / "for ezdxf.dwg").string());
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  // A repair counts as a failure too: the file must be right as written, not merely recoverable.
  EXPECT_EQ(out.find("FIXED"), std::string::npos) << out;
  EXPECT_EQ(out.find("Traceback"), std::string::npos) << out;
  // The end point is printed with %g, hence 3,4 without decimals. Finding the xdata on the same
  // line shows that it stayed with its entity.
  EXPECT_NE(out.find("LINE 3,4 xdata=值"), std::string::npos) << out;
  EXPECT_NE(out.find("LWPOLYLINE"), std::string::npos) << out;
  EXPECT_NE(out.find("TEXT 文字"), std::string::npos) << out;
  EXPECT_NE(out.find("ARC"), std::string::npos) << out;
  EXPECT_NE(out.find("INSERT BLK:TAG"), std::string::npos) << out;
  EXPECT_NE(out.find("GROUPS G1"), std::string::npos) << out;
}

// Angles set in radians are written as the shortest degrees that give them
// back: 30, not 29.999999999999996.
TEST_F(DrawingDb, AnglesAreWrittenInTheirShortestDegrees) {
  std::wstring path = dir.file("angles.dwg");
  {
    AcDbDatabase db(true, true);
    // Converting such radians back by plain multiplication can miss the intended decimal by the
    // last bits, which would then show as a long tail of digits.
    Append(&db, new AcDbArc(AcGePoint3d(0, 0, 0), 5, 30.1 * M_PI / 180.0, 200.75 * M_PI / 180.0));
    auto* text = new AcDbText(AcGePoint3d(1, 1, 0), L"t");
    text->setRotation(15 * M_PI / 180.0);
    Append(&db, text);
    AcDbBlockTable* bt = nullptr;
    db.getBlockTable(bt, AcDb::kForWrite);
    auto* btr = new AcDbBlockTableRecord();
    btr->setName(L"BLK");
    AcDbObjectId bid;
    bt->add(bid, btr);
    bt->close();
    btr->close();
    auto* ref = new AcDbBlockReference(AcGePoint3d(5, 5, 0), bid);
    ref->setRotation(30 * M_PI / 180.0);
    Append(&db, ref);
    ASSERT_EQ(db.saveAs(path.c_str()), Acad::eOk);
  }
  AcDbDatabase back(false, true);
  ASSERT_EQ(back.readDwgFile(path.c_str()), Acad::eOk);
  // The text is made after a save and a read, so the angles have been through the conversion both
  // ways, and a second writing must still give the short form.
  const std::string text = back.dxfText();
  // The line ends on both sides make each a whole line, so 30.1 isn't found inside a longer
  // number. Whole degrees are written with one decimal, as 15.0 and 30.0.
  for (const char* spelling : {"\r\n30.1\r\n", "\r\n200.75\r\n", "\r\n15.0\r\n", "\r\n30.0\r\n"})
    EXPECT_NE(text.find(spelling), std::string::npos) << spelling;
  // Both searches cover the entire drawing, not just the angles: no number in it may have such a
  // run of nines or zeros.
  EXPECT_EQ(text.find("9999999"), std::string::npos);
  EXPECT_EQ(text.find("0000000"), std::string::npos);
}

// What the drawing written by ezdxf holds, read here, saved and read again.
void CheckEzdxfDrawing(const std::wstring& path, const std::wstring& again, bool trueColour) {
  AcDbDatabase db(false, true);
  ASSERT_EQ(db.readDwgFile(path.c_str()), Acad::eOk);
  // Counts entities by class name. A class that never occurred reads as 0 in the checks below, so
  // a missing entity fails there.
  std::map<std::wstring, int> kinds;
  AcDbObjectId lineId;
  for (const auto& id : ModelSpace(&db)) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead), Acad::eOk);
    ++kinds[e->isA()->name()];
    // Kept for the closer look at the line after the loop, when the entity is closed again.
    if (AcDbLine::cast(e)) lineId = id;
    if (auto* pl = AcDbPolyline::cast(e)) {
      EXPECT_TRUE(pl->isClosed());
      double b;
      pl->getBulgeAt(0, b);
      EXPECT_EQ(b, 0.5);
    }
    if (auto* t = AcDbText::cast(e)) {
      EXPECT_STREQ(t->textStringConst(), L"中文");
    }
    if (auto* r = AcDbBlockReference::cast(e)) {
      EXPECT_NEAR(r->rotation(), M_PI / 2, 1e-12);
    }
    e->close();
  }
  EXPECT_EQ(kinds[L"AcDbLine"], 1);
  EXPECT_EQ(kinds[L"AcDbPolyline"], 1);
  EXPECT_EQ(kinds[L"AcDbCircle"], 1);
  EXPECT_EQ(kinds[L"AcDbText"], 1);
  EXPECT_EQ(kinds[L"AcDbBlockReference"], 1);
  AcDbLine* line = nullptr;
  ASSERT_EQ(acdbOpenObject(line, lineId, AcDb::kForRead), Acad::eOk);
  EXPECT_STREQ(line->layer(), L"WALL");
  EXPECT_EQ(line->endPoint().y, 4);
  resbuf* xd = line->xData(L"QRN_TEST");
  ASSERT_NE(xd, nullptr);
  EXPECT_STREQ(xd->rbnext->resval.rstring, L"说明");
  acutRelRb(xd);
  EXPECT_EQ(line->getPersistentReactors().size(), 1u);  // its group
  line->close();
  ASSERT_EQ(db.saveAs(again.c_str()), Acad::eOk);
  AcDbDatabase back(false, true);
  ASSERT_EQ(back.readDwgFile(again.c_str()), Acad::eOk);
  // The five kinds counted above, one of each. Nothing may be lost or added by saving.
  EXPECT_EQ(ModelSpace(&back).size(), 5u);
  if (trueColour) {  // a field the host does not model is kept
    // Group 420 holds the colour as one number: 0x123456 is 1193046 in decimal. It must survive
    // both reading and saving.
    EXPECT_NE(back.dxfText().find("420\r\n1193046\r\n"), std::string::npos);
  }
}

// A small drawing written by ezdxf (R2000, kept in the tests) reads here.
TEST_F(DrawingDb, ReadsFixtureWrittenByEzdxf) {
  // The fixture lies in the source tree and needs no Python to run the test. The saved copy goes
  // to the temporary folder, so the tree stays unchanged.
  std::wstring fixture = win::WidePath(std::string(QZ_SOURCE_DIR) + "/tests/fixtures/drawing/ezdxf_r2000.dxf");
  CheckEzdxfDrawing(fixture, dir.file("again.dwg"), false);
}

// A later format written by ezdxf in the test (UTF-8 text, true colours).
TEST_F(DrawingDb, ReadsDrawingWrittenByEzdxf) {
  std::string py = EzdxfPython();
  ASSERT_FALSE(py.empty()) << "python3 with ezdxf is needed (scripts/install-deps)";
  fs::path script = dir.path / "make.py";
  // Makes the contents that CheckEzdxfDrawing expects. In the format xyseb the fifth number of a
  // vertex is its bulge, so the first one has 0.5. The rotation of 90 is in degrees and is read
  // here as half of pi. Change this script and the checks together.
  std::ofstream(script) << R"(import sys, ezdxf
doc = ezdxf.new('R2018')
doc.layers.add('WALL', color=2)
doc.appids.add('QRN_TEST')
msp = doc.modelspace()
line = msp.add_line((1, 2), (3, 4), dxfattribs={'layer': 'WALL'})
line.set_xdata('QRN_TEST', [(1000, '说明'), (1040, 2.5)])
line.dxf.true_color = 0x123456
msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (10, 0), (10, 10)], format='xyseb', close=True)
msp.add_circle((5, 5), 2.5)
msp.add_text('中文', dxfattribs={'height': 3.5})
blk = doc.blocks.new('DOOR')
blk.add_line((0, 0), (1, 0))
msp.add_blockref('DOOR', (7, 8), dxfattribs={'rotation': 90})
doc.groups.new('G1').extend([line])
doc.saveas(sys.argv[1])
)";
  std::string out = RunPython(py, script, (dir.path / "r2018.dxf").string());
  // The script prints nothing when it succeeds, so the file's existence is the test, and its
  // output is shown to explain a failure.
  ASSERT_TRUE(fs::exists(dir.path / "r2018.dxf")) << out;
  CheckEzdxfDrawing(dir.file("r2018.dxf"), dir.file("again.dwg"), true);
}

}  // namespace

// Entities hold their layer and linetype names shared where the pool takes
// them and as copies of their own beyond: either way each keeps its name
// when others change theirs, through copies and through a saved file.
TEST(EntityNames, SharedOrOwnEachKeepsItsName) {
  // One character over the limit of the pool, the shortest name that is held as a copy of its own.
  const std::wstring longName(host::SharedName::kPooledLength + 1, L'层');
  host::SharedName a(L"墙"), b(std::wstring(L"墙"));
  // Compares the pointers and not the text: two names built separately must share one stored
  // string.
  EXPECT_EQ(a.c_str(), b.c_str());  // one string for both
  for (const std::wstring& name : {std::wstring(L"墙"), longName}) {
    host::SharedName n(name);
    // The copy is taken before the original changes. With a shared string the change must not
    // reach the copy, and with an own string the copy must not depend on the original's storage.
    host::SharedName copy = n;
    n = L"other";
    EXPECT_EQ(copy.str(), name);
    EXPECT_EQ(n.str(), L"other");
    // Self-assignment matters for the long name: freeing the old text before copying the new would
    // destroy the source.
    copy = copy;
    EXPECT_EQ(copy.str(), name);
  }
  AcDbDatabase db(true, true);
  AcDbLayerTable* layers = nullptr;
  ASSERT_EQ(db.getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
  for (const std::wstring& name : {std::wstring(L"墙"), longName}) {
    auto* r = new AcDbLayerTableRecord();
    r->setName(name.c_str());
    ASSERT_EQ(layers->add(r), Acad::eOk);
    r->close();
  }
  layers->close();
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  for (const std::wstring& name : {std::wstring(L"墙"), longName}) {
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    // Sets layer and linetype to the database's defaults, so it has to come before the names
    // chosen below or it would overwrite them.
    line->setDatabaseDefaults(&db);
    ASSERT_EQ(line->setLayer(name.c_str()), Acad::eOk);
    // Only layers were added under these names, no linetypes. The name itself must still come
    // through the file.
    line->setLinetype(name.c_str());
    ms->appendAcDbEntity(line);
    line->close();
  }
  ms->close();
  AcDbDatabase back(false, true);
  ASSERT_EQ(back.readDxfText(db.dxfText()), Acad::eOk);
  AcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(acdbOpenObject(space, back.modelSpaceId(), AcDb::kForRead), Acad::eOk);
  const auto ids = space->entityIds();
  // The ids were copied, so the space can be closed before its entities are opened.
  space->close();
  ASSERT_EQ(ids.size(), 2u);
  const std::wstring expected[] = {L"墙", longName};
  for (size_t i = 0; i < ids.size(); ++i) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, ids[i], AcDb::kForRead), Acad::eOk);
    // The right side is a std::wstring, so this compares the text and not the pointers, unlike the
    // check on the pool above.
    EXPECT_EQ(e->layer(), expected[i]);
    EXPECT_EQ(e->linetype(), expected[i]);
    e->close();
  }
}
