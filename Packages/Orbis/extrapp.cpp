// Writing all records of an extract in one call: the codes of a field, analysed once to choose the
// width and the storage and then stored, and its numbers, analysed once to choose the width and the
// limits and then stored. Each stored component is appended after those already there; the record
// count grows by the codes of every component that reached the file.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Log/log.h"
#include "Orbis/extrbuf_p.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbisext_p.h"

namespace {

constexpr std::int32_t kBufferBytes = 16384;
constexpr std::int32_t kRunsPerComponent = 4096;
constexpr std::int32_t kReportEvery = 1024;
constexpr std::int32_t kReportStore = 23;    // text 5894
constexpr std::int32_t kReportAnalyse = 24;  // text 5895
constexpr double kTolerance = 0.00001;

// A report of kind 23 or 24; 2 when the user cancels (returned untraced by the callers).
Status Report(std::int32_t kind, const std::string& label, std::int32_t done, std::int32_t expected) {
  return GOrbis_ReportStepValues(kind, label, done, static_cast<std::uint32_t>(std::max(expected, 0)));
}

// Traces a failure other than a cancel.
Status Fail(Status st) { return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st); }

#define EXTRACT_CHECK(expr)                  \
  do {                                       \
    const Status extract_st_ = (expr);       \
    if (extract_st_ != STATUS_OK) return Fail(extract_st_); \
  } while (0)

// Runs step between a push and a pop of the progress range; the pop follows a failure too.
template <class Step>
Status InRange(std::uint32_t low, std::uint32_t high, Step step) {
  EXTRACT_CHECK(GOrbis_PushProgressRange(low, high));
  const Status st = step();
  const Status popped = GOrbis_PopProgressRange();
  if (st != STATUS_OK) return st;
  EXTRACT_CHECK(popped);
  return STATUS_OK;
}

std::uint16_t WidthFor(std::int32_t largest) {
  return largest <= 1 ? 1 : largest <= 3 ? 2 : largest <= 15 ? 4 : largest <= 255 ? 8 : 16;
}

// --- Codes -----------------------------------------------------------------------------------

Status GOrbis_AnalyseExtractCodes(TableContext* ctx, const std::string& label, std::int32_t expected, ExtractCodeSource* source) {
  bool empty = false;
  EXTRACT_CHECK(source->Rewind(&empty));
  if (empty) return STATUS_OK;
  std::int32_t count = 0;
  std::int64_t runs = 0;
  std::int32_t previous = -1;
  std::int32_t largest = 0;
  for (;;) {
    const std::int32_t* codes = nullptr;
    std::int32_t n = 0;
    EXTRACT_CHECK(source->NextCodes(&codes, &n));
    if (n <= 0) break;
    // Taken in runs up to the next report: a code starts a run unless it repeats the one before
    // (previous starts at -1, which no accepted code equals), counted without a branch a record.
    for (std::int32_t i = 0; i < n;) {
      if (count == std::numeric_limits<std::int32_t>::max()) return GLOG_TRACE(STATUS_FAILURE);
      const std::int32_t room = std::min(kReportEvery - count % kReportEvery, std::numeric_limits<std::int32_t>::max() - count);
      const std::int32_t stop = i + std::min(room, n - i);
      for (; i < stop; ++i) {
        const std::int32_t code = codes[i];
        if (code < 0 || code > 65535) return GLOG_TRACE(ORBIS_CODE_TOO_WIDE);
        runs += code != previous ? 1 : 0;
        previous = code;
        largest = std::max(largest, code);
        ++count;
      }
      if (count % kReportEvery == 0) EXTRACT_CHECK(Report(kReportAnalyse, label, count, expected));
    }
  }
  EXTRACT_CHECK(Report(kReportAnalyse, label, count, count));
  ExtractInfo& info = ctx->extractInfo;
  // Records stored already keep the width they were packed in.
  if (info.codeWidth == 0 || info.recordCount == 0) info.codeWidth = WidthFor(largest);
  if (info.codeStorage == ORBIS_EXTRACT_NOT_CHOSEN) {
    const std::int64_t packedBytes = (static_cast<std::int64_t>(count) * info.codeWidth) >> 3;
    info.codeStorage = 4 * runs < packedBytes ? ORBIS_EXTRACT_RUNS : ORBIS_EXTRACT_PACKED;
  }
  ctx->tableInfoChanged = true;
  return STATUS_OK;
}

// Appends the buffer's first `elements` elements to subfile 3 and counts its codes as records.
Status GOrbis_AppendCodeComponent(TableContext* ctx, std::vector<std::uint8_t>& buffer, std::int32_t elements,
                   std::int32_t codes) {
  const ExtractInfo& info = ctx->extractInfo;
  NodexComponent component;
  if (info.codeStorage == ORBIS_EXTRACT_RUNS) {
    GLOG_CHECK(GNodex_MakeComponent(&component, 2, 2, elements, 2));
    std::memcpy(component.elements, buffer.data(), static_cast<std::size_t>(elements) * 4);
  } else {
    const std::uint32_t size = info.codeWidth == 16 ? 2 : 1;
    GLOG_CHECK(GNodex_MakeComponent(&component, size, 1, elements, 0));
    std::memcpy(component.elements, buffer.data(), static_cast<std::size_t>(elements) * size);
  }
  std::int32_t number = 0;
  GLOG_CHECK(GNodex_AppendComponent(ctx->file, ORBIS_SUBFILE_EXTRACT_CODES, component, &number));
  ctx->extractInfo.recordCount += codes;
  ctx->tableInfoChanged = true;
  std::fill(buffer.begin(), buffer.end(), 0);
  return STATUS_OK;
}

Status GOrbis_StoreExtractCodes(TableContext* ctx, const std::string& label, std::int32_t expected, ExtractCodeSource* source) {
  bool empty = false;
  EXTRACT_CHECK(source->Rewind(&empty));
  if (empty) return STATUS_OK;
  const ExtractInfo& info = ctx->extractInfo;
  const bool runs = info.codeStorage == ORBIS_EXTRACT_RUNS;
  const std::int32_t width = info.codeWidth;
  if (width != 1 && width != 2 && width != 4 && width != 8 && width != 16) return GLOG_TRACE(STATUS_FAILURE);
  std::vector<std::uint8_t> buffer(kBufferBytes, 0);
  // Elements filled (runs, bytes or 16-bit codes), the bit within the current byte, and the codes
  // held in the buffer.
  std::int32_t used = 0;
  std::int32_t bit = 0;
  std::int32_t held = 0;
  std::int32_t previous = -1;
  std::int32_t count = 0;
  const std::int32_t capacity = runs ? kRunsPerComponent : width == 16 ? kBufferBytes / 2 : kBufferBytes;
  // The codes are taken in runs up to the next report. The records stored and held stay below the
  // largest record count: the room of a run is checked once.
  constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
  for (;;) {
    const std::int32_t* codes = nullptr;
    std::int32_t n = 0;
    EXTRACT_CHECK(source->NextCodes(&codes, &n));
    if (n <= 0) break;
    for (std::int32_t i = 0; i < n;) {
      if (info.recordCount + held == kMost) return GLOG_TRACE(STATUS_FAILURE);
      const std::int32_t room = std::min(kReportEvery - count % kReportEvery, kMost - (info.recordCount + held));
      const std::int32_t stop = i + std::min(room, n - i);
      if (!runs && width < 16) {
        // Packed into bytes, lowest bits first.
        std::uint8_t* const bytes = buffer.data();
        for (; i < stop; ++i) {
          const std::int32_t code = codes[i];
          if (code < 0 || code >= (1 << width)) return GLOG_TRACE(ORBIS_CODE_TOO_WIDE);
          bytes[used] |= static_cast<std::uint8_t>(code << bit);
          bit += width;
          ++held;
          ++count;
          if (bit == 8) {
            bit = 0;
            if (++used == capacity) {
              GLOG_CHECK(GOrbis_AppendCodeComponent(ctx, buffer, capacity, held));
              used = held = 0;
            }
          }
        }
      } else {
        for (; i < stop; ++i) {
          const std::int32_t code = codes[i];
          if (code < 0 || code > 65535 || code >= (1 << width)) return GLOG_TRACE(ORBIS_CODE_TOO_WIDE);
          if (runs) {
            std::uint8_t* last = used > 0 ? buffer.data() + static_cast<std::size_t>(used - 1) * 4 : nullptr;
            if (last != nullptr && code == previous && OrbisGetU16(last) < 65535) {
              OrbisPut16(last, OrbisGetU16(last) + 1);
            } else {
              // The last entry of a full component stays the empty run of the zeroed buffer.
              if (used == capacity - 1) {
                GLOG_CHECK(GOrbis_AppendCodeComponent(ctx, buffer, capacity, held));
                used = held = 0;
              }
              std::uint8_t* run = buffer.data() + static_cast<std::size_t>(used) * 4;
              OrbisPut16(run, 1);
              OrbisPut16(run + 2, code);
              ++used;
            }
          } else {
            OrbisPut16(buffer.data() + static_cast<std::size_t>(used) * 2, code);
            ++used;
          }
          previous = code;
          ++held;
          ++count;
          if (!runs && used == capacity) {
            GLOG_CHECK(GOrbis_AppendCodeComponent(ctx, buffer, capacity, held));
            used = held = 0;
          }
        }
      }
      if (count % kReportEvery == 0) EXTRACT_CHECK(Report(kReportStore, label, count, expected));
    }
  }
  if (bit > 0) ++used;
  if (used > 0) GLOG_CHECK(GOrbis_AppendCodeComponent(ctx, buffer, used, held));
  ctx->tableInfoChanged = true;
  EXTRACT_CHECK(Report(kReportStore, label, count, count));
  return STATUS_OK;
}

// --- Numbers ---------------------------------------------------------------------------------

struct IntegerRange {
  double low;
  double high;
};

IntegerRange RangeOf(std::int32_t size) {
  return size == 2 ? IntegerRange{-32768.0, 32767.0} : IntegerRange{-2147483648.0, 2147483647.0};
}

Status GOrbis_AnalyseExtractNumbers(TableContext* ctx, const std::string& label, std::int32_t expected,
                      ExtractNumberSource* source) {
  ExtractInfo& info = ctx->extractInfo;
  if (info.recordCount > 0) (void)GLOG_TRACE(STATUS_NOT_SUPPORTED);
  double scale = 0;
  EXTRACT_CHECK(source->Scale(&scale));
  if (!(scale > 0) || !std::isfinite(scale)) return GLOG_TRACE(STATUS_FAILURE);
  info.numericEncoding = 1;
  info.scale = scale;
  ctx->tableInfoChanged = true;
  bool empty = false;
  EXTRACT_CHECK(source->Rewind(&empty));
  if (empty) return STATUS_OK;
  bool first = true;
  bool integral = true;
  double low = 0;
  double high = 0;
  std::int32_t count = 0;
  for (;;) {
    bool found = false;
    bool missing = false;
    double value = 0;
    EXTRACT_CHECK(source->Next(&found, &missing, &value));
    if (!found) break;
    if (!missing) {
      if (!std::isfinite(value)) return GLOG_TRACE(ORBIS_BAD_NUMBER);
      if (first || value < low) low = value;
      if (first || value > high) high = value;
      first = false;
      // Whole numbers in units of the scale fit the integer widths.
      const double units = value / scale;
      if (std::fabs(units - std::round(units)) > kTolerance) integral = false;
    }
    if (count == std::numeric_limits<std::int32_t>::max()) return GLOG_TRACE(STATUS_FAILURE);
    if (++count % kReportEvery == 0) EXTRACT_CHECK(Report(kReportAnalyse, label, count, expected));
  }
  EXTRACT_CHECK(Report(kReportAnalyse, label, count, count));
  info.lowLimit = low;
  info.highLimit = high;
  // The missing mark lies up to two units below the low limit and must fit the width as well.
  const double lowUnits = low / scale - 2;
  const double highUnits = high / scale;
  const IntegerRange shorts = RangeOf(2);
  const IntegerRange longs = RangeOf(4);
  if (integral && lowUnits >= shorts.low && highUnits <= shorts.high) {
    info.numericWidth = 8;
  } else if (integral && lowUnits >= longs.low && highUnits <= longs.high) {
    info.numericWidth = 16;
  } else {
    info.numericWidth = 32;
  }
  return STATUS_OK;
}

// The stored mark of a missing number: the low limit less 1, unless that would not read back below
// the limit (a scale above 1, or a limit too large for 1 to count); then the next value that does.
Status MissingMark(const ExtractInfo& info, std::int32_t size, double* mark) {
  const double factor = info.scale == 0 ? 1.0 : info.scale;
  const double limit = info.lowLimit - kTolerance;
  if (size == 8) {
    double candidate = info.lowLimit - 1;
    if (!(candidate * factor < limit)) candidate = -DBL_MAX;
    *mark = candidate;
    return STATUS_OK;
  }
  const IntegerRange range = RangeOf(size);
  double candidate = std::trunc(std::trunc(info.lowLimit) - 1);
  if (!(candidate * factor < limit)) candidate = std::floor(limit / factor) - 1;
  if (candidate < range.low || candidate > range.high) return GLOG_TRACE(STATUS_FAILURE);
  *mark = candidate;
  return STATUS_OK;
}

Status AppendNumbers(TableContext* ctx, std::vector<std::uint8_t>& buffer, std::int32_t size, std::int32_t count) {
  NodexComponent component;
  GLOG_CHECK(GNodex_MakeComponent(&component, static_cast<std::uint32_t>(size), 1, count, 0));
  std::memcpy(component.elements, buffer.data(), static_cast<std::size_t>(count) * static_cast<std::size_t>(size));
  std::int32_t number = 0;
  GLOG_CHECK(GNodex_AppendComponent(ctx->file, ORBIS_SUBFILE_EXTRACT_NUMBERS, component, &number));
  ctx->tableInfoChanged = true;
  std::fill(buffer.begin(), buffer.end(), 0);
  return STATUS_OK;
}

Status GOrbis_StoreExtractNumbers(TableContext* ctx, const std::string& label, std::int32_t expected, ExtractNumberSource* source) {
  const ExtractInfo& info = ctx->extractInfo;
  std::int32_t size = 0;
  GLOG_CHECK(GOrbis_NumericWidthToSize(info.numericWidth, &size));
  if (size == 1) return GLOG_TRACE(STATUS_FAILURE);
  bool empty = false;
  EXTRACT_CHECK(source->Rewind(&empty));
  if (empty) return STATUS_OK;
  double mark = 0;
  GLOG_CHECK(MissingMark(info, size, &mark));
  const double factor = info.scale == 0 ? 1.0 : info.scale;
  const std::int32_t capacity = kBufferBytes / size;
  std::vector<std::uint8_t> buffer(kBufferBytes, 0);
  std::int32_t held = 0;
  std::int32_t count = 0;
  for (;;) {
    bool found = false;
    bool missing = false;
    double value = 0;
    EXTRACT_CHECK(source->Next(&found, &missing, &value));
    if (!found) break;
    if (info.numericEncoding != 1) return GLOG_TRACE(STATUS_FAILURE);
    double stored = mark;
    if (!missing) {
      if (!std::isfinite(value)) return GLOG_TRACE(ORBIS_BAD_NUMBER);
      stored = value / factor;
      if (size != 8) {
        // Truncated toward zero; a value within the tolerance of a whole number is that number.
        const double nearest = std::round(stored);
        stored = std::fabs(stored - nearest) <= kTolerance ? nearest : std::trunc(stored);
        const IntegerRange range = RangeOf(size);
        if (stored < range.low || stored > range.high) return GLOG_TRACE(STATUS_FAILURE);
      }
      // A present number must never read back as a missing one.
      if (GOrbis_IsBelowExtractLimit(info, stored * factor)) return GLOG_TRACE(STATUS_FAILURE);
    }
    std::uint8_t* p = buffer.data() + static_cast<std::size_t>(held) * static_cast<std::size_t>(size);
    if (size == 2) {
      OrbisPut16(p, static_cast<std::int32_t>(stored));
    } else if (size == 4) {
      OrbisPut32(p, static_cast<std::int32_t>(stored));
    } else {
      std::memcpy(p, &stored, 8);
    }
    if (++held == capacity) {
      GLOG_CHECK(AppendNumbers(ctx, buffer, size, held));
      held = 0;
    }
    if (++count % kReportEvery == 0) EXTRACT_CHECK(Report(kReportStore, label, count, expected));
  }
  if (held > 0) GLOG_CHECK(AppendNumbers(ctx, buffer, size, held));
  ctx->tableInfoChanged = true;
  EXTRACT_CHECK(Report(kReportStore, label, count, count));
  return STATUS_OK;
}

// Runs the analysis (when asked) in 0 to 49 and the store in 50 to 100, or the store alone.
template <class Analyse, class Store>
Status AnalyseAndStore(bool analyse, Analyse analyseStep, Store storeStep) {
  if (!analyse) return InRange(0, 100, storeStep);
  EXTRACT_CHECK(InRange(0, 49, analyseStep));
  EXTRACT_CHECK(InRange(50, 100, storeStep));
  return STATUS_OK;
}

}  // namespace

Status GOrbis_WriteExtractCodes(TableHandle table, std::int32_t expected, ExtractCodeSource* source) {
  if (source == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetExtractContext(table, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  ExtractInfo& info = ctx->extractInfo;
  if (info.openForWriting == 0) return GLOG_TRACE(STATUS_FAILURE);
  if (info.codesRewriting != 0) return GLOG_TRACE(ORBIS_RECORDS_REWRITING);
  // Packed records that end inside a byte cannot be followed by more: the spare codes of that byte
  // would be read as records.
  if (info.codeStorage == ORBIS_EXTRACT_PACKED && info.codeWidth < 8 &&
      (static_cast<std::int64_t>(info.recordCount) * info.codeWidth) % 8 != 0)
    return GLOG_TRACE(STATUS_FAILURE);
  std::string label = ctx->dimensionCount > 0 ? ctx->dims[0].description : std::string();
  info.codesRewriting = 1;
  Status st = STATUS_OK;
  if (ctx->extractCodes) {
    st = ctx->extractCodes->Flush();
    if (st == STATUS_OK) ctx->extractCodes.reset();
  }
  if (st == STATUS_OK) {
    const bool analyse = info.codeWidth == 0 || info.codeStorage == ORBIS_EXTRACT_NOT_CHOSEN;
    st = AnalyseAndStore(
        analyse, [&] { return GOrbis_AnalyseExtractCodes(ctx, label, expected, source); },
        [&] { return GOrbis_StoreExtractCodes(ctx, label, expected, source); });
  }
  info.codesRewriting = 0;
  return Fail(st);
}

Status GOrbis_WriteExtractNumbers(TableHandle table, std::int32_t expected, ExtractNumberSource* source) {
  if (source == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetExtractContext(table, &ctx));
  ExtractInfo& info = ctx->extractInfo;
  if (info.openForWriting == 0) return GLOG_TRACE(STATUS_FAILURE);
  if ((ctx->tableFlags & ORBIS_TABLEFLAG_NUMERIC_EXTRACT) == 0) return GLOG_TRACE(ORBIS_NOT_NUMERIC_EXTRACT);
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  if (info.numbersRewriting != 0) return GLOG_TRACE(ORBIS_RECORDS_REWRITING);
  std::int32_t stored = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ORBIS_SUBFILE_EXTRACT_NUMBERS, &stored));
  std::string label = ctx->dimensionCount > 0 ? ctx->dims[0].description : std::string();
  info.numbersRewriting = 1;
  ctx->extractNumbers.reset();
  // With no number stored yet the limits come from these numbers (also for a copied extract, whose
  // limits were drawn from other data): a present number below them would read back as missing.
  const bool analyse = info.numericEncoding == 0 || stored == 0;
  const Status st = AnalyseAndStore(
      analyse, [&] { return GOrbis_AnalyseExtractNumbers(ctx, label, expected, source); },
      [&] { return GOrbis_StoreExtractNumbers(ctx, label, expected, source); });
  info.numbersRewriting = 0;
  return Fail(st);
}
