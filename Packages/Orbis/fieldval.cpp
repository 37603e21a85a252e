// Item field values: reading them as text, storing them from text or integers, and the walks over
// a field's values.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Jdate/jdate.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell_p.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisfld_p.h"
#include "Vchar/vchar.h"

namespace {

// Indexes the context's dimension states with the number as given. The walks below run
// GOrbis_CheckDimension first, and the public calls get the dimension through
// GOrbis_GetContextForField before they use it.
const OrbisDimensionState& DimOf(const TableContext* ctx, std::int32_t dimension) {
  return ctx->dims[static_cast<std::size_t>(dimension)];
}

// The room a label of a date needs, terminating zero included.
constexpr std::int32_t kLabelRoom = 64;

// Reads eight bytes as a double stored least significant byte first, whatever the host's byte
// order. The loop runs from p[7] down, so p[7] ends in the top byte of bits, and memcpy then turns
// those bits into the double.
double GetDouble(const std::uint8_t* p) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The inverse of GetDouble: byte i takes bits 8i to 8i+7, so p[0] gets the lowest byte, and a
// value written here reads back unchanged through GetDouble.
void PutDouble(std::uint8_t* p, double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>((bits >> (8 * i)) & 0xFF);
}

// Bits are packed eight to a byte, highest bit first: for i = 10, byte 1 is tested with mask 0x80
// >> 2 = 0x20.
bool GetBit(const std::uint8_t* bytes, std::int32_t i) {
  return (bytes[i >> 3] & (0x80 >> (i & 7))) != 0;
}

// Sets or clears only bit i, with the same layout as GetBit; the other seven bits of the byte keep
// their values.
void PutBit(std::uint8_t* bytes, std::int32_t i, bool value) {
  const auto mask = static_cast<std::uint8_t>(0x80 >> (i & 7));
  bytes[i >> 3] = static_cast<std::uint8_t>(value ? (bytes[i >> 3] | mask) : (bytes[i >> 3] & ~mask));
}

// A double as "%lf" writes it: six decimals.
std::string FormatDouble(double value) {
  // The first call, with a null buffer, only measures: snprintf returns the length it would write
  // without the terminating zero, for example 8 for 1.5 ("1.500000").
  const int n = std::snprintf(nullptr, 0, "%f", value);
  // A negative return is an encoding error, and the result is then an empty string.
  if (n <= 0) return {};
  // The one extra byte holds the zero that snprintf always writes; the resize below takes it off
  // again.
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%f", value);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

// String i of a text block (the block is checked to hold it).
Status GetTextValue(const NodexComponent& block, std::int32_t i, std::string* out) {
  // Sized for the longest string the text layer keeps, plus its zero.
  char buffer[VCHAR_MAX_STRING_LENGTH + 1];
  bool cut = false;
  // Any failure of the copy returns at once, and out is left unchanged.
  GLOG_CHECK(GVchar_GetStringCut(block.elements, static_cast<std::size_t>(block.dimension1), i, buffer,
                                 static_cast<int>(sizeof buffer), &cut));
  try {
    out->assign(buffer);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// The code of a code record; 5000 for an empty or impossible record.
Status GetCodeValue(const std::uint8_t* record, std::string* out) {
  // The first byte holds the length. It is read as signed, so a byte of 128 or more becomes
  // negative and is refused like a zero length.
  const auto length = static_cast<std::int8_t>(record[0]);
  if (length < 1 || length > ORBIS_CODE_LENGTH) return GLOG_TRACE(STATUS_FAILURE);
  try {
    *out = OrbisGetText(record + ORBIS_CODE_TEXT, length);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// How values are written as text: for a display (booleans as texts of the language) or for the
// walks (booleans as "1" and "0").
struct TextStyle {
  // True for the walks, which want "1" and "0"; false for display texts, which use yes and no.
  bool walk = false;
  LanguageNumber language = 0;
  // Periodicity and start month go to the date label writer for date fields only; the walk leaves
  // startMonth at 1.
  std::int32_t periodicity = 0;
  std::int32_t startMonth = 1;
  // These fallbacks stay when BooleanTexts gets no text of the language; only display reads of
  // boolean fields fill them.
  std::string yes = "Yes";
  std::string no = "No";
};

// The value of entry i of a checked block as text.
Status ValueText(std::uint8_t type, const NodexComponent& block, std::int32_t i, const TextStyle& style,
                 std::string* out) {
  // Each case offsets by its own record width: 2 bytes for short, 4 for long, 8 for double,
  // ORBIS_CODE_RECORD for codes and ORBIS_DATE_RECORD for dates. Here i is the position inside the
  // block, not the item number.
  try {
    switch (type) {
      case ORBIS_FIELD_TEXT:
        GLOG_CHECK(GetTextValue(block, i, out));
        return STATUS_OK;
      case ORBIS_FIELD_SHORT:
        *out = std::to_string(OrbisGet16(block.elements + static_cast<std::ptrdiff_t>(i) * 2));
        return STATUS_OK;
      case ORBIS_FIELD_LONG:
        *out = std::to_string(OrbisGet32(block.elements + static_cast<std::ptrdiff_t>(i) * 4));
        return STATUS_OK;
      case ORBIS_FIELD_DOUBLE:
        *out = FormatDouble(GetDouble(block.elements + static_cast<std::ptrdiff_t>(i) * 8));
        return STATUS_OK;
      case ORBIS_FIELD_BOOLEAN: {
        // Booleans take one bit per entry, not one byte, so i indexes bits.
        const bool value = GetBit(block.elements, i);
        *out = style.walk ? (value ? "1" : "0") : (value ? style.yes : style.no);
        return STATUS_OK;
      }
      case ORBIS_FIELD_CODE:
        GLOG_CHECK(GetCodeValue(block.elements + static_cast<std::ptrdiff_t>(i) * ORBIS_CODE_RECORD, out));
        return STATUS_OK;
      case ORBIS_FIELD_DATE: {
        // A date entry begins with its day number. Its label is written by periodicity, start
        // month and language, in at most kLabelRoom bytes.
        const std::int32_t day = OrbisGet32(block.elements + static_cast<std::ptrdiff_t>(i) * ORBIS_DATE_RECORD);
        GLOG_CHECK(GJdate_FormatPeriodLabel(day, style.periodicity, style.startMonth, style.language, out,
                                            kLabelRoom));
        return STATUS_OK;
      }
      default:
        // Any other type code refuses the read.
        return GLOG_TRACE(STATUS_FAILURE);
    }
  }
  GLOG_CATCH_ALL
}

// The true and false texts of the language; "Yes" and "No" stay where a text cannot be had.
void BooleanTexts(LanguageNumber language, TextStyle* style) {
  std::string text;
  if (GLangm_FormatTextIn(ORBIS_TEXT_TRUE, language, &text) == STATUS_OK) style->yes = text;
  // Emptied so that the false lookup starts from the same empty string the true lookup had.
  text.clear();
  if (GLangm_FormatTextIn(ORBIS_TEXT_FALSE, language, &text) == STATUS_OK) style->no = text;
}

// --- Numbers from text ---

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text as a decimal number: blanks before it, an optional sign, digits with an optional
// decimal point, an optional exponent, blanks after it; nothing else.
bool ParseDecimal(std::string_view text, double* value) {
  // Trailing blanks are dropped first, so end marks the last character the number may use.
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  std::size_t i = 0;
  while (i < end && text[i] == ' ') ++i;
  // start marks the first non-blank character; start == end below means the text was empty or all
  // blanks.
  const std::size_t start = i;
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // number is where from_chars begins, just after any sign.
  const std::size_t number = i;
  // digits counts digits on both sides of the point, so "5.", ".5" and "5" pass and a lone "."
  // does not.
  std::size_t digits = 0;
  while (i < end && IsDigit(text[i])) ++i, ++digits;
  if (i < end && text[i] == '.') {
    ++i;
    while (i < end && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  // An exponent needs at least one digit after its own optional sign: "1e5" and "1e-5" pass, while
  // "1e" and "1e+" fail.
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < end && IsDigit(text[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  // Anything left over, such as the "a" of "12a" or the inner blank of "1 2", stops i before end,
  // and the text is refused.
  if (i != end || start == end) return false;
  // from_chars takes no sign of its own: the sign was read above.
  double parsed = 0;
  const char* first = text.data() + number;
  const char* last = text.data() + end;
  // Reads the span already checked above. Traced for "  -1.5e3 ": end is 8, start is 2, negative
  // is true, number is 3, digits is 2, and "1.5e3" gives 1500, so the value stored is -1500.
  const auto result = std::from_chars(first, last, parsed, std::chars_format::general);
  // A span not read in full, an out-of-range value or a result that is not finite all count as not
  // a number, and *value is left as it was.
  if (result.ec != std::errc() || result.ptr != last || !std::isfinite(parsed)) return false;
  *value = negative ? -parsed : parsed;
  return true;
}

// The pending text 5588 naming the text, and 5665.
Status BadNumber(std::string_view text) {
  // The text is copied inside a try because building the string can throw; the copy is the name
  // shown with the pending text.
  std::string named;
  try {
    named = std::string(text);
  }
  GLOG_CATCH_ALL
  return GLOG_TRACE(OrbisPending(ORBIS_TEXT_BAD_NUMBER, ORBIS_BAD_NUMBER, named));
}

// A whole number within [low, high].
bool IsWholeIn(double value, double low, double high) {
  // Example: 12.0 is whole and 12.5 is not; for a short field 32768.0 falls outside [-32768,
  // 32767].
  return value >= low && value <= high && std::floor(value) == value;
}

// The block of an item: which block, where in it, and the block itself (checked).
struct ItemBlock {
  // The field's block set as loaded: type, shift, block count, slots and directory.
  OrbisFieldBlocks blocks;
  // k is the number of the block that holds the item.
  std::int32_t k = 0;
  // position is the item's entry inside block k.
  std::int32_t position = 0;
  // block is the copy that was read; the stores edit it, and nothing changes in the table until
  // WriteItemBlock.
  NodexComponent block;
};

Status ReadItemBlock(const TableContext* ctx, std::int32_t dimension, std::int32_t index, std::int32_t item,
                     ItemBlock* out) {
  GLOG_CHECK(GOrbis_LoadFieldBlocks(ctx, dimension, index, &out->blocks));
  if (item < 0 || item >= out->blocks.slots) return GLOG_TRACE(ORBIS_BAD_ITEM);
  // With shift 8, item 600 lies in block 600 >> 8 = 2, at position 600 & 255 = 88.
  out->k = item >> out->blocks.shift;
  out->position = item & ((std::int32_t{1} << out->blocks.shift) - 1);
  // A slot past the last loaded block fails even though it is below slots.
  if (out->k >= out->blocks.count) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GOrbis_ReadCheckedBlock(ctx, dimension, out->blocks, out->k, &out->block));
  return STATUS_OK;
}

Status WriteItemBlock(TableContext* ctx, std::int32_t dimension, const ItemBlock& item) {
  // Writes the edited copy back as block k, through the field's directory.
  GLOG_CHECK(GOrbis_WriteFieldBlock(ctx, dimension, item.k, item.blocks.directory, item.block));
  return STATUS_OK;
}

// Copies text into a string of at most stride - 1 characters: texts are cut; numbers and codes
// that do not fit give 5616, date labels 5000 (as the label writer refuses them).
Status Deliver(std::uint8_t type, std::string&& text, std::int32_t stride, std::string* out) {
  // stride counts the terminating zero, so it leaves stride - 1 characters. A stride of 0 or less
  // leaves none, and any non-empty text is then too long.
  const std::size_t room = stride > 0 ? static_cast<std::size_t>(stride) - 1 : 0;
  // With stride 8, for example, "Hello world" becomes "Hello w", while the double 3.0 ("3.000000",
  // eight characters) fails.
  if (text.size() > room) {
    if (type == ORBIS_FIELD_DATE) return GLOG_TRACE(STATUS_FAILURE);
    if (type != ORBIS_FIELD_TEXT && type != ORBIS_FIELD_BOOLEAN) return GLOG_TRACE(ORBIS_BUFFER_TOO_SMALL);
    // Texts and booleans keep their first room characters.
    text.resize(room);
  }
  *out = std::move(text);
  return STATUS_OK;
}

// --- Storing a code or a date in field 0 ---

Status StoreCode(TableContext* ctx, std::int32_t dimension, std::int32_t item, ItemBlock* at,
                 std::string_view code, bool* changed) {
  *changed = false;
  // The length is checked before GOrbis_CheckCode looks at the characters.
  if (code.size() > static_cast<std::size_t>(ORBIS_CODE_LENGTH)) return GLOG_TRACE(ORBIS_TEXT_TOO_LONG);
  GLOG_CHECK(GOrbis_CheckCode(code));
  std::int32_t other = -1;
  bool found = false;
  // Every item of the dimension is searched for the same code, this item included.
  GLOG_CHECK(GOrbis_FindItemByCodeCore(ctx, dimension, code, &other, &found));
  // Storing an item's own code again changes nothing, and *changed stays false, so the caller
  // writes no block.
  if (found && other == item) return STATUS_OK;
  if (found) {
    std::string named;
    try {
      named = std::string(code);
    }
    GLOG_CATCH_ALL
    return GLOG_TRACE(OrbisPending(ORBIS_TEXT_CODE_EXISTS, ORBIS_CODE_EXISTS, named));
  }
  // The record is found at position times ORBIS_CODE_RECORD within the copy that was read.
  std::uint8_t* record = at->block.elements + static_cast<std::ptrdiff_t>(at->position) * ORBIS_CODE_RECORD;
  // Bytes 1 to 16 are cleared; the terminating zero at 17 and the group reference stay.
  std::memset(record + ORBIS_CODE_TEXT, 0, ORBIS_CODE_LENGTH);
  // Only code.size() bytes are copied; the rest of the cleared text stays zero.
  std::memcpy(record + ORBIS_CODE_TEXT, code.data(), code.size());
  // The length byte is what GetCodeValue checks and uses to read the code back.
  record[0] = static_cast<std::uint8_t>(code.size());
  *changed = true;
  return STATUS_OK;
}

// Follows the same steps as StoreCode: read the value, look for an item that already holds it,
// then write only when it is new.
Status StoreDate(TableContext* ctx, std::int32_t dimension, std::int32_t item, ItemBlock* at,
                 std::string_view text, bool* changed) {
  *changed = false;
  JulianDay day = 0;
  // The text is read with the table's periodicity and current language, not a caller's, and a text
  // that is no date fails here.
  GLOG_CHECK(GJdate_ParseDate(ctx->periodicity, text, GJDATE_DEFAULT_FORMAT, ctx->currentLanguage, &day));
  std::int32_t other = -1;
  bool found = false;
  GLOG_CHECK(GOrbis_FindItemByDateCore(ctx, dimension, day, &other, &found));
  // The item already has this day, so the block is left unwritten.
  if (found && other == item) return STATUS_OK;
  if (found) {
    std::string named;
    try {
      named = std::string(text);
    }
    GLOG_CATCH_ALL
    return GLOG_TRACE(OrbisPending(ORBIS_TEXT_CODE_EXISTS, ORBIS_CODE_EXISTS, named));
  }
  // Only the day number at the start of the record is written.
  OrbisPut32(at->block.elements + static_cast<std::ptrdiff_t>(at->position) * ORBIS_DATE_RECORD, day);
  *changed = true;
  return STATUS_OK;
}

}  // namespace

// --- Reading values --------------------------------------------------------------------------------

Status GOrbis_GetItemFieldTexts(const TableContext* ctx, std::int32_t dimension, LanguageNumber language,
                                std::int32_t periodicity, std::int32_t startMonth, std::int32_t index,
                                const std::int32_t* items, std::int32_t count, std::vector<std::string>* out,
                                std::int32_t stride) {
  // items may be null only when count is zero.
  if (ctx == nullptr || out == nullptr || (items == nullptr && count > 0)) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (count < 0) return GLOG_TRACE(STATUS_FAILURE);
  try {
    // The output is sized and emptied first, so each requested item has a slot at its own index.
    // If a later step fails, the slots filled so far keep their texts.
    out->assign(static_cast<std::size_t>(count), std::string());
    OrbisFieldBlocks blocks;
    GLOG_CHECK(GOrbis_LoadFieldBlocks(ctx, dimension, index, &blocks));
    for (std::int32_t n = 0; n < count; ++n) {
      // Every item is checked before any block is read, so one bad item fails the call with no
      // reads done.
      if (items[n] < 0 || items[n] >= blocks.slots) return GLOG_TRACE(ORBIS_BAD_ITEM);
    }
    TextStyle style;
    style.language = language;
    style.periodicity = periodicity;
    style.startMonth = startMonth;
    // Only boolean fields look up the language's texts.
    if (blocks.type == ORBIS_FIELD_BOOLEAN) BooleanTexts(language, &style);

    // Each block that holds a requested item is read once, in the order the items first name it.
    std::vector<std::vector<std::int32_t>> byBlock(static_cast<std::size_t>(blocks.count));
    // blockOrder lists block numbers in the order the items first name them.
    std::vector<std::int32_t> blockOrder;
    // With shift 8 and items {600, 5, 700}, blockOrder becomes {2, 0}, byBlock[2] holds request
    // indexes {0, 2} and byBlock[0] holds {1}. Each text still lands at its own request index.
    for (std::int32_t n = 0; n < count; ++n) {
      const std::int32_t k = items[n] >> blocks.shift;
      if (k >= blocks.count) return GLOG_TRACE(STATUS_FAILURE);
      // A block joins the order only while its list is still empty, that is, the first time it is
      // named.
      if (byBlock[static_cast<std::size_t>(k)].empty()) blockOrder.push_back(k);
      byBlock[static_cast<std::size_t>(k)].push_back(n);
    }
    // mask picks the position within a block, for example 255 for shift 8.
    const std::int32_t mask = (std::int32_t{1} << blocks.shift) - 1;
    for (const std::int32_t k : blockOrder) {
      // Read in place: a label is a few bytes of a block of hundreds, and nothing below calls
      // into the record layer while the view is in use.
      const NodexComponent* block = nullptr;
      GLOG_CHECK(GOrbis_ViewCheckedBlock(ctx, dimension, blocks, k, &block));
      for (const std::int32_t n : byBlock[static_cast<std::size_t>(k)]) {
        std::string text;
        // The stride limits each text on its own.
        GLOG_CHECK(ValueText(blocks.type, *block, items[n] & mask, style, &text));
        GLOG_CHECK(Deliver(blocks.type, std::move(text), stride, &(*out)[static_cast<std::size_t>(n)]));
      }
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// --- Storing values --------------------------------------------------------------------------------

namespace {

// Whether a field of the type takes the text, by the rules of the store below; the clash of a code or
// a date with another item's is left to the store.
Status CheckValueText(const TableContext* ctx, std::uint8_t type, std::string_view text) {
  switch (type) {
    case ORBIS_FIELD_TEXT:
      // Text fields check only the length, against ORBIS_TEXT_VALUE_MAX.
      if (text.size() > static_cast<std::size_t>(ORBIS_TEXT_VALUE_MAX)) return GLOG_TRACE(ORBIS_TEXT_TOO_LONG);
      return STATUS_OK;
    case ORBIS_FIELD_SHORT:
    case ORBIS_FIELD_LONG:
    case ORBIS_FIELD_DOUBLE: {
      double value = 0;
      // Short and long values must also be whole and in range: "12.0" passes for a short field,
      // while "12.5" and "40000" do not. Double fields take any finite decimal.
      if (!ParseDecimal(text, &value)) return BadNumber(text);
      if (type == ORBIS_FIELD_SHORT && !IsWholeIn(value, -32768.0, 32767.0)) return BadNumber(text);
      if (type == ORBIS_FIELD_LONG && !IsWholeIn(value, -2147483648.0, 2147483647.0)) return BadNumber(text);
      return STATUS_OK;
    }
    case ORBIS_FIELD_BOOLEAN:
      // Any text is taken for a boolean, and the store decides true or false from its first
      // character.
      return STATUS_OK;
    case ORBIS_FIELD_CODE:
      if (text.size() > static_cast<std::size_t>(ORBIS_CODE_LENGTH)) return GLOG_TRACE(ORBIS_TEXT_TOO_LONG);
      GLOG_CHECK(GOrbis_CheckCode(text));
      return STATUS_OK;
    case ORBIS_FIELD_DATE: {
      JulianDay day = 0;
      // The parsed day is not used; only whether the text parses counts here.
      GLOG_CHECK(GJdate_ParseDate(ctx->periodicity, text, GJDATE_DEFAULT_FORMAT, ctx->currentLanguage, &day));
      return STATUS_OK;
    }
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
}

}  // namespace

Status GOrbis_SetItemFieldTextCore(TableContext* ctx, std::int32_t dimension, std::int32_t index, std::int32_t item,
                                   std::string_view text) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The item is checked against the dimension before the field's blocks are read.
  GLOG_CHECK(GOrbis_CheckItem(ctx, dimension, item));
  ItemBlock at;
  GLOG_CHECK(ReadItemBlock(ctx, dimension, index, item, &at));
  // True by default, because only the code and date stores can report that nothing changed.
  bool changed = true;
  // Validation runs before any byte of the copy is edited, so a refused text leaves the block
  // unwritten.
  GLOG_CHECK(CheckValueText(ctx, at.blocks.type, text));
  switch (at.blocks.type) {
    case ORBIS_FIELD_TEXT:
      GLOG_CHECK(GVchar_SetString(&at.block, at.position, text));
      break;
    case ORBIS_FIELD_SHORT:
    case ORBIS_FIELD_LONG:
    case ORBIS_FIELD_DOUBLE: {
      double value = 0;
      // The parse is repeated to get the number. CheckValueText has already required short and
      // long values to be whole and in range, so the casts below keep the value.
      if (!ParseDecimal(text, &value)) return BadNumber(text);
      std::uint8_t* p = at.block.elements;
      if (at.blocks.type == ORBIS_FIELD_SHORT) {
        OrbisPut16(p + static_cast<std::ptrdiff_t>(at.position) * 2, static_cast<std::int32_t>(value));
      } else if (at.blocks.type == ORBIS_FIELD_LONG) {
        OrbisPut32(p + static_cast<std::ptrdiff_t>(at.position) * 4, static_cast<std::int32_t>(value));
      } else {
        PutDouble(p + static_cast<std::ptrdiff_t>(at.position) * 8, value);
      }
      break;
    }
    case ORBIS_FIELD_BOOLEAN:
      // True only when the text begins with y or Y: "Yes" and "y" store true, while "1", "True"
      // and an empty text store false.
      PutBit(at.block.elements, at.position, !text.empty() && (text[0] == 'y' || text[0] == 'Y'));
      break;
    case ORBIS_FIELD_CODE:
      GLOG_CHECK(StoreCode(ctx, dimension, item, &at, text, &changed));
      break;
    case ORBIS_FIELD_DATE:
      GLOG_CHECK(StoreDate(ctx, dimension, item, &at, text, &changed));
      break;
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
  // A code or date this item already held leaves the table as it was.
  if (!changed) return STATUS_OK;
  GLOG_CHECK(WriteItemBlock(ctx, dimension, at));
  if (index == 0) {
    if (at.blocks.type == ORBIS_FIELD_DATE) {
      const std::int32_t day = OrbisGet32(at.block.elements + static_cast<std::ptrdiff_t>(at.position) * ORBIS_DATE_RECORD);
      // The first and last dates only widen: a date moved inward leaves both where they were.
      if (ctx->firstDate == ORBIS_NO_FIRST_DATE || day < ctx->firstDate) ctx->firstDate = day;
      if (day > ctx->lastDate) ctx->lastDate = day;
      ctx->tableInfoChanged = true;
      // The periods of a series shown at another periodicity follow the dates.
      GOrbis_InvalidateConverters(ctx);
    }
    // The code index is dropped after any write to field 0, whatever the field's type.
    GLOG_CHECK(GOrbis_DropCodeIndexCore(ctx, dimension));
  }
  return STATUS_OK;
}

// Stores an integer with no text step, and only into short or long fields; any other type fails.
Status GOrbis_SetItemFieldIntCore(TableContext* ctx, std::int32_t dimension, std::int32_t index, std::int32_t item,
                                  std::int32_t value) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_CheckItem(ctx, dimension, item));
  ItemBlock at;
  GLOG_CHECK(ReadItemBlock(ctx, dimension, index, item, &at));
  if (at.blocks.type == ORBIS_FIELD_SHORT) {
    OrbisPut16(at.block.elements + static_cast<std::ptrdiff_t>(at.position) * 2, value);
  } else if (at.blocks.type == ORBIS_FIELD_LONG) {
    OrbisPut32(at.block.elements + static_cast<std::ptrdiff_t>(at.position) * 4, value);
  } else {
    return GLOG_TRACE(STATUS_FAILURE);
  }
  // This writes in every case and touches neither the table's first and last dates nor the code
  // index.
  GLOG_CHECK(WriteItemBlock(ctx, dimension, at));
  return STATUS_OK;
}

// --- Walks -----------------------------------------------------------------------------------------

Status GOrbis_ForEachFieldValueCore(const TableContext* ctx, std::int32_t dimension, std::int32_t index,
                                    OrbisFieldValueVisitor visitor, void* user, bool* stop) {
  if (ctx == nullptr || visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  const OrbisDimensionState& dim = DimOf(ctx, dimension);
  OrbisFieldBlocks blocks;
  GLOG_CHECK(GOrbis_LoadFieldBlocks(ctx, dimension, index, &blocks));
  TextStyle style;
  style.walk = true;
  // The walk uses the table's current language and periodicity. Booleans come out as "1" and "0",
  // so no language texts are looked up.
  style.language = ctx->currentLanguage;
  style.periodicity = ctx->periodicity;
  // Items past the dimension's flags are not visited, even where the field has slots for them.
  const std::int32_t slots = std::min<std::int32_t>(blocks.slots, static_cast<std::int32_t>(dim.itemFlags.size()));
  std::string text;
  // The loop stops after the last block, or at the first block that starts at or past slots.
  for (std::int32_t k = 0; k < blocks.count && (k << blocks.shift) < slots; ++k) {
    const std::int32_t first = k << blocks.shift;
    // entries is at most slots - first: with 300 slots and shift 8, block 1 covers at most 44
    // entries, items 256 to 299.
    const std::int32_t entries = std::min(blocks.EntriesOf(k), slots - first);
    bool any = false;
    // A block with no item in use is skipped without being read.
    for (std::int32_t i = 0; i < entries && !any; ++i)
      any = (dim.itemFlags[static_cast<std::size_t>(first + i)] & ORBIS_ITEM_IN_USE) != 0;
    if (!any) continue;
    NodexComponent block;
    GLOG_CHECK(GOrbis_ReadCheckedBlock(ctx, dimension, blocks, k, &block));
    for (std::int32_t i = 0; i < entries; ++i) {
      if ((dim.itemFlags[static_cast<std::size_t>(first + i)] & ORBIS_ITEM_IN_USE) == 0) continue;
      // The same text string is reused for each visit; the visitor is given the item number first
      // + i.
      GLOG_CHECK(ValueText(blocks.type, block, i, style, &text));
      GLOG_CHECK(visitor(first + i, text, user, stop));
      // When the visitor sets stop, the walk ends at once with STATUS_OK. When it returns a
      // failure, the walk ends with that status.
      if (*stop) return STATUS_OK;
    }
  }
  return STATUS_OK;
}

// Offers each in-use item's integer value to the visitor and stores any value it changes. Only
// blocks with a changed value are written back.
Status GOrbis_UpdateIntegerFieldValues(TableContext* ctx, std::int32_t dimension, std::int32_t index,
                                       OrbisIntegerValueVisitor visitor, void* user, bool* stop) {
  if (ctx == nullptr || visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  const OrbisDimensionState& dim = DimOf(ctx, dimension);
  OrbisFieldBlocks blocks;
  GLOG_CHECK(GOrbis_LoadFieldBlocks(ctx, dimension, index, &blocks));
  // Only short and long fields can be updated this way.
  if (blocks.type != ORBIS_FIELD_SHORT && blocks.type != ORBIS_FIELD_LONG) return GLOG_TRACE(ORBIS_BAD_FIELD_TYPE);
  const bool isShort = blocks.type == ORBIS_FIELD_SHORT;
  const std::int32_t size = isShort ? 2 : 4;
  const std::int32_t slots = std::min<std::int32_t>(blocks.slots, static_cast<std::int32_t>(dim.itemFlags.size()));
  for (std::int32_t k = 0; k < blocks.count && (k << blocks.shift) < slots; ++k) {
    const std::int32_t first = k << blocks.shift;
    const std::int32_t entries = std::min(blocks.EntriesOf(k), slots - first);
    NodexComponent block;
    // read makes the block be read once, at its first in-use item; changed decides whether it is
    // written back.
    bool read = false;
    bool changed = false;
    // stop is tested before each item, so once the visitor sets it, no later item is offered.
    for (std::int32_t i = 0; i < entries && !*stop; ++i) {
      if ((dim.itemFlags[static_cast<std::size_t>(first + i)] & ORBIS_ITEM_IN_USE) == 0) continue;
      if (!read) {
        GLOG_CHECK(GOrbis_ReadCheckedBlock(ctx, dimension, blocks, k, &block));
        read = true;
      }
      std::uint8_t* p = block.elements + static_cast<std::ptrdiff_t>(i) * size;
      // Both widths are given to the visitor as a 32-bit integer.
      const std::int32_t old = isShort ? OrbisGet16(p) : OrbisGet32(p);
      std::int32_t value = old;
      GLOG_CHECK(visitor(first + i, &value, user, stop));
      // Unchanged values are not written, so a visitor that only reads causes no block writes.
      if (value != old) {
        if (isShort) {
          OrbisPut16(p, value);
        } else {
          OrbisPut32(p, value);
        }
        changed = true;
      }
    }
    // The block is written before a stop returns, so a change made in the visit that stopped is
    // kept.
    if (changed) GLOG_CHECK(GOrbis_WriteFieldBlock(ctx, dimension, k, blocks.directory, block));
    if (*stop) return STATUS_OK;
  }
  return STATUS_OK;
}

// --- Public calls ----------------------------------------------------------------------------------

Status GOrbis_GetFieldTextCurrentLanguage(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                          std::int32_t item, std::string* out, std::int32_t size) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, &index, &ctx));
  // Time-series dimensions are refused here.
  if (DimOf(ctx, dimension).type == ORBIS_DIM_TIME_SERIES) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GOrbis_CheckItem(ctx, dimension, item));
  std::vector<std::string> texts;
  // Asks for one item in the current language, with periodicity 0 and start month 1; size serves
  // as the stride for that single text.
  GLOG_CHECK(GOrbis_GetItemFieldTexts(ctx, dimension, ctx->currentLanguage, 0, 1, index, &item, 1, &texts, size));
  try {
    *out = std::move(texts[0]);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Reads text and code fields straight from their block, without the display formatting.
Status GOrbis_GetItemTextField(TableHandle handle, std::int32_t dimension, std::int32_t field, std::int32_t item,
                               std::string* out, std::int32_t size) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, &index, &ctx));
  GLOG_CHECK(GOrbis_CheckItem(ctx, dimension, item));
  ItemBlock at;
  GLOG_CHECK(ReadItemBlock(ctx, dimension, index, item, &at));
  std::string text;
  if (at.blocks.type == ORBIS_FIELD_TEXT) {
    GLOG_CHECK(GetTextValue(at.block, at.position, &text));
    // Texts are cut to size - 1 characters, as Deliver cuts them.
    const std::size_t room = size > 0 ? static_cast<std::size_t>(size) - 1 : 0;
    if (text.size() > room) text.resize(room);
  } else if (at.blocks.type == ORBIS_FIELD_CODE) {
    GLOG_CHECK(GetCodeValue(at.block.elements + static_cast<std::ptrdiff_t>(at.position) * ORBIS_CODE_RECORD, &text));
    // A code is never cut: one longer than size fails, and a negative size fails for any code.
    if (size < 0 || text.size() > static_cast<std::size_t>(size)) return GLOG_TRACE(ORBIS_BUFFER_TOO_SMALL);
  } else {
    // Any other field type is refused.
    return GLOG_TRACE(ORBIS_BAD_FIELD_TYPE);
  }
  *out = std::move(text);
  return STATUS_OK;
}

namespace {

// The context and internal field number of an item's field in a table open for writing.
Status ItemFieldToWrite(TableHandle handle, std::int32_t dimension, std::int32_t field, std::int32_t item,
                        TableContext** ctx, std::int32_t* index) {
  // The field is resolved first, then the item is checked, then writability; so a bad item is
  // reported before a table that cannot be written.
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, index, ctx));
  GLOG_CHECK(GOrbis_CheckItem(*ctx, dimension, item));
  GLOG_CHECK(GOrbis_CheckWritable(*ctx));
  return STATUS_OK;
}

}  // namespace

Status GOrbis_SetItemFieldText(TableHandle handle, std::int32_t dimension, std::int32_t field, std::int32_t item,
                               std::string_view text) {
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(ItemFieldToWrite(handle, dimension, field, item, &ctx, &index));
  GLOG_CHECK(GOrbis_SetItemFieldTextCore(ctx, dimension, index, item, text));
  return STATUS_OK;
}

// Runs the same validation as the store but names no item, so a code or date another item already
// holds still passes here.
Status GOrbis_CheckItemFieldText(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                 std::string_view text) {
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, &index, &ctx));
  OrbisFieldBlocks blocks;
  GLOG_CHECK(GOrbis_LoadFieldBlocks(ctx, dimension, index, &blocks));
  GLOG_CHECK(CheckValueText(ctx, blocks.type, text));
  return STATUS_OK;
}

Status GOrbis_SetItemFieldInt(TableHandle handle, std::int32_t dimension, std::int32_t field, std::int32_t item,
                              std::int32_t value) {
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(ItemFieldToWrite(handle, dimension, field, item, &ctx, &index));
  GLOG_CHECK(GOrbis_SetItemFieldIntCore(ctx, dimension, index, item, value));
  return STATUS_OK;
}

Status GOrbis_ForEachFieldValue(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                OrbisFieldValueVisitor visitor, void* user, bool* stop) {
  // stop is cleared before the lookup, so a caller sees false whenever the call fails before any
  // visit.
  if (visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, &index, &ctx));
  // An empty dimension returns at once, without loading the field's blocks.
  if (DimOf(ctx, dimension).itemCount == 0) return STATUS_OK;
  GLOG_CHECK(GOrbis_ForEachFieldValueCore(ctx, dimension, index, visitor, user, stop));
  return STATUS_OK;
}
