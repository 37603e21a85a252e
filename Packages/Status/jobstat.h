// The job status: how long jobs report progress to the user and learn that the user cancelled.
//
// A job (a command's long work, the engine's group calculation, printing) runs on the one
// user-interface thread: Begin, then reports and ticks, each checked for 2 (cancelled), then End
// (also after a failure or a cancel). Every report pumps the pending events, so the program keeps
// painting and the Cancel button of the status window can be pressed; once the user confirmed
// Cancel, every later report and tick of that job answers 2.
//
// Percentages can be nested: PushRange(lo, hi) maps 0..100 of the following reports onto lo..hi
// of the current range, up to five levels, so every part of a job reports 0..100 and the gauge
// moves once across the whole job. Begin and End leave the ranges as they are; a job pops what it
// pushed.
//
// The window itself is not this package's: GJobStatus drives a GStatusWindow made by the factory
// the user interface installs (GJobStatus_SetWindowFactory). Without a factory Begin fails
// with 5000. Tests install a recording window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Langm/fmt.h"
#include "Log/status.h"
#include "Orbis/orbisjob.h"

inline constexpr Status STATUS_JOB_BAD_KIND = 5850;       // the report does not take this kind
inline constexpr Status STATUS_JOB_NOT_RUNNING = 5851;
inline constexpr Status STATUS_JOB_RUNNING = 5852;
inline constexpr Status STATUS_JOB_NO_RANGE = 5853;
inline constexpr Status STATUS_JOB_TOO_MANY_RANGES = 5854;
inline constexpr Status STATUS_JOB_BAD_RANGE = 5855;

inline constexpr int GJOB_MAX_RANGES = 5;
// The controls of the status window (template 5850).
inline constexpr int GJOB_CONTROL_GAUGE = 5851;
inline constexpr int GJOB_CONTROL_MESSAGE = 5852;
inline constexpr int GJOB_CONTROL_TICKER = 5853;
// Texts of the Cancel handling.
inline constexpr TextId GJOB_TEXT_CONFIRM_CANCEL{5877};
inline constexpr TextId GJOB_TEXT_CANCELLING{5878};
inline constexpr TextId GJOB_TEXT_CANNOT_CANCEL{5879};

// The status window of one job, as the job status drives it.
class GStatusWindow {
 public:
  virtual ~GStatusWindow() = default;
  // The message line; the window is updated at once.
  virtual void SetMessage(const std::string& text) = 0;
  // The ticker line.
  virtual void SetTicker(const std::string& dots) = 0;
  // The gauge's percentage; its failure (5000) is the report's.
  [[nodiscard]] virtual Status SetGauge(int percent) = 0;
  virtual void ShowGauge(bool show) = 0;
  virtual void EnableCancel(bool enable) = 0;
  // True once the user pressed Cancel and confirmed.
  virtual bool IsCancelled() const = 0;
  // Handles every pending event of the thread.
  virtual void Pump() = 0;
};

// Makes the status window of a new job (disabling the main window while it lives); null with a
// traced status when it cannot be made.
using GStatusWindowFactory = std::function<std::unique_ptr<GStatusWindow>(Status* failure)>;
GStatusWindowFactory GJobStatus_SetWindowFactory(GStatusWindowFactory factory);

// The record of ReportRecord: seven numbers handed to the text in order.
using GJobRecord = std::array<std::int32_t, 7>;

class GJobStatus : public GJobStatusBase {
 public:
  GJobStatus();
  ~GJobStatus() override;
  GJobStatus(const GJobStatus&) = delete;
  GJobStatus& operator=(const GJobStatus&) = delete;

  [[nodiscard]] Status Tick(std::int32_t every) override;
  [[nodiscard]] Status ClearTicker();
  [[nodiscard]] Status End();
  [[nodiscard]] Status ShowGauge(bool show) override;
  [[nodiscard]] Status DisableCancel(bool disable) override;
  [[nodiscard]] Status Begin(bool showGauge);
  [[nodiscard]] Status PopRange() override;
  [[nodiscard]] Status PushRange(std::uint32_t low, std::uint32_t high) override;
  [[nodiscard]] Status ReportValue(std::int32_t kind, std::int32_t value, std::int32_t percent);
  [[nodiscard]] Status ReportStepText(std::int32_t kind, const std::string& text, std::int32_t percent) override;
  [[nodiscard]] Status ReportTwoTexts(std::int32_t kind, const std::array<std::string, 2>& texts,
                                      std::int32_t percent) override;
  [[nodiscard]] Status ReportRecord(std::int32_t kind, const GJobRecord& record, std::int32_t percent);
  [[nodiscard]] Status ReportNamedCount(std::int32_t kind, const std::string& name, std::int32_t done,
                                        std::uint32_t total) override;
  [[nodiscard]] Status ReportPageCopy(std::int32_t kind, std::int32_t page, std::int32_t lastPage, bool collate,
                                      std::int32_t copy, std::int32_t copies);
  [[nodiscard]] Status ReportCount(std::int32_t kind, std::int32_t done, std::uint32_t total) override;
  [[nodiscard]] Status ReportStep(std::int32_t kind, std::int32_t percent) override;

  // For the test channel and tests: whether a job runs, the range depth and the gauge position
  // a report of percent would give now.
  bool IsRunning() const;
  int Depth() const;
  int GaugeFor(int percent) const;

 private:
  struct Impl;
  [[nodiscard]] Status Report(TextId id, const GFmtArg* args, std::size_t count, int percent, bool moveGauge);
  std::unique_ptr<Impl> impl_;
};

// The text of a report kind for an operation; 0 when the operation does not take the kind.
enum class GJobReport { Step, Count, NamedCount, PageCopy, Record, TwoTexts, StepText, Value };
std::int32_t GJobStatus_TextOfKind(GJobReport report, std::int32_t kind);
// The ticker line after `count` ticks with the given interval (0..31 dots); false when the line
// does not change at this count.
bool GJobStatus_TickerDots(std::uint32_t count, std::int32_t every, std::string* dots);
