#pragma once
// From one element of a model file's Content block to new entities: the
// table of kinds (DXF name, builder family, builder), the dispatch, the
// builders' one signature and the small helpers several builders share.
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "win/cstring.h"
#include "win/msxml.h"

#include "host/acge.h"
#include "host/dbents.h"

// New entities in creation order, not yet in any database; whoever takes
// them appends them to a database (which then owns them) or lets the list
// delete them.
using XmlEntityList = std::vector<std::unique_ptr<AcDbEntity>>;

// Builder families by class number.
enum XmlEntityClass {
  kXmlClassNone = 0,
  kXmlClassArch = 1,
  kXmlClassElec = 2,
  kXmlClassWater = 3,
  kXmlClassHvac = 4,
};

// Why an element was not rebuilt, for the count the import reports.
enum class XmlSkipReason {
  UnknownName,    // no family for its name
  WallTooHigh,    // a wall starting above 1000.0
  NothingBuilt,   // its builder made nothing
  NotFinite,      // a number of it is infinite or not a number
  Count
};

class CXmlEntityBuilder;

// What a kind's builder is handed for one element.
struct XmlElementBuild {
  CXmlEntityBuilder& builder;    // told why nothing was built, or that the builder drew itself
  const wchar_t* dxfName;        // the kind's name as the table spells it
  const IXMLDOMNodePtr& element;
  double z;                      // vertical offset of the element's collection
  std::vector<int>& relatedIds;  // empty on entry; a corner window appends its walls' ids
  XmlEntityList& result;         // what the builder makes, in creation order

  // Appends an entity that was made; nothing for null.
  void Add(std::unique_ptr<AcDbEntity> entity) {
    if (entity) result.push_back(std::move(entity));
  }
};
// Every kind's builder.
using XmlKindBuilder = void (*)(XmlElementBuild& build);

// One kind of element: a row of the import's table.
struct XmlKind {
  const wchar_t* dxfName;
  XmlEntityClass family;
  XmlKindBuilder build;  // null: not rebuilt, counted as nothing built
};
// The table, in the order the class map's entries are made.
std::span<const XmlKind> XmlKinds();

class CXmlEntityBuilder {
 public:
  CXmlEntityBuilder();
  CXmlEntityBuilder(const CXmlEntityBuilder&) = delete;  // it keeps a place in its own map
  CXmlEntityBuilder& operator=(const CXmlEntityBuilder&) = delete;
  // Class number of a DXF name (case-sensitive), 0 when not in the map.
  int GetEntityClass(const CString& dxfName) const;
  // The kind of a DXF name (case-sensitive); null when not in the map.
  const XmlKind* FindKind(const CString& dxfName) const;
  int GetMapSize() const { return static_cast<int>(classes_.size()); }

  // A builder tells why it made nothing; the reader asks once per element.
  void NoteSkip(XmlSkipReason reason) { skip_ = reason; hasSkip_ = true; }
  bool TakeSkip(XmlSkipReason& reason) {
    bool had = hasSkip_;
    reason = skip_;
    hasSkip_ = false;
    return had;
  }
  // A builder that drew into the current space itself (and so returns
  // nothing) tells so, lest the element be counted as not rebuilt.
  void NoteDrawn() { drawn_ = true; }
  bool TakeDrawn() { return std::exchange(drawn_, false); }

  // InitLayer(name, 1) in the working database, asked once per name and
  // database while this builder lives: a collection's elements share a few
  // layers, and nothing in between changes them.
  AcDbObjectId ReadyLayer(const wchar_t* name);

 private:
  void InitEntityClassMap();
  std::map<std::wstring, const XmlKind*> classes_;
  XmlSkipReason skip_ = XmlSkipReason::NothingBuilt;
  bool hasSkip_ = false;
  bool drawn_ = false;
  std::map<std::pair<const AcDbDatabase*, std::wstring>, AcDbObjectId> layers_;
  decltype(layers_)::const_iterator last_ = layers_.end();  // the layer asked for last
};

// The dispatch, and one builder per family that takes the names of its
// own kinds without regard to case. Each empties `relatedIds` before
// anything else (the dispatch leaves it for an unknown name); `z` is the
// vertical offset of the element's collection.
XmlEntityList BuildEntitiesFromXml(CXmlEntityBuilder& builder, const CString& dxfName, const IXMLDOMNodePtr& element,
                                   std::vector<int>& relatedIds, double z);
XmlEntityList BuildArchEntities(CXmlEntityBuilder& builder, const CString& dxfName, const IXMLDOMNodePtr& element,
                                std::vector<int>& relatedIds, double z);
XmlEntityList BuildElecEntities(CXmlEntityBuilder& builder, const CString& dxfName, const IXMLDOMNodePtr& element,
                                std::vector<int>& relatedIds, double z);
XmlEntityList BuildWaterEntities(CXmlEntityBuilder& builder, const CString& dxfName, const IXMLDOMNodePtr& element,
                                 std::vector<int>& relatedIds, double z);
// The layer of a water pipe of that system.
CString GetPipeLayerBySystem(const CString& system);
XmlEntityList BuildHvacEntities(CXmlEntityBuilder& builder, const CString& dxfName, const IXMLDOMNodePtr& element,
                                std::vector<int>& relatedIds, double z);

// Appends the arc's points no more than `step` radians apart: the start,
// points exactly `step` apart from it, the end (the last interval at most
// step + 0.001).
void ArcToPoints(const AcDbArc& arc, std::vector<AcGePoint3d>& points, double step);
// Counts `p` on the first entry closer than 0.001 to it, or appends it.
void AddCountedPoint(std::vector<std::pair<AcGePoint3d, int>>& entries, const AcGePoint3d& p);
// "$A$B" -> "A(B)", "$A" -> "A"; any other text stays.
void LibBlockToBlockName(CString& s);
