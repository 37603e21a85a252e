// Job phases: a long job made of a few phases of very different length shares one gauge.
//
// The job declares its phases with a weight each (Init, then AddPhase / AddCountedPhase) before it
// starts the first one; from then on the set is sealed. Starting a phase pushes its share of the
// gauge as a range on the job status, so the phase itself reports 0..100: with weights w0..wn-1
// and S their sum, phase k gets trunc(D / S * 100) .. trunc((D + wk) / S * 100), D being the sum of
// the weights of the phases started before it. Starting the next phase ends the running one; each
// phase runs at most once, and a phase never started leaves its share empty.
//
// A counted phase knows its number of steps and reports through the job status with its own
// message kind: StepPhase moves by one step, ReportCountInPhase and ReportNamedCountInPhase pass a
// count on as the job status's ReportCount and ReportNamedCount do (a count of a phase expecting 0
// steps leaves the gauge where it is, like any count of total 0).
//
// The job status (the program's GJobStatus, or any other GJobStatusBase in headless jobs) is not
// owned: it must outlive the phase object's last call. Every operation answers the job status's
// own statuses as they come (2 once the user cancelled).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Log/status.h"

class GJobStatusBase;

inline constexpr Status JOBPHASE_NO_JOB_STATUS = 5008;
inline constexpr Status JOBPHASE_NO_PHASES = 5856;
inline constexpr Status JOBPHASE_INITIALISED = 5857;
inline constexpr Status JOBPHASE_NOT_INITIALISED = 5858;
inline constexpr Status JOBPHASE_STARTED_BEFORE = 5859;
inline constexpr Status JOBPHASE_SEALED = 5860;
inline constexpr Status JOBPHASE_NOT_RUNNING = 5861;
inline constexpr Status JOBPHASE_NOT_COUNTED = 5862;
inline constexpr Status JOBPHASE_COUNTED = 5863;
inline constexpr Status JOBPHASE_ZERO_WEIGHT = 5864;
inline constexpr Status JOBPHASE_TOO_MANY = 5865;
inline constexpr Status JOBPHASE_BAD_INDEX = 5866;

class GJobPhases {
 public:
  GJobPhases();
  virtual ~GJobPhases();
  GJobPhases(const GJobPhases&) = delete;
  GJobPhases& operator=(const GJobPhases&) = delete;

  // Binds the job status and makes room for maxPhases phases. A failure leaves the object not
  // initialised.
  [[nodiscard]] Status Init(GJobStatusBase* jobStatus, unsigned maxPhases);
  // index receives 0, 1, 2 ... in the order of adding.
  [[nodiscard]] Status AddPhase(unsigned weight, int* index);
  [[nodiscard]] Status AddCountedPhase(int messageKind, unsigned weight, int* index);
  [[nodiscard]] Status StartPhase(int index);
  [[nodiscard]] Status StartCountedPhase(int index, unsigned expectedSteps);
  [[nodiscard]] virtual Status EndPhase();
  [[nodiscard]] virtual Status ReportNamedCountInPhase(const std::string& name, int done);
  [[nodiscard]] virtual Status ReportCountInPhase(int done);
  [[nodiscard]] virtual Status StepPhase();
  // Ends the running phase and forgets the phases; back to not initialised.
  [[nodiscard]] Status Clear();

 private:
  struct Impl;
  [[nodiscard]] Status Start(int index, bool counted, unsigned expectedSteps);
  [[nodiscard]] Status RequireCountedRunning() const;
  std::unique_ptr<Impl> impl_;
};
