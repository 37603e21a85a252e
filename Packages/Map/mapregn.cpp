/*
 * Represents one entry of a map as a GMapRegion: either a point with a centre and size, or an area
 * whose outline is read from its own component of the map subfile when the object is attached. The
 * object keeps copies of the record's values; each edit goes through the owning GMapGroup first
 * and updates the copies only after that succeeds. Outline edits build a new polygon list and hand
 * it to SavePolygons, which writes the outline component and the entry's rectangle. GetArea and
 * GetCity hand out one shared view object per kind through weak references.
 */
#include <cmath>

#include "Log/log.h"
#include "Map/orbismap.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbismaps.h"

namespace {

Status BadKind() { return GLOG_TRACE(MAP_WRONG_REGION_KIND); }

}  // namespace

Status GMapRegion::CheckAttached() const { return attached_ ? STATUS_OK : GLOG_TRACE(STATUS_NOT_INITIALISED); }

Status GMapRegion::Clone(std::shared_ptr<GMapRegion>* out) {
  GLOG_CHECK(CreateClone(out));
  return STATUS_OK;
}
Status GMapRegion::CreateClone(std::shared_ptr<GMapRegion>*) { return GLOG_TRACE(STATUS_NOT_SUPPORTED); }

Status GMapRegion::Attach(const std::shared_ptr<GMapGroup>& owner, const MapEntryRecord& record, std::int32_t key) {
  if (attached_ || owner == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // A point record must have a degenerate rectangle. An area with value 0 has no outline, so no
  // polygons and the default rectangle; otherwise its outline component is read and each decoded
  // part becomes a polygon.
  if (record.kind == MAP_KIND_POINT) {
    if (record.rect.Left() != record.rect.Right() || record.rect.Top() != record.rect.Bottom())
      return GLOG_TRACE(STATUS_FAILURE);
    kind_ = KIND_POINT;
    point_ = GPoint(record.rect.Left(), record.rect.Top());
    size_ = record.value;
    rect_ = GRect(point_, point_);
  } else {
    kind_ = KIND_AREA;
    if (record.value < 0) return GLOG_TRACE(STATUS_FAILURE);
    outline_ = record.value;
    if (outline_ != 0) {
      rect_ = record.rect;
      TableContext* ctx = nullptr;
      std::int32_t dimension = 0;
      GLOG_CHECK(owner->GetTable(&ctx, &dimension));
      NodexComponent c;
      GLOG_CHECK(GNodex_ReadComponent(GOrbis_GetContextFile(ctx), MAP_SUBFILE, outline_, &c));
      MapOutline outline;
      GLOG_CHECK(GMap_DecodeOutline(c, &outline));
      polygons_.reserve(outline.parts.size());
      for (auto& part : outline.parts) polygons_.push_back(std::make_shared<GPoly>(std::move(part)));
    }
  }
  label_ = record.label;
  key_ = key;
  owner_ = owner;
  attached_ = true;
  return STATUS_OK;
}

// Only areas have an area view and only points a city view; the view is made once and reused while
// any caller holds it.
Status GMapRegion::GetArea(std::shared_ptr<GMapArea>* out) {
  GLOG_CHECK(CheckAttached());
  if (kind_ != KIND_AREA) return BadKind();
  if ((*out = area_.lock()) != nullptr) return STATUS_OK;
  auto area = std::make_shared<GMapArea>();
  GLOG_CHECK(area->Attach(shared_from_this()));
  area_ = area;
  *out = std::move(area);
  return STATUS_OK;
}

Status GMapRegion::GetCity(std::shared_ptr<GMapCity>* out) {
  GLOG_CHECK(CheckAttached());
  if (kind_ != KIND_POINT) return BadKind();
  if ((*out = city_.lock()) != nullptr) return STATUS_OK;
  auto city = std::make_shared<GMapCity>();
  GLOG_CHECK(city->Attach(shared_from_this()));
  city_ = city;
  *out = std::move(city);
  return STATUS_OK;
}

Status GMapRegion::GetLabel(GPoint* out) {
  GLOG_CHECK(CheckAttached());
  *out = label_;
  return STATUS_OK;
}

Status GMapRegion::GetKind(std::int32_t* kind) {
  GLOG_CHECK(CheckAttached());
  *kind = kind_;
  return STATUS_OK;
}

Status GMapRegion::SetLabel(const GPoint& point) {
  GLOG_CHECK(CheckAttached());
  GLOG_CHECK(owner_->SetEntryLabel(key_, point));
  label_ = point;
  return STATUS_OK;
}

Status GMapRegion::GetRectangle(GRect* out) {
  GLOG_CHECK(CheckAttached());
  *out = rect_;
  return STATUS_OK;
}

// Writes the polygons as the outline (or empties it) and only then keeps them.
Status GMapRegion::SavePolygons(GMapPolygons polygons) {
  TableContext* ctx = nullptr;
  std::int32_t dimension = 0;
  GLOG_CHECK(owner_->GetTable(&ctx, &dimension));
  // Writability is checked first, so a read-only table changes neither the file nor this object.
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  if (!polygons.empty()) {
    MapOutline outline;
    for (const auto& poly : polygons) outline.parts.push_back(poly->Points());
    NodexComponent c;
    GRect bounds;
    GLOG_CHECK(GMap_EncodeOutline(outline, &c, &bounds));
    // An existing outline component is overwritten in place; a first outline is appended and its
    // number stored in the entry.
    if (outline_ != 0) {
      GLOG_CHECK(GNodex_WriteComponent(GOrbis_GetContextFile(ctx), MAP_SUBFILE, outline_, c));
    } else {
      std::int32_t component = 0;
      GLOG_CHECK(GNodex_AppendComponent(GOrbis_GetContextFile(ctx), MAP_SUBFILE, c, &component));
      GLOG_CHECK(owner_->SetEntryComponent(key_, component));
      outline_ = component;
    }
    polygons_ = std::move(polygons);
    // The entry's rectangle becomes the bounds computed while encoding, which also updates the
    // group rectangle.
    GLOG_CHECK(owner_->SetEntryRectangle(key_, bounds));
    rect_ = bounds;
    return STATUS_OK;
  }
  if (outline_ != 0) {
    NodexComponent empty;
    GLOG_CHECK(GMap_MakeEmptyComponent(&empty));
    // The entry is set to no outline before the old component is emptied, so a failure of that
    // step leaves the component intact.
    GLOG_CHECK(owner_->SetEntryComponent(key_, 0));
    const std::int32_t old = outline_;
    outline_ = 0;
    GLOG_CHECK(GNodex_WriteComponent(GOrbis_GetContextFile(ctx), MAP_SUBFILE, old, empty));
  }
  polygons_.clear();
  return STATUS_OK;
}

Status GMapRegion::AddPolygon(const GPoly& polygon) {
  GLOG_CHECK(CheckAttached());
  // The list copy shares the polygon objects; it replaces polygons_ only through SavePolygons, and
  // the given polygon is copied so the caller keeps its own.
  GMapPolygons next = polygons_;
  auto copy = std::make_shared<GPoly>();
  GLOG_CHECK(copy->CopyFrom(polygon));
  next.push_back(std::move(copy));
  GLOG_CHECK(SavePolygons(std::move(next)));
  return STATUS_OK;
}

Status GMapRegion::InsertPolygon(std::int32_t index, const GPoly& polygon) {
  GLOG_CHECK(CheckAttached());
  // index may equal the count, which appends.
  if (index < 0 || index > static_cast<std::int32_t>(polygons_.size())) return GLOG_TRACE(MAP_BAD_POLYGON_INDEX);
  GMapPolygons next = polygons_;
  auto copy = std::make_shared<GPoly>();
  GLOG_CHECK(copy->CopyFrom(polygon));
  next.insert(next.begin() + index, std::move(copy));
  GLOG_CHECK(SavePolygons(std::move(next)));
  return STATUS_OK;
}

Status GMapRegion::RemovePolygon(std::int32_t index) {
  GLOG_CHECK(CheckAttached());
  if (index < 0 || index >= static_cast<std::int32_t>(polygons_.size())) return GLOG_TRACE(MAP_BAD_POLYGON_INDEX);
  GMapPolygons next = polygons_;
  next.erase(next.begin() + index);
  // Removing the last polygon leaves an empty list, which empties the outline.
  GLOG_CHECK(SavePolygons(std::move(next)));
  return STATUS_OK;
}

Status GMapRegion::GetPolygons(const GMapPolygons** out) {
  GLOG_CHECK(CheckAttached());
  *out = &polygons_;
  return STATUS_OK;
}

Status GMapRegion::GetPoint(GPoint* point, std::int32_t* size) {
  GLOG_CHECK(CheckAttached());
  // Either output may be null.
  if (point != nullptr) *point = point_;
  if (size != nullptr) *size = size_;
  return STATUS_OK;
}

Status GMapRegion::SetPoint(const GPoint& point) {
  GLOG_CHECK(CheckAttached());
  GLOG_CHECK(owner_->SetPointPosition(key_, point));
  point_ = point;
  rect_ = GRect(point, point);
  GLOG_CHECK(owner_->SetEntryRectangle(key_, rect_));
  return STATUS_OK;
}

Status GMapRegion::SetSize(std::int32_t size) {
  GLOG_CHECK(CheckAttached());
  GLOG_CHECK(owner_->SetPointSize(key_, size));
  size_ = size;
  rect_ = GRect(point_, point_);
  GLOG_CHECK(owner_->SetEntryRectangle(key_, rect_));
  return STATUS_OK;
}

// Inside when the Euclidean distance from the centre is at most size, read as unsigned. Example:
// centre (0,0) and size 5 hold (3,4), at distance 5, but not (4,4), at about 5.66.
bool GMap_CityContains(const GPoint& centre, std::int32_t size, const GPoint& point) {
  const double dx = static_cast<double>(point.GetX()) - centre.GetX();
  const double dy = static_cast<double>(point.GetY()) - centre.GetY();
  return std::sqrt(dx * dx + dy * dy) <= static_cast<double>(static_cast<std::uint32_t>(size));
}

Status GMapRegion::Contains(const GPoint& point, std::int32_t mode, bool* inside) {
  GLOG_CHECK(CheckAttached());
  *inside = false;
  if (kind_ == KIND_POINT) {
    *inside = GMap_CityContains(point_, size_, point);
    return STATUS_OK;
  }
  if (kind_ != KIND_AREA) return GLOG_TRACE(STATUS_FAILURE);
  // An area tests its rectangle first and only then its polygons with the given mode.
  bool inRect = false;
  GLOG_CHECK(rect_.Contains(point, &inRect));
  if (!inRect) return STATUS_OK;
  GLOG_CHECK(GMap_PolygonsContain(polygons_, point, mode, inside));
  return STATUS_OK;
}
