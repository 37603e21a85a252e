// Extract tables: the marks and the information record, making an extract, and reading and writing
// records one at a time through the cursors.
#include <cstring>
#include <memory>

#include "Log/log.h"
#include "Nodex/nodex.h"
#include "Orbis/extrbuf_p.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbisext_p.h"

namespace {

constexpr std::int32_t kCodedInfoSize = 18;
constexpr std::int32_t kNumericInfoSize = 94;
constexpr std::int32_t kLabelLength = 50;

// A numeric extract has this flag and also the coded flag that Make always sets, so code paths
// that test only the coded flag take both kinds.
bool IsNumeric(const TableContext* ctx) { return (ctx->tableFlags & ORBIS_TABLEFLAG_NUMERIC_EXTRACT) != 0; }

// The static_cast relies on extractCodes holding a CodedExtractBuffer; every place in this file
// that fills it constructs that type.
CodedExtractBuffer* Codes(TableContext* ctx) { return static_cast<CodedExtractBuffer*>(ctx->extractCodes.get()); }
NumericExtractBuffer* Numbers(TableContext* ctx) {
  return static_cast<NumericExtractBuffer*>(ctx->extractNumbers.get());
}

// The checks of the code cursor operations: 5653 while rewriting, 5650 without a cursor.
Status CodeCursor(TableHandle table, TableContext** ctx) {
  // The rewriting test comes before the cursor test, so a table being rewritten reports that even
  // when it has no buffer.
  GLOG_CHECK(GOrbis_GetExtractContext(table, ctx));
  if ((*ctx)->extractInfo.codesRewriting != 0) return GLOG_TRACE(ORBIS_RECORDS_REWRITING);
  if (!(*ctx)->extractCodes) return GLOG_TRACE(ORBIS_NO_EXTRACT_CURSOR);
  return STATUS_OK;
}

Status NumberCursor(TableHandle table, TableContext** ctx) {
  // The numeric flag is tested first, so a coded-only extract reports the wrong kind rather than a
  // missing cursor.
  GLOG_CHECK(GOrbis_GetExtractContext(table, ctx));
  if (!IsNumeric(*ctx)) return GLOG_TRACE(ORBIS_NOT_NUMERIC_EXTRACT);
  if ((*ctx)->extractInfo.numbersRewriting != 0) return GLOG_TRACE(ORBIS_RECORDS_REWRITING);
  if (!(*ctx)->extractNumbers) return GLOG_TRACE(ORBIS_NO_EXTRACT_CURSOR);
  return STATUS_OK;
}

// The current code; 5648 past the last record; moves on when asked.
Status TakeCode(TableContext* ctx, bool move, bool* found, std::int32_t* code) {
  // Next runs only when a record was found, so a cursor already past the end is not stepped
  // further; whether Next moved is not used.
  GLOG_CHECK(Codes(ctx)->Current(found, code));
  if (*found && move) {
    bool moved = false;
    GLOG_CHECK(ctx->extractCodes->Next(&moved));
  }
  return STATUS_OK;
}

Status TakeFlag(TableHandle table, bool move, bool* found, std::uint8_t* flag) {
  if (flag == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(CodeCursor(table, &ctx));
  // A width of 1 keeps each code at 0 or 1, so the narrowing cast to a byte below loses nothing.
  if (ctx->extractInfo.codeWidth != 1) return GLOG_TRACE(ORBIS_NOT_FLAG_EXTRACT);
  std::int32_t code = 0;
  GLOG_CHECK(TakeCode(ctx, move, found, &code));
  // When no record is found, *flag is left as the caller passed it.
  if (*found) *flag = static_cast<std::uint8_t>(code);
  return STATUS_OK;
}

Status TakeNumber(TableHandle table, bool* found, double* value, std::uint8_t* belowLimit) {
  if (value == nullptr || belowLimit == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(NumberCursor(table, &ctx));
  // Unlike TakeCode, this always advances after a found value, and *value and *belowLimit are
  // written only when a record exists.
  GLOG_CHECK(Numbers(ctx)->Current(found, value));
  if (!*found) return STATUS_OK;
  *belowLimit = GOrbis_IsBelowExtractLimit(ctx->extractInfo, *value) ? 1 : 0;
  bool moved = false;
  GLOG_CHECK(ctx->extractNumbers->Next(&moved));
  return STATUS_OK;
}

// Shared part of the two make calls.
Status Make(TableHandle table, std::int32_t missingValues, std::int32_t kind, std::int32_t storage,
            std::uint16_t width) {
  // Shared by both make calls; GOrbis_MakeExtract passes width 0, which the first
  // GOrbis_AppendExtractCode turns into 1.
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(table, &ctx));
  // Tests the coded flag, which both kinds carry, so a second make fails on any extract.
  if ((ctx->tableFlags & ORBIS_TABLEFLAG_CODED_EXTRACT) != 0) return GLOG_TRACE(ORBIS_ALREADY_EXTRACT);
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  ExtractInfo& info = ctx->extractInfo;
  // Resets every field, including the stamps, count and rewriting markers, before the chosen width
  // and storage are set.
  info = ExtractInfo{};
  info.codeWidth = width;
  info.codeStorage = storage;
  // 32 is the width GOrbis_NumericWidthToSize maps to 8 bytes, so a numeric record written
  // straight away has a valid size.
  info.numericWidth = 32;
  info.openForWriting = 1;
  ctx->tableFlags |= ORBIS_TABLEFLAG_CODED_EXTRACT;
  if (kind == ORBIS_EXTRACT_NUMERIC) ctx->tableFlags |= ORBIS_TABLEFLAG_NUMERIC_EXTRACT;
  if (missingValues != 0) ctx->missingSetting |= 1;
  ctx->tableInfoChanged = true;
  // The information record is written before any buffer is opened; with any storage other than
  // packed no buffer opens here, and GOrbis_AppendExtractCode would refuse with
  // ORBIS_CODES_NOT_PACKED.
  GLOG_CHECK(GOrbis_WriteExtractInfo(ctx));
  if (storage == ORBIS_EXTRACT_PACKED) GLOG_CHECK(GOrbis_OpenExtractBuffers(ctx));
  return STATUS_OK;
}

// Takes a pointer to member so both stamp setters share one body; only tableInfoChanged is set,
// and the record is encoded by GOrbis_WriteExtractInfo.
Status SetWord(TableHandle table, std::int32_t ExtractInfo::*word, std::int32_t value) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetExtractContext(table, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  ctx->extractInfo.*word = value;
  ctx->tableInfoChanged = true;
  return STATUS_OK;
}

template <class T>
Status GetValue(TableHandle table, T* out, T ExtractInfo::*field) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetExtractContext(table, &ctx));
  *out = ctx->extractInfo.*field;
  return STATUS_OK;
}

}  // namespace

// --- Engine-internal ---------------------------------------------------------------------------

Status GOrbis_NumericWidthToSize(std::int32_t width, std::int32_t* size) {
  // Maps the numeric width to its stored byte size, e.g. 16 gives 4; GOrbis_NumericSizeToWidth is
  // the exact inverse, so Load and Write round-trip.
  if (size == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  switch (width) {
    case 1: *size = 1; return STATUS_OK;
    case 8: *size = 2; return STATUS_OK;
    case 16: *size = 4; return STATUS_OK;
    case 32: *size = 8; return STATUS_OK;
    default: return GLOG_TRACE(STATUS_FAILURE);
  }
}

Status GOrbis_NumericSizeToWidth(std::int32_t size, std::int32_t* width) {
  if (width == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  switch (size) {
    case 1: *width = 1; return STATUS_OK;
    case 2: *width = 8; return STATUS_OK;
    case 4: *width = 16; return STATUS_OK;
    case 8: *width = 32; return STATUS_OK;
    default: return GLOG_TRACE(STATUS_FAILURE);
  }
}

// Checks the coded flag; numeric extracts pass too, since they carry both flags.
Status GOrbis_GetExtractContext(TableHandle table, TableContext** ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_GetContext(table, ctx));
  if (((*ctx)->tableFlags & ORBIS_TABLEFLAG_CODED_EXTRACT) == 0) return GLOG_TRACE(ORBIS_NOT_EXTRACT);
  return STATUS_OK;
}

Status GOrbis_OpenCodedBuffer(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // An existing buffer is reused and only rewound; on a failed rewind the pointer is cleared, even
  // if it was there before, so cursor calls later report ORBIS_NO_EXTRACT_CURSOR.
  if (!ctx->extractCodes) ctx->extractCodes = std::make_shared<CodedExtractBuffer>(ctx);
  bool empty = false;
  const Status st = ctx->extractCodes->Rewind(&empty);
  if (st != STATUS_OK) {
    ctx->extractCodes.reset();
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GOrbis_OpenNumericBuffer(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!ctx->extractNumbers) ctx->extractNumbers = std::make_shared<NumericExtractBuffer>(ctx);
  bool empty = false;
  const Status st = ctx->extractNumbers->Rewind(&empty);
  if (st != STATUS_OK) {
    ctx->extractNumbers.reset();
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GOrbis_OpenExtractBuffers(TableContext* ctx) {
  GLOG_CHECK(GOrbis_OpenCodedBuffer(ctx));
  // The numeric buffer is opened only for numeric extracts and only after the coded one succeeded.
  if (IsNumeric(ctx)) GLOG_CHECK(GOrbis_OpenNumericBuffer(ctx));
  return STATUS_OK;
}

Status GOrbis_LoadExtractInfo(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  NodexComponent record;
  // Component 0 of the codes subfile holds the information record; the codes themselves start at
  // component 1.
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, ORBIS_SUBFILE_EXTRACT_CODES, 0, &record));
  const std::int32_t size = IsNumeric(ctx) ? kNumericInfoSize : kCodedInfoSize;
  // The record must be one rank-1 byte array of exactly 18 or 94 bytes, chosen by the table's
  // numeric flag.
  if (record.elementSize != 1 || record.rank != 1 || record.dimension1 != size) return GLOG_TRACE(STATUS_FAILURE);
  const std::uint8_t* p = record.elements;
  ExtractInfo info;
  info.stamp0 = OrbisGet32(p);
  info.stamp1 = OrbisGet32(p + 4);
  info.recordCount = OrbisGet32(p + 8);
  info.codeWidth = OrbisGetU16(p + 12);
  // Multi-byte header fields go through the OrbisGet helpers at fixed offsets 0, 4, 8, 12 and 14.
  info.codeStorage = OrbisGet16(p + 14);
  // A count below zero, or a width or storage no writer makes, is no extract the cursors can walk.
  if (info.recordCount < 0 || info.codeStorage < 0 || info.codeStorage > ORBIS_EXTRACT_RUNS)
    return GLOG_TRACE(STATUS_FAILURE);
  // Accepts the widths GOrbis_MakeCodedExtract can choose (1, 2, 4, 8, 16) plus 0, the
  // not-yet-chosen width of GOrbis_MakeExtract.
  if (info.codeWidth != 0 && info.codeWidth != 1 && info.codeWidth != 2 && info.codeWidth != 4 &&
      info.codeWidth != 8 && info.codeWidth != 16)
    return GLOG_TRACE(STATUS_FAILURE);
  if (IsNumeric(ctx)) {
    // A stored size other than 1, 2, 4 or 8 fails here; bytes 18 and 19, which the writer sets to
    // 4, are not read back.
    GLOG_CHECK(GOrbis_NumericSizeToWidth(OrbisGet16(p + 16), &info.numericWidth));
    info.numericEncoding = OrbisGet16(p + 20);
    if (info.numericEncoding != 1) return GLOG_TRACE(STATUS_FAILURE);
    double doubles[9];
    // memcpy copies the nine doubles from bytes 22 to 93 as raw bytes, with no byte-order helper
    // unlike the header.
    std::memcpy(doubles, p + 22, sizeof doubles);
    info.lowLimit = doubles[0];
    info.highLimit = doubles[1];
    info.scale = doubles[2];
    // The doubles after the first three fill further in order, as many as it holds.
    for (std::size_t i = 0; i < info.further.size(); ++i) info.further[i] = doubles[3 + i];
  } else {
    // A coded-only extract keeps the same default numeric width as Make sets.
    info.numericWidth = 32;
  }
  // A header with width, storage and count all zero is a freshly made, empty extract, so it
  // reopens as writable.
  if (info.codeWidth == 0 && info.codeStorage == 0 && info.recordCount == 0) info.openForWriting = 1;
  // The information is stored into ctx before the buffers, which are built from ctx, are opened.
  ctx->extractInfo = info;
  GLOG_CHECK(GOrbis_OpenExtractBuffers(ctx));
  return STATUS_OK;
}

Status GOrbis_WriteExtractInfo(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const ExtractInfo& info = ctx->extractInfo;
  const bool numeric = IsNumeric(ctx);
  NodexComponent record;
  // Builds a one-dimensional byte component of the same length GOrbis_LoadExtractInfo expects for
  // this kind.
  GLOG_CHECK(GNodex_MakeComponent(&record, 1, 1, numeric ? kNumericInfoSize : kCodedInfoSize, 0));
  std::uint8_t* p = record.elements;
  OrbisPut32(p, info.stamp0);
  OrbisPut32(p + 4, info.stamp1);
  OrbisPut32(p + 8, info.recordCount);
  OrbisPut16(p + 12, info.codeWidth);
  OrbisPut16(p + 14, info.codeStorage);
  if (numeric) {
    std::int32_t size = 0;
    GLOG_CHECK(GOrbis_NumericWidthToSize(info.numericWidth, &size));
    OrbisPut16(p + 16, size);
    // Bytes 18 and 19 always get 4; the loader skips them.
    OrbisPut16(p + 18, 4);
    OrbisPut16(p + 20, info.numericEncoding);
    // Aggregate initialisation zeroes the six doubles not named, before further overwrites them.
    double doubles[9] = {info.lowLimit, info.highLimit, info.scale};
    for (std::size_t i = 0; i < info.further.size(); ++i) doubles[3 + i] = info.further[i];
    std::memcpy(p + 22, doubles, sizeof doubles);
  }
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ORBIS_SUBFILE_EXTRACT_CODES, &count));
  // Component 0 is overwritten when it exists; otherwise the record is appended, which places it
  // first only when the subfile is still empty.
  if (count > 0) {
    GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_EXTRACT_CODES, 0, record));
  } else {
    std::int32_t number = 0;
    GLOG_CHECK(GNodex_AppendComponent(ctx->file, ORBIS_SUBFILE_EXTRACT_CODES, record, &number));
  }
  return STATUS_OK;
}

Status GOrbis_ReleaseExtractBuffers(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  Status result = STATUS_OK;
  // Only the coded buffer is flushed, and not on read-only tables; both buffers are dropped even
  // when the flush fails, and the failure is returned afterwards.
  if (ctx->extractCodes && !ctx->openedReadOnly) result = ctx->extractCodes->Flush();
  ctx->extractCodes.reset();
  ctx->extractNumbers.reset();
  if (result != STATUS_OK) return GLOG_TRACE(result);
  return STATUS_OK;
}

// --- Making an extract -----------------------------------------------------------------------

Status GOrbis_MakeExtract(TableHandle table, std::int32_t missingValues, std::int32_t kind, std::int32_t storageFlag) {
  // Only storageFlag 1 chooses packed storage and opens buffers; any other value leaves storage
  // unchosen.
  GLOG_CHECK(Make(table, missingValues, kind, storageFlag == 1 ? ORBIS_EXTRACT_PACKED : ORBIS_EXTRACT_NOT_CHOSEN, 0));
  return STATUS_OK;
}

Status GOrbis_MakeCodedExtract(TableHandle table, std::int32_t missingValues, std::int32_t kind, std::int32_t codes) {
  // Picks the fewest bits that hold codes values, e.g. codes 3 gives 2 bits (0..3), 17 gives 8,
  // and 300 gives 16; 2 or fewer, zero and negatives included, give 1.
  const std::uint16_t width = codes <= 2 ? 1 : codes <= 4 ? 2 : codes <= 16 ? 4 : codes <= 256 ? 8 : 16;
  GLOG_CHECK(Make(table, missingValues, kind, ORBIS_EXTRACT_PACKED, width));
  return STATUS_OK;
}

// --- Information -----------------------------------------------------------------------------

Status GOrbis_IsExtract(TableHandle table, std::uint8_t* isExtract) {
  if (isExtract == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(table, &ctx));
  *isExtract = (ctx->tableFlags & ORBIS_TABLEFLAG_CODED_EXTRACT) != 0 ? 1 : 0;
  return STATUS_OK;
}

Status GOrbis_GetExtractKind(TableHandle table, std::int32_t* kind) {
  if (kind == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetExtractContext(table, &ctx));
  *kind = IsNumeric(ctx) ? ORBIS_EXTRACT_NUMERIC : ORBIS_EXTRACT_CODED;
  return STATUS_OK;
}

Status GOrbis_GetExtractInfo(TableHandle table, ExtractInfo* info) {
  if (info == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetExtractContext(table, &ctx));
  *info = ctx->extractInfo;
  return STATUS_OK;
}

Status GOrbis_GetExtractRecordCount(TableHandle table, std::int32_t* count) {
  GLOG_CHECK(GetValue(table, count, &ExtractInfo::recordCount));
  return STATUS_OK;
}

Status GOrbis_GetExtractStorage(TableHandle table, std::uint8_t* unset, std::int32_t* packed) {
  if (unset == nullptr || packed == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetExtractContext(table, &ctx));
  const std::int32_t storage = ctx->extractInfo.codeStorage;
  *unset = storage == ORBIS_EXTRACT_NOT_CHOSEN ? 1 : 0;
  // *packed is written only when storage was chosen, so callers must test *unset first.
  if (storage != ORBIS_EXTRACT_NOT_CHOSEN) *packed = storage == ORBIS_EXTRACT_PACKED ? 1 : 0;
  return STATUS_OK;
}

Status GOrbis_GetExtractLowLimit(TableHandle table, double* low) {
  GLOG_CHECK(GetValue(table, low, &ExtractInfo::lowLimit));
  return STATUS_OK;
}

Status GOrbis_GetExtractInfoWord0(TableHandle table, std::int32_t* word) {
  GLOG_CHECK(GetValue(table, word, &ExtractInfo::stamp0));
  return STATUS_OK;
}

Status GOrbis_GetExtractInfoWord1(TableHandle table, std::int32_t* word) {
  GLOG_CHECK(GetValue(table, word, &ExtractInfo::stamp1));
  return STATUS_OK;
}

Status GOrbis_SetExtractInfoWord0(TableHandle table, std::int32_t word) {
  GLOG_CHECK(SetWord(table, &ExtractInfo::stamp0, word));
  return STATUS_OK;
}

Status GOrbis_SetExtractInfoWord1(TableHandle table, std::int32_t word) {
  GLOG_CHECK(SetWord(table, &ExtractInfo::stamp1, word));
  return STATUS_OK;
}

Status GOrbis_SetExtractLabel(TableHandle table, std::string_view label) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetExtractContext(table, &ctx));
  // Length is checked before writability, so an over-long label fails even on a read-only table;
  // 50 bytes are accepted.
  if (label.size() > static_cast<std::size_t>(kLabelLength)) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  GLOG_CHECK(GOrbis_CheckDimension(ctx, 0));
  // The label is kept as the description of dimension 0, which GOrbis_GetExtractLabel reads back.
  GLOG_CHECK(GOrbis_SetDimensionDescriptionCore(ctx, 0, 0, label));
  ctx->tableInfoChanged = true;
  return STATUS_OK;
}

Status GOrbis_GetExtractLabel(TableHandle table, std::string* label) {
  if (label == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetExtractContext(table, &ctx));
  GLOG_CHECK(GOrbis_CheckDimension(ctx, 0));
  *label = ctx->dims[0].description;
  return STATUS_OK;
}

// --- Reading codes ---------------------------------------------------------------------------

Status GOrbis_RewindExtractCodes(TableHandle table, std::uint8_t* empty) {
  if (empty == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetExtractContext(table, &ctx));
  // Here the buffer is created when missing, unlike CodeCursor, so a rewind can start reading
  // where Make opened no buffer; a failed rewind keeps the buffer.
  if (ctx->extractInfo.codesRewriting != 0) return GLOG_TRACE(ORBIS_RECORDS_REWRITING);
  if (!ctx->extractCodes) ctx->extractCodes = std::make_shared<CodedExtractBuffer>(ctx);
  bool isEmpty = false;
  GLOG_CHECK(ctx->extractCodes->Rewind(&isEmpty));
  *empty = isEmpty ? 1 : 0;
  return STATUS_OK;
}

Status GOrbis_NextExtractRecord(TableHandle table, std::uint8_t* moved) {
  if (moved == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(CodeCursor(table, &ctx));
  bool hasMoved = false;
  GLOG_CHECK(ctx->extractCodes->Next(&hasMoved));
  *moved = hasMoved ? 1 : 0;
  return STATUS_OK;
}

Status GOrbis_ReadExtractCode(TableHandle table, std::int32_t* code) {
  std::uint8_t found = 0;
  // On ORBIS_PAST_LAST_RECORD *code is left as it was.
  GLOG_CHECK(GOrbis_TryReadExtractCode(table, &found, code));
  if (found == 0) return GLOG_TRACE(ORBIS_PAST_LAST_RECORD);
  return STATUS_OK;
}

Status GOrbis_TryReadExtractCode(TableHandle table, std::uint8_t* found, std::int32_t* code) {
  if (found == nullptr || code == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(CodeCursor(table, &ctx));
  bool isFound = false;
  GLOG_CHECK(TakeCode(ctx, true, &isFound, code));
  *found = isFound ? 1 : 0;
  return STATUS_OK;
}

Status GOrbis_GetExtractFlag(TableHandle table, std::uint8_t* flag) {
  bool found = false;
  // Passes move false, so it reads the current flag without stepping; GOrbis_ReadExtractFlag below
  // steps.
  GLOG_CHECK(TakeFlag(table, false, &found, flag));
  if (!found) return GLOG_TRACE(ORBIS_PAST_LAST_RECORD);
  return STATUS_OK;
}

Status GOrbis_ReadExtractFlag(TableHandle table, std::uint8_t* flag) {
  bool found = false;
  GLOG_CHECK(TakeFlag(table, true, &found, flag));
  if (!found) return GLOG_TRACE(ORBIS_PAST_LAST_RECORD);
  return STATUS_OK;
}

Status GOrbis_TryReadExtractFlag(TableHandle table, std::uint8_t* found, std::uint8_t* flag) {
  if (found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  bool isFound = false;
  GLOG_CHECK(TakeFlag(table, true, &isFound, flag));
  *found = isFound ? 1 : 0;
  return STATUS_OK;
}

Status GOrbis_ReadExtractCodes(TableHandle table, std::int32_t count, std::int32_t* codes) {
  // A count of zero succeeds with no reads, even with null codes.
  if (count < 0) return GLOG_TRACE(STATUS_FAILURE);
  if (count > 0 && codes == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(CodeCursor(table, &ctx));
  for (std::int32_t i = 0; i < count;) {
    // A run of the loaded chunk at once; a single step where the cursor has none.
    std::uint32_t taken = 0;
    // Copies up to the remaining count from the loaded chunk; e.g. count 10 with 6 left in the
    // chunk takes 6, then a zero return falls to the single step below.
    GLOG_CHECK(Codes(ctx)->Take(codes + i, static_cast<std::uint32_t>(count - i), &taken));
    if (taken > 0) {
      i += static_cast<std::int32_t>(taken);
      continue;
    }
    bool found = false;
    GLOG_CHECK(TakeCode(ctx, true, &found, &codes[i]));
    // Codes read before the end stay in codes[0..i), and the cursor stays moved past them.
    if (!found) return GLOG_TRACE(ORBIS_PAST_LAST_RECORD);
    ++i;
  }
  return STATUS_OK;
}

Status GOrbis_SetExtractCodeOffsets(TableHandle table, const std::int32_t* offsets, std::int32_t count) {
  if (count < 0) return GLOG_TRACE(STATUS_FAILURE);
  if (count > 0 && offsets == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(CodeCursor(table, &ctx));
  GLOG_CHECK(Codes(ctx)->SetOffsets(offsets, static_cast<std::uint32_t>(count)));
  return STATUS_OK;
}

Status GOrbis_AddExtractCodeOffsets(TableHandle table, std::int32_t count, std::int32_t* cells, std::int32_t* refused,
                                    std::int32_t* code) {
  if (count < 0) return GLOG_TRACE(STATUS_FAILURE);
  if (refused == nullptr || code == nullptr || (count > 0 && cells == nullptr)) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(CodeCursor(table, &ctx));
  CodedExtractBuffer* codes = Codes(ctx);
  // Offsets must have been set by GOrbis_SetExtractCodeOffsets first.
  if (!codes->HasOffsets()) return GLOG_TRACE(STATUS_FAILURE);
  *refused = -1;
  for (std::int32_t i = 0; i < count;) {
    std::uint32_t taken = 0;
    std::int32_t at = -1;
    GLOG_CHECK(codes->AddOffsets(cells + i, static_cast<std::uint32_t>(count - i), &taken, &at, code));
    if (at >= 0) {
      *refused = i + at;
      return STATUS_OK;
    }
    if (taken > 0) {
      i += static_cast<std::int32_t>(taken);
      continue;
    }
    bool found = false;
    std::int32_t one = 0;
    GLOG_CHECK(TakeCode(ctx, true, &found, &one));
    if (!found) return GLOG_TRACE(ORBIS_PAST_LAST_RECORD);
    // A negative offset marks a code with no offset; the cursor has already moved past that
    // record.
    const std::int32_t offset = codes->OffsetOf(static_cast<std::uint32_t>(one));
    if (offset < 0) {
      *refused = i;
      *code = one;
      return STATUS_OK;
    }
    cells[i++] += offset;
  }
  return STATUS_OK;
}

// --- Reading numbers -------------------------------------------------------------------------

Status GOrbis_RewindExtractNumbers(TableHandle table, std::uint8_t* empty) {
  if (empty == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetExtractContext(table, &ctx));
  // Same order of checks as NumberCursor, but a missing buffer is created instead of refused.
  if (!IsNumeric(ctx)) return GLOG_TRACE(ORBIS_NOT_NUMERIC_EXTRACT);
  if (ctx->extractInfo.numbersRewriting != 0) return GLOG_TRACE(ORBIS_RECORDS_REWRITING);
  if (!ctx->extractNumbers) ctx->extractNumbers = std::make_shared<NumericExtractBuffer>(ctx);
  bool isEmpty = false;
  GLOG_CHECK(ctx->extractNumbers->Rewind(&isEmpty));
  *empty = isEmpty ? 1 : 0;
  return STATUS_OK;
}

Status GOrbis_ReadExtractNumber(TableHandle table, double* value, std::uint8_t* belowLimit) {
  bool found = false;
  GLOG_CHECK(TakeNumber(table, &found, value, belowLimit));
  if (!found) return GLOG_TRACE(ORBIS_PAST_LAST_RECORD);
  return STATUS_OK;
}

Status GOrbis_TryReadExtractNumber(TableHandle table, std::uint8_t* found, double* value, std::uint8_t* belowLimit) {
  if (found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  bool isFound = false;
  GLOG_CHECK(TakeNumber(table, &isFound, value, belowLimit));
  *found = isFound ? 1 : 0;
  return STATUS_OK;
}

namespace {

// The next count numbers into values, a missing one as *missing when it is given; the table is
// looked up once. Calls done for every run of records taken; *below gets whether any number was
// below the low limit.
template <class Done>
Status TakeNumbers(TableHandle table, std::int32_t count, double* values, const double* missing, bool* below,
                   Done done) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(NumberCursor(table, &ctx));
  *below = false;
  for (std::int32_t i = 0; i < count;) {
    std::uint32_t taken = 0;
    bool run = false;
    // run tells whether any value taken in this run was below the low limit.
    GLOG_CHECK(Numbers(ctx)->Take(values + i, static_cast<std::uint32_t>(count - i), &taken, missing, &run));
    if (taken == 0) {
      bool found = false;
      GLOG_CHECK(Numbers(ctx)->Current(&found, &values[i]));
      if (!found) return GLOG_TRACE(ORBIS_PAST_LAST_RECORD);
      bool moved = false;
      GLOG_CHECK(ctx->extractNumbers->Next(&moved));
      run = GOrbis_IsBelowExtractLimit(ctx->extractInfo, values[i]);
      // Below-limit values are replaced only when a missing value is given, as Take does for runs.
      if (missing != nullptr && run) values[i] = *missing;
      taken = 1;
    }
    *below = *below || run;
    // done sees the start index before i advances, so it can index the values just taken.
    done(ctx->extractInfo, i, taken);
    i += static_cast<std::int32_t>(taken);
  }
  return STATUS_OK;
}

}  // namespace

Status GOrbis_ReadExtractNumbers(TableHandle table, std::int32_t count, double* values, std::uint8_t* belowLimit) {
  if (count < 0) return GLOG_TRACE(STATUS_FAILURE);
  if (count > 0 && (values == nullptr || belowLimit == nullptr)) return GLOG_TRACE(STATUS_NULL_POINTER);
  bool below = false;
  // missing is nullptr so values keep what was stored, and the callback tests each one itself,
  // since Take reports only one answer per run.
  GLOG_CHECK(TakeNumbers(table, count, values, nullptr, &below, [&](const ExtractInfo& info, std::int32_t i, std::uint32_t taken) {
    for (std::uint32_t k = 0; k < taken; ++k) belowLimit[i + k] = GOrbis_IsBelowExtractLimit(info, values[i + k]) ? 1 : 0;
  }));
  return STATUS_OK;
}

Status GOrbis_ReadExtractValues(TableHandle table, std::int32_t count, double* values, const double* missing,
                                bool* anyMissing) {
  if (count < 0) return GLOG_TRACE(STATUS_FAILURE);
  if (count > 0 && values == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  bool below = false;
  // A no-op callback; only the overall below-limit answer is kept, and *anyMissing is written only
  // when that pointer is given.
  GLOG_CHECK(TakeNumbers(table, count, values, missing, &below, [](const ExtractInfo&, std::int32_t, std::uint32_t) {}));
  if (anyMissing != nullptr) *anyMissing = below;
  return STATUS_OK;
}

// --- Stored records decoded away from the table ---------------------------------------------

Status GOrbis_GetExtractCodeDecoder(TableHandle table, ExtractCodeDecoder* decoder) {
  if (decoder == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  // Needs a coded cursor, so it fails while rewriting or with no buffer.
  GLOG_CHECK(CodeCursor(table, &ctx));
  GLOG_CHECK(Codes(ctx)->MakeDecoder(decoder));
  return STATUS_OK;
}

namespace {

template <class Cursor>
Status SharePieces(Cursor* cursor, std::int32_t count, std::vector<ExtractStoredPiece>* pieces) {
  for (std::int32_t i = 0; i < count;) {
    ExtractStoredPiece piece;
    std::uint32_t taken = 0;
    GLOG_CHECK(cursor->ShareStored(static_cast<std::uint32_t>(count - i), &piece, &taken));
    if (taken == 0) return GLOG_TRACE(ORBIS_PAST_LAST_RECORD);
    try {
      // push_back can throw bad_alloc, which is turned into STATUS_NO_MEMORY instead of leaving
      // the function by exception.
      pieces->push_back(std::move(piece));
    } catch (...) {
      return GLOG_TRACE(STATUS_NO_MEMORY);
    }
    i += static_cast<std::int32_t>(taken);
  }
  return STATUS_OK;
}

}  // namespace

Status GOrbis_ShareExtractCodeBytes(TableHandle table, std::int32_t count, std::vector<ExtractStoredPiece>* pieces) {
  if (count < 0) return GLOG_TRACE(STATUS_FAILURE);
  // pieces is appended to and never cleared.
  if (pieces == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(CodeCursor(table, &ctx));
  GLOG_CHECK(SharePieces(Codes(ctx), count, pieces));
  return STATUS_OK;
}

Status GOrbis_ShareExtractNumberBytes(TableHandle table, std::int32_t count, std::vector<ExtractStoredPiece>* pieces) {
  if (count < 0) return GLOG_TRACE(STATUS_FAILURE);
  if (pieces == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(NumberCursor(table, &ctx));
  GLOG_CHECK(SharePieces(Numbers(ctx), count, pieces));
  return STATUS_OK;
}

Status GOrbis_GetExtractPlacement(TableHandle table, bool numbers, ExtractPlacement* placement) {
  if (placement == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *placement = ExtractPlacement{};
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetExtractContext(table, &ctx));
  const ExtractInfo& info = ctx->extractInfo;
  int subfile = ORBIS_SUBFILE_EXTRACT_CODES;
  std::int32_t first = 1;  // the codes start in component 1
  ExtractPlacement out;
  if (numbers) {
    if (!IsNumeric(ctx)) return GLOG_TRACE(ORBIS_NOT_NUMERIC_EXTRACT);
    std::int32_t size = 0;
    GLOG_CHECK(GOrbis_NumericWidthToSize(info.numericWidth, &size));
    // Byte-sized or non-encoding-1 numbers give no placement, yet the call still succeeds.
    if (size == 1 || info.numericEncoding != 1) return STATUS_OK;
    subfile = ORBIS_SUBFILE_EXTRACT_NUMBERS;
    // Numbers have no information record in their subfile, so they start at component 0.
    first = 0;
    out.elementSize = static_cast<std::uint32_t>(size);
    out.recordsPerElement = 1;
  } else {
    const std::uint32_t w = info.codeWidth;
    if (info.codeStorage != ORBIS_EXTRACT_PACKED || (w != 1 && w != 2 && w != 4 && w != 8 && w != 16)) return STATUS_OK;
    out.elementSize = w == 16 ? 2 : 1;
    // Packed codes share a byte, e.g. width 2 gives 8 / 2 = 4 records per byte; width 16 takes a
    // 2-byte element per record.
    out.recordsPerElement = w == 16 ? 1 : 8 / w;
  }
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, subfile, &count));
  // With no component past the first record component there is nothing to place.
  if (count <= first) return STATUS_OK;
  std::vector<NodexPlacement> places;
  bool placed = false;
  GLOG_CHECK(GNodex_GetStoredPlacement(ctx->file, subfile, first, count - first, &places, &out.fd, &placed));
  if (!placed) return STATUS_OK;
  try {
    out.components.resize(places.size());
  } catch (...) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  constexpr std::uint32_t kHeader = NODEX_PLAIN_RANK1_HEADER;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const std::uint32_t stored = places[i].stored;
    // Each stored component must be the plain rank-1 header plus whole elements, or the placement
    // is dropped.
    if (stored < kHeader || (stored - kHeader) % out.elementSize != 0) return STATUS_OK;
    out.components[i].offset = places[i].offset;
    out.components[i].stored = stored;
    // E.g. header plus 100 bytes at width 4 gives 100 elements times 2 = 200 records; the product
    // is taken in 64 bits.
    out.components[i].records = std::uint64_t{(stored - kHeader) / out.elementSize} * out.recordsPerElement;
  }
  // Set only after every component passed, so a partial placement is never reported as placed.
  out.placed = true;
  *placement = std::move(out);
  return STATUS_OK;
}

bool GOrbis_ReadPlacedQuietly(const ExtractPlacement& placement, std::uint64_t offset, std::size_t length,
                              void* buffer) {
  // Returns false without reading when the placement is not placed.
  return placement.placed && GNodex_ReadStoredQuietly(placement.fd, offset, length, buffer);
}

bool GOrbis_PlacedRecords(const ExtractPlacement& placement, std::size_t index, const std::uint8_t* stored,
                          const std::uint8_t** first) {
  // The element count in the stored bytes must match the record count saved by
  // GOrbis_GetExtractPlacement, or false is returned.
  if (!placement.placed || index >= placement.components.size()) return false;
  const ExtractComponentPlace& c = placement.components[index];
  std::uint32_t elements = 0;
  return GNodex_PlainElements(stored, c.stored, placement.elementSize, first, &elements) &&
         std::uint64_t{elements} * placement.recordsPerElement == c.records;
}

Status GOrbis_GetExtractNumberDecoder(TableHandle table, ExtractNumberDecoder* decoder) {
  if (decoder == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetExtractContext(table, &ctx));
  if (!IsNumeric(ctx)) return GLOG_TRACE(ORBIS_NOT_NUMERIC_EXTRACT);
  const ExtractInfo& info = ctx->extractInfo;
  std::int32_t size = 0;
  GLOG_CHECK(GOrbis_NumericWidthToSize(info.numericWidth, &size));
  // Same rule as GOrbis_GetExtractPlacement, but reported as a failure rather than an empty
  // result.
  if (size == 1 || info.numericEncoding != 1) return GLOG_TRACE(STATUS_FAILURE);
  decoder->size = static_cast<std::uint32_t>(size);
  // A scale of zero is treated as 1, so decoding never multiplies by zero.
  decoder->factor = info.scale == 0 ? 1.0 : info.scale;
  decoder->bound = GOrbis_ExtractMissingBound(info);
  return STATUS_OK;
}

// --- Writing one code ------------------------------------------------------------------------

Status GOrbis_AppendExtractCode(TableHandle table, std::int32_t code) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetExtractContext(table, &ctx));
  ExtractInfo& info = ctx->extractInfo;
  // Only an extract opened for writing, by Make or as an all-zero header, takes new codes.
  if (info.openForWriting == 0) return GLOG_TRACE(STATUS_FAILURE);
  if (info.codesRewriting != 0) return GLOG_TRACE(ORBIS_RECORDS_REWRITING);
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  // The first append to an extract made with width 0 fixes the width at 1 and marks the
  // information changed.
  if (info.recordCount == 0 && info.codeWidth == 0) {
    info.codeWidth = 1;
    ctx->tableInfoChanged = true;
  }
  if (info.codeStorage != ORBIS_EXTRACT_PACKED) return GLOG_TRACE(ORBIS_CODES_NOT_PACKED);
  if (!ctx->extractCodes) return GLOG_TRACE(ORBIS_NO_EXTRACT_CURSOR);
  // Each code must fit in codeWidth bits, e.g. width 4 allows 0 to 15 and width 16 allows 0 to
  // 65535.
  if (code < 0 || code >= (1 << info.codeWidth)) return GLOG_TRACE(ORBIS_CODE_TOO_WIDE);
  GLOG_CHECK(Codes(ctx)->Put(code));
  return STATUS_OK;
}
