/*
 * Estimates whether a code table made from a dropped code file fits, once by memory and once by
 * cell count. GMarvix_GetTableSizeProducts multiplies each dimension's allocated and used item
 * counts. The memory check multiplies the code table's per-slot need by the view table's slots and
 * compares the result with the available system memory. The size check multiplies the view's slots
 * by the number of codes in the file. Products saturate at the uint64 maximum, so an overflowing
 * size compares as too big instead of wrapping.
 */
#include "Marvix/fdropchk.h"

#include <limits>

#include "Fnutil/fnkind.h"
#include "Langm/langm.h"
#include "Linef/linef.h"
#include "Log/log.h"
#include "Posix/memory.h"

namespace {

constexpr FileKind kDimensionDefinitionKind = 4;
constexpr FileKind kCodeListKind = 10;

// When the multiplication overflows, the maximum is returned: for example, 2^40 times 2^30 gives
// UINT64_MAX rather than a wrapped small value.
std::uint64_t TimesSaturated(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return std::numeric_limits<std::uint64_t>::max();
  return product;
}

Status NeedOfCodeTable(const std::string& codeFile, std::uint64_t* need) {
  *need = GMARVIX_CODE_CELL_BYTES;
  // Without a code file the need is one cell's bytes, so the memory check reduces to one cell per
  // view slot.
  if (codeFile.empty()) return STATUS_OK;
  TableHandle table = ORBIS_NO_TABLE;
  // On an open failure, the language error text carries the file name, and the open call's own
  // status is not returned.
  if (GOrbis_OpenTable(codeFile, ORBIS_OPEN_READ_ONLY, &table) != STATUS_OK) {
    return GLOG_TRACE(GLangm_SetErrorText(GMARVIX_TEXT_CANNOT_OPEN_FILE, STATUS_FAILURE, codeFile));
  }
  std::uint64_t slots = 0;
  Status st = GMarvix_GetTableSizeProducts(table, &slots, nullptr);
  const Status closed = GOrbis_CloseTable(&table);
  // The table is closed even when sizing failed, and the sizing error takes precedence over a
  // close error.
  if (st == STATUS_OK) st = closed;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  *need = TimesSaturated(slots, GMARVIX_CODE_CELL_BYTES);
  return STATUS_OK;
}

Status CodeCount(const std::string& codeFile, std::uint64_t* count) {
  FileKind kind = 0;
  GLOG_CHECK(GFnutil_GetKindOfPath(codeFile, &kind));
  // A dimension file counts the allocated item slots of its dimension 0, definition and code-list
  // files count lines, and any other kind fails.
  if (kind == FILEKIND_DIMENSION) {
    TableHandle table = ORBIS_NO_TABLE;
    GLOG_CHECK(GOrbis_OpenTable(codeFile, ORBIS_OPEN_READ_ONLY, &table));
    std::int32_t slots = 0;
    Status st = GOrbis_GetAllocatedItemCount(table, 0, &slots);
    const Status closed = GOrbis_CloseTable(&table);
    if (st == STATUS_OK) st = closed;
    if (st != STATUS_OK) return GLOG_TRACE(st);
    *count = static_cast<std::uint64_t>(slots);
    return STATUS_OK;
  }
  if (kind != kDimensionDefinitionKind && kind != kCodeListKind) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t lines = 0;
  GLOG_CHECK(GMarvix_CountCodeLines(codeFile, kind == kDimensionDefinitionKind, &lines));
  *count = static_cast<std::uint64_t>(lines);
  return STATUS_OK;
}

}  // namespace

Status GMarvix_GetTableSizeProducts(TableHandle table, std::uint64_t* slots, std::uint64_t* items) {
  std::int32_t dimensions = 0;
  GLOG_CHECK(GOrbis_GetDimensionCount(table, &dimensions));
  std::uint64_t slotProduct = 1;
  std::uint64_t itemProduct = 1;
  for (std::int32_t d = 0; d < dimensions; ++d) {
    std::int32_t allocated = 0;
    std::int32_t used = 0;
    GLOG_CHECK(GOrbis_GetAllocatedItemCount(table, d, &allocated));
    GLOG_CHECK(GOrbis_GetItemCount(table, d, &used));
    slotProduct = TimesSaturated(slotProduct, static_cast<std::uint64_t>(allocated));
    itemProduct = TimesSaturated(itemProduct, static_cast<std::uint64_t>(used));
  }
  // Either output may be null when its product is not wanted; with zero dimensions both products
  // are 1.
  if (slots != nullptr) *slots = slotProduct;
  if (items != nullptr) *items = itemProduct;
  return STATUS_OK;
}

Status GMarvix_CountCodeLines(const std::string& path, bool dimensionDefinition, std::int32_t* count) {
  if (count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *count = 0;
  static const char* const kSections[] = {"OPTIONS", "EXTRAFIELDS", "SERIES", "GROUPS", "NOTES", nullptr};
  constexpr int kSeries = 2;
  KeywordReader reader;
  GLOG_CHECK(GLinef_Open(path.c_str(), &reader));
  // A code list counts every line. A dimension definition counts only lines inside its SERIES
  // section (index kSeries of kSections), toggled at each '[' header, and the header lines
  // themselves are never counted.
  bool counting = !dimensionDefinition;
  Status st = STATUS_OK;
  char* line = nullptr;
  // The loop stops at the first error or at a null line; the reader is closed in both cases before
  // the status is checked.
  while ((st = GLinef_NextLine(&reader, &line)) == STATUS_OK && line != nullptr) {
    if (dimensionDefinition && line[0] == '[') {
      counting = GLinef_MatchSection(line, kSections) == kSeries;
    } else if (counting) {
      ++*count;
    }
  }
  (void)GLinef_Close(&reader);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status GMarvix_HasMemoryForCodeTable(TableHandle viewTable, const std::string& codeFile, bool* fits) {
  if (fits == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *fits = false;
  std::uint64_t need = 0;
  GLOG_CHECK(NeedOfCodeTable(codeFile, &need));
  std::uint64_t slots = 0;
  GLOG_CHECK(GMarvix_GetTableSizeProducts(viewTable, &slots, nullptr));
  // For example, a 50-slot code file with a 1,000-slot view needs 50 times 1,000 times
  // GMARVIX_CODE_CELL_BYTES.
  need = TimesSaturated(need, slots);
  // There is nothing to compact first and ask again: the figure is what the system can give.
  std::uint64_t available = 0;
  GLOG_CHECK(GPosix_GetAvailableMemory(&available));
  *fits = need < available;
  return STATUS_OK;
}

Status GMarvix_CodeTableSizeFits(TableHandle viewTable, const std::string& codeFile, bool* fits) {
  if (fits == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *fits = false;
  std::uint64_t slots = 0;
  GLOG_CHECK(GMarvix_GetTableSizeProducts(viewTable, &slots, nullptr));
  // Small view tables fit without the code file being read at all.
  if (slots <= GMARVIX_SMALL_TABLE_SLOTS) {
    *fits = true;
    return STATUS_OK;
  }
  std::uint64_t codes = 0;
  GLOG_CHECK(CodeCount(codeFile, &codes));
  *fits = TimesSaturated(slots, codes) <= GMARVIX_MAX_TABLE_CELLS;
  return STATUS_OK;
}
