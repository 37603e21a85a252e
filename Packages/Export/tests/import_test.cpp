// Filling a dimension from comma-separated text and from a dimension file, on small tables made
// here: "Region" with the fields Label, Zone and Pop, items R0, R1, R2.
#include "Export/import.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Export/exptable.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbislang.h"
#include "support/testenv.h"

namespace {

class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("import");
    GLangm_SetMessageBoxes(&boxes_);
  }
  void TearDown() override {
    GLangm_SetMessageBoxes(nullptr);
    (void)vm_.Close();
    for (TableHandle& h : open_) {
      if (h == ORBIS_NO_TABLE) continue;
      EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    }
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // A table (without cells) of one dimension "Region": fields Label, Zone (text) and Pop (long),
  // one item per code with the label "L<code>".
  TableHandle Make(const std::string& name, const std::vector<std::string>& codes) {
    TableHandle h = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_CreateTable(Path(name), &h, ORBIS_FORMAT_LONG), STATUS_OK);
    EXPECT_EQ(GOrbis_InsertDimension(h, "Region", 0), STATUS_OK);
    std::int32_t field = 0;
    EXPECT_EQ(GOrbis_AddField(h, 0, "Label", ORBIS_FIELD_TEXT, &field), STATUS_OK);
    EXPECT_EQ(GOrbis_AddField(h, 0, "Zone", ORBIS_FIELD_TEXT, &field), STATUS_OK);
    EXPECT_EQ(GOrbis_AddField(h, 0, "Pop", ORBIS_FIELD_LONG, &field), STATUS_OK);
    for (const std::string& code : codes) {
      std::int32_t item = 0;
      EXPECT_EQ(GOrbis_AddItem(h, 0, code, &item), STATUS_OK);
      EXPECT_EQ(GOrbis_SetItemFieldText(h, 0, 1, item, "L" + code), STATUS_OK);
    }
    open_.push_back(h);
    return h;
  }
  void Attach(TableHandle h) {
    table_ = h;
    ASSERT_EQ(vm_.AttachTable(h), STATUS_OK);
  }

  // The field's text of the item with the code ("?" when there is no such item).
  std::string Value(const std::string& code, const std::string& fieldName, TableHandle h = ORBIS_NO_TABLE) {
    if (h == ORBIS_NO_TABLE) h = table_;
    std::int32_t item = 0, field = 0;
    bool found = false;
    EXPECT_EQ(GOrbis_FindItemByCode(h, 0, code, &item, &found), STATUS_OK);
    if (!found) return "?";
    EXPECT_EQ(GOrbis_FindFieldByName(h, 0, fieldName, &field), STATUS_OK);
    std::string text;
    EXPECT_EQ(GOrbis_GetFieldTextCurrentLanguage(h, 0, field, item, &text, 255), STATUS_OK);
    return text;
  }
  std::int32_t Items() {
    std::int32_t n = 0;
    EXPECT_EQ(GOrbis_GetItemCount(table_, 0, &n), STATUS_OK);
    return n;
  }

  Status Text(const std::string& text, GImportOptions o = {}) {
    std::ofstream(Path("in.csv"), std::ios::binary) << text;
    o.path = Path("in.csv");
    GImportResult r;
    return GMarvix_ImportDelimitedText(&vm_, o, &r);
  }

  std::string dir_;
  TableHandle table_ = ORBIS_NO_TABLE;
  std::vector<TableHandle> open_;
  GViewModel vm_;
  GRecordingBoxes boxes_;
};

// Adding an item to a table without cells may move the items to new slots (a freed slot is taken
// and the items are put in their order): lines after the new item still reach their own items.
TEST_F(ImportTest, LinesAfterAnAddedItemReachTheirOwnItems) {
  const TableHandle h = Make("moved.qxt", {"R0", "R1", "R2"});
  std::int32_t item = 0;
  bool found = false;
  ASSERT_EQ(GOrbis_FindItemByCode(h, 0, "R1", &item, &found), STATUS_OK);
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, item), STATUS_OK);
  Attach(h);
  GImportOptions o;
  o.addNewItems = true;
  ASSERT_EQ(Text("Code,Zone\nNEW,north\nR2,south\nR0,west\nNEW,east\n", o), STATUS_OK);
  EXPECT_EQ(Items(), 3);
  EXPECT_EQ(Value("R0", "Zone"), "west");
  EXPECT_EQ(Value("R2", "Zone"), "south");
  EXPECT_EQ(Value("R2", "Label"), "LR2");
  EXPECT_EQ(Value("NEW", "Zone"), "east");
}

// The options by the key: the code or another field, letter case, new items; empty lines are
// skipped anywhere.
TEST_F(ImportTest, KeyCaseAndNewItems) {
  Attach(Make("keys.qxt", {"R0", "R1", "R2"}));
  ASSERT_EQ(GOrbis_SetItemFieldText(table_, 0, 2, 0, "North"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemFieldText(table_, 0, 2, 2, "NORTH"), STATUS_OK);
  struct Case {
    const char* text;
    std::int32_t key;
    bool caseSensitive;
    bool add;
    const char* code;   // the item looked at afterwards
    const char* label;  // its label then ("?" no such item)
  };
  const Case cases[] = {
      {"Code,Label\nr1,lower\n", 0, true, false, "R1", "LR1"},
      {"Code,Label\n\nr1,lower\n\n", 0, false, false, "R1", "lower"},
      {"Code,Label\nR9,new\n", 0, true, false, "R9", "?"},
      {"Label,Code\nnew,R9\n", 0, true, true, "R9", "new"},
      // Another key: every item with the value, the code column ignored, no new items even when
      // asked.
      {"Zone,Label,Code\nNorth,zoned,X\n", 2, true, true, "R0", "zoned"},
      {"Zone,Label,Code\nNorth,zoned,X\n", 2, true, true, "X", "?"},
      {"Zone,Label\nnorth,all north\n", 2, false, false, "R2", "all north"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GImportOptions o;
    o.keyField = c.key;
    o.caseSensitive = c.caseSensitive;
    o.addNewItems = c.add;
    ASSERT_EQ(Text(c.text, o), STATUS_OK);
    EXPECT_EQ(Value(c.code, "Label"), c.label);
  }
  EXPECT_EQ(Value("R0", "Label"), "all north");
  EXPECT_EQ(Value("R1", "Label"), "lower");
  EXPECT_EQ(boxes_.boxes().size(), 0u);
}

// Odd files are taken or refused whole; none changes the dimension when refused.
TEST_F(ImportTest, OddFilesAreTakenOrRefusedWhole) {
  Attach(Make("odd.qxt", {"R0", "R1"}));
  std::string wide = "Code";
  for (int i = 1; i < 32; ++i) wide += ",Label";
  struct Case {
    std::string text;
    Status status;
    const char* label;  // R0's label afterwards
  };
  const Case cases[] = {
      {"", STATUS_CANCELLED, "LR0"},                                      // no header: no key column
      {"Code,Label", STATUS_OK, "LR0"},                                   // a header alone
      {"Code,Label\rR0,cr only\r", STATUS_OK, "cr only"},
      {"Code,Label\nR0,\"open quote\n", STATUS_OK, "open quote"},
      {"Code,Label\nR0," + std::string(255, 'x') + "\n", STATUS_CANCELLED, "open quote"},  // over 254
      {std::string("Code,Label\nR0,a\0b\n", 17), STATUS_OK, "a"},
      {wide + "\nR0" + std::string(31, ',') + "\n", STATUS_OK, ""},      // 32 columns
      {"Code,Label\n,nothing\n", STATUS_OK, ""},                         // a blank code matches none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    boxes_.Clear();
    EXPECT_EQ(Text(c.text), c.status);
    EXPECT_EQ(Value("R0", "Label"), c.label);
    EXPECT_EQ(Items(), 2);
    EXPECT_EQ(boxes_.boxes().size(), c.status == STATUS_OK ? 0u : 1u);
  }
}

// A value the field refuses in a later line leaves every earlier line unstored: each value is
// checked by the store's own rules before the first store.
TEST_F(ImportTest, AValueTheFieldRefusesChangesNothing) {
  const TableHandle h = Make("short.qxt", {"R0", "R1"});
  std::int32_t field = 0;
  ASSERT_EQ(GOrbis_AddField(h, 0, "S", ORBIS_FIELD_SHORT, &field), STATUS_OK);
  Attach(h);
  for (const char* bad : {"", " ", "+", "1.5", "32768"}) {
    SCOPED_TRACE(bad);
    boxes_.Clear();
    EXPECT_EQ(Text(std::string("Code,Label,S\nR0,first,1\nR1,second,") + bad + "\n"), STATUS_CANCELLED);
    EXPECT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(Value("R0", "Label"), "LR0");
    EXPECT_EQ(Value("R0", "S"), "0");
    EXPECT_EQ(Value("R1", "Label"), "LR1");
  }
  ASSERT_EQ(Text("Code,Label,S\nR0,first,1\nR1,second, -2 \n"), STATUS_OK);
  EXPECT_EQ(Value("R1", "S"), "-2");
}

// OEM text is read in code page 437; without the option the bytes are taken as they are.
TEST_F(ImportTest, OemTextIsConverted) {
  Attach(Make("oem.qxt", {"R0"}));
  GImportOptions o;
  o.oemText = true;
  ASSERT_EQ(Text("Code,Label\nR0,Caf\x82 \x9c\n", o), STATUS_OK);
  EXPECT_EQ(Value("R0", "Label"), "Caf\xe9 \xa3");
  ASSERT_EQ(Text("Code,Label\nR0,Caf\xe9\n"), STATUS_OK);
  EXPECT_EQ(Value("R0", "Label"), "Caf\xe9");
}

// A dimension file saved from another table fills the dimension: the fields of the same names, the
// description, the notes and the item notes; the file's other items only when asked.
TEST_F(ImportTest, DimensionFileGivesFieldsTextsAndNewItems) {
  const TableHandle src = Make("source.qxt", {"R1", "R5"});
  ASSERT_EQ(GOrbis_SetItemFieldText(src, 0, 1, 0, "from file"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemFieldText(src, 0, 2, 0, "Z1"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetDimensionDescription(src, 0, 0, "Regions of the file"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetDimensionNotes(src, 0, 0, "Dimension notes"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemNote(src, 0, 0, 0, "Note of R1"), STATUS_OK);
  {
    GViewModel source;
    ASSERT_EQ(source.AttachTable(src), STATUS_OK);
    ASSERT_EQ(GExport_SaveDimensionFile(&source, 0, Path("regions.qxd")), STATUS_OK);
    ASSERT_EQ(source.Close(), STATUS_OK);
  }
  Attach(Make("target.qxt", {"R0", "R1", "R2"}));
  ASSERT_EQ(GOrbis_SetItemNote(table_, 0, 0, 0, "Note of R0"), STATUS_OK);
  GImportOptions o;
  o.path = Path("regions.qxd");
  GImportResult r;
  ASSERT_EQ(GMarvix_ImportDimensionFile(&vm_, o, &r), STATUS_OK);
  EXPECT_EQ(Value("R1", "Label"), "from file");
  EXPECT_EQ(Value("R1", "Zone"), "Z1");
  EXPECT_EQ(Value("R0", "Label"), "LR0");
  EXPECT_EQ(Value("R5", "Label"), "?");
  std::string text;
  ASSERT_EQ(GOrbis_GetDimensionDescription(table_, 0, 0, &text, 50), STATUS_OK);
  EXPECT_EQ(text, "Regions of the file");
  ASSERT_EQ(GOrbis_GetDimensionNotes(table_, 0, 0, &text, 100), STATUS_OK);
  EXPECT_EQ(text, "Dimension notes");
  ASSERT_EQ(GOrbis_GetItemNote(table_, 0, 0, 1, &text, 100), STATUS_OK);
  EXPECT_EQ(text, "Note of R1");
  ASSERT_EQ(GOrbis_GetItemNote(table_, 0, 0, 0, &text, 100), STATUS_OK);
  EXPECT_EQ(text, "Note of R0");
  o.addNewItems = true;
  ASSERT_EQ(GMarvix_ImportDimensionFile(&vm_, o, &r), STATUS_OK);
  EXPECT_EQ(r.added, 1);
  EXPECT_EQ(Value("R5", "Label"), "LR5");
  EXPECT_EQ(boxes_.boxes().size(), 0u);
}

// A value the table's field does not take refuses the whole file; a file of a time series imports
// nothing and says nothing.
TEST_F(ImportTest, DimensionFileRefusedOrIgnored) {
  const TableHandle src = Make("typed.qxd", {"R1", "R2"});
  std::int32_t field = 0;
  ASSERT_EQ(GOrbis_AddField(src, 0, "Count", ORBIS_FIELD_TEXT, &field), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemFieldText(src, 0, field, 0, "3"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemFieldText(src, 0, field, 1, "many"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemFieldText(src, 0, 1, 0, "changed"), STATUS_OK);
  TableHandle series = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_CreateTable(Path("series.qxd"), &series, ORBIS_FORMAT_LONG), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(series, "Month", 0), STATUS_OK);
  ASSERT_EQ(GOrbis_SetDimensionType(series, 0, ORBIS_DIM_TIME_SERIES, 12), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&series), STATUS_OK);
  for (TableHandle& h : open_) ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  open_.clear();
  Attach(Make("target.qxt", {"R0", "R1", "R2"}));
  ASSERT_EQ(GOrbis_AddField(table_, 0, "Count", ORBIS_FIELD_LONG, &field), STATUS_OK);
  ASSERT_EQ(vm_.ReloadView(), STATUS_OK);
  GImportOptions o;
  o.path = Path("typed.qxd");
  o.addNewItems = true;
  GImportResult r;
  EXPECT_EQ(GMarvix_ImportDimensionFile(&vm_, o, &r), STATUS_CANCELLED);
  EXPECT_EQ(Value("R1", "Label"), "LR1");
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_NE(boxes_.boxes()[0].text.find("many"), std::string::npos) << boxes_.boxes()[0].text;
  o.path = Path("series.qxd");
  EXPECT_EQ(GMarvix_ImportDimensionFile(&vm_, o, &r), STATUS_OK);
  EXPECT_EQ(Items(), 3);
  EXPECT_EQ(boxes_.boxes().size(), 1u);
}

}  // namespace
