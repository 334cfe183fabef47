// The 2-D polyline of the older kind and its conversion into a lightweight
// polyline.
#include "host/dbpoly2d.h"

#include "db_internal.h"

// Holds a polyline's vertices as points with bulges and widths, all lying at one elevation, and
// answers curve queries without geometry of its own. A query that needs the shape builds a
// temporary AcDbPolyline through lightweightCopy, asks it and discards it, so nothing is cached
// and edits show up on the next call. The DXF functions carry the header fields but not the
// vertices. convertFrom goes the other way in ownership: it fills an existing AcDbPolyline and, on
// request, puts that object in the old one's place in the database.
ACRX_DXF_DEFINE_MEMBERS(AcDb2dPolyline, AcDbCurve, L"POLYLINE")

AcDb2dPolyline::AcDb2dPolyline(AcDb::Poly2dType type, const AcGePoint3dArray& vertices, double elevation, bool closed,
                               double defStartWidth, double defEndWidth, const AcGeDoubleArray* bulges)
    : elevation_(elevation), defStart_(defStartWidth), defEnd_(defEndWidth) {
  // Bit 1 means closed, 2 curve-fit and 4 spline-fit; the same word goes out unchanged as group
  // 70. A closed quadratic polyline gets flags 1 + 4 = 5 and curve type 5.
  if (closed) flags_ |= 1;
  if (type == AcDb::k2dFitCurvePoly) flags_ |= 2;
  if (type == AcDb::k2dQuadSplinePoly || type == AcDb::k2dCubicSplinePoly) {
    flags_ |= 4;
    curveType_ = type == AcDb::k2dQuadSplinePoly ? 5 : 6;
  }
  for (size_t i = 0; i < vertices.size(); ++i) {
    Vertex v;
    // The z of the input point is dropped in favour of the elevation, which keeps the vertices in
    // one plane.
    v.position = AcGePoint3d(vertices[i].x, vertices[i].y, elevation);
    v.startWidth = defStartWidth;
    v.endWidth = defEndWidth;
    // The bulge array may be missing or shorter than the vertex array; the remaining vertices keep
    // the default bulge.
    if (bulges && i < bulges->size()) v.bulge = (*bulges)[i];
    verts_.push_back(v);
  }
}

AcDb::Poly2dType AcDb2dPolyline::polyType() const {
  // The spline bit outranks the fit bit, and a curve type other than 5 reads as cubic.
  if (flags_ & 4) return curveType_ == 5 ? AcDb::k2dQuadSplinePoly : AcDb::k2dCubicSplinePoly;
  return (flags_ & 2) ? AcDb::k2dFitCurvePoly : AcDb::k2dSimplePoly;
}

Acad::ErrorStatus AcDb2dPolyline::setWidthsAt(int i, double startWidth, double endWidth) {
  // The signed index is checked before the casts below, which would turn a negative one into a
  // huge offset.
  if (i < 0 || i >= numVerts()) return Acad::eInvalidIndex;
  verts_[static_cast<size_t>(i)].startWidth = startWidth;
  verts_[static_cast<size_t>(i)].endWidth = endWidth;
  return Acad::eOk;
}

// Returns a new object that the caller owns. Its cost grows with the vertex count, and the queries
// below pay it on each call.
AcDbPolyline* AcDb2dPolyline::lightweightCopy() const {
  auto* pl = new AcDbPolyline(numVerts());
  for (size_t i = 0; i < verts_.size(); ++i) {
    const Vertex& v = verts_[i];
    pl->addVertexAt(static_cast<unsigned>(i), AcGePoint2d(v.position.x, v.position.y), v.bulge, v.startWidth, v.endWidth);
  }
  pl->setClosed(isClosed());
  pl->setElevation(elevation_);
  pl->setThickness(thickness_);
  pl->setNormal(normal_);
  return pl;
}

// The curve's geometry is that of its lightweight twin.
Acad::ErrorStatus AcDb2dPolyline::getStartParam(double& p) const {
  // Parameters of the lightweight twin count segments from 0, so the start needs no copy.
  p = 0;
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::getEndParam(double& p) const {
  std::unique_ptr<AcDbPolyline> pl(lightweightCopy());
  return pl->getEndParam(p);
}

Acad::ErrorStatus AcDb2dPolyline::getPointAtParam(double param, AcGePoint3d& p) const {
  std::unique_ptr<AcDbPolyline> pl(lightweightCopy());
  return pl->getPointAtParam(param, p);
}

Acad::ErrorStatus AcDb2dPolyline::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend) const {
  std::unique_ptr<AcDbPolyline> pl(lightweightCopy());
  return pl->getClosestPointTo(given, closest, extend);
}

Acad::ErrorStatus AcDb2dPolyline::getGeomExtents(AcDbExtents& ext) const {
  if (verts_.empty()) return Acad::eInvalidExtents;
  std::unique_ptr<AcDbPolyline> pl(lightweightCopy());
  return pl->getGeomExtents(ext);
}

Acad::ErrorStatus AcDb2dPolyline::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbEntity::dxfOutFields(filer);
  filer->writeString(100, L"AcDb2dPolyline");
  filer->writeInt16(66, 1);
  // Only z means anything in this point: it carries the elevation, and dxfInFields takes it back
  // from there.
  filer->writePoint3d(10, AcGePoint3d(0, 0, elevation_));
  if (thickness_ != 0) filer->writeDouble(39, thickness_);
  filer->writeInt16(70, static_cast<int16_t>(flags_));
  if (defStart_ != 0) filer->writeDouble(40, defStart_);
  if (defEnd_ != 0) filer->writeDouble(41, defEnd_);
  if (curveType_) filer->writeInt16(75, static_cast<int16_t>(curveType_));
  if (normal_ != AcGeVector3d::kZAxis) filer->writeVector3d(210, normal_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::dxfInFields(AcDbDxfFiler* filer) {
  AcDbEntity::dxfInFields(filer);
  filer->atSubclassData(L"AcDb2dPolyline");
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk) {
    switch (g.code) {
      // The elevation is accepted either as the z of a whole point or as a separate group 30.
      case 10: elevation_ = g.point().z; break;
      case 30: elevation_ = g.real[0]; break;
      case 39: thickness_ = g.real[0]; break;
      case 70: flags_ = static_cast<int>(g.integer); break;
      case 40: defStart_ = g.real[0]; break;
      case 41: defEnd_ = g.real[0]; break;
      case 75: curveType_ = static_cast<int>(g.integer); break;
      case 210: normal_ = g.point().asVector().normal(); break;
      default: break;
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::copyFrom(const AcRxObject* other) {
  Acad::ErrorStatus es = AcDbCurve::copyFrom(other);
  if (es != Acad::eOk) return es;
  // The vertices are not among the fields filed above, so they are copied here, and only after the
  // base copy has succeeded.
  verts_ = static_cast<const AcDb2dPolyline*>(other)->verts_;
  // A vertex handle identifies the source's vertex; two polylines must not claim the same one.
  for (Vertex& v : verts_) v.handle = 0;
  return Acad::eOk;
}

// The checks come before the first change, so a refused call leaves both polylines as they were.
// With transferId and a source in a database, the source is destroyed and the caller's pointer set
// to null; otherwise the source survives and only its geometry and properties are copied.
Acad::ErrorStatus AcDbPolyline::convertFrom(AcDbEntity*& source, bool transferId) {
  auto* src = AcDb2dPolyline::cast(source);
  if (!src) return Acad::eNotThatKindOfClass;
  // A spline-fit polyline's shape is not its vertices.
  if (src->flags_ & 4) return Acad::eNotApplicable;
  if (database()) return Acad::eAlreadyInDb;
  AcDbDatabase* db = src->database();
  // Write access matters only when the source is about to be replaced; a plain copy just reads it.
  if (transferId && db && !src->isWriteEnabled()) return Acad::eNotOpenForWrite;
  verts_.clear();
  for (const auto& v : src->verts_) {
    Vertex lw;
    lw.pt = AcGePoint2d(v.position.x, v.position.y);
    lw.bulge = v.bulge;
    lw.startWidth = v.startWidth;
    lw.endWidth = v.endWidth;
    verts_.push_back(lw);
  }
  closed_ = src->isClosed();
  elevation_ = src->elevation_;
  thickness_ = src->thickness_;
  normal_ = src->normal_;
  setPropertiesFrom(src);
  if (!transferId || !db) return Acad::eOk;
  // The new polyline takes the old one's identity: handle, owner, extended
  // data, extension dictionary and reactors (groups keep it as a member).
  const uint64_t h = src->getHandle().value();
  // Everything still wanted from the source has to be read before the swap, because src dangles
  // once the old object is reset.
  DbAccess::attach(this, db, h);
  DbAccess::setOwner(this, DbAccess::owner(src));
  DbAccess::setXdict(this, DbAccess::xdict(src));
  DbAccess::setReactors(this, DbAccess::reactors(src));
  DbAccess::setXdata(this, DbAccess::xdata(src));
  DbAccess::setWriter(this, true);
  std::unique_ptr<AcDbObject> old = DbAccess::swapObject(db, h, this);
  old.reset();
  source = nullptr;
  return Acad::eOk;
}
