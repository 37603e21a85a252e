// Links of dimensions to map files, the probes and the items' map indexes.
#include <cstring>

#include "map_testutil.h"

namespace {

using maptest::MapTest;

class MapLinkTest : public MapTest {
 protected:
  // A data table: Region (geographic) with two items and a label field, and Sex (code).
  TableHandle MakeDataTable(const std::string& name) {
    // Dimension 0 (Region) is geographic and dimension 1 (Sex) stays a code dimension. The fixture
    // keeps the item indexes and the Name field for later checks.
    TableHandle h = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_CreateTable(Path(name), &h, ORBIS_FORMAT_LONG), STATUS_OK);
    EXPECT_EQ(GOrbis_InsertDimension(h, "Region", 0), STATUS_OK);
    EXPECT_EQ(GOrbis_InsertDimension(h, "Sex", 1), STATUS_OK);
    EXPECT_EQ(GOrbis_SetDimensionType(h, 0, ORBIS_DIM_GEOGRAPHIC, 0), STATUS_OK);
    EXPECT_EQ(GOrbis_AddItem(h, 0, "North", &north_), STATUS_OK);
    EXPECT_EQ(GOrbis_AddItem(h, 0, "South", &south_), STATUS_OK);
    EXPECT_EQ(GOrbis_AddField(h, 0, "Name", ORBIS_FIELD_TEXT, &nameField_), STATUS_OK);
    EXPECT_EQ(GOrbis_SetItemFieldText(h, 0, nameField_, south_, "  Deep   South "), STATUS_OK);
    return h;
  }
  std::int32_t nameField_ = 0;
  std::int32_t north_ = -1;
  std::int32_t south_ = -1;
};

TEST_F(MapLinkTest, APathInTheTablesFolderIsStoredBareAndReadBackWhole) {
  TableHandle h = MakeDataTable("t.qxt");
  bool linked = true, embedded = true;
  // A new table has no link and no map directory of its own.
  ASSERT_EQ(GOrbis_HasMaps(h, &linked, &embedded), STATUS_OK);
  EXPECT_FALSE(linked);
  EXPECT_FALSE(embedded);

  ASSERT_EQ(GOrbis_SetMapFilePath(h, 0, Path("country.qxt")), STATUS_OK);
  const NodexComponent links = Read(h, MAP_LINK_SUBFILE, MAP_LINK_COMPONENT);
  ASSERT_EQ(links.elementSize, 1u);
  ASSERT_EQ(links.rank, 2u);
  ASSERT_EQ(links.dimension1, 1);
  ASSERT_EQ(links.dimension2, MAP_LINK_RECORD);
  // One row of MAP_LINK_RECORD bytes. Because the path is in the table's folder, only the file
  // name is stored, starting at byte 10; the other bytes, including the leading dimension bytes,
  // stay 0.
  std::vector<std::uint8_t> expected(MAP_LINK_RECORD, 0);
  std::memcpy(expected.data() + 10, "country.qxt", 11);
  EXPECT_EQ(maptest::Raw(links), expected);

  std::string path;
  ASSERT_EQ(GOrbis_GetMapFilePath(h, 0, &path, MAP_PATH_BUFFER), STATUS_OK);
  EXPECT_EQ(path, Path("country.qxt"));
  // A buffer exactly as long as the path leaves no room for its terminator.
  EXPECT_EQ(GOrbis_GetMapFilePath(h, 0, &path, static_cast<std::int32_t>(Path("country.qxt").size())),
            ORBIS_BUFFER_TOO_SMALL);
  // A dimension without a link gives an empty path and STATUS_OK.
  ASSERT_EQ(GOrbis_GetMapFilePath(h, 1, &path, MAP_PATH_BUFFER), STATUS_OK);
  EXPECT_EQ(path, "");

  // The link field: before linking, on a code dimension, and set.
  EXPECT_EQ(GOrbis_SetMapLinkField(h, 1, 0), ORBIS_WRONG_DIMENSION_TYPE);
  ASSERT_EQ(GOrbis_SetMapLinkField(h, 0, nameField_), STATUS_OK);
  std::int32_t field = -1;
  ASSERT_EQ(GOrbis_GetMapLinkField(h, 0, &field), STATUS_OK);
  EXPECT_EQ(field, nameField_);

  // The probes: any link, or this dimension's.
  ASSERT_EQ(GOrbis_HasMaps(h, &linked, &embedded), STATUS_OK);
  EXPECT_TRUE(linked);
  ASSERT_EQ(GOrbis_HasDimensionMaps(h, 1, &linked, &embedded), STATUS_OK);
  EXPECT_FALSE(linked);
  ASSERT_EQ(GOrbis_HasDimensionMaps(h, 0, &linked, &embedded), STATUS_OK);
  EXPECT_TRUE(linked);

  // Another folder is stored whole; a code dimension is left alone.
  ASSERT_EQ(GOrbis_SetMapFilePath(h, 0, "/elsewhere/maps/country.qxt"), STATUS_OK);
  ASSERT_EQ(GOrbis_GetMapFilePath(h, 0, &path, MAP_PATH_BUFFER), STATUS_OK);
  EXPECT_EQ(path, "/elsewhere/maps/country.qxt");
  // Setting a path on the code dimension adds no row: the component still holds one record.
  ASSERT_EQ(GOrbis_SetMapFilePath(h, 1, Path("x.qxt")), STATUS_OK);
  EXPECT_EQ(Read(h, MAP_LINK_SUBFILE, MAP_LINK_COMPONENT).dimension1, 1);
}

TEST_F(MapLinkTest, LinkFieldBeforeAnyLinkAndOverlongPathsAreRefused) {
  TableHandle h = MakeDataTable("t.qxt");
  EXPECT_EQ(GOrbis_SetMapLinkField(h, 0, 0), MAP_NO_LINK);
  // "/m/" plus 253 characters is 256, one too many. It is refused, and no link component is
  // created.
  const std::string longPath = "/m/" + std::string(253, 'a');  // 256 characters
  EXPECT_EQ(GOrbis_SetMapFilePath(h, 0, longPath), ORBIS_BUFFER_TOO_SMALL);
  bool exists = true;
  ASSERT_EQ(GNodex_ComponentExists(File(h), MAP_LINK_SUBFILE, MAP_LINK_COMPONENT, &exists), STATUS_OK);
  EXPECT_FALSE(exists);
  ASSERT_EQ(GOrbis_SetMapFilePath(h, 0, longPath.substr(1)), STATUS_OK);  // 255 fits
  std::string path;
  ASSERT_EQ(GOrbis_GetMapFilePath(h, 0, &path, 300), STATUS_OK);
  EXPECT_EQ(path, longPath.substr(1));
}

TEST_F(MapLinkTest, LinkTablesOfAnotherShapeAreNeverReadAsLinks) {
  TableHandle h = MakeDataTable("t.qxt");
  std::vector<std::uint8_t> row(200, 'x');
  row[0] = 0;
  row[1] = 0;
  // A 200-byte row is not the link record size, so reading fails, the probe reports no link, and
  // setting the link field fails.
  Write(h, MAP_LINK_SUBFILE, MAP_LINK_COMPONENT, 1, 2, 1, 200, row);
  std::string path = "unchanged";
  EXPECT_EQ(GOrbis_GetMapFilePath(h, 0, &path, MAP_PATH_BUFFER), STATUS_FAILURE);
  bool linked = true, embedded = true;
  ASSERT_EQ(GOrbis_HasMaps(h, &linked, &embedded), STATUS_OK);
  EXPECT_FALSE(linked);
  EXPECT_EQ(GOrbis_SetMapLinkField(h, 0, 0), STATUS_FAILURE);

  // A path field without its terminator.
  std::vector<std::uint8_t> full(MAP_LINK_RECORD, 'p');
  // Only the first four bytes are zero, and the rest of the path field is 'p' with no terminator.
  // Even a 1000-byte buffer then gives ORBIS_BUFFER_TOO_SMALL.
  full[0] = full[1] = full[2] = full[3] = 0;
  Write(h, MAP_LINK_SUBFILE, MAP_LINK_COMPONENT, 1, 2, 1, MAP_LINK_RECORD, full);
  EXPECT_EQ(GOrbis_GetMapFilePath(h, 0, &path, 1000), ORBIS_BUFFER_TOO_SMALL);

  // The empty component has no records.
  Write(h, MAP_LINK_SUBFILE, MAP_LINK_COMPONENT, 2, 1, 0, 0);
  ASSERT_EQ(GOrbis_GetMapFilePath(h, 0, &path, MAP_PATH_BUFFER), STATUS_OK);
  EXPECT_EQ(path, "");
}

TEST_F(MapLinkTest, StoredPathsWrittenElsewhereMayUseBackslashes) {
  TableHandle h = MakeDataTable("t.qxt");
  std::vector<std::uint8_t> rows(2 * MAP_LINK_RECORD, 0);
  rows[0] = 1;  // dimension 1 first, then dimension 0 with an empty path, then the real one
  std::memcpy(rows.data() + MAP_LINK_RECORD + 10, "maps\\country.qxt", 16);
  Write(h, MAP_LINK_SUBFILE, MAP_LINK_COMPONENT, 1, 2, 2, MAP_LINK_RECORD, rows);
  std::string path;
  ASSERT_EQ(GOrbis_GetMapFilePath(h, 0, &path, MAP_PATH_BUFFER), STATUS_OK);
  // A relative path with a folder comes back as stored, with the backslash turned into a slash. It
  // is not joined to the table's folder.
  EXPECT_EQ(path, "maps/country.qxt");
}

TEST_F(MapLinkTest, ResolutionOrderFollowsTheFileType) {
  // A data table with its own directory and a link: the link wins; the item text comes from the
  // link field of that same link.
  TableHandle h = MakeDataTable("t.qxt");
  ASSERT_EQ(GOrbis_SetMapFilePath(h, 0, Path("other.qxt")), STATUS_OK);
  ASSERT_EQ(GOrbis_SetMapLinkField(h, 0, nameField_), STATUS_OK);
  // A one-row directory of MAP_DIR_RECORD bytes makes the data table look as if it holds its own
  // maps. For a data table, the link is still returned.
  Write(h, MAP_SUBFILE, 0, 1, 2, 1, MAP_DIR_RECORD);
  std::string path;
  ASSERT_EQ(GOrbis_GetMapFilePath(h, 0, &path, MAP_PATH_BUFFER), STATUS_OK);
  EXPECT_EQ(path, Path("other.qxt"));
  std::int32_t index = 99;
  std::string text;
  ASSERT_EQ(GOrbis_GetItemMapIndex(h, 0, south_, &index, &text, MAP_LINK_TEXT_BUFFER), STATUS_OK);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(text, "Deep South");

  // A structure-only file with its own directory: its own path, link field 0 (the code).
  TableHandle m = MakeMapTable("m.qxt", 2);
  ASSERT_EQ(GOrbis_SetMapFilePath(m, 0, Path("other.qxt")), STATUS_OK);
  // A structure-only file with its own directory resolves to itself, even though a link is set.
  Write(m, MAP_SUBFILE, 0, 1, 2, 1, MAP_DIR_RECORD);
  ASSERT_EQ(GOrbis_GetMapFilePath(m, 0, &path, MAP_PATH_BUFFER), STATUS_OK);
  EXPECT_EQ(path, Path("m.qxt"));
  ASSERT_EQ(GOrbis_GetItemMapIndex(m, 0, 1, &index, &text, MAP_LINK_TEXT_BUFFER), STATUS_OK);
  EXPECT_EQ(text, "I01");
  // A directory of 15-byte rows is not a map directory.
  Write(m, MAP_SUBFILE, 0, 1, 2, 1, 15);
  ASSERT_EQ(GOrbis_GetMapFilePath(m, 0, &path, MAP_PATH_BUFFER), STATUS_OK);
  EXPECT_EQ(path, Path("other.qxt"));
}

TEST_F(MapLinkTest, ItemMapIndexesStayWithinSixteenBits) {
  TableHandle h = MakeDataTable("t.qxt");
  std::int32_t index = 77;
  ASSERT_EQ(GOrbis_GetItemMapIndex(h, 0, north_, &index, nullptr, 0), STATUS_OK);
  EXPECT_EQ(index, 77);  // no "_MapIndex" yet
  ASSERT_EQ(GOrbis_SetMapFilePath(h, 0, Path("country.qxt")), STATUS_OK);
  bool has = false;
  ASSERT_EQ(GOrbis_HasField(h, 0, MAP_INDEX_FIELD, &has), STATUS_OK);
  EXPECT_TRUE(has);
  // 0x8000 is one past the signed 16-bit maximum and fails. -1 and 0x7FFF are accepted and read
  // back unchanged.
  EXPECT_EQ(GOrbis_SetItemMapIndex(h, 0, south_, 0x8000), STATUS_FAILURE);
  ASSERT_EQ(GOrbis_SetItemMapIndex(h, 0, south_, -1), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemMapIndex(h, 0, north_, 0x7FFF), STATUS_OK);
  ASSERT_EQ(GOrbis_GetItemMapIndex(h, 0, south_, &index, nullptr, 0), STATUS_OK);
  EXPECT_EQ(index, -1);
  std::string text;
  ASSERT_EQ(GOrbis_GetItemMapIndex(h, 0, north_, &index, &text, MAP_LINK_TEXT_BUFFER), STATUS_OK);
  EXPECT_EQ(index, 0x7FFF);
  EXPECT_EQ(text, "North");  // link field 0: the code
  // Item 50 and dimension 7 do not exist in this table, so each gives its own status.
  EXPECT_EQ(GOrbis_GetItemMapIndex(h, 0, 50, &index, nullptr, 0), ORBIS_BAD_ITEM);
  EXPECT_EQ(GOrbis_GetItemMapIndex(h, 7, north_, &index, nullptr, 0), ORBIS_BAD_DIMENSION);
}

}  // namespace
