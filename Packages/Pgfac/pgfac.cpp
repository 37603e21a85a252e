/*
 * Keeps the base state of a page factory: a begun flag, a laid-out flag and the recorded job
 * status, moved by Begin, LayOut, EndLayout and End. Page methods are left to derived classes. A
 * failed check returns a traced status.
 */
#include "Pgfac/pgfac.h"

#include "Log/log.h"

GPageFactory::~GPageFactory() {
  if (begun_) {
    const Status st = GPageFactory::End();
    if (st != STATUS_OK) (void)GLOG_TRACE(st);
  }
}

Status GPageFactory::Begin() {
  // Resets the layout state even when already begun.
  laidOut_ = false;
  status_ = nullptr;
  begun_ = true;
  return STATUS_OK;
}

Status GPageFactory::LayOut(PtrWgdi& dc, GJobStatusBase* status) {
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (status == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (dc.IsEmpty()) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The status is recorded only after every check has passed.
  status_ = status;
  laidOut_ = true;
  return STATUS_OK;
}

Status GPageFactory::EndLayout() {
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (!laidOut_) return GLOG_TRACE(STATUS_PGFAC_NOT_LAID_OUT);
  laidOut_ = false;
  return STATUS_OK;
}

Status GPageFactory::GetJobStatus(GJobStatusBase** out) const {
  // The output pointer is checked before the state.
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (!laidOut_) return GLOG_TRACE(STATUS_PGFAC_NOT_LAID_OUT);
  *out = status_;
  return STATUS_OK;
}

Status GPageFactory::End() {
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  // The qualified call runs this class's EndLayout, not a derived override.
  if (laidOut_) GLOG_CHECK(GPageFactory::EndLayout());
  begun_ = false;
  laidOut_ = false;
  status_ = nullptr;
  return STATUS_OK;
}
