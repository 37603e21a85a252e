/*
 * Carries out the save-extract steps that need no window. GKutil_FindViewOfExtract and
 * GKutil_ProposeExtractName read a view's definition through GKview_WithBuildDefinition callbacks.
 * GKutil_SaveExtract borrows the definition directly and hands it back through a guard. A save
 * runs in order: the definition checks, the language choice, the source-field list, the caller's
 * dialog, then one writer picked by file kind.
 */
#include "Kutil/saveext.h"

#include "Bld/bldsubset.h"
#include "Blddef/blddef.h"
#include "Export/expextract.h"
#include "Fnutil/fnutil.h"
#include "Kview/kview.h"
#include "Kview/kvlend.h"
#include "Langm/langm.h"
#include "Lngdat/lngdat.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Prefs/prefs.h"
#include "Srcfld/srcfld.h"
#include "memarr.h"

Status GKutil_FindViewOfExtract(const std::vector<GViewModel*>& views, const std::string& path, bool* found) {
  if (found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  // Null views, views without a definition and non-extract definitions are skipped, and the first
  // match ends the search.
  for (GViewModel* vm : views) {
    bool has = false;
    if (vm != nullptr) GLOG_CHECK(vm->HasBuildDefinition(&has));
    if (!has) continue;
    GLOG_CHECK(GKview_WithBuildDefinition(vm, [&](GBuildDefinition* definition) -> Status {
      if (definition->GetKind() != GBLDDEF_EXTRACT) return STATUS_OK;
      std::string own;
      GLOG_CHECK(definition->GetFilePath(&own));
      return GNfile_IsSameFile(path, own, found);
    }));
    if (*found) return STATUS_OK;
  }
  return STATUS_OK;
}

Status GKutil_SaveExtract(GViewModel* vm, const std::string& path, FileKind kind, const std::string& dataPath,
                          GJobStatusBase* job, const GExtractFieldDialog& fieldDialog, bool* namesChanged) {
  if (vm == nullptr || namesChanged == nullptr || !fieldDialog) return GLOG_TRACE(STATUS_NULL_POINTER);
  *namesChanged = false;
  bool has = false;
  GLOG_CHECK(vm->HasBuildDefinition(&has));
  if (!has) return GLOG_TRACE(STATUS_FAILURE);
  GBuildDefinition* definition = nullptr;
  GLOG_CHECK(vm->GetBuildDefinition(&definition));
  // The definition is lent for this call only.
  struct Lent {
    GViewModel* vm;
    GBuildDefinition** definition;
    // The guard is built right after GetBuildDefinition, so every later return releases the
    // definition, including refusals and a cancelled dialog.
    ~Lent() { (void)vm->ReleaseBuildDefinition(definition); }
  } lent{vm, &definition};
  if (definition->GetKind() != GBLDDEF_EXTRACT) return GLOG_TRACE(STATUS_FAILURE);
  if (kind == FILEKIND_EXTRACT) {
    // The view would go on with a definition its file no longer holds, and a failed save would
    // take the file away.
    std::string own;
    GLOG_CHECK(definition->GetFilePath(&own));
    bool same = false;
    GLOG_CHECK(GNfile_IsSameFile(path, own, &same));
    if (same) return GLOG_TRACE(GLangm_SetErrorText(GKUTIL_TEXT_SAVE_OVER_OWN, STATUS_FAILURE, path));
  }

  LanguageNumber tableLanguage = 0, interfaceLanguage = 0, language = 0;
  GLOG_CHECK(vm->GetCurrentLanguage(&tableLanguage));
  GLOG_CHECK(GLangm_GetLanguage(&interfaceLanguage));
  GMultiLangText* store = nullptr;
  GLOG_CHECK(definition->GetTextStore(&store));
  MemArray<LanguageNumber> preferences;
  // The table language comes first and the interface language second. A store with no languages
  // leaves the table language, which only the text writers receive.
  GLOG_CHECK(preferences.Append(&tableLanguage));
  GLOG_CHECK(preferences.Append(&interfaceLanguage));
  std::int32_t count = 0;
  GLOG_CHECK(store->GetLanguageCount(&count));
  language = tableLanguage;
  if (count > 0) GLOG_CHECK(store->GetPreferredLanguage(&preferences, &language));

  GAllSourceFields fields;
  GLOG_CHECK(fields.AttachEx(definition, tableLanguage, interfaceLanguage, GSRCFLD_CODE_FILE_TEXTS));
  bool check = false;
  // The dialog starts from whether the definition has a record constraint, and the answer it gives
  // back goes to the writer.
  GLOG_CHECK(definition->HasRecordConstraint(&check));
  bool sort = false;
  GLOG_CHECK(GPrefs_GetSortQxx(&sort));
  std::vector<std::int32_t> chosen;
  {
    const Status st = fieldDialog(&fields, sort, &check, &chosen);
    // Cancel is returned without GLOG_TRACE, while other dialog failures are traced.
    if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  }
  if (chosen.empty()) return STATUS_OK;

  Status st = STATUS_OK;
  bool cut = false;
  switch (kind) {
    case FILEKIND_EXTRACT:
      st = GBld_SaveExtractSubset(job, definition, path, &fields, chosen, check, &cut);
      break;
    case FILEKIND_TEXT:
      st = ExportTextExtract(path, &fields, chosen, definition, check, language, job);
      break;
    case FILEKIND_DBASE:
      // Only the dBASE writer can set namesChanged; for every other kind it stays false.
      st = ExportDbfExtract(path, &fields, chosen, definition, check, language, job, namesChanged);
      break;
    case FILEKIND_SAS:
      st = ExportSasExtract(path, dataPath, &fields, chosen, definition, check, language, job);
      break;
    case FILEKIND_SPSS:
      st = ExportSpssExtract(path, dataPath, &fields, chosen, definition, check, language, job);
      break;
    // An unknown kind fails only after the dialog has run.
    default:
      st = STATUS_FAILURE;
  }
  if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  return st;
}

Status GKutil_ProposeExtractName(GViewModel* vm, std::string* proposed) {
  if (vm == nullptr || proposed == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  proposed->clear();
  bool has = false;
  GLOG_CHECK(vm->HasBuildDefinition(&has));
  // Without a definition, or with a non-extract one, proposed stays empty.
  if (!has) return STATUS_OK;
  std::string own;
  GLOG_CHECK(GKview_WithBuildDefinition(vm, [&](GBuildDefinition* definition) -> Status {
    if (definition->GetKind() == GBLDDEF_EXTRACT) GLOG_CHECK(definition->GetFilePath(&own));
    return STATUS_OK;
  }));
  if (own.empty()) return STATUS_OK;
  std::string folder, base;
  GLOG_CHECK(GFnutil_GetFolder(own, &folder));
  GLOG_CHECK(GFnutil_GetBaseName(own, &base));
  // Each number from 1 to 9999 gets the extract extension before the existence check, so a
  // same-named file of another kind never blocks it.
  for (int number = 1; number < 10000; ++number) {
    std::string candidate = folder + base + std::to_string(number);
    GLOG_CHECK(GFnutil_SetExtensionForKind(&candidate, FILEKIND_EXTRACT));
    bool exists = false;
    GLOG_CHECK(GNfile_Exists(candidate, &exists));
    if (!exists) {
      *proposed = candidate;
      return STATUS_OK;
    }
  }
  // Every numbered name is taken: the folder alone is proposed.
  *proposed = folder;
  return STATUS_OK;
}
