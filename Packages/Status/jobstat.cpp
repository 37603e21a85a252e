/*
 * Drives the status window of one job on behalf of the code that does the work. Begin registers
 * the gauge module, asks the installed factory for a window and resets the ticker; End destroys
 * the window and then releases the gauge registration. Each report method turns its kind into a
 * text through that operation's table, formats the text, and passes it to Report. Report shows the
 * text, moves the gauge through the nested range mapping held in Impl, and pumps events. The range
 * stacks live in Impl and not in the window, so Begin and End leave them unchanged and they carry
 * over from one job to the next.
 */
#include "Status/jobstat.h"

#include <utility>

#include "Gauge/gauge.h"
#include "Langm/langm.h"
#include "Log/log.h"

namespace {

// A function-local static, so the factory exists at first use whatever the order of static
// initialisation; every GJobStatus in the process shares it.
GStatusWindowFactory& Factory() {
  static GStatusWindowFactory factory;
  return factory;
}

struct KindText {
  std::int32_t kind;
  std::int32_t text;
};

// Each table lists the kinds that one report operation accepts, with the text shown for each; a
// kind missing from a table is refused by that operation. The same kind can map to different texts
// in different tables, as 23 does in kCount and kNamedCount.
constexpr KindText kStep[] = {{0, 5858},  {1, 5865},  {3, 5872},  {4, 5873},  {5, 5874},  {6, 5864},
                              {7, 5863},  {9, 5860},  {10, 5875}, {13, 5854}, {16, 5856}, {19, 5892},
                              {21, 5866}, {30, 5888}, {31, 5889}, {33, 5891}};
constexpr KindText kCount[] = {{0, 5858},  {2, 5876},  {12, 5898}, {14, 5855}, {15, 5857}, {17, 5859}, {22, 5868},
                               {23, 5869}, {24, 5870}, {25, 5871}, {29, 5882}, {32, 5890}, {35, 5883}, {37, 5885},
                               {38, 5886}, {39, 5902}, {43, 5899}, {44, 5896}, {45, 5897}};
constexpr KindText kNamedCount[] = {{23, 5894}, {24, 5895}, {27, 5900}, {28, 5901},
                                    {34, 5893}, {44, 5896}, {45, 5897}};
constexpr KindText kPageCopy[] = {{40, 5903}, {41, 5904}};
constexpr KindText kRecord[] = {{8, 5862}, {11, 5861}};
constexpr KindText kTwoTexts[] = {{20, 5851}};
constexpr KindText kStepText[] = {{18, 5850}, {26, 5881}, {36, 5884}};
constexpr KindText kValue[] = {{42, 5887}};

template <std::size_t N>
std::int32_t Lookup(const KindText (&table)[N], std::int32_t kind) {
  // This is a linear search that returns the first matching row. A result of 0 means the kind is
  // not accepted, which relies on no row holding text 0.
  for (const KindText& row : table) {
    if (row.kind == kind) return row.text;
  }
  return 0;
}

// The module token under which a job registers the gauge class.
constexpr GGaugeModule kProgramModule = 1;

}  // namespace

GStatusWindowFactory GJobStatus_SetWindowFactory(GStatusWindowFactory factory) {
  // Returns the factory it replaces, so a caller such as a test fixture can put it back. A null
  // factory makes later Begin calls fail.
  return std::exchange(Factory(), std::move(factory));
}

std::int32_t GJobStatus_TextOfKind(GJobReport report, std::int32_t kind) {
  switch (report) {
    case GJobReport::Step: return Lookup(kStep, kind);
    case GJobReport::Count: return Lookup(kCount, kind);
    case GJobReport::NamedCount: return Lookup(kNamedCount, kind);
    case GJobReport::PageCopy: return Lookup(kPageCopy, kind);
    case GJobReport::Record: return Lookup(kRecord, kind);
    case GJobReport::TwoTexts: return Lookup(kTwoTexts, kind);
    case GJobReport::StepText: return Lookup(kStepText, kind);
    case GJobReport::Value: return Lookup(kValue, kind);
  }
  // Reached only for a report value outside the enumerators, which counts as not accepting the
  // kind.
  return 0;
}

bool GJobStatus_TickerDots(std::uint32_t count, std::int32_t every, std::string* dots) {
  // An interval of zero or less counts as 1. The line changes only at multiples of the interval,
  // and then shows (count / step) % 32 dots. For example, count 70 with every 2 gives 35 % 32 = 3
  // dots, while count 3 with every 2 returns false and leaves *dots untouched.
  const std::uint32_t step = every <= 0 ? 1u : static_cast<std::uint32_t>(every);
  if (count % step != 0) return false;
  dots->assign((count / step) % 32u, '.');
  return true;
}

// scale[d] and base[d] hold the mapping at range depth d, and a report of p percent lands on the
// gauge at p * scale[d] + base[d]. Level 0 is the whole gauge: scale 1 and base 0. gaugeHolder
// records whether this object holds the gauge registration, so that only what was registered gets
// unregistered.
struct GJobStatus::Impl {
  bool modal = false;
  GGaugeModule gaugeHolder = 0;  // 0: none
  std::unique_ptr<GStatusWindow> dialog;
  std::uint32_t tickerCount = 0;
  int depth = 0;
  // The arrays have GJOB_MAX_RANGES + 1 entries, so every depth from 0 to 5 can be indexed.
  std::array<double, GJOB_MAX_RANGES + 1> base{};
  std::array<double, GJOB_MAX_RANGES + 1> scale{};
  Impl() { scale[0] = 1.0; }
};

GJobStatus::GJobStatus() {
  try {
    // If allocation fails, impl_ stays null. The status methods then answer STATUS_FAILURE,
    // IsRunning answers false, and Depth and GaugeFor answer 0.
    impl_ = std::make_unique<Impl>();
  } catch (...) {
    GLOG_TRACE(STATUS_FAILURE);
  }
}

GJobStatus::~GJobStatus() {
  // A destructor cannot return a status, so any failure of End is only traced. End runs here so
  // that the window and the gauge registration are released.
  if (impl_ && impl_->dialog) {
    const Status st = End();
    if (st != STATUS_OK) GLOG_TRACE(st);
  }
}

bool GJobStatus::IsRunning() const { return impl_ && impl_->dialog != nullptr; }
int GJobStatus::Depth() const { return impl_ ? impl_->depth : 0; }
int GJobStatus::GaugeFor(int percent) const {
  if (!impl_) return 0;
  // The conversion truncates. For example, with ranges 20..60 and then 50..100 pushed, depth 2 has
  // scale 0.2 and base 40, so percent 99 gives 19.8 + 40 = 59.8, which becomes 59.
  return static_cast<int>(percent * impl_->scale[impl_->depth] + impl_->base[impl_->depth]);
}

Status GJobStatus::Begin(bool showGauge) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  // Begin works in this order: read the language, register the gauge module, then make the window.
  // The gauge is registered before the window is made, so the window's first SetGauge(0) can
  // succeed.
  if (impl_->dialog) return GLOG_TRACE(STATUS_JOB_RUNNING);
  LanguageNumber language = 0;
  Status st = GLangm_GetLanguage(&language);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  // A non-zero holder with no window means an earlier unregister failed. Begin refuses here rather
  // than register the module a second time.
  if (impl_->gaugeHolder != 0) return GLOG_TRACE(STATUS_FAILURE);
  st = GGauge_Register(kProgramModule);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  impl_->gaugeHolder = kProgramModule;
  std::unique_ptr<GStatusWindow> dialog;
  Status failure = STATUS_FAILURE;
  if (Factory()) dialog = Factory()(&failure);
  // A missing factory, a null window or a failing first SetGauge all end the same way. The window
  // is dropped, the gauge is unregistered, and Begin returns STATUS_FAILURE, not the status the
  // factory wrote into failure. gaugeHolder is cleared only when the unregister succeeds.
  if (!dialog || dialog->SetGauge(0) != STATUS_OK) {
    dialog.reset();
    if (GGauge_Unregister() == STATUS_OK) impl_->gaugeHolder = 0;
    return GLOG_TRACE(STATUS_FAILURE);
  }
  impl_->dialog = std::move(dialog);
  impl_->tickerCount = 0;
  impl_->modal = true;
  // Hides the gauge first, then lets ShowGauge reset it to 0 and show it only when showGauge is
  // set.
  impl_->dialog->ShowGauge(false);
  st = ShowGauge(showGauge);
  return st == STATUS_OK ? STATUS_OK : GLOG_TRACE(st);
}

Status GJobStatus::End() {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (!impl_->dialog) return GLOG_TRACE(STATUS_JOB_NOT_RUNNING);
  impl_->modal = false;          // the window re-enables the main window when it goes
  // The window goes before the gauge registration is released. If the unregister fails, End
  // returns that status with the job already over, and gaugeHolder stays set, so the next Begin
  // fails. The range depth and mappings are left as they are.
  impl_->dialog.reset();
  if (impl_->gaugeHolder != 0) {
    const Status st = GGauge_Unregister();
    if (st != STATUS_OK) return GLOG_TRACE(st);
    impl_->gaugeHolder = 0;
  }
  return STATUS_OK;
}

Status GJobStatus::ShowGauge(bool show) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  // Without a job this succeeds and does nothing, so callers need not check whether a job runs.
  // The same holds for DisableCancel and ClearTicker.
  if (!impl_->dialog) return STATUS_OK;
  const Status st = impl_->dialog->SetGauge(0);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  impl_->dialog->ShowGauge(show);
  return STATUS_OK;
}

Status GJobStatus::DisableCancel(bool disable) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (impl_->dialog) impl_->dialog->EnableCancel(!disable);
  return STATUS_OK;
}

Status GJobStatus::ClearTicker() {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (impl_->dialog) impl_->dialog->SetTicker("");
  return STATUS_OK;
}

Status GJobStatus::PushRange(std::uint32_t low, std::uint32_t high) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (!impl_->dialog) return GLOG_TRACE(STATUS_JOB_NOT_RUNNING);
  if (impl_->depth == GJOB_MAX_RANGES) return GLOG_TRACE(STATUS_JOB_TOO_MANY_RANGES);
  // The bounds are inclusive. low equal to high is accepted and gives scale 0, so every report at
  // that level lands on the same gauge position.
  if (high < low || high > 100) return GLOG_TRACE(STATUS_JOB_BAD_RANGE);
  const int d = impl_->depth;
  // The new level covers low..high percent of the current level. For example, pushing 20..60 at
  // depth 0 gives scale 1 * 40 * 0.01 = 0.4 and base 1 * 20 + 0 = 20. Pushing 50..100 on top of
  // that gives scale 0.2 and base 0.4 * 50 + 20 = 40.
  impl_->scale[d + 1] = impl_->scale[d] * (high - low) * 0.01;
  impl_->base[d + 1] = impl_->scale[d] * low + impl_->base[d];
  impl_->depth = d + 1;
  return STATUS_OK;
}

Status GJobStatus::PopRange() {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (!impl_->dialog) return GLOG_TRACE(STATUS_JOB_NOT_RUNNING);
  if (impl_->depth == 0) return GLOG_TRACE(STATUS_JOB_NO_RANGE);
  // The popped level is zeroed, so no stale mapping remains above the current depth.
  impl_->base[impl_->depth] = 0.0;
  impl_->scale[impl_->depth] = 0.0;
  --impl_->depth;
  return STATUS_OK;
}

Status GJobStatus::Report(TextId id, const GFmtArg* args, std::size_t count, int percent, bool moveGauge) {
  // Every caller has already checked impl_ through GJOB_KIND. Without a job the report succeeds
  // but shows nothing and pumps nothing.
  if (!impl_->dialog) return STATUS_OK;
  std::string text;
  Status st = GLangm_FormatTextV(id, &text, args, count);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  // The text is formatted before the cancel check, so a formatting error is reported even for a
  // cancelled job. A cancelled job shows no message, moves no gauge and pumps nothing.
  if (impl_->dialog->IsCancelled()) return STATUS_CANCELLED;
  impl_->dialog->SetMessage(text);
  st = STATUS_OK;
  // A percent of 0 or moveGauge false leaves the gauge as it is. A SetGauge failure is returned
  // only after the pump, so the message still gets painted.
  if (moveGauge && percent != 0) st = impl_->dialog->SetGauge(GaugeFor(percent));
  impl_->dialog->Pump();
  return st == STATUS_OK ? STATUS_OK : GLOG_TRACE(st);
}

namespace {
// The common checks of every report: the private part, then the kind (before the job check).
#define GJOB_KIND(report, kind, id)                         \
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);            \
  const std::int32_t id = GJobStatus_TextOfKind(report, kind); \
  if (id == 0) return GLOG_TRACE(STATUS_JOB_BAD_KIND)
}  // namespace

Status GJobStatus::ReportStep(std::int32_t kind, std::int32_t percent) {
  GJOB_KIND(GJobReport::Step, kind, id);
  return Report(TextId{id}, nullptr, 0, percent, true);
}

Status GJobStatus::ReportValue(std::int32_t kind, std::int32_t value, std::int32_t percent) {
  GJOB_KIND(GJobReport::Value, kind, id);
  const GFmtArg args[] = {GFmtArg(value)};
  return Report(TextId{id}, args, 1, percent, true);
}

Status GJobStatus::ReportStepText(std::int32_t kind, const std::string& text, std::int32_t percent) {
  GJOB_KIND(GJobReport::StepText, kind, id);
  const GFmtArg args[] = {GFmtArg(text)};
  return Report(TextId{id}, args, 1, percent, true);
}

Status GJobStatus::ReportTwoTexts(std::int32_t kind, const std::array<std::string, 2>& texts, std::int32_t percent) {
  GJOB_KIND(GJobReport::TwoTexts, kind, id);
  const GFmtArg args[] = {GFmtArg(texts[0]), GFmtArg(texts[1])};
  return Report(TextId{id}, args, 2, percent, true);
}

// The seven numbers of the record are handed to the text in order, as arguments 0 to 6.
Status GJobStatus::ReportRecord(std::int32_t kind, const GJobRecord& r, std::int32_t percent) {
  GJOB_KIND(GJobReport::Record, kind, id);
  const GFmtArg args[] = {GFmtArg(r[0]), GFmtArg(r[1]), GFmtArg(r[2]), GFmtArg(r[3]),
                          GFmtArg(r[4]), GFmtArg(r[5]), GFmtArg(r[6])};
  return Report(TextId{id}, args, 7, percent, true);
}

// A total of 0 leaves the gauge where it is (the percentage has no value then).
static int PercentOf(std::int32_t done, std::uint32_t total, bool* move) {
  *move = total != 0;
  // done is converted to unsigned before the multiplication. For example, done 1 of total 4 gives
  // 100 / 4 = 25.
  return total == 0 ? 0 : static_cast<int>(static_cast<std::uint32_t>(done) * 100u / total);
}

Status GJobStatus::ReportNamedCount(std::int32_t kind, const std::string& name, std::int32_t done,
                                    std::uint32_t total) {
  GJOB_KIND(GJobReport::NamedCount, kind, id);
  bool move = false;
  const int percent = PercentOf(done, total, &move);
  const GFmtArg args[] = {GFmtArg(name), GFmtArg(done), GFmtArg(total)};
  return Report(TextId{id}, args, 3, percent, move);
}

Status GJobStatus::ReportCount(std::int32_t kind, std::int32_t done, std::uint32_t total) {
  GJOB_KIND(GJobReport::Count, kind, id);
  // Kind 38 shows only done; total is ignored and the gauge stays where it is.
  if (kind == 38) {
    const GFmtArg args[] = {GFmtArg(done)};
    return Report(TextId{id}, args, 1, 0, false);
  }
  bool move = false;
  const int percent = PercentOf(done, total, &move);
  const GFmtArg args[] = {GFmtArg(done), GFmtArg(total)};
  return Report(TextId{id}, args, 2, percent, move);
}

Status GJobStatus::ReportPageCopy(std::int32_t kind, std::int32_t page, std::int32_t lastPage, bool collate,
                                  std::int32_t copy, std::int32_t copies) {
  GJOB_KIND(GJobReport::PageCopy, kind, id);
  // page and copy are zero-based and shown one-based; lastPage and copies are counts. For example,
  // page 0 of 3 in copy 0 of 1 shows copy 1 of 1, page 1 of 3.
  const GFmtArg args[] = {GFmtArg(copy + 1), GFmtArg(copies), GFmtArg(page + 1), GFmtArg(lastPage)};
  if (kind == 40) return Report(TextId{id}, args, 4, 0, false);
  // i is the position of this page-copy in print order. When collated, all pages of a copy print
  // before the next copy, so i = page + lastPage * copy; otherwise all copies of a page print
  // first, so i = copy + page * copies. For example, 3 pages, 2 copies, collated, copy 1, page 0
  // gives 3 of 6, which is 50 percent.
  const auto i = static_cast<std::uint32_t>(collate ? page + lastPage * copy : copy + page * copies);
  const auto total = static_cast<std::uint32_t>(lastPage) * static_cast<std::uint32_t>(copies);
  bool move = false;
  const int percent = PercentOf(static_cast<std::int32_t>(i), total, &move);
  return Report(TextId{id}, args, 4, percent, move);
}

Status GJobStatus::Tick(std::int32_t every) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  // The count grows even without a job, and Begin resets it to 0.
  ++impl_->tickerCount;
  if (!impl_->dialog) return STATUS_OK;
  // The pump runs before the cancel check, so a Cancel confirmed during this pump is answered on
  // this same tick.
  impl_->dialog->Pump();
  if (!impl_->dialog) return STATUS_OK;  // the pump may have ended the job
  std::string dots;
  if (GJobStatus_TickerDots(impl_->tickerCount, every, &dots)) impl_->dialog->SetTicker(dots);
  return impl_->dialog->IsCancelled() ? STATUS_CANCELLED : STATUS_OK;
}
