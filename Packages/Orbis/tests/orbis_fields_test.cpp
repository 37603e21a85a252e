// Item fields: the Field Dir, adding, renaming and deleting fields, attributes, values in every
// type, walks, the item order, decimals, and tables that keep all of it across close and reopen.
#include <cstring>

#include "Jdate/jdate.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld_p.h"
#include "Orbis/tests/orbis_testutil.h"
#include "Tscalc/tscalc.h"

namespace {

using namespace orbistest;

class OrbisFieldsTest : public OrbisTest {
 protected:
  // A structure-only table whose one dimension has 2^shift item slots and no items; open.
  TableHandle NewTable(const std::string& name, std::int32_t shift, std::int32_t type = ORBIS_DIM_CODE) {
    // The table has no data; its one dimension gets 2^shift slots, for example 512 for shift 9.
    const std::string path = Path(name);
    TableHandle h = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_CreateTableWithoutData(path, &h, ORBIS_FORMAT_LONG), STATUS_OK);
    TableContext* ctx = Ctx(h);
    OrbisDimensionState& dim = ctx->dims[0];
    // The shift and slot count are set before the dimension subfile and item flags are built.
    dim.allocationShift = shift;
    dim.itemSlots = 1 << shift;
    dim.type = type;
    // A time-series dimension is given a periodicity of 12 here, and the table info is marked
    // changed so that it is written.
    if (type == ORBIS_DIM_TIME_SERIES) {
      ctx->periodicity = 12;
      ctx->tableInfoChanged = true;
    }
    // Creates the subfile of dimension 0 for the chosen type, then rebuilds its item flags.
    EXPECT_EQ(GOrbis_CreateDimensionSubfile(ctx, 0, type), STATUS_OK);
    EXPECT_EQ(GOrbis_RebuildItemFlags(ctx, 0), STATUS_OK);
    // Marks the dimension dir changed so that the new layout is written at close.
    ctx->dimensionDirChanged = true;
    return h;
  }

  // Adds to dimension 0. On failure the test records it, and the item number the call left is
  // returned.
  static std::int32_t AddItem(TableHandle h, const std::string& code) {
    std::int32_t item = -1;
    EXPECT_EQ(GOrbis_AddItem(h, 0, code, &item), STATUS_OK) << code;
    return item;
  }

  // Adds a field of the given type to dimension 0 and returns its user field number.
  static std::int32_t AddField(TableHandle h, const std::string& name, std::int32_t type) {
    std::int32_t field = -1;
    EXPECT_EQ(GOrbis_AddField(h, 0, name, type, &field), STATUS_OK) << name;
    return field;
  }

  // Reads with default GTsCalc settings. size is the room given to the call, and a smaller room
  // can cut or refuse the text depending on the field.
  static std::string Text(TableHandle h, std::int32_t field, std::int32_t item, std::int32_t size = 300) {
    GTsCalc settings;
    std::string text = "?";
    const Status st = GOrbis_GetItemFieldText(h, &settings, 0, 0, field, item, &text, size);
    EXPECT_EQ(st, STATUS_OK) << "field " << field << " item " << item;
    return text;
  }

  static Status Set(TableHandle h, std::int32_t field, std::int32_t item, std::string_view text) {
    return GOrbis_SetItemFieldText(h, 0, field, item, text);
  }

  // The values of a field as the walk gives them.
  static std::vector<std::pair<std::int32_t, std::string>> Walk(TableHandle h, std::int32_t field) {
    // stop starts true and must come back false: a walk that runs to the end clears it.
    std::vector<std::pair<std::int32_t, std::string>> seen;
    bool stop = true;
    EXPECT_EQ(GOrbis_ForEachFieldValue(
                  h, 0, field,
                  [](std::int32_t item, const std::string& text, void* user, bool*) {
                    // The walk hands each item and its text to the callback; user points at the
                    // result vector.
                    static_cast<std::vector<std::pair<std::int32_t, std::string>>*>(user)->emplace_back(item, text);
                    return STATUS_OK;
                  },
                  &seen, &stop),
              STATUS_OK);
    EXPECT_FALSE(stop);
    return seen;
  }
};

// --- Fields ----------------------------------------------------------------------------------------

TEST_F(OrbisFieldsTest, NewFieldOfEveryTypeHasTheTypeDefaultsAndEmptyValues) {
  // Each case lists what a new field of one type must report: width, alignment, block shift and
  // the text of an item that has no value.
  struct Case {
    std::int32_t type;
    std::int32_t width;
    std::int32_t alignment;
    std::int32_t shift;
    const char* empty;
  };
  const Case cases[] = {
      {ORBIS_FIELD_TEXT, 200, 2, 8, ""},         {ORBIS_FIELD_SHORT, 80, 1, 13, "0"},
      {ORBIS_FIELD_LONG, 80, 1, 12, "0"},        {ORBIS_FIELD_DOUBLE, 80, 1, 11, "0.000000"},
      {ORBIS_FIELD_BOOLEAN, 50, 2, 15, "No"},
  };
  // A table with 512 slots and one item, A.
  TableHandle h = NewTable("t.qxd", 9);
  const std::int32_t item = AddItem(h, "A");
  std::int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // User field numbers go 1, 2, ... in order of adding, because field 0 is the code field.
    const std::int32_t field = AddField(h, "F" + std::to_string(c.type), c.type);
    EXPECT_EQ(field, ++n);
    std::int32_t value = 0;
    ASSERT_EQ(GOrbis_GetFieldType(h, 0, field, &value), STATUS_OK);
    EXPECT_EQ(value, c.type);
    ASSERT_EQ(GOrbis_GetFieldWidth(h, 0, field, &value), STATUS_OK);
    EXPECT_EQ(value, c.width);
    ASSERT_EQ(GOrbis_GetFieldAlignment(h, 0, field, &value), STATUS_OK);
    EXPECT_EQ(value, c.alignment);
    bool flag = false;
    // A newly added field is a label field and is not hidden.
    ASSERT_EQ(GOrbis_IsFieldLabel(h, 0, field, &flag), STATUS_OK);
    EXPECT_TRUE(flag);
    ASSERT_EQ(GOrbis_IsFieldHidden(h, 0, field, &flag), STATUS_OK);
    EXPECT_FALSE(flag);
    // language starts at 9, so the expected 0 shows the call wrote it.
    LanguageNumber language = 9;
    ASSERT_EQ(GOrbis_GetFieldLanguage(h, 0, field, &language), STATUS_OK);
    EXPECT_EQ(language, 0);
    EXPECT_EQ(Text(h, field, item), c.empty);
    // blockShift is the log2 of the items per block; text fields use 8, so 256 items per block.
    EXPECT_EQ(Ctx(h)->dims[0].fields[static_cast<std::size_t>(field)].blockShift, c.shift);
  }
  // found starts true, so false shows that no field is marked as the band field.
  std::int32_t band = -1;
  bool found = true;
  ASSERT_EQ(GOrbis_GetBandField(h, 0, &band, &found), STATUS_OK);
  EXPECT_FALSE(found);
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetFieldCount(h, 0, &count), STATUS_OK);
  // The count includes field 0: five added fields plus the code field make 6.
  EXPECT_EQ(count, 6);

  // A width of 0 reads as the type's default.
  Ctx(h)->dims[0].fields[5].width = 0;
  std::int32_t width = 0;
  ASSERT_EQ(GOrbis_GetFieldWidth(h, 0, 5, &width), STATUS_OK);
  EXPECT_EQ(width, 50);
}

TEST_F(OrbisFieldsTest, FieldRecordAndBlocksOnFileFollowTheLayout) {
  // The Label field is made hidden and given a width of 123. The Yes field stops being a label and
  // becomes the band field.
  TableHandle h = NewTable("t.qxd", 9);  // 512 slots: two text blocks, one boolean block
  AddField(h, "Label", ORBIS_FIELD_TEXT);
  AddField(h, "Yes", ORBIS_FIELD_BOOLEAN);
  ASSERT_EQ(GOrbis_SetFieldHidden(h, 0, 1, true), STATUS_OK);
  ASSERT_EQ(GOrbis_SetFieldLabel(h, 0, 2, false), STATUS_OK);
  ASSERT_EQ(GOrbis_SetBandField(h, 0, 2, true), STATUS_OK);
  ASSERT_EQ(GOrbis_SetFieldWidth(h, 0, 1, 123), STATUS_OK);
  const std::string path = Ctx(h)->path;
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);

  EditFile(path, [](NodexHandle f) {
    // Component 0 of subfile 20 is the field dir: one 34-byte record for each of the 3 fields.
    const NodexComponent dir = Read(f, 20, 0);
    ASSERT_EQ(dir.dimension1, 3);
    ASSERT_EQ(dir.dimension2, 34);
    // The record of field 1 starts at byte 34 with a length byte, then the name. Byte 17 is zero.
    const std::uint8_t* label = dir.elements + 34;
    EXPECT_EQ(label[0], 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(label + 1)), "Label");
    EXPECT_EQ(label[17], 0);
    // Bytes 18, 20 and 30 hold the type word, the block shift and the width. The low byte of the
    // flags word at 32 is the alignment, 2 for both fields here.
    EXPECT_EQ(OrbisGetU16(label + 18), 0x01);
    EXPECT_EQ(OrbisGetU16(label + 20), 8);
    EXPECT_EQ(OrbisGetU16(label + 22), 0);
    EXPECT_EQ(OrbisGetU16(label + 30), 123);
    EXPECT_EQ(OrbisGetU16(label + 32), 0x4000 | 2);
    const std::uint8_t* yes = dir.elements + 68;
    EXPECT_EQ(OrbisGetU16(yes + 18), 0x20);
    EXPECT_EQ(OrbisGetU16(yes + 32), 0x8000 | 0x2000 | 2);

    // Bytes 26..29 name the field's block directory: a vector of 4-byte component numbers, one per
    // block, so 2 blocks for 512 text slots.
    const NodexComponent blocks = Read(f, 20, OrbisGet32(label + 26));
    ASSERT_EQ(blocks.elementSize, 4u);
    ASSERT_EQ(blocks.dimension1, 2);
    for (int k = 0; k < 2; ++k) {
      const NodexComponent block = Read(f, 20, OrbisGet32(blocks.elements + 4 * k));
      EXPECT_EQ(block.elementSize, 1u);
      // Each text block is a 16-bit count of 256 strings followed by 256 empty strings of two
      // bytes each: 2*256+2 bytes.
      EXPECT_EQ(block.dimension1, 2 * 256 + 2);  // 256 empty strings
      EXPECT_EQ(OrbisGet16(block.elements), 256);
    }
    const NodexComponent bits = Read(f, 20, OrbisGet32(yes + 26));
    ASSERT_EQ(bits.dimension1, 1);
    const NodexComponent bitBlock = Read(f, 20, OrbisGet32(bits.elements));
    // A boolean block keeps one bit per slot: 512 slots give 64 bytes.
    EXPECT_EQ(bitBlock.dimension1, 512 / 8);
  });
}

TEST_F(OrbisFieldsTest, AddingAFieldIsRefusedForBadNamesTypesAndReadOnlyTables) {
  TableHandle h = NewTable("t.qxd", 2);
  AddField(h, "Name", ORBIS_FIELD_TEXT);
  std::int32_t field = -1;
  // Names must be unique across all fields. "Code" is refused as in use, so field 0 carries that
  // name.
  EXPECT_EQ(GOrbis_AddField(h, 0, "Name", ORBIS_FIELD_SHORT, &field), ORBIS_FIELD_NAME_IN_USE);
  EXPECT_EQ(GOrbis_AddField(h, 0, "Code", ORBIS_FIELD_SHORT, &field), ORBIS_FIELD_NAME_IN_USE);
  // A name of up to 16 characters is accepted and 17 is too long. An empty name, or one holding a
  // NUL byte, fails.
  EXPECT_EQ(GOrbis_AddField(h, 0, std::string(17, 'x'), ORBIS_FIELD_SHORT, &field), ORBIS_TEXT_TOO_LONG);
  EXPECT_EQ(GOrbis_AddField(h, 0, std::string(16, 'x'), ORBIS_FIELD_SHORT, &field), STATUS_OK);
  EXPECT_EQ(GOrbis_AddField(h, 0, "", ORBIS_FIELD_SHORT, &field), STATUS_FAILURE);
  EXPECT_EQ(GOrbis_AddField(h, 0, std::string("a\0b", 3), ORBIS_FIELD_SHORT, &field), STATUS_FAILURE);
  // Each of these type values is refused as a bad field type.
  for (const std::int32_t type : {0x00, 0x03, 0x10, 0x40, 0x80, 0x102}) {
    EXPECT_EQ(GOrbis_AddField(h, 0, "T", type, &field), ORBIS_BAD_FIELD_TYPE) << type;
  }
  // A second code field, even through the engine's own call.
  std::int32_t index = -1;
  EXPECT_EQ(GOrbis_AddFieldCore(Ctx(h), 0, "Code2", ORBIS_FIELD_CODE, 0, false, false, &index), ORBIS_BAD_FIELD_TYPE);
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetFieldCount(h, 0, &count), STATUS_OK);
  // Nothing refused was added: the code field, Name and the 16-x field make 3.
  EXPECT_EQ(count, 3);

  // readOnly is set directly on the context. Every changing call is then refused, and the count
  // stays 3 until the flag is cleared.
  Ctx(h)->readOnly = true;
  EXPECT_EQ(GOrbis_AddField(h, 0, "Late", ORBIS_FIELD_SHORT, &field), ORBIS_READ_ONLY);
  EXPECT_EQ(GOrbis_DeleteField(h, 0, 1), ORBIS_READ_ONLY);
  EXPECT_EQ(GOrbis_RenameField(h, 0, 1, "Other"), ORBIS_READ_ONLY);
  EXPECT_EQ(GOrbis_SetFieldHidden(h, 0, 1, true), ORBIS_READ_ONLY);
  EXPECT_EQ(GOrbis_SetFieldWidth(h, 0, 1, 5), ORBIS_READ_ONLY);
  EXPECT_EQ(GOrbis_SetBandField(h, 0, 1, true), ORBIS_READ_ONLY);
  ASSERT_EQ(GOrbis_GetFieldCount(h, 0, &count), STATUS_OK);
  EXPECT_EQ(count, 3);
  Ctx(h)->readOnly = false;
}

TEST_F(OrbisFieldsTest, UserFieldNumbersSkipTheEngineFields) {
  TableHandle h = NewTable("t.qxd", 2);
  AddField(h, "One", ORBIS_FIELD_TEXT);
  std::int32_t index = -1;
  // An engine field added through the core call takes index 2 and is stored with type word 0x302.
  ASSERT_EQ(GOrbis_AddFieldCore(Ctx(h), 0, "_Sort", ORBIS_FIELD_SHORT, 0, true, true, &index), STATUS_OK);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(Ctx(h)->dims[0].fields[2].typeWord, 0x302);
  // The next user field also gets user number 2, because user numbers skip engine fields.
  EXPECT_EQ(AddField(h, "Two", ORBIS_FIELD_LONG), 2);

  std::int32_t field = -1;
  ASSERT_EQ(GOrbis_FindFieldByName(h, 0, "Two", &field), STATUS_OK);
  EXPECT_EQ(field, 2);
  // An engine field is found by name only as ORBIS_SYSTEM_FIELD, yet HasField sees it. The lookup
  // is case-sensitive: "two" is not found.
  EXPECT_EQ(GOrbis_FindFieldByName(h, 0, "_Sort", &field), ORBIS_SYSTEM_FIELD);
  EXPECT_EQ(GOrbis_FindFieldByName(h, 0, "two", &field), ORBIS_NO_SUCH_FIELD);
  bool has = false;
  ASSERT_EQ(GOrbis_HasField(h, 0, "_Sort", &has), STATUS_OK);
  EXPECT_TRUE(has);
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetFieldCount(h, 0, &count), STATUS_OK);
  // The count covers user fields only: Code, One and Two.
  EXPECT_EQ(count, 3);
  std::string name;
  ASSERT_EQ(GOrbis_GetFieldName(h, 0, 2, &name, 16), STATUS_OK);
  EXPECT_EQ(name, "Two");
  // User number 3 does not exist, dimension 1 does not exist, and handle 7 is not an open table;
  // each gives its own status.
  EXPECT_EQ(GOrbis_GetFieldName(h, 0, 3, &name, 16), ORBIS_BAD_FIELD);
  EXPECT_EQ(GOrbis_GetFieldName(h, 1, 0, &name, 16), ORBIS_BAD_DIMENSION);
  EXPECT_EQ(GOrbis_GetFieldName(7, 0, 0, &name, 16), STATUS_FAILURE);
}

TEST_F(OrbisFieldsTest, RenamingKeepsNamesUniqueAndWithinSixteenCharacters) {
  TableHandle h = NewTable("t.qxd", 2);
  AddField(h, "Label", ORBIS_FIELD_TEXT);
  AddField(h, "Other", ORBIS_FIELD_TEXT);
  // Renaming a field to its own name is allowed; taking another field's name is not.
  EXPECT_EQ(GOrbis_RenameField(h, 0, 1, "Label"), STATUS_OK);
  EXPECT_EQ(GOrbis_RenameField(h, 0, 1, "Other"), ORBIS_FIELD_NAME_IN_USE);
  EXPECT_EQ(GOrbis_RenameField(h, 0, 1, std::string(17, 'n')), ORBIS_TEXT_TOO_LONG);
  EXPECT_EQ(GOrbis_RenameField(h, 0, 1, ""), STATUS_FAILURE);
  // The name is 16 bytes: twelve plain characters and four more, two of which are Latin-1 bytes.
  ASSERT_EQ(GOrbis_RenameField(h, 0, 1, "Nom du pays \xE9t\xE9s"), STATUS_OK);

  std::string name = "untouched";
  // The room counts name characters, so 16 holds this name and 15 does not. A refused read leaves
  // the string untouched.
  EXPECT_EQ(GOrbis_GetFieldName(h, 0, 1, &name, 15), ORBIS_BUFFER_TOO_SMALL);
  EXPECT_EQ(name, "untouched");
  ASSERT_EQ(GOrbis_GetFieldName(h, 0, 1, &name, 16), STATUS_OK);
  EXPECT_EQ(name, "Nom du pays \xE9t\xE9s");
}

TEST_F(OrbisFieldsTest, DeletingAFieldRenumbersEveryReferenceToTheFields) {
  TableHandle h = NewTable("t.qxd", 2);
  // Fields F3 and F4 (numbers 3 and 4) get values, and field 3 becomes the label field.
  const std::int32_t item = AddItem(h, "A");
  for (const char* name : {"F1", "F2", "F3", "F4"}) AddField(h, name, ORBIS_FIELD_TEXT);
  ASSERT_EQ(Set(h, 3, item, "three"), STATUS_OK);
  ASSERT_EQ(Set(h, 4, item, "four"), STATUS_OK);
  TableContext* ctx = Ctx(h);
  ctx->dims[0].labelField = 3;
  // Map links of this dimension name fields 2 and 3; one of another dimension names 2.
  NodexComponent links = Matrix(3, 266);
  // Three 266-byte rows, each starting with a 16-bit dimension and field: (0, 2), (0, 3) and (1,
  // 2). They are written as component 5 of subfile 0.
  OrbisPut16(links.elements, 0);
  OrbisPut16(links.elements + 2, 2);
  OrbisPut16(links.elements + 266, 0);
  OrbisPut16(links.elements + 268, 3);
  OrbisPut16(links.elements + 532, 1);
  OrbisPut16(links.elements + 534, 2);
  ASSERT_EQ(GNodex_WriteComponent(ctx->file, 0, 5, links), STATUS_OK);

  // The code field cannot be deleted.
  EXPECT_EQ(GOrbis_DeleteField(h, 0, 0), ORBIS_KEY_FIELD);
  ASSERT_EQ(GOrbis_DeleteField(h, 0, 2), STATUS_OK);
  // Deleting field 2 moves every later field down one: the label field goes from 3 to 2, and the
  // values follow their fields.
  EXPECT_EQ(ctx->dims[0].labelField, 2);
  EXPECT_TRUE(ctx->dimensionDirChanged);
  std::int32_t field = -1;
  ASSERT_EQ(GOrbis_FindFieldByName(h, 0, "F3", &field), STATUS_OK);
  EXPECT_EQ(field, 2);
  EXPECT_EQ(Text(h, 2, item), "three");
  EXPECT_EQ(Text(h, 3, item), "four");
  NodexComponent after;
  ASSERT_EQ(GNodex_ReadComponent(ctx->file, 0, 5, &after), STATUS_OK);
  // A row naming the deleted field falls back to 0, a row naming field 3 becomes 2, and the row of
  // dimension 1 is untouched.
  EXPECT_EQ(OrbisGet16(after.elements + 2), 0);
  EXPECT_EQ(OrbisGet16(after.elements + 268), 2);
  EXPECT_EQ(OrbisGet16(after.elements + 534), 2);

  // The label field itself goes: the dimension falls back to field 0.
  ASSERT_EQ(GOrbis_DeleteField(h, 0, 2), STATUS_OK);
  // Deleting the label field itself makes field 0 the label field; Code, F1 and F4 remain.
  EXPECT_EQ(ctx->dims[0].labelField, 0);
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetFieldCount(h, 0, &count), STATUS_OK);
  EXPECT_EQ(count, 3);
}

TEST_F(OrbisFieldsTest, DeletingAFieldRenumbersTheLanguageRows) {
  TableHandle h = NewTable("t.qxd", 2);
  for (const char* name : {"F1", "F2", "F3", "F4"}) AddField(h, name, ORBIS_FIELD_TEXT);
  TableContext* ctx = Ctx(h);
  // Two languages, their rows naming label and notes fields.
  ctx->languages = {{1, 0, 3, 4}, {2, 0, 0, 0}};
  ctx->currentLanguage = 1;
  // One extended-info row per language, appended to subfile 20. Language 1 names label field 3 and
  // notes field 4; language 2 names label field 2.
  NodexComponent rows = Matrix(2, ORBIS_EXT_DIM_RECORD);
  GOrbis_FillExtInfoRow(rows.elements, "D", "", 3, 4, 0);
  GOrbis_FillExtInfoRow(rows.elements + ORBIS_EXT_DIM_RECORD, "D", "", 2, 0, 0);
  std::int32_t component = 0;
  ASSERT_EQ(GNodex_AppendComponent(ctx->file, 20, rows, &component), STATUS_OK);
  ctx->dims[0].extInfoComponent = component;

  // After deleting field 2, language 1's fields move to 2 and 3, and language 2's label field, the
  // one deleted, falls back to 0.
  ASSERT_EQ(GOrbis_DeleteField(h, 0, 2), STATUS_OK);
  OrbisExtInfoRow row;
  ASSERT_EQ(GOrbis_ReadDimensionLanguageRecord(ctx, 0, 1, &row), STATUS_OK);
  EXPECT_EQ(row.labelField, 2);
  EXPECT_EQ(row.notesField, 3);
  ASSERT_EQ(GOrbis_ReadDimensionLanguageRecord(ctx, 0, 2, &row), STATUS_OK);
  EXPECT_EQ(row.labelField, 0);
  EXPECT_EQ(row.notesField, 0);

  // Field 2, the label field of language 1 (the current one), tied to language 2 stops being it.
  EXPECT_EQ(GOrbis_SetFieldLanguage(h, 0, 2, 5), ORBIS_NO_SUCH_LANGUAGE);
  // Language 5 is not in the table, and field 0 cannot be tied to a language.
  EXPECT_EQ(GOrbis_SetFieldLanguage(h, 0, 0, 2), STATUS_FAILURE);
  ctx->dims[0].labelField = 2;
  // Field 2 is first made the dimension's label field. Tying it to language 2 clears it as label
  // of both the dimension and language 1's row.
  ASSERT_EQ(GOrbis_SetFieldLanguage(h, 0, 2, 2), STATUS_OK);
  EXPECT_EQ(ctx->dims[0].labelField, 0);
  ASSERT_EQ(GOrbis_ReadDimensionLanguageRecord(ctx, 0, 1, &row), STATUS_OK);
  EXPECT_EQ(row.labelField, 0);
  LanguageNumber language = 0;
  ASSERT_EQ(GOrbis_GetFieldLanguage(h, 0, 2, &language), STATUS_OK);
  EXPECT_EQ(language, 2);
  ASSERT_EQ(GOrbis_CloseAndDeleteTable(&h), STATUS_OK);
}

// --- Attributes --------------------------------------------------------------------------------------

TEST_F(OrbisFieldsTest, BandFieldIsOneFieldAtMost) {
  TableHandle h = NewTable("t.qxd", 2);
  AddField(h, "A", ORBIS_FIELD_SHORT);
  AddField(h, "B", ORBIS_FIELD_SHORT);
  ASSERT_EQ(GOrbis_SetBandField(h, 0, 1, true), STATUS_OK);
  // Marking field 2 as the band field takes the mark from field 1.
  ASSERT_EQ(GOrbis_SetBandField(h, 0, 2, true), STATUS_OK);
  std::int32_t band = -1;
  bool found = false;
  ASSERT_EQ(GOrbis_GetBandField(h, 0, &band, &found), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(band, 2);
  // Clearing another field's mark leaves this one.
  ASSERT_EQ(GOrbis_SetBandField(h, 0, 1, false), STATUS_OK);
  ASSERT_EQ(GOrbis_GetBandField(h, 0, &band, &found), STATUS_OK);
  // Clearing the mark on field 1, which no longer has it, leaves field 2 as the band field.
  EXPECT_EQ(band, 2);
  // Two marks (a damaged table) are refused.
  Ctx(h)->dims[0].fields[1].flags |= ORBIS_FIELDFLAG_BAND;
  // With two fields marked, the query fails instead of choosing one. Clearing both leaves no band
  // field.
  EXPECT_EQ(GOrbis_GetBandField(h, 0, &band, &found), STATUS_FAILURE);
  ASSERT_EQ(GOrbis_SetBandField(h, 0, 2, false), STATUS_OK);
  ASSERT_EQ(GOrbis_SetBandField(h, 0, 1, false), STATUS_OK);
  ASSERT_EQ(GOrbis_GetBandField(h, 0, &band, &found), STATUS_OK);
  EXPECT_FALSE(found);
}

TEST_F(OrbisFieldsTest, AlignmentAndWidthStayWithinTheirStoredSize) {
  TableHandle h = NewTable("t.qxd", 2);
  AddField(h, "A", ORBIS_FIELD_TEXT);
  ASSERT_EQ(GOrbis_SetFieldHidden(h, 0, 1, true), STATUS_OK);
  // Alignment takes 0..255 and width takes 0..65535; values outside are refused and the old value
  // stays.
  ASSERT_EQ(GOrbis_SetFieldAlignment(h, 0, 1, 7), STATUS_OK);
  std::int32_t value = 0;
  ASSERT_EQ(GOrbis_GetFieldAlignment(h, 0, 1, &value), STATUS_OK);
  EXPECT_EQ(value, 7);
  bool hidden = false;
  ASSERT_EQ(GOrbis_IsFieldHidden(h, 0, 1, &hidden), STATUS_OK);
  EXPECT_TRUE(hidden);  // the alignment changes only the low byte
  EXPECT_EQ(GOrbis_SetFieldAlignment(h, 0, 1, 256), STATUS_FAILURE);
  EXPECT_EQ(GOrbis_SetFieldAlignment(h, 0, 1, -1), STATUS_FAILURE);
  ASSERT_EQ(GOrbis_SetFieldWidth(h, 0, 1, 65535), STATUS_OK);
  EXPECT_EQ(GOrbis_SetFieldWidth(h, 0, 1, 65536), STATUS_FAILURE);
  EXPECT_EQ(GOrbis_SetFieldWidth(h, 0, 1, -5), STATUS_FAILURE);
  ASSERT_EQ(GOrbis_GetFieldWidth(h, 0, 1, &value), STATUS_OK);
  EXPECT_EQ(value, 65535);

  // Clearing the field flags removes both the hidden mark and the alignment.
  ASSERT_EQ(GOrbis_ClearFieldFlags(Ctx(h), 0, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_IsFieldHidden(h, 0, 1, &hidden), STATUS_OK);
  EXPECT_FALSE(hidden);
  ASSERT_EQ(GOrbis_GetFieldAlignment(h, 0, 1, &value), STATUS_OK);
  EXPECT_EQ(value, 0);
}

// --- Values ------------------------------------------------------------------------------------------

TEST_F(OrbisFieldsTest, NumbersFromTextFollowTheDecimalRulesOfEachType) {
  TableHandle h = NewTable("t.qxd", 2);
  const std::int32_t item = AddItem(h, "A");
  // A short, a long and a double field on one item.
  const std::int32_t s = AddField(h, "S", ORBIS_FIELD_SHORT);
  const std::int32_t l = AddField(h, "L", ORBIS_FIELD_LONG);
  const std::int32_t d = AddField(h, "D", ORBIS_FIELD_DOUBLE);
  struct Case {
    std::int32_t field;
    const char* text;
    const char* stored;  // null: refused with 5665
  };
  // Shorts allow surrounding spaces, a sign and a zero fraction, within -32768..32767. Longs also
  // take an exponent. Doubles read back with six decimals and refuse overflow, inf, nan and hex.
  const Case cases[] = {
      {s, "  12  ", "12"},   {s, "12.0", "12"},    {s, "-32768", "-32768"}, {s, "+32767", "32767"},
      {s, "12.5", nullptr},  {s, "", nullptr},     {s, "   ", nullptr},     {s, "abc", nullptr},
      {s, "32768", nullptr}, {s, "1 2", nullptr},  {s, "12a", nullptr},     {s, "-", nullptr},
      {l, "1e3", "1000"},    {l, "2147483647", "2147483647"}, {l, "-2147483648", "-2147483648"},
      {l, "2147483648", nullptr}, {l, "1e", nullptr}, {l, ".", nullptr},
      {d, "0.5", "0.500000"}, {d, "-1.5E2", "-150.000000"}, {d, ".25", "0.250000"}, {d, "3.", "3.000000"},
      {d, "1e999", nullptr},  {d, "inf", nullptr}, {d, "nan", nullptr},     {d, "0x10", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The value before is kept so that a refused text can be shown to change nothing.
    const std::string before = Text(h, c.field, item);
    const Status st = Set(h, c.field, item, c.text);
    if (c.stored == nullptr) {
      EXPECT_EQ(st, ORBIS_BAD_NUMBER);
      // A refused number leaves a log message that contains the text.
      EXPECT_NE(PendingMessage().find(c.text), std::string::npos);
      EXPECT_EQ(Text(h, c.field, item), before);
    } else {
      EXPECT_EQ(st, STATUS_OK);
      EXPECT_EQ(Text(h, c.field, item), c.stored);
    }
  }
}

TEST_F(OrbisFieldsTest, BooleansTextsAndIntegersStoreAsTheirTypeSays) {
  TableHandle h = NewTable("t.qxd", 2);
  const std::int32_t item = AddItem(h, "A");
  const std::int32_t b = AddField(h, "B", ORBIS_FIELD_BOOLEAN);
  const std::int32_t t = AddField(h, "T", ORBIS_FIELD_TEXT);
  const std::int32_t s = AddField(h, "S", ORBIS_FIELD_SHORT);
  const std::int32_t l = AddField(h, "L", ORBIS_FIELD_LONG);

  // In these cases, yes, Yes, Y and y read as Yes, while "1", "no" and an empty text read as No.
  const std::pair<const char*, const char*> booleans[] = {
      {"yes", "Yes"}, {"Y", "Yes"}, {"1", "No"}, {"Yes", "Yes"}, {"no", "No"}, {"", "No"}, {"y", "Yes"}};
  for (const auto& [text, shown] : booleans) {
    ASSERT_EQ(Set(h, b, item, text), STATUS_OK);
    EXPECT_EQ(Text(h, b, item), shown) << text;
  }
  // A walk gives a boolean's raw value: "1" for the Yes stored last.
  EXPECT_EQ(Walk(h, b), (std::vector<std::pair<std::int32_t, std::string>>{{item, "1"}}));

  // A text field takes 254 characters and refuses 255, keeping the earlier value.
  ASSERT_EQ(Set(h, t, item, std::string(254, 'x')), STATUS_OK);
  EXPECT_EQ(Set(h, t, item, std::string(255, 'y')), ORBIS_TEXT_TOO_LONG);
  EXPECT_EQ(Text(h, t, item), std::string(254, 'x'));
  // A room of 11 gives the first 10 characters of a text.
  EXPECT_EQ(Text(h, t, item, 11), std::string(10, 'x'));

  ASSERT_EQ(GOrbis_SetItemFieldInt(h, 0, s, item, 70000), STATUS_OK);
  // A short keeps the low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(Text(h, s, item), "4464");
  ASSERT_EQ(GOrbis_SetItemFieldInt(h, 0, l, item, -70000), STATUS_OK);
  EXPECT_EQ(Text(h, l, item), "-70000");
  // An integer cannot be stored in a text field.
  EXPECT_EQ(GOrbis_SetItemFieldInt(h, 0, t, item, 1), STATUS_FAILURE);
  // A number that does not fit the room is refused, never cut.
  std::string text = "kept";
  GTsCalc settings;
  // With room 4, the long -70000 (six characters) is refused; the text "kept" is not cut into
  // place.
  EXPECT_EQ(GOrbis_GetItemFieldText(h, &settings, 0, 0, l, item, &text, 4), ORBIS_BUFFER_TOO_SMALL);
}

TEST_F(OrbisFieldsTest, RawTextOfTextAndCodeFields) {
  TableHandle h = NewTable("t.qxd", 2);
  const std::int32_t item = AddItem(h, "ABCD");
  const std::int32_t t = AddField(h, "T", ORBIS_FIELD_TEXT);
  const std::int32_t s = AddField(h, "S", ORBIS_FIELD_SHORT);
  ASSERT_EQ(Set(h, t, item, "Norway"), STATUS_OK);
  std::string out;
  // A text field is cut to fit: room 4 gives "Nor".
  ASSERT_EQ(GOrbis_GetItemTextField(h, 0, t, item, &out, 4), STATUS_OK);
  EXPECT_EQ(out, "Nor");
  // A code of four characters needs room 4; room 3 is refused and leaves out as it was.
  ASSERT_EQ(GOrbis_GetItemTextField(h, 0, 0, item, &out, 4), STATUS_OK);
  EXPECT_EQ(out, "ABCD");
  out = "kept";
  EXPECT_EQ(GOrbis_GetItemTextField(h, 0, 0, item, &out, 3), ORBIS_BUFFER_TOO_SMALL);
  EXPECT_EQ(out, "kept");
  // Only text and code fields give raw text; a short field is refused.
  EXPECT_EQ(GOrbis_GetItemTextField(h, 0, s, item, &out, 10), ORBIS_BAD_FIELD_TYPE);
  ASSERT_EQ(GOrbis_GetFieldTextCurrentLanguage(h, 0, t, item, &out, 100), STATUS_OK);
  EXPECT_EQ(out, "Norway");
}

TEST_F(OrbisFieldsTest, CodesWrittenThroughFieldZeroFollowTheCodeRules) {
  TableHandle h = NewTable("t.qxd", 2);
  const std::int32_t a = AddItem(h, "A");
  const std::int32_t b = AddItem(h, "B");
  // Adding items built the code index.
  ASSERT_NE(Ctx(h)->dims[0].codeIndex, nullptr);
  // Writing the code an item already has succeeds.
  EXPECT_EQ(Set(h, 0, a, "A"), STATUS_OK);
  EXPECT_NE(Ctx(h)->dims[0].codeIndex, nullptr);  // nothing changed, nothing dropped
  // A code held by another item is refused, and the message names it. A code with inner spaces and
  // one of 17 characters are refused too.
  EXPECT_EQ(Set(h, 0, a, "B"), ORBIS_CODE_EXISTS);
  EXPECT_NE(PendingMessage().find("B"), std::string::npos);
  EXPECT_EQ(Set(h, 0, a, "A  B"), ORBIS_BAD_CODE);
  EXPECT_EQ(Set(h, 0, a, std::string(17, 'c')), ORBIS_TEXT_TOO_LONG);
  // A new 16-character code is stored and drops the code index.
  ASSERT_EQ(Set(h, 0, a, std::string(16, 'c')), STATUS_OK);
  EXPECT_EQ(Ctx(h)->dims[0].codeIndex, nullptr);
  ASSERT_EQ(Set(h, 0, a, "Z"), STATUS_OK);
  std::int32_t item = -1;
  bool found = true;
  // After A is renamed to Z, A is no longer found, Z finds the item, and item B is unchanged.
  ASSERT_EQ(GOrbis_FindItemByCode(h, 0, "A", &item, &found), STATUS_OK);
  EXPECT_FALSE(found);
  ASSERT_EQ(GOrbis_FindItemByCode(h, 0, "Z", &item, &found), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(item, a);
  EXPECT_EQ(Text(h, 0, a), "Z");
  EXPECT_EQ(Text(h, 0, b), "B");
}

TEST_F(OrbisFieldsTest, ItemsOutsideTheSlotsOrNotInUseGetAStatusAndNothingIsWritten) {
  // With 4 slots, A deleted and B in use, the items tried are the deleted one, unused slots 2 and
  // 3, slot 4 past the end, -1 and a far slot.
  TableHandle h = NewTable("t.qxd", 2);  // 4 slots
  const std::int32_t a = AddItem(h, "A");
  const std::int32_t b = AddItem(h, "B");
  const std::int32_t t = AddField(h, "T", ORBIS_FIELD_TEXT);
  const std::int32_t s = AddField(h, "S", ORBIS_FIELD_SHORT);
  ASSERT_EQ(Set(h, t, b, "bee"), STATUS_OK);
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, a), STATUS_OK);
  GTsCalc settings;
  std::string out = "kept";
  for (const std::int32_t item : {a, 2, 3, 4, -1, 1 << 20}) {
    SCOPED_TRACE(item);
    EXPECT_EQ(Set(h, t, item, "x"), ORBIS_BAD_ITEM);
    EXPECT_EQ(GOrbis_SetItemFieldInt(h, 0, s, item, 5), ORBIS_BAD_ITEM);
    EXPECT_EQ(GOrbis_GetItemFieldText(h, &settings, 0, 0, t, item, &out, 100), ORBIS_BAD_ITEM);
    EXPECT_EQ(GOrbis_GetItemTextField(h, 0, t, item, &out, 100), ORBIS_BAD_ITEM);
  }
  // No refused read wrote to out.
  EXPECT_EQ(out, "kept");
  // Walks give only the items in use, including a value never set: "0" for the short.
  EXPECT_EQ(Walk(h, t), (std::vector<std::pair<std::int32_t, std::string>>{{b, "bee"}}));
  EXPECT_EQ(Walk(h, s), (std::vector<std::pair<std::int32_t, std::string>>{{b, "0"}}));
}

TEST_F(OrbisFieldsTest, AnItemAddedInAFreedSlotStartsWithoutTheOldItemsValues) {
  TableHandle h = NewTable("t.qxd", 2);  // 4 slots; a dimension file holds no cells: slots free at once
  const std::int32_t a = AddItem(h, "A");
  AddItem(h, "B");
  const std::int32_t t = AddField(h, "T", ORBIS_FIELD_TEXT);
  const std::int32_t s = AddField(h, "S", ORBIS_FIELD_SHORT);
  ASSERT_EQ(Set(h, t, a, "old label"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemFieldInt(h, 0, s, a, 7), STATUS_OK);
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, a), STATUS_OK);
  const std::int32_t n = AddItem(h, "NEW");
  ASSERT_EQ(n, a);  // the freed slot is taken again
  std::string out;
  ASSERT_EQ(GOrbis_GetItemTextField(h, 0, t, n, &out, 100), STATUS_OK);
  EXPECT_EQ(out, "");
  GTsCalc settings;
  ASSERT_EQ(GOrbis_GetItemFieldText(h, &settings, 0, 0, s, n, &out, 100), STATUS_OK);
  EXPECT_EQ(out, "0");
  EXPECT_EQ(Text(h, 0, n), "NEW");
}

TEST_F(OrbisFieldsTest, ValuesAcrossBlocksAreReadAndWalkedInSlotOrder) {
  // 1024 slots, so four text blocks of 256; items 0..599 are in use.
  TableHandle h = NewTable("t.qxd", 10);  // 1024 slots: 4 text blocks
  for (int i = 0; i < 600; ++i) AddItem(h, "C" + std::to_string(i));
  const std::int32_t t = AddField(h, "T", ORBIS_FIELD_TEXT);
  const std::int32_t b = AddField(h, "B", ORBIS_FIELD_BOOLEAN);
  // The values lie at the edges of bytes and blocks: 7/8 and 255/256.
  for (const std::int32_t item : {0, 7, 8, 255, 256, 599}) {
    ASSERT_EQ(Set(h, t, item, "t" + std::to_string(item)), STATUS_OK);
    ASSERT_EQ(Set(h, b, item, "y"), STATUS_OK);
  }
  const std::int32_t items[] = {599, 0, 256, 1, 255, 8, 7};
  std::vector<std::string> texts;
  // Texts come back in the order the items are asked for, not in slot order; item 1, never set,
  // gives "".
  ASSERT_EQ(GOrbis_GetItemFieldTexts(Ctx(h), 0, 0, 0, 1, t, items, 7, &texts, 100), STATUS_OK);
  EXPECT_EQ(texts, (std::vector<std::string>{"t599", "t0", "t256", "", "t255", "t8", "t7"}));
  ASSERT_EQ(GOrbis_GetItemFieldTexts(Ctx(h), 0, 0, 0, 1, b, items, 7, &texts, 100), STATUS_OK);
  EXPECT_EQ(texts, (std::vector<std::string>{"Yes", "Yes", "Yes", "No", "Yes", "Yes", "Yes"}));
  // Booleans are kept most significant bit first: items 0 and 7 are the ends of byte 0.
  NodexComponent dir;
  std::uint8_t type = 0;
  std::int32_t shift = 0, count = 0;
  ASSERT_EQ(GOrbis_OpenFieldBlocks(Ctx(h), 0, b, &dir, &type, &shift, &count), STATUS_OK);
  NodexComponent bits;
  ASSERT_EQ(GOrbis_ReadFieldBlock(Ctx(h), 0, 0, dir, &bits), STATUS_OK);
  // 0x81 holds the bits of items 0 and 7, and 0x80 holds item 8 at the top of byte 1.
  EXPECT_EQ(bits.elements[0], 0x81);
  EXPECT_EQ(bits.elements[1], 0x80);

  // A walk of the code field gives all 600 items in slot order.
  const auto walked = Walk(h, 0);
  ASSERT_EQ(walked.size(), 600u);
  EXPECT_EQ(walked.front(), (std::pair<std::int32_t, std::string>{0, "C0"}));
  EXPECT_EQ(walked.back(), (std::pair<std::int32_t, std::string>{599, "C599"}));

  // The stop flag ends a walk.
  std::int32_t visits = 0;
  bool stop = false;
  ASSERT_EQ(GOrbis_ForEachFieldValue(
                h, 0, t,
                [](std::int32_t item, const std::string&, void* user, bool* stopFlag) {
                  ++*static_cast<std::int32_t*>(user);
                  *stopFlag = item >= 256;
                  return STATUS_OK;
                },
                &visits, &stop),
            STATUS_OK);
  EXPECT_TRUE(stop);
  // The visitor sets the stop flag once the item reaches 256. Items 0..256 are visited (257), and
  // stop comes back true.
  EXPECT_EQ(visits, 257);
}

TEST_F(OrbisFieldsTest, IntegerUpdateWalkStoresChangedValuesOfShortAndLongFieldsOnly) {
  TableHandle h = NewTable("t.qxd", 2);
  AddItem(h, "A");
  AddItem(h, "B");
  const std::int32_t s = AddField(h, "S", ORBIS_FIELD_SHORT);
  const std::int32_t t = AddField(h, "T", ORBIS_FIELD_TEXT);
  bool stop = false;
  // The visitor returns 0x10000 + 2*(item+1). A short keeps the low 16 bits, so items 0 and 1
  // store 2 and 4.
  auto twice = [](std::int32_t item, std::int32_t* value, void*, bool*) {
    *value = 0x10000 + 2 * (item + 1);
    return STATUS_OK;
  };
  ASSERT_EQ(GOrbis_UpdateIntegerFieldValues(Ctx(h), 0, s, twice, nullptr, &stop), STATUS_OK);
  EXPECT_EQ(Text(h, s, 0), "2");
  EXPECT_EQ(Text(h, s, 1), "4");
  // The update walk takes only short and long fields; a text field is refused.
  EXPECT_EQ(GOrbis_UpdateIntegerFieldValues(Ctx(h), 0, t, twice, nullptr, &stop), ORBIS_BAD_FIELD_TYPE);
  // A visitor that stops keeps what it changed before.
  auto once = [](std::int32_t, std::int32_t* value, void*, bool* stopFlag) {
    *value = 9;
    *stopFlag = true;
    return STATUS_OK;
  };
  // The visitor stops after item 0: it stores 9, and item 1 keeps 4.
  ASSERT_EQ(GOrbis_UpdateIntegerFieldValues(Ctx(h), 0, s, once, nullptr, &stop), STATUS_OK);
  EXPECT_EQ(Text(h, s, 0), "9");
  EXPECT_EQ(Text(h, s, 1), "4");
}

TEST_F(OrbisFieldsTest, DamagedBlocksGiveAStatusNeverAReadOutside) {
  TableHandle h = NewTable("t.qxd", 9);
  const std::int32_t item = AddItem(h, "A");
  const std::int32_t t = AddField(h, "T", ORBIS_FIELD_TEXT);
  const std::int32_t d = AddField(h, "D", ORBIS_FIELD_DOUBLE);
  ASSERT_EQ(Set(h, t, item, "label"), STATUS_OK);
  const std::string path = Ctx(h)->path;
  // The component numbers of the block directories of the text and double fields, taken before
  // closing.
  const std::int32_t textDir = Ctx(h)->dims[0].fields[1].blockDirectory;
  const std::int32_t doubleDir = Ctx(h)->dims[0].fields[2].blockDirectory;
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);

  EditFile(path, [&](NodexHandle f) {
    // The text field's first block holds fewer strings than its slots; the double block is a
    // vector of 4-byte elements.
    const NodexComponent texts = Read(f, 20, textDir);
    // The first text block now claims 3 strings and holds only a few bytes.
    Write(f, 20, OrbisGet32(texts.elements), Bytes({3, 0, 1, 'x', 0, 0, 0, 0, 0}));
    const NodexComponent doubles = Read(f, 20, doubleDir);
    // The double block is replaced by 512 four-byte integers.
    Write(f, 20, OrbisGet32(doubles.elements), Ints(std::vector<std::int32_t>(512, 0)));
  });
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  GTsCalc settings;
  std::string out;
  // Each says the file is damaged, naming it.
  EXPECT_EQ(GOrbis_GetItemFieldText(h, &settings, 0, 0, t, item, &out, 100), ORBIS_NOT_A_TABLE);
  EXPECT_EQ(Set(h, t, item, "new"), ORBIS_NOT_A_TABLE);
  EXPECT_EQ(GOrbis_GetItemFieldText(h, &settings, 0, 0, d, item, &out, 100), ORBIS_NOT_A_TABLE);
  // The log is cleared, so the message checked next comes from this Set alone.
  ASSERT_EQ(GLog_Clear(), STATUS_OK);
  EXPECT_EQ(Set(h, d, item, "1.5"), ORBIS_NOT_A_TABLE);
  EXPECT_NE(PendingMessage().find(path), std::string::npos) << PendingMessage();
  bool stop = false;
  // Walking the damaged double field is refused in the same way.
  EXPECT_EQ(GOrbis_ForEachFieldValue(h, 0, d, [](std::int32_t, const std::string&, void*, bool*) { return 0; },
                                     nullptr, &stop),
            ORBIS_NOT_A_TABLE);
}

TEST_F(OrbisFieldsTest, ATextThatWouldOverfillItsBlockIsRefusedAndTheBlockKept) {
  // 256 slots, so every item shares one text block.
  TableHandle h = NewTable("t.qxd", 8);  // one text block of 256 strings
  const std::int32_t t = AddField(h, "T", ORBIS_FIELD_TEXT);
  const std::string longest(254, 'w');
  Status st = STATUS_OK;
  std::int32_t item = 0;
  // Each item gets the longest text until a store fails. The --item below undoes the increment of
  // the failing pass.
  for (; item < 256 && st == STATUS_OK; ++item) {
    EXPECT_EQ(AddItem(h, "I" + std::to_string(item)), item);
    st = Set(h, t, item, longest);
  }
  --item;
  // 256 texts of 254 characters need more than the 65,500 bytes a component holds.
  EXPECT_EQ(st, NODEX_BAD_COMPONENT);
  // The refused text is not stored, and the text before it is intact.
  EXPECT_EQ(Text(h, t, item), "");
  EXPECT_EQ(Text(h, t, item - 1), longest);
  // A short text still fits in the space left.
  ASSERT_EQ(Set(h, t, item, "short"), STATUS_OK);
  EXPECT_EQ(Text(h, t, item), "short");
}

// --- A table kept across close and reopen ------------------------------------------------------------

TEST_F(OrbisFieldsTest, TableKeepsCodesFieldsAndValuesAcrossCloseAndReopen) {
  TableHandle h = NewTable("t.qxd", 9);
  std::vector<std::int32_t> items;
  // 300 items with codes K0..K299; fields 1..5, one of each type.
  for (int i = 0; i < 300; ++i) items.push_back(AddItem(h, "K" + std::to_string(i)));
  const std::int32_t label = AddField(h, "Label", ORBIS_FIELD_TEXT);
  const std::int32_t small = AddField(h, "Small", ORBIS_FIELD_SHORT);
  const std::int32_t big = AddField(h, "Big", ORBIS_FIELD_LONG);
  const std::int32_t real = AddField(h, "Real", ORBIS_FIELD_DOUBLE);
  const std::int32_t flag = AddField(h, "Flag", ORBIS_FIELD_BOOLEAN);
  // Values are set on every seventh item (0, 7, ..., 294); the other items keep empty values.
  for (int i = 0; i < 300; i += 7) {
    ASSERT_EQ(Set(h, label, items[i], "Pays n\xB0 " + std::to_string(i)), STATUS_OK);
    ASSERT_EQ(GOrbis_SetItemFieldInt(h, 0, small, items[i], -i), STATUS_OK);
    ASSERT_EQ(GOrbis_SetItemFieldInt(h, 0, big, items[i], i * 100000), STATUS_OK);
    ASSERT_EQ(Set(h, real, items[i], std::to_string(i) + ".25"), STATUS_OK);
    ASSERT_EQ(Set(h, flag, items[i], i % 2 ? "yes" : "no"), STATUS_OK);
  }
  ASSERT_EQ(GOrbis_SetFieldHidden(h, 0, big, true), STATUS_OK);
  ASSERT_EQ(GOrbis_SetBandField(h, 0, small, true), STATUS_OK);
  ASSERT_EQ(GOrbis_RenameField(h, 0, real, "Ratio"), STATUS_OK);
  // Item 10 is not a multiple of 7, so deleting it removes no set values; 299 items remain.
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, items[10]), STATUS_OK);
  const std::string path = Ctx(h)->path;
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);

  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetFieldCount(h, 0, &count), STATUS_OK);
  EXPECT_EQ(count, 6);
  ASSERT_EQ(GOrbis_GetItemCount(h, 0, &count), STATUS_OK);
  EXPECT_EQ(count, 299);
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    // The deleted item refuses reads after reopen.
    if (i == 10) {
      std::string out;
      GTsCalc settings;
      EXPECT_EQ(GOrbis_GetItemFieldText(h, &settings, 0, 0, label, items[i], &out, 100), ORBIS_BAD_ITEM);
      continue;
    }
    const bool set = i % 7 == 0;
    EXPECT_EQ(Text(h, 0, items[i]), "K" + std::to_string(i));
    EXPECT_EQ(Text(h, label, items[i]), set ? "Pays n\xB0 " + std::to_string(i) : "");
    EXPECT_EQ(Text(h, small, items[i]), set ? std::to_string(-i) : "0");
    EXPECT_EQ(Text(h, big, items[i]), set ? std::to_string(i * 100000) : "0");
    EXPECT_EQ(Text(h, real, items[i]), set ? std::to_string(i) + ".250000" : "0.000000");
    // Only odd items among those set were given yes.
    EXPECT_EQ(Text(h, flag, items[i]), set && i % 2 ? "Yes" : "No");
  }
  bool hidden = false;
  ASSERT_EQ(GOrbis_IsFieldHidden(h, 0, big, &hidden), STATUS_OK);
  EXPECT_TRUE(hidden);
  std::int32_t band = -1;
  bool found = false;
  ASSERT_EQ(GOrbis_GetBandField(h, 0, &band, &found), STATUS_OK);
  EXPECT_EQ(band, small);
  // The renamed field keeps its number.
  std::int32_t field = -1;
  ASSERT_EQ(GOrbis_FindFieldByName(h, 0, "Ratio", &field), STATUS_OK);
  EXPECT_EQ(field, real);
}

TEST_F(OrbisFieldsTest, DatesOfATimeSeriesReadAsLabelsAndKeepAcrossReopen) {
  // 16 slots and monthly periodicity, set by NewTable.
  TableHandle h = NewTable("t.qxd", 4, ORBIS_DIM_TIME_SERIES);
  std::int32_t jan = -1, feb = -1, mar = -1;
  JulianDay day = 0;
  ASSERT_EQ(GJdate_ToDayNumber(&day, 1990, 1, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_AddDateItem(h, 0, day, &jan), STATUS_OK);
  // A day of -1 adds the period after the last one: Feb1990, then Mar1990.
  ASSERT_EQ(GOrbis_AddDateItem(h, 0, -1, &feb), STATUS_OK);
  ASSERT_EQ(GOrbis_AddDateItem(h, 0, -1, &mar), STATUS_OK);
  const std::int32_t note = AddField(h, "Note", ORBIS_FIELD_TEXT);
  ASSERT_EQ(Set(h, note, feb, "second"), STATUS_OK);
  // The code field of a time series reads as the date label.
  EXPECT_EQ(Text(h, 0, feb), "Feb1990");

  // A date another item has is refused; a new one moves the item and widens the range.
  EXPECT_EQ(Set(h, 0, feb, "Jan1990"), ORBIS_CODE_EXISTS);
  EXPECT_EQ(Set(h, 0, feb, "Feb1990"), STATUS_OK);
  // Moving the third item to Jun1991 makes that month the table's last date.
  ASSERT_EQ(Set(h, 0, mar, "Jun1991"), STATUS_OK);
  JulianDay june = 0;
  ASSERT_EQ(GJdate_ToDayNumber(&june, 1991, 6, 1), STATUS_OK);
  EXPECT_EQ(Ctx(h)->lastDate, june);
  EXPECT_EQ(Walk(h, 0), (std::vector<std::pair<std::int32_t, std::string>>{
                            {jan, "Jan1990"}, {feb, "Feb1990"}, {mar, "Jun1991"}}));
  std::string out;
  // On a time series this read fails for a text field.
  EXPECT_EQ(GOrbis_GetFieldTextCurrentLanguage(h, 0, note, feb, &out, 100), STATUS_FAILURE);

  const std::string path = Ctx(h)->path;
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  EXPECT_EQ(Text(h, 0, mar), "Jun1991");
  EXPECT_EQ(Text(h, note, feb), "second");

  // Shown quarterly, every field of an item reads as the label of its quarter.
  GTsCalc quarterly;
  ASSERT_EQ(quarterly.SetPeriodicity(4), STATUS_OK);
  // Read quarterly, the note field of item 0 gives its quarter label, not its text.
  ASSERT_EQ(GOrbis_GetItemFieldText(h, &quarterly, 0, 0, note, 0, &out, 100), STATUS_OK);
  EXPECT_EQ(out, "1Q1990");
  // The quarters from 1Q1990 to 2Q1991, all shown.
  std::int32_t count = 0;
  std::vector<std::int32_t> positions, order;
  ASSERT_EQ(GOrbis_GetSortOrder(h, &quarterly, 0, &count, &positions, &order), STATUS_OK);
  // 1Q1990..2Q1991 is four quarters of 1990 and two of 1991: 6 items, all shown. Item 6 lies past
  // them.
  EXPECT_EQ(order, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(positions, order);
  EXPECT_EQ(count, 6);
  ASSERT_EQ(GOrbis_GetItemFieldText(h, &quarterly, 0, 0, 0, 5, &out, 100), STATUS_OK);
  EXPECT_EQ(out, "2Q1991");
  EXPECT_EQ(GOrbis_GetItemFieldText(h, &quarterly, 0, 0, note, 6, &out, 100), ORBIS_BAD_ITEM);
}

TEST_F(OrbisFieldsTest, DecimalsFieldMovesToTheDimensionThatTakesTheArray) {
  // Two slots in dimension 0, then a second dimension; each gets one item.
  TableHandle h = NewTable("t.qxd", 1);
  ASSERT_EQ(GOrbis_InsertDimension(h, "Second", 1), STATUS_OK);
  AddItem(h, "A");
  std::int32_t item = -1;
  ASSERT_EQ(GOrbis_AddItem(h, 1, "B", &item), STATUS_OK);
  MemArray<std::uint8_t> decimals;
  const std::uint8_t two[] = {2, 2};
  ASSERT_EQ(decimals.AppendArray(2, two), STATUS_OK);
  // Setting decimals on dimension 1 after dimension 0 moves the _Decimals field there, so reading
  // it on dimension 0 fails.
  ASSERT_EQ(GOrbis_SetDecimalsFromArray(h, 0, &decimals), STATUS_OK);
  ASSERT_EQ(GOrbis_SetDecimalsFromArray(h, 1, &decimals), STATUS_OK);
  bool has = true;
  ASSERT_EQ(GOrbis_HasField(h, 0, "_Decimals", &has), STATUS_OK);
  EXPECT_FALSE(has);
  ASSERT_EQ(GOrbis_HasField(h, 1, "_Decimals", &has), STATUS_OK);
  EXPECT_TRUE(has);
  EXPECT_EQ(GOrbis_GetItemDecimals(h, 0, &decimals), STATUS_FAILURE);
  ASSERT_EQ(GOrbis_GetItemDecimals(h, 1, &decimals), STATUS_OK);
  EXPECT_EQ(decimals.GetItems()[item], 2);
}

TEST_F(OrbisFieldsTest, ADeletedItemOfATableWithDataTakesNoValue) {
  const std::string path = Path("data.qxt");
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_CreateTable(path, &h, ORBIS_FORMAT_LONG), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(h, "Region", 0), STATUS_OK);
  const std::int32_t item = AddItem(h, "North");
  const std::int32_t label = AddField(h, "Label", ORBIS_FIELD_TEXT);
  ASSERT_EQ(Set(h, label, item, "kept"), STATUS_OK);
  const std::int32_t* items[] = {&item};
  const double value = 5;
  // A cell is written for the item, so deleting it marks the slot deleted instead of freeing it.
  ASSERT_EQ(GOrbis_WriteCellsAt(h, 1, items, &value, nullptr), STATUS_OK);
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, item), STATUS_OK);
  ASSERT_NE(Ctx(h)->dims[0].itemFlags[static_cast<std::size_t>(item)] & ORBIS_ITEM_DELETED, 0);

  // Writes and raw reads through the public calls refuse the deleted item.
  EXPECT_EQ(Set(h, label, item, "changed"), ORBIS_BAD_ITEM);
  EXPECT_EQ(GOrbis_SetItemFieldInt(h, 0, label, item, 1), ORBIS_BAD_ITEM);
  std::string out;
  EXPECT_EQ(GOrbis_GetItemTextField(h, 0, label, item, &out, 100), ORBIS_BAD_ITEM);
  // The deleted item keeps its value until the purge: nothing was written over it.
  std::vector<std::string> texts;
  // The engine call still reads the deleted slot, and its value is unchanged.
  ASSERT_EQ(GOrbis_GetItemFieldTexts(Ctx(h), 0, 0, 0, 1, label, &item, 1, &texts, 100), STATUS_OK);
  EXPECT_EQ(texts[0], "kept");
}

// --- Item order ------------------------------------------------------------------------------------

TEST_F(OrbisFieldsTest, SortRanksOrderTheItemsAndUnrankedItemsComeLast) {
  TableHandle h = NewTable("t.qxd", 3);
  for (const char* code : {"A", "B", "C", "D", "E"}) AddItem(h, code);
  std::int32_t count = 0;
  std::vector<std::int32_t> positions, order;
  // Without a _Sort field, the order is slot order.
  ASSERT_EQ(GOrbis_GetSortOrder(h, nullptr, 0, &count, &positions, &order), STATUS_OK);
  EXPECT_EQ(order, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));

  std::int32_t sort = -1;
  // The _Sort engine field holds one rank per item; setting ranks changes the order, while
  // positions and count stay 0..4 and 5.
  ASSERT_EQ(GOrbis_AddFieldCore(Ctx(h), 0, "_Sort", ORBIS_FIELD_SHORT, 0, true, true, &sort), STATUS_OK);
  struct Case {
    std::vector<std::int32_t> ranks;
    std::vector<std::int32_t> order;
  };
  const Case cases[] = {
      {{3, 1, 2, 4, 5}, {1, 2, 0, 3, 4}},
      {{3, 1, 2, 0, 0}, {1, 2, 0, 3, 4}},
      {{0, 2, 0, 1, -4}, {3, 1, 0, 2, 4}},
      {{2, 1, 2, 1, 9}, {1, 3, 0, 2, 4}},  // shared ranks follow one another in slot order
  };
  for (const Case& c : cases) {
    for (std::int32_t i = 0; i < 5; ++i) ASSERT_EQ(GOrbis_SetItemFieldIntCore(Ctx(h), 0, sort, i, c.ranks[i]), 0);
    ASSERT_EQ(GOrbis_GetSortOrder(h, nullptr, 0, &count, &positions, &order), STATUS_OK);
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(positions, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
  }
}

TEST_F(OrbisFieldsTest, TimeSeriesItemsOutsideTheDateRangeAreListedButNotShown) {
  TableHandle h = NewTable("t.qxd", 2, ORBIS_DIM_TIME_SERIES);
  JulianDay day = 0;
  ASSERT_EQ(GJdate_ToDayNumber(&day, 2000, 3, 1), STATUS_OK);
  std::int32_t a = -1, b = -1;
  ASSERT_EQ(GOrbis_AddDateItem(h, 0, day, &a), STATUS_OK);
  // A day of -1 adds the next period, April 2000, to b.
  ASSERT_EQ(GOrbis_AddDateItem(h, 0, -1, &b), STATUS_OK);
  // The table's range narrows to March alone: April lies outside.
  Ctx(h)->lastDate = day;
  std::int32_t count = 0;
  std::vector<std::int32_t> positions, order;
  ASSERT_EQ(GOrbis_GetSortOrderCore(Ctx(h), 0, nullptr, &count, &positions, &order), STATUS_OK);
  // An item outside the range is listed as -1 - item (b = 1 gives -2). It gets no position and is
  // not counted.
  EXPECT_EQ(order, (std::vector<std::int32_t>{a, -1 - b}));
  EXPECT_EQ(positions, (std::vector<std::int32_t>{0}));
  EXPECT_EQ(count, 1);
}

// --- Decimals ----------------------------------------------------------------------------------------

TEST_F(OrbisFieldsTest, DecimalsPerItemLiveInTheDecimalsField) {
  TableHandle h = NewTable("t.qxd", 2);
  AddItem(h, "A");
  AddItem(h, "B");
  // Slots without a stored value read as this default.
  Ctx(h)->defaultDecimals = 3;
  MemArray<std::uint8_t> decimals;
  // With no decimals field, get and set fail and HasDecimalsField reports none.
  EXPECT_EQ(GOrbis_GetItemDecimals(h, 0, &decimals), STATUS_FAILURE);
  EXPECT_EQ(GOrbis_SetItemDecimals(h, 0, 0, 2), STATUS_FAILURE);
  bool has = true;
  ASSERT_EQ(GOrbis_HasDecimalsField(h, &has), STATUS_OK);
  EXPECT_FALSE(has);

  const std::uint8_t values[] = {1, 5, 7, 7};
  // An array of one value is too short for the two items in use.
  ASSERT_EQ(decimals.AppendArray(1, values), STATUS_OK);
  // Too short for the items in use: refused before anything changes.
  EXPECT_EQ(GOrbis_SetDecimalsFromArray(h, 0, &decimals), STATUS_INDEX_RANGE);
  ASSERT_EQ(GOrbis_HasDecimalsField(h, &has), STATUS_OK);
  EXPECT_FALSE(has);
  // Three more values make {1, 5, 7, 7}, enough for all four slots.
  ASSERT_EQ(decimals.AppendArray(3, values + 1), STATUS_OK);
  ASSERT_EQ(GOrbis_SetDecimalsFromArray(h, 0, &decimals), STATUS_OK);
  bool found = false;
  std::int32_t dimension = -1;
  ASSERT_EQ(GOrbis_FindDecimalsField(h, &found, &dimension), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(dimension, 0);
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetFieldCount(h, 0, &count), STATUS_OK);
  // The decimals field is an engine field, so only the code field counts.
  EXPECT_EQ(count, 1);  // an engine field, not a user field

  // Only the low byte is kept: 0x209 stores 9.
  ASSERT_EQ(GOrbis_SetItemDecimals(h, 0, 1, 0x209), STATUS_OK);
  MemArray<std::uint8_t> out;
  ASSERT_EQ(GOrbis_GetItemDecimals(h, 0, &out), STATUS_OK);
  ASSERT_EQ(out.GetCount(), 4u);
  const std::uint8_t* got = out.GetItems();
  // Items 0 and 1 read 1 and 9. Slots 2 and 3 are not in use and read the default 3, not the 7s
  // given.
  EXPECT_EQ(std::vector<int>(got, got + 4), (std::vector<int>{1, 9, 3, 3}));

  // Read-only: nothing happens and the call succeeds.
  Ctx(h)->readOnly = true;
  // On a read-only table, setting decimals does nothing yet succeeds; deleting the field is
  // refused.
  EXPECT_EQ(GOrbis_SetItemDecimals(h, 0, 1, 4), STATUS_OK);
  ASSERT_EQ(GOrbis_GetItemDecimals(h, 0, &out), STATUS_OK);
  EXPECT_EQ(out.GetItems()[1], 9);
  EXPECT_EQ(GOrbis_DeleteDecimalsField(h), ORBIS_READ_ONLY);
  Ctx(h)->readOnly = false;
  ASSERT_EQ(GOrbis_DeleteDecimalsField(h), STATUS_OK);
  ASSERT_EQ(GOrbis_HasDecimalsField(h, &has), STATUS_OK);
  EXPECT_FALSE(has);
  // Deleting a decimals field that is not there succeeds.
  EXPECT_EQ(GOrbis_DeleteDecimalsField(h), STATUS_OK);
}

}  // namespace
