// The printers of the system and the device that prints a document on one of them.
//
// GPrintSystem is the seam to the print system: the program talks to CUPS through its API
// (GWx_CupsPrintSystem); tests install a fake with GWx_SetPrintSystem, so a test never reaches a
// print server. A printer's name goes to the API as data only, never through a shell or a command
// line.
//
// GWxPrinterDevice draws the document into a PDF file (the PDF device does the drawing) in a
// private folder made for it under the temporary folder, and hands the finished file to the print
// system at EndDoc. The print system makes the copies and collates them (job options "copies" and
// "multiple-document-handling"), so the device answers MakesCopies and the job draws one copy; the
// copy and collation order of the job control serves PDF files only. The PDF file and its folder
// are removed whatever happens: after a submission that succeeded or was refused, after AbortDoc
// (which submits nothing), and when the device is freed without ending its document.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Gpctrl/gpctrl.h"
#include "Log/status.h"
#include "Wx/wxprint.h"

// "The printer %s did not take the document: %s" (the printer, the print system's reason).
inline constexpr TextId GWX_TEXT_PRINTER_REFUSED{10022};

struct GPrinterInfo {
  std::string name;         // the queue name the print system knows it by (UTF-8)
  std::string description;  // the print system's description; may be empty
};

// One option of a print job, as the print system names it.
using GPrintJobOption = std::pair<std::string, std::string>;

class GPrintSystem {
 public:
  virtual ~GPrintSystem() = default;
  // The printers in the system's order and the default one (*defaultName empty when there is
  // none). A print system that cannot be reached is not an error here: the list is empty, the
  // failure is traced and 0 is returned.
  [[nodiscard]] virtual Status ListPrinters(std::vector<GPrinterInfo>* out, std::string* defaultName) = 0;
  // The default paper of the printer and the margins it cannot print on (its hardware margins),
  // in points; a failure leaves the caller's paper.
  [[nodiscard]] virtual Status PaperSize(const std::string& printer, GWxPaper* paper) = 0;
  // Sends the file to the printer as one job titled title (UTF-8). A job the system refuses
  // answers 5000 with the system's reason in *reason.
  [[nodiscard]] virtual Status Submit(const std::string& printer, const std::string& file, const std::string& title,
                                      const std::vector<GPrintJobOption>& options, std::string* reason) = 0;
};

// The CUPS print system of the process (lives as long as the process).
GPrintSystem* GWx_CupsPrintSystem();
// Installs system as the print system the program uses (not owned; null restores CUPS) and
// returns the previous one.
GPrintSystem* GWx_SetPrintSystem(GPrintSystem* system);
GPrintSystem* GWx_CurrentPrintSystem();

// The printers of the system as ListPrinters gives them, asked on a thread of its own and waited
// for at most `wait`: a print system that does not answer in time lists no printer (traced) and
// 0 is returned, so a print dialog still opens with its PDF file. While a question is pending no
// second one is asked: a later call waits for the same answer.
[[nodiscard]] Status GWx_ListPrintersWithin(GPrintSystem* system, std::chrono::milliseconds wait,
                                            std::vector<GPrinterInfo>* out, std::string* defaultName);
// How long the print dialog and the application's printer wait for the printer list.
inline constexpr std::chrono::milliseconds GWX_PRINTER_LIST_WAIT{3000};

// The job options for copies (at least one) and collation.
std::vector<GPrintJobOption> GWx_PrinterJobOptions(std::int32_t copies, bool collate);

class GWxPrinterDevice : public GWxPdfDevice {
 public:
  // Made by GWx_MakePrinterDevice, which makes the folder; the device owns it.
  GWxPrinterDevice(GPrintSystem* system, std::string printer, std::string folder, std::int32_t copies, bool collate,
                   const GWxPaper& paper);
  ~GWxPrinterDevice() override;

  [[nodiscard]] Status StartDoc(const std::string& documentName) override;
  // Ends the PDF file and submits it; the file and its folder are gone afterwards. A refused
  // job leaves the pending message GWX_TEXT_PRINTER_REFUSED and answers 5000.
  [[nodiscard]] Status EndDoc() override;
  [[nodiscard]] Status AbortDoc() override;
  bool MakesCopies() const override { return true; }
  std::string Describe() const override { return "printer " + printer_; }
  const std::string& Folder() const { return folder_; }

 private:
  void RemoveFolder();
  GPrintSystem* system_;
  std::string printer_;
  std::string folder_;
  std::string file_;
  std::string title_;
  std::int32_t copies_;
  bool collate_;
};

// A device printing on printer of system with copies and collation done by the system, on the
// printer's default paper less its hardware margins (A4 without margins when the system does not
// say, or says something unusable).
[[nodiscard]] Status GWx_MakePrinterDevice(GPrintSystem* system, const std::string& printer, std::int32_t copies,
                                           bool collate, std::unique_ptr<GPrintJobDevice>* out);

// The entries of the print dialog's printer list after the PDF file (entry 0), and the entry
// selected first: the printer chosen last in this run while it is still listed (an empty name
// stands for the PDF file), else the system's default printer, else the PDF file.
struct GPrinterEntries {
  std::vector<std::string> names;
  int selected = 0;
};
GPrinterEntries GWx_PrinterEntries(const std::vector<GPrinterInfo>& printers, const std::string& defaultName,
                                   const std::optional<std::string>& lastChosen);

// The printer chosen last in this run (an empty name: the PDF file); none before the first choice.
void GWx_RememberPrinter(std::optional<std::string> name);
std::optional<std::string> GWx_RememberedPrinter();
