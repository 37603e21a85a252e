// Band tables: ordered sets of keyed bands with a search that finds the band holding a value.
//
//   BandTable<B>     bands of type B (Band or BandRangeDouble, band.h) in order, each with a key
//   BandTableSub<B>  a table whose bands neither overlap nor leave gaps: a new band trims, splits
//                    or removes the bands it covers and stretches its neighbours to meet it; a
//                    removed band's range goes to a neighbour. A first band without a lower bound
//                    counts as reaching below every new band, a last band without an upper bound
//                    as reaching above every new band.
//
// Order: bands without a lower bound first (the latest added first); then by lower bound, a
// closed lower end before an open one at the same value; then by upper bound, an open upper end
// before a closed one at the same value; a band equal to one already present goes before it.
// Bands without an upper bound are appended where they arrive, so a later band whose lower bound
// lies above theirs comes after them.
//
// Keys are unique within a table and given in order of insertion from a counter that only grows
// (RemoveAll does not reset it; CopyFrom takes over the other table's keys and counter). A band
// keeps its key when BandTableSub trims or stretches it; a piece split off a band gets a new key.
//
// The search by value (LocateValue, FindValue, HasValue) halves the range of entries at every
// probe; it finds the band that holds the value when the bands are in the order above and do not
// overlap. It never loops: a value that is not a number is in no band, and a probe that narrows
// nothing ends the search unfound.
//
// Entries are shared by the list and by the cursors on them: a band pointer handed out with a
// cursor (FindKey, LocateValue, StepCursor) stays valid while that cursor points at its entry,
// even after the band is removed from the table.
//
// The missing-values band and its flag are kept apart from the ordered bands for the builder,
// which fills and reads them; no operation of the table reads or changes them.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "Log/log.h"
#include "band.h"
#include "dllist.h"

inline constexpr Status BANDTABLE_KEYS_EXHAUSTED = 5830;  // the next key would be 4294967295
inline constexpr Status BANDTABLE_NO_KEY = 5831;          // no band has the key
inline constexpr Status BANDTABLE_NO_POSITION = 5832;     // GetNextBand before GetFirstBand

template <class B>
class BandTable {
 public:
  struct Entry {
    B band;
    std::uint32_t key = 0;
  };
  using EntryRef = std::shared_ptr<Entry>;
  using Cursor = DLListCursorOf<EntryRef>;

  BandTable() = default;
  // RemoveAll; failures are recorded.
  virtual ~BandTable();
  BandTable(const BandTable&) = delete;
  // CopyFrom; a failure is recorded.
  BandTable& operator=(const BandTable& other);

  // Adds a copy of band in order and gives its key. 5830 when the next key is 4294967295; 5001
  // without memory (nothing added, the next key unchanged).
  [[nodiscard]] virtual Status AddBand(const B& band, std::uint32_t* key);
  // Removes the band with the key. 5831 when none has it.
  [[nodiscard]] virtual Status RemoveBand(std::uint32_t key);
  // Detaches the current position and removes every band.
  [[nodiscard]] Status RemoveAll();
  [[nodiscard]] Status GetCount(std::int32_t* out) const;
  // Walks from the first entry: when found, cursor rests on it and *band points at the band in
  // the table; otherwise the cursor ends on the last entry (untouched for an empty table).
  [[nodiscard]] Status FindKey(std::uint32_t key, bool* found, Cursor& cursor, B** band);
  // Copies the band with the key out. 5831 when none has it.
  [[nodiscard]] Status GetBand(std::uint32_t key, B* out) const;
  // Assigns band to the band with the key, which keeps its key. When the bounds change, the
  // entry moves to the place the order asks for, so the search by value stays right. 5831 when
  // none has the key.
  [[nodiscard]] Status SetBand(std::uint32_t key, const B& band);
  // The table's own walk: the first band (found false for an empty table, position unchanged),
  // then the next one each time (found false at the end, position unchanged). GetNextBand gives
  // 5832 without a position and 6900 when the band under it was removed.
  [[nodiscard]] Status GetFirstBand(bool* found, B* band, std::uint32_t* key);
  [[nodiscard]] Status GetNextBand(bool* found, B* band, std::uint32_t* key);
  // The band that holds value; when found, cursor rests on its entry. 5000 when the search lands
  // on a band without an upper bound that does not hold the value.
  [[nodiscard]] Status LocateValue(double value, bool* found, Cursor& cursor, B** band, std::uint32_t* key);
  // LocateValue with a cursor of its own; copies the band out when found.
  [[nodiscard]] Status FindValue(double value, bool* found, B* band, std::uint32_t* key) const;
  [[nodiscard]] Status HasValue(double value, bool* found) const;
  // Moves cursor n entries towards the end (forward) or the start, then gives the band and key
  // under it. 5000 when the list ends first.
  [[nodiscard]] Status StepCursor(std::uint32_t n, bool forward, Cursor& cursor, B** band, std::uint32_t* key) const;
  // Makes this table a copy of other: its bands in order with their keys, and its next key. On
  // failure this table is left empty.
  [[nodiscard]] Status CopyFrom(const BandTable& other);

  B& MissingBand() { return missingBand_; }
  const B& MissingBand() const { return missingBand_; }
  bool HasMissingBand() const { return hasMissingBand_; }
  void SetHasMissingBand(bool has) { hasMissingBand_ = has; }

 protected:
  // The entry under cursor. 6900 when the cursor is not set.
  static Status EntryAt(const Cursor& cursor, EntryRef* out);
  // The entry with the key, or found false.
  Status FindEntry(std::uint32_t key, bool* found, Cursor& cursor, EntryRef* entry) const;
  Status Locate(double value, bool* found, Cursor& cursor, EntryRef* entry) const;
  // Moves cursor one entry; *moved false at the end of the list (cursor unchanged).
  static Status Step(bool forward, Cursor& cursor, bool* moved);
  // The bound of an end known to be present.
  static double LowerOf(const B& band) {
    double v = 0;
    (void)band.GetLower(&v);
    return v;
  }
  static double UpperOf(const B& band) {
    double v = 0;
    (void)band.GetUpper(&v);
    return v;
  }

  DLListOf<EntryRef> entries_;

 private:
  // Where band goes: *before true and place on the entry it goes before, or false to append.
  // The entry on skip is left out (it is the one being placed again).
  Status FindPlace(const B& band, const DLListNode* skip, bool* before, Cursor& place) const;
  static bool GoesBefore(const B& band, const B& other);
  static bool SameBounds(const B& a, const B& b);

  std::uint32_t nextKey_ = 0;
  Cursor current_;
  B missingBand_;
  bool hasMissingBand_ = false;
};

template <class B>
class BandTableSub : public BandTable<B> {
 public:
  using typename BandTable<B>::Cursor;
  using typename BandTable<B>::EntryRef;

  BandTableSub() = default;
  ~BandTableSub() override = default;
  BandTableSub& operator=(const BandTableSub& other) {
    BandTable<B>::operator=(other);
    return *this;
  }

  // Fits band in without overlap or gap, then adds it. A failure ends the operation where it
  // happens; what was changed before stays.
  [[nodiscard]] Status AddBand(const B& band, std::uint32_t* key) override;
  // Lets the previous band (or, for the first band, the next one) take over the band's range,
  // then removes it. 6811 (nothing removed) when the end to take over is unbounded.
  [[nodiscard]] Status RemoveBand(std::uint32_t key) override;

 private:
  static std::int32_t Complement(std::int32_t kind) { return kind == BAND_CLOSED ? BAND_OPEN : BAND_CLOSED; }
  // The band holding the values right above N's start (H) / right below N's end (G).
  Status FindStartHolder(const B& n, bool* found, Cursor& holder) const;
  Status FindEndHolder(const B& n, bool* found, Cursor& holder) const;
  Status FindLowerNeighbour(const B& n, bool* found, EntryRef* neighbour) const;
  Status FindUpperNeighbour(const B& n, bool* found, EntryRef* neighbour) const;
};

// ---------------------------------------------------------------------------------------------
// BandTable

template <class B>
BandTable<B>::~BandTable() {
  const Status st = RemoveAll();
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
}

template <class B>
BandTable<B>& BandTable<B>::operator=(const BandTable& other) {
  const Status st = CopyFrom(other);
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
  return *this;
}

template <class B>
Status BandTable<B>::EntryAt(const Cursor& cursor, EntryRef* out) {
  GLOG_CHECK(cursor.GetItem(*out));
  if (*out == nullptr) return GLOG_TRACE(STATUS_DLLIST_NOT_LINKED);
  return STATUS_OK;
}

template <class B>
Status BandTable<B>::Step(bool forward, Cursor& cursor, bool* moved) {
  Cursor next;
  GLOG_CHECK(forward ? cursor.GetNextInto(moved, next) : cursor.GetPrevInto(moved, next));
  if (*moved) cursor = next;
  return STATUS_OK;
}

template <class B>
bool BandTable<B>::GoesBefore(const B& band, const B& other) {
  const double nl = LowerOf(band);
  const double el = LowerOf(other);
  const std::int32_t nlk = band.GetLowerKind();
  const std::int32_t elk = other.GetLowerKind();
  if (nl < el) return true;
  if (nl != el) return false;
  if (nlk != elk) return nlk == BAND_CLOSED;
  if (!other.HasUpper()) return true;
  const double nu = UpperOf(band);
  const double eu = UpperOf(other);
  if (nu < eu) return true;
  if (nu != eu) return false;
  return band.GetUpperKind() == other.GetUpperKind() || band.GetUpperKind() == BAND_OPEN;
}

template <class B>
bool BandTable<B>::SameBounds(const B& a, const B& b) {
  if (a.GetLowerKind() != b.GetLowerKind() || a.GetUpperKind() != b.GetUpperKind()) return false;
  if (a.HasLower() && LowerOf(a) != LowerOf(b)) return false;
  if (a.HasUpper() && UpperOf(a) != UpperOf(b)) return false;
  return true;
}

template <class B>
Status BandTable<B>::FindPlace(const B& band, const DLListNode* skip, bool* before, Cursor& place) const {
  *before = false;
  bool found = false;
  Cursor at;
  GLOG_CHECK(entries_.GetFirstInto(&found, at));
  if (found && at.GetNode() == skip) GLOG_CHECK(Step(true, at, &found));
  if (!found) return STATUS_OK;  // an empty table: the only entry
  if (!band.HasLower()) {
    *before = true;
    place = at;
    return STATUS_OK;
  }
  if (!band.HasUpper()) return STATUS_OK;
  while (found) {
    if (at.GetNode() != skip) {
      EntryRef entry;
      GLOG_CHECK(EntryAt(at, &entry));
      if (entry->band.HasLower() && GoesBefore(band, entry->band)) {
        *before = true;
        place = at;
        return STATUS_OK;
      }
    }
    GLOG_CHECK(Step(true, at, &found));
  }
  return STATUS_OK;
}

template <class B>
Status BandTable<B>::AddBand(const B& band, std::uint32_t* key) {
  if (nextKey_ == UINT32_MAX) return GLOG_TRACE(BANDTABLE_KEYS_EXHAUSTED);
  EntryRef entry;
  try {
    entry = std::make_shared<Entry>();
    entry->band = band;  // a failed copy is recorded by the band and the insertion goes on
  }
  GLOG_CATCH_ALL
  entry->key = nextKey_;
  bool before = false;
  Cursor place;
  GLOG_CHECK(FindPlace(entry->band, nullptr, &before, place));
  GLOG_CHECK(before ? entries_.InsertBefore(place, entry) : entries_.Append(entry));
  ++nextKey_;
  *key = entry->key;
  return STATUS_OK;
}

template <class B>
Status BandTable<B>::FindEntry(std::uint32_t key, bool* found, Cursor& cursor, EntryRef* entry) const {
  bool more = false;
  *found = false;
  Cursor at;
  GLOG_CHECK(entries_.GetFirstInto(&more, at));
  if (!more) return STATUS_OK;
  for (;;) {
    GLOG_CHECK(EntryAt(at, entry));
    if ((*entry)->key == key) {
      *found = true;
      break;
    }
    GLOG_CHECK(Step(true, at, &more));
    if (!more) break;
  }
  cursor = at;
  return STATUS_OK;
}

template <class B>
Status BandTable<B>::RemoveBand(std::uint32_t key) {
  bool found = false;
  Cursor at;
  EntryRef entry;
  GLOG_CHECK(FindEntry(key, &found, at, &entry));
  if (!found) return GLOG_TRACE(BANDTABLE_NO_KEY);
  GLOG_CHECK(at.RemoveNode());
  return STATUS_OK;
}

template <class B>
Status BandTable<B>::RemoveAll() {
  Status first = current_.Detach();
  if (first != STATUS_OK) (void)GLOG_TRACE(first);
  const Status st = entries_.RemoveAll();
  if (st != STATUS_OK && first == STATUS_OK) first = GLOG_TRACE(st);
  return first;
}

template <class B>
Status BandTable<B>::GetCount(std::int32_t* out) const {
  GLOG_CHECK(entries_.Count(out));
  return STATUS_OK;
}

template <class B>
Status BandTable<B>::FindKey(std::uint32_t key, bool* found, Cursor& cursor, B** band) {
  EntryRef entry;
  GLOG_CHECK(FindEntry(key, found, cursor, &entry));
  if (*found) *band = &entry->band;
  return STATUS_OK;
}

template <class B>
Status BandTable<B>::GetBand(std::uint32_t key, B* out) const {
  bool found = false;
  Cursor at;
  EntryRef entry;
  GLOG_CHECK(FindEntry(key, &found, at, &entry));
  if (!found) return GLOG_TRACE(BANDTABLE_NO_KEY);
  try {
    *out = entry->band;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

template <class B>
Status BandTable<B>::SetBand(std::uint32_t key, const B& band) {
  bool found = false;
  Cursor at;
  EntryRef entry;
  GLOG_CHECK(FindEntry(key, &found, at, &entry));
  if (!found) return GLOG_TRACE(BANDTABLE_NO_KEY);
  const bool moved = !SameBounds(entry->band, band);
  try {
    entry->band = band;
  }
  GLOG_CATCH_ALL
  if (!moved) return STATUS_OK;
  // New bounds: the entry goes where AddBand would have put it among the others.
  bool before = false;
  Cursor place;
  GLOG_CHECK(FindPlace(entry->band, at.GetNode(), &before, place));
  GLOG_CHECK(before ? at.GetNode()->LinkBefore(place.GetNode()) : at.GetNode()->LinkAfter(nullptr));
  return STATUS_OK;
}

template <class B>
Status BandTable<B>::GetFirstBand(bool* found, B* band, std::uint32_t* key) {
  Cursor first;
  GLOG_CHECK(entries_.GetFirstInto(found, first));
  if (!*found) return STATUS_OK;
  EntryRef entry;
  GLOG_CHECK(EntryAt(first, &entry));
  current_ = first;
  try {
    *band = entry->band;
  }
  GLOG_CATCH_ALL
  *key = entry->key;
  return STATUS_OK;
}

template <class B>
Status BandTable<B>::GetNextBand(bool* found, B* band, std::uint32_t* key) {
  if (current_.GetNode() == nullptr) return GLOG_TRACE(BANDTABLE_NO_POSITION);
  Cursor next;
  GLOG_CHECK(current_.GetNextInto(found, next));
  if (!*found) return STATUS_OK;
  EntryRef entry;
  GLOG_CHECK(EntryAt(next, &entry));
  current_ = next;
  try {
    *band = entry->band;
  }
  GLOG_CATCH_ALL
  *key = entry->key;
  return STATUS_OK;
}

template <class B>
Status BandTable<B>::StepCursor(std::uint32_t n, bool forward, Cursor& cursor, B** band, std::uint32_t* key) const {
  for (std::uint32_t i = 0; i < n; ++i) {
    bool moved = false;
    GLOG_CHECK(Step(forward, cursor, &moved));
    if (!moved) return GLOG_TRACE(STATUS_FAILURE);
  }
  EntryRef entry;
  GLOG_CHECK(EntryAt(cursor, &entry));
  *band = &entry->band;
  *key = entry->key;
  return STATUS_OK;
}

template <class B>
Status BandTable<B>::Locate(double value, bool* found, Cursor& cursor, EntryRef* entry) const {
  *found = false;
  // A value that is not a number compares false with every bound: no probe could narrow the
  // range, so it is in no band.
  if (std::isnan(value)) return STATUS_OK;
  std::int32_t count = 0;
  GLOG_CHECK(entries_.Count(&count));
  if (count == 0) return STATUS_OK;

  Cursor at;
  bool any = false;
  GLOG_CHECK(entries_.GetFirstInto(&any, at));
  std::uint32_t position = 0;
  std::uint32_t lo = 0;
  std::uint32_t hi = static_cast<std::uint32_t>(count) - 1;
  EntryRef probe;
  B* band = nullptr;
  std::uint32_t key = 0;

  // Probes the entry at mid: found, or narrows lo or hi; *narrowed false when neither moved.
  auto probeAt = [&](std::uint32_t mid, bool* narrowed) -> Status {
    *narrowed = false;
    if (mid >= position) {
      GLOG_CHECK(StepCursor(mid - position, true, at, &band, &key));
    } else {
      GLOG_CHECK(StepCursor(position - mid, false, at, &band, &key));
    }
    position = mid;
    GLOG_CHECK(EntryAt(at, &probe));
    const B& b = probe->band;
    GLOG_CHECK(b.Contains(value, found));
    if (*found) return STATUS_OK;
    if (b.HasLower() && value <= LowerOf(b)) {
      const std::uint32_t newHi = mid == 0 ? 0 : mid - 1;
      *narrowed = newHi != hi;
      hi = newHi;
      return STATUS_OK;
    }
    if (!b.HasUpper()) return GLOG_TRACE(STATUS_FAILURE);
    if (value >= UpperOf(b)) {
      const std::uint32_t newLo = mid == UINT32_MAX ? mid : mid + 1;
      *narrowed = newLo != lo;
      lo = newLo;
    }
    return STATUS_OK;
  };

  bool narrowed = true;
  while (lo < hi && !*found) {
    GLOG_CHECK(probeAt(lo / 2 + hi / 2 + (lo % 2 + hi % 2) / 2, &narrowed));
    if (!*found && !narrowed) return STATUS_OK;  // bands out of order or overlapping: give up
  }
  if (!*found) GLOG_CHECK(probeAt(lo / 2 + hi / 2 + (lo % 2 + hi % 2) / 2, &narrowed));
  if (*found) {
    cursor = at;
    *entry = probe;
  }
  return STATUS_OK;
}

template <class B>
Status BandTable<B>::LocateValue(double value, bool* found, Cursor& cursor, B** band, std::uint32_t* key) {
  EntryRef entry;
  GLOG_CHECK(Locate(value, found, cursor, &entry));
  if (*found) {
    *band = &entry->band;
    *key = entry->key;
  }
  return STATUS_OK;
}

template <class B>
Status BandTable<B>::FindValue(double value, bool* found, B* band, std::uint32_t* key) const {
  Cursor at;
  EntryRef entry;
  GLOG_CHECK(Locate(value, found, at, &entry));
  if (*found) {
    try {
      *band = entry->band;
    }
    GLOG_CATCH_ALL
    *key = entry->key;
  }
  return STATUS_OK;
}

template <class B>
Status BandTable<B>::HasValue(double value, bool* found) const {
  Cursor at;
  EntryRef entry;
  GLOG_CHECK(Locate(value, found, at, &entry));
  return STATUS_OK;
}

template <class B>
Status BandTable<B>::CopyFrom(const BandTable& other) {
  if (&other == this) return STATUS_OK;
  GLOG_CHECK(RemoveAll());
  Status st = STATUS_OK;
  try {
    bool more = false;
    Cursor at;
    st = other.entries_.GetFirstInto(&more, at);
    while (st == STATUS_OK && more) {
      EntryRef source;
      st = EntryAt(at, &source);
      if (st != STATUS_OK) break;
      EntryRef copy = std::make_shared<Entry>();
      copy->band = source->band;
      copy->key = source->key;
      st = entries_.Append(copy);
      if (st == STATUS_OK) st = Step(true, at, &more);
    }
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  if (st != STATUS_OK) {
    (void)GLOG_TRACE(st);
    const Status cleared = RemoveAll();
    if (cleared != STATUS_OK) (void)GLOG_TRACE(cleared);
    return st;
  }
  nextKey_ = other.nextKey_;
  return STATUS_OK;
}

// ---------------------------------------------------------------------------------------------
// BandTableSub

template <class B>
Status BandTableSub<B>::FindStartHolder(const B& n, bool* found, Cursor& holder) const {
  double nl = 0;
  GLOG_CHECK(n.GetLower(&nl));
  EntryRef x;
  Cursor at;
  GLOG_CHECK(this->Locate(nl, found, at, &x));
  if (!*found) return STATUS_OK;
  if (n.GetLowerKind() == BAND_OPEN) {
    // Values right above an open start: not in a band that ends at the start with a closed end.
    if (!x->band.HasUpper()) {
      *found = false;
      return STATUS_OK;
    }
    double xu = 0;
    GLOG_CHECK(x->band.GetUpper(&xu));
    if (xu == nl && x->band.GetUpperKind() == BAND_CLOSED) {
      GLOG_CHECK(this->Step(true, at, found));
      if (!*found) return STATUS_OK;
      EntryRef next;
      GLOG_CHECK(this->EntryAt(at, &next));
      *found = next->band.HasLower() && this->LowerOf(next->band) == nl;
      if (!*found) return STATUS_OK;
    }
  }
  holder = at;
  return STATUS_OK;
}

template <class B>
Status BandTableSub<B>::FindEndHolder(const B& n, bool* found, Cursor& holder) const {
  double nu = 0;
  GLOG_CHECK(n.GetUpper(&nu));
  EntryRef y;
  Cursor at;
  GLOG_CHECK(this->Locate(nu, found, at, &y));
  if (!*found) return STATUS_OK;
  if (n.GetUpperKind() == BAND_OPEN) {
    // Values right below an open end: not in a band that starts at the end with a closed start.
    if (!y->band.HasLower()) {
      *found = false;
      return STATUS_OK;
    }
    double yl = 0;
    GLOG_CHECK(y->band.GetLower(&yl));
    if (yl == nu && y->band.GetLowerKind() == BAND_CLOSED) {
      GLOG_CHECK(this->Step(false, at, found));
      if (!*found) return STATUS_OK;
      EntryRef previous;
      GLOG_CHECK(this->EntryAt(at, &previous));
      *found = previous->band.HasUpper() && this->UpperOf(previous->band) == nu;
      if (!*found) return STATUS_OK;
    }
  }
  holder = at;
  return STATUS_OK;
}

// L: the band that will end where N starts.
template <class B>
Status BandTableSub<B>::FindLowerNeighbour(const B& n, bool* found, EntryRef* neighbour) const {
  *found = false;
  if (!n.HasLower()) return STATUS_OK;
  bool hasHolder = false;
  Cursor holder;
  GLOG_CHECK(FindStartHolder(n, &hasHolder, holder));
  if (hasHolder) {
    EntryRef h;
    GLOG_CHECK(this->EntryAt(holder, &h));
    const bool sameStart = h->band.HasLower() && h->band.GetLowerKind() == n.GetLowerKind() &&
                           this->LowerOf(h->band) == this->LowerOf(n);
    if (!sameStart) {
      *found = true;
      *neighbour = h;
      return STATUS_OK;
    }
    GLOG_CHECK(this->Step(false, holder, found));
    if (*found) GLOG_CHECK(this->EntryAt(holder, neighbour));
    return STATUS_OK;
  }
  // N starts before the table or past its end. A first band without a lower bound reaches
  // below every start, so N then starts past the end.
  bool any = false;
  Cursor first;
  GLOG_CHECK(this->entries_.GetFirstInto(&any, first));
  if (!any) return STATUS_OK;
  EntryRef firstEntry;
  GLOG_CHECK(this->EntryAt(first, &firstEntry));
  if (!firstEntry->band.HasLower() || this->LowerOf(firstEntry->band) < this->LowerOf(n)) {
    Cursor last;
    GLOG_CHECK(this->entries_.GetLastInto(&any, last));
    GLOG_CHECK(this->EntryAt(last, neighbour));
    *found = true;
  }
  return STATUS_OK;
}

// U: the band that will start where N ends.
template <class B>
Status BandTableSub<B>::FindUpperNeighbour(const B& n, bool* found, EntryRef* neighbour) const {
  *found = false;
  if (!n.HasUpper()) return STATUS_OK;
  bool hasHolder = false;
  Cursor holder;
  GLOG_CHECK(FindEndHolder(n, &hasHolder, holder));
  if (hasHolder) {
    EntryRef g;
    GLOG_CHECK(this->EntryAt(holder, &g));
    const bool sameEnd = g->band.HasUpper() && g->band.GetUpperKind() == n.GetUpperKind() &&
                         this->UpperOf(g->band) == this->UpperOf(n);
    if (!sameEnd) {
      *found = true;
      *neighbour = g;
      return STATUS_OK;
    }
    GLOG_CHECK(this->Step(true, holder, found));
    if (*found) GLOG_CHECK(this->EntryAt(holder, neighbour));
    return STATUS_OK;
  }
  // N ends before the table or past its end. A last band without an upper bound reaches above
  // every end, so N then ends before the table.
  bool any = false;
  Cursor last;
  GLOG_CHECK(this->entries_.GetLastInto(&any, last));
  if (!any) return STATUS_OK;
  EntryRef lastEntry;
  GLOG_CHECK(this->EntryAt(last, &lastEntry));
  if (!lastEntry->band.HasUpper() || this->UpperOf(n) < this->UpperOf(lastEntry->band)) {
    Cursor first;
    GLOG_CHECK(this->entries_.GetFirstInto(&any, first));
    GLOG_CHECK(this->EntryAt(first, neighbour));
    *found = true;
  }
  return STATUS_OK;
}

template <class B>
Status BandTableSub<B>::AddBand(const B& band, std::uint32_t* key) {
  bool hasL = false, hasU = false;
  EntryRef l, u;
  GLOG_CHECK(FindLowerNeighbour(band, &hasL, &l));
  GLOG_CHECK(FindUpperNeighbour(band, &hasU, &u));

  // Clear the range that the band covers.
  bool split = false;
  B splitCopy;
  std::vector<std::uint32_t> doomed;
  {
    bool more = false;
    Cursor at;
    GLOG_CHECK(this->entries_.GetFirstInto(&more, at));
    if (hasL && hasU && l == u) {
      split = true;
      try {
        splitCopy = l->band;
      }
      GLOG_CATCH_ALL
    } else {
      // Every band outside [L, U]: before U when there is no L, after L when there is no U.
      bool inside = !hasL;
      bool reachedU = false;
      try {
        while (more) {
          EntryRef e;
          GLOG_CHECK(this->EntryAt(at, &e));
          if (hasU && e == u) {
            reachedU = true;
            break;
          }
          if (inside) doomed.push_back(e->key);
          if (hasL && e == l) inside = true;
          GLOG_CHECK(this->Step(true, at, &more));
        }
      }
      GLOG_CATCH_ALL
      // U must come after L; checked before anything is removed.
      if (hasU && !reachedU) return GLOG_TRACE(STATUS_FAILURE);
      if (hasL && hasU && !inside) return GLOG_TRACE(STATUS_FAILURE);
    }
  }
  for (std::uint32_t k : doomed) GLOG_CHECK(BandTable<B>::RemoveBand(k));

  double bound = 0;
  if (hasL) {
    GLOG_CHECK(band.GetLower(&bound));
    GLOG_CHECK(l->band.SetUpper(Complement(band.GetLowerKind()), bound));
  }
  if (hasU) {
    GLOG_CHECK(band.GetUpper(&bound));
    if (split) {
      GLOG_CHECK(splitCopy.SetLower(Complement(band.GetUpperKind()), bound));
      std::uint32_t splitKey = 0;
      GLOG_CHECK(BandTable<B>::AddBand(splitCopy, &splitKey));
    } else {
      GLOG_CHECK(u->band.SetLower(Complement(band.GetUpperKind()), bound));
    }
  }
  GLOG_CHECK(BandTable<B>::AddBand(band, key));
  return STATUS_OK;
}

template <class B>
Status BandTableSub<B>::RemoveBand(std::uint32_t key) {
  bool found = false;
  Cursor at;
  EntryRef entry;
  GLOG_CHECK(this->FindEntry(key, &found, at, &entry));
  if (!found) return GLOG_TRACE(BANDTABLE_NO_KEY);
  Cursor neighbour = at;
  bool hasPrevious = false;
  GLOG_CHECK(this->Step(false, neighbour, &hasPrevious));
  double bound = 0;
  if (hasPrevious) {
    EntryRef previous;
    GLOG_CHECK(this->EntryAt(neighbour, &previous));
    GLOG_CHECK(entry->band.GetUpper(&bound));
    GLOG_CHECK(previous->band.SetUpper(entry->band.GetUpperKind(), bound));
  } else {
    neighbour = at;
    bool hasNext = false;
    GLOG_CHECK(this->Step(true, neighbour, &hasNext));
    if (hasNext) {
      EntryRef next;
      GLOG_CHECK(this->EntryAt(neighbour, &next));
      GLOG_CHECK(entry->band.GetLower(&bound));
      GLOG_CHECK(next->band.SetLower(entry->band.GetLowerKind(), bound));
    }
  }
  GLOG_CHECK(BandTable<B>::RemoveBand(key));
  return STATUS_OK;
}
