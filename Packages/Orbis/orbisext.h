// Extract tables: the values of one field of a data file, one code (and, for a numeric extract, one
// number) per record of the file, kept in a structure-only table file so that later builds need not
// read the data file again.
//
// An extract is a table file of file type 1 with one dimension (the field's values are its items)
// whose Table Information carries ORBIS_TABLEFLAG_CODED_EXTRACT (and ORBIS_TABLEFLAG_NUMERIC_EXTRACT
// for numbers). Its information record is component 0 of subfile 3; the codes follow in subfile 3
// from component 1, packed (1, 2, 4, 8 or 16 bits a code, lowest bits first) or as a run list of
// {count, code} pairs; the numbers lie in subfile 4 as 16-bit, 32-bit or 64-bit values in units of
// the scale. Layout constants are in Orbis/orbisfmt.h.
//
// Records are read and written one at a time through the two cursors an open extract keeps (codes
// and numbers); GOrbis_WriteExtractCodes and GOrbis_WriteExtractNumbers write all records of a field
// in one call from a source the caller implements. The information block reaches the file when the
// table is saved or closed.
//
// A missing number is stored as a mark below the low limit and read back with the below-limit flag
// set; a present number never reads back with that flag.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Log/handles.h"
#include "Log/status.h"


// The extract information of an open extract (GOrbis_GetExtractInfo copies it).
struct ExtractInfo {
  std::uint8_t codesRewriting = 0;    // set while GOrbis_WriteExtractCodes runs
  std::uint8_t numbersRewriting = 0;  // set while GOrbis_WriteExtractNumbers runs
  std::int16_t openForWriting = 0;    // 1: made or emptied while open, or opened with nothing in it
  std::int32_t stamp0 = 0;            // identify the data the extract was drawn from
  std::int32_t stamp1 = 0;
  std::int32_t recordCount = 0;
  std::uint16_t codeWidth = 0;        // bits a code: 0 not chosen, 1, 2, 4, 8, 16
  std::int32_t codeStorage = 0;       // ORBIS_EXTRACT_* storage
  std::int32_t numericWidth = 0;      // 0 not chosen, 8 (16-bit), 16 (32-bit), 32 (doubles)
  std::int32_t numericEncoding = 0;   // 0 not chosen, 1 scaled values
  double lowLimit = 0;                // the smallest number that is not missing
  double highLimit = 0;
  double scale = 0;                   // stored numbers are values divided by it (0 reads as 1)
  std::array<double, 6> further{};    // kept and stored unchanged
};

// Code storages.
inline constexpr std::int32_t ORBIS_EXTRACT_NOT_CHOSEN = 0;
inline constexpr std::int32_t ORBIS_EXTRACT_PACKED = 1;
inline constexpr std::int32_t ORBIS_EXTRACT_RUNS = 2;
// Extract kinds of the make calls and GOrbis_GetExtractKind.
inline constexpr std::int32_t ORBIS_EXTRACT_CODED = 1;
inline constexpr std::int32_t ORBIS_EXTRACT_NUMERIC = 2;

// The guard of GOrbis_CopyExtractStructure.
inline constexpr std::int32_t ORBIS_COPY_EXTRACT_GUARD = 0x45585452;

// Statuses.
inline constexpr Status ORBIS_CODE_TOO_WIDE = 5030;
inline constexpr Status ORBIS_NOT_NUMERIC_EXTRACT = 5638;
inline constexpr Status ORBIS_ALREADY_EXTRACT = 5644;
inline constexpr Status ORBIS_NOT_EXTRACT = 5645;
inline constexpr Status ORBIS_NOT_FLAG_EXTRACT = 5646;
inline constexpr Status ORBIS_PAST_LAST_RECORD = 5648;
inline constexpr Status ORBIS_CODES_NOT_PACKED = 5649;
inline constexpr Status ORBIS_NO_EXTRACT_CURSOR = 5650;
inline constexpr Status ORBIS_RECORDS_REWRITING = 5653;

// Element size in bytes of a numeric width code and back (1 and 1, 8 and 2, 16 and 4, 32 and 8);
// 5000 for anything else.
[[nodiscard]] Status GOrbis_NumericWidthToSize(std::int32_t width, std::int32_t* size);
[[nodiscard]] Status GOrbis_NumericSizeToWidth(std::int32_t size, std::int32_t* width);

// --- Making an extract (a table just created with one dimension and no data) ------------------

// 5644 already an extract, 5593 read-only. Kind 2 makes a numeric extract; storage flag 1 fixes
// packed codes (the width is chosen by the first write), else the storage is chosen later. The
// missing-values flag turns on missing values of the table.
[[nodiscard]] Status GOrbis_MakeExtract(TableHandle table, std::int32_t missingValues, std::int32_t kind,
                                        std::int32_t storageFlag);
// Packed codes of a width fixed from the number of codes: 1 bit up to 2, 2 up to 4, 4 up to 16,
// 8 up to 256, else 16.
[[nodiscard]] Status GOrbis_MakeCodedExtract(TableHandle table, std::int32_t missingValues, std::int32_t kind,
                                             std::int32_t codes);

// --- Information (every call but GOrbis_IsExtract: 5645 for a table that is no extract) ---------

[[nodiscard]] Status GOrbis_IsExtract(TableHandle table, std::uint8_t* isExtract);
[[nodiscard]] Status GOrbis_GetExtractKind(TableHandle table, std::int32_t* kind);
[[nodiscard]] Status GOrbis_GetExtractInfo(TableHandle table, ExtractInfo* info);
[[nodiscard]] Status GOrbis_GetExtractRecordCount(TableHandle table, std::int32_t* count);
// Packed: unset 0, packed 1; run list: unset 0, packed 0; not chosen: unset 1, packed unchanged.
[[nodiscard]] Status GOrbis_GetExtractStorage(TableHandle table, std::uint8_t* unset, std::int32_t* packed);
[[nodiscard]] Status GOrbis_GetExtractLowLimit(TableHandle table, double* low);
[[nodiscard]] Status GOrbis_GetExtractInfoWord0(TableHandle table, std::int32_t* word);
[[nodiscard]] Status GOrbis_GetExtractInfoWord1(TableHandle table, std::int32_t* word);
[[nodiscard]] Status GOrbis_SetExtractInfoWord0(TableHandle table, std::int32_t word);
[[nodiscard]] Status GOrbis_SetExtractInfoWord1(TableHandle table, std::int32_t word);
// The extract's label: the description of dimension 0, at most 50 characters (5000 above).
[[nodiscard]] Status GOrbis_SetExtractLabel(TableHandle table, std::string_view label);
[[nodiscard]] Status GOrbis_GetExtractLabel(TableHandle table, std::string* label);

// --- Reading codes (5653 while the codes are being rewritten; 5650 without a cursor) ------------

// Makes the code cursor when there is none and puts it on record 0; empty when there are no records.
[[nodiscard]] Status GOrbis_RewindExtractCodes(TableHandle table, std::uint8_t* empty);
// Moves to the next record; moved 0 at or upon reaching the end.
[[nodiscard]] Status GOrbis_NextExtractRecord(TableHandle table, std::uint8_t* moved);
// The current record's code, then moves on; 5648 past the last record.
[[nodiscard]] Status GOrbis_ReadExtractCode(TableHandle table, std::int32_t* code);
// The same with found 0 (and status 0) at the end.
[[nodiscard]] Status GOrbis_TryReadExtractCode(TableHandle table, std::uint8_t* found, std::int32_t* code);
// The next count codes in record order (the table looked up once); 5648 when fewer remain, the
// codes before it read.
[[nodiscard]] Status GOrbis_ReadExtractCodes(TableHandle table, std::int32_t count, std::int32_t* codes);
// The codes as cell offsets, for reading records in blocks (the table builder's record pass): the
// code cursor keeps offsets[c] for every code c below count (until set again or the table is
// closed); a code at or above count, or one whose offset is negative, is refused.
[[nodiscard]] Status GOrbis_SetExtractCodeOffsets(TableHandle table, const std::int32_t* offsets, std::int32_t count);
// Adds to cells[i] the offset of the code of each of the next count records, decoded straight from
// the stored codes. At the first refused code it stops with *refused its record (counted from 0 in
// this call) and *code the code, the cursor somewhere past it (rewind before reading on); *refused
// is -1 when none was refused. 5648 when fewer records remain; 5000 without offsets.
[[nodiscard]] Status GOrbis_AddExtractCodeOffsets(TableHandle table, std::int32_t count, std::int32_t* cells,
                                                  std::int32_t* refused, std::int32_t* code);
// 1-bit extracts (5646 for another width): the current record's code without moving / then moving.
[[nodiscard]] Status GOrbis_GetExtractFlag(TableHandle table, std::uint8_t* flag);
[[nodiscard]] Status GOrbis_ReadExtractFlag(TableHandle table, std::uint8_t* flag);
[[nodiscard]] Status GOrbis_TryReadExtractFlag(TableHandle table, std::uint8_t* found, std::uint8_t* flag);

// --- Reading numbers (5638 for an extract without numbers) ------------------------------------

[[nodiscard]] Status GOrbis_RewindExtractNumbers(TableHandle table, std::uint8_t* empty);
// The current record's number, then moves on; belowLimit 1 for a missing number.
[[nodiscard]] Status GOrbis_ReadExtractNumber(TableHandle table, double* value, std::uint8_t* belowLimit);
[[nodiscard]] Status GOrbis_TryReadExtractNumber(TableHandle table, std::uint8_t* found, double* value,
                                                 std::uint8_t* belowLimit);
// The next count numbers with their below-limit flags, as GOrbis_ReadExtractCodes reads codes.
[[nodiscard]] Status GOrbis_ReadExtractNumbers(TableHandle table, std::int32_t count, double* values,
                                               std::uint8_t* belowLimit);
// The same without the flags: with missing given, a missing number reads as *missing; without it,
// as the mark stored below the low limit. *anyMissing (when given) tells whether any of the count
// numbers was missing, so a block without one can be summed without a test per record.
[[nodiscard]] Status GOrbis_ReadExtractValues(TableHandle table, std::int32_t count, double* values,
                                              const double* missing, bool* anyMissing = nullptr);

// --- Stored records decoded away from the table ---------------------------------------------
// For a pass that reads the records on one thread and decodes them on others: the cursors hand out
// the records' bytes as stored, and a decoder made from the table decodes them as the block reads
// above would, on any thread (the decode calls touch no table and log nothing).

// The codes of a packed extract as cell offsets (GOrbis_SetExtractCodeOffsets), for
// GOrbis_AddPackedCodeOffsets.
struct ExtractCodeDecoder {
  std::uint32_t width = 0;              // 1, 2, 4, 8 or 16 bits a code
  std::vector<std::int32_t> offsets;    // per code value of the width; negative: refused
  // Widths 1, 2 and 4 with offsets that are not simply shifted codes: per byte value the offsets
  // of its codes, and the OR of them.
  std::vector<std::int32_t> byteOffsets;
  std::vector<std::int32_t> byteRefused;
  // With offsets[c] = c << shift for every code below shiftedLimit and every other code refused
  // (0 otherwise), the offsets are computed.
  std::uint32_t shiftedLimit = 0;
  std::uint32_t shift = 0;
};

// The numbers of a numeric extract as GOrbis_ReadExtractValues gives them, for
// GOrbis_DecodeExtractNumbers.
struct ExtractNumberDecoder {
  std::uint32_t size = 0;  // bytes a stored number: 2, 4 or 8
  double factor = 1.0;     // the scale
  double bound = 0;        // a number below it is missing
};

// A run of stored records handed out without a copy: its bytes, kept alive by keep whatever the
// cursor or the table do next (any thread may drop keep).
struct ExtractStoredPiece {
  const std::uint8_t* bytes = nullptr;
  std::uint32_t records = 0;
  std::shared_ptr<const void> keep;
};

// The decoder of the code cursor's offsets: 5649 for codes kept as a run list, 5000 without
// offsets or for a width that is none of 1, 2, 4, 8, 16.
[[nodiscard]] Status GOrbis_GetExtractCodeDecoder(TableHandle table, ExtractCodeDecoder* decoder);
// The bytes that count codes of the width take as stored: 2 a code for width 16, else the codes'
// bits rounded up to whole bytes.
std::uint64_t GOrbis_PackedCodeBytes(std::uint32_t width, std::uint32_t count);
// Hands out the codes of the next count records as stored, without a copy: pieces (one or more,
// appended), the first code of each in the lowest bits of its first byte, and moves on. The
// cursor must stand on a record whose code begins a byte (record 0, or a multiple of 8 / width):
// 5000 otherwise. 5649 for a run list, 5648 when fewer records remain, the codes before it handed
// out.
[[nodiscard]] Status GOrbis_ShareExtractCodeBytes(TableHandle table, std::int32_t count,
                                                  std::vector<ExtractStoredPiece>* pieces);
// Adds to cells[i] the offset of code i of the count codes packed at packed, as
// GOrbis_AddExtractCodeOffsets adds them; *refused is the first code refused (-1 when none) and
// *code its code, the cells then partly added.
void GOrbis_AddPackedCodeOffsets(const ExtractCodeDecoder& decoder, const std::uint8_t* packed, std::uint32_t count,
                                 std::int32_t* cells, std::int32_t* refused, std::int32_t* code);

// The decoder of the extract's numbers: 5638 for an extract without numbers, 5000 for numbers of
// no known encoding.
[[nodiscard]] Status GOrbis_GetExtractNumberDecoder(TableHandle table, ExtractNumberDecoder* decoder);
// Hands out the next count numbers as stored (size bytes each), as GOrbis_ShareExtractCodeBytes
// hands out codes; 5648 when fewer records remain.
[[nodiscard]] Status GOrbis_ShareExtractNumberBytes(TableHandle table, std::int32_t count,
                                                    std::vector<ExtractStoredPiece>* pieces);
// Where the stored records of an extract open for reading only lie in its file, for a reader that
// reads and decodes them on another thread (GOrbis_ReadPlacedQuietly, GOrbis_PlacedRecords): the
// bytes an element takes, the records it holds, and per component in record order where its
// stored bytes lie. placed false when the records are not kept so (codes as a run list, a file open
// for update, a component that is empty or does not lie within the file): such records are read
// through the cursor, which reports what is wrong.
struct ExtractComponentPlace {
  std::uint64_t offset = 0;
  std::uint32_t stored = 0;
  std::uint64_t records = 0;  // what it holds stored plain, as the file writes it (checked when read)
};
struct ExtractPlacement {
  bool placed = false;
  int fd = -1;  // the file's, open while the table is
  std::uint32_t elementSize = 0;
  std::uint32_t recordsPerElement = 0;
  std::vector<ExtractComponentPlace> components;
};
// The codes (numbers false) or the numbers of the extract.
[[nodiscard]] Status GOrbis_GetExtractPlacement(TableHandle table, bool numbers, ExtractPlacement* placement);
// Reads length bytes from offset of the placed file into buffer, on any thread and without a word
// to the log: false when fewer are there or the read fails.
bool GOrbis_ReadPlacedQuietly(const ExtractPlacement& placement, std::uint64_t offset, std::size_t length,
                              void* buffer);
// Where the first element of component index starts in its stored bytes (components[index].stored
// bytes at stored). False when the bytes are not stored as the placement has them (plain, rank 1,
// elements of its size, as many records as it says). On any thread.
bool GOrbis_PlacedRecords(const ExtractPlacement& placement, std::size_t index, const std::uint8_t* stored,
                          const std::uint8_t** first);
// The count numbers stored at stored, as GOrbis_ReadExtractValues reads them: with missing given, a
// missing number as *missing, else as the mark stored. Whether any number was missing.
bool GOrbis_DecodeExtractNumbers(const ExtractNumberDecoder& decoder, const std::uint8_t* stored, std::uint32_t count,
                                 double* values, const double* missing);

// --- Writing one code ---------------------------------------------------------------------------

// Puts the code at the code cursor: on an existing record it replaces that record's code, at the
// end it adds a record. The caller then moves on with GOrbis_NextExtractRecord. 5000 not open for
// writing, 5653, 5593, 5649 not packed, 5650, 5030 a code that does not fit the width. An extract
// with no records and no width gets width 1 first.
[[nodiscard]] Status GOrbis_AppendExtractCode(TableHandle table, std::int32_t code);

// --- Writing all records in one call ----------------------------------------------------------

// The codes of a field, given one by one or a block at a time; the engine walks the source at most
// twice.
class ExtractCodeSource {
 public:
  virtual ~ExtractCodeSource() = default;
  // The next code; found false at the end.
  [[nodiscard]] virtual Status Next(bool* found, std::int32_t* code) = 0;
  [[nodiscard]] virtual Status Rewind(bool* empty) = 0;
  // The next codes: *codes points at *count of them (0 at the end), good until the next call. A
  // failure comes after the codes before it were handed out, as Next gives it. The engine reads
  // the source this way; the default takes one code at a time from Next.
  [[nodiscard]] virtual Status NextCodes(const std::int32_t** codes, std::int32_t* count) {
    bool found = false;
    const Status st = Next(&found, &one_);
    *codes = &one_;
    *count = st == STATUS_OK && found ? 1 : 0;
    return st;
  }

 private:
  std::int32_t one_ = 0;
};

// The numbers of a field with their missing flags, and the scale they are stored in.
class ExtractNumberSource {
 public:
  virtual ~ExtractNumberSource() = default;
  [[nodiscard]] virtual Status Next(bool* found, bool* missing, double* value) = 0;
  [[nodiscard]] virtual Status Scale(double* scale) = 0;
  [[nodiscard]] virtual Status Rewind(bool* empty) = 0;
};

// Adds one record per code of the source (the expected count serves the progress reports). The
// first write chooses the width and the storage. 5645, 5593, 5000 not open for writing, 5653, 5030
// for a code outside 0 to 65,535 or wider than a width fixed before; the source's failures; 2 when
// the user cancels. A failure leaves the records stored so far.
[[nodiscard]] Status GOrbis_WriteExtractCodes(TableHandle table, std::int32_t expected, ExtractCodeSource* source);
// Stores one number per record of the source (the record count grows with the codes). 5645, 5000
// not open for writing or a scale that is not a positive finite number, 5638, 5593, 5653.
[[nodiscard]] Status GOrbis_WriteExtractNumbers(TableHandle table, std::int32_t expected,
                                                ExtractNumberSource* source);
// Makes newPath a copy of the extract at sourcePath with no records (label, stamps, encoding,
// limits and scale kept). 5012 for a wrong guard, 5010 when newPath exists, 5638 when the source is
// no extract, the open's failures. A failure leaves no new file; the source is never changed.
[[nodiscard]] Status GOrbis_CopyExtractStructure(const std::string& newPath, const std::string& sourcePath,
                                                 std::int32_t guard);
