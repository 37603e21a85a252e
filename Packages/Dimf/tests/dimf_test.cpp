// GDimField: loading a field's snapshot, reading it, and changing the table through it.
#include "Dimf/dimf.h"
#include "Orbis/tests/orbis_testutil.h"

namespace {

using namespace orbistest;

// Each test builds its own table with MakeFieldTable and opens it through Open.
class DimfTest : public OrbisTest {
 protected:
  // A structure-only table with fields "Label" (text, 1) and "Count" (short, 2); closed.
  std::string MakeFieldTable() {
    const std::string path = Path("f.qxd");
    TableHandle h = ORBIS_NO_TABLE;
    // The table is created without data, so only its structure and field attributes are tested.
    EXPECT_EQ(GOrbis_CreateTableWithoutData(path, &h, ORBIS_FORMAT_LONG), STATUS_OK);
    std::int32_t field = -1;
    EXPECT_EQ(GOrbis_AddField(h, 0, "Label", ORBIS_FIELD_TEXT, &field), STATUS_OK);
    EXPECT_EQ(GOrbis_AddField(h, 0, "Count", ORBIS_FIELD_SHORT, &field), STATUS_OK);
    // Field 2 is hidden, so that Load can be seen to copy the hidden flag.
    EXPECT_EQ(GOrbis_SetFieldHidden(h, 0, 2, true), STATUS_OK);
    EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    return path;
  }

  // Mode 0 opens the table for writing; the read-only test passes ORBIS_OPEN_READ_ONLY.
  TableHandle Open(const std::string& path, std::int32_t mode = 0) {
    TableHandle h = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_OpenTable(path, mode, &h), STATUS_OK);
    return h;
  }
};

TEST_F(DimfTest, LoadCopiesEveryPropertyOfTheField) {
  const TableHandle h = Open(MakeFieldTable());
  GDimField field;
  ASSERT_EQ(field.Load(h, 0, 2), STATUS_OK);
  TableHandle table = ORBIS_NO_TABLE;
  std::string name;
  std::uint32_t type = 0, width = 0;
  // changed and band start true and language starts at 9, so the checks below prove that the
  // getters wrote the values.
  bool hidden = false, label = false, changed = true, band = true;
  std::int32_t alignment = 0;
  LanguageNumber language = 9;
  ASSERT_EQ(field.GetTable(&table), STATUS_OK);
  ASSERT_EQ(field.GetName(&name), STATUS_OK);
  ASSERT_EQ(field.GetType(&type), STATUS_OK);
  ASSERT_EQ(field.IsHidden(&hidden), STATUS_OK);
  ASSERT_EQ(field.IsLabel(&label), STATUS_OK);
  ASSERT_EQ(field.GetWidth(&width), STATUS_OK);
  ASSERT_EQ(field.GetAlignment(&alignment), STATUS_OK);
  ASSERT_EQ(field.GetLanguage(&language), STATUS_OK);
  ASSERT_EQ(field.IsChanged(&changed), STATUS_OK);
  ASSERT_EQ(field.IsBandField(&band), STATUS_OK);
  EXPECT_EQ(table, h);
  EXPECT_EQ(name, "Count");
  EXPECT_EQ(type, ORBIS_FIELD_SHORT);
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(label);
  // The width, alignment and label flag expected here are the ones the engine gives a newly
  // created field.
  EXPECT_EQ(width, 80u);
  EXPECT_EQ(alignment, 1);
  EXPECT_EQ(language, 0);
  EXPECT_FALSE(changed);
  EXPECT_FALSE(band);

  // The snapshot is not reloaded: IsBandField asks the table and sees the new band field.
  ASSERT_EQ(GOrbis_SetBandField(h, 0, 2, true), STATUS_OK);
  ASSERT_EQ(field.IsBandField(&band), STATUS_OK);
  EXPECT_TRUE(band);

  GDimField copy;
  ASSERT_EQ(copy.CopyFrom(field), STATUS_OK);
  ASSERT_EQ(copy.GetName(&name), STATUS_OK);
  EXPECT_EQ(name, "Count");
}

TEST_F(DimfTest, AnEmptySnapshotAnswersFiveThousand) {
  const TableHandle h = Open(MakeFieldTable());
  GDimField field;
  std::string name;
  EXPECT_EQ(field.GetName(&name), STATUS_FAILURE);
  EXPECT_EQ(field.SetHidden(true, false), STATUS_FAILURE);
  GDimField other;
  EXPECT_EQ(other.CopyFrom(field), STATUS_FAILURE);
  // A field that does not exist leaves the snapshot empty, even one that held a field before.
  ASSERT_EQ(field.Load(h, 0, 1), STATUS_OK);
  // Loading field 3, which does not exist, empties the snapshot that held field 1 a moment before.
  EXPECT_EQ(field.Load(h, 0, 3), ORBIS_BAD_FIELD);
  EXPECT_EQ(field.GetName(&name), STATUS_FAILURE);
  // A dimension that does not exist fails with the engine's own status.
  EXPECT_EQ(field.Load(h, 4, 0), ORBIS_BAD_DIMENSION);
  ASSERT_EQ(field.Load(h, 0, 1), STATUS_OK);
  ASSERT_EQ(field.Reset(), STATUS_OK);
  EXPECT_EQ(field.GetName(&name), STATUS_FAILURE);
}

TEST_F(DimfTest, SettersChangeTableAndCopyTogether) {
  const TableHandle h = Open(MakeFieldTable());
  GDimField field;
  ASSERT_EQ(field.Load(h, 0, 1), STATUS_OK);
  ASSERT_EQ(field.SetName("Name"), STATUS_OK);
  ASSERT_EQ(field.SetLabel(false), STATUS_OK);
  // Width is stored to the table; the hidden flag below is set in the copy only.
  ASSERT_EQ(field.SetWidth(150, true), STATUS_OK);
  ASSERT_EQ(field.SetHidden(true, false), STATUS_OK);
  bool changed = false;
  ASSERT_EQ(field.IsChanged(&changed), STATUS_OK);
  // Any setter that changed a value sets the flag.
  EXPECT_TRUE(changed);

  std::string name;
  ASSERT_EQ(GOrbis_GetFieldName(h, 0, 1, &name, 16), STATUS_OK);
  EXPECT_EQ(name, "Name");
  bool flag = true;
  ASSERT_EQ(GOrbis_IsFieldLabel(h, 0, 1, &flag), STATUS_OK);
  EXPECT_FALSE(flag);
  std::int32_t width = 0;
  ASSERT_EQ(GOrbis_GetFieldWidth(h, 0, 1, &width), STATUS_OK);
  EXPECT_EQ(width, 150);
  // Hidden without the store flag stays in the copy.
  ASSERT_EQ(GOrbis_IsFieldHidden(h, 0, 1, &flag), STATUS_OK);
  EXPECT_FALSE(flag);

  // A change the engine refuses leaves the copy as it was.
  EXPECT_EQ(field.SetName("Count"), ORBIS_FIELD_NAME_IN_USE);
  // The engine knows no language 3, so the copy's language stays 0.
  EXPECT_EQ(field.SetLanguage(3), ORBIS_NO_SUCH_LANGUAGE);
  ASSERT_EQ(field.GetName(&name), STATUS_OK);
  EXPECT_EQ(name, "Name");
  LanguageNumber language = 9;
  ASSERT_EQ(field.GetLanguage(&language), STATUS_OK);
  EXPECT_EQ(language, 0);
}

TEST_F(DimfTest, UnchangedValuesDoNotReachTheTable) {
  const TableHandle h = Open(MakeFieldTable());
  GDimField field;
  ASSERT_EQ(field.Load(h, 0, 2), STATUS_OK);
  // The engine would refuse any change now; equal values never ask it.
  Ctx(h)->readOnly = true;
  EXPECT_EQ(field.SetHidden(true, true), STATUS_OK);
  EXPECT_EQ(field.SetName("Count"), STATUS_OK);
  EXPECT_EQ(field.SetLabel(true), STATUS_OK);
  EXPECT_EQ(field.SetLanguage(0), STATUS_OK);
  bool changed = true;
  ASSERT_EQ(field.IsChanged(&changed), STATUS_OK);
  EXPECT_FALSE(changed);
  // A real change does reach the engine, and the engine's refusal comes back as it is. The changed
  // flag stays clear.
  EXPECT_EQ(field.SetHidden(false, true), ORBIS_READ_ONLY);
  ASSERT_EQ(field.IsChanged(&changed), STATUS_OK);
  EXPECT_FALSE(changed);
  // The engine's refusal flag is turned off again before the test ends.
  Ctx(h)->readOnly = false;
}

TEST_F(DimfTest, ASnapshotOfAReadOnlyTableChangesOnlyItsCopy) {
  const TableHandle h = Open(MakeFieldTable(), ORBIS_OPEN_READ_ONLY);
  GDimField field;
  ASSERT_EQ(field.Load(h, 0, 1), STATUS_OK);
  // The snapshot was loaded from a read-only table, so a stored change is refused before the
  // engine is asked.
  EXPECT_EQ(field.SetWidth(120, true), DIMF_READ_ONLY);
  ASSERT_EQ(field.SetWidth(120, false), STATUS_OK);
  std::uint32_t width = 0;
  ASSERT_EQ(field.GetWidth(&width), STATUS_OK);
  EXPECT_EQ(width, 120u);
  std::int32_t stored = 0;
  ASSERT_EQ(GOrbis_GetFieldWidth(h, 0, 1, &stored), STATUS_OK);
  // The table keeps its old width of 200; only the copy holds 120.
  EXPECT_EQ(stored, 200);
  // Every setter that must reach the table refuses with DIMF_READ_ONLY.
  EXPECT_EQ(field.SetHidden(true, true), DIMF_READ_ONLY);
  EXPECT_EQ(field.SetLabel(false), DIMF_READ_ONLY);
  EXPECT_EQ(field.SetName("Other"), DIMF_READ_ONLY);
  EXPECT_EQ(field.SetLanguage(1), DIMF_READ_ONLY);
  // A width the table could not keep is refused in the copy too.
  EXPECT_EQ(field.SetWidth(70000, false), STATUS_FAILURE);
}

}  // namespace
