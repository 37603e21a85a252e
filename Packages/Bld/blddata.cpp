// The data-file build: set-up of the output dimensions, the passes over the records, the record
// processing and the reject file.
#include "Bld/blddata.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Bld/bld.h"
#include "Bld/bldcells.h"
#include "Bld/bldread.h"
#include "Bndtxt/bndtxt.h"
#include "Blddef/blddef.h"
#include "Ctrans/ctrans.h"
#include "Jdate/jdate.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscalc.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbistable.h"
#include "Orbisu/orbisu.h"
#include "Qeval/receval.h"
#include "Str/str.h"

namespace {

constexpr TextId kTextBadCode{6000};
constexpr TextId kTextBadDate{6001};
constexpr TextId kTextCannotAdd{6007};
constexpr TextId kTextNewCode{6008};
constexpr TextId kTextNewCodeInRecord{6010};
constexpr TextId kTextNewDate{6011};
constexpr TextId kTextBadCodeInRecord{6012};
constexpr TextId kTextBadType{6016};
constexpr TextId kTextReadOnlyUntitled{6025};
constexpr TextId kTextNoName{6027};
constexpr TextId kTextNotNumber{6060};
constexpr TextId kTextNameEndsInRun{10450};
constexpr TextId kTextBadPlaceholder{10451};
constexpr TextId kTextBadYearOffset{10452};
constexpr TextId kTextNoRecodeDimension{10453};
constexpr TextId kTextBadBand{10454};
constexpr TextId kTextNoBand{10455};
constexpr TextId kTextNotRecoded{10456};
constexpr TextId kTextParameterTooLong{10457};
constexpr TextId kTextBadDateLimit{10458};

constexpr Status kStatusNoBand = 6023;
constexpr Status kStatusBadName = 6000;
constexpr Status kStatusBadPlaceholder = 6001;
constexpr Status kStatusBadYearOffset = 6002;
constexpr std::size_t kParameterRoom = 17;

constexpr std::int32_t kPolicyAdd = 0;
constexpr std::int32_t kPolicyIgnore = 1;
constexpr std::int32_t kPolicyFail = 2;
constexpr std::int32_t kPolicyLog = 3;
constexpr std::int32_t kTimeSeries = 2;
constexpr std::int32_t kCodeRoom = 16;
constexpr std::int32_t kTextRoom = 256;

enum class Feed { kSource, kUserConstant, kUserField, kSeries, kRecode, kRecodeSeries };

// Items by the raw bytes of a short field (at most 7 bytes): the bytes and their count packed
// into one nonzero word.
bool FitsRawKey(std::string_view raw) { return raw.size() <= 7; }
// The bytes gathered in a register (bytes copied into a word in memory and read back as one stall
// the load).
[[gnu::noinline]] std::uint64_t GatheredBytes(std::string_view raw) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) word |= std::uint64_t{static_cast<unsigned char>(raw[i])} << (8 * i);
  return word;
}
// end: the first byte past those that may be read (at least raw's end). With eight bytes to read,
// one load and a mask.
[[gnu::always_inline]] inline std::uint64_t RawKey(std::string_view raw, const char* end) {
  std::uint64_t word = 0;
  if (std::endian::native == std::endian::little && end - raw.data() >= 8) {
    std::memcpy(&word, raw.data(), 8);
    word &= (std::uint64_t{1} << (8 * raw.size())) - 1;
  } else {
    word = GatheredBytes(raw);
  }
  return word | (static_cast<std::uint64_t>(raw.size()) << 56) | (1ULL << 63);
}

// A member of the series whose values a record gives (one cell value each).
struct Member {
  std::int32_t item = -1;  // its item in the series dimension
  // Its item in each recode-series dimension, in the order of Pass::recodeSeriesDims.
  std::array<std::int32_t, GBLDDEF_MAX_DIMENSIONS> recodeItems{};
  bool counts = false;  // a member of data type 64: 1 per record
  std::int32_t start = 0;
  std::int32_t length = 0;
  SourceDataType type = 0;
  double scale = 1.0;
  const SourceFieldEntry* field = nullptr;
};

struct Dimension {
  Feed feed = Feed::kSource;
  std::int32_t policy = kPolicyAdd;
  bool time = false;
  std::string name;                      // its name, for the messages
  const SourceFieldEntry* field = nullptr;  // a source field, or the field a user field shows
  std::int32_t sourceIndex = -1;
  std::int32_t dateFormat = 999;
  bool cutAtPoint = false;               // a Date user field: the code ends at its first '.'
  std::int32_t constantItem = -1;
  std::unordered_map<std::string, std::int32_t> lookup;  // code -> item
  std::string lastCode;
  std::int32_t lastItem = -1;
  bool haveLast = false;
  // The items of raw field texts met before (a source field only): the same bytes always give the
  // same code, so their conversion and lookup are done once. Only found items are kept.
  GBldWordMap shortRawItems;
  // Texts of one or two bytes also by the bytes themselves (-1: not met), beside shortRawItems.
  std::vector<std::int32_t> directItems;
  std::unordered_map<std::string, std::int32_t> rawItems;
  std::string rawKey;
  // An item field whose values are matched instead of the item codes (0: by code).
  std::int32_t lookupField = 0;
  // A banded dimension: each band with its label (its item's code), and the label of the
  // missing-values band.
  bool banded = false;
  std::vector<std::pair<BandRangeDouble, std::string>> bands;
  bool hasMissingBand = false;
  std::string missingLabel;
  // A recode dimension: the recode table (open for the build) and, for each code its code field
  // holds, the value field's text of the first item holding it.
  TableHandle recodeTable = ORBIS_NO_TABLE;
  std::unordered_map<std::string, std::string> recoded;
};

// Raw texts a dimension remembers at most; past that, every record converts its text again.
constexpr std::size_t kRawCacheRoom = 100000;

// Raw texts of up to this many bytes find their items in a table by the bytes themselves.
constexpr std::size_t kDirectBytes = 2;
std::size_t DirectIndex(const char* raw, std::size_t length) {
  const auto first = static_cast<std::size_t>(static_cast<unsigned char>(raw[0]));
  return length == 1 ? first : first | static_cast<std::size_t>(static_cast<unsigned char>(raw[1])) << 8;
}

// The item of a short raw text found (as a dimension's shortRawItems finds it) remembered.
void RememberShortItem(Dimension* dim, std::string_view raw, const char* end, std::int32_t item) {
  dim->shortRawItems.Insert(RawKey(raw, end), item);
  if (raw.empty() || raw.size() > kDirectBytes) return;
  const std::size_t room = std::size_t{1} << (8 * raw.size());
  if (dim->directItems.size() != room) dim->directItems.assign(room, -1);
  dim->directItems[DirectIndex(raw.data(), raw.size())] = item;
}

// A value of a record and the address of its cell.
struct CellValue {
  double value;
  std::int32_t address;
  std::uint8_t missing;
  std::uint8_t small;  // known to be a whole number below 2^31 in size
};

// What the data pass needs of a record whose codes were all met before, worked out once per cell
// layout: for each field that names an item, its bytes and the table that gives the item; for each
// value, how it is read and its cell's part of the address. A record it cannot give every cell
// and value of (a code not met yet, an item outside its slots, a value that does not read) is
// processed the general way, which meets the same fields again.
struct RecordPlan {
  struct Key {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    const std::int32_t* direct = nullptr;  // a text of one or two bytes: the item by the bytes
    const GBldWordMap* map = nullptr;      // else by RawKey
    std::int32_t low = 0;                  // the item's shift in an address
    std::int32_t slots = 0;                // items below this
  };
  struct Reading {
    bool counts = false;  // 1 per record
    bool missingTexts = false;
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    SourceDataType type = 0;
    std::int32_t decimals = 0;
    double scale = 1.0;
    const SourceFieldEntry* field = nullptr;
    std::int32_t part = 0;  // the address part of the value's own items (series, recodes)
  };
  bool made = false;
  bool usable = false;
  std::uint64_t layout = 0;  // the cells' layout it was made for
  std::uint32_t dataLength = 0;
  std::uint32_t keyCount = 0;
  std::array<Key, GBLDDEF_MAX_DIMENSIONS> keys{};
  std::int32_t base = 0;  // the address part of the constant items
  std::vector<Reading> readings;
};

struct Pass {
  GBuildDefinition* def = nullptr;
  TableHandle table = ORBIS_NO_TABLE;
  GBuildWorkState* work = nullptr;
  std::int32_t number = 0;  // 1 pre-scan, 2 data pass
  std::int32_t periodicity = 0;
  std::vector<Dimension> dims;
  std::int32_t seriesDimension = -1;
  // The dimensions fed by a recode of a series: each member's value goes to the item its code
  // is recoded into.
  std::vector<std::int32_t> recodeSeriesDims;
  // The series whose members a record's values are (the series dimension's and the recoded one:
  // one series for all), and its members that have an item in each of those dimensions.
  const SeriesEntry* valueSeries = nullptr;
  std::vector<Member> members;
  bool hasConstraint = false;
  GRawRecordCallback callback;
  GRecordEvaluator evaluator;
  std::int32_t writeMode = ORBIS_WRITE_ADD;
  GBldCellSums cells;  // the data pass's cells until they are written
  RecordPlan plan;
  std::vector<CellValue> planValues;  // one per reading of the plan
  const SourceFieldEntry* weight = nullptr;
  std::uint32_t recordLength = 0;
  std::uint64_t recordNumber = 0;
  std::string dataPath;
  std::FILE* reject = nullptr;
  // The date cache of the time-series dimension: the last text read and its item.
  std::string lastDateText;
  std::int32_t lastDateItem = -1;
  bool haveDate = false;
  bool itemsAdded = false;
  // Items added by the records of the pass so far (an item added may change the cells' layout).
  std::uint64_t recordItemsAdded = 0;
  // The table's file was committed before the build changed it (a failure goes back there), and
  // then committed with the build's result (nothing to go back from).
  bool committedBefore = false;
  bool committedAfter = false;
};

std::string Trimmed(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\0')) --e;
  return text.substr(b, e - b);
}

std::string RightTrimmed(const std::string& text) {
  std::size_t e = text.size();
  while (e > 0 && (text[e - 1] == ' ' || text[e - 1] == '\0')) --e;
  return e == 0 ? std::string(" ") : text.substr(0, e);
}

template <typename T>
T FromBytes(std::string_view raw) {
  T value{};
  std::memcpy(&value, raw.data(), std::min(sizeof(T), raw.size()));
  return value;
}

bool IsTrueLetter(char c) { return c == '1' || c == 'T' || c == 't' || c == 'Y' || c == 'y'; }

std::string Format(const char* format, double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// A whole decimal text as a number; blank reads as 0.
[[gnu::noinline]] bool ParseAnyNumber(std::string_view raw, double* out) {
  std::size_t b = 0, e = raw.size();
  while (b < e && raw[b] == ' ') ++b;
  while (e > b && (raw[e - 1] == ' ' || raw[e - 1] == '\0')) --e;
  if (b == e) {
    *out = 0.0;
    return true;
  }
  if (raw[b] == '+') ++b;
  const char* first = raw.data() + b;
  const char* last = raw.data() + e;
  // A whole number of up to 15 digits is exact as a double: read without the general parser.
  const bool negative = first < last && *first == '-';
  const char* digits = first + (negative ? 1 : 0);
  if (digits < last && last - digits <= 15) {
    std::uint64_t whole = 0;
    const char* p = digits;
    while (p < last && *p >= '0' && *p <= '9') whole = whole * 10 + static_cast<std::uint64_t>(*p++ - '0');
    if (p == last) {
      *out = negative ? -static_cast<double>(whole) : static_cast<double>(whole);
      return true;
    }
  }
  const auto [end, error] = std::from_chars(first, last, *out);
  return error == std::errc() && end == last && std::isfinite(*out);
}

// The digits of a decimal text of the common form, blanks, up to 15 digits, then blanks or zero
// bytes to the end: their count (0 for a text of another form, which ParseAnyNumber reads) and the
// whole number they make.
struct Digits {
  std::ptrdiff_t count = 0;
  std::uint64_t whole = 0;
};

[[gnu::always_inline]] inline Digits PlainDigits(std::string_view raw) {
  const char* p = raw.data();
  const char* const e = p + raw.size();
  while (p < e && *p == ' ') ++p;
  const char* const digits = p;
  std::uint64_t w = 0;
  while (p < e && static_cast<unsigned char>(*p - '0') < 10) w = w * 10 + static_cast<std::uint64_t>(*p++ - '0');
  const std::ptrdiff_t n = p - digits;
  while (p < e && (*p == ' ' || *p == '\0')) ++p;
  if (n == 0 || n > 15 || p != e) return {};
  return {n, w};
}

// Up to eight digits made a number, two, four, eight at a time: y holds their values in its high
// bytes, zeros below them.
[[gnu::always_inline]] inline std::uint64_t DigitsValue(std::uint64_t y) {
  y = y * 10 + (y >> 8);
  return (((y & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
          (((y >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >> 32;
}

// The bytes of a word classified at once: the high bit of each byte that is zero (ZeroBytes), or
// that is below 10 (DigitBytes, of a text's bytes xor '0': its digits).
constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FULL;
[[gnu::always_inline]] inline std::uint64_t ZeroBytes(std::uint64_t v) {
  return ~(((v & kLowBits) + kLowBits) | v) & kHighBits;
}
[[gnu::always_inline]] inline std::uint64_t DigitBytes(std::uint64_t x) {
  return ~(((x & kLowBits) + 0x76 * kEachByte) | x) & kHighBits;
}

// PlainDigits for a text of at most eight bytes, eight bytes readable from its start: every byte
// classified at once (the high bit of each byte of a mask says it is a blank, a zero byte, a digit;
// bytes past the text count as zero bytes), and the digits made a number; w holds the text's bytes
// as a little-endian word, zero past the text.
[[gnu::always_inline]] inline Digits PlainDigitsOfWord(std::uint64_t w) {
  const std::uint64_t blank = ZeroBytes(w ^ (0x20 * kEachByte));
  const std::uint64_t zero = ZeroBytes(w);
  const std::uint64_t x = w ^ (0x30 * kEachByte);  // a digit's byte is its value
  const std::uint64_t digit = DigitBytes(x);
  if (digit == 0) return {};
  // The digits' bytes filled: one run of them (adding its lowest bit carries past its top), blanks
  // below it, blanks or zero bytes above it.
  const std::uint64_t f = (digit >> 7) * 0xFF;
  const std::uint64_t low = f & (~f + 1);
  const std::uint64_t above = f + low;
  if ((above & f) != 0) return {};
  if ((~blank & kHighBits & (low - 1)) != 0) return {};
  if (above != 0 && (~(blank | zero) & kHighBits & ~(above - 1)) != 0) return {};
  // The digits in the high bytes, zeros below them.
  const int lead = std::countl_zero(f);
  return {(64 - lead - std::countr_zero(f)) >> 3, DigitsValue((x & f) << lead)};
}

// PlainDigitsOfWord for the right-aligned form alone, blanks and then digits to the text's end, in
// fewer steps (the text's place known): high holds the high bit of each of the text's bytes, top
// the bit just past the text (0 for eight bytes), lead the bits past the text in a word. False for
// a text of any other form.
[[gnu::always_inline]] inline bool RightAlignedDigits(std::uint64_t w, std::uint64_t high, std::uint64_t top, int lead,
                                                      std::uint64_t* out) {
  const std::uint64_t x = w ^ (0x30 * kEachByte);
  const std::uint64_t digit = DigitBytes(x);
  const std::uint64_t blank = ZeroBytes(w ^ (0x20 * kEachByte));
  if (digit == 0 || ((digit | blank) & high) != high) return false;
  // Every byte a digit or a blank: the digits one run up to the text's end.
  const std::uint64_t f = (digit >> 7) * 0xFF;
  if (f + (f & (~f + 1)) != top) return false;
  *out = DigitsValue((x & f) << lead);
  return true;
}

// The same for the n bytes at p.
[[gnu::always_inline]] inline Digits PlainDigitsWord(const char* p, std::size_t n) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, 8);
  if (n < 8) w &= (std::uint64_t{1} << (8 * n)) - 1;
  return PlainDigitsOfWord(w);
}

// PlainDigits, end as for RawKey.
[[gnu::always_inline]] inline Digits PlainDigits(std::string_view raw, const char* end) {
  if (std::endian::native == std::endian::little && raw.size() <= 8 && end - raw.data() >= 8) {
    return PlainDigitsWord(raw.data(), raw.size());
  }
  return PlainDigits(raw);
}

// The same as ParseAnyNumber, the common form first.
[[gnu::always_inline]] inline bool ParseNumber(std::string_view raw, double* out) {
  const Digits digits = PlainDigits(raw);
  if (digits.count == 0) return ParseAnyNumber(raw, out);
  *out = static_cast<double>(digits.whole);
  return true;
}

bool GBld_IsMissingValue(const SourceFieldEntry& field, std::string_view raw) {
  if (field.missingTexts.empty()) return false;
  const std::string text = RightTrimmed(Trimmed(std::string(raw)));
  for (const std::string& missing : field.missingTexts) {
    if (GOrbis_EqualNoCase(text, missing)) return true;
  }
  return false;
}

std::string_view RawView(const char* record, std::uint32_t dataLength, std::int32_t start, std::int32_t length) {
  if (start < 0 || static_cast<std::uint32_t>(start) >= dataLength) return {};
  const std::uint32_t n = std::min<std::uint32_t>(static_cast<std::uint32_t>(length), dataLength - static_cast<std::uint32_t>(start));
  return std::string_view(record + start, n);
}


Status NotANumber(const Pass& pass, const std::string& field, std::string_view raw) {
  (void)GLangm_SetErrorText(kTextNotNumber, STATUS_RECEVAL_NOT_NUMBER, std::to_string(pass.recordNumber), field,
                            Trimmed(std::string(raw)));
  return GLOG_TRACE(STATUS_RECEVAL_NOT_NUMBER);
}

enum class NumberRead { kRead, kNotNumber, kBadType };

// A field's bytes as a number, by its type (any thread may read).
[[gnu::always_inline]] inline NumberRead ReadNumber(SourceDataType type, std::string_view raw, std::int32_t decimals,
                                                   double scale, double* out) {
  switch (type) {
    case GDT_NUMERIC:
    case GDT_ZONED:
      if (!ParseNumber(raw, out)) return NumberRead::kNotNumber;
      if (type == GDT_ZONED) *out = decimals > 0 && scale == 1.0 ? *out / std::pow(10.0, decimals) : *out * scale;
      return NumberRead::kRead;
    case GDT_RAW:
      if (!ParseNumber(raw, out)) return NumberRead::kNotNumber;
      *out = std::trunc(*out);
      return NumberRead::kRead;
    case GDT_SHORT: *out = FromBytes<std::int16_t>(raw); return NumberRead::kRead;
    case GDT_LONG: *out = FromBytes<std::int32_t>(raw); return NumberRead::kRead;
    case GDT_DOUBLE: *out = FromBytes<double>(raw); return NumberRead::kRead;
    case GDT_BOOLEAN: *out = !raw.empty() && IsTrueLetter(raw[0]) ? 1.0 : 0.0; return NumberRead::kRead;
    default: return NumberRead::kBadType;
  }
}

// A numeric reading of a field's bytes for a weight or a series value: decimal text must be a
// whole number (a text that is none fails naming the record and the field).
Status NumericValue(const Pass& pass, const std::string& name, SourceDataType type, std::string_view raw,
                    std::int32_t decimals, double scale, double* out) {
  switch (ReadNumber(type, raw, decimals, scale, out)) {
    case NumberRead::kRead: return STATUS_OK;
    case NumberRead::kNotNumber: return NotANumber(pass, name, raw);
    default: return GLOG_TRACE(STATUS_BLDDEF_BAD_TYPE);
  }
}

// --- Cells ------------------------------------------------------------------------------------------

Status PutPassCell(Pass* pass, const std::int32_t* items, double value, std::uint8_t missing) {
  std::int32_t address = 0;
  GLOG_CHECK(pass->cells.Address(items, &address));
  return pass->cells.Put(address, value, missing != 0);
}

// Every cell of the pass written: before an item is added and when the pass ends.
Status FlushPassCells(Pass* pass) {
  GLOG_CHECK(pass->cells.Flush());
  return GOrbis_FlushCells(pass->table);
}

// --- Items ------------------------------------------------------------------------------------------

Status ParseDate(const Pass& pass, const std::string& text, std::int32_t format, JulianDay* day) {
  return GJdate_ParseDate(pass.periodicity, Trimmed(text), format, GLANG_ENGLISH, day);
}

// A code or date of the set-up (a series member, a constant user field) found, or handled by the
// dimension's policy; *item -1 when the member is left out.
Status SetUpItem(Pass* pass, std::int32_t d, const std::string& text, std::int32_t* item) {
  Dimension& dim = pass->dims[static_cast<std::size_t>(d)];
  *item = -1;
  bool found = false;
  JulianDay day = 0;
  std::string code;
  if (dim.time) {
    GLOG_CHECK(ParseDate(*pass, text, 999, &day));
    GLOG_CHECK(GOrbis_FindItemByDate(pass->table, d, day, item, &found));
  } else {
    GLOG_CHECK(GOrbis_NormalizeCode(text, &code, kCodeRoom));
    GLOG_CHECK(GOrbis_FindItemByCode(pass->table, d, code, item, &found));
  }
  if (found) return STATUS_OK;
  *item = -1;
  switch (dim.policy) {
    case kPolicyAdd: {
      const Status st = dim.time ? GOrbis_AddDateItem(pass->table, d, day, item) : GOrbis_AddItem(pass->table, d, code, item);
      if (st != STATUS_OK) {
        (void)GLangm_SetErrorText(kTextCannotAdd, st, text);
        return GLOG_TRACE(st);
      }
      pass->itemsAdded = pass->itemsAdded || dim.time;
      return STATUS_OK;
    }
    case kPolicyFail:
      (void)GLangm_SetErrorText(kTextNewCode, STATUS_BLDDATA_REFUSED, text, dim.name);
      return GLOG_TRACE(STATUS_BLDDATA_REFUSED);
    default:
      return STATUS_OK;
  }
}

// The name of the field a dimension reads, for the messages (the dimension's own name when it
// reads none).
const std::string& FieldName(const Dimension& dim) { return dim.field != nullptr ? dim.field->name : dim.name; }

// A field's bytes as a message can show them: a byte below 32 (a NUL would end the message) is
// written as \xNN.
std::string VisibleText(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

// The item of a code met in a record, by the dimension's policy.
Status GBld_MapCodeToItem(Pass* pass, std::int32_t d, const std::string& text, std::int32_t dateFormat,
                     std::int32_t* item, bool* reject, bool* log) {
  Dimension& dim = pass->dims[static_cast<std::size_t>(d)];
  *item = -1;
  if (dim.time) {
    if (pass->haveDate && text == pass->lastDateText) {
      *item = pass->lastDateItem;
      return STATUS_OK;
    }
    JulianDay day = 0;
    const Status parsed = ParseDate(*pass, text, dateFormat, &day);
    if (parsed != STATUS_OK) {
      std::string picture;
      (void)GJdate_GetFormat(dateFormat, &picture, nullptr);
      (void)GLangm_SetErrorText(kTextBadDate, parsed, text, picture);
      if (dim.policy == kPolicyLog) {
        *reject = *log = true;
        return STATUS_OK;
      }
      return GLOG_TRACE(dim.policy == kPolicyFail ? STATUS_BLDDATA_REFUSED : parsed);
    }
    // Dates outside the range of the definition are passed over, never logged.
    const GBuildWorkState& work = *pass->work;
    if ((work.firstDay != 0 && day < work.firstDay) || (work.lastDay != 0 && day > work.lastDay)) {
      *reject = true;
      return STATUS_OK;
    }
    bool found = false;
    GLOG_CHECK(GOrbis_FindItemByDate(pass->table, d, day, item, &found));
    if (!found) {
      switch (dim.policy) {
        case kPolicyAdd: {
          GLOG_CHECK(FlushPassCells(pass));
          const Status st = GOrbis_AddDateItem(pass->table, d, day, item);
          if (st != STATUS_OK) {
            (void)GLangm_SetErrorText(kTextCannotAdd, st, text);
            return GLOG_TRACE(st);
          }
          pass->itemsAdded = true;
          ++pass->recordItemsAdded;
          break;
        }
        case kPolicyIgnore: *reject = true; return STATUS_OK;
        case kPolicyLog: *reject = *log = true; return STATUS_OK;
        default:
          (void)GLangm_SetErrorText(kTextNewDate, STATUS_FAILURE, std::to_string(pass->recordNumber), text, dim.name);
          return GLOG_TRACE(STATUS_FAILURE);
      }
    }
    pass->lastDateText = text;
    pass->lastDateItem = *item;
    pass->haveDate = true;
    return STATUS_OK;
  }
  if (dim.haveLast && text == dim.lastCode) {
    *item = dim.lastItem;
    return STATUS_OK;
  }
  std::string code;
  if (dim.lookupField > 0) {
    code = RightTrimmed(Trimmed(text));
  } else {
    const Status normalised = GOrbis_NormalizeCode(text, &code, kCodeRoom);
    if (normalised != STATUS_OK) {
      (void)GLangm_SetErrorText(kTextBadCodeInRecord, normalised, std::to_string(pass->recordNumber), FieldName(dim),
                                VisibleText(text), dim.name);
      return normalised;
    }
  }
  if (dim.feed == Feed::kRecode) {
    // The code becomes the recode table's value for it.
    const auto recoded = dim.recoded.find(code);
    if (recoded == dim.recoded.end()) {
      (void)GLangm_SetErrorText(kTextNotRecoded, STATUS_BLDDATA_REFUSED, std::to_string(pass->recordNumber), code,
                                dim.name);
      return GLOG_TRACE(STATUS_BLDDATA_REFUSED);
    }
    const Status normalised = GOrbis_NormalizeCode(recoded->second, &code, kCodeRoom);
    if (normalised != STATUS_OK) {
      (void)GLangm_SetErrorText(kTextBadCodeInRecord, normalised, std::to_string(pass->recordNumber), FieldName(dim),
                                VisibleText(recoded->second), dim.name);
      return normalised;
    }
  }
  const auto it = dim.lookup.find(code);
  if (it != dim.lookup.end()) {
    *item = it->second;
  } else {
    switch (dim.policy) {
      case kPolicyAdd: {
        GLOG_CHECK(FlushPassCells(pass));
        const Status st = GOrbis_AddItem(pass->table, d, code, item);
        if (st != STATUS_OK) {
          (void)GLangm_SetErrorText(kTextNewCode, st, code, dim.name);
          return GLOG_TRACE(st);
        }
        if (dim.lookupField > 0) GLOG_CHECK(GOrbis_SetItemFieldText(pass->table, d, dim.lookupField, *item, code));
        dim.lookup.emplace(code, *item);
        ++pass->recordItemsAdded;
        break;
      }
      case kPolicyIgnore: *reject = true; return STATUS_OK;
      case kPolicyLog: *reject = *log = true; return STATUS_OK;
      default:
        (void)GLangm_SetErrorText(kTextNewCodeInRecord, STATUS_FAILURE, std::to_string(pass->recordNumber), code,
                                  dim.name);
        return GLOG_TRACE(STATUS_FAILURE);
    }
  }
  dim.lastCode = text;
  dim.lastItem = *item;
  dim.haveLast = true;
  return STATUS_OK;
}

// --- Set-up -----------------------------------------------------------------------------------------

Status CollectCode(std::int32_t item, void* user, bool* stop) {
  (void)stop;
  auto* pair = static_cast<std::pair<Pass*, std::int32_t>*>(user);
  Dimension& dim = pair->first->dims[static_cast<std::size_t>(pair->second)];
  std::string code;
  GLOG_CHECK(GOrbis_GetItemCodeText(pair->first->table, pair->second, 0, item, &code, kCodeRoom));
  if (!dim.lookup.emplace(code, item).second) {
    const std::string line = "E" + std::to_string(6007) + ": Duplicate lookup code " + code;
    (void)GLOG_TRACE_TEXT(line.c_str());
    return 6007;
  }
  return STATUS_OK;
}

// The entry a name gives; 6051 (pending text 6027 naming it) when none does.
Status FindEntry(const Pass& pass, const std::string& name, std::int32_t* index, EntryKind* kind) {
  bool found = false;
  GLOG_CHECK(pass.def->FindField(name, index, kind, &found));
  if (found) return STATUS_OK;
  (void)GLangm_SetErrorText(kTextNoName, STATUS_BLDDEF_NO_SUCH_NAME, name);
  return GLOG_TRACE(STATUS_BLDDEF_NO_SUCH_NAME);
}

// A dimension fed by the source field of that index, in the way given.
Status FeedFromSourceField(const Pass& pass, Dimension* dim, Feed feed, std::int32_t index) {
  SourceFieldEntry* field = nullptr;
  GLOG_CHECK(pass.def->GetSourceField(index, &field));
  dim->feed = feed;
  dim->field = field;
  dim->sourceIndex = index;
  return STATUS_OK;
}

// --- File-name parameters -------------------------------------------------------------------------

// The parameters of the data file's name by the pattern: a run of a digit 1 to 8 gives that text
// parameter, a run of y, m, d or p the year, month, day or period; any other pattern character
// skips one character of the name.
Status ReadFileNameParameters(GBuildWorkState* work, const std::string& pattern, const std::string& dataPath) {
  work->textParameters = {};
  work->year = work->month = work->day = work->period = 0;
  if (pattern.empty()) return STATUS_OK;
  const std::size_t slash = dataPath.find_last_of("/\\:");
  std::string name = slash == std::string::npos ? dataPath : dataPath.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  std::size_t i = 0;
  while (i < pattern.size() && i < name.size()) {
    const char c = pattern[i];
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    if (c >= '1' && c <= '8') {
      const std::string text = name.substr(i, run);
      if (text.size() > kParameterRoom) {
        (void)GLangm_SetErrorText(kTextParameterTooLong, kStatusBadName, name, pattern);
        return GLOG_TRACE(kStatusBadName);
      }
      work->textParameters[static_cast<std::size_t>(c - '1')] = text;
    } else if (c == 'y' || c == 'm' || c == 'd' || c == 'p') {
      if (i + run > name.size()) {
        (void)GLangm_SetErrorText(kTextNameEndsInRun, kStatusBadName, name, pattern);
        return GLOG_TRACE(kStatusBadName);
      }
      std::int32_t value = static_cast<std::int32_t>(std::atol(name.substr(i, run).c_str()));
      if (c == 'y') {
        if (value < 100) value += value < 50 ? 2000 : 1900;
        work->year = value;
      } else if (c == 'm') {
        work->month = value;
      } else if (c == 'd') {
        work->day = value;
      } else {
        work->period = value;
      }
    } else {
      run = 1;
    }
    i += run;
  }
  return STATUS_OK;
}

// The template with its placeholders replaced ({1} to {8}, {year}, {year+N}, {month}, {day},
// {period}); a brace before any other word is dropped. userField: a bad {year+N} fails with 6001
// and no message, as a user field's code does.
Status ExpandParameters(const GBuildWorkState& work, std::string_view templ, bool userField, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < templ.size();) {
    if (templ[i] != '{' || i + 1 >= templ.size()) {
      *out += templ[i++];
      continue;
    }
    const char c = templ[i + 1];
    if (i + 2 < templ.size() && templ[i + 2] == '}') {
      if (c < '1' || c > '8') {
        (void)GLangm_SetErrorText(kTextBadPlaceholder, kStatusBadPlaceholder, std::string(templ.substr(i, 3)));
        return GLOG_TRACE(kStatusBadPlaceholder);
      }
      *out += work.textParameters[static_cast<std::size_t>(c - '1')];
      i += 3;
    } else if (c == 'y' && i + 5 < templ.size() && templ[i + 5] == '+') {
      const std::size_t close = templ.find('}', i);
      const std::size_t end = close == std::string_view::npos ? templ.size() : close;
      const std::string_view digits = templ.substr(i + 6, end > i + 6 ? end - i - 6 : 0);
      bool good = !digits.empty() && digits.size() < 9;
      for (char k : digits) good = good && k >= '0' && k <= '9';
      if (!good) {
        if (userField) return GLOG_TRACE(kStatusBadPlaceholder);
        (void)GLangm_SetErrorText(kTextBadYearOffset, kStatusBadYearOffset, std::string(templ.substr(i, end - i)));
        return GLOG_TRACE(kStatusBadYearOffset);
      }
      *out += std::to_string(work.year + std::atoi(std::string(digits).c_str()));
      i = close == std::string_view::npos ? templ.size() : close + 1;
    } else if (c == 'y') {
      *out += std::to_string(work.year);
      i += 6;
    } else if (c == 'm') {
      std::string month;
      GLOG_CHECK(GJdate_GetMonthAbbrev(work.month, GLANG_ENGLISH, &month));
      *out += month;
      i += 7;
    } else if (c == 'd') {
      *out += std::to_string(work.day);
      i += 5;
    } else if (c == 'p') {
      *out += std::to_string(work.period);
      i += 8;
    } else {
      ++i;
    }
  }
  return STATUS_OK;
}

// --- Bands, lookups and recode tables -----------------------------------------------------------------

struct BandCollector {
  Pass* pass;
  std::int32_t dimension;
  Dimension* dim;
};

Status CollectBand(std::int32_t item, const std::string& text, void* user, bool* stop) {
  (void)stop;
  if (text.empty()) return STATUS_OK;
  auto* c = static_cast<BandCollector*>(user);
  BandRangeDouble band;
  bool missing = false;
  const Status parsed = GBndtxt_ParseBand(text, GBNDTXT_INTERVAL, &band, &missing);
  if (parsed != STATUS_OK) {
    (void)GLangm_SetErrorText(kTextBadBand, parsed, text, c->dim->name);
    return GLOG_TRACE(parsed);
  }
  std::string label;
  GLOG_CHECK(GOrbis_GetItemCodeText(c->pass->table, c->dimension, 0, item, &label, kCodeRoom));
  if (missing) {
    c->dim->hasMissingBand = true;
    c->dim->missingLabel = label;
  } else {
    c->dim->bands.emplace_back(band, label);
  }
  return STATUS_OK;
}

// The band table of a dimension whose items carry band texts in their band field.
Status GBld_BuildBandTable(Pass* pass, std::int32_t d) {
  Dimension& dim = pass->dims[static_cast<std::size_t>(d)];
  std::int32_t field = 0;
  bool found = false;
  GLOG_CHECK(GOrbis_GetBandField(pass->table, d, &field, &found));
  if (!found) return STATUS_OK;
  BandCollector collector{pass, d, &dim};
  bool stop = false;
  GLOG_CHECK(GOrbis_ForEachFieldValue(pass->table, d, field, CollectBand, &collector, &stop));
  dim.banded = true;
  return STATUS_OK;
}

// The code of a value by its band (missing: the missing-values band); 6023 when no band holds it.
Status GBld_BandValue(const Pass& pass, const Dimension& dim, double value, bool missing,
                      const std::string& text, std::string* code) {
  const std::string* label = nullptr;
  if (missing) {
    if (dim.hasMissingBand) label = &dim.missingLabel;
  } else {
    for (const auto& [band, bandLabel] : dim.bands) {
      bool in = false;
      GLOG_CHECK(band.Contains(value, &in));
      if (in) {
        label = &bandLabel;
        break;
      }
    }
  }
  if (label == nullptr) {
    (void)GLangm_SetErrorText(kTextNoBand, kStatusNoBand, std::to_string(pass.recordNumber), Trimmed(text), dim.name);
    return GLOG_TRACE(kStatusNoBand);
  }
  if (label->empty()) return GLOG_TRACE(STATUS_FAILURE);
  *code = *label;
  return STATUS_OK;
}

struct LookupCollector {
  Dimension* dim;
};

Status CollectLookupValue(std::int32_t item, const std::string& text, void* user, bool* stop) {
  (void)stop;
  Dimension& dim = *static_cast<LookupCollector*>(user)->dim;
  if (!dim.lookup.emplace(RightTrimmed(Trimmed(text)), item).second) {
    const std::string line = "E" + std::to_string(6007) + ": Duplicate lookup code " + text;
    (void)GLOG_TRACE_TEXT(line.c_str());
    return 6007;
  }
  return STATUS_OK;
}

struct RecodeCollector {
  TableHandle table;
  std::int32_t dimension;
  std::int32_t valueField;
  std::unordered_map<std::string, std::string>* recoded;
};

Status CollectRecode(std::int32_t item, const std::string& text, void* user, bool* stop) {
  (void)stop;
  auto* c = static_cast<RecodeCollector*>(user);
  // The first item that holds a code decides it.
  if (c->recoded->count(text) != 0) return STATUS_OK;
  std::string value;
  GLOG_CHECK(GOrbis_GetFieldTextCurrentLanguage(c->table, c->dimension, c->valueField, item, &value, kTextRoom + 1));
  c->recoded->emplace(text, value);
  return STATUS_OK;
}

// The recode table of a recode entry opened, and for each code its code field holds the value
// field's text of the first item holding it.
Status OpenRecodeTable(Dimension* dim, const RecodeEntry& entry, std::int32_t recodeDimension) {
  const Status opened = GOrbis_OpenTable(entry.path, ORBIS_OPEN_READ_ONLY, &dim->recodeTable);
  if (opened != STATUS_OK) {
    const std::string line = "E" + std::to_string(opened) + ": Unable to open recode file " + entry.path;
    (void)GLOG_TRACE_TEXT(line.c_str());
    return opened;
  }
  if (!entry.texts[1].empty()) {
    bool found = false;
    GLOG_CHECK(GOrbisu_FindDimensionAnyLanguage(dim->recodeTable, entry.texts[1], &found, &recodeDimension));
    if (!found) {
      (void)GLangm_SetErrorText(kTextNoRecodeDimension, STATUS_FAILURE, entry.texts[1], entry.path);
      return GLOG_TRACE(STATUS_FAILURE);
    }
  }
  std::int32_t codeField = 0, valueField = 0;
  GLOG_CHECK(GOrbis_FindFieldByName(dim->recodeTable, recodeDimension, entry.texts[2], &codeField));
  const Status valued = GOrbis_FindFieldByName(dim->recodeTable, recodeDimension, entry.valueField, &valueField);
  if (valued != STATUS_OK) {
    const std::string line = "E" + std::to_string(valued) + ": Unable to find value field " + entry.valueField +
                             " for lookup.";
    (void)GLOG_TRACE_TEXT(line.c_str());
    return valued;
  }
  RecodeCollector collector{dim->recodeTable, recodeDimension, valueField, &dim->recoded};
  bool stop = false;
  GLOG_CHECK(GOrbis_ForEachFieldValue(dim->recodeTable, recodeDimension, codeField, CollectRecode, &collector, &stop));
  return STATUS_OK;
}

Status SetUpSeriesMembers(Pass* pass, std::int32_t d, const SeriesEntry& series);

// A dimension fed by a recode of a series: each member's code (expanded), looked up in the recode
// table's code field, gives the code of the value field, whose item takes the member's values; on
// a time series the member's text is read as a date instead. A code the recode table lacks: 6015
// (pending text 6000 naming it and the dimension).
Status SetUpRecodeSeries(Pass* pass, std::int32_t d, const RecodeEntry& entry, const SeriesEntry& series) {
  Dimension& dim = pass->dims[static_cast<std::size_t>(d)];
  dim.feed = Feed::kRecodeSeries;
  const std::size_t k = pass->recodeSeriesDims.size();
  pass->recodeSeriesDims.push_back(d);
  // The recode table of a series is its first dimension.
  if (!entry.texts[1].empty()) {
    const std::string line = "E" + std::to_string(STATUS_NOT_SUPPORTED) + ": The recode of the series " +
                             series.name + " takes no dimension name (" + entry.texts[1] + ").";
    (void)GLOG_TRACE_TEXT(line.c_str());
    return STATUS_NOT_SUPPORTED;
  }
  GLOG_CHECK(OpenRecodeTable(&dim, entry, 0));
  GLOG_CHECK(SetUpSeriesMembers(pass, d, series));
  for (std::size_t j = 0; j < series.members.size(); ++j) {
    std::string text;
    GLOG_CHECK(ExpandParameters(*pass->work, series.members[j].text, false, &text));
    if (!dim.time) {
      std::string code;
      const Status normalised = GOrbis_NormalizeCode(text, &code, kCodeRoom);
      if (normalised != STATUS_OK) {
        (void)GLangm_SetErrorText(kTextBadCode, normalised, text, dim.name);
        return GLOG_TRACE(normalised);
      }
      const auto recoded = dim.recoded.find(code);
      if (recoded == dim.recoded.end()) {
        (void)GLangm_SetErrorText(kTextBadCode, STATUS_BLDDATA_REFUSED, code, dim.name);
        return GLOG_TRACE(STATUS_BLDDATA_REFUSED);
      }
      text = recoded->second;
    }
    GLOG_CHECK(SetUpItem(pass, d, text, &pass->members[j].recodeItems[k]));
  }
  return STATUS_OK;
}

// A dimension fed through a recode table: the recoded field's value of a record, looked up in
// the recode table's code field, gives the code of the value field; or the recode of a series.
Status GBld_SetUpRecodeDimension(Pass* pass, std::int32_t d, const RecodeEntry& entry) {
  Dimension& dim = pass->dims[static_cast<std::size_t>(d)];
  std::int32_t index = 0;
  EntryKind kind = 0;
  GLOG_CHECK(FindEntry(*pass, entry.texts[0], &index, &kind));
  if (kind == GBLDDEF_SERIES) {
    SeriesEntry* series = nullptr;
    GLOG_CHECK(pass->def->GetSeries(index, &series));
    return SetUpRecodeSeries(pass, d, entry, *series);
  }
  // A recode of a user field or of another recode is not a road of this build.
  if (kind != GBLDDEF_SOURCE_FIELD) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  GLOG_CHECK(FeedFromSourceField(*pass, &dim, Feed::kRecode, index));
  return OpenRecodeTable(&dim, entry, 0);
}

// The range of the time-series dimension: its ends as day numbers, and, with both ends, an item
// for every period between them.
Status SetUpDateRange(Pass* pass, std::int32_t d) {
  GBuildWorkState& work = *pass->work;
  const GBuildDefinition& def = *pass->def;
  JulianDay day = 0;
  if (!def.firstDate.empty()) {
    const Status st = GJdate_ParseDate(pass->periodicity, def.firstDate, 999, GLANG_ENGLISH, &day);
    if (st != STATUS_OK) {
      (void)GLangm_SetErrorText(kTextBadDateLimit, st, def.firstDate);
      return GLOG_TRACE(st);
    }
    work.firstDay = day;
  }
  if (!def.lastDate.empty()) {
    const Status st = GJdate_ParseDate(pass->periodicity, def.lastDate, 999, GLANG_ENGLISH, &day);
    if (st != STATUS_OK) {
      (void)GLangm_SetErrorText(kTextBadDateLimit, st, def.lastDate);
      return GLOG_TRACE(st);
    }
    GLOG_CHECK(GJdate_PeriodEnd(day, pass->periodicity, 1, &day));
    work.lastDay = day;
  }
  if (work.firstDay == 0 || work.lastDay == 0 || work.firstDay >= work.lastDay) return STATUS_OK;
  for (JulianDay period = work.firstDay; period <= work.lastDay;) {
    std::int32_t item = 0;
    bool found = false;
    GLOG_CHECK(GOrbis_FindItemByDate(pass->table, d, period, &item, &found));
    if (!found) {
      GLOG_CHECK(GOrbis_AddDateItem(pass->table, d, period, &item));
      pass->itemsAdded = true;
    }
    JulianDay end = 0;
    GLOG_CHECK(GJdate_PeriodEnd(period, pass->periodicity, 1, &end));
    period = end + 1;
  }
  return STATUS_OK;
}

// The members of the series whose values a record gives, their fields resolved: the series
// dimension and every recode-series dimension take the members of one series (5012 otherwise).
Status SetUpSeriesMembers(Pass* pass, std::int32_t d, const SeriesEntry& series) {
  if (pass->valueSeries != nullptr) {
    if (pass->valueSeries == &series) return STATUS_OK;
    const std::string line = "E" + std::to_string(STATUS_NOT_SUPPORTED) + ": The series " + series.name +
                             " and " + pass->valueSeries->name + " cannot both give the values of one table.";
    (void)GLOG_TRACE_TEXT(line.c_str());
    return STATUS_NOT_SUPPORTED;
  }
  pass->valueSeries = &series;
  for (const SeriesMember& m : series.members) {
    Member member;
    member.recodeItems.fill(-1);
    if (m.dataType == GDT_COUNTS && !pass->dims[static_cast<std::size_t>(d)].time) {
      member.counts = true;
    } else {
      SourceFieldEntry* field = nullptr;
      std::int32_t index = 0;
      EntryKind kind = 0;
      GLOG_CHECK(FindEntry(*pass, m.fieldName, &index, &kind));
      if (kind != GBLDDEF_SOURCE_FIELD) return GLOG_TRACE(STATUS_FAILURE);
      GLOG_CHECK(pass->def->GetSourceField(index, &field));
      member.field = field;
      member.start = field->start;
      member.length = field->length;
      member.type = field->dataType == GDT_CHARACTER ? m.dataType : field->dataType;
      member.scale = member.type == GDT_ZONED ? std::pow(10.0, -field->decimals) : 1.0;
    }
    pass->members.push_back(member);
  }
  return STATUS_OK;
}

Status SetUpSeries(Pass* pass, std::int32_t d, const SeriesEntry& series) {
  pass->seriesDimension = d;
  GLOG_CHECK(SetUpSeriesMembers(pass, d, series));
  for (std::size_t j = 0; j < series.members.size(); ++j) {
    std::string text;
    GLOG_CHECK(ExpandParameters(*pass->work, series.members[j].text, false, &text));
    GLOG_CHECK(SetUpItem(pass, d, text, &pass->members[j].item));
  }
  return STATUS_OK;
}

// After every dimension is set up: the members that reach a cell, those with an item in the series
// dimension and in every recode-series dimension; 5000 when none does.
Status KeepMembersWithItems(Pass* pass) {
  if (pass->valueSeries == nullptr) return STATUS_OK;
  const std::size_t recoded = pass->recodeSeriesDims.size();
  std::erase_if(pass->members, [&](const Member& m) {
    if (pass->seriesDimension >= 0 && m.item < 0) return true;
    for (std::size_t k = 0; k < recoded; ++k) {
      if (m.recodeItems[k] < 0) return true;
    }
    return false;
  });
  if (pass->members.empty()) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// A user field: "[name]" shows a source field's value per record, anything else is a constant code.
Status SetUpUserField(Pass* pass, std::int32_t d, const UserFieldEntry& user) {
  Dimension& dim = pass->dims[static_cast<std::size_t>(d)];
  dim.dateFormat = user.dateFormat;
  dim.cutAtPoint = user.dataType == GDT_DATE;
  const std::string& expression = user.expression;
  std::string literal;
  bool bracket = false;
  for (std::size_t i = 0; i < expression.size(); ++i) {
    if (expression[i] == '[' && i + 1 < expression.size() && expression[i + 1] == '[') {
      literal += '[';
      ++i;
    } else if (expression[i] == '[') {
      bracket = true;
      break;
    } else {
      literal += expression[i];
    }
  }
  if (!bracket) {
    dim.feed = Feed::kUserConstant;
    std::string code;
    GLOG_CHECK(ExpandParameters(*pass->work, literal, true, &code));
    return SetUpItem(pass, d, code, &dim.constantItem);
  }
  if (expression.empty() || expression[0] != '[') return GLOG_TRACE(STATUS_FAILURE);
  const std::size_t close = expression.find(']');
  if (close == std::string::npos) return GLOG_TRACE(STATUS_FAILURE);
  const std::string name = expression.substr(1, close - 1);
  std::int32_t index = 0;
  EntryKind kind = 0;
  GLOG_CHECK(FindEntry(*pass, name, &index, &kind));
  if (kind != GBLDDEF_SOURCE_FIELD) return GLOG_TRACE(STATUS_FAILURE);
  return FeedFromSourceField(*pass, &dim, Feed::kUserField, index);
}

Status GBld_SetUpDimensions(Pass* pass) {
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetDimensionCount(pass->table, &count));
  pass->dims.assign(static_cast<std::size_t>(count), Dimension{});
  bool hasTime = false;
  GLOG_CHECK(GOrbis_HasTimeSeries(pass->table, &hasTime));
  if (hasTime) GLOG_CHECK(GOrbis_GetPeriodicity(pass->table, &pass->periodicity));
  pass->work->firstDay = pass->work->lastDay = 0;
  for (std::int32_t d = 0; d < count; ++d) {
    Dimension& dim = pass->dims[static_cast<std::size_t>(d)];
    std::int32_t flags = 0, type = 0;
    GLOG_CHECK(GOrbis_GetDimensionFlags(pass->table, d, &flags));
    GLOG_CHECK(GOrbis_GetDimensionType(pass->table, d, &type));
    dim.policy = flags & 7;
    dim.time = type == kTimeSeries;
    (void)GOrbis_GetDimensionName(pass->table, d, 0, &dim.name, 64);
  }
  if (count > 0 && pass->dims.back().time) GLOG_CHECK(SetUpDateRange(pass, count - 1));
  for (std::int32_t d = 0; d < count; ++d) {
    Dimension& dim = pass->dims[static_cast<std::size_t>(d)];
    std::string name;
    bool has = false;
    GLOG_CHECK(pass->def->GetDimensionField(d, &name, &has));
    std::int32_t index = 0;
    EntryKind kind = 0;
    bool found = false;
    if (has) GLOG_CHECK(pass->def->FindField(name, &index, &kind, &found));
    if (!found) {
      (void)GLangm_SetErrorText(kTextNoName, STATUS_BLDDEF_NO_SUCH_NAME, name);
      return GLOG_TRACE(STATUS_BLDDEF_NO_SUCH_NAME);
    }
    switch (kind) {
      case GBLDDEF_SOURCE_FIELD:
        GLOG_CHECK(FeedFromSourceField(*pass, &dim, Feed::kSource, index));
        dim.dateFormat = dim.field->dateFormat;
        break;
      case GBLDDEF_SERIES: {
        SeriesEntry* series = nullptr;
        GLOG_CHECK(pass->def->GetSeries(index, &series));
        dim.feed = Feed::kSeries;
        GLOG_CHECK(SetUpSeries(pass, d, *series));
        break;
      }
      case GBLDDEF_USER_FIELD: {
        UserFieldEntry* user = nullptr;
        GLOG_CHECK(pass->def->GetUserField(index, &user));
        GLOG_CHECK(SetUpUserField(pass, d, *user));
        break;
      }
      case GBLDDEF_RECODE: {
        const RecodeEntry* entry = nullptr;
        GLOG_CHECK(pass->def->GetRecode(index, &entry));
        GLOG_CHECK(GBld_SetUpRecodeDimension(pass, d, *entry));
        break;
      }
      default:
        return GLOG_TRACE(STATUS_FAILURE);
    }
    if (!dim.time) GLOG_CHECK(GBld_BuildBandTable(pass, d));
  }
  GLOG_CHECK(KeepMembersWithItems(pass));
  if (pass->itemsAdded) GLOG_CHECK(GOrbisu_SortTimeSeriesItems(pass->table));
  return STATUS_OK;
}

Status GBld_BuildLookupIndexes(Pass* pass) {
  for (std::int32_t d = 0; d < static_cast<std::int32_t>(pass->dims.size()); ++d) {
    Dimension& dim = pass->dims[static_cast<std::size_t>(d)];
    dim.lookup.clear();
    if (dim.time) continue;
    bool stop = false;
    dim.lookupField = pass->def->GetLookupFieldNumber(d);
    if (dim.lookupField > 0) {
      LookupCollector collector{&dim};
      GLOG_CHECK(GOrbis_ForEachFieldValue(pass->table, d, dim.lookupField, CollectLookupValue, &collector, &stop));
      continue;
    }
    std::pair<Pass*, std::int32_t> user{pass, d};
    GLOG_CHECK(GOrbis_ForEachItem(pass->table, d, CollectCode, &user, &stop));
  }
  return STATUS_OK;
}

// --- Records ----------------------------------------------------------------------------------------

Status LogRejectedRecord(Pass* pass, const char* record) {
  if (pass->reject == nullptr) {
    std::string path;
    GLOG_CHECK(GBld_RejectFilePath(pass->dataPath, &path));
    GLOG_CHECK(GNfile_Create(path, &pass->reject));
  }
  const std::uint32_t L = pass->recordLength;
  GLOG_CHECK(GNfile_Append(pass->reject, L, record));
  if (pass->def->recordLengthMode != GBLDDEF_FIXED_LENGTH && L > 0 && record[L - 1] != '\r' &&
      record[L - 1] != '\n') {
    GLOG_CHECK(GNfile_Append(pass->reject, 2, "\r\n"));
  }
  return STATUS_OK;
}

// The code of a source field's bytes: by its band in a banded dimension (a missing value by the
// missing-values band), else as GBld_FieldCodeText gives it; a Character field matched against a
// lookup field keeps its text, trimmed on the right.
Status SourceCode(const Pass& pass, const Dimension& dim, std::string_view raw, std::string* text) {
  const SourceFieldEntry& f = *dim.field;
  if (dim.banded && f.dataType != GDT_DATE) {
    if (GBld_IsMissingValue(f, raw)) return GBld_BandValue(pass, dim, 0.0, true, std::string(raw), text);
    double value = 0.0;
    if (f.dataType == GDT_CHARACTER) value = GBndtxt_LeadingNumber(raw);
    else GLOG_CHECK(NumericValue(pass, f.name, f.dataType, raw, f.decimals, 1.0, &value));
    return GBld_BandValue(pass, dim, value, false, std::string(raw), text);
  }
  if (dim.lookupField > 0 && f.dataType == GDT_CHARACTER) return GCtrans_OemToAnsi(RightTrimmed(std::string(raw)), text);
  const Status st = GBld_FieldCodeText(std::string(raw), f.dataType, f.decimals, true, dim.name, text);
  if (st != STATUS_OK && f.dataType == GDT_CHARACTER) {
    (void)GLangm_SetErrorText(kTextBadCodeInRecord, st, std::to_string(pass.recordNumber), f.name,
                              VisibleText(std::string(raw)), dim.name);
  }
  return st;
}

Status OnDataOpened(std::uint32_t count, std::uint32_t recordLength, void* context) {
  (void)count;
  auto* pass = static_cast<Pass*>(context);
  GLOG_CHECK(GBld_CheckFieldsFitRecord(*pass->def, false, static_cast<std::int32_t>(recordLength)));
  pass->def->recordLength = static_cast<std::int32_t>(recordLength);
  pass->recordLength = recordLength;
  return STATUS_OK;
}

// The item of a source field's bytes not met before (end as for RawKey): their code mapped by the
// dimension's policy, and remembered when found.
Status SourceItem(Pass* pass, std::int32_t d, std::string_view raw, const char* end, std::int32_t* item,
                  bool* rejected, bool* log) {
  Dimension& dim = pass->dims[static_cast<std::size_t>(d)];
  const bool isShort = FitsRawKey(raw);
  if (!isShort) {
    dim.rawKey.assign(raw);
    const auto known = dim.rawItems.find(dim.rawKey);
    if (known != dim.rawItems.end()) {
      *item = known->second;
      return STATUS_OK;
    }
  }
  std::string text;
  GLOG_CHECK(SourceCode(*pass, dim, raw, &text));
  const Status mapped = GBld_MapCodeToItem(pass, d, text, dim.dateFormat, item, rejected, log);
  if (mapped != STATUS_OK) return mapped;
  if (!*rejected && *item >= 0) {
    if (isShort && dim.shortRawItems.Size() < kRawCacheRoom) RememberShortItem(&dim, raw, end, *item);
    else if (!isShort && dim.rawItems.size() < kRawCacheRoom) dim.rawItems.emplace(dim.rawKey, *item);
  }
  return STATUS_OK;
}

// The value of a series member in a record: 1 for a member that counts records, 0 and missing
// for one of its field's missing-value texts, else its field's number.
Status MemberValue(const Pass& pass, const Member& m, const char* record, std::uint32_t dataLength, double* value,
                   bool* missing) {
  *value = 1.0;
  *missing = false;
  if (m.counts) return STATUS_OK;
  const std::string_view raw = RawView(record, dataLength, m.start, m.length);
  if (GBld_IsMissingValue(*m.field, raw)) {
    *value = 0.0;
    *missing = true;
    return STATUS_OK;
  }
  if (m.type == GDT_CHARACTER || m.type == GDT_DATE) return GLOG_TRACE(STATUS_BLDDEF_BAD_TYPE);
  return NumericValue(pass, m.field->name, m.type, raw, m.field->decimals, m.scale, value);
}

// --- Records whose codes were met before -----------------------------------------------------------

// Whether the pass's plan was made for its cells' layout as it is and records of that data length.
bool PlanFits(const Pass& pass, std::uint32_t dataLength) {
  return pass.plan.made && pass.plan.dataLength == dataLength && pass.plan.layout == pass.cells.Layout();
}

// The part of an address an item makes in dimension d; false outside its slots.
bool ItemPartOf(const GBldCellSums& cells, std::size_t d, std::int32_t item, std::int32_t* part) {
  std::int32_t low = 0, slots = 0;
  if (!cells.Shape(d, &low, &slots) || item < 0 || item >= slots) return false;
  *part = item << low;
  return true;
}

// The plan of a data pass without record constraint whose dimensions take their items from short
// source fields, constants, a series or recodes of a series, and whose values read as numbers;
// any other pass processes every record the general way. Made while no record is looked at.
void MakePlan(Pass* pass, std::uint32_t dataLength) {
  RecordPlan& plan = pass->plan;
  plan.made = true;
  plan.usable = false;
  plan.dataLength = dataLength;
  plan.layout = 0;
  plan.keyCount = 0;
  plan.base = 0;
  plan.readings.clear();
  if (pass->number != 2 || pass->hasConstraint) return;
  // A layout that cannot be read leaves the records to the general path, which meets the failure.
  if (pass->cells.Prepare() != STATUS_OK) return;
  plan.layout = pass->cells.Layout();
  const auto place = [dataLength](std::int32_t start, std::int32_t length, std::uint32_t* at, std::uint32_t* n) {
    if (start < 0 || static_cast<std::uint32_t>(start) >= dataLength || length < 0) return false;
    *at = static_cast<std::uint32_t>(start);
    *n = std::min<std::uint32_t>(static_cast<std::uint32_t>(length), dataLength - *at);
    return true;
  };
  for (std::size_t d = 0; d < pass->dims.size(); ++d) {
    Dimension& dim = pass->dims[d];
    if (dim.feed == Feed::kSource) {
      if (plan.keyCount == plan.keys.size()) return;
      RecordPlan::Key& key = plan.keys[plan.keyCount++];
      if (!place(dim.field->start, dim.field->length, &key.start, &key.length)) return;
      if (key.length == 0 || key.length > 7 || !pass->cells.Shape(d, &key.low, &key.slots)) return;
      key.direct = nullptr;
      key.map = &dim.shortRawItems;
      if (key.length <= kDirectBytes) {
        const std::size_t room = std::size_t{1} << (8 * key.length);
        // Texts of this length are all in the direct table, or none was met yet.
        if (dim.directItems.size() != room && dim.shortRawItems.Size() == 0) dim.directItems.assign(room, -1);
        if (dim.directItems.size() == room) key.direct = dim.directItems.data();
      }
    } else if (dim.feed == Feed::kUserConstant) {
      std::int32_t part = 0;
      if (!ItemPartOf(pass->cells, d, dim.constantItem, &part)) return;
      plan.base |= part;
    } else if (dim.feed != Feed::kSeries && dim.feed != Feed::kRecodeSeries) {
      return;
    }
  }
  const auto readable = [](SourceDataType type) {
    return type == GDT_NUMERIC || type == GDT_ZONED || type == GDT_RAW || type == GDT_SHORT || type == GDT_LONG ||
           type == GDT_DOUBLE || type == GDT_BOOLEAN;
  };
  if (pass->valueSeries == nullptr) {
    RecordPlan::Reading r;
    r.counts = pass->weight == nullptr;
    if (!r.counts) {
      const SourceFieldEntry& w = *pass->weight;
      if (!place(w.start, w.length, &r.start, &r.length) || !readable(w.dataType)) return;
      r.field = &w;
      r.missingTexts = !w.missingTexts.empty();
      r.type = w.dataType;
      r.decimals = w.decimals;
    }
    plan.readings.push_back(r);
  } else {
    for (const Member& m : pass->members) {
      RecordPlan::Reading r;
      r.counts = m.counts;
      if (!m.counts) {
        if (!place(m.start, m.length, &r.start, &r.length) || !readable(m.type)) return;
        r.field = m.field;
        r.missingTexts = !m.field->missingTexts.empty();
        r.type = m.type;
        r.decimals = m.field->decimals;
        r.scale = m.scale;
      }
      std::int32_t part = 0;
      if (pass->seriesDimension >= 0) {
        if (!ItemPartOf(pass->cells, static_cast<std::size_t>(pass->seriesDimension), m.item, &part)) return;
        r.part |= part;
      }
      for (std::size_t j = 0; j < pass->recodeSeriesDims.size(); ++j) {
        if (!ItemPartOf(pass->cells, static_cast<std::size_t>(pass->recodeSeriesDims[j]), m.recodeItems[j], &part)) {
          return;
        }
        r.part |= part;
      }
      plan.readings.push_back(r);
    }
  }
  pass->planValues.resize(plan.readings.size());
  plan.usable = true;
}

// The address of a record's cells by a usable plan, but for the parts of its values' own items
// (end as for RawKey); false when the record needs the general path.
[[gnu::always_inline]] inline bool PlannedAddress(const RecordPlan& plan, const char* record, const char* end,
                                                  std::int32_t* address) {
  std::int32_t a = plan.base;
  for (std::uint32_t k = 0; k < plan.keyCount; ++k) {
    const RecordPlan::Key& key = plan.keys[k];
    const char* const raw = record + key.start;
    std::int32_t item = -1;
    if (key.direct != nullptr) {
      item = key.direct[DirectIndex(raw, key.length)];
    } else if (!key.map->Find(RawKey(std::string_view(raw, key.length), end), &item)) {
      return false;
    }
    if (item < 0 || item >= key.slots) return false;
    a |= item << key.low;
  }
  *address = a;
  return true;
}

// A value of a record by a reading of the plan, and its cell; false when the record needs the
// general path.
[[gnu::always_inline]] inline bool PlannedValue(const RecordPlan::Reading& r, const char* record, const char* end,
                                                std::int32_t address, CellValue* v) {
  v->address = address | r.part;
  v->value = 1.0;
  v->missing = 0;
  v->small = 1;
  if (r.counts) return true;
  const std::string_view raw(record + r.start, r.length);
  v->small = 0;
  if (r.missingTexts && GBld_IsMissingValue(*r.field, raw)) {
    v->value = 0.0;
    v->missing = 1;
    return true;
  }
  if (r.type == GDT_NUMERIC) {
    // Up to nine digits are below 2^31.
    const Digits digits = PlainDigits(raw, end);
    if (digits.count != 0) {
      v->value = static_cast<double>(digits.whole);
      v->small = digits.count <= 9 ? 1 : 0;
      return true;
    }
  }
  // Read into a number of its own: one whose address goes to the general parser lives in memory.
  double value = 0.0;
  if (ReadNumber(r.type, raw, r.decimals, r.scale, &value) != NumberRead::kRead) return false;
  v->value = value;
  return true;
}

// The cells and values of a record by a usable plan (values: one per reading); false when the
// record needs the general path.
[[gnu::always_inline]] inline bool PlannedRecord(const RecordPlan& plan, const char* record, const char* end,
                                                 CellValue* values) {
  std::int32_t address = 0;
  if (!PlannedAddress(plan, record, end, &address)) return false;
  for (std::size_t k = 0; k < plan.readings.size(); ++k) {
    if (!PlannedValue(plan.readings[k], record, end, address, &values[k])) return false;
  }
  return true;
}

Status ProcessDataRecord(const char* record, std::uint32_t dataLength, void* context) {
  auto* pass = static_cast<Pass*>(context);
  auto& counters = pass->work->recordCounters;
  ++counters[GBLDDATA_RECORDS_READ];
  ++pass->recordNumber;
  if (pass->number == 2 && !pass->hasConstraint) {
    if (!PlanFits(*pass, dataLength)) MakePlan(pass, dataLength);
    CellValue* const values = pass->planValues.data();
    if (pass->plan.usable && PlannedRecord(pass->plan, record, record + dataLength + 1, values)) {
      for (std::size_t k = 0; k < pass->plan.readings.size(); ++k) {
        GLOG_CHECK(pass->cells.Put(values[k].address, values[k].value, values[k].missing != 0));
        ++counters[GBLDDATA_VALUES_WRITTEN];
      }
      return STATUS_OK;
    }
  }
  if (pass->hasConstraint) {
    GLOG_CHECK(pass->callback.SetRecord(std::string_view(record, dataLength)));
    pass->callback.SetRecordNumber(pass->recordNumber);
    bool selected = false;
    const Status st = pass->evaluator.Evaluate(&selected);
    if (st != STATUS_OK) return st;
    if (!selected) {
      ++counters[GBLDDATA_RECORDS_REJECTED];
      return STATUS_OK;
    }
  }
  std::int32_t items[GBLDDEF_MAX_DIMENSIONS] = {};
  bool reject = false, log = false;
  const auto count = static_cast<std::int32_t>(pass->dims.size());
  for (std::int32_t d = 0; d < count && !reject; ++d) {
    Dimension& dim = pass->dims[static_cast<std::size_t>(d)];
    items[d] = -1;
    if (pass->number == 1 && dim.policy != kPolicyAdd) continue;
    if (dim.feed == Feed::kSource) {
      const SourceFieldEntry& f = *dim.field;
      const std::string_view raw = RawView(record, dataLength, f.start, f.length);
      // Bytes met before give their item at once.
      if (FitsRawKey(raw) && dim.shortRawItems.Find(RawKey(raw, record + dataLength + 1), &items[d])) continue;
      bool rejected = false;
      GLOG_CHECK(SourceItem(pass, d, raw, record + dataLength + 1, &items[d], &rejected, &log));
      reject = reject || rejected;
      continue;
    }
    if (dim.feed == Feed::kUserConstant) {
      items[d] = dim.constantItem;
      continue;
    }
    // The items of a series and of its recodes are set per value below.
    if (dim.feed == Feed::kSeries || dim.feed == Feed::kRecodeSeries) continue;
    // A user field or a recode entry.
    std::string text;
    GLOG_CHECK(pass->def->FormatFieldValue(std::string_view(record, dataLength), dim.sourceIndex, &text));
    if (text.empty()) text = " ";
    if (dim.cutAtPoint) text = text.substr(0, text.find('.'));
    const Status st = GBld_MapCodeToItem(pass, d, text, dim.dateFormat, &items[d], &reject, &log);
    if (st != STATUS_OK) return st;
  }
  if (reject) {
    ++counters[GBLDDATA_RECORDS_REJECTED];
    if (!log || pass->number != 2) return STATUS_OK;
    ++counters[GBLDDATA_RECORDS_LOGGED];
    return LogRejectedRecord(pass, record);
  }
  if (pass->number != 2) return STATUS_OK;
  if (pass->valueSeries == nullptr) {
    double value = 1.0;
    std::uint8_t missing = 0;
    if (pass->weight != nullptr) {
      const SourceFieldEntry& w = *pass->weight;
      const std::string_view raw = RawView(record, dataLength, w.start, w.length);
      if (GBld_IsMissingValue(w, raw)) {
        value = 0.0;
        missing = 1;
      } else {
        GLOG_CHECK(NumericValue(*pass, w.name, w.dataType, raw, w.decimals, 1.0, &value));
      }
    }
    GLOG_CHECK(PutPassCell(pass, items, value, missing));
    ++counters[GBLDDATA_VALUES_WRITTEN];
    return STATUS_OK;
  }
  if (pass->recodeSeriesDims.empty()) {
    // The members' cells differ in the series dimension only.
    items[pass->seriesDimension] = 0;
    std::int32_t base = 0;
    GLOG_CHECK(pass->cells.Address(items, &base));
    for (const Member& m : pass->members) {
      double value = 0.0;
      bool missing = false;
      GLOG_CHECK(MemberValue(*pass, m, record, dataLength, &value, &missing));
      std::int32_t part = 0;
      GLOG_CHECK(pass->cells.ItemPart(pass->seriesDimension, m.item, &part));
      GLOG_CHECK(pass->cells.Put(base | part, value, missing));
      ++counters[GBLDDATA_VALUES_WRITTEN];
    }
    return STATUS_OK;
  }
  // Each member's value goes to its items in the series dimension (when there is one) and in every
  // recode-series dimension: members recoded alike sum into one cell.
  for (const Member& m : pass->members) {
    if (pass->seriesDimension >= 0) items[pass->seriesDimension] = m.item;
    for (std::size_t k = 0; k < pass->recodeSeriesDims.size(); ++k) items[pass->recodeSeriesDims[k]] = m.recodeItems[k];
    double value = 0.0;
    bool missing = false;
    GLOG_CHECK(MemberValue(*pass, m, record, dataLength, &value, &missing));
    GLOG_CHECK(PutPassCell(pass, items, value, missing ? 1 : 0));
    ++counters[GBLDDATA_VALUES_WRITTEN];
  }
  return STATUS_OK;
}

// --- Records shared out over threads ---------------------------------------------------------

// The threads of a data pass (0: one per core) and the blocks of a batch.
std::atomic<std::uint32_t> gThreads{0};
std::atomic<std::uint32_t> gBlocksPerBatch{GBLD_BLOCKS_PER_BATCH};
std::atomic<std::uint32_t> gRecordsPerRun{GBLD_RECORDS_PER_RUN};

// A pass whose records can be looked at on several threads: no record constraint (its evaluator
// keeps state per record), and every dimension fed by a source field, a constant, a series or a
// recode of a series (a user field or a recode formats its text per record).
bool Shareable(const Pass& pass) {
  if (pass.hasConstraint) return false;
  for (const Dimension& dim : pass.dims) {
    if (dim.feed == Feed::kUserField || dim.feed == Feed::kRecode) return false;
  }
  return true;
}

// The records of a pass looked at on several threads. A record whose items all come from the raw
// texts met before and whose values read without fault is ready: taken, its values go to their
// cells as they would one by one. Any other record (a code not met before, a reject, a value that
// does not read) is processed when taken, on the reading thread, as the one-core pass does; so is
// every record after an item was added, since the cells' layout may have changed. Records are
// taken in file order, so the sums, the reject file, the first error and the items added come
// out as from the one-core pass.
//
// A run of ready records whose values are all whole numbers is summed per cell while it is looked
// at, and each cell then takes its run's sum at once: whole numbers (up to 2^53) add up exactly in
// any order, so the cell holds what the values one by one would give. A cell whose running value
// would not stay exact so (not whole, or too large) has the run taken value by value instead, and
// so has a run with any value that is not whole or a record not ready. Without adding (the last
// value kept), a run keeps each cell's last value.
//
// Adding into cells that start empty, with few cells, each worker also holds the sums of the runs it
// summed, and the batch is taken once all its runs are looked at. When every run of the batch was
// summed and the sums held, with the cells' values, add up exactly in any order, the batch is clean:
// its sums stay held and its runs are only counted when taken. The held sums go into the cells
// before a batch that is not clean is taken run by run (as above), when they would grow too large,
// and once every record is taken: the cells then hold what the runs one by one would give, with
// far fewer sums put into them on the reading thread.
class SharedPass final : public GBldSharedRecordWork {
 public:
  explicit SharedPass(Pass* pass)
      : pass_(pass),
        perRecord_(pass->number != 2 ? 0 : pass->valueSeries == nullptr ? 1 : pass->members.size()) {}

  Status StartBatch(std::uint32_t runs, std::uint32_t workers, std::uint32_t dataLength) override {
    if (runs_.size() < runs) runs_.resize(runs);
    if (workers_.size() < workers) workers_.resize(workers);
    runsInBatch_ = runs;
    ++batch_;
    GLOG_CHECK(NoteBatch());
    added_ = pass_->recordItemsAdded;
    summing_ = false;
    planned_ = false;
    holding_ = false;
    decided_ = false;
    batchClean_ = false;
    // A layout that cannot be read leaves every record to the one-core processing (which meets the
    // failure at the first cell, as it would).
    if (pass_->number == 2 && pass_->cells.Prepare() == STATUS_OK) {
      if (!PlanFits(*pass_, dataLength)) MakePlan(pass_, dataLength);
      planned_ = pass_->plan.usable;
      cellCount_ = pass_->cells.CellCount();
      summing_ = cellCount_ > 0 && cellCount_ <= kRunCells;
      MakeQuick();
      holding_ = summing_ && cellCount_ <= kHeldCells && pass_->cells.Adds() && pass_->cells.StartsEmpty();
    }
    // The sums held go into the cells before a batch that is not summed so. They were summed under
    // the layout they were held with, which only a batch taken run by run can change.
    if (heldLayout_ != 0 && (!holding_ || pass_->cells.Layout() != heldLayout_)) GLOG_CHECK(PutHeldSums());
    return STATUS_OK;
  }

  // Every record taken: the sums still held go into the cells.
  Status Finish() { return PutHeldSums(); }

  // A run summed while its batch's sums are held reads no record when taken, unless the batch is
  // taken run by run after all (see NeedsRecords).
  bool MayLookAway() const override { return holding_; }

  bool Look(std::uint32_t worker, std::uint32_t run, const char* records, std::uint32_t count,
            std::uint32_t recordLength, std::uint32_t dataLength, const char* end) override {
    Run& r = runs_[run];
    r.records = records;
    r.count = count;
    r.recordLength = recordLength;
    r.dataLength = dataLength;
    r.end = end;
    Worker* const w = &workers_[worker];
    r.summed = summing_ && (quick_ != nullptr ? (this->*quick_)(w, &r)
                            : planned_        ? LookSummed<true>(w, &r)
                                              : LookSummed<false>(w, &r));
    // A summed run's records are taken as one (its ready marks are not read).
    if (r.summed) {
      if (holding_) Hold(w, r);
      return !holding_;
    }
    LookEach(&r);
    return true;
  }

  // A summed run of a batch taken run by run reads its records when an item was added since it was
  // looked at, or when its sums would not come out exact (as Take finds).
  Status NeedsRecords(std::uint32_t run, bool* needs) override {
    if (holding_ && !decided_) GLOG_CHECK(Decide());
    const Run& r = runs_[run];
    *needs = !r.summed ||
             (!batchClean_ && (pass_->recordItemsAdded != added_ ||
                               !pass_->cells.SumsExact(r.touched.data(), r.touched.size(), r.magnitude, kExactLimit)));
    return STATUS_OK;
  }

  // A summed run only puts its sums into cells that keep their layout (few cells: never written
  // out on the way), and adds to the counters: nothing a Look reads. A batch whose sums are held
  // is taken once all its runs are looked at, when it is known whether every run was summed.
  // So does a run of the pre-scan whose every record has its codes met: it is only counted.
  bool TakesAlone(std::uint32_t run) const override {
    const Run& r = runs_[run];
    return r.summed ? !holding_ : perRecord_ == 0 && r.allReady;
  }

  Status Take(std::uint32_t run, std::uint32_t first, std::uint32_t count, char* records, std::uint32_t recordLength,
              std::uint32_t dataLength) override {
    if (holding_ && !decided_) GLOG_CHECK(Decide());
    Run& r = runs_[run];
    const bool moved = pass_->recordItemsAdded != added_;
    // Taken run by run, the cells change.
    if (!batchClean_) largestKnown_ = false;
    if (r.summed && first == 0 && !batchClean_) {
      // The cells take the run's sums when its first record is taken, unless an item added since it
      // was looked at moved the cells, or a sum would not come out exact.
      bool exact = !moved;
      if (exact && pass_->cells.Adds()) {
        GLOG_CHECK(pass_->cells.AddSums(r.touched.data(), r.sums.data(), r.onlyMissing.data(), r.touched.size(),
                                        r.magnitude, kExactLimit, &exact));
      } else if (exact) {
        for (std::size_t k = 0; k < r.touched.size(); ++k) {
          GLOG_CHECK(pass_->cells.Put(r.touched[k], r.sums[k], r.onlyMissing[k] != 0));
        }
      }
      if (!exact) {
        r.summed = false;
        // Looked at where they were read, the records are here now.
        if (r.records != records) {
          r.records = records;
          r.end = records + static_cast<std::size_t>(r.count) * recordLength;
        }
        LookEach(&r);
      }
    }
    auto& counters = pass_->work->recordCounters;
    // Records with nothing to put in cells (the pre-scan), every one ready and no item added since
    // they were looked at, are only counted.
    const bool counted = perRecord_ == 0 && r.allReady && pass_->recordItemsAdded == added_;
    if (r.summed || counted) {
      counters[GBLDDATA_RECORDS_READ] += count;
      counters[GBLDDATA_VALUES_WRITTEN] += static_cast<std::int64_t>(count) * static_cast<std::int64_t>(perRecord_);
      pass_->recordNumber += count;
      return STATUS_OK;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t index = first + i;
      char* const record = records + static_cast<std::size_t>(i) * recordLength;
      if (r.ready[index] == 0 || moved || pass_->recordItemsAdded != added_) {
        const char after = record[recordLength];
        record[recordLength] = '\0';
        const Status st = ProcessDataRecord(record, dataLength, pass_);
        record[recordLength] = after;
        if (st != STATUS_OK) return st;
        continue;
      }
      ++counters[GBLDDATA_RECORDS_READ];
      ++pass_->recordNumber;
      const Value* v = r.values.data() + static_cast<std::size_t>(index) * perRecord_;
      for (std::size_t k = 0; k < perRecord_; ++k) {
        GLOG_CHECK(pass_->cells.Put(v[k].address, v[k].value, v[k].missing != 0));
        ++counters[GBLDDATA_VALUES_WRITTEN];
      }
    }
    return STATUS_OK;
  }

 private:
  // Cells a run sums in arrays of its own at most.
  static constexpr std::uint64_t kRunCells = std::uint64_t{1} << 16;
  // Whole values up to this size each (a value known small is below it), and running values up to
  // 2^53, add exactly.
  static constexpr double kWholeLimit = 2147483648.0;
  static constexpr double kExactLimit = 9007199254740992.0;
  static constexpr std::uint8_t kMetMissing = 1;
  static constexpr std::uint8_t kMetValue = 2;

  using Value = CellValue;
  // Each on cache lines of its own: the threads write their runs' and their own.
  struct alignas(64) Run {
    const char* records = nullptr;
    std::uint32_t count = 0;
    std::uint32_t recordLength = 0;
    std::uint32_t dataLength = 0;
    const char* end = nullptr;
    std::vector<std::uint8_t> ready;
    bool allReady = false;  // every record ready
    std::vector<Value> values;  // perRecord_ per record
    std::string key;
    // A summed run: the cells it meets, each with its sum (or last value) and whether only missing
    // values came.
    bool summed = false;
    std::vector<std::int32_t> touched;
    std::vector<double> sums;
    std::vector<std::uint8_t> onlyMissing;
    double magnitude = 0.0;  // the sum of the values' sizes
  };
  // Sums per cell, with whether only missing values came for a cell (kMetMissing) or some value
  // (kMetValue), the cells met in the order met, and the sizes of the values summed.
  struct HeldSums {
    std::vector<double> sum;
    std::vector<std::uint8_t> met;
    std::vector<std::int32_t> touched;
    std::size_t count = 0;
    double magnitude = 0.0;
    // Room for every cell of the layout (nothing held, or held in a layout of that size).
    void Fit(std::uint64_t cells) {
      if (sum.size() == cells) return;
      sum.assign(cells, 0.0);
      met.assign(cells, 0);
      touched.assign(cells, 0);
    }
    void Add(std::int32_t address, double value, std::uint8_t how) {
      const auto at = static_cast<std::size_t>(address);
      if (met[at] == 0) touched[count++] = address;
      sum[at] += value;
      met[at] = std::max(met[at], how);
    }
    // Into other (fitted alike); empty afterwards.
    void MoveInto(HeldSums* other) {
      for (std::size_t k = 0; k < count; ++k) {
        const auto at = static_cast<std::size_t>(touched[k]);
        if (other != nullptr) other->Add(touched[k], sum[at], met[at]);
        sum[at] = 0.0;
        met[at] = 0;
      }
      if (other != nullptr) other->magnitude += magnitude;
      count = 0;
      magnitude = 0.0;
    }
  };
  // What a worker sums a run in: per cell of the layout. Where a batch's sums are held: those of the
  // runs it looked at in the batch heldBatch, and those of the batches before it found clean.
  struct alignas(64) Worker {
    HeldSums run;  // per cell of the layout while a run is summed; its count and magnitude unused
    std::uint64_t heldBatch = 0;
    HeldSums batch;
    HeldSums held;
  };
  // What was found of a batch whose sums are held, once its runs were looked at.
  static constexpr std::uint8_t kUndecided = 0;
  static constexpr std::uint8_t kClean = 1;     // every run summed: its sums stay held
  static constexpr std::uint8_t kTakenByRun = 2;  // taken run by run: its sums are dropped
  // Cells whose sums a worker may hold (two sets of them).
  static constexpr std::uint64_t kHeldCells = std::uint64_t{1} << 14;

  Status NoteBatch() {
    try {
      if (verdicts_.size() <= batch_) verdicts_.resize(batch_ + 1, kUndecided);
    }
    GLOG_CATCH_ALL
    return STATUS_OK;
  }

  // The worker's sums of an earlier batch, once found: kept with its held sums when the batch was
  // clean, else dropped.
  void Settle(Worker* w) const {
    if (w->heldBatch == 0 || verdicts_[w->heldBatch] == kUndecided) return;
    w->batch.MoveInto(verdicts_[w->heldBatch] == kClean ? &w->held : nullptr);
    w->heldBatch = 0;
  }

  // A summed run's sums into its worker's sums of the batch.
  void Hold(Worker* w, const Run& r) const {
    if (w->heldBatch != batch_) {
      Settle(w);
      w->batch.Fit(cellCount_);
      w->held.Fit(cellCount_);
      w->heldBatch = batch_;
    }
    for (std::size_t k = 0; k < r.touched.size(); ++k) {
      w->batch.Add(r.touched[k], r.sums[k], r.onlyMissing[k] != 0 ? kMetMissing : kMetValue);
    }
    w->batch.magnitude += r.magnitude;
  }

  // The largest size of the cells' values, or infinity when some value is not whole.
  double Largest() {
    if (!largestKnown_) {
      largest_ = pass_->cells.LargestWholeValue();
      largestKnown_ = true;
    }
    return largest_;
  }

  // At the first record taken of a batch whose sums are held (all its runs looked at): it is clean
  // when every run was summed and its sums with those held before it add up exactly in any order:
  // each value whole, every cell's value whole and, with the sizes of all values held, within 2^53.
  // Otherwise the sums held before it go into the cells and the batch is taken run by run.
  Status Decide() {
    decided_ = true;
    bool all = pass_->recordItemsAdded == added_;
    double magnitude = 0.0;
    for (std::uint32_t r = 0; r < runsInBatch_ && all; ++r) {
      all = runs_[r].summed;
      magnitude += runs_[r].magnitude;
    }
    bool clean = false;
    if (all) {
      clean = heldMagnitude_ + magnitude <= kExactLimit - Largest();
      if (!clean && heldLayout_ != 0) {
        GLOG_CHECK(PutHeldSums());
        clean = magnitude <= kExactLimit - Largest();
      }
    }
    verdicts_[batch_] = clean ? kClean : kTakenByRun;
    if (!clean) return PutHeldSums();
    batchClean_ = true;
    heldMagnitude_ += magnitude;
    if (heldLayout_ == 0) heldLayout_ = pass_->cells.Layout();
    return STATUS_OK;
  }

  // Every worker's held sums (and those of a batch found clean) into the cells, with no worker at
  // work. They add up exactly, as Decide found, whatever the order.
  Status PutHeldSums() {
    std::vector<double> sums;
    std::vector<std::uint8_t> onlyMissing;
    for (Worker& w : workers_) {
      Settle(&w);
      HeldSums& h = w.held;
      if (h.count == 0) continue;
      try {
        sums.resize(h.count);
        onlyMissing.resize(h.count);
      }
      GLOG_CATCH_ALL
      for (std::size_t k = 0; k < h.count; ++k) {
        const auto at = static_cast<std::size_t>(h.touched[k]);
        sums[k] = h.sum[at];
        onlyMissing[k] = h.met[at] == kMetMissing ? 1 : 0;
      }
      bool exact = false;
      GLOG_CHECK(pass_->cells.AddSums(h.touched.data(), sums.data(), onlyMissing.data(), h.count, h.magnitude,
                                      kExactLimit, &exact));
      h.MoveInto(nullptr);
      if (!exact) return GLOG_TRACE(STATUS_FAILURE);
    }
    heldMagnitude_ = 0.0;
    heldLayout_ = 0;
    largestKnown_ = false;
    return STATUS_OK;
  }

  static bool Whole(double v) { return v == std::trunc(v) && std::fabs(v) <= kWholeLimit; }

  // The plan's common shape, summed by a loop made for it: every item from the bytes of a short
  // field by a table, the values counts or plain whole decimal texts of up to eight bytes without
  // missing texts, values added. Each field is read as a word from its start, so only records with
  // eight bytes readable from each field's start go this way; a record it cannot sum (a code not
  // met, an item outside its slots, a value of another form) is looked at the general way, which
  // meets the same fields again.
  static constexpr int kQuickKeys = 4;
  static constexpr int kQuickValues = 2;
  struct QuickKey {
    std::uint32_t start = 0;
    std::uint32_t slots = 0;
    std::uint64_t mask = 0;                // the field's bytes of a word read at its start
    std::uint64_t tag = 0;                 // what RawKey adds to the bytes
    const std::int32_t* direct = nullptr;  // the item by the bytes, or
    const GBldWordMap* map = nullptr;      // by the bytes and the tag
    std::int32_t low = 0;
  };
  struct QuickValue {
    bool counts = false;
    std::uint32_t start = 0;
    std::uint64_t mask = 0;
    std::uint64_t high = 0;  // for RightAlignedDigits
    std::uint64_t top = 0;
    int lead = 0;
    std::int32_t part = 0;
  };
  struct Quick {
    std::array<QuickKey, kQuickKeys> keys{};
    std::array<QuickValue, kQuickValues> values{};
    std::int32_t base = 0;
    std::uint32_t reach = 0;  // the bytes from a record's start its words span
  };
  using QuickLoop = bool (SharedPass::*)(Worker*, Run*) const;

  void MakeQuick() {
    quick_ = nullptr;
    if (std::endian::native != std::endian::little || !planned_ || !summing_ || !pass_->cells.Adds()) return;
    const RecordPlan& plan = pass_->plan;
    const std::size_t keys = plan.keyCount, values = plan.readings.size();
    if (keys == 0 || keys > kQuickKeys || values == 0 || values > kQuickValues || values != perRecord_) return;
    const auto mask = [](std::uint32_t length) {
      return length >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
    };
    quickShape_ = Quick{};
    quickShape_.base = plan.base;
    for (std::size_t k = 0; k < keys; ++k) {
      const RecordPlan::Key& from = plan.keys[k];
      QuickKey& key = quickShape_.keys[k];
      if (from.length == 0 || from.length > 7 || from.slots <= 0) return;
      key.start = from.start;
      key.slots = static_cast<std::uint32_t>(from.slots);
      key.mask = mask(from.length);
      key.tag = (static_cast<std::uint64_t>(from.length) << 56) | (1ULL << 63);
      key.direct = from.direct;
      key.map = from.map;
      key.low = from.low;
      quickShape_.reach = std::max(quickShape_.reach, from.start + 8);
    }
    for (std::size_t k = 0; k < values; ++k) {
      const RecordPlan::Reading& from = plan.readings[k];
      QuickValue& value = quickShape_.values[k];
      value.counts = from.counts;
      value.part = from.part;
      if (from.counts) continue;
      if (from.type != GDT_NUMERIC || from.missingTexts || from.length == 0 || from.length > 8) return;
      value.start = from.start;
      value.mask = mask(from.length);
      value.high = value.mask & kHighBits;
      value.top = from.length >= 8 ? 0 : std::uint64_t{1} << (8 * from.length);
      value.lead = 64 - 8 * static_cast<int>(from.length);
      quickShape_.reach = std::max(quickShape_.reach, from.start + 8);
    }
    static constexpr QuickLoop kLoops[kQuickKeys][kQuickValues] = {
        {&SharedPass::LookSummed<true, 1, 1>, &SharedPass::LookSummed<true, 1, 2>},
        {&SharedPass::LookSummed<true, 2, 1>, &SharedPass::LookSummed<true, 2, 2>},
        {&SharedPass::LookSummed<true, 3, 1>, &SharedPass::LookSummed<true, 3, 2>},
        {&SharedPass::LookSummed<true, 4, 1>, &SharedPass::LookSummed<true, 4, 2>}};
    quick_ = kLoops[keys - 1][values - 1];
  }

  // A record summed by the quick shape (eight bytes readable from each of its fields' starts):
  // false, with nothing summed, for a record it cannot sum.
  template <int kKeys, int kValues>
  [[gnu::always_inline]] static bool QuickRecord(const Quick& q, const char* record, double* sum, std::uint8_t* met,
                                                 std::int32_t* touched, std::size_t* touchedCount) {
    std::int32_t address = q.base;
#pragma GCC unroll 4
    for (int k = 0; k < kKeys; ++k) {
      const QuickKey& key = q.keys[static_cast<std::size_t>(k)];
      std::uint64_t word = 0;
      std::memcpy(&word, record + key.start, 8);
      word &= key.mask;
      std::int32_t item = -1;
      if (key.direct != nullptr) {
        item = key.direct[word];
      } else if (!key.map->Find(word | key.tag, &item)) {
        return false;
      }
      if (static_cast<std::uint32_t>(item) >= key.slots) return false;
      address |= item << key.low;
    }
    double value[kValues];
#pragma GCC unroll 2
    for (int k = 0; k < kValues; ++k) {
      const QuickValue& v = q.values[static_cast<std::size_t>(k)];
      if (v.counts) {
        value[k] = 1.0;
        continue;
      }
      std::uint64_t word = 0;
      std::memcpy(&word, record + v.start, 8);
      word &= v.mask;
      // Up to eight digits: a value known small (below 2^31).
      std::uint64_t whole = 0;
      if (!RightAlignedDigits(word, v.high, v.top, v.lead, &whole)) {
        const Digits digits = PlainDigitsOfWord(word);
        if (digits.count == 0) return false;
        whole = digits.whole;
      }
      value[k] = static_cast<double>(whole);
    }
    std::size_t n = *touchedCount;
#pragma GCC unroll 2
    for (int k = 0; k < kValues; ++k) {
      const auto at = static_cast<std::size_t>(address | q.values[static_cast<std::size_t>(k)].part);
      if (met[at] == 0) touched[n++] = static_cast<std::int32_t>(at);
      sum[at] += value[k];
      met[at] = kMetValue;
    }
    *touchedCount = n;
    return true;
  }

  void LookEach(Run* r) const {
    r->ready.assign(r->count, 0);
    r->values.resize(static_cast<std::size_t>(r->count) * perRecord_);
    bool all = true;
    for (std::uint32_t i = 0; i < r->count; ++i) {
      const char* record = r->records + static_cast<std::size_t>(i) * r->recordLength;
      r->ready[i] =
          Ready(record, r->dataLength, r->end, r->values.data() + static_cast<std::size_t>(i) * perRecord_, &r->key);
      all = all && r->ready[i] != 0;
    }
    r->allReady = all;
  }

  // The run summed per cell (planned: its records looked at by the pass's plan); false at a record
  // not ready or a value that is not whole while adding.
  template <bool planned, int kKeys = 0, int kValues = 0>
  bool LookSummed(Worker* w, Run* r) const {
    w->run.Fit(cellCount_);
    r->values.resize(perRecord_);
    // Kept in locals: sums through memory that may alias would chain every value to the last. A
    // cell met first is noted in room for every cell, with no call in the loop.
    double* const sum = w->run.sum.data();
    std::uint8_t* const met = w->run.met.data();
    std::int32_t* const touched = w->run.touched.data();
    std::size_t touchedCount = 0;
    Value* const values = r->values.data();
    const char* record = r->records;
    const std::uint32_t count = r->count, recordLength = r->recordLength, dataLength = r->dataLength;
    const char* const end = r->end;
    const std::size_t perRecord = perRecord_;
    const bool adds = pass_->cells.Adds();
    // The sizes of the values that are not known small are summed; a small one counts as the most it
    // can be (summing it too would chain every value to the one before).
    double magnitude = 0.0;
    std::size_t notSmall = 0;
    bool summed = true;
    const RecordPlan::Reading* const readings = pass_->plan.readings.data();
    // The records the quick shape may read (its words stay before end), from a copy of its own.
    std::uint32_t quickCount = 0;
    Quick quick;
    if constexpr (kKeys != 0) {
      quick = quickShape_;
      const auto room = static_cast<std::uint64_t>(end - record);
      if (room >= quick.reach) {
        quickCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, (room - quick.reach) / recordLength + 1));
      }
    }
    for (std::uint32_t i = 0; i < count && summed; ++i, record += recordLength) {
      if constexpr (kKeys != 0) {
        if (i < quickCount && QuickRecord<kKeys, kValues>(quick, record, sum, met, touched, &touchedCount)) continue;
      }
      // By the plan, each value is read and summed in turn (a record that is not ready leaves the
      // run unsummed, whatever was summed of it).
      std::int32_t address = 0;
      if (planned ? !PlannedAddress(pass_->plan, record, end, &address)
                  : Ready(record, dataLength, end, values, &r->key) == 0) {
        summed = false;
        break;
      }
      for (std::size_t k = 0; k < perRecord; ++k) {
        Value v;
        if constexpr (planned) {
          if (!PlannedValue(readings[k], record, end, address, &v)) {
            summed = false;
            break;
          }
        } else {
          v = values[k];
        }
        const auto at = static_cast<std::size_t>(v.address);
        if (met[at] == 0) touched[touchedCount++] = v.address;
        if (!adds) {
          sum[at] = v.value;
          met[at] = v.missing != 0 ? kMetMissing : kMetValue;
        } else if (v.small != 0 && v.missing == 0) {
          sum[at] += v.value;
          met[at] = kMetValue;
        } else if (v.missing != 0) {
          if (met[at] == 0) met[at] = kMetMissing;
          ++notSmall;
        } else if (Whole(v.value)) {
          sum[at] += v.value;
          met[at] = kMetValue;
          magnitude += std::fabs(v.value);
          ++notSmall;
        } else {
          summed = false;
          break;
        }
      }
    }
    if (summed) magnitude += static_cast<double>(static_cast<std::size_t>(count) * perRecord - notSmall) * kWholeLimit;
    r->magnitude = magnitude;
    // The cells met handed to the run (when summed) and cleared for the next.
    const std::size_t kept = summed ? touchedCount : 0;
    r->touched.assign(touched, touched + kept);
    r->sums.resize(kept);
    r->onlyMissing.resize(kept);
    double* const sums = r->sums.data();
    std::uint8_t* const onlyMissing = r->onlyMissing.data();
    for (std::size_t k = 0; k < touchedCount; ++k) {
      const auto at = static_cast<std::size_t>(touched[k]);
      if (k < kept) {
        sums[k] = sum[at];
        onlyMissing[k] = met[at] == kMetMissing ? 1 : 0;
      }
      sum[at] = 0.0;
      met[at] = 0;
    }
    return summed;
  }

  // A series member's value read as MemberValue reads it; false where that would fail.
  static bool MemberReady(const Member& m, const char* record, std::uint32_t dataLength, Value* out) {
    out->value = 1.0;
    out->missing = 0;
    out->small = 0;
    if (m.counts) return true;
    const std::string_view raw = RawView(record, dataLength, m.start, m.length);
    if (GBld_IsMissingValue(*m.field, raw)) {
      out->value = 0.0;
      out->missing = 1;
      return true;
    }
    if (m.type == GDT_CHARACTER || m.type == GDT_DATE) return false;
    return ReadNumber(m.type, raw, m.field->decimals, m.scale, &out->value) == NumberRead::kRead;
  }

  // Whether a record is ready, and its values' cells and values.
  std::uint8_t Ready(const char* record, std::uint32_t dataLength, const char* end, Value* values,
                     std::string* key) const {
    const Pass& pass = *pass_;
    if (planned_) return PlannedRecord(pass.plan, record, end, values) ? 1 : 0;
    std::int32_t items[GBLDDEF_MAX_DIMENSIONS] = {};
    for (std::size_t d = 0; d < pass.dims.size(); ++d) {
      const Dimension& dim = pass.dims[d];
      items[d] = -1;
      if (pass.number == 1 && dim.policy != kPolicyAdd) continue;
      if (dim.feed == Feed::kSource) {
        const SourceFieldEntry& f = *dim.field;
        const std::string_view raw = RawView(record, dataLength, f.start, f.length);
        if (FitsRawKey(raw)) {
          if (!dim.shortRawItems.Find(RawKey(raw, end), &items[d])) return 0;
          continue;
        }
        key->assign(raw);
        const auto known = dim.rawItems.find(*key);
        if (known == dim.rawItems.end()) return 0;
        items[d] = known->second;
      } else if (dim.feed == Feed::kUserConstant) {
        items[d] = dim.constantItem;
      }
    }
    if (pass.number != 2) return 1;
    if (pass.valueSeries == nullptr) {
      values->value = 1.0;
      values->missing = 0;
      values->small = 0;
      if (pass.weight != nullptr) {
        const SourceFieldEntry& w = *pass.weight;
        const std::string_view raw = RawView(record, dataLength, w.start, w.length);
        if (GBld_IsMissingValue(w, raw)) {
          values->value = 0.0;
          values->missing = 1;
        } else if (ReadNumber(w.dataType, raw, w.decimals, 1.0, &values->value) != NumberRead::kRead) {
          return 0;
        }
      }
      return pass.cells.TryAddress(items, &values->address) ? 1 : 0;
    }
    for (std::size_t k = 0; k < pass.members.size(); ++k) {
      const Member& m = pass.members[k];
      if (pass.seriesDimension >= 0) items[pass.seriesDimension] = m.item;
      for (std::size_t j = 0; j < pass.recodeSeriesDims.size(); ++j) items[pass.recodeSeriesDims[j]] = m.recodeItems[j];
      if (!MemberReady(m, record, dataLength, &values[k])) return 0;
      if (!pass.cells.TryAddress(items, &values[k].address)) return 0;
    }
    return 1;
  }

  Pass* pass_;
  std::size_t perRecord_;
  std::uint64_t added_ = 0;  // the pass's items added when the batch was looked at
  bool summing_ = false;     // runs may be summed (a data pass with few cells)
  bool planned_ = false;     // records are looked at by the pass's plan
  QuickLoop quick_ = nullptr;  // the loop of the plan's common shape, if it has it
  Quick quickShape_;
  std::uint64_t cellCount_ = 0;
  std::vector<Run> runs_;
  std::vector<Worker> workers_;
  std::uint32_t runsInBatch_ = 0;
  // Add mode into cells that start empty: the runs' sums of batches in which every run was summed
  // are held by the workers and put into the cells only when a batch is taken run by run, the held
  // sums grow too large, or every record is taken.
  std::uint64_t batch_ = 0;               // the batch looked at (from 1)
  std::vector<std::uint8_t> verdicts_;    // per batch
  bool holding_ = false;                  // the batch's sums are held
  bool decided_ = false;                  // its verdict is made
  bool batchClean_ = false;               // and it is clean
  double heldMagnitude_ = 0.0;            // the sizes of the values held, in all
  std::uint64_t heldLayout_ = 0;          // the layout they were held with (0: nothing held)
  bool largestKnown_ = false;
  double largest_ = 0.0;
};

// The threads asked for, or the cores the machine has idle, but at least half of its cores: threads
// beyond the idle cores wait for cores the other programs hold (and a batch waits for its slowest
// thread), while the load of the last minute counts programs that leave cores to others too.
std::uint32_t SharingThreads() {
  const std::uint32_t asked = gThreads.load();
  if (asked == GBLD_RECORD_BY_RECORD) return 1;
  if (asked != 0) return asked;
  const auto cores = static_cast<double>(std::max(std::thread::hardware_concurrency(), 1U));
  double load[1] = {0.0};
  if (::getloadavg(load, 1) != 1) load[0] = 0.0;
  const double idle = std::floor(cores - load[0] + 0.5);
  return static_cast<std::uint32_t>(std::clamp(idle, std::max(1.0, std::floor(cores / 2)), cores));
}

// The start of a pass: its number, the counters and the remembered dates and codes cleared.
void GBld_StartPass(Pass* pass, std::int32_t number) {
  pass->number = number;
  pass->work->recordCounters = {};
  pass->recordNumber = 0;
  pass->recordItemsAdded = 0;
  pass->haveDate = false;
  for (Dimension& dim : pass->dims) {
    dim.haveLast = false;
    // Sorting a time series after the pre-scan renumbers its items.
    if (dim.time) {
      dim.rawItems.clear();
      dim.shortRawItems.Clear();
      dim.directItems.clear();
    }
  }
  pass->plan.made = false;
}

Status RunPass(Pass* pass, std::int32_t number, GJobStatusBase* progress) {
  GBld_StartPass(pass, number);
  GBuildDefinition& def = *pass->def;
  SharedPass shared(pass);
  GBldSharing sharing;
  if (Shareable(*pass) && gThreads.load() != GBLD_RECORD_BY_RECORD) {
    sharing.work = &shared;
    sharing.threads = SharingThreads();
    sharing.blocksPerBatch = gBlocksPerBatch.load();
    sharing.recordsPerRun = gRecordsPerRun.load();
  }
  const Status st = GBld_ReadDataRecordsShared(def.sourceDataPath, def.readerName, def.recordLengthMode,
                                               def.recordLength, OnDataOpened, ProcessDataRecord, pass->def, pass,
                                               progress, sharing);
  return st != STATUS_OK ? st : shared.Finish();
}

Status CompletenessStatus(std::int32_t code) {
  const char* message = nullptr;
  Status st = STATUS_OK;
  if (code >= 1 && code <= 3) {
    st = STATUS_BLDDATA_INPUT;
    message = "Insufficient input information";
  } else if (code >= 4 && code <= 7) {
    st = STATUS_BLDDATA_RULES;
    message = "Insufficient rules specifications";
  } else if (code >= 8 && code <= 11) {
    st = STATUS_BLDDATA_OUTPUT;
    message = "Insufficient output information";
  } else if (code > 11) {
    return GLOG_TRACE(STATUS_FAILURE);
  }
  if (message == nullptr) return STATUS_OK;
  const std::string line = "E" + std::to_string(st) + ": " + message;
  (void)GLog_SetMessage(line.c_str());
  return GLOG_TRACE(st);
}

// A table without data takes a pass that only adds items first when some dimension adds new codes
// (fromRecords: some dimension that takes its codes from the records; a series or a constant
// field gets its items at set-up).
bool GBld_NeedsPrescan(const Pass& pass, bool fromRecords) {
  // A time series whose range has both ends has all its items already.
  const bool ranged = pass.work->firstDay != 0 && pass.work->lastDay != 0;
  for (const Dimension& dim : pass.dims) {
    if (fromRecords && (dim.feed == Feed::kSeries || dim.feed == Feed::kRecodeSeries ||
                        dim.feed == Feed::kUserConstant)) {
      continue;
    }
    if (dim.policy == kPolicyAdd && !(dim.time && ranged)) return true;
  }
  return false;
}

Status Build(GJobStatusBase* progress, GBuildDefinition* def, bool itemsOnly, Pass* pass) {
  pass->def = def;
  pass->table = def->GetOutputTable();
  pass->work = &def->GetWorkState();
  pass->dataPath = def->sourceDataPath;
  std::int32_t code = 0;
  GLOG_CHECK(def->CheckComplete(&code));
  GLOG_CHECK(CompletenessStatus(code));
  if (def->GetReadOnly() && def->IsUntitled()) {
    (void)GLangm_SetErrorText(kTextReadOnlyUntitled, STATUS_FAILURE);
    return GLOG_TRACE(6000);
  }
  GLOG_CHECK(def->HasRecordConstraint(&pass->hasConstraint));
  if (pass->hasConstraint) {
    GLOG_CHECK(pass->callback.SetDefinition(def));
    GLOG_CHECK(pass->evaluator.Prepare(&pass->callback));
  }
  // Everything from here changes the table: a failure or a cancel gives the changes up.
  GLOG_CHECK(GOrbis_CommitChanges(pass->table));
  pass->committedBefore = true;
  bool noData = true;
  GLOG_CHECK(GOrbis_HasNoData(pass->table, &noData));
  if (def->GetIfFileExists() == 3 && !noData) {
    GLOG_CHECK(GOrbis_ClearData(pass->table));
    noData = true;
  }
  pass->writeMode = def->GetIfDataExists() == 1 ? ORBIS_WRITE_ADD : ORBIS_WRITE_STORE;
  std::int32_t weightIndex = -1;
  bool hasWeight = false;
  GLOG_CHECK(def->GetWeightField(&weightIndex, &hasWeight));
  if (hasWeight) {
    SourceFieldEntry* weight = nullptr;
    GLOG_CHECK(def->GetSourceField(weightIndex, &weight));
    pass->weight = weight;
  }
  GLOG_CHECK(ReadFileNameParameters(pass->work, def->filenameParameters, def->sourceDataPath));
  GLOG_CHECK(GBld_SetUpDimensions(pass));
  GLOG_CHECK(GBld_BuildLookupIndexes(pass));
  if (noData && GBld_NeedsPrescan(*pass, false)) {
    // A pass in which no record can add an item is not read.
    if (itemsOnly || GBld_NeedsPrescan(*pass, true)) GLOG_CHECK(RunPass(pass, 1, progress));
    GLOG_CHECK(GOrbisu_SortTimeSeriesItems(pass->table));
    pass->itemsAdded = false;
  }
  if (!itemsOnly) {
    // The first pass adds items only: whether the table has data is as found above.
    pass->cells.Start(pass->table, pass->writeMode, !noData);
    GLOG_CHECK(RunPass(pass, 2, progress));
    GLOG_CHECK(FlushPassCells(pass));
    if (pass->itemsAdded) GLOG_CHECK(GOrbisu_SortTimeSeriesItems(pass->table));
  }
  GLOG_CHECK(GOrbis_CalculateGroups(pass->table));
  GLOG_CHECK(GOrbis_CommitTable(pass->table));
  pass->committedAfter = true;
  if (def->GetReadOnly()) GLOG_CHECK(GOrbis_SetLocked(pass->table, true));
  return STATUS_OK;
}

}  // namespace

Status BuildTable(GJobStatusBase* progress, GBuildDefinition* definition, bool itemsOnly) {
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  auto pass = std::make_unique<Pass>();
  Status st = Build(progress, definition, itemsOnly, pass.get());
  // A failed or cancelled build leaves the table as it was: the cells summed are not written, and
  // the items, cells and texts written so far are given up back to the commit made before them.
  if (st != STATUS_OK && pass->committedBefore && !pass->committedAfter) {
    const Status rolledBack = GOrbis_RollBackChanges(pass->table);
    if (rolledBack != STATUS_OK) (void)GLOG_TRACE(rolledBack);
  }
  for (Dimension& dim : pass->dims) {
    if (dim.recodeTable == ORBIS_NO_TABLE) continue;
    const Status closed = GOrbis_CloseTable(&dim.recodeTable);
    if (st == STATUS_OK) st = closed;
  }
  if (pass->reject != nullptr) {
    const Status closed = GNfile_Close(&pass->reject);
    if (st == STATUS_OK) st = closed;
  }
  return st;
}

void GBld_SetDataBuildSharing(std::uint32_t threads, std::uint32_t blocksPerBatch, std::uint32_t recordsPerRun) {
  gThreads.store(threads);
  gBlocksPerBatch.store(std::max<std::uint32_t>(blocksPerBatch, 1));
  gRecordsPerRun.store(std::max<std::uint32_t>(recordsPerRun, 1));
}

std::uint32_t GBld_DataBuildThreads() { return SharingThreads(); }

Status GBld_ExpandParameters(GBuildDefinition* definition, std::string* out, std::string_view templ) {
  if (definition == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  return ExpandParameters(definition->GetWorkState(), templ, false, out);
}

Status GBld_ReadFileNameParameters(GBuildDefinition* definition) {
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  return ReadFileNameParameters(&definition->GetWorkState(), definition->filenameParameters,
                                definition->sourceDataPath);
}

Status GBld_RejectFilePath(const std::string& dataPath, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const std::size_t slash = dataPath.find_last_of("/\\");
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t point = dataPath.find_last_of('.');
  const std::string stem = point != std::string::npos && point >= nameStart ? dataPath.substr(0, point) : dataPath;
  *out = stem + ".LOG";
  // A data file that is itself named .LOG keeps its records: its reject file gets a name of its own.
  if (GOrbis_EqualNoCase(*out, dataPath)) *out = dataPath + ".LOG";
  return STATUS_OK;
}

Status GBld_CheckFieldsFitRecord(const GBuildDefinition& definition, bool skipIgnored, std::int32_t recordLength) {
  for (std::int32_t i = 0; i < definition.GetSourceFieldCount(); ++i) {
    SourceFieldEntry* field = nullptr;
    GLOG_CHECK(definition.GetSourceField(i, &field));
    if (skipIgnored && field->fieldKind == GBLDDEF_KIND_IGNORED) continue;
    GLOG_CHECK(definition.CheckFieldInRecord(recordLength, i));
  }
  return STATUS_OK;
}

Status GBld_FieldCodeText(const std::string& raw, std::int32_t dataType, std::int32_t decimals, bool readRaw,
                          const std::string& dimensionName, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  switch (dataType) {
    case GDT_CHARACTER: {
      std::string code;
      const Status st = GOrbis_NormalizeCode(raw, &code, kTextRoom);
      if (st != STATUS_OK) {
        (void)GLangm_SetErrorText(kTextBadCode, st, VisibleText(raw), dimensionName);
        return st;
      }
      return GCtrans_OemToAnsi(code, out);
    }
    case GDT_NUMERIC: *out = RightTrimmed(Trimmed(raw)); return STATUS_OK;
    case GDT_DATE: *out = raw; return STATUS_OK;
    case GDT_SHORT: *out = std::to_string(FromBytes<std::int16_t>(raw)); return STATUS_OK;
    case GDT_LONG: *out = std::to_string(FromBytes<std::int32_t>(raw)); return STATUS_OK;
    case GDT_DOUBLE: *out = Format("%-f", FromBytes<double>(raw)); return STATUS_OK;
    case GDT_BOOLEAN: *out = !raw.empty() && IsTrueLetter(raw[0]) ? "1" : "0"; return STATUS_OK;
    case GDT_RAW:
      if (!readRaw) return GLOG_TRACE(STATUS_FAILURE);
      *out = std::to_string(std::atol(raw.c_str()));
      return STATUS_OK;
    case GDT_ZONED: *out = Format("%-f", std::atof(raw.c_str()) / std::pow(10.0, decimals)); return STATUS_OK;
    default:
      (void)GLangm_SetErrorText(kTextBadType, STATUS_FAILURE, dimensionName, dataType);
      return GLOG_TRACE(STATUS_FAILURE);
  }
}
