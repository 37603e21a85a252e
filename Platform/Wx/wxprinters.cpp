/*
 * Connects the program to CUPS: it lists the queues, reads a printer's default paper and submits a
 * finished file, all behind a print system that tests can replace. The printer list is fetched on
 * a detached thread that a caller waits on for a bounded time, and callers share one pending
 * question per print system. The list and the last choice become the print dialog's entries, with
 * the PDF file first. The printer device writes its PDF into a private temporary folder and
 * submits it at EndDoc. It then removes the file and folder on every path.
 */
#include "Wx/wxprinters.h"

#include <cups/cups.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Popdlg/popdlg.h"
#include "Posix/folders.h"
#include "Wx/wxtext.h"

// ---- CUPS ----------------------------------------------------------------------------------------

namespace {

class GCupsPrintSystem : public GPrintSystem {
 public:
  // cupsGetDests2 gives the count and an array that must be freed on every path, including the
  // exception path below.
  Status ListPrinters(std::vector<GPrinterInfo>* out, std::string* defaultName) override {
    if (out == nullptr || defaultName == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
    out->clear();
    defaultName->clear();
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    if (count <= 0) {
      // No server, or a server without printers: only the PDF file can be printed on.
      if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
        (void)GLOG_TRACE(STATUS_FAILURE);
      }
      cupsFreeDests(count, dests);
      return STATUS_OK;
    }
    try {
      for (int i = 0; i < count; ++i) {
        const cups_dest_t& d = dests[i];
        // Instances are saved option sets of a queue; the queue itself is listed.
        if (d.name == nullptr || d.instance != nullptr) continue;
        GPrinterInfo info;
        info.name = d.name;
        if (const char* text = cupsGetOption("printer-info", d.num_options, d.options)) info.description = text;
        // The default mark is read only after instances are skipped, so a default that is an
        // instance leaves *defaultName empty.
        if (d.is_default) *defaultName = info.name;
        out->push_back(std::move(info));
      }
    } catch (...) {
      cupsFreeDests(count, dests);
      return GLog_CaughtToStatus(__FILE__, __LINE__);
    }
    cupsFreeDests(count, dests);
    return STATUS_OK;
  }

  Status PaperSize(const std::string& printer, GWxPaper* paper) override {
    if (paper == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.c_str(), nullptr);
    if (dest == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    cups_size_t size{};
    // A size counts only when the destination's info was obtained and the media lookup answers
    // nonzero; info and dest are freed before the result is checked.
    const bool known = info != nullptr && cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size) != 0;
    if (info != nullptr) cupsFreeDestInfo(info);
    cupsFreeDests(1, dest);
    if (!known || size.width <= 0 || size.length <= 0) return GLOG_TRACE(STATUS_FAILURE);
    // CUPS gives hundredths of a millimetre.
    constexpr double kPointsPerUnit = 72.0 / 2540.0;
    // Example: an A4 size of 21000 x 29700 hundredths of a millimetre becomes 21000 * 72 / 2540 =
    // 595.28 by 29700 * 72 / 2540 = 841.89 points, the A4 constants.
    paper->widthPt = size.width * kPointsPerUnit;
    paper->heightPt = size.length * kPointsPerUnit;
    paper->leftPt = size.left * kPointsPerUnit;
    paper->topPt = size.top * kPointsPerUnit;
    paper->rightPt = size.right * kPointsPerUnit;
    paper->bottomPt = size.bottom * kPointsPerUnit;
    return STATUS_OK;
  }

  Status Submit(const std::string& printer, const std::string& file, const std::string& title,
                const std::vector<GPrintJobOption>& options, std::string* reason) override {
    if (reason == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
    int count = 0;
    cups_option_t* list = nullptr;
    // cupsAddOption grows the list and returns the new count; the list is freed after the job
    // whether or not CUPS takes it.
    for (const GPrintJobOption& o : options) count = cupsAddOption(o.first.c_str(), o.second.c_str(), count, &list);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.c_str(), file.c_str(), title.c_str(), count, list);
    cupsFreeOptions(count, list);
    // A job id of 0 or less means refused, and the reason is CUPS' last error text.
    if (job <= 0) {
      const char* text = cupsLastErrorString();
      *reason = text != nullptr ? text : "";
      return GLOG_TRACE(STATUS_FAILURE);
    }
    return STATUS_OK;
  }
};

// Null while no print system is installed; GWx_CurrentPrintSystem then answers the CUPS one.
GPrintSystem* g_system = nullptr;

}  // namespace

GPrintSystem* GWx_CupsPrintSystem() {
  static GCupsPrintSystem cups;
  return &cups;
}

GPrintSystem* GWx_SetPrintSystem(GPrintSystem* system) {
  // The previous system is read through GWx_CurrentPrintSystem, so it is the CUPS system rather
  // than null when none was installed.
  GPrintSystem* previous = GWx_CurrentPrintSystem();
  g_system = system;
  return previous;
}

GPrintSystem* GWx_CurrentPrintSystem() { return g_system != nullptr ? g_system : GWx_CupsPrintSystem(); }

namespace {

// One question to the print system and its answer; shared with the thread that asks, which may
// outlive every waiter.
struct PrinterListQuestion {
  std::mutex mutex;
  std::condition_variable answered;
  // Set once, under mutex, together with status, printers and defaultName.
  bool done = false;
  Status status = STATUS_OK;
  std::vector<GPrinterInfo> printers;
  std::string defaultName;
  // The print system asked, compared by a later call to decide whether to join this question.
  GPrintSystem* system = nullptr;
};

std::mutex g_questionMutex;
// Cleared by the asking thread once its answer is stored, unless a newer question replaced it.
std::shared_ptr<PrinterListQuestion> g_pending;  // the question not yet answered, if any

}  // namespace

Status GWx_ListPrintersWithin(GPrintSystem* system, std::chrono::milliseconds wait, std::vector<GPrinterInfo>* out,
                              std::string* defaultName) {
  if (system == nullptr || out == nullptr || defaultName == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  out->clear();
  defaultName->clear();
  std::shared_ptr<PrinterListQuestion> question;
  try {
    {
      std::lock_guard<std::mutex> lock(g_questionMutex);
      // A pending question to another print system is not this one's answer.
      if (g_pending != nullptr && g_pending->system == system) {
        question = g_pending;
      } else {
        question = std::make_shared<PrinterListQuestion>();
        question->system = system;
        g_pending = question;
        // The thread holds its own shared_ptr, so the question outlives callers that stopped
        // waiting; the thread is detached and never joined.
        std::thread([question]() {
          std::vector<GPrinterInfo> printers;
          std::string byDefault;
          Status st = STATUS_FAILURE;
          try {
            st = question->system->ListPrinters(&printers, &byDefault);
          } catch (...) {
            st = GLog_CaughtToStatus(__FILE__, __LINE__);
          }
          {
            // The answer is stored under the question's mutex before waiters are woken, so a woken
            // waiter sees done and the full answer together.
            std::lock_guard<std::mutex> answer(question->mutex);
            question->status = st;
            question->printers = std::move(printers);
            question->defaultName = std::move(byDefault);
            question->done = true;
          }
          question->answered.notify_all();
          // The reset happens only when the pending question is still this one, since a question
          // to another system may have replaced it.
          std::lock_guard<std::mutex> lock(g_questionMutex);
          if (g_pending == question) g_pending.reset();
        }).detach();
      }
    }
    std::unique_lock<std::mutex> lock(question->mutex);
    // The predicate also covers an answer that came before the wait began and spurious wake-ups;
    // with a zero wait only an answer already stored is taken.
    if (!question->answered.wait_for(lock, wait, [&question]() { return question->done; })) {
      // No answer in time: no printer this time; the question stays pending for the next call.
      (void)GLOG_TRACE(STATUS_FAILURE);
      return STATUS_OK;
    }
    GLOG_CHECK(question->status);
    *out = question->printers;
    *defaultName = question->defaultName;
  } catch (...) {
    return GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  return STATUS_OK;
}

std::vector<GPrintJobOption> GWx_PrinterJobOptions(std::int32_t copies, bool collate) {
  // Example: copies 0 gives "1", copies 3 gives "3".
  return {{"copies", std::to_string(copies < 1 ? 1 : copies)},
          {"multiple-document-handling",
           collate ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies"}};
}

namespace {
// No value before the first choice; an empty string stands for the PDF file.
std::optional<std::string> g_remembered;
}  // namespace

void GWx_RememberPrinter(std::optional<std::string> name) { g_remembered = std::move(name); }

std::optional<std::string> GWx_RememberedPrinter() { return g_remembered; }

GPrinterEntries GWx_PrinterEntries(const std::vector<GPrinterInfo>& printers, const std::string& defaultName,
                                   const std::optional<std::string>& lastChosen) {
  // Printer entries are numbered from 1 because entry 0 is the PDF file. Example: with printers A,
  // B, C and default B, lastChosen "C" selects 3, "" selects 0 and an unlisted "Z" selects 2. For
  // duplicate names the first match wins.
  GPrinterEntries entries;
  int byDefault = 0;
  int byChoice = -1;
  if (lastChosen && lastChosen->empty()) byChoice = 0;
  for (const GPrinterInfo& p : printers) {
    entries.names.push_back(p.name);
    const int index = static_cast<int>(entries.names.size());
    if (!defaultName.empty() && p.name == defaultName && byDefault == 0) byDefault = index;
    if (lastChosen && !lastChosen->empty() && p.name == *lastChosen && byChoice < 0) byChoice = index;
  }
  entries.selected = byChoice >= 0 ? byChoice : byDefault;
  return entries;
}

// ---- The device ----------------------------------------------------------------------------------

namespace {
constexpr std::string_view kDocumentName = "/document.pdf";
}  // namespace

// The base device and file_ get the same path, so the file the PDF device finishes is the one
// submitted and then unlinked.
GWxPrinterDevice::GWxPrinterDevice(GPrintSystem* system, std::string printer, std::string folder, std::int32_t copies,
                                   bool collate, const GWxPaper& paper)
    : GWxPdfDevice(folder + std::string(kDocumentName), paper),
      system_(system),
      printer_(std::move(printer)),
      folder_(std::move(folder)),
      file_(folder_ + std::string(kDocumentName)),
      copies_(copies),
      collate_(collate) {}

GWxPrinterDevice::~GWxPrinterDevice() {
  // A document never ended is dropped before its folder goes.
  (void)GWxPdfDevice::AbortDoc();
  RemoveFolder();
}

// The file may already be gone, so unlink's result is ignored. rmdir needs an empty folder.
// Clearing folder_ makes later calls, such as the destructor after EndDoc, do nothing.
void GWxPrinterDevice::RemoveFolder() {
  if (folder_.empty()) return;
  ::unlink(file_.c_str());
  if (::rmdir(folder_.c_str()) != 0 && errno != ENOENT) (void)GLOG_TRACE_SYSTEM(errno);
  folder_.clear();
}

Status GWxPrinterDevice::StartDoc(const std::string& documentName) {
  // Kept for the job title at EndDoc, where it is converted from cp1252 to UTF-8.
  title_ = documentName;
  return GWxPdfDevice::StartDoc(documentName);
}

Status GWxPrinterDevice::EndDoc() {
  // A PDF that could not be finished is never submitted, and its folder is removed at once.
  const Status written = GWxPdfDevice::EndDoc();
  if (written != STATUS_OK) {
    RemoveFolder();
    return GLOG_TRACE(written);
  }
  std::string reason;
  Status st = STATUS_FAILURE;
  // An exception from Submit becomes a status, so the folder below is still removed; without a
  // print system the answer is STATUS_NULL_POINTER.
  try {
    st = system_ != nullptr ? system_->Submit(printer_, file_, GWx_Cp1252ToUtf8(title_),
                                              GWx_PrinterJobOptions(copies_, collate_), &reason)
                            : STATUS_NULL_POINTER;
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  // The print system has its own copy of a job it took.
  RemoveFolder();
  if (st != STATUS_OK) {
    (void)GLOG_TRACE(st);
    // The system's status is traced first; the user's text names the printer and the reason, both
    // converted back to cp1252.
    return GLOG_TRACE(GLangm_SetErrorText(GWX_TEXT_PRINTER_REFUSED, STATUS_FAILURE, GWx_Utf8ToCp1252(printer_),
                                          GWx_Utf8ToCp1252(reason)));
  }
  return STATUS_OK;
}

Status GWxPrinterDevice::AbortDoc() {
  // The base abort drops the temporary file before the folder is removed; its status is returned
  // even though the folder goes regardless.
  const Status st = GWxPdfDevice::AbortDoc();
  RemoveFolder();
  return st;
}

Status GWx_MakePrinterDevice(GPrintSystem* system, const std::string& printer, std::int32_t copies, bool collate,
                             std::unique_ptr<GPrintJobDevice>* out) {
  if (system == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // An empty printer name fails before any folder is made.
  if (printer.empty()) return GLOG_TRACE(STATUS_POPDLG_NO_PRINTER);
  GWxPaper paper;
  GWxPaper asked;
  // The paper stays A4 without margins when PaperSize fails; only an answer that is not usable is
  // traced.
  if (system->PaperSize(printer, &asked) == STATUS_OK) {
    if (asked.Usable()) {
      paper = asked;
    } else {
      (void)GLOG_TRACE(STATUS_FAILURE);
    }
  }
  std::string pattern = GPosix_TempFolder();
  if (pattern.empty() || pattern.back() != '/') pattern += '/';
  pattern += "marvix-print-XXXXXX";
  // mkdtemp replaces the six X's in place in the writable string and makes the folder readable
  // only by its owner.
  if (::mkdtemp(pattern.data()) == nullptr) return GLOG_TRACE_SYSTEM(errno);
  // The device takes the folder; if making it throws, nothing owns the folder yet, so it is
  // removed here.
  try {
    *out = std::make_unique<GWxPrinterDevice>(system, printer, pattern, copies, collate, paper);
  } catch (...) {
    ::rmdir(pattern.c_str());
    return GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  return STATUS_OK;
}
