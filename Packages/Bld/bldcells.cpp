// The cells of a data pass, summed in memory and written in bulk.
#include "Bld/bldcells.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Log/log.h"
#include "Orbis/orbiscell.h"

namespace {

// Key spaces up to this size find their slots by the key itself.
constexpr std::uint64_t kDenseCells = std::uint64_t{1} << 20;
// Word maps spread out to avoid shared first slots up to this many entries.
constexpr std::size_t kSpreadEntries = std::size_t{1} << 14;
// Cells held before they are written.
constexpr std::size_t kMaxCells = std::size_t{1} << 20;

}  // namespace

// --- GBldWordMap ----------------------------------------------------------------------------------

void GBldWordMap::Insert(std::uint64_t key, std::int32_t value) {
  if (2 * (count_ + 1) > entries_.size()) Grow();
  // A key that would share its first slot spreads a small table out first.
  while (entries_.size() < kSpreadEntries && entries_[Slot(key)].key != 0 && entries_[Slot(key)].key != key) Grow();
  std::size_t i = Slot(key);
  while (entries_[i].key != 0 && entries_[i].key != key) i = (i + 1) & mask_;
  if (entries_[i].key == 0) ++count_;
  entries_[i] = Entry{key, value};
}

void GBldWordMap::Clear() {
  entries_.clear();
  mask_ = 0;
  count_ = 0;
}

void GBldWordMap::Grow() {
  std::vector<Entry> entries = std::move(entries_);
  const std::size_t size = entries.empty() ? 64 : entries.size() * 2;
  entries_.assign(size, Entry{0, -1});
  mask_ = size - 1;
  count_ = 0;
  for (const Entry& e : entries) {
    if (e.key != 0) Insert(e.key, e.value);
  }
}

// --- GBldCellSums ---------------------------------------------------------------------------------

void GBldCellSums::Start(TableHandle table, std::int32_t mode, bool tableHasData) {
  Clear();
  table_ = table;
  add_ = mode == ORBIS_WRITE_ADD;
  tableHasData_ = tableHasData;
  haveLayout_ = false;
  writable_ = false;
}

void GBldCellSums::Clear() {
  if (!dense_.empty()) {
    for (std::int32_t address : addresses_) dense_[static_cast<std::size_t>(address)] = -1;
  }
  sparse_.Clear();
  addresses_.clear();
  values_.clear();
  missing_.clear();
}

// The dimensions' shifts, read again after every write (an item added since may have widened a
// dimension).
Status GBldCellSums::ReadLayout() {
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetDimensionCount(table_, &count));
  shifts_.assign(static_cast<std::size_t>(count), 0);
  lowBits_.assign(static_cast<std::size_t>(count), 0);
  std::int32_t bits = 0;
  for (std::int32_t d = count - 1; d >= 0; --d) {
    std::int32_t shift = 0;
    GLOG_CHECK(GOrbis_GetAllocationShift(table_, d, &shift));
    if (shift < 0 || bits + shift > 31) return GLOG_TRACE(STATUS_FAILURE);
    shifts_[static_cast<std::size_t>(d)] = shift;
    lowBits_[static_cast<std::size_t>(d)] = bits;
    bits += shift;
  }
  bits_ = bits;
  const std::uint64_t cells = std::uint64_t{1} << bits;
  try {
    if (cells <= kDenseCells && dense_.size() != cells) dense_.assign(cells, -1);
    if (cells > kDenseCells) dense_.clear();
  }
  GLOG_CATCH_ALL
  ++layout_;
  haveLayout_ = true;
  return STATUS_OK;
}

Status GBldCellSums::PutNew(std::int32_t address, double value, bool missing) {
  if (!writable_) {
    // Writing no cell checks only that the table takes writes.
    GLOG_CHECK(GOrbis_WriteCells(table_, 0, nullptr, nullptr, nullptr, ORBIS_WRITE_STORE));
    writable_ = true;
  }
  double start = 0.0;
  if (add_ && tableHasData_) {
    // Sums go on from what the cell holds, in the order the values come.
    std::vector<std::int32_t> items(shifts_.size());
    std::vector<const std::int32_t*> lists(shifts_.size());
    for (std::size_t d = 0; d < items.size(); ++d) {
      items[d] = (address >> lowBits_[d]) & ((std::int32_t{1} << shifts_[d]) - 1);
      lists[d] = &items[d];
    }
    std::uint8_t missing = 0;
    GLOG_CHECK(GOrbis_ReadCellsAt(table_, nullptr, 1, lists.data(), &start, &missing));
  }
  const std::size_t slot = addresses_.size();
  try {
    addresses_.push_back(address);
    values_.push_back(start);
    missing_.push_back(1);
    if (dense_.empty()) sparse_.Insert(static_cast<std::uint64_t>(address) + 1, static_cast<std::int32_t>(slot));
    else dense_[static_cast<std::size_t>(address)] = static_cast<std::int32_t>(slot);
  }
  GLOG_CATCH_ALL
  Take(slot, value, missing);
  if (addresses_.size() >= kMaxCells) return Flush();
  return STATUS_OK;
}

Status GBldCellSums::AddSums(const std::int32_t* addresses, const double* sums, const std::uint8_t* onlyMissing,
                             std::size_t count, double magnitude, double limit, bool* exact) {
  *exact = true;
  try {
    slots_.resize(count);
  }
  GLOG_CATCH_ALL
  for (std::size_t i = 0; i < count; ++i) {
    std::int32_t slot = SlotOf(addresses[i]);
    if (slot < 0) {
      GLOG_CHECK(PutNew(addresses[i], 0.0, true));
      // A cell written out on the way has no slot left: the sums go value by value.
      if (addresses_.empty() || addresses_.back() != addresses[i]) {
        *exact = false;
        continue;
      }
      slot = static_cast<std::int32_t>(addresses_.size() - 1);
    }
    slots_[i] = slot;
    const double running = values_[static_cast<std::size_t>(slot)];
    // Against the limit less the magnitude, which is exact while the magnitude is within it (the
    // running value plus the magnitude would round at the limit).
    if (running != std::trunc(running) || (running == 0.0 && std::signbit(running)) ||
        std::fabs(running) > limit - magnitude) {
      *exact = false;
    }
  }
  if (!*exact) return STATUS_OK;
  for (std::size_t i = 0; i < count; ++i) Take(static_cast<std::size_t>(slots_[i]), sums[i], onlyMissing[i] != 0);
  return STATUS_OK;
}

bool GBldCellSums::SumsExact(const std::int32_t* addresses, std::size_t count, double magnitude, double limit) const {
  // A cell met now might be written out on the way, or take the table's value.
  if (addresses_.size() + count >= kMaxCells) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t slot = SlotOf(addresses[i]);
    if (slot < 0) {
      if (tableHasData_) return false;
      continue;
    }
    const double running = values_[static_cast<std::size_t>(slot)];
    if (running != std::trunc(running) || (running == 0.0 && std::signbit(running)) ||
        std::fabs(running) > limit - magnitude) {
      return false;
    }
  }
  return true;
}

double GBldCellSums::LargestWholeValue() const {
  double largest = 0.0;
  for (const double v : values_) {
    if (v != std::trunc(v) || (v == 0.0 && std::signbit(v))) return std::numeric_limits<double>::infinity();
    largest = std::max(largest, std::fabs(v));
  }
  return largest;
}

// Store mode writes the last values as they are. Add mode into a table without data adds each
// sum to the zero the cell holds (a cell that only got missing values is added as missing, which
// leaves it as it is); into a table with data, the sums already hold the cells' values and are
// stored, and cells that only got missing values are left alone.
Status GBldCellSums::Flush() {
  // The layout is read again after a flush with no cells too: an item added next may widen a
  // dimension.
  if (addresses_.empty()) {
    haveLayout_ = false;
    return STATUS_OK;
  }
  if (!add_ || !tableHasData_) {
    GLOG_CHECK(GOrbis_WriteCells(table_, static_cast<std::int32_t>(addresses_.size()), addresses_.data(),
                                 values_.data(), missing_.data(), add_ ? ORBIS_WRITE_ADD : ORBIS_WRITE_STORE));
  } else {
    try {
      std::vector<std::int32_t> addresses;
      std::vector<double> values;
      for (std::size_t i = 0; i < addresses_.size(); ++i) {
        if (missing_[i] != 0) continue;
        addresses.push_back(addresses_[i]);
        values.push_back(values_[i]);
      }
      GLOG_CHECK(GOrbis_WriteCells(table_, static_cast<std::int32_t>(addresses.size()), addresses.data(),
                                   values.data(), nullptr, ORBIS_WRITE_STORE));
    }
    GLOG_CATCH_ALL
  }
  Clear();
  tableHasData_ = true;
  haveLayout_ = false;
  return STATUS_OK;
}
