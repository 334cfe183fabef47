#pragma once
// Reader of a model exchange file (plain XML or enciphered): reads the
// entity table, then the floor table, building each distinct floor's
// entities in the current drawing as it goes, then runs the fix-ups.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/acdb.h"
#include "import/entity_builder.h"
#include "kernel/selection.h"
#include "win/cstring.h"
#include "win/msxml.h"

// One distinct set of collections of the floor table, with every floor
// number that names exactly that set.
struct FloorRecord {
  FloorRecord();
  FloorRecord(const FloorRecord& other);
  FloorRecord& operator=(const FloorRecord& other);

  TPickEntSet entities;          // everything made for the floor
  std::set<int> floorNumbers;
  std::set<int> collectionIndexes;
  double height = 3300.0;        // when the file gives none
};

class CXMLDOMFile {
 public:
  CXMLDOMFile() = default;
  CXMLDOMFile(const CXMLDOMFile&) = delete;
  CXMLDOMFile& operator=(const CXMLDOMFile&) = delete;

  // Reads the file, builds every floor and runs the fix-ups; false on any
  // failure (a file that does not parse has said why in a message box).
  bool Open(const CString& path);
  void GetFloorRecords(std::vector<FloorRecord>& records) const;

  // Elements that were not rebuilt, by reason; the one-line report of
  // them (empty when every element was rebuilt).
  int SkippedCount(XmlSkipReason reason) const { return skipped_[static_cast<int>(reason)]; }
  CString SkippedReport() const;

  // Records the entity made for an element: the object id (of the file)
  // names it from now on, and a non-empty related-id list is kept unless
  // one is kept for that object id already.
  void RecordEntity(int objectId, AcDbObjectId id, const std::vector<int>& related);

  // What the fix-ups read.
  const std::map<int, AcDbObjectId>& ObjectIds() const { return objectIds_; }
  const std::map<int, std::vector<int>>& RelatedIds() const { return relatedIds_; }
  std::vector<FloorRecord>& FloorRecords() { return floors_; }
  // Whether an entity recorded may be a handrail or a well (false: none is).
  bool MayHoldRailOrWell() const { return mayHoldRailOrWell_; }

  // About how many elements of a file are held as parsed before each
  // collection but the last gives up its tree for its text, parsed again
  // when a floor asks for it. For tests.
  static void SetHeldElements(size_t elements);

 private:
  bool ReadEntityTable(const IXMLDOMNodePtr& node);
  bool ReadEntityCollection(const IXMLDOMNodePtr& node);
  bool ReadFloorTable(const IXMLDOMNodePtr& node);
  // ordinal: the floor's place in the floor table, counted from 1.
  void ReadFloor(const IXMLDOMNodePtr& node, int ordinal);
  FloorRecord* FindFloorRecord(const std::set<int>& indexes);
  void ReadCollectionEntities(const IXMLDOMNodePtr& content, double z);
  // A collection's Content nodes: those held, or those of its text parsed
  // now (the collection parsed last is kept for the next floor asking).
  const std::vector<IXMLDOMNodePtr>& Contents(int index, const std::vector<IXMLDOMNodePtr>& held);
  // RecordEntity's bookkeeping, the entity's kind already looked at.
  void RecordEntityId(int objectId, AcDbObjectId id, const std::vector<int>& related);

  std::map<int, std::vector<IXMLDOMNodePtr>> collections_;
  std::map<int, std::string> collectionTexts_;  // those that gave up their tree, UTF-8
  int parsedIndex_ = 0;
  IXMLDOMDocument2Ptr parsed_;
  std::vector<IXMLDOMNodePtr> parsedContents_;
  std::map<int, AcDbObjectId> objectIds_;
  std::map<int, std::vector<int>> relatedIds_;
  std::vector<FloorRecord> floors_;
  int skipped_[static_cast<int>(XmlSkipReason::Count)] = {};
  bool mayHoldRailOrWell_ = false;
  int collectionsNamed_ = 0;  // floor-table indexes that named a collection of the file
};

// Appends every entity of `from` to `to`.
void AppendAll(TPickEntSet& to, const TPickEntSet& from);
bool Includes(const TPickEntSet& set, const AcDbObjectId& id);

// Run once every floor is built: corner windows linked to their walls,
// handrails given 3-D rails, wells' radius kept as extended data.
void FixupImportedEntities(CXMLDOMFile& reader);
