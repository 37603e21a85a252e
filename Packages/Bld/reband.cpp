/*
 * Maps each record's number to the item of the band that holds it, and builds the new coded field
 * around those codes. RebandFieldBuilder supplies the steps RecodeBuilder::Build calls.
 * PrepareOutput adds the band field. CreateItems makes one item per distinct band label and writes
 * each item back into its band's value. AddMissingItem adds the item for missing values, and
 * Describe titles the table. BandCodeStream is the builder's code source: each rewind from the
 * source copies the bands into slots, so it sees the items CreateItems set, and each number is
 * placed by a direct guess, by halving, or by the band table's own search.
 */
#include "Bld/reband.h"
#include "Bld/recode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "Bndtxt/bndtxt.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbisview.h"
#include "Orbisu/orbisu.h"

namespace {

// Longest band text an item keeps; a joined text at or past this length is cut to 251 characters
// plus "...".
constexpr std::size_t kBandTextMax = 254;
// Longest band field name accepted; the dimension name is read with room for one more.
constexpr std::int32_t kNameSize = 16;

// The label as a decimal integer: leading blanks, a sign, digits up to the first other character.
std::int32_t LabelNumber(const std::string& label) {
  // A label with no leading number gives 0.
  return static_cast<std::int32_t>(std::strtol(label.c_str(), nullptr, 10));
}

// Runs visit for each language of source by passing the std::function through the callback's user
// pointer; the callback casts it back, returns its status and never asks to halt.
Status ForEachSourceLanguage(TableHandle source, const std::function<Status(LanguageNumber)>& visit) {
  bool stop = false;
  GLOG_CHECK(GOrbis_ForEachLanguage(
      source,
      [](LanguageNumber language, void* user, bool* halt) -> Status {
        *halt = false;
        return (*static_cast<const std::function<Status(LanguageNumber)>*>(user))(language);
      },
      const_cast<std::function<Status(LanguageNumber)>*>(&visit), &stop));
  return STATUS_OK;
}

}  // namespace

// A missing value needs the missing-values item, which is set only when the scan found missing
// values; without it the record fails.
Status BandCodeStream::CodeOf(double value, bool missing, std::int32_t* code) {
  if (missing) {
    if (!hasMissingItem_) return GLOG_TRACE(STATUS_FAILURE);
    *code = missingItem_;
    return STATUS_OK;
  }
  // A hit in the slots avoids the band table's search.
  if (Lookup(value, code)) return STATUS_OK;
  // Not found by halving: the table's own search decides (bands out of order, or no band).
  bool in = false;
  Band band;
  std::uint32_t key = 0;
  GLOG_CHECK(bands_->FindValue(value, &in, &band, &key));
  // A value in no band fails its record, and with it the write.
  if (!in) return GLOG_TRACE(STATUS_FAILURE);
  *code = band.GetValue();
  return STATUS_OK;
}

// Reads one number; found is false at the end of the source, and then records_ is left as it is.
Status BandCodeStream::ReadCode(std::int32_t* code, bool* found) {
  std::uint8_t f = 0, missing = 0;
  double value = 0;
  GLOG_CHECK(GOrbis_TryReadExtractNumber(source_, &f, &value, &missing));
  *found = f != 0;
  if (!*found) return STATUS_OK;
  (void)records_.Take(1);
  GLOG_CHECK(CodeOf(value, missing != 0, code));
  return STATUS_OK;
}

Status BandCodeStream::ReadCodes(std::int32_t* codes, std::int32_t count, std::int32_t* read) {
  *read = 0;
  // Takes at most count of the records left; zero or less means the source is exhausted and read
  // stays 0, which Fill treats as the end.
  const std::int32_t n = records_.Take(count);
  if (n <= 0) return STATUS_OK;
  try {
    // The buffers only grow, so they are reused across blocks and passes.
    if (values_.size() < static_cast<std::size_t>(n)) {
      values_.resize(static_cast<std::size_t>(n));
      below_.resize(static_cast<std::size_t>(n));
    }
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(GOrbis_ReadExtractNumbers(source_, n, values_.data(), below_.data()));
  for (std::int32_t i = 0; i < n; ++i) {
    // A failed code stops the block, and read counts only the codes made before it.
    GLOG_CHECK(CodeOf(values_[static_cast<std::size_t>(i)], below_[static_cast<std::size_t>(i)] != 0, &codes[i]));
    ++*read;
  }
  return STATUS_OK;
}

// Copies the bands in the table's order, with their current values as items; it is called on each
// rewind from the source, after CreateItems has set those values.
Status BandCodeStream::LoadSlots() {
  slots_.clear();
  try {
    bool found = false;
    Band band;
    std::uint32_t key = 0;
    GLOG_CHECK(bands_->GetFirstBand(&found, &band, &key));
    while (found) {
      Slot slot;
      slot.lowerKind = band.GetLowerKind();
      slot.upperKind = band.GetUpperKind();
      if (band.HasLower()) GLOG_CHECK(band.GetLower(&slot.lower));
      if (band.HasUpper()) GLOG_CHECK(band.GetUpper(&slot.upper));
      slot.item = band.GetValue();
      slots_.push_back(slot);
      GLOG_CHECK(bands_->GetNextBand(&found, &band, &key));
    }
  }
  GLOG_CATCH_ALL
  PlanDirect();
  return STATUS_OK;
}

bool BandCodeStream::AboveLower(const Slot& s, double value) {
  // BAND_NONE is an open end, BAND_CLOSED includes the bound and any other kind excludes it.
  // Example: a lower bound of 10 holds the value 10 only when closed.
  return s.lowerKind == BAND_NONE || (s.lowerKind == BAND_CLOSED ? value >= s.lower : value > s.lower);
}

bool BandCodeStream::BelowUpper(const Slot& s, double value) {
  // The upper-bound counterpart of AboveLower, with the same three kinds.
  return s.upperKind == BAND_NONE || (s.upperKind == BAND_CLOSED ? value <= s.upper : value < s.upper);
}

// The direct guess serves only bands in ascending order, each wider than a point, none sharing a
// value with the next: then the band that holds a value is the one halving finds. The guess takes
// the inner edges as evenly spaced and is checked against the band and its neighbours.
void BandCodeStream::PlanDirect() {
  // Off until every check below passes, so any early return leaves the lookup to halving.
  direct_ = false;
  const std::size_t n = slots_.size();
  // Fewer than three bands give no inner step to measure.
  if (n < 3) return;
  for (std::size_t i = 0; i < n; ++i) {
    const Slot& s = slots_[i];
    // Only the first band may be open below, and only the last open above.
    if ((i > 0 && s.lowerKind == BAND_NONE) || (i + 1 < n && s.upperKind == BAND_NONE)) return;
    if (s.lowerKind != BAND_NONE && s.upperKind != BAND_NONE && !(s.lower < s.upper)) return;
    if (i + 1 < n) {
      const Slot& next = slots_[i + 1];
      // Bands must be in ascending order; gaps between them are allowed.
      if (!(s.upper <= next.lower)) return;
      // Two closed ends on one edge would let a value sit in two bands.
      if (s.upper == next.lower && s.upperKind == BAND_CLOSED && next.lowerKind == BAND_CLOSED) return;
    }
  }
  firstEdge_ = slots_[0].upper;
  // Example: bands (-inf,10), [10,20), [20,30), [30,inf) give firstEdge_ 10 and a step of
  // (30-10)/2 = 10. Uneven edges still pass; the guess is then checked, not trusted.
  edgeStep_ = (slots_[n - 2].upper - firstEdge_) / static_cast<double>(n - 2);
  direct_ = std::isfinite(firstEdge_) && std::isfinite(edgeStep_) && edgeStep_ > 0;
  // The guess multiplies by the step's inverse: it may land one band off where a division would
  // not, which the check of the neighbours covers.
  inverseStep_ = direct_ ? 1.0 / edgeStep_ : 0.0;
  direct_ = direct_ && std::isfinite(inverseStep_);
}

bool BandCodeStream::Lookup(double value, std::int32_t* item) const {
  if (std::isnan(value) || slots_.empty()) return false;
  if (direct_) {
    const double last = static_cast<double>(slots_.size() - 1);
    // With edge 10 and step 10, the value 25 gives floor(1.5)+1 = 2, the band [20,30). The value 5
    // gives floor(-0.5)+1 = 0, and 100 gives 10.
    const double guess = std::floor((value - firstEdge_) * inverseStep_) + 1;
    // A negative guess clips to 0, and a large or infinite one clips to the last slot, so the cast
    // stays in range.
    const std::size_t at = guess >= 0 ? static_cast<std::size_t>(std::min(guess, last)) : 0;
    // At slot 0, at - 1 wraps to the largest size_t and fails the size check below.
    for (const std::size_t i : {at, at - 1, at + 1}) {
      if (i < slots_.size() && AboveLower(slots_[i], value) && BelowUpper(slots_[i], value)) {
        *item = slots_[i].item;
        return true;
      }
    }
  }
  // Bounds are inclusive: a value under the slot's lower bound moves left, and one past its upper
  // bound moves right.
  std::size_t lo = 0, hi = slots_.size() - 1;
  for (;;) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const Slot& s = slots_[mid];
    const bool aboveLower = AboveLower(s, value);
    const bool belowUpper = BelowUpper(s, value);
    if (aboveLower && belowUpper) {
      *item = s.item;
      return true;
    }
    if (!aboveLower) {
      // Stops before hi would drop below lo, which with unsigned indices would wrap at 0.
      if (mid == lo) return false;
      hi = mid - 1;
    } else {
      if (mid == hi) return false;
      lo = mid + 1;
    }
  }
}

// Reloads the slots before each pass from the source, then restarts both the number reader and the
// record count.
Status BandCodeStream::RewindSource(bool* empty) {
  GLOG_CHECK(LoadSlots());
  std::uint8_t e = 0;
  GLOG_CHECK(GOrbis_RewindExtractNumbers(source_, &e));
  *empty = e != 0;
  GLOG_CHECK(records_.Restart(source_));
  return STATUS_OK;
}

Status RebandFieldBuilder::PrepareOutput(TableHandle newTable) {
  std::string name;
  GLOG_CHECK(GLangm_FormatText(GBLD_TEXT_BAND_FIELD, &name));
  // A name longer than 16 characters fails before any field is added.
  if (name.size() > static_cast<std::size_t>(kNameSize)) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GOrbis_AddField(newTable, 0, name, 1, &bandField_));
  GLOG_CHECK(GOrbis_SetBandField(newTable, 0, bandField_, true));
  // Each source language uses the band field as its item label.
  return ForEachSourceLanguage(source_, [&](LanguageNumber language) -> Status {
    GLOG_CHECK(GOrbis_SetLabelFieldCompat(newTable, 0, language, bandField_));
    return STATUS_OK;
  });
}

Status RebandFieldBuilder::CreateItems(TableHandle newTable, std::int32_t* itemCount) {
  *itemCount = 0;
  // Reset so that the largest numeric label comes from this run only.
  largestLabel_ = INT32_MIN;
  std::int32_t count = 0;
  GLOG_CHECK(bands_->GetCount(&count));
  // One progress step per band.
  GLOG_CHECK(phases_.StartItemsPhase(static_cast<unsigned>(count)));
  Status st = STATUS_OK;
  try {
    std::map<std::string, std::int32_t> items;
    bool found = false;
    Band band;
    std::uint32_t key = 0;
    st = bands_->GetFirstBand(&found, &band, &key);
    for (int i = 0; st == STATUS_OK && found; ++i) {
      st = phases_.ReportCountInPhase(i);
      std::string text, label;
      if (st == STATUS_OK) st = GBndtxt_FormatBand(band, GBNDTXT_INTERVAL, &text);
      if (st == STATUS_OK) st = band.GetLabel(&label);
      if (st != STATUS_OK) break;
      std::int32_t item = 0;
      // Bands that share a label share one item: the later band's interval text is appended to the
      // item's text after a comma.
      const auto it = items.find(label);
      if (it != items.end()) {
        item = it->second;
        std::string before;
        // Reads back up to 254 characters of the text written so far.
        st = GOrbis_GetItemTextField(newTable, 0, bandField_, item, &before, static_cast<std::int32_t>(kBandTextMax) + 1);
        if (st != STATUS_OK) break;
        text = before + "," + text;
        // Example: a joined text of 260 characters becomes its first 251 plus "...", 254 in all.
        if (text.size() >= kBandTextMax) text = text.substr(0, kBandTextMax - 3) + "...";
      } else {
        // Only the first band with a given label adds an item and counts toward the largest label.
        const std::int32_t number = LabelNumber(label);
        if (number > largestLabel_) largestLabel_ = number;
        st = GOrbis_AddItem(newTable, 0, label, &item);
        if (st != STATUS_OK) break;
        items.emplace(label, item);
        ++*itemCount;
      }
      // The band's value becomes its item, in the caller's table as well.
      Band* stored = nullptr;
      typename BandTable<Band>::Cursor at;
      bool has = false;
      // The band is looked up again by key so that the stored band changes, not the copy the
      // iteration returned.
      st = bands_->FindKey(key, &has, at, &stored);
      if (st == STATUS_OK && !has) st = GLOG_TRACE(BANDTABLE_NO_KEY);
      if (st != STATUS_OK) break;
      stored->SetValue(item);
      st = GOrbis_SetItemFieldText(newTable, 0, bandField_, item, text);
      if (st == STATUS_OK) st = bands_->GetNextBand(&found, &band, &key);
    }
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  // On failure the phase is still ended, and the first failure is returned.
  if (st != STATUS_OK) {
    (void)phases_.EndPhase();
    return GLOG_TRACE(st);
  }
  GLOG_CHECK(phases_.EndPhase());
  // One above the largest label becomes the missing-values code, or 0 with no bands. Example:
  // labels 1, 2 and 7 give 8.
  largestLabel_ = largestLabel_ == INT32_MIN ? 0 : largestLabel_ + 1;
  return STATUS_OK;
}

Status RebandFieldBuilder::AddMissingItem(TableHandle newTable, std::int32_t* itemCount) {
  // The code is the number CreateItems left, so it comes after every numeric label.
  const std::string code = std::to_string(largestLabel_);
  std::int32_t item = 0;
  GLOG_CHECK(GOrbisu_AddItemWithText(newTable, 0, code, bandField_, &item));
  // From here on, a missing value is coded to this item.
  codes_.SetMissingItem(item);
  ++*itemCount;
  return STATUS_OK;
}

Status RebandFieldBuilder::Describe(TableHandle newTable) {
  return ForEachSourceLanguage(source_, [&](LanguageNumber language) -> Status {
    std::string own;
    // A language without its own heading text is not an error; its failure is cleared from the
    // log.
    const bool hasOwn = GLangm_FormatTextIn(GBLD_TEXT_REBAND_HEADING, language, &own, std::string()) == STATUS_OK;
    if (!hasOwn) (void)GLog_Clear();
    // Where the dimension name is read from depends on whether the language has its own heading.
    const LanguageNumber nameLanguage = GBld_HeadingNameLanguage(source_, language, hasOwn);
    std::string name, heading;
    GLOG_CHECK(GOrbis_GetDimensionName(source_, 0, nameLanguage, &name, kNameSize + 1));
    GLOG_CHECK(GBld_FormatTextIn(GBLD_TEXT_REBAND_HEADING, language, &heading, name));
    GLOG_CHECK(GOrbis_SetDimensionDescription(newTable, 0, language, heading));
    // The heading serves as both the dimension description and the table title.
    GLOG_CHECK(GOrbis_SetTableTitle(newTable, language, heading));
    return STATUS_OK;
  });
}

Status GBld_RebandTable(GJobStatusBase* job, TableHandle source, const std::string& outPath,
                        const std::string& fieldName, std::int32_t formatFlag, int mode, BandTable<Band>* bands) {
  // Null bands fail before the builder is set up.
  if (bands == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  ExtractInfo info;
  GLOG_CHECK(GOrbis_GetExtractInfo(source, &info));
  RebandFieldBuilder builder;
  GLOG_CHECK(builder.Init(job, mode));
  // The builder and its code stream get the same band table, whose values CreateItems overwrites
  // with item numbers.
  builder.Prepare(source, bands);
  ExtractNumberStream numbers;
  // The number stream is used only when mode asks for numbers.
  GLOG_CHECK(builder.Run(source, &numbers, outPath, fieldName, formatFlag));
  return STATUS_OK;
}
