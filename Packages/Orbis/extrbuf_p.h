// The record cursors of an open extract: one chunk of records (up to 8,192 codes or 4,096 numbers,
// never more than one component holds), loaded from and packed back into the components of
// subfile 3 (codes, from component 1) or subfile 4 (numbers, from component 0). A chunk of packed
// codes or of numbers is unpacked into memory only when a record is taken one at a time or
// written; block reads decode straight from the loaded component.
//
// A cursor is owned by its table's context (extractCodes, extractNumbers) and lives from the rewind
// that makes it to the close of the table or the rewrite of its records. It reads the record count,
// widths, storage and scale from the context's ExtractInfo on every step. A code cursor's changes
// reach the file only through Flush (run by rewind, every fill, the rewrite of the codes and close).
// A failure leaves the cursor's fields as they were; the caller can rewind.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Log/status.h"
#include "Nodex/nodex.h"

struct TableContext;
struct ExtractCodeDecoder;
struct ExtractStoredPiece;

class OrbisExtractBuffer {
 public:
  explicit OrbisExtractBuffer(TableContext* ctx) : ctx_(ctx) {}
  virtual ~OrbisExtractBuffer() = default;
  OrbisExtractBuffer(const OrbisExtractBuffer&) = delete;
  OrbisExtractBuffer& operator=(const OrbisExtractBuffer&) = delete;

  // Moves to the next record; moved false at or upon reaching the end.
  [[nodiscard]] Status Next(bool* moved);
  // Puts the cursor on record 0 with its chunk loaded; empty when there are no records.
  [[nodiscard]] virtual Status Rewind(bool* empty);
  // Loads the chunk that follows; with more false drops the chunk and the loaded component.
  [[nodiscard]] virtual Status Fill(bool more) = 0;
  // Writes what is not written yet (code cursor); nothing for numbers.
  [[nodiscard]] virtual Status Flush() { return STATUS_OK; }

  std::uint32_t RecordIndex() const { return recordIndex_; }

 protected:
  // How many records from the cursor on lie in the loaded chunk (0 at the end or before the first
  // step), and the move past n of them (n at least 1, at most that many).
  std::uint32_t RunInChunk() const;
  [[nodiscard]] Status Skip(std::uint32_t n);
  std::int32_t RecordCount() const;
  // The loaded component's buffer handed to a shared owner (the cursor reads on through loaded_,
  // which no longer frees it): what keeps its bytes alive for views.
  std::shared_ptr<const void> ShareLoaded();
  // The n records whose bytes lie offset bytes into the loaded component handed out as *piece (the
  // loaded buffer shared), and the cursor moved past them; *taken n.
  [[nodiscard]] Status HandOut(std::size_t offset, std::uint32_t n, ExtractStoredPiece* piece, std::uint32_t* taken);
  // Gives the loaded component a buffer of its own again before the cursor changes it (a copy when
  // others share its bytes).
  [[nodiscard]] Status UnshareLoaded();

  TableContext* ctx_;
  bool atStart_ = false;
  std::uint32_t componentCount_ = 0;
  std::uint32_t componentElements_ = 0;
  std::uint32_t position_ = 0;
  std::uint32_t highWater_ = 0;
  std::uint32_t chunkStart_ = 0;
  std::uint32_t nextComponent_ = 0;
  NodexComponent loaded_;
  std::uint32_t chunkCount_ = 0;
  std::uint32_t indexInChunk_ = 0;
  std::uint32_t recordIndex_ = 0;
  // Whether the chunk's records are in the chunk array (else they are read from the component).
  bool unpacked_ = true;
  // What keeps the loaded component's bytes alive once it does not own them (loaded_.buffer is
  // then null): the component's own buffer handed to a shared owner, or the file's read-ahead
  // buffer it was viewed in. keptElements_ is the loaded_.elements it was kept for.
  std::shared_ptr<const void> keep_;
  const std::uint8_t* keptElements_ = nullptr;
  // Loads the component of the subfile, viewed where the file read it ahead when view says so.
  [[nodiscard]] Status Load(int subfile, std::uint32_t component, bool view);
  // Lets the loaded component go.
  void DropLoaded();
};
using ExtractBuffer = OrbisExtractBuffer;

class CodedExtractBuffer : public OrbisExtractBuffer {
 public:
  static constexpr std::uint32_t kChunk = 8192;
  explicit CodedExtractBuffer(TableContext* ctx) : OrbisExtractBuffer(ctx), chunk_(kChunk, 0) {}
  // Flushes; a failure is traced, not returned.
  ~CodedExtractBuffer() override;

  [[nodiscard]] Status Rewind(bool* empty) override;
  [[nodiscard]] Status Fill(bool more) override;
  [[nodiscard]] Status Flush() override;
  // found false past the last record.
  [[nodiscard]] Status Current(bool* found, std::int32_t* code);
  // Up to count codes from the cursor on, as Current and Next would give them one by one, taken
  // from the loaded chunk (the cursor stops at the chunk's end); *taken 0 at the end.
  [[nodiscard]] Status Take(std::int32_t* codes, std::uint32_t count, std::uint32_t* taken);
  // Puts the code at the cursor (the caller has checked it against the width).
  [[nodiscard]] Status Put(std::int32_t code);

  // The offset of every code for AddOffsets: offsets[c] for c below count; any other code, and
  // one whose offset is negative, is refused.
  [[nodiscard]] Status SetOffsets(const std::int32_t* offsets, std::uint32_t count);
  bool HasOffsets() const { return !offsets_.empty(); }
  // The offset of one code (negative when refused).
  std::int32_t OffsetOf(std::uint32_t code) const { return code < offsets_.size() ? offsets_[code] : -1; }
  // As Take, adding each code's offset to cells[i] instead; *refused is the first record of them
  // whose code is refused (-1 when none), *code its code, and the cursor then stands after the
  // records taken.
  [[nodiscard]] Status AddOffsets(std::int32_t* cells, std::uint32_t count, std::uint32_t* taken,
                                  std::int32_t* refused, std::int32_t* code);
  // Up to count codes from the cursor on handed out where the loaded component holds them (the
  // cursor stops at the chunk's end): *piece gets their bytes and what keeps them alive. The
  // cursor must stand on a record whose code begins a byte of packed codes.
  [[nodiscard]] Status ShareStored(std::uint32_t count, ExtractStoredPiece* piece, std::uint32_t* taken);
  // The offsets as a decoder of stored codes (packed storage, offsets set).
  [[nodiscard]] Status MakeDecoder(ExtractCodeDecoder* decoder);

 private:
  [[nodiscard]] Status Pack();
  [[nodiscard]] Status WriteComponent();
  [[nodiscard]] Status CheckShape() const;
  // Unpacks the chunk's codes from the loaded component into the chunk array.
  void Unpack();
  // The code of record i of the chunk.
  std::uint32_t CodeAt(std::uint32_t i) const;
  // Adds the offsets of the chunk's records from..from+n to cells; the OR of the offsets added.
  std::int32_t AddChunkOffsets(std::uint32_t from, std::uint32_t n, std::int32_t* cells);
  // The offsets of every value of one packed byte, (8 / width) a byte, for the width they were
  // made for.
  void MakeByteOffsets(std::uint32_t width);

  std::vector<std::uint32_t> chunk_;
  bool chunkChanged_ = false;
  bool componentChanged_ = false;
  std::vector<std::int32_t> offsets_;
  std::vector<std::int32_t> byteOffsets_;
  std::vector<std::int32_t> byteRefused_;  // per byte value: the OR of its codes' offsets
  std::uint32_t byteWidth_ = 0;
  // With offsets[c] = c << shift_ for every code c below shiftedLimit_ and every other code
  // refused (shiftedLimit_ 0 otherwise), packed codes are added as computed offsets.
  std::uint32_t shiftedLimit_ = 0;
  std::uint32_t shift_ = 0;
};

class NumericExtractBuffer : public OrbisExtractBuffer {
 public:
  static constexpr std::uint32_t kChunk = 4096;
  explicit NumericExtractBuffer(TableContext* ctx) : OrbisExtractBuffer(ctx), chunk_(kChunk, 0.0) {}

  [[nodiscard]] Status Rewind(bool* empty) override;
  [[nodiscard]] Status Fill(bool more) override;
  [[nodiscard]] Status Current(bool* found, double* value);
  // As CodedExtractBuffer::Take, for numbers; with missing, a number below the low limit is taken
  // as *missing. *below (when given) tells whether any number taken was below it.
  [[nodiscard]] Status Take(double* values, std::uint32_t count, std::uint32_t* taken,
                            const double* missing = nullptr, bool* below = nullptr);
  // Up to count numbers from the cursor on, handed out as CodedExtractBuffer::ShareStored hands out
  // codes.
  [[nodiscard]] Status ShareStored(std::uint32_t count, ExtractStoredPiece* piece, std::uint32_t* taken);

 private:
  // Decodes n numbers of the chunk from record from on; with missing, one below the low limit
  // as *missing. Whether any was below it.
  bool Decode(std::uint32_t from, std::uint32_t n, double* out, const double* missing) const;

  std::vector<double> chunk_;
  std::uint32_t elementSize_ = 0;
  double factor_ = 1.0;
};
