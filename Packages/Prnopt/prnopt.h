// The choices of the last print dialog that a print job needs: collate, copies, the page range,
// print to file and selection only. The application owns one for the whole run, so the choices
// carry over from one job to the next. The print-job control reads it through GPrintJobOptions.
//
// Invariant kept by the callers: with the page-range flag set, 1 <= from <= to <= 65535 (the
// print dialog runner checks what the user typed).
#pragma once

#include <cstdint>
#include <memory>

#include "Log/status.h"
#include "band.h"

class GPrintJobDevice;

// What the print-job control reads.
class GPrintJobOptions {
 public:
  virtual ~GPrintJobOptions() = default;
  [[nodiscard]] virtual Status GetCollate(bool* out) const = 0;
  [[nodiscard]] virtual Status GetCopies(std::int32_t* out) const = 0;
  [[nodiscard]] virtual Status GetToPage(std::uint32_t* out) const = 0;
  [[nodiscard]] virtual Status GetFromPage(std::uint32_t* out) const = 0;
  [[nodiscard]] virtual Status GetPageRangeFlag(bool* out) const = 0;
};

inline constexpr Status STATUS_PRNOPT_NO_DEVICE = 9890;

class GPrintOptions : public GPrintJobOptions {
 public:
  GPrintOptions() = default;

  [[nodiscard]] Status GetCollate(bool* out) const override;
  [[nodiscard]] Status GetCopies(std::int32_t* out) const override;
  [[nodiscard]] Status GetToPage(std::uint32_t* out) const override;
  [[nodiscard]] Status GetFromPage(std::uint32_t* out) const override;
  [[nodiscard]] Status GetPageRangeFlag(bool* out) const override;
  [[nodiscard]] Status GetSelectionOnly(bool* out) const;
  [[nodiscard]] Status GetPrintToFile(bool* out) const;

  [[nodiscard]] Status SetCollate(bool value);
  [[nodiscard]] Status SetCopies(std::int32_t value);
  [[nodiscard]] Status SetPageRangeFlag(bool value);
  [[nodiscard]] Status SetPrintToFile(bool value);
  [[nodiscard]] Status SetSelectionOnly(bool value);
  // From = the lower bound, to = the upper bound, then the flag is set. An unbounded end fails
  // with 6811 and leaves the flag as it was.
  [[nodiscard]] Status SetPageRange(const BandRangeULong& range);

  // Runs the print dialog (Popdlg/popdlg.h) over these options: 0 with the device of the chosen
  // printer or file in *device (the caller's), 2 when the user cancelled, 9890 when the dialog
  // gave no device. With defaultPrinter nothing is shown and the options stay as they are.
  [[nodiscard]] Status RunPrintDialog(std::unique_ptr<GPrintJobDevice>* device, bool defaultPrinter);

 private:
  bool collate_ = false;
  bool pageRange_ = false;
  bool printToFile_ = false;
  bool selectionOnly_ = false;
  std::int32_t copies_ = 1;
  std::uint32_t toPage_ = 65535;
  std::uint32_t fromPage_ = 1;
};
