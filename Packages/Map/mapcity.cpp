/*
 * GMapCity is a point entry whose position and size are kept in the region given once to Attach.
 * Each method checks the attachment and forwards to the region. Contains asks GMap_CityContains
 * with the stored centre and size.
 */
#include "Log/log.h"
#include "Map/orbismap.h"

Status GMapCity::Attach(const std::shared_ptr<GMapRegion>& region) {
  if (attached_ || region == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  region_ = region;
  attached_ = true;
  return STATUS_OK;
}

#define MAP_CITY_ATTACHED() \
  if (!attached_) return GLOG_TRACE(STATUS_NOT_INITIALISED)

Status GMapCity::GetPosition(GPoint* out) {
  MAP_CITY_ATTACHED();
  // Passes nullptr for the part it does not want; GetSize does the same the other way round.
  GLOG_CHECK(region_->GetPoint(out, nullptr));
  return STATUS_OK;
}

Status GMapCity::GetSize(std::int32_t* out) {
  MAP_CITY_ATTACHED();
  GLOG_CHECK(region_->GetPoint(nullptr, out));
  return STATUS_OK;
}

Status GMapCity::SetPosition(const GPoint& point) {
  MAP_CITY_ATTACHED();
  GLOG_CHECK(region_->SetPoint(point));
  return STATUS_OK;
}

Status GMapCity::SetSize(std::int32_t size) {
  MAP_CITY_ATTACHED();
  // A size of zero is refused before the region is touched.
  if (size == 0) return GLOG_TRACE(MAP_CITY_SIZE_ZERO);
  GLOG_CHECK(region_->SetSize(size));
  return STATUS_OK;
}

Status GMapCity::Clone(std::shared_ptr<GMapCity>* out) {
  GLOG_CHECK(CreateClone(out));
  return STATUS_OK;
}
Status GMapCity::CreateClone(std::shared_ptr<GMapCity>*) { return GLOG_TRACE(STATUS_NOT_SUPPORTED); }

Status GMapCity::Contains(const GPoint& point, bool* inside) {
  MAP_CITY_ATTACHED();
  GPoint centre;
  std::int32_t size = 0;
  GLOG_CHECK(region_->GetPoint(&centre, &size));
  *inside = GMap_CityContains(centre, size, point);
  return STATUS_OK;
}
