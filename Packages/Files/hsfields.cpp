/*
 * Keeps a copy of the hidden flags of one dimension's item fields, writes such flags back to the
 * view model by field name, and checks that each language of the table keeps a visible field and a
 * visible label field. GFieldVisibilityList::Build scans the fields into name/flag entries. The
 * Get and Set methods work on those entries only, and Apply pushes them back through
 * EditItemFields. GMarvix_ApplyFieldVisibility runs these for the dialog's OK: it sets the entries
 * from the user's choice, applies them, runs the language check, and only after a passed check
 * rebuilds the field list.
 */
#include "Files/hsfields.h"

#include <array>

#include "Dimf/dimf.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbislang.h"

namespace {

// Context passed through the void pointer of ScanItemFields to CollectField; out receives one
// (name, hidden) pair per scanned field, in scan order.
struct Collect {
  std::vector<std::pair<std::string, bool>>* out;
};

Status CollectField(GDimField* field, void* context, bool*) {
  std::string name;
  bool hidden = false;
  GLOG_CHECK(field->GetName(&name));
  GLOG_CHECK(field->IsHidden(&hidden));
  static_cast<Collect*>(context)->out->emplace_back(name, hidden);
  return STATUS_OK;
}

struct ApplyFlags {
  const std::vector<std::pair<std::string, bool>>* flags;
};

// Looks the field up by name in the flag list. The first matching pair wins, and a field with no
// pair keeps its current flag.
Status ApplyField(GDimField* field, void* context, bool*) {
  std::string name;
  GLOG_CHECK(field->GetName(&name));
  for (const auto& [n, hidden] : *static_cast<ApplyFlags*>(context)->flags) {
    if (n == name) {
      GLOG_CHECK(field->SetHidden(hidden, false));
      break;
    }
  }
  return STATUS_OK;
}

Status ApplyAll(GViewModel* model, std::int32_t dimension, const std::vector<std::pair<std::string, bool>>& flags) {
  ApplyFlags apply{&flags};
  bool stop = false;
  GLOG_CHECK(model->EditItemFields(dimension, ApplyField, &apply, &stop, true, true, true));
  return STATUS_OK;
}

// Appends each language the table reports, in the order GOrbis_ForEachLanguage gives them.
Status CollectLanguage(LanguageNumber language, void* user, bool*) {
  static_cast<std::vector<LanguageNumber>*>(user)->push_back(language);
  return STATUS_OK;
}

// Tallies indexed by language number 0 to 12: fields counts each scanned field of that language,
// labels counts those among them that are labels.
struct Counts {
  std::array<int, 13> fields{};
  std::array<int, 13> labels{};
};

Status CountField(GDimField* field, void* context, bool*) {
  auto* counts = static_cast<Counts*>(context);
  LanguageNumber language = 0;
  bool label = false;
  GLOG_CHECK(field->GetLanguage(&language));
  GLOG_CHECK(field->IsLabel(&label));
  // Any language outside 0..12 would index past the 13 slots, so the whole count fails.
  if (language < 0 || language > 12) return GLOG_TRACE(STATUS_FAILURE);
  auto add = [&](int slot) {
    ++counts->fields[static_cast<std::size_t>(slot)];
    if (label) ++counts->labels[static_cast<std::size_t>(slot)];
  };
  // A field without a language (0) counts for every language. For example, a label field of
  // language 0 adds one to fields and to labels in all 13 slots, while a field of language 3 adds
  // only to slot 3.
  if (language == 0) {
    for (int slot = 0; slot <= 12; ++slot) add(slot);
  } else {
    add(language);
  }
  return STATUS_OK;
}

}  // namespace

// The count and the scan use the same flags, so a scan that yields a different number of fields is
// a failure. model_, dimension_ and entries_ change only after that check, so a failed Build
// leaves the previous list intact.
Status GFieldVisibilityList::Build(GViewModel* model, std::int32_t dimension) {
  if (model == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t count = 0;
  GLOG_CHECK(model->CountItemFields(dimension, &count, true, true, false));
  std::vector<std::pair<std::string, bool>> found;
  try {
    found.reserve(static_cast<std::size_t>(std::max(0, count)));
  }
  GLOG_CATCH_ALL
  Collect collect{&found};
  bool stop = false;
  GLOG_CHECK(model->ScanItemFields(dimension, CollectField, &collect, &stop, true, true, false));
  if (static_cast<std::int32_t>(found.size()) != count) return GLOG_TRACE(STATUS_FAILURE);
  model_ = model;
  dimension_ = dimension;
  entries_.clear();
  for (const auto& [name, hidden] : found) entries_.push_back(Entry{name, hidden});
  return STATUS_OK;
}

Status GFieldVisibilityList::Apply() {
  if (model_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::vector<std::pair<std::string, bool>> flags;
  for (const Entry& e : entries_) flags.emplace_back(e.name, e.hidden);
  GLOG_CHECK(ApplyAll(model_, dimension_, flags));
  return STATUS_OK;
}

Status GFieldVisibilityList::GetCount(int* count) const {
  // An empty list is an error, so a dimension whose scan found no fields makes the dialog's
  // InitStep fail.
  if (entries_.empty()) return GLOG_TRACE(STATUS_FAILURE);
  *count = static_cast<int>(entries_.size());
  return STATUS_OK;
}

Status GFieldVisibilityList::GetName(int index, std::string* name) const {
  if (entries_.empty() || index < 0 || index >= static_cast<int>(entries_.size())) return GLOG_TRACE(STATUS_FAILURE);
  *name = entries_[static_cast<std::size_t>(index)].name;
  return STATUS_OK;
}

Status GFieldVisibilityList::IsShown(int index, bool* shown) const {
  if (entries_.empty() || index < 0 || index >= static_cast<int>(entries_.size())) return GLOG_TRACE(STATUS_FAILURE);
  *shown = !entries_[static_cast<std::size_t>(index)].hidden;
  return STATUS_OK;
}

// Changes only the entry; the view model sees nothing until Apply.
Status GFieldVisibilityList::SetShown(int index, bool shown) {
  if (entries_.empty() || index < 0 || index >= static_cast<int>(entries_.size())) return GLOG_TRACE(STATUS_FAILURE);
  entries_[static_cast<std::size_t>(index)].hidden = !shown;
  return STATUS_OK;
}

Status GMarvix_CheckFieldLanguages(GViewModel* model, std::int32_t dimension) {
  if (model == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(model->GetTableHandle(&table));
  std::vector<LanguageNumber> languages;
  bool stop = false;
  GLOG_CHECK(GOrbis_ForEachLanguage(table, CollectLanguage, &languages, &stop));
  // Counts has 13 slots, so a table with more than 12 languages is refused before any indexing.
  if (languages.size() > 12) return GLOG_TRACE(STATUS_FAILURE);
  Counts counts;
  GLOG_CHECK(model->ScanItemFields(dimension, CountField, &counts, &stop, false, true, true));
  // Every language is checked for a visible field before any is checked for a label field, so a
  // choice failing both shows only the field message.
  for (const LanguageNumber l : languages) {
    if (counts.fields[static_cast<std::size_t>(l)] == 0)
      return GLangm_MessageBoxCancel(3, HSF_TEXT_LANGUAGE_WITHOUT_FIELD);
  }
  for (const LanguageNumber l : languages) {
    if (counts.labels[static_cast<std::size_t>(l)] == 0)
      return GLangm_MessageBoxCancel(3, HSF_TEXT_LANGUAGE_WITHOUT_LABEL);
  }
  return STATUS_OK;
}

Status GMarvix_ApplyFieldVisibility(GViewModel* model, std::int32_t dimension, GFieldVisibilityList* working,
                                    const std::vector<bool>& shown) {
  if (model == nullptr || working == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  int count = 0;
  GLOG_CHECK(working->GetCount(&count));
  // An empty or all-false choice is refused before any entry or flag is changed.
  if (std::find(shown.begin(), shown.end(), true) == shown.end())
    return GLangm_MessageBoxCancel(3, HSF_TEXT_NOTHING_CHOSEN);
  // Entries past the end of shown become hidden. For example, 5 entries with shown = {true, false}
  // leave only entry 0 shown.
  for (int i = 0; i < count; ++i)
    GLOG_CHECK(working->SetShown(i, static_cast<std::size_t>(i) < shown.size() && shown[static_cast<std::size_t>(i)]));
  GLOG_CHECK(working->Apply());
  // The flags are already applied when the check runs. A refusal returns its status without
  // rebuilding, and undoing the flags is left to the caller; the dialog's Cancel reapplies its
  // saved list.
  const Status check = GMarvix_CheckFieldLanguages(model, dimension);
  if (check != STATUS_OK) return check;
  GLOG_CHECK(model->RebuildFieldList(dimension));
  GLOG_CHECK(model->FixHiddenLabelFields(dimension));
  return STATUS_OK;
}
