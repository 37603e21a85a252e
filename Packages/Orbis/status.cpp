// The progress sink: engine jobs report through the registered job-status object, if any.
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisjob.h"

namespace {

// What a job object answered. The job may have let windows read the table while a change is
// half made: whatever they kept from it is stale once the change goes on. A cancel (2) passes
// untraced; any other failure is traced here.
Status Pass(Status st) {
  GOrbis_NoteChange();
  if (st == STATUS_OK || st == STATUS_CANCELLED) return st;
  return GLOG_TRACE(st);
}

}  // namespace

Status GOrbis_ReportTick() {
  GJobStatusBase* job = GOrbis_GetStatusObject();
  return job == nullptr ? STATUS_OK : Pass(job->Tick(ORBIS_TICK_EVERY));
}

Status GOrbis_ShowGauge(bool show) {
  GJobStatusBase* job = GOrbis_GetStatusObject();
  return job == nullptr ? STATUS_OK : Pass(job->ShowGauge(show));
}

Status GOrbis_DisableCancel(bool disable) {
  GJobStatusBase* job = GOrbis_GetStatusObject();
  return job == nullptr ? STATUS_OK : Pass(job->DisableCancel(disable));
}

Status GOrbis_PushProgressRange(std::uint32_t low, std::uint32_t high) {
  GJobStatusBase* job = GOrbis_GetStatusObject();
  return job == nullptr ? STATUS_OK : Pass(job->PushRange(low, high));
}

Status GOrbis_PopProgressRange() {
  GJobStatusBase* job = GOrbis_GetStatusObject();
  return job == nullptr ? STATUS_OK : Pass(job->PopRange());
}

Status GOrbis_ReportStep(std::int32_t kind) { return GOrbis_ReportStepPercent(kind, 0); }

Status GOrbis_ReportStepPercent(std::int32_t kind, std::int32_t percent) {
  GJobStatusBase* job = GOrbis_GetStatusObject();
  return job == nullptr ? STATUS_OK : Pass(job->ReportStep(kind, percent));
}

Status GOrbis_ReportCount(std::int32_t kind, std::int32_t done, std::uint32_t total) {
  GJobStatusBase* job = GOrbis_GetStatusObject();
  return job == nullptr ? STATUS_OK : Pass(job->ReportCount(kind, done, total));
}

Status GOrbis_ReportStepValues(std::int32_t kind, std::string_view name, std::int32_t done, std::uint32_t total) {
  GJobStatusBase* job = GOrbis_GetStatusObject();
  if (job == nullptr) return STATUS_OK;
  try {
    return Pass(job->ReportNamedCount(kind, std::string(name), done, total));
  }
  GLOG_CATCH_ALL
}

Status GOrbis_ReportStepText(std::int32_t kind, std::string_view text, std::int32_t percent) {
  GJobStatusBase* job = GOrbis_GetStatusObject();
  if (job == nullptr) return STATUS_OK;
  try {
    return Pass(job->ReportStepText(kind, std::string(text), percent));
  }
  GLOG_CATCH_ALL
}

Status GOrbis_ReportTwoTexts(std::int32_t kind, std::string_view first, std::string_view second,
                             std::int32_t percent) {
  GJobStatusBase* job = GOrbis_GetStatusObject();
  if (job == nullptr) return STATUS_OK;
  try {
    const std::array<std::string, 2> texts{std::string(first), std::string(second)};
    return Pass(job->ReportTwoTexts(kind, texts, percent));
  }
  GLOG_CATCH_ALL
}
