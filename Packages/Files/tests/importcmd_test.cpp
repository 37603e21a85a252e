// The import command without its window: when it is enabled, the import dialog's steps, and the
// two commands behind a scripted dialog.
#include "Files/importcmd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Export/export.h"
#include "Kview/tests/kview_fixture.h"
#include "Langm/dlgseam.h"
#include "Langm/msgbox.h"
#include "Orbis/orbisfmt.h"

namespace {

// Builds on kviewtest::EngineTest, which supplies MakeTable, Open, Close, Path and the open_ list
// of handles closed afterwards. Message boxes and file dialogs are replaced by recording ones, so
// nothing is shown. TearDown clears both before the base tears the engine down.
class ImportCommand : public kviewtest::EngineTest {
 protected:
  void SetUp() override {
    kviewtest::EngineTest::SetUp();
    GLangm_SetMessageBoxes(&boxes_);
    GLangm_SetFileDialogs(&dialogs_);
  }
  void TearDown() override {
    GLangm_SetFileDialogs(nullptr);
    GLangm_SetMessageBoxes(nullptr);
    kviewtest::EngineTest::TearDown();
  }
  // A table without cells: dimension D0 of items C0, C1, C2 with the text fields Label and Zone.
  TableHandle Regions(const std::string& name) {
    const TableHandle h = MakeTable(name, {3}, false);
    std::int32_t field = 0;
    EXPECT_EQ(GOrbis_AddField(h, 0, "Label", ORBIS_FIELD_TEXT, &field), STATUS_OK);
    EXPECT_EQ(GOrbis_AddField(h, 0, "Zone", ORBIS_FIELD_TEXT, &field), STATUS_OK);
    return h;
  }
  std::string Label(TableHandle h, const std::string& code) {
    std::int32_t item = 0, field = 0;
    bool found = false;
    // A code that is not found yields "?", so a missing item can be told from an empty label.
    EXPECT_EQ(GOrbis_FindItemByCode(h, 0, code, &item, &found), STATUS_OK);
    if (!found) return "?";
    EXPECT_EQ(GOrbis_FindFieldByName(h, 0, "Label", &field), STATUS_OK);
    std::string text;
    // The label is read in the current language, up to 255 characters.
    EXPECT_EQ(GOrbis_GetFieldTextCurrentLanguage(h, 0, field, item, &text, 255), STATUS_OK);
    return text;
  }

  GRecordingBoxes boxes_;
  GRecordingDialogs dialogs_;
};

// The dialog answered by the test: the parameters it is given, changed as a user would.
class ScriptedDialog : public GImportDialogRunner {
 public:
  std::function<void(GImportParameters*)> answer;
  bool cancel = false;
  GImportParameters given;
  Status Run(GViewModel*, GImportParameters* p) override {
    // The parameters are copied before answering, so tests can check the defaults that the command
    // filled in.
    given = *p;
    // Cancel returns before answer is called; otherwise answer must be set, since calling an empty
    // std::function throws.
    if (cancel) return STATUS_CANCELLED;
    answer(p);
    return STATUS_OK;
  }
};

TEST_F(ImportCommand, EnabledOnWritableTablesWithDimensions) {
  const TableHandle codes = MakeTable("codes.qxt", {2, 2});
  EXPECT_EQ(GSamples_MakeMonthly(Path("monthly.qxt")), STATUS_OK);
  const TableHandle months = Open(Path("monthly.qxt"));
  EXPECT_EQ(GSamples_MakeMonthly(Path("locked.qxt")), STATUS_OK);
  // Opened read-only, this table must disable import in both kinds of window.
  const TableHandle locked = Open(Path("locked.qxt"), ORBIS_OPEN_READ_ONLY);
  TableHandle bare = ORBIS_NO_TABLE;
  // Created without dimensions, it is checked with dimension -1.
  ASSERT_EQ(GOrbis_CreateTable(Path("bare.qxt"), &bare, ORBIS_FORMAT_LONG), STATUS_OK);
  // Registered so that the fixture closes it.
  open_.push_back(bare);
  struct Case {
    TableHandle table;
    std::int32_t dimension;
    bool tables;  // a table window's command
    bool dimensions;  // a dimension window's
  };
  const Case cases[] = {
      {codes, 0, true, true},
      {months, 0, true, true},
      {months, 1, true, false},  // the time series
      {locked, 0, false, false},
      {bare, -1, false, false},
  };
  for (const Case& c : cases) {
    // Combines table and dimension into one number, so a failure names its case.
    SCOPED_TRACE(c.table * 100 + c.dimension);
    GViewModel vm;
    ASSERT_EQ(vm.AttachTable(c.table), STATUS_OK);
    bool enable = false;
    // true/false asks for the table window's command; false/true below asks for the dimension
    // window's.
    ASSERT_EQ(GMarvix_CanImport(&vm, c.dimension, true, false, &enable), STATUS_OK);
    EXPECT_EQ(enable, c.tables);
    ASSERT_EQ(GMarvix_CanImport(&vm, c.dimension, false, true, &enable), STATUS_OK);
    EXPECT_EQ(enable, c.dimensions);
    // Kind 3 stays disabled even with both window flags set.
    ASSERT_EQ(GMarvix_CanImportKind(&vm, c.dimension, true, true, 3, &enable), STATUS_OK);
    EXPECT_FALSE(enable);  // extracts never
    ASSERT_EQ(vm.Close(), STATUS_OK);
  }
}

// What the path, the key field and the kind of window enable.
TEST_F(ImportCommand, DialogEnablesByKindAndKey) {
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(Regions("r.qxt")), STATUS_OK);
  GImportDialogState s;
  s.params.dimension = 0;
  s.params.acceptDimensionsAndText = true;
  // Start fills the field list and selects its first entry; with no path yet, OK, fields and add
  // are all off.
  ASSERT_EQ(GImportdlg_Start(&vm, &s), STATUS_OK);
  ASSERT_GE(s.fieldNames.size(), 3u);
  ASSERT_GE(s.fieldSelection, 0);
  EXPECT_EQ(s.fieldNames[static_cast<std::size_t>(s.fieldSelection)], s.fieldNames[0]);
  EXPECT_FALSE(s.okEnabled || s.fieldsEnabled || s.addEnabled);
  struct Case {
    const char* path;
    bool tables;
    bool ok, fields, add;
  };
  // The extension is matched regardless of case. A .qxd file enables OK and add but not the field
  // list. A .qxt file is taken only when tables are accepted, and then only OK is on. A .csv file
  // is refused when tables are accepted. An unknown extension or an empty path turns everything
  // off.
  const Case cases[] = {
      {"/x/items.CSV", false, true, true, true},  {"/x/regions.qxd", false, true, false, true},
      {"/x/table.qxt", false, false, false, false}, {"/x/table.qxt", true, true, false, false},
      {"/x/items.csv", true, false, false, false},  {"/x/notes.xyz", false, false, false, false},
      {"", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    s.params.acceptTables = c.tables;
    s.params.acceptDimensionsAndText = !c.tables;
    ASSERT_EQ(GImportdlg_SetPath(&s, c.path), STATUS_OK);
    EXPECT_EQ(s.okEnabled, c.ok);
    EXPECT_EQ(s.fieldsEnabled, c.fields);
    EXPECT_EQ(s.addEnabled, c.add);
  }
  // Another key field: no new items, and the box cannot be checked; the code turns them on.
  s.params.acceptTables = false;
  s.params.acceptDimensionsAndText = true;
  ASSERT_EQ(GImportdlg_SetPath(&s, "/x/items.csv"), STATUS_OK);
  const auto zone = std::find(s.fieldNames.begin(), s.fieldNames.end(), "Zone") - s.fieldNames.begin();
  // Choosing Zone sets the key field to its list index, 2, and turns off both the new-items flag
  // and its box.
  ASSERT_EQ(GImportdlg_ChooseField(&vm, &s, static_cast<std::int32_t>(zone)), STATUS_OK);
  EXPECT_FALSE(s.params.addNewItems);
  EXPECT_FALSE(s.addEnabled);
  EXPECT_EQ(s.params.keyField, 2);
  // A dimension file is matched by its codes whatever the list says: new items can be asked for.
  ASSERT_EQ(GImportdlg_SetPath(&s, "/x/regions.qxd"), STATUS_OK);
  EXPECT_TRUE(s.addEnabled);
  ASSERT_EQ(GImportdlg_SetPath(&s, "/x/items.csv"), STATUS_OK);
  // Going back to index 0, the code, both checks the new-items flag and enables its box again.
  ASSERT_EQ(GImportdlg_ChooseField(&vm, &s, 0), STATUS_OK);
  EXPECT_TRUE(s.params.addNewItems);
  EXPECT_TRUE(s.addEnabled);
  EXPECT_EQ(s.params.keyField, 0);
  ASSERT_EQ(vm.Close(), STATUS_OK);
}

// OK keeps the dialog for an open table (7) and a missing file (77); the browse dialog offers the
// kinds that can be taken and refuses others.
TEST_F(ImportCommand, OkAndBrowseCheckTheFile) {
  const TableHandle h = Regions("open.qxt");
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  // A file with only a header is enough for OK to accept it.
  testenv::WriteFile(Path("items.csv"), "Code\n");
  GImportDialogState s;
  s.params.dimension = 0;
  s.params.acceptDimensionsAndText = true;
  ASSERT_EQ(GImportdlg_Start(&vm, &s), STATUS_OK);
  const std::string open = Path("open.qxt");
  struct Case {
    std::string path;
    bool close;
    const char* text;  // in the warning, "" none
  };
  const Case cases[] = {
      {open, false, "is open in this program"},
      {Path("missing.csv"), false, "does not exist"},
      {Path("items.csv"), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    boxes_.Clear();
    ASSERT_EQ(GImportdlg_SetPath(&s, c.path), STATUS_OK);
    // close starts as the opposite of the expected value, so the check fails if Ok never sets it.
    bool close = !c.close;
    ASSERT_EQ(GImportdlg_Ok(&vm, &s, &close), STATUS_OK);
    EXPECT_EQ(close, c.close);
    // When the dialog stays open, Ok also asks for focus on the path.
    EXPECT_EQ(s.focusPath, !c.close);
    if (*c.text == '\0') {
      EXPECT_TRUE(boxes_.boxes().empty());
    } else {
      ASSERT_EQ(boxes_.boxes().size(), 1u);
      EXPECT_NE(boxes_.boxes()[0].text.find(c.text), std::string::npos) << boxes_.boxes()[0].text;
    }
  }
  // The accepted .csv file leaves kind 10 in the parameters.
  EXPECT_EQ(s.params.kind, 10);

  boxes_.Clear();
  dialogs_.QueuePath(Path("other.qxt"));
  // Both answers are used within one shown dialog: the table file is refused while dimensions and
  // text are accepted, and a warning box is shown. The .csv file is then taken.
  dialogs_.QueuePath(Path("items.csv"));
  // The path is cleared so that the check below proves Browse set it.
  s.params.path.clear();
  bool chosen = false;
  ASSERT_EQ(GImportdlg_Browse(&vm, &s, &chosen), STATUS_OK);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(s.params.path, Path("items.csv"));
  EXPECT_TRUE(s.okEnabled);
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].types.size(), 2u);
  EXPECT_EQ(dialogs_.shown()[0].refused, std::vector<std::string>{Path("other.qxt")});
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  // A cancelled browse reports nothing chosen and keeps the path that was set earlier.
  dialogs_.QueueCancel();
  ASSERT_EQ(GImportdlg_Browse(&vm, &s, &chosen), STATUS_OK);
  EXPECT_FALSE(chosen);
  EXPECT_EQ(s.params.path, Path("items.csv"));
  ASSERT_EQ(vm.Close(), STATUS_OK);
}

TEST_F(ImportCommand, CodeIndexOnlyForEveryItemAndTheExactCode) {
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(Regions("r.qxt")), STATUS_OK);
  GImportParameters p;
  bool use = false;
  ASSERT_EQ(GMarvix_UseCodeIndexForImport(&vm, p, &use), STATUS_OK);
  // Default parameters (the code as key, case-sensitive, no selection) allow the code index.
  EXPECT_TRUE(use);
  p.caseSensitive = false;
  ASSERT_EQ(GMarvix_UseCodeIndexForImport(&vm, p, &use), STATUS_OK);
  EXPECT_FALSE(use);
  p.caseSensitive = true;
  p.keyField = 1;
  ASSERT_EQ(GMarvix_UseCodeIndexForImport(&vm, p, &use), STATUS_OK);
  EXPECT_FALSE(use);
  p.keyField = 0;
  // Selecting part of the dimension means the import no longer covers every item, so the index is
  // refused.
  ASSERT_EQ(vm.AddSelectionRange(0, 0, 0), STATUS_OK);
  ASSERT_EQ(GMarvix_UseCodeIndexForImport(&vm, p, &use), STATUS_OK);
  EXPECT_FALSE(use);
  ASSERT_EQ(vm.Close(), STATUS_OK);
}

// The dimension window's command: text, with the options the dialog gave; the engine's code index
// is gone afterwards. Cancel changes nothing.
TEST_F(ImportCommand, DimensionWindowImportsTextWithTheDialogsOptions) {
  const TableHandle h = Regions("r.qxt");
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  testenv::WriteFile(Path("new.csv"), "Code,Label\nNEW,new\n");
  testenv::WriteFile(Path("items.csv"), "Code,Label\nc1,first\n");
  ScriptedDialog dialog;
  dialog.cancel = true;
  // Cancel is passed through as STATUS_CANCELLED, and the defaults the dialog received are
  // checked.
  EXPECT_EQ(GMarvix_ImportIntoDimension(dialog, &vm, 0), STATUS_CANCELLED);
  EXPECT_TRUE(dialog.given.acceptDimensionsAndText);
  EXPECT_FALSE(dialog.given.acceptTables);
  EXPECT_TRUE(dialog.given.caseSensitive);
  EXPECT_FALSE(dialog.given.addNewItems);
  dialog.cancel = false;
  struct Case {
    const char* file;
    bool add;
    bool caseSensitive;
    const char* code;
    const char* label;
  };
  // new.csv adds item NEW labelled "new". items.csv names c1 in lower case: a case-sensitive match
  // finds no C1, so its label stays empty, while a case-insensitive match labels it "first".
  const Case cases[] = {
      {"new.csv", true, true, "NEW", "new"},
      {"items.csv", false, true, "C1", ""},
      {"items.csv", false, false, "C1", "first"},
  };
  for (const Case& c : cases) {
    // c is captured by reference; this is valid because the lambda only runs inside this
    // iteration's call.
    dialog.answer = [this, &c](GImportParameters* p) {
      p->path = Path(c.file);
      p->kind = 10;
      p->addNewItems = c.add;
      p->caseSensitive = c.caseSensitive;
    };
    ASSERT_EQ(GMarvix_ImportIntoDimension(dialog, &vm, 0), STATUS_OK);
    EXPECT_EQ(Label(h, c.code), c.label);
    EXPECT_EQ(GOrbis_BuildCodeIndex(h, 0), STATUS_OK);  // none was left built
    // Dropping the index again lets the next case start without one.
    ASSERT_EQ(GOrbis_DropCodeIndex(h, 0), STATUS_OK);
  }
  // None of the cases shows a warning.
  EXPECT_TRUE(boxes_.boxes().empty());
  ASSERT_EQ(vm.Close(), STATUS_OK);
}

// An item list the program exported comes back unchanged with the dialog's defaults: the
// "DOS text" box starts as the export's code page.
TEST_F(ImportCommand, AnExportedItemListImportsBackUnchanged) {
  const TableHandle h = Regions("round.qxt");
  std::int32_t c1 = 0, label = 0;
  bool found = false;
  ASSERT_EQ(GOrbis_FindItemByCode(h, 0, "C1", &c1, &found), STATUS_OK);
  ASSERT_EQ(GOrbis_FindFieldByName(h, 0, "Label", &label), STATUS_OK);
  // The non-ASCII byte makes the code page matter for the round trip.
  ASSERT_EQ(GOrbis_SetItemFieldText(h, 0, label, c1, "Rivi\xE8re-Basse"), STATUS_OK);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  // The test depends on this default: the dialog's text box must start checked to match it.
  ASSERT_EQ(GExport_PreferredCharset(), GExportCharset::Oem);  // the program's default
  ASSERT_EQ(GExport_WriteItemList(&vm, 0, Path("items.csv"), GExport_PreferredCharset()), STATUS_OK);
  // The label is changed after the export, so only the import can bring the exported text back.
  ASSERT_EQ(GOrbis_SetItemFieldText(h, 0, label, c1, "changed"), STATUS_OK);
  ScriptedDialog dialog;
  dialog.answer = [this](GImportParameters* p) {
    p->path = Path("items.csv");
    p->kind = 10;
  };
  ASSERT_EQ(GMarvix_ImportIntoDimension(dialog, &vm, 0), STATUS_OK);
  EXPECT_TRUE(dialog.given.oemText);
  EXPECT_EQ(Label(h, "C1"), "Rivi\xE8re-Basse");
  ASSERT_EQ(vm.Close(), STATUS_OK);
}

// A dimension file adds its new items when asked, whatever key field the list showed.
TEST_F(ImportCommand, DimensionWindowImportsADimensionFile) {
  const TableHandle file = Regions("regions.qxd");
  std::int32_t item = 0;
  // C9 exists only in the dimension file, so finding its label in the view's table proves that
  // items were added.
  ASSERT_EQ(GOrbis_AddItem(file, 0, "C9", &item), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemFieldText(file, 0, 1, item, "ninth"), STATUS_OK);
  // Closed so that the import reads the file from disk.
  Close(file);
  const TableHandle h = Regions("r.qxt");
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  ScriptedDialog dialog;
  dialog.answer = [this](GImportParameters* p) {
    p->path = Path("regions.qxd");
    p->kind = FILEKIND_DIMENSION;
    p->keyField = 2;
    p->addNewItems = true;
  };
  ASSERT_EQ(GMarvix_ImportIntoDimension(dialog, &vm, 0), STATUS_OK);
  EXPECT_EQ(Label(h, "C9"), "ninth");
  ASSERT_EQ(vm.Close(), STATUS_OK);
}

// The table window's command merges a table file; another kind is refused with 536.
TEST_F(ImportCommand, TableWindowMergesATableFile) {
  Close(MakeTable("other.qxt", {4, 2}));
  const TableHandle h = MakeTable("view.qxt", {3, 2});
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  ScriptedDialog dialog;
  dialog.answer = [this](GImportParameters* p) {
    // A .qxd file is refused in the table window: one box naming the file, and STATUS_CANCELLED.
    p->path = Path("other.qxd");
    p->kind = FILEKIND_DIMENSION;
  };
  EXPECT_EQ(GMarvix_ImportIntoTable(dialog, &vm, nullptr), STATUS_CANCELLED);
  EXPECT_TRUE(dialog.given.acceptTables);
  EXPECT_FALSE(dialog.given.acceptDimensionsAndText);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_NE(boxes_.boxes()[0].text.find("other.qxd"), std::string::npos);
  dialog.answer = [this](GImportParameters* p) {
    p->path = Path("other.qxt");
    p->kind = FILEKIND_TABLE;
  };
  ASSERT_EQ(GMarvix_ImportIntoTable(dialog, &vm, nullptr), STATUS_OK);
  TableHandle now = ORBIS_NO_TABLE;
  // The merge leaves the view on a new table handle, so open_ is updated for the fixture to close
  // the new handle rather than the old one.
  ASSERT_EQ(vm.GetTableHandle(&now), STATUS_OK);
  for (TableHandle& o : open_) {
    if (o == h) o = now;
  }
  std::int32_t count = 0;
  ASSERT_EQ(vm.GetItemCount(0, &count), STATUS_OK);
  // The view's 3 items in dimension 0 become 4, the count of the merged table.
  EXPECT_EQ(count, 4);
  ASSERT_EQ(vm.Close(), STATUS_OK);
}

}  // namespace
