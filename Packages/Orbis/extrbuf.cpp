// Record cursors of an extract: chunks of codes or numbers unpacked from the components of
// subfiles 3 and 4, and codes packed back.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Log/log.h"
#include "Orbis/extrbuf_p.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisext.h"

namespace {

constexpr std::uint32_t kComponentBytes = 16384;

// The codes of bytes packed bytes of width bits each (1, 2, 4 or 8), lowest bits first.
template <std::uint32_t Width>
void UnpackWidth(const std::uint8_t* in, std::uint32_t bytes, std::uint32_t* out) {
  constexpr std::uint32_t per = 8 / Width;
  constexpr std::uint32_t mask = (1U << Width) - 1;
  for (std::uint32_t i = 0; i < bytes; ++i) {
    const std::uint32_t byte = in[i];
    for (std::uint32_t k = 0; k < per; ++k) out[i * per + k] = (byte >> (k * Width)) & mask;
  }
}

void UnpackCodes(const std::uint8_t* in, std::uint32_t bytes, std::uint32_t width, std::uint32_t* out) {
  switch (width) {
    case 1: UnpackWidth<1>(in, bytes, out); break;
    case 2: UnpackWidth<2>(in, bytes, out); break;
    case 4: UnpackWidth<4>(in, bytes, out); break;
    default: UnpackWidth<8>(in, bytes, out); break;
  }
}

// Codes an element holds: 8, 4, 2 or 1 (one 16-bit element a code for width 16); 0 for a width
// that is none of 1, 2, 4, 8, 16.
std::uint32_t CodesPerElement(std::uint32_t width) {
  switch (width) {
    case 1: return 8;
    case 2: return 4;
    case 4: return 2;
    case 8:
    case 16: return 1;
    default: return 0;
  }
}

}  // namespace

// --- The cursor ------------------------------------------------------------------------------

std::int32_t OrbisExtractBuffer::RecordCount() const { return ctx_->extractInfo.recordCount; }

Status OrbisExtractBuffer::Next(bool* moved) {
  if (moved == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const auto count = static_cast<std::uint32_t>(std::max<std::int32_t>(RecordCount(), 0));
  if (atStart_) {
    recordIndex_ = 0;
    atStart_ = false;
  } else {
    if (recordIndex_ >= count) {
      *moved = false;
      return STATUS_OK;
    }
    ++recordIndex_;
  }
  *moved = true;
  if (recordIndex_ >= count) {
    recordIndex_ = count;
    *moved = false;
  }
  ++indexInChunk_;
  if (*moved && indexInChunk_ >= chunkCount_) {
    indexInChunk_ = 0;
    GLOG_CHECK(Fill(true));
  }
  return STATUS_OK;
}

Status OrbisExtractBuffer::Rewind(bool* empty) {
  if (empty == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  chunkStart_ = position_ = componentElements_ = highWater_ = chunkCount_ = indexInChunk_ = 0;
  atStart_ = true;
  (void)GNodex_FreeComponent(&loaded_);
  bool moved = false;
  GLOG_CHECK(Next(&moved));
  *empty = !moved;
  return STATUS_OK;
}

// --- Codes -----------------------------------------------------------------------------------

CodedExtractBuffer::~CodedExtractBuffer() {
  const Status st = Flush();
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
}

Status CodedExtractBuffer::Rewind(bool* empty) {
  GLOG_CHECK(Flush());
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx_->file, ORBIS_SUBFILE_EXTRACT_CODES, &count));
  componentCount_ = static_cast<std::uint32_t>(count);
  chunkChanged_ = componentChanged_ = false;
  nextComponent_ = 1;
  std::fill(chunk_.begin(), chunk_.end(), 0U);
  GLOG_CHECK(OrbisExtractBuffer::Rewind(empty));
  return STATUS_OK;
}

// The loaded component must have the shape its storage and width store codes in.
Status CodedExtractBuffer::CheckShape() const {
  const ExtractInfo& info = ctx_->extractInfo;
  if (info.codeStorage == ORBIS_EXTRACT_RUNS) {
    if (loaded_.elementSize != 2 || loaded_.rank != 2 || loaded_.dimension2 != 2) return GLOG_TRACE(STATUS_FAILURE);
    return STATUS_OK;
  }
  const std::uint32_t size = info.codeWidth == 16 ? 2 : 1;
  if (loaded_.elementSize != size || loaded_.rank != 1) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

Status CodedExtractBuffer::Fill(bool more) {
  GLOG_CHECK(Flush());
  if (!more) {
    chunkCount_ = position_ = componentElements_ = highWater_ = 0;
    (void)GNodex_FreeComponent(&loaded_);
    return STATUS_OK;
  }
  const ExtractInfo& info = ctx_->extractInfo;
  const std::uint32_t perElement = CodesPerElement(info.codeWidth);
  if (info.codeStorage != ORBIS_EXTRACT_RUNS && (info.codeStorage != ORBIS_EXTRACT_PACKED || perElement == 0))
    return GLOG_TRACE(STATUS_FAILURE);
  const auto count = static_cast<std::uint32_t>(std::max<std::int32_t>(RecordCount(), 0));
  const std::uint32_t want = count > recordIndex_ ? std::min(count - recordIndex_, kChunk) : 0;
  chunkCount_ = 0;
  // A component whose runs are all spent (or an empty one) gives no code: go on to the next, so a
  // chunk is never empty while records are wanted.
  while (chunkCount_ == 0 && want > 0) {
    if (position_ >= componentElements_) {
      NodexComponent next;
      GLOG_CHECK(GNodex_ReadComponent(ctx_->file, ORBIS_SUBFILE_EXTRACT_CODES,
                                      static_cast<std::int32_t>(nextComponent_), &next));
      loaded_ = std::move(next);
      GLOG_CHECK(CheckShape());
      ++nextComponent_;
      position_ = 0;
      componentElements_ = highWater_ = static_cast<std::uint32_t>(loaded_.dimension1);
    }
    chunkStart_ = position_;
    if (info.codeStorage == ORBIS_EXTRACT_PACKED) {
      if (info.codeWidth == 16) {
        while (chunkCount_ < want && position_ < componentElements_) {
          chunk_[chunkCount_++] = OrbisGetU16(loaded_.elements + position_ * 2);
          ++position_;
        }
      } else {
        const std::uint32_t width = info.codeWidth;
        const std::uint32_t mask = (1U << width) - 1;
        while (chunkCount_ < want && position_ < componentElements_) {
          // The whole bytes the chunk has room for, unpacked at once (lowest bits first); a byte
          // that only partly fits goes by itself below.
          const std::uint32_t bytes = std::min({(kChunk - chunkCount_) / perElement,
                                                (want - chunkCount_ + perElement - 1) / perElement,
                                                componentElements_ - position_});
          if (bytes > 0) {
            UnpackCodes(loaded_.elements + position_, bytes, width, chunk_.data() + chunkCount_);
            position_ += bytes;
            chunkCount_ += bytes * perElement;
            continue;
          }
          const std::uint32_t byte = loaded_.elements[position_++];
          for (std::uint32_t k = 0; k < perElement && chunkCount_ < kChunk; ++k)
            chunk_[chunkCount_++] = (byte >> (k * width)) & mask;
        }
        chunkCount_ = std::min(chunkCount_, want);
      }
    } else {
      while (chunkCount_ < want && position_ < componentElements_) {
        std::uint8_t* run = loaded_.elements + position_ * 4;
        std::uint16_t repeat = OrbisGetU16(run);
        if (repeat == 0) {
          ++position_;
          continue;
        }
        const std::uint32_t code = OrbisGetU16(run + 2);
        const std::uint32_t take = std::min<std::uint32_t>(repeat, want - chunkCount_);
        std::fill_n(chunk_.begin() + chunkCount_, take, code);
        chunkCount_ += take;
        repeat = static_cast<std::uint16_t>(repeat - take);
        OrbisPut16(run, repeat);
      }
    }
  }
  return STATUS_OK;
}

Status CodedExtractBuffer::Pack() {
  if (!chunkChanged_) return STATUS_OK;
  const std::uint32_t width = ctx_->extractInfo.codeWidth;
  const std::uint32_t perElement = CodesPerElement(width);
  if (perElement == 0 || ctx_->extractInfo.codeStorage != ORBIS_EXTRACT_PACKED) return GLOG_TRACE(STATUS_FAILURE);
  const std::uint32_t used = (chunkCount_ + perElement - 1) / perElement;
  if (chunkStart_ + used > componentElements_ || loaded_.elements == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  for (std::uint32_t i = 0; i < chunkCount_; ++i) {
    const std::uint32_t element = chunkStart_ + i / perElement;
    if (width == 16) {
      OrbisPut16(loaded_.elements + element * 2, static_cast<std::int32_t>(chunk_[i] & 0xFFFF));
    } else {
      const std::uint32_t shift = (i % perElement) * width;
      const std::uint32_t mask = ((1U << width) - 1) << shift;
      std::uint8_t& byte = loaded_.elements[element];
      byte = static_cast<std::uint8_t>((byte & ~mask) | ((chunk_[i] << shift) & mask));
    }
  }
  highWater_ = std::max(highWater_, chunkStart_ + used);
  position_ = std::min(chunkStart_ + kChunk / perElement, componentElements_);
  componentChanged_ = true;
  chunkChanged_ = false;
  return STATUS_OK;
}

Status CodedExtractBuffer::WriteComponent() {
  if (!componentChanged_) return STATUS_OK;
  if (highWater_ < componentElements_) {
    GLOG_CHECK(GNodex_ResizeComponent(&loaded_, static_cast<std::int32_t>(highWater_), 0));
    componentElements_ = highWater_;
    position_ = std::min(position_, componentElements_);
  }
  const auto number = static_cast<std::int32_t>(nextComponent_) - 1;
  if (componentCount_ < nextComponent_) {
    std::int32_t appended = 0;
    GLOG_CHECK(GNodex_AppendComponent(ctx_->file, ORBIS_SUBFILE_EXTRACT_CODES, loaded_, &appended));
    std::int32_t count = 0;
    GLOG_CHECK(GNodex_GetComponentCount(ctx_->file, ORBIS_SUBFILE_EXTRACT_CODES, &count));
    componentCount_ = static_cast<std::uint32_t>(count);
    if (appended != number) return GLOG_TRACE(STATUS_FAILURE);
  } else {
    GLOG_CHECK(GNodex_WriteComponent(ctx_->file, ORBIS_SUBFILE_EXTRACT_CODES, number, loaded_));
  }
  componentChanged_ = false;
  return STATUS_OK;
}

Status CodedExtractBuffer::Flush() {
  GLOG_CHECK(Pack());
  GLOG_CHECK(WriteComponent());
  return STATUS_OK;
}

std::uint32_t OrbisExtractBuffer::RunInChunk() const {
  const auto count = static_cast<std::uint32_t>(std::max<std::int32_t>(RecordCount(), 0));
  if (atStart_ || recordIndex_ >= count || indexInChunk_ >= chunkCount_) return 0;
  return std::min(count - recordIndex_, chunkCount_ - indexInChunk_);
}

Status OrbisExtractBuffer::Skip(std::uint32_t n) {
  // n - 1 plain steps inside the chunk, then one step that loads the next chunk when needed.
  recordIndex_ += n - 1;
  indexInChunk_ += n - 1;
  bool moved = false;
  GLOG_CHECK(Next(&moved));
  return STATUS_OK;
}

Status CodedExtractBuffer::Take(std::int32_t* codes, std::uint32_t count, std::uint32_t* taken) {
  *taken = 0;
  const std::uint32_t n = std::min(count, RunInChunk());
  if (n == 0) return STATUS_OK;
  // Codes are below 2^16: the same bits as signed numbers.
  std::memcpy(codes, chunk_.data() + indexInChunk_, static_cast<std::size_t>(n) * sizeof(std::int32_t));
  GLOG_CHECK(Skip(n));
  *taken = n;
  return STATUS_OK;
}

Status CodedExtractBuffer::Current(bool* found, std::int32_t* code) const {
  if (found == nullptr || code == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (atStart_ || recordIndex_ >= static_cast<std::uint32_t>(std::max<std::int32_t>(RecordCount(), 0))) {
    *found = false;
    return STATUS_OK;
  }
  if (indexInChunk_ >= chunkCount_) return GLOG_TRACE(STATUS_FAILURE);
  *found = true;
  *code = static_cast<std::int32_t>(chunk_[indexInChunk_]);
  return STATUS_OK;
}

Status CodedExtractBuffer::Put(std::int32_t code) {
  ExtractInfo& info = ctx_->extractInfo;
  const std::uint32_t width = info.codeWidth;
  const std::uint32_t perElement = CodesPerElement(width);
  if (perElement == 0 || info.codeStorage != ORBIS_EXTRACT_PACKED) return GLOG_TRACE(STATUS_FAILURE);
  if (info.recordCount < 0 || info.recordCount == INT32_MAX) return GLOG_TRACE(STATUS_FAILURE);
  if (indexInChunk_ >= chunkCount_) {
    const std::uint32_t left = componentElements_ > chunkStart_ ? componentElements_ - chunkStart_ : 0;
    const std::uint32_t room = std::min(left * perElement, kChunk);
    if (chunkCount_ >= room) {
      GLOG_CHECK(Pack());
      chunkCount_ = 0;
      chunkStart_ = position_;
    }
    if (chunkStart_ >= componentElements_) {
      // A new component follows the loaded one; it must not land on one that holds records
      // already (left by a write that stopped short).
      if (nextComponent_ < componentCount_) return GLOG_TRACE(STATUS_FAILURE);
      GLOG_CHECK(WriteComponent());
      const std::uint32_t size = width == 16 ? 2 : 1;
      NodexComponent fresh;
      GLOG_CHECK(GNodex_MakeComponent(&fresh, size, 1, static_cast<std::int32_t>(kComponentBytes / size), 0));
      loaded_ = std::move(fresh);
      ++nextComponent_;
      componentElements_ = kComponentBytes / size;
      position_ = chunkStart_ = highWater_ = 0;
    }
    indexInChunk_ = chunkCount_;
    ++chunkCount_;
  }
  chunk_[indexInChunk_] = static_cast<std::uint32_t>(code);
  chunkChanged_ = true;
  if (recordIndex_ == static_cast<std::uint32_t>(info.recordCount)) {
    ++info.recordCount;
    ctx_->tableInfoChanged = true;
  }
  return STATUS_OK;
}

// --- Numbers ---------------------------------------------------------------------------------

Status NumericExtractBuffer::Rewind(bool* empty) {
  nextComponent_ = 0;
  std::fill(chunk_.begin(), chunk_.end(), 0.0);
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx_->file, ORBIS_SUBFILE_EXTRACT_NUMBERS, &count));
  componentCount_ = static_cast<std::uint32_t>(count);
  GLOG_CHECK(OrbisExtractBuffer::Rewind(empty));
  return STATUS_OK;
}

Status NumericExtractBuffer::Fill(bool more) {
  if (!more) {
    chunkCount_ = 0;
    (void)GNodex_FreeComponent(&loaded_);
    return STATUS_OK;
  }
  const ExtractInfo& info = ctx_->extractInfo;
  std::int32_t size = 0;
  GLOG_CHECK(GOrbis_NumericWidthToSize(info.numericWidth, &size));
  if (size == 1 || info.numericEncoding != 1) return GLOG_TRACE(STATUS_FAILURE);
  const auto count = static_cast<std::uint32_t>(std::max<std::int32_t>(RecordCount(), 0));
  const std::uint32_t want = count > recordIndex_ ? std::min(count - recordIndex_, kChunk) : 0;
  const double factor = info.scale == 0 ? 1.0 : info.scale;
  chunkCount_ = 0;
  std::uint32_t got = 0;
  while (got < want) {
    if (position_ >= componentElements_) {
      NodexComponent next;
      GLOG_CHECK(GNodex_ReadComponent(ctx_->file, ORBIS_SUBFILE_EXTRACT_NUMBERS,
                                      static_cast<std::int32_t>(nextComponent_), &next));
      if (next.elementSize != static_cast<std::uint32_t>(size) || next.rank != 1) return GLOG_TRACE(STATUS_FAILURE);
      loaded_ = std::move(next);
      ++nextComponent_;
      position_ = 0;
      componentElements_ = static_cast<std::uint32_t>(loaded_.dimension1);
    }
    const std::uint32_t take = std::min(want - got, componentElements_ - position_);
    const std::uint8_t* p = loaded_.elements + static_cast<std::size_t>(position_) * static_cast<std::size_t>(size);
    double* out = chunk_.data() + got;
    if (size == 2) {
      for (std::uint32_t i = 0; i < take; ++i) out[i] = static_cast<double>(OrbisGet16(p + 2 * i)) * factor;
    } else if (size == 4) {
      for (std::uint32_t i = 0; i < take; ++i) out[i] = static_cast<double>(OrbisGet32(p + 4 * i)) * factor;
    } else {
      for (std::uint32_t i = 0; i < take; ++i) {
        double v = 0;
        std::memcpy(&v, p + 8 * i, 8);
        out[i] = v * factor;
      }
    }
    got += take;
    position_ += take;
  }
  chunkCount_ = want;
  return STATUS_OK;
}

Status NumericExtractBuffer::Take(double* values, std::uint32_t count, std::uint32_t* taken) {
  *taken = 0;
  const std::uint32_t n = std::min(count, RunInChunk());
  if (n == 0) return STATUS_OK;
  std::memcpy(values, chunk_.data() + indexInChunk_, static_cast<std::size_t>(n) * sizeof(double));
  GLOG_CHECK(Skip(n));
  *taken = n;
  return STATUS_OK;
}

Status NumericExtractBuffer::Current(bool* found, double* value) const {
  if (found == nullptr || value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (atStart_ || recordIndex_ >= static_cast<std::uint32_t>(std::max<std::int32_t>(RecordCount(), 0))) {
    *found = false;
    return STATUS_OK;
  }
  if (indexInChunk_ >= chunkCount_) return GLOG_TRACE(STATUS_FAILURE);
  *found = true;
  *value = chunk_[indexInChunk_];
  return STATUS_OK;
}
