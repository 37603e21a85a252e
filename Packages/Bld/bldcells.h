// The cells of a data pass, summed in memory and written to the table in bulk.
//
// A data pass writes one value per record (or per series member) into the cell its items name, in
// the mode of the build: add (1) sums the values into the cell, store (2) keeps the last. Written
// one by one, each value costs a trip through the table's write cache and its data blocks;
// GBldCellSums keeps one running value per cell instead, keyed by the cell's address (a flat
// array when the table has few cells), and writes every cell once when the pass ends, when it
// holds too many cells, or before an item is added (which may change the table's cell layout).
//
// The cells come out as they would one by one:
//  - add: a value given as missing changes nothing; the others are summed in the order given,
//    starting from the value the cell holds, and the sum is stored as present;
//  - store: the last value and missing flag given win.
// An item outside its dimension's slots gives 5600 and a table that takes no writes 5593 at the
// first value, as a write of that cell would; the check of the items in use comes with the write.
#pragma once

#include <cstdint>
#include <vector>

#include "Log/log.h"
#include "Log/status.h"
#include "Orbis/orbis.h"

// Items (or slots) by a nonzero 64-bit key, in an open-addressed table that doubles when half
// full. A small table also doubles while a new key would not get its own first slot, so that a
// lookup of the few keys of a field mostly takes one compare that always comes out the same.
class GBldWordMap {
 public:
  bool Find(std::uint64_t key, std::int32_t* value) const {
    if (entries_.empty()) return false;
    for (std::size_t i = Slot(key);; i = (i + 1) & mask_) {
      const Entry& e = entries_[i];
      if (e.key == key) {
        *value = e.value;
        return true;
      }
      if (e.key == 0) return false;
    }
  }
  void Insert(std::uint64_t key, std::int32_t value);
  std::size_t Size() const { return count_; }
  void Clear();

 private:
  struct Entry {
    std::uint64_t key;
    std::int32_t value;
  };
  std::size_t Slot(std::uint64_t key) const { return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask_; }
  void Grow();
  std::vector<Entry> entries_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

class GBldCellSums {
 public:
  // A new set of sums for the table, written in mode (ORBIS_WRITE_ADD or another: store).
  // tableHasData: the table may hold cell values already.
  void Start(TableHandle table, std::int32_t mode, bool tableHasData);
  // The address of a cell named by one item per dimension (5600 for an item outside its slots).
  [[nodiscard]] Status Address(const std::int32_t* items, std::int32_t* address) {
    if (!haveLayout_) GLOG_CHECK(ReadLayout());
    std::int32_t a = 0;
    for (std::size_t d = 0; d < shifts_.size(); ++d) {
      if (items[d] < 0 || items[d] >= (std::int32_t{1} << shifts_[d])) return GLOG_TRACE(ORBIS_BAD_ITEM);
      a |= items[d] << lowBits_[d];
    }
    *address = a;
    return STATUS_OK;
  }
  // The part of an address that the item of dimension d makes (5600 for an item outside its
  // slots): cells that differ in that dimension only are one address with the item's part each.
  [[nodiscard]] Status ItemPart(std::int32_t d, std::int32_t item, std::int32_t* part) {
    if (!haveLayout_) GLOG_CHECK(ReadLayout());
    const auto at = static_cast<std::size_t>(d);
    if (item < 0 || item >= (std::int32_t{1} << shifts_[at])) return GLOG_TRACE(ORBIS_BAD_ITEM);
    *part = item << lowBits_[at];
    return STATUS_OK;
  }
  // The layout read (as Address does), so that TryAddress can give addresses.
  [[nodiscard]] Status Prepare() {
    if (!haveLayout_) GLOG_CHECK(ReadLayout());
    return STATUS_OK;
  }
  // The address as Address gives it, for a layout read already; false for an item outside its
  // slots or no layout (nothing is traced: any thread may ask while the sums stay unchanged).
  bool TryAddress(const std::int32_t* items, std::int32_t* address) const {
    if (!haveLayout_) return false;
    std::int32_t a = 0;
    for (std::size_t d = 0; d < shifts_.size(); ++d) {
      if (items[d] < 0 || items[d] >= (std::int32_t{1} << shifts_[d])) return false;
      a |= items[d] << lowBits_[d];
    }
    *address = a;
    return true;
  }
  // The layout read, as a number that changes whenever it is read again (0 without one): what was
  // worked out from it holds while the number stays.
  std::uint64_t Layout() const { return haveLayout_ ? layout_ : 0; }
  // A dimension's place in an address by the layout read: its item's shift and its slots.
  bool Shape(std::size_t d, std::int32_t* low, std::int32_t* slots) const {
    if (!haveLayout_ || d >= shifts_.size()) return false;
    *low = lowBits_[d];
    *slots = std::int32_t{1} << shifts_[d];
    return true;
  }
  // The cells the layout read spans (0 without one).
  std::uint64_t CellCount() const { return haveLayout_ ? std::uint64_t{1} << bits_ : 0; }
  // Whether values are summed (add mode) rather than the last kept.
  bool Adds() const { return add_; }
  // A value for the cell at the address.
  [[nodiscard]] [[gnu::always_inline]] Status Put(std::int32_t address, double value, bool missing) {
    const std::int32_t slot = SlotOf(address);
    if (slot < 0) return PutNew(address, value, missing);
    Take(static_cast<std::size_t>(slot), value, missing);
    return STATUS_OK;
  }
  // Sums of whole numbers for the cells at the addresses, each with whether only missing values
  // came for it (add mode), taken only where they come out exact: every cell is met first as for a
  // missing value; then, when each cell's running value is whole, not a negative zero and within
  // limit less magnitude in size, each takes its sum (exact true), else none does (exact false).
  [[nodiscard]] Status AddSums(const std::int32_t* addresses, const double* sums, const std::uint8_t* onlyMissing,
                               std::size_t count, double magnitude, double limit, bool* exact);
  // Whether AddSums, called now with these, would find the sums exact (changing nothing).
  [[nodiscard]] bool SumsExact(const std::int32_t* addresses, std::size_t count, double magnitude, double limit) const;
  // Whether a cell not met yet holds nothing: the table had no data and no cell was written out.
  bool StartsEmpty() const { return !tableHasData_; }
  // The largest size of the cells' values so far (0 without one), or infinity when some value is not
  // whole or is a negative zero: whole sums added to such a value may not come out exact.
  [[nodiscard]] double LargestWholeValue() const;
  // Writes every cell summed so far; the sums start again empty.
  [[nodiscard]] Status Flush();
  bool Empty() const { return addresses_.empty(); }

 private:
  [[nodiscard]] Status ReadLayout();
  // The slot of a cell met already; -1 for one not met.
  [[gnu::always_inline]] std::int32_t SlotOf(std::int32_t address) const {
    std::int32_t slot = -1;
    if (!dense_.empty()) return dense_[static_cast<std::size_t>(address)];
    return sparse_.Find(static_cast<std::uint64_t>(address) + 1, &slot) ? slot : -1;
  }
  // A value for a cell met for the first time.
  [[nodiscard]] Status PutNew(std::int32_t address, double value, bool missing);
  [[gnu::always_inline]] void Take(std::size_t slot, double value, bool missing) {
    if (!add_) {
      values_[slot] = value;
      missing_[slot] = missing ? 1 : 0;
    } else if (!missing) {
      values_[slot] += value;
      missing_[slot] = 0;
    }
  }
  void Clear();

  TableHandle table_ = ORBIS_NO_TABLE;
  bool add_ = true;
  bool tableHasData_ = false;
  bool haveLayout_ = false;
  std::uint64_t layout_ = 0;  // counts the layouts read
  bool writable_ = false;  // checked at the first value
  std::vector<std::int32_t> shifts_;   // per dimension, its allocation shift
  std::vector<std::int32_t> lowBits_;  // the shifts of the dimensions after it
  std::int32_t bits_ = 0;              // of an address
  // The slot of an address: by the address itself when the table has few cells, else by
  // address + 1.
  std::vector<std::int32_t> dense_;
  GBldWordMap sparse_;
  // The slots, in the order their cells were first met.
  std::vector<std::int32_t> addresses_;
  std::vector<double> values_;
  // Add mode: set until a present value comes (a cell only missing values came for is left alone).
  std::vector<std::uint8_t> missing_;
  std::vector<std::int32_t> slots_;  // AddSums' slots of its cells
};
