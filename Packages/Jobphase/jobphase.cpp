/*
 * Splits one job gauge among weighted phases. Init binds a GJobStatusBase and reserves room for
 * the phases. AddPhase and AddCountedPhase append entries until the first Start seals the list,
 * and each Start pops the previous phase's range and pushes the new phase's share. The shared Impl
 * keeps the entries, the running index and, for a counted phase, the expected and taken steps.
 * StepPhase and the two count reports read these only after RequireCountedRunning passes, and
 * Clear or the destructor returns the object to not initialised.
 */
#include "Jobphase/jobphase.h"

#include <new>
#include <vector>

#include "Log/log.h"
#include "Orbis/orbisjob.h"

struct GJobPhases::Impl {
  struct Entry {
    bool started = false;
    bool counted = false;
    std::uint32_t weight = 0;
    // Only counted phases carry a message kind for their reports; uncounted ones keep 0.
    int messageKind = 0;
  };
  bool initialised = false;
  bool sealed = false;
  GJobStatusBase* job = nullptr;
  unsigned capacity = 0;
  // expected and steps belong to the running counted phase; Start resets them only when it starts
  // a counted one.
  unsigned expected = 0;
  unsigned steps = 0;
  // Index of the phase whose range is pushed on the job status, or -1 when none is; it is set only
  // after Start's bounds check, so indexing phases with it stays in range.
  int running = -1;
  std::vector<Entry> phases;

  void Reset() {
    initialised = false;
    sealed = false;
    job = nullptr;
    capacity = 0;
    expected = 0;
    steps = 0;
    running = -1;
    phases.clear();
    // Reset also gives back the reserved storage, so a later Init reserves afresh.
    phases.shrink_to_fit();
  }
};

GJobPhases::GJobPhases() {
  impl_.reset(new (std::nothrow) Impl);
  if (!impl_) (void)GLOG_TRACE(STATUS_NO_MEMORY);
}

GJobPhases::~GJobPhases() {
  // Clear runs only when initialised, since on a fresh or cleared object it would just trace
  // JOBPHASE_NOT_INITIALISED.
  if (impl_ && impl_->initialised) {
    const Status st = Clear();
    if (st != STATUS_OK) (void)GLOG_TRACE(st);
  }
}

Status GJobPhases::Init(GJobStatusBase* jobStatus, unsigned maxPhases) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  Status st = STATUS_OK;
  if (jobStatus == nullptr) {
    st = JOBPHASE_NO_JOB_STATUS;
  } else if (maxPhases == 0) {
    st = JOBPHASE_NO_PHASES;
  } else if (impl_->initialised) {
    st = JOBPHASE_INITIALISED;
  }
  if (st == STATUS_OK) {
    try {
      impl_->phases.reserve(maxPhases);
    } catch (const std::bad_alloc&) {
      st = STATUS_NO_MEMORY;
    }
  }
  if (st != STATUS_OK) {
    // Even a second Init leaves the object cleared, as the caller cannot trust its phases now.
    impl_->Reset();
    return GLOG_TRACE(st);
  }
  impl_->initialised = true;
  impl_->job = jobStatus;
  impl_->capacity = maxPhases;
  return STATUS_OK;
}

Status GJobPhases::AddPhase(unsigned weight, int* index) { return AddCountedPhase(-1, weight, index); }

Status GJobPhases::AddCountedPhase(int messageKind, unsigned weight, int* index) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (!impl_->initialised) return GLOG_TRACE(JOBPHASE_NOT_INITIALISED);
  if (impl_->sealed) return GLOG_TRACE(JOBPHASE_SEALED);
  // Checking against capacity keeps push_back inside the storage Init reserved, so adding does not
  // reallocate.
  if (impl_->phases.size() == impl_->capacity) return GLOG_TRACE(JOBPHASE_TOO_MANY);
  if (weight == 0) return GLOG_TRACE(JOBPHASE_ZERO_WEIGHT);
  Impl::Entry e;
  // A negative messageKind, such as the -1 that AddPhase passes, marks an uncounted phase.
  e.counted = messageKind >= 0;
  e.weight = weight;
  e.messageKind = e.counted ? messageKind : 0;
  impl_->phases.push_back(e);  // room was reserved by Init
  if (index != nullptr) *index = static_cast<int>(impl_->phases.size() - 1);
  return STATUS_OK;
}

Status GJobPhases::StartPhase(int index) { return Start(index, false, 0); }

Status GJobPhases::StartCountedPhase(int index, unsigned expectedSteps) { return Start(index, true, expectedSteps); }

Status GJobPhases::Start(int index, bool counted, unsigned expectedSteps) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (!impl_->initialised) return GLOG_TRACE(JOBPHASE_NOT_INITIALISED);
  if (index < 0 || static_cast<std::size_t>(index) >= impl_->phases.size()) return GLOG_TRACE(JOBPHASE_BAD_INDEX);
  Impl::Entry& e = impl_->phases[static_cast<std::size_t>(index)];
  if (e.started) return GLOG_TRACE(JOBPHASE_STARTED_BEFORE);
  if (counted && !e.counted) return GLOG_TRACE(JOBPHASE_NOT_COUNTED);
  if (!counted && e.counted) return GLOG_TRACE(JOBPHASE_COUNTED);
  // Sealing happens once the arguments pass and before any range call, so even a Start whose
  // PushRange fails stops further adding.
  impl_->sealed = true;
  if (impl_->running >= 0) {
    const Status st = impl_->job->PopRange();
    if (st != STATUS_OK) return GLOG_TRACE(st);
    impl_->running = -1;
  }
  // Shares follow start order, not index order: with weights 1 and 3 (sum 4), starting index 1
  // first gives 0..75, and starting index 0 afterwards gives 75..100.
  double sum = 0.0, before = 0.0;
  for (const Impl::Entry& p : impl_->phases) {
    sum += p.weight;
    if (p.started) before += p.weight;
  }
  // Truncation keeps the ranges adjacent: weights 1, 1, 1 give 0..33, 33..66 and 66..100, and the
  // last one reaches 100 because 3/3*100 is exact.
  const auto lo = static_cast<std::uint32_t>(before / sum * 100.0);
  const auto hi = static_cast<std::uint32_t>((before + e.weight) / sum * 100.0);
  const Status st = impl_->job->PushRange(lo, hi);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  impl_->running = index;
  e.started = true;
  if (counted) {
    impl_->expected = expectedSteps;
    impl_->steps = 0;
  }
  return STATUS_OK;
}

Status GJobPhases::EndPhase() {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (!impl_->initialised) return GLOG_TRACE(JOBPHASE_NOT_INITIALISED);
  if (impl_->running < 0) return GLOG_TRACE(JOBPHASE_NOT_RUNNING);
  const Status st = impl_->job->PopRange();
  if (st != STATUS_OK) return GLOG_TRACE(st);
  impl_->running = -1;
  return STATUS_OK;
}

Status GJobPhases::RequireCountedRunning() const {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (!impl_->initialised) return GLOG_TRACE(JOBPHASE_NOT_INITIALISED);
  if (impl_->running < 0) return GLOG_TRACE(JOBPHASE_NOT_RUNNING);
  if (!impl_->phases[static_cast<std::size_t>(impl_->running)].counted) return GLOG_TRACE(JOBPHASE_NOT_COUNTED);
  return STATUS_OK;
}

Status GJobPhases::StepPhase() {
  GLOG_CHECK(RequireCountedRunning());
  ++impl_->steps;
  // Past the expected count the gauge holds at 100, and with expected 0 the first step gives 100
  // without dividing by zero. With expected 4, steps 1, 4 and 5 give 25, 100 and 100.
  const int percent = impl_->expected < impl_->steps
                          ? 100
                          : static_cast<int>(static_cast<double>(impl_->steps) / impl_->expected * 100.0);
  const Status st =
      impl_->job->ReportStep(impl_->phases[static_cast<std::size_t>(impl_->running)].messageKind, percent);
  // Cancellation is handed back without GLOG_TRACE, so the caller can stop the job on it.
  return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
}

Status GJobPhases::ReportCountInPhase(int done) {
  GLOG_CHECK(RequireCountedRunning());
  const Status st = impl_->job->ReportCount(impl_->phases[static_cast<std::size_t>(impl_->running)].messageKind,
                                            done, impl_->expected);
  return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
}

Status GJobPhases::ReportNamedCountInPhase(const std::string& name, int done) {
  GLOG_CHECK(RequireCountedRunning());
  const Status st = impl_->job->ReportNamedCount(
      impl_->phases[static_cast<std::size_t>(impl_->running)].messageKind, name, done, impl_->expected);
  return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
}

Status GJobPhases::Clear() {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (!impl_->initialised) return GLOG_TRACE(JOBPHASE_NOT_INITIALISED);
  // The range that Start pushed is popped before the state is dropped, so it is not left on the
  // job status.
  if (impl_->running >= 0) GLOG_CHECK(EndPhase());
  impl_->Reset();
  return STATUS_OK;
}
