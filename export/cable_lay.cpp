/*
 * Turns picked entities into XML elements that describe laid cables. GetCableLayXml collects the
 * ids, ReadCableLayData sorts them by the cable names in their extended data into g_cableGroups,
 * and WriteCableLayXml writes each group. For the route, BuildRoute asks FindCableElement for the
 * equipment and leads at both ends and joins start lead, path and end lead into one list of
 * points. The first id of a group must be the entity that carries the cable's path, since the end
 * numbers and the path records are read from it.
 */
#include "export/cable_lay.h"

#include "export/cable_route.h"
#include "export/handoffs.h"
#include "host/adsdef.h"
#include "kernel/selection.h"
#include "kernel/xmltree.h"

// One id list per cable, from the latest grouping; ReadCableLayData clears it first, and it stays
// filled after the XML is written.
std::vector<CableIds> g_cableGroups;

namespace {

const wchar_t kCableNames[] = L"CableLay_XData_Name";

bool ContainsNoCase(const std::vector<CString>& list, const CString& name) {
  for (const CString& item : list)
    if (item.CompareNoCase(name) == 0) return true;
  return false;
}

// The number after "name" and one separator in the first item naming the cable.
CString CableNumber(AcDbObjectId first, const wchar_t* application, const CString& name) {
  // For the name "W1" and the item "W1:7", Mid(3) returns "7". If no item names the cable, the
  // number is empty.
  std::vector<CString> items;
  ReadXDataStrings(first, items, application);
  for (const CString& item : items)
    if (item.Find(name) >= 0) return item.Mid(name.GetLength() + 1);
  return CString();
}

// A null comment or text leaves that part of the item unset.
void SetTexts(TXmlTree& tree, HTXMLITEM item, const wchar_t* name, const wchar_t* comment, const wchar_t* text) {
  tree.SetAttribute(item, L"name", name);
  if (comment) tree.SetAttribute(item, L"comment", comment);
  if (text) tree.SetItemText(item, text);
}

CableRoute BuildRoute(const CableIds& cable, const CString& name, AcDbObjectId& endLead) {
  // Elements are taken out of a copy, so a later search cannot return one already used, while the
  // caller's list keeps its first id for the path records below.
  CableIds work = cable;
  auto take = [&](int kind) {
    AcDbObjectId id = FindCableElement(kind, work, name);
    if (!id.isNull())
      for (auto it = work.begin(); it != work.end(); ++it)
        if (*it == id) {
          work.erase(it);
          break;
        }
    return id;
  };
  take(kCableStartEquipment);
  take(kCableEndEquipment);
  const AcDbObjectId startLead = take(kCableStartLead);
  endLead = FindCableElement(kCableEndLead, work, name);

  CableRoute route;
  // Without an end lead, the start lead's vertices are the whole route, each with bulge 0. If
  // there is no start lead either, the open fails and the route is empty.
  if (endLead.isNull()) {
    AcDbObjectPointer<AcDbPolyline> lead(startLead, AcDb::kForRead);
    if (lead.openStatus() == Acad::eOk)
      for (unsigned i = 0; i < lead->numVerts(); ++i) {
        AcGePoint3d p;
        lead->getPointAt(i, p);
        route.Add(p, 0.0);
      }
    return route;
  }
  ReadLeadPath(startLead, route, false);
  if (route.IsEmpty()) return route;
  std::vector<CablePathRecord> records;
  ReadCablePathRecords(cable.front(), name, records);
  CableRoute middle;
  CablePathPoints(records, middle);
  // Where two parts meet, the shared point would appear twice. If the start lead ends at (10, 0,
  // 0) and the path begins there, the earlier copy is dropped and the path's copy stays with its
  // own bulge.
  if (!middle.IsEmpty() && route.points.back().isEqualTo(middle.points.front())) route.DropLast();
  CableRoute last;
  ReadLeadPath(endLead, last, true);
  if (!middle.IsEmpty() && !last.IsEmpty() && middle.points.back().isEqualTo(last.points.front())) middle.DropLast();
  // Points and bulges grow together, because WriteCableLayXml reads both lists with the same
  // index.
  for (const CableRoute* part : {&middle, &last}) {
    route.points.insert(route.points.end(), part->points.begin(), part->points.end());
    route.bulges.insert(route.bulges.end(), part->bulges.begin(), part->bulges.end());
  }
  return route;
}

}  // namespace

void ReadXDataStrings(AcDbObjectId id, std::vector<CString>& list, const wchar_t* application) {
  list.clear();
  AcDbObjectPointer<AcDbObject> object(id, AcDb::kForRead);
  if (object.openStatus() != Acad::eOk) return;
  resbuf* chain = object->xData(application);
  // The first item names the application.
  for (const resbuf* rb = chain ? chain->rbnext : nullptr; rb; rb = rb->rbnext)
    if (rb->restype == 1000 && rb->resval.rstring) list.emplace_back(rb->resval.rstring);
  acutRelRb(chain);
}

void ReadXDataString(AcDbObjectId id, CString& text, const wchar_t* application) {
  std::vector<CString> list;
  ReadXDataStrings(id, list, application);
  text = list.empty() ? CString() : list.front();
}

CableIds CollectSelectionIds(TPickEntSet& selection) {
  CableIds ids;
  for (int i = 0; i < selection.Length(); ++i) {
    const AcDbObjectId id = selection[i].GetObjectId();
    if (id.isValid()) ids.push_back(id);
  }
  return ids;
}

void ReadCableLayData(const CableIds& ids) {
  g_cableGroups.clear();
  // Runs parallel to ids, so each entity's names are read once and not again for every cable.
  std::vector<std::vector<CString>> names(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) ReadXDataStrings(ids[i], names[i], kCableNames);
  // A cable is started by an entity of that name alone (its path); every
  // other entity carrying the name joins it, wherever it was picked, so a
  // shared piece belongs to each of its cables whatever the pick order.
  std::vector<CString> started;
  for (size_t i = 0; i < ids.size(); ++i) {
    // Suppose A carries C1 and C2, B only C1 and D only C2. Picked in that order, A starts nothing
    // and the groups become {B, A} and {D, A}. A second entity that carries only C1 would join the
    // first group.
    if (names[i].size() != 1 || ContainsNoCase(started, names[i].front())) continue;
    const CString name = names[i].front();
    started.push_back(name);
    CableIds cable{ids[i]};
    for (size_t k = 0; k < ids.size(); ++k)
      if (k != i && ContainsNoCase(names[k], name)) cable.push_back(ids[k]);
    g_cableGroups.push_back(std::move(cable));
  }
}

AcDbObjectId FindCableElement(int kind, const CableIds& ids, const CString& name) {
  if (ids.empty()) return AcDbObjectId();
  // The number is taken from the first id, under Start_No for the start equipment and under End_No
  // for the other kinds; only the equipment search below uses it.
  const CString number = kind == kCableStartEquipment ? CableNumber(ids.front(), L"Start_No", name)
                                                      : CableNumber(ids.front(), L"End_No", name);
  AcDbObjectId found;
  for (const AcDbObjectId& id : ids) {
    std::vector<CString> signs;
    ReadXDataStrings(id, signs, L"Xdata_Cab_Sign");
    if (kind == kCableStartEquipment || kind == kCableEndEquipment) {
      // Entities with strings under Xdata_Cab_Sign are leads or other signed pieces, so they are
      // not considered as equipment.
      if (!signs.empty()) continue;
      CString equipment;
      ReadXDataString(id, equipment, L"Cable_Cnt_Equ");
      if (equipment.CompareNoCase(number) == 0) return id;
    } else {
      // A lead needs one sign string that holds both the cable name and the end marker. The search
      // runs on, so the last matching lead wins, whereas equipment returns at its first match.
      const wchar_t* end = kind == kCableStartLead ? L"Cab_Start" : L"Cab_End";
      for (const CString& sign : signs)
        if (sign.Find(name) >= 0 && sign.Find(end) >= 0) found = id;
    }
  }
  return found;
}

CString WriteCableLayXml(const CableIds& cable) {
  CString text;
  if (cable.empty()) return text;
  std::vector<CString> names;
  ReadXDataStrings(cable.front(), names, kCableNames);
  for (const CString& name : names) {
    AcDbObjectId endLead;
    const CableRoute route = BuildRoute(cable, name, endLead);

    TXmlTree tree;
    HTXMLITEM root = tree.Insert(L"QRN_CABLELAY");
    SetTexts(tree, root, L"电缆", L"敷设电缆", nullptr);
    HTXMLITEM number = tree.Insert(L"CableNo", root);
    SetTexts(tree, number, L"电缆编号", L"电缆唯一标示", name);
    HTXMLITEM path = tree.Insert(L"CablePath", root, number);
    SetTexts(tree, path, L"路径", L"设备到引线以外的部分", nullptr);
    // Each point goes in after the angle before it, which gives Point_1, Ang_1, Point_2, Ang_2 and
    // so on.
    HTXMLITEM previous = TXI_LAST;
    double length = 0.0;
    for (size_t i = 0; i < route.points.size(); ++i) {
      const AcGePoint3d& p = route.points[i];
      // Adds straight distances between neighbouring points: (0,0,0), (3,4,0), (3,10,0) give 5 + 6
      // = 11.
      if (i > 0) length += p.distanceTo(route.points[i - 1]);
      const int n = static_cast<int>(i + 1);
      CString tag, label, value;
      tag.Format(L"Point_%d", n);
      label.Format(L"第%d点", n);
      value.Format(L"%.6f,%.6f,%.6f", p.x, p.y, p.z);
      HTXMLITEM point = tree.Insert(tag, path, previous);
      SetTexts(tree, point, label, nullptr, value);
      tag.Format(L"Ang_%d", n);
      label.Format(L"圆心角%d", n);
      value.Format(L"%.6f", route.bulges[i]);
      previous = tree.Insert(tag, path, point);
      SetTexts(tree, previous, label, nullptr, value);
    }
    CString value;
    value.Format(L"%.6f", length);
    SetTexts(tree, tree.Insert(L"Length", root, path), L"电缆长度", nullptr, value);
    // Inserted after the path item, as Length was, and Object_ID goes after LAYER; these arguments
    // settle the order of the elements.
    HTXMLITEM layer = tree.Insert(L"LAYER", root, path);
    SetTexts(tree, layer, L"电缆图层", nullptr, L"CABLELAY");
    // The id is that of the end lead, or 0 when the cable has none.
    value.Format(L"%d", endLead.isNull() ? 0 : endLead.asOldId());
    SetTexts(tree, tree.Insert(L"Object_ID", root, layer), L"id", nullptr, value);
    if (!text.IsEmpty()) text += L"\n";
    text += tree.GetXml();
  }
  return text;
}

void GetCableLayXml(CString& out, TPickEntSet& selection) {
  out.Empty();
  ReadCableLayData(CollectSelectionIds(selection));
  for (const CableIds& cable : g_cableGroups) {
    const CString xml = WriteCableLayXml(cable);
    // Skipping empty texts keeps blank lines out of the joined result.
    if (xml.IsEmpty()) continue;
    if (!out.IsEmpty()) out += L"\n";
    out += xml;
  }
}
