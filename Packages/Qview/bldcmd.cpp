/*
 * Implements the builder commands of the table and query views: recoding, banding and deriving a
 * field, finding or deleting an element, and choosing the weight field. These commands are bound
 * to menu ids. Each command borrows the build definition of the view's table through
 * WithDefinition. The commands that add or delete a field first pass
 * GMarvix_SaveExtractDefinitionAs, which refuses a changed definition and offers a new path for a
 * read-only one. The transforms then run a dialog, write a work file under the application's job
 * status, add the field and write the definition at once. The builder bar's selected field is read
 * from and written to the document's table view, and the main frame is refreshed after a change.
 */
#include "Qview/bldcmd.h"

#include "Bld/bld.h"
#include "Bld/derive.h"
#include "Bld/reband.h"
#include "Bld/recode.h"
#include "Blddef/blddef.h"
#include "Derfld/derfld.h"
#include "Dt/dt.h"
#include "Flddlg/flddlg.h"
#include "Fnutil/fnkind.h"
#include "Kutil/kutil.h"
#include "Kview/kview.h"
#include "Kview/kvlend.h"
#include "Langm/langm.h"
#include "Ldqxx/ldqxx.h"
#include "Log/log.h"
#include "Files/catdlg.h"
#include "Shellutil/filedlg.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/marvixview.h"
#include "Marvix/viewmodel.h"
#include "Marvix/viewutil.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Parse/parse.h"
#include "Recdlg/recdlg.h"
#include "Wgtfld/wgtfld.h"

namespace {

// Null when the view or its view model is null.
GViewModel* ModelOf(GMarvixView* view) {
  return view != nullptr && view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr;
}

// The definition of the view's table lent to body, and given back whatever happens.
template <class F>
Status WithDefinition(GMarvixView* view, F&& body) {
  // The body gets the model too, because several commands need its language.
  GViewModel* vm = ModelOf(view);
  return GKview_WithBuildDefinition(vm, [&](GBuildDefinition* definition) { return body(vm, definition); });
}

// Shows the duplicate-name warning of the definition writer.
class SaveWarningSink : public Callback<std::string> {
 public:
  // Never asks to cancel. The status of the message box is what the visit returns.
  Status Visit(std::string* name, bool* cancel) override {
    *cancel = false;
    return GLangm_MessageBox(1, GBLDCMD_TEXT_DUPLICATE, *name);
  }
};

// The sink's warnings are shown while the definition is written; GMarvix_AddDerivedField writes
// without one.
Status SaveDefinition(GBuildDefinition* definition) {
  SaveWarningSink sink;
  GLOG_CHECK(GLdqxx_SaveDefinition(definition->GetExtractPath(), definition, &sink));
  return STATUS_OK;
}

// Does nothing when there is no main frame.
void RefreshFrame() {
  if (GMainFrame* frame = GMarvix_MainFrame()) {
    frame->Refresh();
  }
}

// The view language comes from the model. When the language module cannot give its language,
// English is the fallback, and the log is cleared so that failure is not left behind.
Status Languages(GViewModel* vm, LanguageNumber* view, LanguageNumber* fallback) {
  GLOG_CHECK(vm->GetCurrentLanguage(view));
  if (GLangm_GetLanguage(fallback) != STATUS_OK) {
    (void)GLog_Clear();
    *fallback = GLANG_ENGLISH;
  }
  return STATUS_OK;
}

// The view whose names the builder bar shows and sets: the document's table view, also when the
// command comes from the query view (which keeps only a copy from when it opened).
GMarvixView* BarView(GMarvixView* view) {
  // Falls back to the view itself when there is no document, the lookup fails, or no table view is
  // found.
  if (GMarvixDoc* doc = view->Document(); doc != nullptr) {
    GMarvixView* table = nullptr;
    bool found = false;
    if (doc->FindTableView(&table, &found) == STATUS_OK && found && table != nullptr) return table;
  }
  return view;
}

// The common start of recode and band: the cursor bound to the definition, the element selected
// in the builder bar preselected when the cursor offers it, else the first field it offers.
Status GMarvix_PrepareFieldCommand(GMarvixView* view, GViewModel* vm, GBuildDefinition* definition, GSourceFieldList* cursor) {
  // The save-as check runs first, so a definition that cannot be written stops the command before
  // the cursor is bound.
  GLOG_CHECK(GMarvix_SaveExtractDefinitionAs(view, definition));
  LanguageNumber language = 0, fallback = 0;
  GLOG_CHECK(Languages(vm, &language, &fallback));
  GLOG_CHECK(cursor->Attach(definition, language, fallback));
  std::int32_t index = 0;
  EntryKind kind = 0;
  bool found = false;
  bool selectable = false;
  const std::string& selected = BarView(view)->builderSourceField;
  // With no name, found stays false and the first offered field is chosen.
  if (!selected.empty()) GLOG_CHECK(definition->FindField(selected, &index, &kind, &found));
  // Only a source field can be preselected; other kinds of entry fall through to the first field.
  if (found && kind == GBLDDEF_SOURCE_FIELD) GLOG_CHECK(cursor->IsSelectable(index, &selectable));
  // Reset followed by Next yields the first field the cursor offers. When it offers none, the
  // command fails.
  if (!selectable) {
    GLOG_CHECK(cursor->Reset());
    bool more = false;
    std::string name;
    GLOG_CHECK(cursor->Next(&more, &index, &name));
    if (!more) return GLOG_TRACE(STATUS_FAILURE);
  }
  GLOG_CHECK(cursor->Select(index));
  return STATUS_OK;
}

// The selected source field's data file opened read-only, and the new field's work file named.
Status GMarvix_OpenSourceFieldTable(GBuildDefinition* definition, GSourceFieldList* cursor, const std::string& newName,
                       std::string* work, TableHandle* table) {
  bool selected = false;
  std::int32_t index = 0;
  GLOG_CHECK(cursor->GetSelection(&selected, &index));
  if (!selected) return GLOG_TRACE(STATUS_SRCFLD_NO_SELECTION);
  SourceFieldEntry* field = nullptr;
  GLOG_CHECK(definition->GetSourceField(index, &field));
  // The work file is named from the extract path and the new field's name.
  GLOG_CHECK(GBld_MakeWorkFileName(definition->GetExtractPath(), newName, work, false));
  // The caller must close the table, also on failure.
  GLOG_CHECK(GOrbis_OpenTable(field->codeFile, ORBIS_OPEN_READ_ONLY, table));
  return STATUS_OK;
}

// The new field from its data file, and the definition written at once.
Status GMarvix_AddTransformedField(GBuildDefinition* definition, const std::string& name, const std::string& work,
                           SourceDataType type) {
  // The definition is written right after the field is added.
  GLOG_CHECK(definition->AddFieldFromDataFile(name, work, definition->GetExtractPath(), type));
  GLOG_CHECK(SaveDefinition(definition));
  return STATUS_OK;
}

// band picks the numeric-field cursor and the band dialog; otherwise every field and the recode
// dialog are offered.
Status Transform(GMarvixView* view, bool band) {
  return WithDefinition(view, [&](GViewModel* vm, GBuildDefinition* definition) -> Status {
    GAllSourceFields all;
    GNumericSourceFields numeric;
    // cursor points at one of the two lists on this frame, so it is only valid inside the lambda.
    GSourceFieldList* cursor = band ? static_cast<GSourceFieldList*>(&numeric) : &all;
    GLOG_CHECK(GMarvix_PrepareFieldCommand(view, vm, definition, cursor));
    std::string name;
    RecodeTable recode;
    BandTable<Band> bands;
    int mode = GBLD_MODE_CODED;
    // A cancelled or failed dialog returns its status untraced, before any job begins.
    const Status chosen = band ? GBandlg_RunDialog(definition, &numeric, &name, &mode, &bands)
                               : GRecdlg_RunDialog(&all, &name, &recode);
    if (chosen != STATUS_OK) return chosen;
    std::string work;
    TableHandle source = ORBIS_NO_TABLE;
    GJobStatus& job = GMarvix_App().JobStatus();
    GLOG_CHECK(job.Begin(true));
    Status st = GMarvix_OpenSourceFieldTable(definition, cursor, name, &work, &source);
    if (st == STATUS_OK) {
      if (band) {
        // The band dialog's mode 2 gives a numeric band; any other mode gives a coded one.
        st = GBld_RebandTable(&job, source, work, name, definition->GetFormatCode(),
                              mode == 2 ? GBLD_MODE_NUMERIC : GBLD_MODE_CODED, &bands);
      } else {
        bool truncated = false;
        std::string definitionPath;
        st = definition->GetFilePath(&definitionPath);
        if (st == STATUS_OK)
          st = GBld_RecodeTable(&job, source, definitionPath, work, name, definition->GetFormatCode(),
                                GBLD_MODE_CODED, &recode, &truncated);
      }
    }
    // The table is closed whatever happened. A close failure is reported only when nothing failed
    // before it, and the job end below works the same way.
    if (source != ORBIS_NO_TABLE) {
      const Status closed = GOrbis_CloseTable(&source);
      if (st == STATUS_OK) st = closed;
    }
    const Status ended = job.End();
    if (st == STATUS_OK) st = ended;
    // A cancel is returned as is; any other failure is traced.
    if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
    // Mode 2 bands make a raw field; recodes and other bands make a coded one.
    GLOG_CHECK(GMarvix_AddTransformedField(definition, name, work, band && mode == 2 ? GDT_RAW : GDT_CODED));
    RefreshFrame();
    return STATUS_OK;
  });
}

// The derived field from its work file, and the definition written at once.
Status GMarvix_AddDerivedField(GBuildDefinition* definition, const GUserFieldSpec& spec, const std::string& work) {
  // The definition is written without a duplicate-name sink, unlike SaveDefinition.
  GLOG_CHECK(definition->AddFieldFromDataFile(spec.name, work, definition->GetExtractPath(), GDT_RAW));
  GLOG_CHECK(GLdqxx_SaveDefinition(definition->GetExtractPath(), definition));
  return STATUS_OK;
}

}  // namespace

// Checks run in order: definition current, file present, file writable. A writable file ends the
// check at once, with no question asked.
Status GMarvix_SaveExtractDefinitionAs(GMarvixView* view, GBuildDefinition* definition) {
  // A definition whose file changed under it (another window on the extract) is refused before
  // the command asks anything or makes a work file.
  GLOG_CHECK(GLdqxx_CheckDefinitionCurrent(*definition));
  const std::string path = definition->GetExtractPath();
  bool exists = false;
  GLOG_CHECK(GNfile_Exists(path, &exists));
  if (!exists) return GLOG_TRACE(STATUS_FAILURE);
  bool writable = false;
  GLOG_CHECK(GNfile_IsWritable(path, &writable));
  if (writable) return STATUS_OK;
  int answer = 0;
  // Only answer 0 goes on to the save dialog; any other answer cancels.
  GLOG_CHECK(GLangm_Question(0, &answer, GBLDCMD_TEXT_CANNOT_WRITE));
  if (answer != 0) return STATUS_CANCELLED;
  GFileSaveDialog dialog(true);
  GLOG_CHECK(dialog.Ids().SetTitleId(GBLDCMD_TEXT_SAVE_TITLE));
  GLOG_CHECK(dialog.AddFileType(FileKind(3)));
  // The dialog starts at the current path.
  std::string chosen = path;
  const Status st = dialog.Run(&chosen);
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  // The chosen path is refused when the extract is shown elsewhere; a cancel passes through
  // untraced.
  const Status free = GMarvix_CheckExtractNotShownElsewhere(ModelOf(view), chosen);
  if (free != STATUS_OK) return free == STATUS_CANCELLED ? free : GLOG_TRACE(free);
  GLOG_CHECK(GLdqxx_SaveDefinition(chosen, definition));
  // The path changes only after the save succeeded, so a failed save leaves the definition
  // pointing where it did.
  definition->SetExtractPath(chosen);
  return STATUS_OK;
}

Status GMarvix_RecodeField(GMarvixView* view) { return Transform(view, false); }

Status GMarvix_BandField(GMarvixView* view) { return Transform(view, true); }

Status GMarvix_DerivedField(GMarvixView* view) {
  return WithDefinition(view, [&](GViewModel* vm, GBuildDefinition* definition) -> Status {
    GLOG_CHECK(GMarvix_SaveExtractDefinitionAs(view, definition));
    LanguageNumber language = 0, fallback = 0;
    GLOG_CHECK(Languages(vm, &language, &fallback));
    GUserFieldSpec spec;
    DefinitionFieldSource inputs;
    DerivedBandsProvider provider;
    // The loop reopens the dialog after a failure that has a message to show; every other outcome
    // returns.
    for (;;) {
      const Status chosen = GDerfld_RunDialog(language, fallback, definition, &spec);
      if (chosen != STATUS_OK) return chosen;
      inputs.SetDefinition(definition);
      std::int32_t index = 0;
      EntryKind kind = 0;
      bool found = false;
      // A name already in the definition ends the command with a failure.
      GLOG_CHECK(definition->FindField(spec.name, &index, &kind, &found));
      if (found) return GLOG_TRACE(STATUS_FAILURE);
      std::string work;
      GJobStatus& job = GMarvix_App().JobStatus();
      GLOG_CHECK(job.Begin(true));
      Status st = GBld_MakeWorkFileName(definition->GetExtractPath(), spec.name, &work, false);
      bool truncated = false;
      if (st == STATUS_OK)
        st = DeriveTable(&job, &inputs, &provider, work, definition->GetFormatCode(), GBLD_MODE_NUMERIC, &spec,
                         &truncated);
      // A failure that carries a message is shown and the dialog opens again.
      std::string message;
      bool shown = false;
      // A message in the log is shown first and removed from the log. Otherwise the parser's error
      // text is shown, but only for a formula error, and the log is cleared. A cancel shows
      // nothing.
      if (st != STATUS_OK && st != STATUS_CANCELLED) {
        if (GLog_GetMessage(&message) == STATUS_OK && !message.empty()) {
          (void)GLog_SetMessage("");
          shown = true;
        } else {
          bool formula = false;
          if (GParse_GetErrorText(st, &formula, &message) == STATUS_OK && formula) {
            (void)GLog_Clear();
            shown = true;
          }
        }
      }
      // The job is ended before the warning box opens.
      const Status ended = job.End();
      if (st == STATUS_OK) st = ended;
      if (shown) {
        GBoxResult pressed = GBoxResult::Ok;
        GLOG_CHECK(GLangm_ShowBox(message, GBoxButtons::Ok, GBoxIcon::Warning, &pressed));
        continue;
      }
      if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
      GLOG_CHECK(GMarvix_AddDerivedField(definition, spec, work));
      RefreshFrame();
      return STATUS_OK;
    }
  });
}

// The chosen name becomes the bar's selected field on the document's table view.
Status GMarvix_FindElement(GMarvixView* view) {
  GViewModel* vm = ModelOf(view);
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::string chosen;
  const Status st = GMarvix_RunBuilderAttributeDialog(vm, view->ViewWindow(), &chosen);
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  GMarvixView* bar = BarView(view);
  bar->builderSourceField = chosen;
  // The bar shows the element in its first row when it is not among the rows shown.
  if (GMainFrame* frame = GMarvix_MainFrame(); frame != nullptr && frame->BuilderRows() != nullptr) {
    bool visible = false;
    GLOG_CHECK(frame->BuilderRows()->IsElementVisible(chosen, &visible));
    // builderElement is set only when the element is not already among the shown rows.
    if (!visible) bar->builderElement = chosen;
  }
  RefreshFrame();
  return STATUS_OK;
}

Status GMarvix_DeleteElement(GMarvixView* view) {
  GViewModel* vm = ModelOf(view);
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  bool has = false;
  GLOG_CHECK(vm->HasBuildDefinition(&has));
  // Without a build definition there is nothing to delete, and the command answers OK.
  if (!has) return STATUS_OK;
  const Status st = WithDefinition(view, [&](GViewModel*, GBuildDefinition* definition) -> Status {
    GLOG_CHECK(GMarvix_SaveExtractDefinitionAs(view, definition));
    // The builder bar's selected field belongs to the document's table view: the command acts on
    // it from the query view too.
    GMarvixView* barView = BarView(view);
    // The name is copied because the bar's field is cleared after the delete.
    const std::string name = barView->builderSourceField;
    if (name.empty()) return STATUS_OK;
    std::int32_t index = 0;
    EntryKind kind = 0;
    bool found = false;
    GLOG_CHECK(definition->FindField(name, &index, &kind, &found));
    if (!found) return GLOG_TRACE(STATUS_FAILURE);
    std::string path;
    // Only a source field has a data file; for other kinds the question gets an empty path.
    if (kind == GBLDDEF_SOURCE_FIELD) {
      SourceFieldEntry* field = nullptr;
      GLOG_CHECK(definition->GetSourceField(index, &field));
      path = field->codeFile;
    }
    // The question names the data file that goes with the field.
    int answer = 0;
    GLOG_CHECK(GLangm_Question(1, &answer, GBLDCMD_TEXT_DELETE_QUESTION, name, path));
    // Only answer 2 deletes; any other answer leaves the definition as it was.
    if (answer != 2) return STATUS_OK;
    GLOG_CHECK(GMarvix_DeleteExtractField(vm, definition, name, definition->GetExtractPath()));
    // Both views' selections are cleared; they are the same view when the command comes from the
    // table view.
    barView->builderSourceField.clear();
    view->builderSourceField.clear();
    RefreshFrame();
    return STATUS_OK;
  });
  return st;
}

// No save-as check runs here. The chooser's status, a cancel included, is returned untraced, and
// the frame is refreshed only on success.
Status GMarvix_WeightField(GMarvixView* view) {
  return WithDefinition(view, [&](GViewModel* vm, GBuildDefinition* definition) -> Status {
    LanguageNumber language = 0, fallback = 0;
    GLOG_CHECK(Languages(vm, &language, &fallback));
    const Status st = GWgtfld_ChooseWeightField(definition, language, fallback);
    if (st != STATUS_OK) return st;
    RefreshFrame();
    return STATUS_OK;
  });
}

// Each command id is bound to its function; RunCommand wraps the call, and its status is dropped.
void GMarvix_BindBuilderCommands(GMarvixView* view) {
  const std::pair<int, Status (*)(GMarvixView*)> commands[] = {
      {GCMD_RECODE_FIELD, GMarvix_RecodeField}, {GCMD_BAND_FIELD, GMarvix_BandField},
      {GCMD_DERIVED_FIELD, GMarvix_DerivedField}, {GCMD_FIND_ELEMENT, GMarvix_FindElement},
      {GCMD_DELETE_ELEMENT, GMarvix_DeleteElement}, {GCMD_WEIGHT_FIELD, GMarvix_WeightField}};
  for (const auto& [id, run] : commands) {
    // The structured binding is copied into an init-capture; the handler keeps the view pointer,
    // so the view must outlive the binding.
    view->Bind(wxEVT_MENU, [view, run = run](wxCommandEvent&) { (void)view->RunCommand([view, run] { return run(view); }); },
               id);
  }
}
