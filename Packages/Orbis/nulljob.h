// A job status that shows nothing and never cancels: for engine and print jobs run where no one
// watches the progress (benchmarks, tests). Override a report to count or to cancel.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Orbis/orbisjob.h"

class GNullJobStatus : public GJobStatusBase {
 public:
  Status PushRange(std::uint32_t, std::uint32_t) override { return STATUS_OK; }
  Status PopRange() override { return STATUS_OK; }
  Status ReportStep(std::int32_t, std::int32_t) override { return STATUS_OK; }
  Status ReportStepText(std::int32_t, const std::string&, std::int32_t) override { return STATUS_OK; }
  Status ReportTwoTexts(std::int32_t, const std::array<std::string, 2>&, std::int32_t) override { return STATUS_OK; }
  Status ReportNamedCount(std::int32_t, const std::string&, std::int32_t, std::uint32_t) override { return STATUS_OK; }
  Status ReportCount(std::int32_t, std::int32_t, std::uint32_t) override { return STATUS_OK; }
  Status Tick(std::int32_t) override { return STATUS_OK; }
  Status ShowGauge(bool) override { return STATUS_OK; }
  Status DisableCancel(bool) override { return STATUS_OK; }
};
