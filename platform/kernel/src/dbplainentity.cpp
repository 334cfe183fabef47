/*
 * Supplies what simple entities share: an XML element holding just the common fields, and for
 * entities built on a path its storage, transform, extents and DXF groups. A derived class calls
 * WritePath from its own writer, and its reader offers each group to ReadPath first, handling
 * those that come back false.
 */
#include "kernel/dbplainentity.h"

#include "host/dxf.h"
#include "kernel/xmltree.h"

CString TDbPlainQrnEntity::GetXmlText(const AcGeMatrix3d&) const {
  TXmlTree tree;
  // The tag comes from the run-time class, so one body serves each derived class under its own DXF
  // name.
  HTXMLITEM root = tree.Insert(isA()->dxfName());
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

bool TDbPathQrnEntity::GetOutline(QZGePoly2D& outline) const {
  outline = path_;
  return true;
}

bool TDbPathQrnEntity::SetOutline(const QZGePoly2D& outline, const TADSGePoint3d& normal) {
  path_ = outline;
  normal_ = normal;
  return true;
}

Acad::ErrorStatus TDbPathQrnEntity::transformBy(const AcGeMatrix3d& m) {
  path_.TransformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus TDbPathQrnEntity::getGeomExtents(AcDbExtents& extents) const {
  // A path without nodes has no box; the caller's extents are left untouched.
  if (path_.GetNodeNum() == 0) return Acad::eInvalidExtents;
  for (int i = 0; i < path_.GetNodeNum(); ++i) extents.addPoint(path_.GetPoint(i));
  return Acad::eOk;
}

// 90 node count, 290 closed; per node 10 point, 42 bulge, 91 visibility;
// 210 normal.
void TDbPathQrnEntity::WritePath(AcDbDxfFiler* filer) const {
  filer->writeInt32(90, path_.GetNodeNum());
  filer->writeBool(290, path_.IsClosed());
  for (int i = 0; i < path_.GetNodeNum(); ++i) {
    const QZGePoly2D::Node& node = path_.GetNode(i);
    filer->writePoint3d(10, node.point);
    filer->writeDouble(42, node.bulge);
    filer->writeInt32(91, node.visible);
  }
  filer->writeVector3d(210, AcGeVector3d(normal_.x, normal_.y, normal_.z));
}

bool TDbPathQrnEntity::ReadPath(const AcDbDxfGroup& g) {
  switch (g.code) {
    // Just empties the path; its length comes from the points that follow.
    case 90: path_.RemoveAll(); return true;
    case 290: path_.SetClosed(g.integer != 0); return true;
    case 10: path_.AppendNode(g.point()); return true;
    case 42:
      // Bulge and visibility go to the newest node, so they must follow their point.
      if (path_.GetNodeNum() > 0) path_.GetNode(path_.GetNodeNum() - 1).bulge = g.real[0];
      return true;
    case 91:
      if (path_.GetNodeNum() > 0) path_.GetNode(path_.GetNodeNum() - 1).visible = static_cast<int>(g.integer);
      return true;
    case 210: normal_ = TADSGePoint3d(g.real[0], g.real[1], g.real[2]); return true;
    default: return false;
  }
}
