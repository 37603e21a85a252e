// Selecting items by the value of a field or of their cells.
#include <algorithm>
#include <cstring>
#include <map>

#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell_p.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisfld_p.h"
#include "Orbis/orbissearch.h"
#include "Vchar/vchar.h"

namespace {

// Each position of the order carries one of these three states while a search runs. A position
// starts undecided, and the tests settle it as matched or not matched. Decision computes 255 - 254
// * match, which gives 1 when match is true and 255 when it is false.
constexpr std::uint8_t kUndecided = 0;
constexpr std::uint8_t kMatched = 1;
constexpr std::uint8_t kNotMatched = 255;
// At most this many items are gathered into one cell read. The product limit then caps the batch
// again by the number of dimensions.
constexpr std::int32_t kBatch = 4000;
constexpr std::int32_t kProductLimit = 32768;

// An order entry holds the item itself when the item is shown and its bitwise complement when it
// is hidden. For example, hidden item 5 is stored as ~5 = -6, and ItemOf(-6) gives back 5.
std::int32_t ItemOf(std::int32_t entry) { return entry < 0 ? ~entry : entry; }

// Lowers only the ASCII letters A to Z and leaves every other byte as it is. A match is therefore
// blind to case only for plain Latin letters.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Both bounds tested without a branch: found cells come in no order a processor could guess.
bool InRange(const OrbisSearchRecord& r, double value) {
  // A bound takes part only when its use flag is set, so with neither flag set every value passes.
  // The bools are joined with bitwise | and &, which evaluate every operand instead of
  // short-circuiting.
  return (!r.useMinimum | (value >= r.minimum)) & (!r.useMaximum | (value <= r.maximum));
}

// kMatched or kNotMatched, without a branch.
std::uint8_t Decision(bool match) { return static_cast<std::uint8_t>(kNotMatched - (kNotMatched - kMatched) * match); }

// An empty needle matches only text that is empty or made up of spaces, tabs, CR and LF. Any other
// needle is expected already lowered and is found as a substring of the lowered text, so "ab"
// matches "xABy".
bool TextMatches(const std::string& needle, const std::string& text) {
  if (needle.empty()) return text.find_first_not_of(" \t\r\n") == std::string::npos;
  return Lower(text).find(needle) != std::string::npos;
}

// Decides the still undecided positions by one cell each. Every dimension but the searched one is
// fixed at items[d], while the searched dimension runs over the gathered items. A missing cell is
// judged as the value 0.
Status TestCells(TableContext* ctx, const TimeSeriesConverter* converter, std::int32_t dimension, std::int32_t mode,
                 const OrbisSearchRecord& record, const std::vector<std::int32_t>& order,
                 const std::vector<std::int32_t>& shown, const std::int32_t* items, std::vector<std::uint8_t>* state) {
  std::vector<std::int32_t> positions;
  try {
    // Within the shown positions, only those positions are candidates. Otherwise every position of
    // order is a candidate, but only when shown is not empty; with an empty shown list nothing is
    // tested here.
    if (mode == ORBIS_SEARCH_WITHIN_SHOWN) {
      positions = shown;
    } else if (!shown.empty()) {
      for (std::size_t p = 0; p < order.size(); ++p) positions.push_back(static_cast<std::int32_t>(p));
    }
  }
  GLOG_CATCH_ALL
  // A cross product may hold fewer than 32,768 / dimensions cells.
  const std::int32_t batch = std::min(kBatch, kProductLimit / std::max(1, ctx->dimensionCount) - 1);
  // Every dimension starts as a one-item list pointing at its entry in items. flush swaps in the
  // gathered list for the searched dimension.
  std::array<const std::int32_t*, ORBIS_MAX_DIMENSIONS> lists{};
  std::array<std::int32_t, ORBIS_MAX_DIMENSIONS> counts{};
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    lists[static_cast<std::size_t>(d)] = items + d;
    counts[static_cast<std::size_t>(d)] = 1;
  }
  // gathered holds the items and at holds their positions in order; the two run in parallel, index
  // for index.
  std::vector<std::int32_t> gathered;
  std::vector<std::int32_t> at;
  std::vector<double> values(static_cast<std::size_t>(batch));
  std::vector<std::uint8_t> flags(static_cast<std::size_t>(batch));
  // With every other count at 1, the product is just gathered.size() cells. Those cells land in
  // values and flags in gathered order, and each one decides the position recorded beside it.
  auto flush = [&]() -> Status {
    if (gathered.empty()) return STATUS_OK;
    lists[static_cast<std::size_t>(dimension)] = gathered.data();
    counts[static_cast<std::size_t>(dimension)] = static_cast<std::int32_t>(gathered.size());
    GLOG_CHECK(GOrbis_ReadCellProduct(ctx, converter, lists.data(), counts.data(), values.data(), flags.data(),
                                      static_cast<std::int32_t>(gathered.size())));
    for (std::size_t i = 0; i < gathered.size(); ++i) {
      // A nonzero flag marks a cell with no value. Because that cell is judged as 0.0, a range
      // that includes 0 also matches empty cells.
      const double value = flags[i] != 0 ? 0.0 : values[i];
      (*state)[static_cast<std::size_t>(at[i])] = Decision(InRange(record, value));
    }
    gathered.clear();
    at.clear();
    return STATUS_OK;
  };
  for (std::int32_t p : positions) {
    // Positions taken from shown may lie outside order, and such positions are skipped. Positions
    // already settled by the caller's presets are skipped too.
    if (p < 0 || static_cast<std::size_t>(p) >= order.size()) continue;
    if ((*state)[static_cast<std::size_t>(p)] != kUndecided) continue;
    try {
      gathered.push_back(ItemOf(order[static_cast<std::size_t>(p)]));
      at.push_back(p);
    }
    GLOG_CATCH_ALL
    if (static_cast<std::int32_t>(gathered.size()) == batch) GLOG_CHECK(flush());
  }
  // Reads the last partial batch; flush does nothing when gathered is empty.
  GLOG_CHECK(flush());
  return STATUS_OK;
}

// Decides the undecided positions by the stored value of one field. The field's slots are split
// into blocks of 2^shift entries each.
Status TestField(const TableContext* ctx, std::int32_t dimension, std::int32_t index, const OrbisSearchRecord& record,
                 const std::vector<std::int32_t>& order, std::vector<std::uint8_t>* state) {
  OrbisFieldBlocks blocks;
  GLOG_CHECK(GOrbis_LoadFieldBlocks(ctx, dimension, index, &blocks));
  const std::uint8_t type = blocks.type;
  // Only these seven field types can be searched; any other type fails the whole search.
  if (type != ORBIS_FIELD_TEXT && type != ORBIS_FIELD_CODE && type != ORBIS_FIELD_SHORT && type != ORBIS_FIELD_LONG &&
      type != ORBIS_FIELD_DOUBLE && type != ORBIS_FIELD_DATE && type != ORBIS_FIELD_BOOLEAN)
    return GLOG_TRACE(STATUS_FAILURE);
  std::string needle;
  try {
    // The needle is lowered once here, while each tested text is lowered as it is compared.
    needle = Lower(record.text);
  }
  GLOG_CATCH_ALL
  std::map<std::int32_t, NodexComponent> cache;
  char buffer[VCHAR_MAX_STRING_LENGTH + 1];
  for (std::size_t p = 0; p < order.size(); ++p) {
    if ((*state)[p] != kUndecided) continue;
    const std::int32_t item = ItemOf(order[p]);
    // An item beyond the field's slots stops the whole search with an error and leaves the rest of
    // state unsettled.
    if (item >= blocks.slots) return GLOG_TRACE(ORBIS_BAD_ITEM);
    // Splits the item into a block number and an index within the block. With shift 10, item 2050
    // falls in block 2 at index 2.
    const std::int32_t k = item >> blocks.shift;
    const std::int32_t i = item & ((1 << blocks.shift) - 1);
    auto found = cache.find(k);
    if (found == cache.end()) {
      NodexComponent block;
      GLOG_CHECK(GOrbis_ReadCheckedBlock(ctx, dimension, blocks, k, &block));
      try {
        found = cache.emplace(k, std::move(block)).first;
      }
      GLOG_CATCH_ALL
    }
    const NodexComponent& block = found->second;
    bool match = false;
    try {
      switch (type) {
        case ORBIS_FIELD_TEXT:
          // A text field's block is a string list, and entry i is copied out into buffer.
          GLOG_CHECK(GVchar_GetString(block.elements, static_cast<std::size_t>(block.dimension1), i, buffer,
                                      static_cast<int>(sizeof buffer)));
          match = TextMatches(needle, buffer);
          break;
        case ORBIS_FIELD_CODE:
          // A code field stores fixed-size records, and its text sits at ORBIS_CODE_TEXT within
          // record i.
          match = TextMatches(needle, OrbisGetText(block.elements + static_cast<std::ptrdiff_t>(i) * ORBIS_CODE_RECORD +
                                                       ORBIS_CODE_TEXT,
                                                   ORBIS_CODE_LENGTH + 1));
          break;
        // Numeric fields are tested against the bounds. A date is tested by the 32-bit number at
        // the start of its record.
        case ORBIS_FIELD_SHORT: match = InRange(record, OrbisGet16(block.elements + 2 * i)); break;
        case ORBIS_FIELD_LONG: match = InRange(record, OrbisGet32(block.elements + 4 * i)); break;
        case ORBIS_FIELD_DATE:
          match = InRange(record, OrbisGet32(block.elements + static_cast<std::ptrdiff_t>(i) * ORBIS_DATE_RECORD));
          break;
        case ORBIS_FIELD_DOUBLE: {
          double value = 0.0;
          std::memcpy(&value, block.elements + 8 * static_cast<std::ptrdiff_t>(i), sizeof value);
          match = InRange(record, value);
          break;
        }
        // The check above leaves boolean as the only type that reaches here. Its bits run from the
        // highest bit of each byte down, so i = 0 reads bit 7 of byte 0. A minimum of 1.0 finds
        // the set items; any other minimum finds the clear ones.
        default: {
          const bool set = ((block.elements[i >> 3] >> (7 - (i & 7))) & 1) != 0;
          match = set == (record.minimum == 1.0);
          break;
        }
      }
    }
    GLOG_CATCH_ALL
    (*state)[p] = match ? kMatched : kNotMatched;
  }
  return STATUS_OK;
}

// Declared here so that GOrbis_SearchItems can call it before its definition further down.
Status GOrbis_SelectItemsByValue(TableContext* ctx, const TimeSeriesConverter* converter, std::int32_t dimension,
                                 std::int32_t field, std::int32_t mode, const OrbisSearchRecord& record,
                                 std::vector<std::int32_t>* order, std::vector<std::int32_t>* shown,
                                 const std::int32_t* items);

}  // namespace

// Entries in items are needed only for a search by cells (field < 0), where they fix the other
// dimensions.
Status GOrbis_SearchItems(TableHandle handle, const GTsCalc* settings, std::int32_t dimension, std::int32_t field,
                          std::int32_t mode, OrbisSearchRecord record, std::vector<std::int32_t>* order,
                          std::vector<std::int32_t>* shown, const std::int32_t* items) {
  if (order == nullptr || shown == nullptr || (field < 0 && items == nullptr)) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  // An empty order is refused before any converter is built.
  if (order->empty()) return GLOG_TRACE(ORBIS_VIEW_NO_ITEMS);
  std::shared_ptr<const TimeSeriesConverter> converter;
  bool converted = false;
  // A converter is sought only when settings are given and the last dimension is a time series. It
  // is passed on only when it changes the table's periodicity; otherwise cells are read as stored.
  if (settings != nullptr && ctx->dims[static_cast<std::size_t>(ctx->dimensionCount - 1)].type == ORBIS_DIM_TIME_SERIES) {
    GLOG_CHECK(GOrbis_GetConverter(ctx, settings, &converter));
    if (converter != nullptr) GLOG_CHECK(converter->IsConverted(ctx->periodicity, &converted));
  }
  return GOrbis_SelectItemsByValue(ctx, converted ? converter.get() : nullptr, dimension, field, mode, record, order,
                                   shown, items);
}

namespace {

// The selection by value: the positions of order that match the record, within or beside the shown
// ones by the mode; converter is the last dimension's when the view converts its periodicity.
Status GOrbis_SelectItemsByValue(TableContext* ctx, const TimeSeriesConverter* converter, std::int32_t dimension,
                                 std::int32_t field, std::int32_t mode, const OrbisSearchRecord& record,
                                 std::vector<std::int32_t>* order, std::vector<std::int32_t>* shown,
                                 const std::int32_t* items) {
  std::vector<std::uint8_t> state;
  try {
    state.assign(order->size(), kUndecided);
  }
  GLOG_CATCH_ALL
  for (std::size_t p = 0; p < order->size(); ++p) {
    // The presets narrow the work by mode. Outside the shown set, visible positions count as
    // matched and only hidden ones are tested, which adds to what is shown. Within it, hidden
    // positions count as not matched.
    const bool visible = (*order)[p] >= 0;
    if (mode != ORBIS_SEARCH_WITHIN_SHOWN && visible) state[p] = kMatched;
    if (mode == ORBIS_SEARCH_WITHIN_SHOWN && !visible) state[p] = kNotMatched;
  }
  const bool seriesDimension = ctx->dims[static_cast<std::size_t>(dimension)].type == ORBIS_DIM_TIME_SERIES;
  if (field < 0) {
    GLOG_CHECK(TestCells(ctx, converter, dimension, mode, record, *order, *shown, items, &state));
  } else if (seriesDimension && converter != nullptr) {
    // The periods of the converted series, by their dates.
    for (std::size_t p = 0; p < order->size(); ++p) {
      // For a converted series dimension, the field is not read. Instead each period's date is
      // tested, and the result overwrites every position, preset ones included.
      std::int32_t day = 0;
      GLOG_CHECK(converter->GetPeriodDate(ItemOf((*order)[p]), &day));
      state[p] = InRange(record, day) ? kMatched : kNotMatched;
    }
  } else {
    std::int32_t index = -1;
    // Maps the caller's field number to the table's internal field index.
    GLOG_CHECK(GOrbis_ToInternalField(ctx, dimension, field, &index));
    GLOG_CHECK(TestField(ctx, dimension, index, record, *order, &state));
  }
  // When nothing matches, the call returns STATUS_CANCELLED and leaves both order and shown
  // untouched.
  if (std::find(state.begin(), state.end(), kMatched) == state.end()) return STATUS_CANCELLED;
  // The matched positions, and every entry shown (its item) or hidden (~item) by its decision:
  // written without branches, each position's decision being as good as random.
  std::vector<std::int32_t> result;
  try {
    // Because matched never exceeds p, the write at result[matched] stays within this size.
    result.resize(order->size());
  }
  GLOG_CATCH_ALL
  std::size_t matched = 0;
  for (std::size_t p = 0; p < order->size(); ++p) {
    const bool match = state[p] == kMatched;
    // Position p is written every time, but the count moves on only for a match, so the next write
    // replaces a non-match. For states M, N, M the result is {0, 2}.
    result[matched] = static_cast<std::int32_t>(p);
    matched += match;
    std::int32_t& entry = (*order)[p];
    // entry >> 31 is -1 for a negative entry and 0 otherwise, and XOR with -1 is the bitwise
    // complement. For example, -6 ^ -1 gives 5.
    const std::int32_t item = entry ^ (entry >> 31);  // ItemOf without a branch
    // A match gives item ^ 0, which is the item shown. A miss gives item ^ -1, which is ~item, the
    // item hidden.
    entry = item ^ (static_cast<std::int32_t>(match) - 1);
  }
  result.resize(matched);
  *shown = std::move(result);
  return STATUS_OK;
}

}  // namespace
