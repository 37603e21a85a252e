/*
 * Decides whether a point lies inside polygons by an even-odd crossing count, shared by region
 * polygon lists and outline parts. GMapArea checks each edit and forwards it to the region given
 * once to Attach; every other method fails with STATUS_NOT_INITIALISED until then.
 */
#include "Log/log.h"
#include "Map/orbismap.h"

// Toggles *inside rather than setting it, so the caller must set it first, and an empty polygon
// leaves it unchanged. An edge counts when it straddles the horizontal line through the point and
// meets it to the right of the point. For the square (0,0),(2,0),(2,2),(0,2) and point (1,1), the
// left edge meets at x 0 and is not counted; the right edge meets at x 2 and is counted, so the
// result is inside. A straddling edge has yp != y, so the division cannot be by zero.
void GMap_CrossingTest(const std::vector<GPoint>& polygon, const GPoint& point, bool* inside) {
  if (polygon.empty()) return;
  const double px = point.GetX();
  const double py = point.GetY();
  const GPoint* previous = &polygon.back();
  for (const GPoint& vertex : polygon) {
    const double x = vertex.GetX();
    const double y = vertex.GetY();
    const double xp = previous->GetX();
    const double yp = previous->GetY();
    if ((y > py) != (yp > py)) {
      const double cross = x + (xp - x) * (py - y) / (yp - y);
      if (cross > px) *inside = !*inside;
    }
    previous = &vertex;
  }
}

namespace {

// *inside carries across parts. Mode 0 stops at the first part that leaves it true. Any other mode
// walks every part, so a point inside an outer part and a hole in it toggles twice and ends
// outside. The mode is checked only after the walk.
template <class Parts, class PointsOf>
Status PartsContain(const Parts& parts, PointsOf pointsOf, const GPoint& point, std::int32_t mode, bool* inside) {
  *inside = false;
  for (const auto& part : parts) {
    GMap_CrossingTest(pointsOf(part), point, inside);
    if (mode == 0 && *inside) break;
  }
  if (mode != 0 && mode != 1) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

}  // namespace

Status GMap_PolygonsContain(const GMapPolygons& polygons, const GPoint& point, std::int32_t mode, bool* inside) {
  GLOG_CHECK(PartsContain(
      polygons, [](const std::shared_ptr<GPoly>& p) -> const std::vector<GPoint>& { return p->Points(); }, point,
      mode, inside));
  return STATUS_OK;
}

Status GMap_OutlineContains(const MapOutline& outline, const GPoint& point, std::int32_t mode, bool* inside) {
  GLOG_CHECK(PartsContain(
      outline.parts, [](const std::vector<GPoint>& p) -> const std::vector<GPoint>& { return p; }, point, mode,
      inside));
  return STATUS_OK;
}

// An area can be attached only once, and only to a region that is not null.
Status GMapArea::Attach(const std::shared_ptr<GMapRegion>& region) {
  if (attached_ || region == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  region_ = region;
  attached_ = true;
  return STATUS_OK;
}

#define MAP_AREA_ATTACHED() \
  if (!attached_) return GLOG_TRACE(STATUS_NOT_INITIALISED)

namespace {

// A polygon needs at least 3 points.
Status CheckPolygon(const GPoly& polygon) {
  std::int32_t count = 0;
  GLOG_CHECK(polygon.GetPointCount(&count));
  if (count < 3) return GLOG_TRACE(MAP_POLYGON_TOO_SMALL);
  return STATUS_OK;
}

// The index must name an existing polygon. So InsertPolygon with two polygons accepts indexes 0
// and 1 but not 2; adding at the end goes through AddPolygon.
Status CheckIndex(GMapRegion& region, std::int32_t index) {
  const GMapPolygons* polygons = nullptr;
  GLOG_CHECK(region.GetPolygons(&polygons));
  if (index < 0 || index >= static_cast<std::int32_t>(polygons->size())) return GLOG_TRACE(MAP_BAD_POLYGON_INDEX);
  return STATUS_OK;
}

}  // namespace

Status GMapArea::AddPolygon(const GPoly& polygon) {
  MAP_AREA_ATTACHED();
  GLOG_CHECK(CheckPolygon(polygon));
  GLOG_CHECK(region_->AddPolygon(polygon));
  return STATUS_OK;
}

Status GMapArea::InsertPolygon(std::int32_t index, const GPoly& polygon) {
  MAP_AREA_ATTACHED();
  GLOG_CHECK(CheckPolygon(polygon));
  GLOG_CHECK(CheckIndex(*region_, index));
  GLOG_CHECK(region_->InsertPolygon(index, polygon));
  return STATUS_OK;
}

Status GMapArea::RemovePolygon(std::int32_t index) {
  MAP_AREA_ATTACHED();
  GLOG_CHECK(CheckIndex(*region_, index));
  GLOG_CHECK(region_->RemovePolygon(index));
  return STATUS_OK;
}

// Fills a new GPoly through CopyFrom from the region's polygon. *copy is set only after that
// succeeds.
Status GMapArea::GetPolygon(std::int32_t index, std::shared_ptr<GPoly>* copy) {
  MAP_AREA_ATTACHED();
  GLOG_CHECK(CheckIndex(*region_, index));
  const GMapPolygons* polygons = nullptr;
  GLOG_CHECK(region_->GetPolygons(&polygons));
  auto poly = std::make_shared<GPoly>();
  GLOG_CHECK(poly->CopyFrom(*(*polygons)[static_cast<std::size_t>(index)]));
  *copy = std::move(poly);
  return STATUS_OK;
}

Status GMapArea::GetPolygonCount(std::int32_t* count) {
  MAP_AREA_ATTACHED();
  const GMapPolygons* polygons = nullptr;
  GLOG_CHECK(region_->GetPolygons(&polygons));
  *count = static_cast<std::int32_t>(polygons->size());
  return STATUS_OK;
}

// The visitor sets *stop to end the walk early. A visitor error ends the walk and is returned
// traced.
Status GMapArea::ForEachPolygon(const GMapPolygonVisitor& visitor, bool* stop) {
  MAP_AREA_ATTACHED();
  *stop = false;
  const GMapPolygons* polygons = nullptr;
  GLOG_CHECK(region_->GetPolygons(&polygons));
  for (const auto& poly : *polygons) {
    GLOG_CHECK(visitor(*poly, stop));
    if (*stop) break;
  }
  return STATUS_OK;
}

// Goes through CreateClone, which this class refuses with STATUS_NOT_SUPPORTED.
Status GMapArea::Clone(std::shared_ptr<GMapArea>* out) {
  GLOG_CHECK(CreateClone(out));
  return STATUS_OK;
}
Status GMapArea::CreateClone(std::shared_ptr<GMapArea>*) { return GLOG_TRACE(STATUS_NOT_SUPPORTED); }

Status GMapArea::Contains(const GPoint& point, std::int32_t mode, bool* inside) {
  MAP_AREA_ATTACHED();
  const GMapPolygons* polygons = nullptr;
  GLOG_CHECK(region_->GetPolygons(&polygons));
  GLOG_CHECK(GMap_PolygonsContain(*polygons, point, mode, inside));
  return STATUS_OK;
}
