// The engine's progress sink: where long engine jobs (group calculation, merging, reblocking,
// purging, writing extracts, validating) report their progress and learn that the user cancelled.
//
// The engine knows the job-status object only through this interface; the application registers
// its own object (GOrbis_StartEngine, GOrbis_SetStatusObject) and keeps it alive while it is
// registered. Every operation returns 2 when the user has cancelled the job: the engine job then
// stops and returns 2 itself (never traced). Without a registered object every report does nothing
// and answers 0.
//
// Message kinds name the texts the job window shows (kind 18: text 5850 with a dimension's name;
// kind 19: text 5892; kind 20: text 5851 with a dimension's name and a group code; kinds 23 and 24:
// texts 5894 and 5895 with an extract's label and two counts); the table of kinds is the
// job-status object's.
//
// One thread: the registration is process-wide and unguarded.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Log/status.h"

class GJobStatusBase {
 public:
  virtual ~GJobStatusBase() = default;

  // Maps the percentages of the following reports onto low..high percent of the current range.
  [[nodiscard]] virtual Status PushRange(std::uint32_t low, std::uint32_t high) = 0;
  [[nodiscard]] virtual Status PopRange() = 0;
  // The text of the kind; the gauge moves to percent (0 leaves it where it is).
  [[nodiscard]] virtual Status ReportStep(std::int32_t kind, std::int32_t percent) = 0;
  // The text of the kind formatted with one string.
  [[nodiscard]] virtual Status ReportStepText(std::int32_t kind, const std::string& text,
                                              std::int32_t percent) = 0;
  // The text of the kind formatted with two strings.
  [[nodiscard]] virtual Status ReportTwoTexts(std::int32_t kind, const std::array<std::string, 2>& texts,
                                              std::int32_t percent) = 0;
  // The text of the kind formatted with a name and two counts; the gauge at done * 100 / total.
  [[nodiscard]] virtual Status ReportNamedCount(std::int32_t kind, const std::string& name, std::int32_t done,
                                                std::uint32_t total) = 0;
  // The text of the kind formatted with the two counts; the gauge at done * 100 / total.
  [[nodiscard]] virtual Status ReportCount(std::int32_t kind, std::int32_t done, std::uint32_t total) = 0;
  // A sign of life for work of unknown length, shown every `every` calls.
  [[nodiscard]] virtual Status Tick(std::int32_t every) = 0;
  [[nodiscard]] virtual Status ShowGauge(bool show) = 0;
  [[nodiscard]] virtual Status DisableCancel(bool disable) = 0;
};

// The number of calls between two visible ticks of GOrbis_ReportTick.
inline constexpr std::int32_t ORBIS_TICK_EVERY = 1000;

// The engine-side reports. Each does nothing and answers 0 when no object is registered, and
// otherwise answers what the object answers (2 when the user cancelled). None of them traces 2.
[[nodiscard]] Status GOrbis_ReportTick();
[[nodiscard]] Status GOrbis_ShowGauge(bool show);
[[nodiscard]] Status GOrbis_DisableCancel(bool disable);
[[nodiscard]] Status GOrbis_PushProgressRange(std::uint32_t low, std::uint32_t high);
[[nodiscard]] Status GOrbis_PopProgressRange();
// ReportStep with percent 0.
[[nodiscard]] Status GOrbis_ReportStep(std::int32_t kind);
[[nodiscard]] Status GOrbis_ReportStepPercent(std::int32_t kind, std::int32_t percent);
[[nodiscard]] Status GOrbis_ReportCount(std::int32_t kind, std::int32_t done, std::uint32_t total);
// A name and two counts (kinds 23 and 24: an extract's label, done and total).
[[nodiscard]] Status GOrbis_ReportStepValues(std::int32_t kind, std::string_view name, std::int32_t done,
                                             std::uint32_t total);
[[nodiscard]] Status GOrbis_ReportStepText(std::int32_t kind, std::string_view text, std::int32_t percent);
[[nodiscard]] Status GOrbis_ReportTwoTexts(std::int32_t kind, std::string_view first, std::string_view second,
                                           std::int32_t percent);
