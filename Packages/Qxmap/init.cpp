// Start and end of the map library.
#include "Log/log.h"
#include "Map/orbismap.h"
#include "Qxmap/qxmap.h"

namespace {

// Keeps one process-wide record of whether the map library has started. Init starts the engine and
// installs the map hooks only from the unstarted state, and exit stops the engine.
struct Library {
  std::int32_t count = 0;
  bool started = false;
};

Library& Lib() {
  static Library lib;
  return lib;
}

}  // namespace

Status GQxmap_Init() {
  Library& lib = Lib();
  // A second init before exit fails, so the count never goes above one.
  if (lib.count != 0 || lib.started) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GOrbis_StartEngineNoStatus());
  GMap_InstallEngineHooks();
  lib.started = true;
  ++lib.count;
  return STATUS_OK;
}

Status GQxmap_Exit() {
  Library& lib = Lib();
  if (!lib.started) return STATUS_OK;
  if (lib.count-- != 1) return GLOG_TRACE(STATUS_FAILURE);
  lib.started = false;
  GLOG_CHECK(GOrbis_StopEngine());
  return STATUS_OK;
}
