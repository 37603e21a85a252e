/*
 * Default bodies for GMap's non-abstract operations. CloneMap goes through Duplicate, GetKind
 * reports 2, and the reserved slots return traced errors.
 */
#include "Map/map.h"

#include "Log/log.h"
#include "Map/mapfmt.h"

Status GMap::CloneMap(std::shared_ptr<GMap>* out) {
  GLOG_CHECK(Duplicate(out));
  return STATUS_OK;
}
Status GMap::Reserved0() { return GLOG_TRACE(MAP_RESERVED_OPERATION); }
Status GMap::GetKind(std::int32_t* kind) {
  if (kind == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *kind = 2;
  return STATUS_OK;
}
Status GMap::Reserved1() { return GLOG_TRACE(STATUS_NOT_SUPPORTED); }
Status GMap::Reserved2() { return GLOG_TRACE(STATUS_NOT_SUPPORTED); }
Status GMap::Reserved3() { return GLOG_TRACE(STATUS_NOT_SUPPORTED); }
