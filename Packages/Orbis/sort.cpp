// Sorting items by a field or by cells, and storing an order: as "_Sort" ranks, or by moving the
// items themselves in a table without data.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell_p.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisfld_p.h"
#include "Orbis/orbissort.h"
#include "Orbis/orbisview_p.h"
#include "Vchar/vchar.h"

namespace {

// The rank field and the hidden field. Both are left out when items are moved, unless they are the
// dimension's first field.
constexpr const char* kSortField = "_Sort";
constexpr const char* kHiddenField = "_Hidden";
// Only this many leading characters of a text are scanned for a number.
constexpr std::int32_t kNumericTextLength = 100;
// At most this many items are read per cell product.
constexpr std::int32_t kDataChunk = 2048;

const OrbisDimensionState& Dim(const TableContext* ctx, std::int32_t d) { return ctx->dims[static_cast<std::size_t>(d)]; }

std::int32_t ItemOf(std::int32_t entry) { return entry < 0 ? ~entry : entry; }

// The items the order names must be item slots of the dimension.
Status CheckEntries(const TableContext* ctx, std::int32_t d, const std::vector<std::int32_t>& order,
                    std::int32_t* keys, std::int32_t bound = -1) {
  if (bound < 0) bound = Dim(ctx, d).itemSlots;
  // keys is at least the order's length and one past its largest item, so vectors indexed by item
  // fit. For order {2, ~7}, keys is 8.
  std::int32_t p = static_cast<std::int32_t>(order.size());
  for (std::int32_t entry : order) {
    const std::int32_t item = ItemOf(entry);
    if (item >= bound) return GLOG_TRACE(ORBIS_BAD_ITEM);
    p = std::max(p, item + 1);
  }
  *keys = p;
  return STATUS_OK;
}

// The number a text begins with: blanks skipped, then the longest decimal number (sign, digits,
// point, exponent); 0 when there is none.
double LeadingNumber(std::string_view text) {
  // Only the first 100 characters are scanned for the number.
  text = text.substr(0, std::min<std::size_t>(text.size(), kNumericTextLength));
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  // Digits after the point count as well, so "-.5" reads as -0.5. A lone "." has no digits and
  // reads as 0.
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  std::size_t end = i;
  // An exponent is taken only when a digit follows it. "12e" reads as 12, while "1.5e3x" reads as
  // 1500.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t first = j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    if (j > first) end = j;
  }
  // Copying the checked span into its own string makes strtod stop exactly where the scan ended.
  const std::string number(text.substr(start, end - start));
  const double value = std::strtod(number.c_str(), nullptr);
  // A result out of range, such as "1e999", comes back infinite and is turned into 0.
  return std::isfinite(value) ? value : 0.0;
}

// One value of every slot of a field, as raw bytes (fixed-width types), a bit (booleans) or a text.
struct FieldValues {
  // Only the vector that suits the type is filled: bytes for fixed-width types, bits for booleans,
  // texts for text fields.
  std::uint8_t type = 0;
  std::int32_t width = 0;            // bytes per slot of fixed-width types
  std::vector<std::uint8_t> bytes;   // slots x width
  std::vector<std::string> texts;    // label fields
  std::vector<std::uint8_t> bits;    // boolean fields
};

// Text, boolean and any unlisted type get 0, which means they have no fixed width.
std::int32_t WidthOf(std::uint8_t type) {
  switch (type) {
    case ORBIS_FIELD_SHORT: return 2;
    case ORBIS_FIELD_LONG: return 4;
    case ORBIS_FIELD_DOUBLE: return 8;
    case ORBIS_FIELD_CODE: return ORBIS_CODE_RECORD;
    case ORBIS_FIELD_DATE: return ORBIS_DATE_RECORD;
    default: return 0;
  }
}

// Reads the field's values for every slot of the dimension; boolean bits run from the highest bit
// of a byte down, or from the lowest up with lowBitFirst (the stored view's hidden items).
Status ReadFieldValues(const TableContext* ctx, std::int32_t d, std::int32_t field, bool lowBitFirst,
                       FieldValues* out) {
  OrbisFieldBlocks blocks;
  GLOG_CHECK(GOrbis_LoadFieldBlocks(ctx, d, field, &blocks));
  const std::int32_t slots = Dim(ctx, d).itemSlots;
  out->type = blocks.type;
  out->width = WidthOf(blocks.type);
  try {
    if (blocks.type == ORBIS_FIELD_TEXT) {
      // Text and boolean fields get one entry per slot. A type with no width that is neither text
      // nor boolean is refused.
      out->texts.assign(static_cast<std::size_t>(slots), {});
    } else if (blocks.type == ORBIS_FIELD_BOOLEAN) {
      out->bits.assign(static_cast<std::size_t>(slots), 0);
    } else if (out->width > 0) {
      out->bytes.assign(static_cast<std::size_t>(slots) * static_cast<std::size_t>(out->width), 0);
    } else {
      return GLOG_TRACE(ORBIS_BAD_FIELD);
    }
    char buffer[VCHAR_MAX_STRING_LENGTH + 1];
    // Stops at the last block, or at a block whose first slot already lies past the dimension's
    // slots.
    for (std::int32_t k = 0; k < blocks.count && (k << blocks.shift) < slots; ++k) {
      NodexComponent block;
      GLOG_CHECK(GOrbis_ReadCheckedBlock(ctx, d, blocks, k, &block));
      const std::int32_t first = k << blocks.shift;
      // The last block may hold more entries than there are slots left, and those extra entries
      // are not read.
      const std::int32_t entries = std::min(blocks.EntriesOf(k), slots - first);
      for (std::int32_t i = 0; i < entries; ++i) {
        const auto slot = static_cast<std::size_t>(first + i);
        if (blocks.type == ORBIS_FIELD_TEXT) {
          GLOG_CHECK(GVchar_GetString(block.elements, static_cast<std::size_t>(block.dimension1), i, buffer,
                                      static_cast<int>(sizeof buffer)));
          out->texts[slot] = buffer;
        } else if (blocks.type == ORBIS_FIELD_BOOLEAN) {
          const std::uint8_t byte = block.elements[i >> 3];
          // For i = 10 the bit comes from byte 1: bit 2 with lowBitFirst, bit 5 without it.
          out->bits[slot] = ((lowBitFirst ? byte >> (i & 7) : byte >> (7 - (i & 7))) & 1);
        } else {
          // The record's bytes are copied as they are stored, so its byte order is kept.
          std::memcpy(out->bytes.data() + slot * static_cast<std::size_t>(out->width),
                      block.elements + static_cast<std::ptrdiff_t>(i) * out->width, static_cast<std::size_t>(out->width));
        }
      }
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Writes values back, slot h of the field taking value from[h] (-1: empty).
Status WriteFieldValues(TableContext* ctx, std::int32_t d, std::int32_t field, const FieldValues& values,
                        const std::vector<std::int32_t>& from) {
  // Each block is read, has its entries replaced by source slot, and is written back. from[h]
  // names the old slot whose value goes to slot h.
  OrbisFieldBlocks blocks;
  GLOG_CHECK(GOrbis_LoadFieldBlocks(ctx, d, field, &blocks));
  const std::int32_t slots = Dim(ctx, d).itemSlots;
  for (std::int32_t k = 0; k < blocks.count && (k << blocks.shift) < slots; ++k) {
    NodexComponent block;
    GLOG_CHECK(GOrbis_ReadCheckedBlock(ctx, d, blocks, k, &block));
    const std::int32_t first = k << blocks.shift;
    const std::int32_t entries = std::min(blocks.EntriesOf(k), slots - first);
    if (values.type == ORBIS_FIELD_TEXT) {
      // A text block is rebuilt as a fresh list of entries strings. Slots with no source or an
      // empty text are left unset.
      NodexComponent list;
      GLOG_CHECK(GVchar_Create(&list));
      if (entries > 0) GLOG_CHECK(GVchar_SetCount(&list, entries));
      for (std::int32_t i = 0; i < entries; ++i) {
        const std::int32_t source = from[static_cast<std::size_t>(first + i)];
        if (source >= 0 && !values.texts[static_cast<std::size_t>(source)].empty())
          GLOG_CHECK(GVchar_SetString(&list, i, values.texts[static_cast<std::size_t>(source)]));
      }
      block = std::move(list);
    } else if (values.type == ORBIS_FIELD_BOOLEAN) {
      // A boolean block is cleared and its bits set highest first, the same layout that
      // ReadFieldValues reads without lowBitFirst.
      std::memset(block.elements, 0, static_cast<std::size_t>(block.dimension1));
      for (std::int32_t i = 0; i < entries; ++i) {
        const std::int32_t source = from[static_cast<std::size_t>(first + i)];
        if (source >= 0 && values.bits[static_cast<std::size_t>(source)] != 0)
          block.elements[i >> 3] = static_cast<std::uint8_t>(block.elements[i >> 3] | (0x80u >> (i & 7)));
      }
    } else {
      const auto w = static_cast<std::size_t>(values.width);
      for (std::int32_t i = 0; i < entries; ++i) {
        const std::int32_t source = from[static_cast<std::size_t>(first + i)];
        std::uint8_t* target = block.elements + static_cast<std::size_t>(i) * w;
        // A slot with no source is filled with zero bytes.
        if (source < 0) {
          std::memset(target, 0, w);
        } else {
          std::memcpy(target, values.bytes.data() + static_cast<std::size_t>(source) * w, w);
        }
      }
    }
    GLOG_CHECK(GOrbis_WriteFieldBlock(ctx, d, k, blocks.directory, block));
  }
  return STATUS_OK;
}

// The group definitions follow their items: the group item and each member become new slots.
Status RenumberGroups(TableContext* ctx, std::int32_t d, const FieldValues& codes, const std::vector<std::int32_t>& to) {
  // codes holds the first field's records indexed by old slot, and to maps each old slot to its
  // new one. A group record names a definition component, which holds the group's slot at byte 2,
  // its member count at byte 6 and its 4-byte members from byte 10.
  const int subfile = ctx->DimensionSubfile(d);
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, subfile, &count));
  const auto slots = static_cast<std::int32_t>(to.size());
  for (std::int32_t slot = 0; slot < slots; ++slot) {
    const std::uint8_t* record = codes.bytes.data() + static_cast<std::size_t>(slot) * ORBIS_CODE_RECORD;
    const std::int32_t component = OrbisGet32(record + ORBIS_CODE_GROUP);
    // Skips a record whose first byte, read as signed, is not positive. Also skips one whose
    // component does not lie after the first block component and below the component count.
    if (static_cast<std::int8_t>(record[0]) <= 0 || component <= ORBIS_DIMCOMP_FIRST_BLOCK || component >= count)
      continue;
    NodexComponent definition;
    GLOG_CHECK(GNodex_ReadComponent(ctx->file, subfile, component, &definition));
    // Only a byte vector of rank 1 that is long enough to hold the 10-byte head is rewritten.
    if (definition.elementSize != 1 || definition.rank != 1 || definition.dimension1 < 10) continue;
    const std::int32_t n = OrbisGet32(definition.elements + 6);
    // The member count must fit in the bytes after the head; with dimension1 30, at most 5 members
    // fit.
    if (n < 0 || n > (definition.dimension1 - 10) / 4) continue;
    // The group's own entry takes the new slot of the record's old slot.
    OrbisPut32(definition.elements + 2, to[static_cast<std::size_t>(slot)]);
    for (std::int32_t m = 0; m < n; ++m) {
      std::uint8_t* p = definition.elements + 10 + 4 * m;
      const std::int32_t member = OrbisGet32(p);
      // A member number out of range, or one with no new slot, is kept as it is.
      if (member >= 0 && member < slots && to[static_cast<std::size_t>(member)] >= 0)
        OrbisPut32(p, to[static_cast<std::size_t>(member)]);
    }
    GLOG_CHECK(GNodex_WriteComponent(ctx->file, subfile, component, definition));
  }
  return STATUS_OK;
}

// Items can be moved only when the table has no map components and carries the no-data flag. A
// structure-only file with a coded extract is excluded.
Status GOrbis_CanReorderPhysically(const TableContext* ctx, bool* can) {
  std::int32_t maps = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ORBIS_SUBFILE_MAPS, &maps));
  *can = maps == 0 && (ctx->tableFlags & ORBIS_TABLEFLAG_NO_DATA) != 0 &&
         !(ctx->fileType == ORBIS_FILE_STRUCTURE_ONLY && (ctx->tableFlags & ORBIS_TABLEFLAG_CODED_EXTRACT) != 0);
  return STATUS_OK;
}

// Moves every item of the dimension to its position in the order.
Status GOrbis_PermuteFieldValues(TableContext* ctx, std::int32_t d, const std::vector<std::int32_t>& order) {
  // from[h] is the old item that goes to new slot h, and to[item] is its new slot. For order {3,
  // 0, ~1}, from begins 3, 0, 1 and to[3] = 0, to[0] = 1, to[1] = 2. Slots past the order are left
  // with -1 and are emptied.
  OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
  const std::int32_t slots = dim.itemSlots;
  std::vector<std::int32_t> from;
  std::vector<std::int32_t> to;
  try {
    from.assign(static_cast<std::size_t>(slots), -1);
    to.assign(static_cast<std::size_t>(slots), -1);
    for (std::size_t h = 0; h < order.size(); ++h) {
      const std::int32_t item = ItemOf(order[h]);
      from[h] = item;
      to[static_cast<std::size_t>(item)] = static_cast<std::int32_t>(h);
    }
  }
  GLOG_CATCH_ALL
  // Every field is read before any is written.
  std::vector<FieldValues> values;
  std::vector<std::int32_t> fields;
  try {
    for (std::size_t f = 0; f < dim.fields.size(); ++f) {
      const std::string& name = dim.fields[f].name;
      // The first field is moved whatever its name. A later "_Sort" or "_Hidden" field is left as
      // it is.
      if (f > 0 && (name == kSortField || name == kHiddenField)) continue;
      values.emplace_back();
      // Booleans are read highest bit first, to match the layout that WriteFieldValues writes.
      GLOG_CHECK(ReadFieldValues(ctx, d, static_cast<std::int32_t>(f), false, &values.back()));
      fields.push_back(static_cast<std::int32_t>(f));
    }
  }
  GLOG_CATCH_ALL
  for (std::size_t i = 0; i < fields.size(); ++i) GLOG_CHECK(WriteFieldValues(ctx, d, fields[i], values[i], from));
  // Field 0 is never skipped, so values.front() holds the first field's records by old slot. When
  // those records are codes, they drive the renumbering of the groups.
  if (values.front().type == ORBIS_FIELD_CODE) GLOG_CHECK(RenumberGroups(ctx, d, values.front(), to));
  // The stored view follows: hidden items and the current item.
  OrbisViewDimension& view = ctx->view.dimensions[static_cast<std::size_t>(d)];
  std::vector<std::uint8_t> hidden;
  try {
    // Hidden states are collected by old slot before any view bit is rewritten, because the loop
    // below overwrites them slot by slot.
    for (std::int32_t slot = 0; slot < slots; ++slot) hidden.push_back(GOrbis_IsSlotHidden(ctx, d, slot) ? 1 : 0);
  }
  GLOG_CATCH_ALL
  if (view.hidden != nullptr) {
    // New slot h takes the hidden bit of old slot from[h]; an emptied slot is shown.
    for (std::int32_t h = 0; h < slots; ++h) {
      const std::int32_t source = from[static_cast<std::size_t>(h)];
      const std::uint8_t bit = source >= 0 ? hidden[static_cast<std::size_t>(source)] : 0;
      GLOG_CHECK(view.hidden->Set(static_cast<std::uint32_t>(h), &bit));
    }
  }
  // The current item follows its move to a new slot. One with no new slot, or outside the slots,
  // keeps its number.
  if (view.currentItem >= 0 && view.currentItem < slots && to[static_cast<std::size_t>(view.currentItem)] >= 0)
    view.currentItem = to[static_cast<std::size_t>(view.currentItem)];
  // Marks the view as changed so that the stored view is written out again.
  ctx->view.changed = true;
  return STATUS_OK;
}

// The comparators of the sort: item a before item b by their keys (numbers, or texts byte by byte
// as unsigned characters, a prefix first). The keys are indexed by item.
auto GOrbis_CompareItemNumbers(const std::vector<double>& keys) {
  // The lambda holds keys by reference, so the vector must outlive the sort. keys is indexed by
  // item and sized by CheckEntries.
  return [&keys](std::int32_t a, std::int32_t b) {
    return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
  };
}

auto GOrbis_CompareItemTexts(const std::vector<std::string>& keys) {
  return [&keys](std::int32_t a, std::int32_t b) {
    return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
  };
}

// A stable sort keeps entries with equal keys in their incoming order. Descending swaps the
// arguments rather than the result, so ties keep that order too. Hidden entries are compared by
// their item and keep their sign.
Status GOrbis_SortOrder(std::vector<std::int32_t>* order, bool descending, auto less) {
  try {
    std::stable_sort(order->begin(), order->end(), [&](std::int32_t a, std::int32_t b) {
      return descending ? less(ItemOf(b), ItemOf(a)) : less(ItemOf(a), ItemOf(b));
    });
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

}  // namespace

Status GOrbis_SortItemsByField(TableHandle handle, std::int32_t dimension, std::int32_t field, bool descending,
                               bool numericText, std::vector<std::int32_t>* order) {
  if (order == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, &index, &ctx));
  std::int32_t keys = 0;
  GLOG_CHECK(CheckEntries(ctx, dimension, *order, &keys));
  FieldValues values;
  GLOG_CHECK(ReadFieldValues(ctx, dimension, index, false, &values));
  const std::uint8_t type = values.type;
  // Text and code fields sort by their texts, or by their leading numbers when numericText is set.
  // "10 kg" comes before "9 kg" as text but after it as a number.
  if (type == ORBIS_FIELD_TEXT || type == ORBIS_FIELD_CODE) {
    std::vector<std::string> texts;
    try {
      texts.resize(static_cast<std::size_t>(keys));
      // keys may exceed the slot count when the order is longer than the dimension. The slot bound
      // keeps the reads within values, and extra keys stay empty.
      for (std::int32_t slot = 0; slot < keys && slot < Dim(ctx, dimension).itemSlots; ++slot) {
        texts[static_cast<std::size_t>(slot)] =
            type == ORBIS_FIELD_TEXT
                ? values.texts[static_cast<std::size_t>(slot)]
                : OrbisGetText(values.bytes.data() + static_cast<std::size_t>(slot) * ORBIS_CODE_RECORD + ORBIS_CODE_TEXT,
                               ORBIS_CODE_LENGTH + 1);
      }
    }
    GLOG_CATCH_ALL
    if (numericText) {
      std::vector<double> numbers;
      try {
        for (const std::string& text : texts) numbers.push_back(LeadingNumber(text));
      }
      GLOG_CATCH_ALL
      GLOG_CHECK(GOrbis_SortOrder(order, descending, GOrbis_CompareItemNumbers(numbers)));
    } else {
      GLOG_CHECK(GOrbis_SortOrder(order, descending, GOrbis_CompareItemTexts(texts)));
    }
    return STATUS_OK;
  }
  // Other field types are keyed by number; a boolean sorts 0 before 1.
  std::vector<double> numbers;
  try {
    numbers.assign(static_cast<std::size_t>(keys), 0.0);
    for (std::int32_t slot = 0; slot < keys && slot < Dim(ctx, dimension).itemSlots; ++slot) {
      const std::uint8_t* p = values.bytes.data() + static_cast<std::size_t>(slot) * static_cast<std::size_t>(values.width);
      double& key = numbers[static_cast<std::size_t>(slot)];
      switch (type) {
        case ORBIS_FIELD_SHORT: key = OrbisGet16(p); break;
        case ORBIS_FIELD_LONG:
        case ORBIS_FIELD_DATE: key = OrbisGet32(p); break;
        case ORBIS_FIELD_DOUBLE: std::memcpy(&key, p, sizeof key); break;
        case ORBIS_FIELD_BOOLEAN: key = values.bits[static_cast<std::size_t>(slot)]; break;
        // Any other type fails the sort and leaves the order unchanged.
        default: return GLOG_TRACE(ORBIS_BAD_FIELD);
      }
    }
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(GOrbis_SortOrder(order, descending, GOrbis_CompareItemNumbers(numbers)));
  return STATUS_OK;
}

// Sorts by the cell that each item of the dimension meets at the coordinates in items.
Status GOrbis_SortItemsByData(TableHandle handle, std::int32_t dimension, const std::int32_t* items,
                              const GTsCalc* settings, bool descending, std::vector<std::int32_t>* order) {
  if (order == nullptr || items == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  // The cells as the settings show them; the periods of a converted series are its items.
  std::shared_ptr<const TimeSeriesConverter> converter;
  GLOG_CHECK(GOrbis_GetConverter(ctx, settings, &converter));
  bool converted = false;
  if (converter != nullptr) GLOG_CHECK(converter->IsConverted(ctx->periodicity, &converted));
  // For the last dimension of a converted series, the order names periods, so the period count
  // bounds the items.
  const std::int32_t bound = converted && dimension == ctx->dimensionCount - 1 ? converter->PeriodCount() : -1;
  std::int32_t keys = 0;
  GLOG_CHECK(CheckEntries(ctx, dimension, *order, &keys, bound));
  // Only the items the order names are read, in chunks.
  std::vector<std::int32_t> listed;
  std::vector<double> numbers;
  try {
    // Each distinct item is read only once, whatever the number of times the order names it.
    for (std::int32_t entry : *order) listed.push_back(ItemOf(entry));
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    // Items without a value keep the lowest double, so they sort first ascending and last
    // descending.
    numbers.assign(static_cast<std::size_t>(keys), std::numeric_limits<double>::lowest());
  }
  GLOG_CATCH_ALL
  std::array<const std::int32_t*, ORBIS_MAX_DIMENSIONS> lists{};
  std::array<std::int32_t, ORBIS_MAX_DIMENSIONS> counts{};
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    lists[static_cast<std::size_t>(d)] = items + d;
    counts[static_cast<std::size_t>(d)] = 1;
  }
  std::vector<double> values(kDataChunk);
  std::vector<std::uint8_t> flags(kDataChunk);
  // Reads in chunks; for example, 5000 distinct items are read as 2048, 2048 and 904.
  for (std::size_t at = 0; at < listed.size(); at += kDataChunk) {
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(kDataChunk, listed.size() - at));
    lists[static_cast<std::size_t>(dimension)] = listed.data() + at;
    counts[static_cast<std::size_t>(dimension)] = n;
    GLOG_CHECK(GOrbis_ReadCellProduct(ctx, converter.get(), lists.data(), counts.data(), values.data(), flags.data(), n));
    for (std::int32_t i = 0; i < n; ++i) {
      // Only cells whose flag is 0 set their item's key.
      if (flags[static_cast<std::size_t>(i)] == 0)
        numbers[static_cast<std::size_t>(listed[at + static_cast<std::size_t>(i)])] = values[static_cast<std::size_t>(i)];
    }
  }
  GLOG_CHECK(GOrbis_SortOrder(order, descending, GOrbis_CompareItemNumbers(numbers)));
  return STATUS_OK;
}

Status GOrbis_GetItemOrder(TableHandle handle, std::int32_t dimension, std::vector<std::int32_t>* order) {
  if (order == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  std::int32_t count = 0;
  std::vector<std::int32_t> positions;
  // Only the order is handed back; count and positions are dropped.
  GLOG_CHECK(GOrbis_GetSortOrderCore(ctx, dimension, nullptr, &count, &positions, order));
  return STATUS_OK;
}

Status GOrbis_GetItemOrderCompat(TableHandle handle, std::int32_t dimension, std::vector<std::int32_t>* order) {
  // Gives the same order as GOrbis_GetItemOrder.
  GLOG_CHECK(GOrbis_GetItemOrder(handle, dimension, order));
  return STATUS_OK;
}

Status GOrbis_SetItemOrder(TableHandle handle, std::int32_t dimension, std::vector<std::int32_t>* order,
                           bool* physical) {
  // physical works in both directions: on entry it asks for items to be moved, and on return it
  // tells whether they were moved.
  if (order == nullptr || physical == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  if (*physical) {
    bool can = false;
    // A request for moving falls back to ranks when the table does not allow it.
    GLOG_CHECK(GOrbis_CanReorderPhysically(ctx, &can));
    *physical = can;
  }
  if (*physical) {
    std::array<bool, ORBIS_MAX_DIMENSIONS> had{};
    // Deleted items are purged before any move, and flags are rebuilt only in the dimensions that
    // had deletions. The size check below sees the count after the purge.
    for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) had[static_cast<std::size_t>(d)] = Dim(ctx, d).deletedCount > 0;
    GLOG_CHECK(GOrbis_PurgeDeletedItems(ctx));
    for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
      if (had[static_cast<std::size_t>(d)]) GLOG_CHECK(GOrbis_RebuildItemFlags(ctx, d));
    }
  }
  const OrbisDimensionState& dim = Dim(ctx, dimension);
  // The order must name exactly as many entries as the dimension has items.
  if (static_cast<std::int32_t>(order->size()) != dim.itemCount) return GLOG_TRACE(STATUS_FAILURE);
  // Every item in use exactly once: anything else would lose or double items when they move, or
  // give two items one rank.
  try {
    // seen marks each item once, so a repeated item, an unused slot or an item out of range fails
    // the call.
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(dim.itemSlots), 0);
    for (std::int32_t entry : *order) {
      const std::int32_t item = ItemOf(entry);
      if (item >= dim.itemSlots || static_cast<std::size_t>(item) >= dim.itemFlags.size() ||
          (dim.itemFlags[static_cast<std::size_t>(item)] & ORBIS_ITEM_IN_USE) == 0 || seen[static_cast<std::size_t>(item)] != 0)
        return GLOG_TRACE(STATUS_FAILURE);
      seen[static_cast<std::size_t>(item)] = 1;
    }
  }
  GLOG_CATCH_ALL
  std::int32_t sortField = -1;
  bool hasSort = false;
  GLOG_CHECK(GOrbis_FindFieldIndex(ctx, dimension, kSortField, &sortField, &hasSort));
  // When items are moved, their old ranks go with them and the order becomes 0, 1, 2 and so on.
  // The code index is dropped and the item flags are rebuilt.
  if (*physical) {
    GLOG_CHECK(GOrbis_PermuteFieldValues(ctx, dimension, *order));
    if (hasSort) GLOG_CHECK(GOrbis_DeleteFieldCore(ctx, dimension, sortField));
    for (std::size_t h = 0; h < order->size(); ++h) (*order)[h] = static_cast<std::int32_t>(h);
    GLOG_CHECK(GOrbis_DropCodeIndexCore(ctx, dimension));
    GLOG_CHECK(GOrbis_RebuildItemFlags(ctx, dimension));
    return STATUS_OK;
  }
  // Otherwise the ranks go into "_Sort", which is created as a short field when it is absent.
  if (!hasSort) GLOG_CHECK(GOrbis_AddFieldCore(ctx, dimension, kSortField, ORBIS_FIELD_SHORT, 0, true, true, &sortField));
  OrbisFieldBlocks blocks;
  GLOG_CHECK(GOrbis_LoadFieldBlocks(ctx, dimension, sortField, &blocks));
  if (blocks.type != ORBIS_FIELD_SHORT) return GLOG_TRACE(STATUS_FAILURE);
  for (std::int32_t k = 0; k < blocks.count; ++k) {
    NodexComponent block;
    GLOG_CHECK(GOrbis_ReadCheckedBlock(ctx, dimension, blocks, k, &block));
    // Each block is zeroed, two bytes per entry, so 0 marks an item without a rank.
    std::memset(block.elements, 0, static_cast<std::size_t>(block.dimension1) * 2);
    for (std::size_t j = 0; j < order->size(); ++j) {
      const std::int32_t item = ItemOf((*order)[j]);
      if ((item >> blocks.shift) != k) continue;
      // Ranks start at 1. With shift 8, item 300 at position 4 lands in block 1, entry 44, with
      // rank 5.
      OrbisPut16(block.elements + static_cast<std::ptrdiff_t>(item & ((1 << blocks.shift) - 1)) * 2,
                 static_cast<std::int32_t>(j + 1));
    }
    // Each block is written back whether or not any of the order's items fell into it.
    GLOG_CHECK(GOrbis_WriteFieldBlock(ctx, dimension, k, blocks.directory, block));
  }
  return STATUS_OK;
}
