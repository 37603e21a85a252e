// Item fields in the view: the field snapshots, the listed fields, the label and current fields.
#include <algorithm>

#include "Kview/kvengine_p.h"
#include "Kview/kvimpl_p.h"
#include "Log/log.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"

namespace {
// Filter through which IsFieldListable, and so BuildFieldList and AddItemField, decide which
// fields enter the listed-field order.
constexpr KvFilter kListed{false, true, false};
constexpr KvFilter kAll{true, true, true};
}  // namespace

// Rejects a field at the first failed test: a hidden field unless filter.hidden allows it, a
// non-label field unless filter.notLabel allows it, then any field whose name starts with '_'
// whatever the filter says, and last a field tied to another language. *passes is cleared first,
// so every early return leaves it false.
Status GViewModelImpl::PassesFilter(const GDimField& field, LanguageNumber language, const KvFilter& filter,
                                    bool* passes) const {
  *passes = false;
  bool hidden = false;
  GLOG_CHECK(field.IsHidden(&hidden));
  if (hidden && !filter.hidden) return STATUS_OK;
  bool label = false;
  GLOG_CHECK(field.IsLabel(&label));
  if (!label && !filter.notLabel) return STATUS_OK;
  std::string name;
  GLOG_CHECK(field.GetName(&name));
  // No filter can admit these, so a field named "_sort" is never counted, listed or offered as a
  // label.
  if (!name.empty() && name[0] == '_') return STATUS_OK;
  // The language test runs only when languages exist and the filter does not take other languages;
  // a field tied to language 0 belongs to none and passes for every language.
  if (languageCount > 0 && !filter.otherLanguages) {
    LanguageNumber tied = 0;
    GLOG_CHECK(field.GetLanguage(&tied));
    if (tied != 0 && tied != language) return STATUS_OK;
  }
  *passes = true;
  return STATUS_OK;
}

// Only the field number is range-checked here (negative or past the end of d's field list gives
// STATUS_FAILURE); d is used as given.
Status GViewModelImpl::IsFieldListable(std::int32_t d, std::int32_t field, LanguageNumber language,
                                       bool* listable) const {
  const auto& list = fields[KvAt(d)];
  if (field < 0 || KvAt(field) >= list.size()) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(PassesFilter(*list[KvAt(field)], language, kListed, listable));
  return STATUS_OK;
}

// Without state there is no item window to update. fieldOrder becomes the plain order 0..count-1,
// and shownFields copies listedFields, including its trailing -1 slots.
void GViewModelImpl::RefreshItemWindowFields(std::int32_t d) {
  if (!state) return;
  const std::size_t i = KvAt(d);
  KviewItemWindow& w = state->itemWindows[i];
  w.fieldOrder.resize(KvAt(fieldCounts[i]));
  for (std::int32_t f = 0; f < fieldCounts[i]; ++f) w.fieldOrder[KvAt(f)] = f;
  w.shownFields = listedFields[i];
}

// Returns the stored index as it is, with no range check; RebuildFieldList checks it against
// fieldCounts before using it.
Status GViewModelImpl::LabelFieldOf(std::int32_t d, LanguageNumber language, std::int32_t* field) const {
  *field = labelFields[KvLanguageSlot(language)][KvAt(d)];
  return STATUS_OK;
}

// Rebuilds all of d's field state from the table: field objects, per-language label fields, listed
// order, label position and current field. Later steps depend on the earlier ones, so the order
// here must stay.
Status GViewModelImpl::LoadItemFields(std::int32_t d) {
  const std::size_t i = KvAt(d);
  FreeFields(d);
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetFieldCount(table, d, &count));
  // Allocation is wrapped so a throw is caught by GLOG_CATCH_ALL before fieldCounts is updated.
  try {
    listedFields[i].assign(KvAt(count), -1);
    fields[i].clear();
    for (std::int32_t f = 0; f < count; ++f) fields[i].push_back(std::make_unique<GDimField>());
  }
  GLOG_CATCH_ALL
  fieldCounts[i] = count;
  // Each field object loads its own data from the table, by field number.
  for (std::int32_t f = 0; f < count; ++f) GLOG_CHECK(fields[i][KvAt(f)]->Load(table, d, f));
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(KvEngine_GetLanguages(table, &languages));
  // When the table reports no languages, the label field of language 0 fills every language slot,
  // so a lookup for any language still finds a label.
  if (languages.empty()) {
    std::int32_t label = 0;
    GLOG_CHECK(GOrbis_GetLabelField(table, d, 0, &label));
    for (auto& slot : labelFields) slot[i] = label;
  } else {
    for (const LanguageNumber l : languages) {
      std::int32_t label = 0;
      GLOG_CHECK(GOrbis_GetLabelField(table, d, l, &label));
      labelFields[KvLanguageSlot(l)][i] = label;
    }
  }
  // BuildFieldList needs the loaded fields and fieldCounts, and FindLabelFieldPosition runs only
  // once the listed order exists.
  GLOG_CHECK(BuildFieldList(d));
  GLOG_CHECK(FindLabelFieldPosition(d, currentLanguage));
  // The current field goes back to the first listed position, while the item window's current
  // field starts at the label's listed position.
  currentFields[i] = 0;
  if (state) state->itemWindows[i].currentField = labelPositions[i];
  return STATUS_OK;
}

// Listed positions 0..n-1 hold the passing field numbers in ascending order, and the rest hold -1.
// Example: four fields of which 1 and 3 pass give {1, 3, -1, -1} with n = 2.
Status GViewModelImpl::BuildFieldList(std::int32_t d) {
  const std::size_t i = KvAt(d);
  std::vector<std::int32_t>& listed = listedFields[i];
  listed.assign(KvAt(fieldCounts[i]), -1);
  std::int32_t n = 0;
  for (std::int32_t f = 0; f < fieldCounts[i]; ++f) {
    bool passes = false;
    GLOG_CHECK(IsFieldListable(d, f, currentLanguage, &passes));
    if (passes) listed[KvAt(n++)] = f;
  }
  // When fields exist but none passes, field 0 is listed and unhidden so the list is never empty.
  if (n == 0 && fieldCounts[i] > 0) {
    // A dimension always lists at least its code field.
    listed[0] = 0;
    n = 1;
    GLOG_CHECK(fields[i][0]->SetHidden(false, false));
  }
  listedCounts[i] = n;
  // Clamps the current position into the new list: current 5 with n = 2 becomes 1, and n = 0 gives
  // 0.
  if (currentFields[i] >= n) currentFields[i] = std::max(0, n - 1);
  RefreshItemWindowFields(d);
  return STATUS_OK;
}

Status GViewModelImpl::FieldName(std::int32_t d, std::int32_t field, std::string* name) const {
  const auto& list = fields[KvAt(d)];
  if (field < 0 || KvAt(field) >= list.size()) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(list[KvAt(field)]->GetName(name));
  return STATUS_OK;
}

// Maps a listed position to a field number. Positions outside 0..listedCounts-1 give
// KVIEW_BAD_LISTED_FIELD.
Status GViewModelImpl::GetListedFieldNumber(std::int32_t d, std::int32_t listedPosition, std::int32_t* field) const {
  const std::size_t i = KvAt(d);
  if (listedPosition < 0 || listedPosition >= listedCounts[i]) return GLOG_TRACE(KVIEW_BAD_LISTED_FIELD);
  *field = listedFields[i][KvAt(listedPosition)];
  return STATUS_OK;
}

// Finds the listed position of the first listed field whose name matches exactly. With labelOnly,
// same-named fields that are not labels are skipped. *position is left untouched when nothing is
// found.
Status GViewModelImpl::FindListedFieldByName(std::int32_t d, std::string_view name, bool labelOnly,
                                             std::int32_t* position, bool* found) const {
  const std::size_t i = KvAt(d);
  *found = false;
  for (std::int32_t p = 0; p < listedCounts[i]; ++p) {
    const GDimField& field = *fields[i][KvAt(listedFields[i][KvAt(p)])];
    std::string fieldName;
    GLOG_CHECK(field.GetName(&fieldName));
    if (fieldName != name) continue;
    if (labelOnly) {
      bool label = false;
      GLOG_CHECK(field.IsLabel(&label));
      if (!label) continue;
    }
    *position = p;
    *found = true;
    return STATUS_OK;
  }
  return STATUS_OK;
}

// Counts over every field of d, judged for currentLanguage.
Status GViewModelImpl::CountItemFields(std::int32_t d, const KvFilter& filter, std::int32_t* count) const {
  const std::size_t i = KvAt(d);
  std::int32_t n = 0;
  for (const auto& field : fields[i]) {
    bool passes = false;
    GLOG_CHECK(PassesFilter(*field, currentLanguage, filter, &passes));
    if (passes) ++n;
  }
  *count = n;
  return STATUS_OK;
}

// n is zero-based, and seen grows only for passing fields because && stops before seen++
// otherwise. Example: passing fields 0, 2 and 5 with n = 1 give 2. Fewer than n + 1 passing fields
// gives STATUS_FAILURE.
Status GViewModelImpl::GetNthItemField(std::int32_t d, std::int32_t n, const KvFilter& filter,
                                       std::int32_t* field) const {
  const std::size_t i = KvAt(d);
  std::int32_t seen = 0;
  for (std::int32_t f = 0; f < fieldCounts[i]; ++f) {
    bool passes = false;
    GLOG_CHECK(PassesFilter(*fields[i][KvAt(f)], currentLanguage, filter, &passes));
    if (passes && seen++ == n) {
      *field = f;
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_FAILURE);
}

// A passing field matches when its count among passing fields or its own number equals n. The scan
// goes on, so the last match wins: with passing fields 0, 2 and 3 and n = 2, field 2 matches by
// number, then field 3 by count, and 3 is returned.
Status GViewModelImpl::GetNthFieldIndex(std::int32_t d, std::int32_t n, LanguageNumber language,
                                        const KvFilter& filter, std::int32_t* field, bool* found) const {
  const std::size_t i = KvAt(d);
  *found = false;
  std::int32_t counter = 0;
  for (std::int32_t f = 0; f < fieldCounts[i]; ++f) {
    bool passes = false;
    GLOG_CHECK(PassesFilter(*fields[i][KvAt(f)], language, filter, &passes));
    if (!passes) continue;
    if (counter == n || f == n) {
      *field = f;
      *found = true;
    }
    ++counter;
  }
  return STATUS_OK;
}

// A name stays empty when its listed position is at or past listedCounts.
Status GViewModelImpl::ChosenFieldNames(std::int32_t d, std::string* label, std::string* current) const {
  const std::size_t i = KvAt(d);
  label->clear();
  current->clear();
  if (labelPositions[i] < listedCounts[i]) GLOG_CHECK(FieldName(d, listedFields[i][KvAt(labelPositions[i])], label));
  if (currentFields[i] < listedCounts[i]) GLOG_CHECK(FieldName(d, listedFields[i][KvAt(currentFields[i])], current));
  return STATUS_OK;
}

// Reloads d's fields from the table but keeps the view's choices by field name: hidden flags,
// widths, each language's label field, the current field and the label position.
Status GViewModelImpl::RelistFields(std::int32_t d) {
  const std::size_t i = KvAt(d);
  std::string labelName;
  std::string currentName;
  GLOG_CHECK(ChosenFieldNames(d, &labelName, &currentName));
  const std::int32_t oldLabel = labelPositions[i];
  const std::int32_t oldCurrent = currentFields[i];
  struct Snapshot {
    std::string name;
    bool hidden;
    std::uint32_t width;
  };
  // Snapshots are matched by name after the reload; find_if takes the first snapshot of a given
  // name.
  std::vector<Snapshot> snaps;
  for (const auto& field : fields[i]) {
    Snapshot s{};
    GLOG_CHECK(field->GetName(&s.name));
    GLOG_CHECK(field->IsHidden(&s.hidden));
    GLOG_CHECK(field->GetWidth(&s.width));
    snaps.push_back(std::move(s));
  }
  // The reload takes the table's label fields; the view's own choice of each language's label
  // field (one that stood in for a hidden label field, say) is kept by name.
  std::array<std::string, KVIEW_LANGUAGE_SLOTS> labelNames;
  for (std::size_t slot = 0; slot < labelNames.size(); ++slot) {
    const std::int32_t label = labelFields[slot][i];
    if (label >= 0 && label < fieldCounts[i]) GLOG_CHECK(FieldName(d, label, &labelNames[slot]));
  }
  // The reload resets the label slots from the table and builds the list from reloaded hidden
  // flags, which is why both are restored afterwards.
  GLOG_CHECK(LoadItemFields(d));
  for (std::int32_t f = 0; f < fieldCounts[i]; ++f) {
    std::string name;
    GLOG_CHECK(fields[i][KvAt(f)]->GetName(&name));
    for (std::size_t slot = 0; slot < labelNames.size(); ++slot)
      if (labelNames[slot] == name) labelFields[slot][i] = f;
    const auto s = std::find_if(snaps.begin(), snaps.end(), [&](const Snapshot& e) { return e.name == name; });
    if (s == snaps.end()) continue;
    GLOG_CHECK(fields[i][KvAt(f)]->SetHidden(s->hidden, false));
    GLOG_CHECK(fields[i][KvAt(f)]->SetWidth(s->width, true));
  }
  // The list is rebuilt again because the restored hidden flags change which fields pass.
  GLOG_CHECK(BuildFieldList(d));
  const std::int32_t last = std::max(0, listedCounts[i] - 1);
  std::int32_t position = 0;
  bool found = false;
  GLOG_CHECK(FindListedFieldByName(d, currentName, false, &position, &found));
  // A vanished name falls back to the old position clamped to the last listed one: old 4 with
  // three listed fields gives 2.
  currentFields[i] = found ? position : std::min(oldCurrent, last);
  GLOG_CHECK(FindListedFieldByName(d, labelName, false, &position, &found));
  labelPositions[i] = found ? position : std::min(oldLabel, last);
  return STATUS_OK;
}

// Keeps the current field and the current language's label by name across a list rebuild. Either
// one falls back to position 0 when its name is no longer listed, and the label must still be a
// label field.
Status GViewModelImpl::RebuildFieldList(std::int32_t d) {
  const std::size_t i = KvAt(d);
  std::string currentName;
  bool currentFound = currentFields[i] < listedCounts[i] && listedFields[i][KvAt(currentFields[i])] >= 0;
  if (currentFound) GLOG_CHECK(FieldName(d, listedFields[i][KvAt(currentFields[i])], &currentName));
  std::int32_t label = 0;
  GLOG_CHECK(LabelFieldOf(d, currentLanguage, &label));
  std::string labelName;
  const bool labelFound = label >= 0 && label < fieldCounts[i];
  if (labelFound) GLOG_CHECK(FieldName(d, label, &labelName));
  GLOG_CHECK(BuildFieldList(d));
  std::int32_t position = 0;
  bool found = false;
  labelPositions[i] = 0;
  if (labelFound) {
    GLOG_CHECK(FindListedFieldByName(d, labelName, true, &position, &found));
    if (found) labelPositions[i] = position;
  }
  currentFields[i] = 0;
  if (currentFound) {
    GLOG_CHECK(FindListedFieldByName(d, currentName, false, &position, &found));
    if (found) currentFields[i] = position;
  }
  return STATUS_OK;
}

// Creates the field in the table, setting its language only when it is nonzero. It then appends
// one field object instead of reloading everything.
Status GViewModelImpl::AddItemField(std::int32_t d, std::string_view name, std::uint32_t type,
                                    LanguageNumber language, bool label, bool band, bool* listed) {
  const std::size_t i = KvAt(d);
  *listed = false;
  std::int32_t field = 0;
  GLOG_CHECK(GOrbis_AddField(table, d, name, static_cast<std::int32_t>(type), &field));
  if (language != 0) GLOG_CHECK(GOrbis_SetFieldLanguage(table, d, field, language));
  GLOG_CHECK(GOrbis_SetFieldLabel(table, d, field, label));
  GLOG_CHECK(GOrbis_SetBandField(table, d, field, band));
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetFieldCount(table, d, &count));
  // Goes on only when the new field is both the table's last field and the next number the view
  // expects.
  if (field != count - 1 || field != fieldCounts[i]) return GLOG_TRACE(STATUS_FAILURE);
  try {
    listedFields[i].resize(KvAt(count), -1);
    fields[i].push_back(std::make_unique<GDimField>());
  }
  GLOG_CATCH_ALL
  fieldCounts[i] = count;
  GLOG_CHECK(fields[i].back()->Load(table, d, field));
  bool passes = false;
  GLOG_CHECK(IsFieldListable(d, field, currentLanguage, &passes));
  // The new field has the highest number, so appending it at listedCounts keeps the listed order
  // ascending.
  if (passes) {
    listedFields[i][KvAt(listedCounts[i]++)] = field;
    *listed = true;
  }
  RefreshItemWindowFields(d);
  return STATUS_OK;
}

// Takes a listed position, not a field number. The full reload rebuilds every field number, list
// and label slot from the table.
Status GViewModelImpl::DeleteItemField(std::int32_t d, std::int32_t listedPosition) {
  std::int32_t field = 0;
  GLOG_CHECK(GetListedFieldNumber(d, listedPosition, &field));
  GLOG_CHECK(GOrbis_DeleteField(table, d, field));
  GLOG_CHECK(LoadItemFields(d));
  return STATUS_OK;
}

// Calls callback for each passing field in field-number order until it sets *stop. Hidden flags
// are read before and after each call, so hiddenChanged tells the caller whether the listed set
// may now differ.
Status GViewModelImpl::ScanItemFields(std::int32_t d, KviewFieldCallback callback, void* context, bool* stop,
                                      const KvFilter& filter, bool* hiddenChanged) {
  const std::size_t i = KvAt(d);
  *stop = false;
  *hiddenChanged = false;
  for (std::int32_t f = 0; f < fieldCounts[i] && !*stop; ++f) {
    GDimField& field = *fields[i][KvAt(f)];
    bool passes = false;
    GLOG_CHECK(PassesFilter(field, currentLanguage, filter, &passes));
    if (!passes) continue;
    bool before = false;
    bool after = false;
    GLOG_CHECK(field.IsHidden(&before));
    GLOG_CHECK(callback(&field, context, stop));
    GLOG_CHECK(field.IsHidden(&after));
    if (before != after) *hiddenChanged = true;
  }
  return STATUS_OK;
}

// The table's lookup resolves the name. The field must be a label tied to language or to no
// language. The label position is recomputed only for the current language.
Status GViewModelImpl::SetLabelFieldByName(std::int32_t d, LanguageNumber language, std::string_view name) {
  std::int32_t field = 0;
  GLOG_CHECK(GOrbis_FindFieldByName(table, d, name, &field));
  const auto& list = fields[KvAt(d)];
  if (field < 0 || KvAt(field) >= list.size()) return GLOG_TRACE(STATUS_FAILURE);
  LanguageNumber tied = 0;
  bool label = false;
  GLOG_CHECK(list[KvAt(field)]->GetLanguage(&tied));
  GLOG_CHECK(list[KvAt(field)]->IsLabel(&label));
  if ((tied != 0 && tied != language) || !label) return GLOG_TRACE(STATUS_FAILURE);
  labelFields[KvLanguageSlot(language)][KvAt(d)] = field;
  if (language == currentLanguage) GLOG_CHECK(FindLabelFieldPosition(d, currentLanguage));
  return STATUS_OK;
}

// Replaces any language's label field that is hidden with the first field, in field-number order,
// that passes the given filter for that language and is tied to it or to none. With no languages,
// language 0 is checked.
Status GViewModelImpl::FixHiddenLabelFields(std::int32_t d) {
  const std::size_t i = KvAt(d);
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(KvEngine_GetLanguages(table, &languages));
  if (languages.empty()) languages.push_back(0);
  for (const LanguageNumber l : languages) {
    const std::int32_t label = labelFields[KvLanguageSlot(l)][i];
    if (label < 0 || label >= fieldCounts[i]) continue;
    bool hidden = false;
    GLOG_CHECK(fields[i][KvAt(label)]->IsHidden(&hidden));
    if (!hidden) continue;
    bool replaced = false;
    for (std::int32_t f = 0; f < fieldCounts[i] && !replaced; ++f) {
      const GDimField& field = *fields[i][KvAt(f)];
      bool passes = false;
      GLOG_CHECK(PassesFilter(field, l, KvFilter{false, false, true}, &passes));
      LanguageNumber tied = 0;
      GLOG_CHECK(field.GetLanguage(&tied));
      if (!passes || (tied != 0 && tied != l)) continue;
      std::string name;
      GLOG_CHECK(field.GetName(&name));
      GLOG_CHECK(SetLabelFieldByName(d, l, name));
      replaced = true;
    }
    // One language left without a replacement fails the whole call; earlier languages keep their
    // new label.
    if (!replaced) return GLOG_TRACE(STATUS_FAILURE);
  }
  return STATUS_OK;
}

// Steps from the label field to the next passing one, wrapping around. With n = 4 and label 2 it
// tries 3, 0, 1, then 2 itself. A label of -1 is clamped to start at 0, and when no field passes,
// field 0 is chosen.
Status GViewModelImpl::NextLabelField(std::int32_t d) {
  const std::size_t i = KvAt(d);
  const std::int32_t n = fieldCounts[i];
  if (n <= 0) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t& label = labelFields[KvLanguageSlot(currentLanguage)][i];
  const std::int32_t start = std::clamp(label, 0, n - 1);
  std::int32_t chosen = 0;
  for (std::int32_t step = 1; step <= n; ++step) {
    const std::int32_t f = (start + step) % n;
    bool passes = false;
    GLOG_CHECK(PassesFilter(*fields[i][KvAt(f)], currentLanguage, KvFilter{false, false, false}, &passes));
    if (passes) {
      chosen = f;
      break;
    }
  }
  label = chosen;
  GLOG_CHECK(FindLabelFieldPosition(d, currentLanguage));
  return STATUS_OK;
}

// Returns the label's listed position unless that position lists field 0. Then it returns the
// first other listed label field tied exactly to currentLanguage; fields of language 0 do not
// qualify, and with no such field the label position stands.
Status GViewModelImpl::GetTextLabelField(std::int32_t d, std::int32_t* out) const {
  const std::size_t i = KvAt(d);
  const std::int32_t position = labelPositions[i];
  *out = position;
  if (position >= listedCounts[i] || listedFields[i][KvAt(position)] != 0) return STATUS_OK;
  for (std::int32_t p = 0; p < listedCounts[i]; ++p) {
    const std::int32_t f = listedFields[i][KvAt(p)];
    if (f == 0) continue;
    LanguageNumber tied = 0;
    bool label = false;
    GLOG_CHECK(fields[i][KvAt(f)]->GetLanguage(&tied));
    GLOG_CHECK(fields[i][KvAt(f)]->IsLabel(&label));
    if (tied == currentLanguage && label) {
      *out = p;
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}

// When no field answers to n, nothing is written (a text must never land in a field nobody chose).
Status GViewModelImpl::SetVisibleItemFieldText(std::int32_t d, std::int32_t n, std::int32_t position,
                                               std::string_view text, const KvFilter& filter) {
  // n is resolved through GetNthFieldIndex, so the last match wins, and position through
  // GetVisibleItemIndex, before the table is written.
  std::int32_t field = 0;
  bool found = false;
  GLOG_CHECK(GetNthFieldIndex(d, n, currentLanguage, filter, &field, &found));
  if (!found) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t item = 0;
  GLOG_CHECK(GetVisibleItemIndex(d, position, &item));
  GLOG_CHECK(GOrbis_SetItemFieldText(table, d, field, item, text));
  return STATUS_OK;
}
