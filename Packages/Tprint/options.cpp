/*
 * Builds the default table print options and two helpers for a print job. The constructor adds the
 * nine table areas, sets margins 0 to 3 to 50 and sets the flag; the options are marked valid only
 * when every step succeeds, and BeginLayout and EndLayout refuse to work otherwise.
 * GTablePrintPhases divides a job's progress gauge among seven weighted phases: Start, then one
 * Next or NextCounted for each phase, with ReportCount inside counted phases, then Stop. Page
 * records hold one first item per level and a count, and can be created and cloned.
 */
#include "Kview/kview.h"
#include "Log/log.h"
#include "Tprint/tprint.h"

namespace {

// The areas of the printed table, in the order they are added.
constexpr PrintAreaRecord kTableAreas[] = {
    {5, 0, 8, 0, GAREA_ALIGN_LEFT, 1, 25},        {6, 0, 8, 0, GAREA_ALIGN_CENTRE, 1, 100},
    {7, 0x100, 8, 0, GAREA_ALIGN_LEFT, 1, 25},    {8, 0, 8, 0, GAREA_ALIGN_RIGHT, 1, 100},
    {13, 0, 8, 0, GAREA_ALIGN_RIGHT, 1, 25},      {9, 0, 8, 0, GAREA_ALIGN_CENTRE, 1, 100},
    {10, 0, 8, 0, GAREA_ALIGN_CENTRE, 1, 100},    {11, 0, 8, 0, GAREA_ALIGN_LEFT, 1, 100},
    {12, 0x200, 8, 0, GAREA_ALIGN_LEFT, 1, 100},
};
// Phase 0 takes 900 of the 984 weight units, which is 0 to 91 percent of the gauge. Each of the
// other six phases takes about one percent.
constexpr std::uint32_t kWeights[] = {900, 14, 14, 14, 14, 14, 14};
constexpr std::uint32_t kPhases = 7;

}  // namespace

GTablePrintOptions::GTablePrintOptions() {
  // Any failure here leaves tableValid_ unset, so the layout calls later fail.
  if (ValidOptions() != STATUS_OK) return;
  Status st = AddAreas(9, kTableAreas, 9);
  for (std::uint32_t margin = 0; margin < 4 && st == STATUS_OK; ++margin) st = SetMargin(margin, 50);
  if (st == STATUS_OK) st = SetFlag(true);
  if (st != STATUS_OK) {
    (void)GLOG_TRACE(st);
    return;
  }
  tableValid_ = true;
}

GTablePrintOptions::~GTablePrintOptions() = default;

// Clears *out first and passes back the status of CloneTablePrintOptions. *out is left null.
Status GTablePrintOptions::CloneOptions(GTableReportOptions** out) const {
  if (out != nullptr) *out = nullptr;
  GTablePrintOptions* copy = nullptr;
  return CloneTablePrintOptions(&copy);
}

Status GTablePrintOptions::CloneTablePrintOptions(GTablePrintOptions** out) const {
  if (out != nullptr) *out = nullptr;
  // Cloning is refused with STATUS_NOT_SUPPORTED.
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status GTablePrintOptions::BeginLayout(GViewModel* view) {
  if (!tableValid_) return GLOG_TRACE(STATUS_FAILURE);
  // The flag is cleared before BeginReport, so a failed BeginReport leaves no layout open. It is
  // set only after BeginReport succeeds.
  inLayout_ = false;
  GLOG_CHECK(BeginReport(view));
  inLayout_ = true;
  return STATUS_OK;
}

Status GTablePrintOptions::EndLayout() {
  if (!tableValid_) return GLOG_TRACE(STATUS_FAILURE);
  // EndLayout needs a matching BeginLayout that succeeded. The flag is cleared before EndReport,
  // so the layout counts as closed even when EndReport fails.
  if (!inLayout_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  inLayout_ = false;
  GLOG_CHECK(EndReport());
  return STATUS_OK;
}

Status GTprint_CreateTablePrintOptions(GTablePrintOptions** out) {
  // *out is null on any failure. The constructor's own failures still yield an object; they show
  // up later in BeginLayout.
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  try {
    *out = new GTablePrintOptions();
  } catch (...) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  return STATUS_OK;
}

// --- Phases ----------------------------------------------------------------------------------------

Status GTablePrintPhases::Start(GJobStatusBase* status) {
  // A second Start before Stop is refused.
  if (running_) return GLOG_TRACE(STATUS_FAILURE);
  if (status == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  status_ = status;
  running_ = true;
  pushed_ = false;
  next_ = 0;
  steps_ = 0;
  return STATUS_OK;
}

// Closes the previous phase's range and pushes the next phase's share of 0 to 100. Range bounds
// are cumulative weights times 100 over the weight sum: the second phase gets 900·100/984 = 91 to
// 914·100/984 = 92. Cancellation is passed back untraced, and more than seven phases fail.
Status GTablePrintPhases::Enter(std::uint64_t steps) {
  if (!running_) return GLOG_TRACE(STATUS_FAILURE);
  if (next_ >= static_cast<int>(kPhases)) return GLOG_TRACE(STATUS_INDEX_RANGE);
  if (pushed_) {
    pushed_ = false;
    const Status st = status_->PopRange();
    if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  }
  std::uint32_t sum = 0;
  std::uint32_t before = 0;
  for (std::uint32_t k = 0; k < kPhases; ++k) {
    if (static_cast<int>(k) < next_) before += kWeights[k];
    sum += kWeights[k];
  }
  const std::uint32_t low = before * 100 / sum;
  const std::uint32_t high = (before + kWeights[next_]) * 100 / sum;
  const Status st = status_->PushRange(low, high);
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  pushed_ = true;
  steps_ = steps;
  ++next_;
  return STATUS_OK;
}

Status GTablePrintPhases::Next() {
  GLOG_CHECK(Enter(1));
  // One step of one: the counted report of kind 0 ("step 1 of 1").
  const Status st = status_->ReportCount(0, 1, 1);
  return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
}

// The caller reports progress for a counted phase through ReportCount.
Status GTablePrintPhases::NextCounted(std::uint64_t steps) {
  GLOG_CHECK(Enter(steps));
  return STATUS_OK;
}

Status GTablePrintPhases::ReportCount(std::uint64_t done) {
  if (!running_ || !pushed_) return GLOG_TRACE(STATUS_FAILURE);
  // The gauge counts in 32 bits: large counts are scaled down together.
  std::uint64_t total = steps_;
  // For example, 5,000,000,000 steps become 4,882,812 after one division, and done is scaled the
  // same way so the ratio holds.
  while (total > 0x7FFFFFFFu) {
    total /= 1024;
    done /= 1024;
  }
  const Status st = status_->ReportCount(0, static_cast<std::int32_t>(done), static_cast<std::uint32_t>(total));
  return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
}

Status GTablePrintPhases::Stop() {
  if (!running_) return GLOG_TRACE(STATUS_FAILURE);
  // Running is cleared before the pop, so the phases stop even if the pop fails. A cancellation
  // from the pop counts as success.
  running_ = false;
  if (pushed_) {
    pushed_ = false;
    const Status st = status_->PopRange();
    if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

// --- Page records -----------------------------------------------------------------------------------

Status GTprint_CreatePageInfo(GTablePageInfo** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  try {
    *out = new GTablePageInfo();
  } catch (...) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  return STATUS_OK;
}

Status GTablePageInfo::Clone(GTablePageInfo** out) const {
  GLOG_CHECK(GTprint_CreatePageInfo(out));
  try {
    (*out)->firstItems = firstItems;
    (*out)->count = count;
  } catch (...) {
    // A copy that fails is deleted, so the caller gets either a full record or null.
    delete *out;
    *out = nullptr;
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  return STATUS_OK;
}
