// The table layout on top of the record-file container: which subfile and component holds what,
// and the byte layout of the table-level components. All integers are little-endian; texts are
// zero-padded to their field width, and a text that fills its field has no terminating zero.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// --- Subfiles ---------------------------------------------------------------------------------
inline constexpr int ORBIS_SUBFILE_TABLE = 0;       // table-level components (below)
inline constexpr int ORBIS_SUBFILE_DATA = 1;        // data blocks: component b = block b
inline constexpr int ORBIS_SUBFILE_VIEW = 2;        // the stored view
inline constexpr int ORBIS_SUBFILE_EXTRACT_CODES = 3;
inline constexpr int ORBIS_SUBFILE_EXTRACT_NUMBERS = 4;
inline constexpr int ORBIS_SUBFILE_MAPS = 10;
inline constexpr int ORBIS_FIRST_DIMENSION_SUBFILE = 20;  // dimension d lives in subfile 20 + d

// --- Components of subfile 0 ------------------------------------------------------------------
inline constexpr std::int32_t ORBIS_COMP_ID = 0;
inline constexpr std::int32_t ORBIS_COMP_DIMENSION_DIR = 1;
inline constexpr std::int32_t ORBIS_COMP_TABLE_INFO = 2;
inline constexpr std::int32_t ORBIS_COMP_TABLE_NOTES = 3;
inline constexpr std::int32_t ORBIS_COMP_KEYWORDS = 4;
inline constexpr std::int32_t ORBIS_COMP_MAP_LINKS = 5;
inline constexpr std::int32_t ORBIS_COMP_LANGUAGE_POINTERS = 6;
inline constexpr std::int32_t ORBIS_COMP_LANGUAGE_TABLE = 7;   // where a first language puts it
inline constexpr std::int32_t ORBIS_COMP_EXT_DIM_ARRAY = 8;

// --- Id component -----------------------------------------------------------------------------
inline constexpr char ORBIS_ID_MAGIC[] = "FACET";
inline constexpr std::int32_t ORBIS_ID_MAGIC_LENGTH = 5;
inline constexpr std::int32_t ORBIS_ID_VERSION_OFFSET = 5;
inline constexpr std::int32_t ORBIS_ID_TEXTS_OFFSET = 7;   // the title, in both forms
inline constexpr std::int32_t ORBIS_ID_SHORT_SIZE = 195;   // version "01"
inline constexpr std::int32_t ORBIS_ID_LONG_SIZE = 772;    // version "02"
// Short form: title 60 at 7, author 64 at 67, category 64 at 131.
inline constexpr std::int32_t ORBIS_ID_SHORT_TITLE = 60;
inline constexpr std::int32_t ORBIS_ID_SHORT_AUTHOR_OFFSET = 67;
inline constexpr std::int32_t ORBIS_ID_SHORT_TEXT = 64;
inline constexpr std::int32_t ORBIS_ID_SHORT_CATEGORY_OFFSET = 131;
// Long form: title, author and category 255 each at 7, 262 and 517.
inline constexpr std::int32_t ORBIS_ID_LONG_TEXT = 255;
inline constexpr std::int32_t ORBIS_ID_LONG_AUTHOR_OFFSET = 262;
inline constexpr std::int32_t ORBIS_ID_LONG_CATEGORY_OFFSET = 517;

// --- Dimension Directory (rank 2: dimensions x record width) -----------------------------------
inline constexpr std::int32_t ORBIS_DIMDIR_RECORD = 82;
inline constexpr std::int32_t ORBIS_DIMDIR_OLD_RECORD = 78;  // older files: no notes component
inline constexpr std::int32_t ORBIS_DIMDIR_ITEM_COUNT = 0;   // int32
inline constexpr std::int32_t ORBIS_DIMDIR_SHIFT = 4;        // int16
inline constexpr std::int32_t ORBIS_DIMDIR_TYPE = 6;         // int16
inline constexpr std::int32_t ORBIS_DIMDIR_LABEL_FIELD = 8;  // int16
inline constexpr std::int32_t ORBIS_DIMDIR_FLAGS = 10;       // int16
inline constexpr std::int32_t ORBIS_DIMDIR_NAME = 12;        // 16 bytes
inline constexpr std::int32_t ORBIS_DIMDIR_DESCRIPTION = 28; // 50 bytes
inline constexpr std::int32_t ORBIS_DIMDIR_NOTES = 78;       // int32, 82-byte records only
inline constexpr std::int32_t ORBIS_NAME_LENGTH = 16;
inline constexpr std::int32_t ORBIS_DESCRIPTION_FIELD = 50;

// --- Table Information (32 bytes; 16-bit fields signed) -----------------------------------------
inline constexpr std::int32_t ORBIS_INFO_SIZE = 32;
inline constexpr std::int32_t ORBIS_INFO_FILE_TYPE = 0;
inline constexpr std::int32_t ORBIS_INFO_MISSING = 2;
inline constexpr std::int32_t ORBIS_INFO_DECIMALS = 4;
inline constexpr std::int32_t ORBIS_INFO_PERIODICITY = 6;
inline constexpr std::int32_t ORBIS_INFO_FIRST_DATE = 8;     // int32
inline constexpr std::int32_t ORBIS_INFO_LAST_DATE = 12;     // int32
inline constexpr std::int32_t ORBIS_INFO_FIRST_SUBFILE = 16;
inline constexpr std::int32_t ORBIS_INFO_FISCAL_MONTH = 18;  // 0 to 11 (1 to 12 in memory)
inline constexpr std::int32_t ORBIS_INFO_VIEW_PERIODICITY = 20;
inline constexpr std::int32_t ORBIS_INFO_VIEW_START_MONTH = 22;  // 0 to 11
inline constexpr std::int32_t ORBIS_INFO_FLAGS = 24;
// Table Information flags.
inline constexpr std::int32_t ORBIS_TABLEFLAG_LOCKED = 0x1;
inline constexpr std::int32_t ORBIS_TABLEFLAG_CODED_EXTRACT = 0x2;
inline constexpr std::int32_t ORBIS_TABLEFLAG_NUMERIC_EXTRACT = 0x4;
inline constexpr std::int32_t ORBIS_TABLEFLAG_NO_DATA = 0x8;
// First date of a table without dates.
inline constexpr std::int32_t ORBIS_NO_FIRST_DATE = 0x7FFFFFFF;

// --- Language Table (rank 2: languages x 32) and the Extended Dimension Array (int32 vector) -----
inline constexpr std::int32_t ORBIS_LANGTAB_RECORD = 32;
inline constexpr std::int32_t ORBIS_EXT_DIM_RECORD = 86;  // Extended Dimension Info row

// --- Dimension subfile ------------------------------------------------------------------------
inline constexpr std::int32_t ORBIS_DIMCOMP_FIELD_DIR = 0;
inline constexpr std::int32_t ORBIS_DIMCOMP_CODE_BLOCKS = 1;   // block directory of field 0
inline constexpr std::int32_t ORBIS_DIMCOMP_FIRST_BLOCK = 2;   // first block of field 0
// Dimension Field Dir record (34 bytes).
inline constexpr std::int32_t ORBIS_FIELD_RECORD = 34;
inline constexpr std::int32_t ORBIS_FIELD_NAME_LENGTH = 0;   // u8
inline constexpr std::int32_t ORBIS_FIELD_NAME = 1;          // 17 bytes, the last always 0
inline constexpr std::int32_t ORBIS_FIELD_TYPE = 18;         // u16 type word
inline constexpr std::int32_t ORBIS_FIELD_BLOCK_SHIFT = 20;  // u16
inline constexpr std::int32_t ORBIS_FIELD_LANGUAGE = 22;     // u16
inline constexpr std::int32_t ORBIS_FIELD_RESERVED = 24;     // u16, 0
inline constexpr std::int32_t ORBIS_FIELD_BLOCK_DIR = 26;    // int32 component
inline constexpr std::int32_t ORBIS_FIELD_WIDTH = 30;        // u16 cWidth
inline constexpr std::int32_t ORBIS_FIELD_FLAGS = 32;        // u16

// Field types (the low byte of a type word) and type-word bits.
inline constexpr std::uint16_t ORBIS_FIELD_TEXT = 0x01;
inline constexpr std::uint16_t ORBIS_FIELD_SHORT = 0x02;
inline constexpr std::uint16_t ORBIS_FIELD_LONG = 0x04;
inline constexpr std::uint16_t ORBIS_FIELD_DOUBLE = 0x08;
inline constexpr std::uint16_t ORBIS_FIELD_BOOLEAN = 0x20;
inline constexpr std::uint16_t ORBIS_FIELD_CODE = 0x40;
inline constexpr std::uint16_t ORBIS_FIELD_DATE = 0x80;
inline constexpr std::uint16_t ORBIS_FIELD_KEY_BIT = 0x100;     // field 0 and engine fields
inline constexpr std::uint16_t ORBIS_FIELD_ENGINE_BIT = 0x200;  // engine fields
// Field flags word.
inline constexpr std::uint16_t ORBIS_FIELDFLAG_ALIGN_MASK = 0x00FF;
inline constexpr std::uint16_t ORBIS_FIELDFLAG_BAND = 0x2000;
inline constexpr std::uint16_t ORBIS_FIELDFLAG_HIDDEN = 0x4000;
inline constexpr std::uint16_t ORBIS_FIELDFLAG_NOT_LABEL = 0x8000;

// Code record (22 bytes) and date record (8 bytes) of field 0.
inline constexpr std::int32_t ORBIS_CODE_RECORD = 22;
inline constexpr std::int32_t ORBIS_CODE_TEXT = 1;          // 17 bytes
inline constexpr std::int32_t ORBIS_CODE_GROUP = 18;        // int32 group definition component
inline constexpr std::int32_t ORBIS_CODE_LENGTH = 16;       // longest code
inline constexpr std::int32_t ORBIS_DATE_RECORD = 8;
// The date a new time-series dimension's one item gets (1 January 1980).
inline constexpr std::int32_t ORBIS_DEFAULT_DATE = 723121;

// The most items a dimension holds (a short Id: 32,767).
inline constexpr std::int32_t ORBIS_MAX_ITEMS = 64000;

// Item flags (one byte per item slot, in memory only).
inline constexpr std::uint8_t ORBIS_ITEM_MEMBER = 0x01;
inline constexpr std::uint8_t ORBIS_ITEM_GROUP = 0x02;
inline constexpr std::uint8_t ORBIS_ITEM_GROUP_TYPE_MASK = 0x1C;  // group type << 2
inline constexpr std::uint8_t ORBIS_ITEM_DELETED = 0x20;
inline constexpr std::uint8_t ORBIS_ITEM_IN_USE = 0x40;
inline constexpr std::uint8_t ORBIS_ITEM_NOTE = 0x80;

// Data blocks.
inline constexpr std::int32_t ORBIS_CELLS_PER_BLOCK = 2048;
inline constexpr std::int32_t ORBIS_CELL_BLOCK_SHIFT = 11;

// --- Little-endian access to component bytes ---------------------------------------------------
inline std::int16_t OrbisGet16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}
inline std::uint16_t OrbisGetU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::int32_t OrbisGet32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                   (static_cast<std::uint32_t>(p[2]) << 16) |
                                   (static_cast<std::uint32_t>(p[3]) << 24));
}
inline void OrbisPut16(std::uint8_t* p, std::int32_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
inline void OrbisPut32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<std::uint8_t>(u & 0xFF);
  p[1] = static_cast<std::uint8_t>((u >> 8) & 0xFF);
  p[2] = static_cast<std::uint8_t>((u >> 16) & 0xFF);
  p[3] = static_cast<std::uint8_t>((u >> 24) & 0xFF);
}
// A zero-padded text field of width bytes: the bytes up to the first zero (all of them when none).
std::string OrbisGetText(const std::uint8_t* p, std::int32_t width);
// Writes text zero-padded into a field of width bytes (cut to width).
void OrbisPutText(std::uint8_t* p, std::int32_t width, std::string_view text);
