/*
 * The OK steps of the add-field and edit-field dialogs check the typed name and language against
 * the table and the view model, then write the field through the view model. Both refuse a blank
 * name, a name over GFIELD_MAX_NAME bytes, a leading '_' or a name the dimension already has, and
 * they read the language only when the table has languages. A refusal returns what
 * GLangm_MessageBoxCancel gives, before anything is written. Editing reaches the field through
 * GMarvix_EditNthField, which counts fields the way the view's filter does, and the field list is
 * then rebuilt.
 */
#include "Items/fieldlogic.h"

#include "Dimf/dimf.h"
#include "Ft/ft.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbislang.h"

namespace {

// The language a combo text names: 0 for text 923; 2 after text 931 for an unknown name.
Status LanguageOfText(const std::string& text, LanguageNumber interfaceLanguage, LanguageNumber* out) {
  std::string none;
  GLOG_CHECK(GLangm_GetText(GFIELD_TEXT_NO_LANGUAGE, &none));
  if (text == none) {
    *out = LanguageNumber{};
    return STATUS_OK;
  }
  // An unknown name gives the message box's status, so the caller stops before writing anything.
  if (GLang_FromName(text.c_str(), interfaceLanguage, out) != STATUS_OK)
    return GLangm_MessageBoxCancel(1, GFIELD_TEXT_UNKNOWN_LANGUAGE, text);
  return STATUS_OK;
}

// Any positive language count counts; with none, fields are added and edited without a language.
Status TableHasLanguages(TableHandle table, bool* out) {
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetLanguageCount(table, &count));
  *out = count > 0;
  return STATUS_OK;
}

// A field is found by its name: an empty name, or one of blanks only, names nothing.
bool IsBlankName(const std::string& name) { return name.find_first_not_of(' ') == std::string::npos; }

}  // namespace

// Checks run in order: blank, length, underscore, existing name, type, language. For example, "
// " is blank, a 17-byte name is too long, and "_x" is refused for its underscore.
Status GMarvix_AddFieldOk(GViewModel& vm, const GAddFieldRequest& r, LanguageNumber interfaceLanguage, bool* listed) {
  *listed = false;
  std::int32_t d = 0;
  GLOG_CHECK(vm.GetCurrentDimension(&d));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm.GetTableHandle(&table));
  if (IsBlankName(r.name)) return GLangm_MessageBoxCancel(1, GFIELD_TEXT_NO_NAME);
  if (r.name.size() > GFIELD_MAX_NAME) return GLangm_MessageBoxCancel(1, GFIELD_TEXT_TOO_LONG, r.name);
  if (!r.name.empty() && r.name[0] == '_') return GLangm_MessageBoxCancel(1, GFIELD_TEXT_UNDERSCORE, r.name);
  bool exists = false;
  GLOG_CHECK(GOrbis_HasField(table, d, r.name, &exists));
  if (exists) return GLangm_MessageBoxCancel(1, GFIELD_TEXT_NAME_IN_USE, r.name);
  // No type chosen is a traced failure, not a message for the user.
  if (r.typeName.empty()) return GLOG_TRACE(STATUS_FAILURE);
  LanguageNumber language{};
  bool languages = false;
  GLOG_CHECK(TableHasLanguages(table, &languages));
  // Without languages in the table, the language stays value-initialized and the combo text is
  // never read.
  if (languages) {
    const Status st = LanguageOfText(r.languageText, interfaceLanguage, &language);
    if (st != STATUS_OK) return st;
  }
  std::int32_t type = 0;
  GLOG_CHECK(GFt_GetTypeFromName(r.typeName, &type, interfaceLanguage));
  GLOG_CHECK(vm.AddItemField(d, r.name, static_cast<std::uint32_t>(type), language, r.label, false, listed));
  // The field is added either way; a field the view does not list only earns an informational
  // message, and the status stays OK.
  if (!*listed) {
    std::string languageName = r.languageText;
    (void)GLangm_MessageBox(0, GFIELD_TEXT_NOT_LISTED, r.name, languageName);
  }
  return STATUS_OK;
}

Status GMarvix_EditFieldOk(GViewModel& vm, std::int32_t d, std::int32_t position, const GFieldFilter& filter,
                           const GEditFieldRequest& r, LanguageNumber interfaceLanguage) {
  GDimField field;
  GLOG_CHECK(vm.GetNthItemField(d, position, &field, filter.hidden, filter.notLabel, filter.otherLanguages));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(field.GetTable(&table));
  std::string own;
  GLOG_CHECK(field.GetName(&own));
  std::uint32_t type = 0;
  GLOG_CHECK(field.GetType(&type));
  // For code and date fields the language text is not parsed.
  const bool fixed = type == ORBIS_FIELD_CODE || type == ORBIS_FIELD_DATE;

  // Every check first: nothing is written while the dialog stays open.
  if (IsBlankName(r.name)) return GLangm_MessageBoxCancel(1, GFIELD_TEXT_NO_NAME);
  if (r.name.size() > GFIELD_MAX_NAME) return GLangm_MessageBoxCancel(1, GFIELD_TEXT_TOO_LONG, r.name);
  bool exists = false;
  GLOG_CHECK(GOrbis_HasField(table, d, r.name, &exists));
  // Keeping the field's own name passes this check; only another field's name is refused.
  if (exists && r.name != own) return GLangm_MessageBoxCancel(1, GFIELD_TEXT_NAME_IN_USE, r.name);
  if (!r.name.empty() && r.name[0] == '_') return GLangm_MessageBoxCancel(1, GFIELD_TEXT_UNDERSCORE, r.name);
  bool languages = false;
  GLOG_CHECK(TableHasLanguages(table, &languages));
  LanguageNumber language{};
  if (languages) {
    // With languages and no combo entry selected, this is a traced failure rather than a message.
    if (!r.languageSelected) return GLOG_TRACE(STATUS_FAILURE);
    if (!fixed) {
      const Status st = LanguageOfText(r.languageText, interfaceLanguage, &language);
      if (st != STATUS_OK) return st;
    }
  }
  std::int32_t labelField = -1;
  GLOG_CHECK(vm.GetLabelField(d, &labelField));
  // Clearing the label flag on the dimension's label field is refused with message kind 3.
  if (!r.label && labelField == position) return GLangm_MessageBoxCancel(3, GFIELD_TEXT_LABEL_FIELD);

  // The changes go to the view model's copy of the field; rebuilding the list afterwards makes the
  // view show the new name.
  GLOG_CHECK(GMarvix_EditNthField(vm, d, position, filter, [&](GDimField& own) {
    GLOG_CHECK(own.SetName(r.name));
    GLOG_CHECK(own.SetLabel(r.label));
    if (languages) GLOG_CHECK(own.SetLanguage(language));
    return STATUS_OK;
  }));
  GLOG_CHECK(vm.RebuildFieldList(d));
  return STATUS_OK;
}

// The walk state travels through the void* context; each field the filter lets through raises the
// index. For n = 2, fields 0 and 1 are passed over, and the third runs change, stops the walk and
// hands back change's status.
Status GMarvix_EditNthField(GViewModel& vm, std::int32_t d, std::int32_t n, const GFieldFilter& filter,
                            const std::function<Status(GDimField&)>& change) {
  struct Walk {
    std::int32_t target;
    std::int32_t index = 0;
    bool found = false;
    const std::function<Status(GDimField&)>* change;
  } walk{n, 0, false, &change};
  bool stop = false;
  GLOG_CHECK(vm.EditItemFields(
      d,
      [](GDimField* field, void* context, bool* stopWalk) -> Status {
        auto* w = static_cast<Walk*>(context);
        if (w->index++ != w->target) return STATUS_OK;
        w->found = true;
        *stopWalk = true;
        return (*w->change)(*field);
      },
      &walk, &stop, filter.hidden, filter.notLabel, filter.otherLanguages));
  if (!walk.found) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}
