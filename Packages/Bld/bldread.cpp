// The built-in text and dBASE III readers and the record loop.
#include "Bld/bldread.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "Blddef/blddef.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbisjob.h"
#include "Orbis/orbistable.h"
#include "Str/str.h"

namespace {

constexpr std::uint8_t kCr = '\r';
constexpr std::uint8_t kLf = '\n';
constexpr std::uint8_t kEndMark = 0x0D;    // ends the field list of a dBASE header
constexpr std::uint8_t kEndOfFile = 0x1A;  // may follow the last record of a dBASE file
constexpr TextId kTextNotDbase{5780};
constexpr TextId kTextHeaderLength{5781};
constexpr TextId kTextEndMark{5782};
constexpr TextId kTextWidths{5783};
constexpr TextId kTextTooShort{5784};
constexpr TextId kTextTrailing{5785};
constexpr TextId kTextFieldPlace{5786};
constexpr TextId kTextFieldOutside{5787};
constexpr TextId kTextEmpty{5788};
constexpr TextId kTextNoLineEnd{5789};
constexpr TextId kTextNoLength{5779};
constexpr std::int32_t kProgressKind = 12;

const GTextReader kTextReader;
const GDbaseReader kDbaseReader;

struct ReaderRow {
  const char* name;
  const GDataReader* reader;
};
const ReaderRow kReaderTable[] = {{GBLDREAD_TEXT_READER, &kTextReader}, {GBLDREAD_DBASE_READER, &kDbaseReader}};

// Up to length bytes from offset (fewer at the file's end); false when the system refuses the read.
// Writes nothing to the log, so that any thread may call it.
bool ReadAtQuietly(std::FILE* file, std::uint64_t offset, std::size_t length, void* buffer, std::size_t* got) {
  *got = 0;
  const int fd = ::fileno(file);
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (*got < length) {
    const ssize_t n = ::pread(fd, out + *got, length - *got, static_cast<off_t>(offset + *got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    *got += static_cast<std::size_t>(n);
  }
  return true;
}

Status ReadAt(std::FILE* file, std::uint64_t offset, std::size_t length, void* buffer, std::size_t* got) {
  return ReadAtQuietly(file, offset, length, buffer, got) ? STATUS_OK : GLOG_TRACE(STATUS_NFILE_SHORT_READ);
}

Status OpenWithSize(const std::string& path, ReaderState* state) {
  GLOG_CHECK(GNfile_OpenRead(path, &state->file));
  struct stat st {};
  if (::fstat(::fileno(state->file), &st) != 0) {
    (void)GNfile_Close(&state->file);
    return GLOG_TRACE(STATUS_NFILE_SHORT_READ);
  }
  state->fileSize = static_cast<std::uint64_t>(st.st_size);
  return STATUS_OK;
}

// The reader's failure after the file was opened: the file is closed and the failure returned.
Status CloseOnFailure(ReaderState* state, Status st) {
  if (state->file != nullptr) (void)GNfile_Close(&state->file);
  state->header.clear();
  return st;
}

std::int32_t Int16At(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }
std::uint32_t UInt32At(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A record of the data file, counted from 1, as a text for the messages.
std::string RecordNumberText(std::uint64_t number) { return std::to_string(number); }

// The first of count records, recordLength bytes each (dataLength of them data), whose line end is
// not the terminator; count when every one has it.
std::size_t FirstWithoutLineEnd(const std::uint8_t* records, std::size_t count, std::uint32_t recordLength,
                                std::uint32_t dataLength, const std::uint8_t* terminator) {
  const bool two = recordLength - dataLength == 2;
  const std::uint8_t first = terminator[0], second = terminator[1];
  const std::uint8_t* t = records + dataLength;
  for (std::size_t i = 0; i < count; ++i, t += recordLength) {
    if (t[0] != first || (two && t[1] != second)) return i;
  }
  return count;
}

}  // namespace

// --- Text reader --------------------------------------------------------------------------------

Status GTextReader::Open(const std::string& path, ReaderState* state) const {
  if (state == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (state->recordLengthMode == -4) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  GLOG_CHECK(OpenWithSize(path, state));
  const std::int32_t mode = state->recordLengthMode;
  if (mode == GBLDDEF_ENDS_CR || mode == GBLDDEF_ENDS_LF || mode == GBLDDEF_ENDS_CRLF) {
    if (state->workBuffer == nullptr) return CloseOnFailure(state, GLOG_TRACE(STATUS_NULL_POINTER));
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(state->fileSize, GBLDREAD_BLOCK_SIZE));
    std::size_t got = 0;
    const Status st = ReadAt(state->file, 0, want, state->workBuffer, &got);
    if (st != STATUS_OK) return CloseOnFailure(state, st);
    const std::uint8_t* b = state->workBuffer;
    bool found = false;
    // A terminator at the very first byte does not end the first record.
    for (std::size_t i = 1; i < got && !found; ++i) {
      std::uint32_t length = 0;
      if (mode == GBLDDEF_ENDS_CR && b[i] == kCr) length = 1;
      else if (mode == GBLDDEF_ENDS_LF && b[i] == kLf) length = 1;
      else if (mode == GBLDDEF_ENDS_CRLF && b[i] == kCr) length = (i + 1 < got && b[i + 1] == kLf) ? 2 : 1;
      else if (mode == GBLDDEF_ENDS_CRLF && b[i] == kLf && i + 1 < got && b[i + 1] == kCr) length = 2;
      if (length == 0) continue;
      found = true;
      state->dataLength = static_cast<std::uint32_t>(i);
      state->recordLength = static_cast<std::uint32_t>(i) + length;
      state->terminator[0] = b[i];
      state->terminator[1] = length == 2 ? b[i + 1] : 0;
    }
    if (!found) {
      // Records that end with a line end give their length by the first one: an empty file has
      // none, and a file whose first line does not end with the definition's line end is read
      // with another one.
      if (state->fileSize == 0) (void)GLangm_SetErrorText(kTextEmpty, STATUS_BLDREAD_NO_RECORD_END, path);
      else {
        (void)GLangm_SetErrorText(kTextNoLineEnd, STATUS_BLDREAD_NO_RECORD_END, path,
                                  static_cast<std::int32_t>(got));
      }
      return CloseOnFailure(state, GLOG_TRACE(STATUS_BLDREAD_NO_RECORD_END));
    }
  } else {
    state->dataLength = state->recordLength;
  }
  if (state->recordLength == 0) {
    (void)GLangm_SetErrorText(kTextNoLength, STATUS_BLDREAD_ZERO_LENGTH, path);
    return CloseOnFailure(state, GLOG_TRACE(STATUS_BLDREAD_ZERO_LENGTH));
  }
  state->blockSize -= state->blockSize % state->recordLength;
  state->position = 0;
  state->recordsDelivered = 0;
  state->totalRecords = state->fileSize / state->recordLength;
  return STATUS_OK;
}

Status GTextReader::ReadBlock(ReaderState* state, bool* end) const {
  if (state == nullptr || end == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *end = false;
  if (state->position >= state->fileSize) {
    *end = true;
    return STATUS_OK;
  }
  const std::uint32_t L = state->recordLength;
  const std::size_t want =
      static_cast<std::size_t>(std::min<std::uint64_t>(state->bytesPerRead, state->fileSize - state->position));
  std::size_t got = 0;
  GLOG_CHECK(ReadAt(state->file, state->position, want, state->blockBuffer, &got));
  // Nothing where the file had bytes when it was opened: it was cut short since (read again, it
  // would give nothing for ever).
  if (got == 0) return GLOG_TRACE(STATUS_NFILE_SHORT_READ);
  std::size_t whole = got / L;
  const std::size_t rest = got % L;
  const bool terminated = state->recordLengthMode != GBLDDEF_FIXED_LENGTH;
  if (rest != 0 && whole == 0) {
    // The last line of a line-terminated file may lack its terminator; any other rest is a record
    // cut short.
    if (terminated && rest == state->dataLength && state->position + rest == state->fileSize) {
      std::memcpy(state->blockBuffer + rest, state->terminator, L - state->dataLength);
      whole = 1;
    } else {
      (void)GLangm_SetErrorText(GBLDREAD_TEXT_PARTIAL, STATUS_BLDREAD_PARTIAL,
                                RecordNumberText(state->recordsDelivered + 1), static_cast<std::int32_t>(rest),
                                static_cast<std::int32_t>(L));
      return GLOG_TRACE(STATUS_BLDREAD_PARTIAL);
    }
    state->position = state->fileSize;
  } else {
    state->position += whole * L;
  }
  if (terminated) {
    const std::size_t i = FirstWithoutLineEnd(state->blockBuffer, whole, L, state->dataLength, state->terminator);
    if (i < whole) {
      (void)GLangm_SetErrorText(GBLDREAD_TEXT_SHIFTED, STATUS_BLDREAD_SHIFTED,
                                RecordNumberText(state->recordsDelivered + i + 1),
                                static_cast<std::int32_t>(state->dataLength));
      return GLOG_TRACE(STATUS_BLDREAD_SHIFTED);
    }
  }
  state->recordsInBlock = static_cast<std::uint32_t>(whole);
  state->bytesPerRead = static_cast<std::uint32_t>(whole * L);
  state->recordsDelivered += whole;
  return STATUS_OK;
}

Status GTextReader::Close(ReaderState* state) const {
  if (state == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (state->file == nullptr) return STATUS_OK;
  return GNfile_Close(&state->file);
}

Status GTextReader::QueryFlag(std::uint8_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = 1;
  return STATUS_OK;
}

Status GTextReader::Control(ReaderState* state, std::int32_t operation, std::int32_t argument, void* out) const {
  if (state == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  switch (operation) {
    case GBLDREAD_CONTROL_IS_TEXT:
      if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
      *static_cast<std::uint8_t*>(out) = 1;
      return STATUS_OK;
    case GBLDREAD_CONTROL_REWIND:
      state->position = 0;
      state->recordsDelivered = 0;
      return STATUS_OK;
    case GBLDREAD_CONTROL_OPTIONS:
      state->options = static_cast<std::uint32_t>(argument);
      return STATUS_OK;
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
}

// --- dBASE III reader ---------------------------------------------------------------------------

Status GDbaseReader::Open(const std::string& path, ReaderState* state) const {
  if (state == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(OpenWithSize(path, state));
  auto refuse = [&](Status st, TextId text, const auto&... args) {
    (void)GLangm_SetErrorText(text, st, path, args...);
    return CloseOnFailure(state, GLOG_TRACE(st));
  };
  std::uint8_t first[64] = {};
  std::size_t got = 0;
  Status st = ReadAt(state->file, 0, sizeof first, first, &got);
  if (st != STATUS_OK) return CloseOnFailure(state, st);
  if (got < 32 || (first[0] != 3 && first[0] != 0x83)) return refuse(STATUS_BLDREAD_NOT_DBASE, kTextNotDbase);
  // The header holds at least its 32 bytes and the end mark, and lies within the file.
  const std::int32_t headerLength = Int16At(first + 8);
  if (headerLength < 33 || static_cast<std::uint64_t>(headerLength) > state->fileSize) {
    return refuse(STATUS_BLDREAD_NOT_DBASE, kTextNotDbase);
  }
  // 32 bytes, a descriptor of 32 bytes per field, the end mark: any other length puts the records
  // somewhere else than the header says.
  if ((headerLength - 33) % 32 != 0) return refuse(STATUS_BLDREAD_NOT_DBASE, kTextHeaderLength, headerLength);
  try {
    state->header.assign(static_cast<std::size_t>(headerLength), 0);
  } catch (...) {
    return CloseOnFailure(state, GLOG_TRACE(STATUS_NO_MEMORY));
  }
  st = ReadAt(state->file, 0, state->header.size(), state->header.data(), &got);
  if (st != STATUS_OK) return CloseOnFailure(state, st);
  if (got != state->header.size()) return refuse(STATUS_BLDREAD_NOT_DBASE, kTextNotDbase);
  const std::uint8_t* h = state->header.data();
  const std::int32_t recordLength = Int16At(h + 10);
  // The field list ends with its end mark exactly where the header length says, and the fields
  // with the deletion flag fill the record (so a record length of 0 or less never passes).
  const std::size_t fields = static_cast<std::size_t>(headerLength - 33) / 32;
  std::int32_t width = 1;
  for (std::size_t i = 0; i < fields; ++i) {
    const std::uint8_t* d = h + 32 + 32 * i;
    if (d[0] == kEndMark) return refuse(STATUS_BLDREAD_NOT_DBASE, kTextEndMark, static_cast<std::int32_t>(fields));
    width += d[16];
  }
  if (h[headerLength - 1] != kEndMark) {
    return refuse(STATUS_BLDREAD_NOT_DBASE, kTextEndMark, static_cast<std::int32_t>(fields));
  }
  if (width != recordLength) return refuse(STATUS_BLDREAD_DBASE_LENGTH, kTextWidths, width, recordLength);
  const std::uint64_t total = UInt32At(h + 4);
  // The records the header announces must be in the file, and nothing but the end-of-file mark
  // after them: more bytes there are records the count leaves out, or something else.
  const std::uint64_t end = static_cast<std::uint64_t>(headerLength) + total * static_cast<std::uint64_t>(recordLength);
  if (end > state->fileSize) {
    return refuse(STATUS_BLDREAD_DBASE_LENGTH, kTextTooShort, std::to_string(state->fileSize), std::to_string(total),
                  recordLength, headerLength);
  }
  const std::uint64_t after = state->fileSize - end;
  bool endOfFileMark = false;
  if (after == 1) {
    std::uint8_t last = 0;
    st = ReadAt(state->file, end, 1, &last, &got);
    if (st != STATUS_OK) return CloseOnFailure(state, st);
    endOfFileMark = got == 1 && last == kEndOfFile;
  }
  if (after > 0 && !endOfFileMark) {
    return refuse(STATUS_BLDREAD_DBASE_LENGTH, kTextTrailing, std::to_string(after), std::to_string(total),
                  std::to_string(after / static_cast<std::uint64_t>(recordLength)), recordLength);
  }
  state->fileSize = end;
  state->recordLength = static_cast<std::uint32_t>(recordLength);
  state->dataLength = state->recordLength;
  state->blockSize -= state->blockSize % state->recordLength;
  state->position = static_cast<std::uint64_t>(headerLength);
  state->recordsDelivered = 0;
  state->totalRecords = total;
  return STATUS_OK;
}

Status GDbaseReader::ReadBlock(ReaderState* state, bool* end) const {
  if (state == nullptr || end == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *end = false;
  const std::uint32_t L = state->recordLength;
  std::size_t room = state->bytesPerRead;
  std::uint8_t* destination = state->blockBuffer;
  state->recordsInBlock = 0;
  for (;;) {
    if (state->position >= state->fileSize || room < L) {
      if (state->recordsInBlock > 0) {
        state->bytesPerRead = state->recordsInBlock * L;
        state->recordsDelivered += state->recordsInBlock;
      } else {
        *end = true;
      }
      return STATUS_OK;
    }
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(room, state->fileSize - state->position));
    std::size_t got = 0;
    GLOG_CHECK(ReadAt(state->file, state->position, want, destination, &got));
    if (got == 0) return GLOG_TRACE(STATUS_NFILE_SHORT_READ);
    state->position += got;
    const std::size_t k = got / L;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < k; ++i) {
      const std::uint8_t* record = destination + i * L;
      if (record[0] == '*') continue;
      if (kept != i) std::memmove(destination + kept * L, record, L);
      ++kept;
    }
    state->recordsInBlock += static_cast<std::uint32_t>(kept);
    room -= kept * L;
    destination += kept * L;
    if (kept == k) {
      state->bytesPerRead = state->recordsInBlock * L;
      state->recordsDelivered += state->recordsInBlock;
      if (state->recordsInBlock == 0) *end = true;
      return STATUS_OK;
    }
  }
}

Status GDbaseReader::Close(ReaderState* state) const {
  if (state == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  state->header.clear();
  state->header.shrink_to_fit();
  if (state->file == nullptr) return STATUS_OK;
  return GNfile_Close(&state->file);
}

Status GDbaseReader::QueryFlag(std::uint8_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = 0;
  return STATUS_OK;
}

namespace {

// The field descriptors of a dBASE header: (header length - 33) / 32 entries of 32 bytes.
std::size_t DescriptorCount(const ReaderState& state) {
  return state.header.size() < 33 ? 0 : (state.header.size() - 33) / 32;
}

}  // namespace

Status GDbaseReader::Control(ReaderState* state, std::int32_t operation, std::int32_t argument, void* out) const {
  if (state == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  switch (operation) {
    case GBLDREAD_CONTROL_FIELD_COUNT:
    case GBLDREAD_CONTROL_DESCRIBE_FIELD: {
      if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
      if (state->header.empty()) return GLOG_TRACE(STATUS_FAILURE);
      if (state->header[0] != 3 && state->header[0] != 0x83) return GLOG_TRACE(STATUS_BLDREAD_NOT_DBASE);
      std::int32_t counted = 0;
      std::int32_t start = 1;  // the deletion flag
      for (std::size_t i = 0; i < DescriptorCount(*state); ++i) {
        const std::uint8_t* d = state->header.data() + 32 + i * 32;
        const char letter = static_cast<char>(d[11] >= 'a' && d[11] <= 'z' ? d[11] - 'a' + 'A' : d[11]);
        const std::int32_t length = d[16];
        const bool counts = letter != 'M' || state->options != 0;
        if (counts && operation == GBLDREAD_CONTROL_DESCRIBE_FIELD && counted == argument) {
          SourceDataType type = 0;
          switch (letter) {
            case 'C': case 'M': type = GDT_CHARACTER; break;
            case 'D': type = GDT_DATE; break;
            case 'L': type = GDT_BOOLEAN; break;
            case 'N': type = GDT_NUMERIC; break;
            default: return GLOG_TRACE(STATUS_BLDREAD_FIELD_TYPE);
          }
          auto* entry = static_cast<SourceFieldEntry*>(out);
          const auto* name = reinterpret_cast<const char*>(d);
          entry->name.assign(name, strnlen(name, 11));
          entry->dataType = type;
          entry->dateFormat = 999;
          entry->start = start;
          entry->length = length;
          return STATUS_OK;
        }
        if (counts) ++counted;
        start += length;
      }
      if (operation == GBLDREAD_CONTROL_FIELD_COUNT) {
        *static_cast<std::int32_t*>(out) = counted;
        return STATUS_OK;
      }
      return GLOG_TRACE(STATUS_BLDREAD_NO_FIELD);
    }
    case GBLDREAD_CONTROL_DATE_PICTURE:
      if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
      *static_cast<std::string*>(out) = "yyyymmdd";
      return STATUS_OK;
    case GBLDREAD_CONTROL_REWIND:
      if (state->header.size() < 12) return GLOG_TRACE(STATUS_FAILURE);
      state->position = static_cast<std::uint64_t>(Int16At(state->header.data() + 8));
      state->recordsDelivered = 0;
      return STATUS_OK;
    case GBLDREAD_CONTROL_OPTIONS:
      state->options = static_cast<std::uint32_t>(argument);
      return STATUS_OK;
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
}

// --- The facade ---------------------------------------------------------------------------------

bool GInputDriver::ReadsText() const { return reader_ == &kTextReader; }

Status GInputDriver::SelectByName(const std::string& name) {
  for (const ReaderRow& row : kReaderTable) {
    bool equal = false;
    GLOG_CHECK(GStr_EqualNoCase(name, row.name, &equal));
    if (equal) {
      reader_ = row.reader;
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_BLDREAD_NO_READER);
}

Status GInputDriver::Open(const std::string& path, ReaderState* state) {
  if (reader_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return reader_->Open(path, state);
}

Status GInputDriver::ReadBlock(ReaderState* state, bool* end) {
  if (reader_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return reader_->ReadBlock(state, end);
}

Status GInputDriver::Close(ReaderState* state) {
  if (reader_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return reader_->Close(state);
}

Status GInputDriver::Control(ReaderState* state, std::int32_t operation, std::int32_t argument, void* out) {
  if (reader_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return reader_->Control(state, operation, argument, out);
}

Status GInputDriver::Release() {
  reader_ = nullptr;
  return STATUS_OK;
}

// --- The record loop ----------------------------------------------------------------------------

namespace {

// The fields of a definition over a dBASE file must be where the file's header puts them: a field
// named as one of the header's fields takes its bytes exactly, any other lies within the record.
// A definition made for another layout of the file would read every record from the wrong bytes.
Status CheckDbaseFields(const ReaderState& state, const std::string& path, const GBuildDefinition& definition) {
  struct Place {
    std::string name;
    std::int32_t start;
    std::int32_t length;
  };
  std::vector<Place> places;
  std::int32_t start = 1;  // the deletion flag
  for (std::size_t i = 0; i < DescriptorCount(state); ++i) {
    const std::uint8_t* d = state.header.data() + 32 + i * 32;
    const auto* name = reinterpret_cast<const char*>(d);
    places.push_back({std::string(name, strnlen(name, 11)), start, d[16]});
    start += d[16];
  }
  const auto recordLength = static_cast<std::int32_t>(state.recordLength);
  for (std::int32_t i = 0; i < definition.GetSourceFieldCount(); ++i) {
    SourceFieldEntry* field = nullptr;
    GLOG_CHECK(definition.GetSourceField(i, &field));
    const std::int32_t first = field->start + 1, last = field->start + field->length;
    const auto same = std::find_if(places.begin(), places.end(),
                                   [&](const Place& p) { return GOrbis_EqualNoCase(p.name, field->name); });
    if (same != places.end()) {
      if (same->start == field->start && same->length == field->length) continue;
      (void)GLangm_SetErrorText(kTextFieldPlace, STATUS_BLDREAD_NO_FIELD, field->name, first, last, path,
                                same->start + 1, same->start + same->length);
      return GLOG_TRACE(STATUS_BLDREAD_NO_FIELD);
    }
    if (field->start < 0 || field->length < 0 || last > recordLength) {
      (void)GLangm_SetErrorText(kTextFieldOutside, STATUS_BLDREAD_NO_FIELD, field->name, last, recordLength, path);
      return GLOG_TRACE(STATUS_BLDREAD_NO_FIELD);
    }
  }
  return STATUS_OK;
}

}  // namespace

namespace {

// Threads that share the runs of a job with the calling thread: each takes the next run not
// taken yet, so that a thread the machine holds back delays one run, not a share of the job. The
// calling thread may take runs too, and learn which runs are done.
class Crew {
 public:
  using Job = std::function<void(std::uint32_t run, std::uint32_t worker)>;

  explicit Crew(std::uint32_t helpers) {
    try {
      threads_.reserve(helpers);
      for (std::uint32_t k = 1; k <= helpers; ++k) threads_.emplace_back([this, k] { Serve(k); });
    } catch (...) {
      // Fewer threads than asked: each takes more runs.
    }
  }
  ~Crew() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      posted_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;
  // The threads, the calling one included (worker 0; a helper is 1 and up).
  std::uint32_t Size() const { return static_cast<std::uint32_t>(threads_.size()) + 1; }
  // Starts the helpers on job for every run below runs (job lives until Finish).
  void Start(std::uint32_t runs, const Job& job) {
    if (doneRoom_ < runs) {
      done_ = std::make_unique<std::atomic<std::uint8_t>[]>(runs);
      doneRoom_ = runs;
    }
    for (std::uint32_t r = 0; r < runs; ++r) done_[r].store(0, std::memory_order_relaxed);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++round_;
      job_ = &job;
      runs_ = runs;
      finishedRuns_ = 0;
      finishedNow_.store(0, std::memory_order_relaxed);
      next_.store(round_ << 32);
      posted_.store(round_, std::memory_order_release);
    }
    wake_.notify_all();
  }
  // Takes one run not taken yet on the calling thread; false when none is left.
  bool TakeOne() { return TakeRun(round_, *job_, runs_, 0); }
  // Whether the run is done (what its job wrote is seen).
  bool Done(std::uint32_t run) const { return done_[run].load(std::memory_order_acquire) != 0; }
  // Takes the runs left on the calling thread and returns when every run is done.
  void Finish() {
    while (TakeOne()) {
    }
    // A short spin before sleeping: the last runs mostly end sooner than a sleeping thread would
    // wake up for them.
    const auto until = std::chrono::steady_clock::now() + kSpin;
    while (finishedNow_.load(std::memory_order_acquire) != runs_ && std::chrono::steady_clock::now() < until) Pause();
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return finishedRuns_ == runs_; });
    job_ = nullptr;
  }

 private:
  // Takes the next run of the round, if any is left, and does it.
  bool TakeRun(std::uint64_t round, const Job& job, std::uint32_t runs, std::uint32_t worker) {
    std::uint64_t next = next_.load();
    for (;;) {
      if ((next >> 32) != round || static_cast<std::uint32_t>(next) >= runs) return false;
      if (next_.compare_exchange_weak(next, next + 1)) break;
    }
    const auto run = static_cast<std::uint32_t>(next);
    job(run, worker);
    done_[run].store(1, std::memory_order_release);
    std::lock_guard<std::mutex> lock(mutex_);
    finishedNow_.store(++finishedRuns_, std::memory_order_release);
    if (finishedRuns_ == runs_) finished_.notify_one();
    return true;
  }

  void Serve(std::uint32_t worker) {
    std::uint64_t seen = 0;
    for (;;) {
      const Job* job = nullptr;
      std::uint32_t runs = 0;
      std::uint64_t round = 0;
      // A short spin before sleeping: the next batch mostly comes sooner than a sleeping thread
      // would wake up for it.
      const auto until = std::chrono::steady_clock::now() + kSpin;
      while (posted_.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < until) Pause();
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || (round_ != seen && job_ != nullptr); });
        if (stop_) return;
        seen = round = round_;
        job = job_;
        runs = runs_;
      }
      while (TakeRun(round, *job, runs, worker)) {
      }
    }
  }

  static constexpr std::chrono::microseconds kSpin{300};
  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  const Job* job_ = nullptr;
  std::uint32_t runs_ = 0;
  std::uint32_t finishedRuns_ = 0;
  // finishedRuns_, for the calling thread while it spins.
  std::atomic<std::uint32_t> finishedNow_{0};
  std::uint64_t round_ = 0;
  // The round (high half) and its next run not taken.
  std::atomic<std::uint64_t> next_{0};
  // The last round started (or any change after the stop), for a helper that spins.
  std::atomic<std::uint64_t> posted_{0};
  std::unique_ptr<std::atomic<std::uint8_t>[]> done_;
  std::uint32_t doneRoom_ = 0;
  bool stop_ = false;
};

// Every hundredth of the records a progress report, whose cancel answer ends the read.
struct Progress {
  GJobStatusBase* job = nullptr;
  std::uint64_t total = 0;
  std::uint64_t step = 1;
  std::uint64_t count = 0;
  std::uint64_t next = 1;
  // Records until the next report.
  std::uint64_t ToNext() const { return next - count; }
  // n records more (at most ToNext()).
  Status Count(std::uint64_t n = 1) {
    count += n;
    if (count != next) return STATUS_OK;
    next += step;
    if (job == nullptr) return STATUS_OK;
    constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
    const Status answer =
        job->ReportCount(kProgressKind, static_cast<std::int32_t>(std::min(count, kMax)),
                         static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX)));
    return answer == STATUS_CANCELLED ? STATUS_CANCELLED : STATUS_OK;
  }
};

// The records one after the other, each handed out in place: the byte after it is made a zero
// for the callback and given back afterwards (it is the next record's first byte).
Status ReadOneByOne(GInputDriver* driver, ReaderState* state, std::uint32_t perBlock, GBldRecordCallback onRecord,
                    void* context, Progress* progress) {
  const std::uint32_t L = state->recordLength;
  std::vector<std::uint8_t> block;
  try {
    // One byte more than the records, so that the last record of a block can be followed by a
    // zero byte as well.
    block.assign(static_cast<std::size_t>(L) * perBlock + 1, 0);
  } catch (...) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  state->blockBuffer = block.data();
  bool end = false;
  for (;;) {
    state->bytesPerRead = static_cast<std::uint32_t>(block.size() - 1);
    const Status st = driver->ReadBlock(state, &end);
    if (st != STATUS_OK || end) return st;
    const std::uint32_t records = state->bytesPerRead / L;
    char* const bytes = reinterpret_cast<char*>(block.data());
    for (std::uint32_t i = 0; i < records; ++i) {
      char* const record = bytes + static_cast<std::size_t>(i) * L;
      const char after = record[L];
      record[L] = '\0';
      const Status answer = onRecord(record, state->dataLength, context);
      record[L] = after;
      if (answer != STATUS_OK) return answer;
      // A cancel is an answer, not a fault: handed on untraced.
      const Status counted = progress->Count();
      if (counted != STATUS_OK) return counted;
    }
  }
}

// Batch buffers kept for the next loop: memory the process has not touched yet costs a page fault
// per page at its first use, far more than reading the records into it.
class BufferPool {
 public:
  std::vector<std::uint8_t> Get(std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      if (kept_[i].size() != size) continue;
      std::vector<std::uint8_t> out = std::move(kept_[i]);
      kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
      return out;
    }
    return std::vector<std::uint8_t>(size, 0);
  }
  void Give(std::vector<std::uint8_t>* buffer) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (buffer->empty() || kept_.size() >= kKept) return;
    kept_.push_back(std::move(*buffer));
  }

 private:
  static constexpr std::size_t kKept = 16;
  std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> kept_;
};

BufferPool& Buffers() {
  static BufferPool* pool = new BufferPool;
  return *pool;
}

// The records of a batch of blocks, and how its reading ended.
struct Batch {
  // Room for the records the reading thread reads (one block, when the threads read the rest).
  std::vector<std::uint8_t> bytes;
  // Where the batch's records are: bytes, or the room the threads read into.
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::uint32_t records = 0;
  bool ended = false;
  Status failed = STATUS_OK;
  // Where the read that failed started: read again there once the records before it are taken.
  std::uint64_t failedPosition = 0;
  std::uint64_t failedDelivered = 0;
  // Whole blocks of a text file that the threads read themselves, each the blocks of its run: the
  // blocks, and where the first one lies.
  bool byThreads = false;
  std::uint32_t blocks = 0;
  std::uint64_t position = 0;
  std::uint64_t delivered = 0;
};

// What a text file's records are read and checked by, which stays while the file is read.
struct TextShape {
  std::FILE* file = nullptr;
  std::int32_t recordLengthMode = 0;
  std::uint32_t recordLength = 0;
  std::uint32_t dataLength = 0;
  std::uint8_t terminator[2] = {0, 0};
};

// A run's whole blocks of a text file read in place on the thread that looks at them, and checked as
// the text reader checks a block: the blocks before the first that does not read whole or has a
// record without its line end (a block the reader would refuse).
std::uint32_t ReadBlocksInPlace(const TextShape& shape, std::uint64_t position, std::uint32_t blocks,
                                std::uint32_t perBlock, std::uint8_t* bytes) {
  const std::uint32_t L = shape.recordLength;
  const std::size_t blockBytes = static_cast<std::size_t>(L) * perBlock;
  std::size_t got = 0;
  // The log is the calling thread's: a read refused here is read again in order, where it is logged.
  if (!ReadAtQuietly(shape.file, position, blockBytes * blocks, bytes, &got)) got = 0;
  const auto whole = static_cast<std::uint32_t>(got / blockBytes);
  if (shape.recordLengthMode == GBLDDEF_FIXED_LENGTH) return whole;
  const std::size_t records = std::size_t{whole} * perBlock;
  return static_cast<std::uint32_t>(FirstWithoutLineEnd(bytes, records, L, shape.dataLength, shape.terminator) / perBlock);
}

// The records in batches of blocks, each batch looked at on several threads (while this one reads
// the next batch) and then taken in file order on this one.
Status ReadShared(GInputDriver* driver, ReaderState* state, std::uint32_t perBlock, const GBldSharing& sharing,
                  Progress* progress) {
  const std::uint32_t L = state->recordLength;
  const std::size_t blockBytes = static_cast<std::size_t>(L) * perBlock;
  // Whole blocks of a text file from here on are left to the threads.
  const bool threadsRead = driver->ReadsText();
  // Bytes after the records: the zero after the last one, and room for a whole word read at a
  // field near the end.
  constexpr std::size_t kTail = 16;
  Crew crew(sharing.threads - 1);
  // Two batches' room: one read ahead while the other is looked at. The blocks the threads read
  // are read while their batch is looked at, after the batch before it was taken, so that such
  // batches share one room twice as large; the reading thread reads a text file's last records
  // into a block of its own. Per thread, a room for one run of blocks it reads itself, which stays
  // in its cache; the threads' rooms come out of the batches' room where that leaves it half its
  // blocks.
  const std::uint32_t batchBlocks = std::max<std::uint32_t>(sharing.blocksPerBatch, 1);
  const std::uint32_t fullRoom = threadsRead ? std::max<std::uint32_t>(2 * batchBlocks, 3) - 2 : batchBlocks;
  const std::uint32_t perRun = std::max<std::uint32_t>(sharing.recordsPerRun, 1);
  // A run of blocks the threads read stays within what a thread's cache holds beside the file's
  // bytes on their way in, however long the records.
  constexpr std::uint32_t kMostRunBlocks = 10;
  const std::uint32_t blocksPerRun = std::min({std::max<std::uint32_t>(perRun / perBlock, 1), kMostRunBlocks, fullRoom});
  const std::uint32_t roomsBlocks = crew.Size() * blocksPerRun;
  const std::uint32_t blocks = threadsRead && roomsBlocks <= fullRoom / 2 ? fullRoom - roomsBlocks : fullRoom;
  const std::uint32_t ownBlocks = threadsRead ? 1 : blocks;
  // The batches' room of a text file is mapped by the system page by page as it is first written, so
  // that it costs memory only where records are kept in it. A batch whose records the threads read
  // into rooms of their own, where the pass keeps none of them, needs it only for records kept after
  // all: such batches, when the last batch taken kept none, span kWideBatches times the blocks, and
  // the threads wait at a batch's end that much less often. Where the system maps no such room, a
  // room of a batch's blocks is taken, and no batch is wide.
  constexpr std::uint32_t kWideBatches = 4;
  const std::uint32_t wideBlocks = blocks * kWideBatches;
  struct MappedRoom {
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    MappedRoom() = default;
    MappedRoom(const MappedRoom&) = delete;
    MappedRoom& operator=(const MappedRoom&) = delete;
    ~MappedRoom() {
      if (bytes != nullptr) (void)::munmap(bytes, size);
    }
  } mapped;
  bool wideNext = false;
  Batch batches[2];
  std::vector<std::uint8_t> shared;
  std::vector<std::vector<std::uint8_t>> rooms;
  try {
    for (Batch& b : batches) b.bytes = Buffers().Get(blockBytes * ownBlocks + kTail);
    if (threadsRead) {
      const std::size_t size = blockBytes * wideBlocks + kTail;
      void* const room = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (room != MAP_FAILED) {
        mapped.bytes = static_cast<std::uint8_t*>(room);
        mapped.size = size;
      } else {
        shared = Buffers().Get(blockBytes * blocks + kTail);
      }
    }
  } catch (...) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  struct GiveBack {
    Batch* batches;
    std::vector<std::uint8_t>* shared;
    std::vector<std::vector<std::uint8_t>>* rooms;
    ~GiveBack() {
      for (std::size_t k = 0; k < 2; ++k) Buffers().Give(&batches[k].bytes);
      Buffers().Give(shared);
      for (std::vector<std::uint8_t>& room : *rooms) Buffers().Give(&room);
    }
  } giveBack{batches, &shared, &rooms};
  // A read ahead that fails gives the pending message back: its own comes when it is read again,
  // after the records before it, which may fail with a message of their own first.
  TextShape shape;
  shape.file = state->file;
  shape.recordLengthMode = state->recordLengthMode;
  shape.recordLength = L;
  shape.dataLength = state->dataLength;
  shape.terminator[0] = state->terminator[0];
  shape.terminator[1] = state->terminator[1];
  // The first batch is one block: its records, taken one by one, teach the pass the codes that the
  // records after them mostly hold, so that those are ready when looked at.
  std::uint32_t batchesRead = 0;
  const auto read = [&](Batch* b) {
    std::uint32_t blocksNow = batchesRead++ == 0 ? 1 : blocks;
    b->byThreads = false;
    b->data = b->bytes.data();
    b->size = b->bytes.size();
    if (threadsRead && state->position < state->fileSize &&
        (state->fileSize - state->position) / blockBytes > 0) {
      b->byThreads = true;
      b->data = mapped.bytes != nullptr ? mapped.bytes : shared.data();
      b->size = mapped.bytes != nullptr ? mapped.size : shared.size();
      if (wideNext && mapped.bytes != nullptr) blocksNow = wideBlocks;
      const std::uint64_t whole = (state->fileSize - state->position) / blockBytes;
      b->blocks = static_cast<std::uint32_t>(std::min<std::uint64_t>(blocksNow, whole));
      b->position = state->position;
      b->delivered = state->recordsDelivered;
      b->records = b->blocks * perBlock;
      b->ended = false;
      b->failed = STATUS_OK;
      state->position += b->blocks * blockBytes;
      state->recordsDelivered += b->records;
      return;
    }
    std::string pending;
    const bool saved = GLog_GetMessage(&pending) == STATUS_OK;
    std::size_t filled = 0;
    b->ended = false;
    b->failed = STATUS_OK;
    for (std::uint32_t k = 0; k < std::min(blocksNow, ownBlocks); ++k) {
      b->failedPosition = state->position;
      b->failedDelivered = state->recordsDelivered;
      state->blockBuffer = b->bytes.data() + filled;
      state->bytesPerRead = static_cast<std::uint32_t>(blockBytes);
      b->failed = driver->ReadBlock(state, &b->ended);
      if (b->failed != STATUS_OK || b->ended) break;
      filled += state->bytesPerRead / L * L;
    }
    b->records = static_cast<std::uint32_t>(filled / L);
    if (b->failed != STATUS_OK && saved) (void)GLog_SetMessage(pending.c_str());
  };
  GBldSharedRecordWork& work = *sharing.work;
  // Per run: its first record and count; of a batch the threads read, its blocks, the blocks that
  // read whole and whether they are in the batch.
  std::vector<std::uint32_t> first, count, runBlocks, goodBlocks;
  std::vector<std::uint8_t> kept;
  // Whether the last batch taken was looked at away from its room and kept no record there.
  bool keptNone = false;
  read(&batches[0]);
  for (std::size_t k = 0;; k ^= 1) {
    Batch& b = batches[k];
    const bool more = b.failed == STATUS_OK && !b.ended;
    char* const bytes = reinterpret_cast<char*>(b.data);
    const char* const end = bytes + b.size;
    if (b.records > 0) {
      // Runs of at most recordsPerRun records (whole blocks, when the threads read them, and at most
      // kMostRunBlocks of them), each the units left shared out over the threads, so that the runs
      // grow smaller towards the batch's end and the threads finish it close together, with few
      // runs in all.
      const std::uint32_t records = b.records;
      const std::uint32_t size = crew.Size();
      const std::uint32_t units = b.byThreads ? b.blocks : records;
      const std::uint32_t perUnit = b.byThreads ? perBlock : 1;
      const std::uint32_t unitsPerRun = b.byThreads ? blocksPerRun : std::max<std::uint32_t>(perRun / perUnit, 1);
      first.clear();
      count.clear();
      runBlocks.clear();
      for (std::uint32_t at = 0; at < units;) {
        const std::uint32_t left = units - at;
        const std::uint32_t n = std::min({unitsPerRun, left, std::max<std::uint32_t>((left + size - 1) / size, 1)});
        first.push_back(at * perUnit);
        count.push_back(n * perUnit);
        runBlocks.push_back(b.byThreads ? n : 0);
        at += n;
      }
      const auto runs = static_cast<std::uint32_t>(first.size());
      goodBlocks.assign(runs, 0);
      kept.assign(runs, 1);
      const std::uint32_t dataLength = state->dataLength;
      GLOG_CHECK(work.StartBatch(runs, crew.Size(), dataLength));
      const bool away = b.byThreads && work.MayLookAway();
      wideNext = away && keptNone;
      bool needed = false;
      if (away && rooms.empty()) {
        try {
          rooms.resize(crew.Size());
          for (std::vector<std::uint8_t>& room : rooms) room = Buffers().Get(blockBytes * blocksPerRun + kTail);
        } catch (...) {
          return GLOG_TRACE(STATUS_NO_MEMORY);
        }
      }
      const Crew::Job look = [&](std::uint32_t r, std::uint32_t worker) {
        char* const records = bytes + static_cast<std::size_t>(first[r]) * L;
        if (!b.byThreads) {
          (void)work.Look(worker, r, records, count[r], L, dataLength, end);
          return;
        }
        // The bytes after the run are another thread's while they are read. Read into the thread's
        // own room, they are copied into the batch only when they are kept.
        std::uint8_t* const into = away ? rooms[worker].data() : reinterpret_cast<std::uint8_t*>(records);
        goodBlocks[r] = ReadBlocksInPlace(shape, b.position + static_cast<std::uint64_t>(first[r]) * L, runBlocks[r],
                                          perBlock, into);
        const std::uint32_t n = goodBlocks[r] * perBlock;
        const char* const looked = reinterpret_cast<const char*>(into);
        const bool keep = work.Look(worker, r, looked, n, L, dataLength, looked + static_cast<std::size_t>(n) * L);
        if (!away) return;
        if (keep) std::memcpy(records, into, static_cast<std::size_t>(n) * L);
        kept[r] = keep ? 1 : 0;
      };
      // Stretches that end where a progress report is due. A run whose blocks did not all read takes
      // the records before the block that did not, then reads that block again as the reader reads
      // it, which fails as it would have failed one block after the other. A run whose records were
      // not kept has them read again when its Take needs them; they must read as they did.
      const auto take = [&](std::uint32_t r) -> Status {
        if (kept[r] == 0) {
          bool needs = false;
          GLOG_CHECK(work.NeedsRecords(r, &needs));
          needed = needed || needs;
          if (needs && ReadBlocksInPlace(shape, b.position + static_cast<std::uint64_t>(first[r]) * L, goodBlocks[r],
                                         perBlock, reinterpret_cast<std::uint8_t*>(bytes) +
                                                       static_cast<std::size_t>(first[r]) * L) != goodBlocks[r]) {
            return GLOG_TRACE(STATUS_NFILE_SHORT_READ);
          }
        }
        const std::uint32_t good = runBlocks[r] > goodBlocks[r] ? goodBlocks[r] * perBlock : count[r];
        for (std::uint32_t i = 0; i < good;) {
          const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(good - i, progress->ToNext()));
          // As the record callback's answer and a cancel, handed on as they come.
          const Status st = work.Take(r, i, n, bytes + static_cast<std::size_t>(first[r] + i) * L, L, dataLength);
          if (st != STATUS_OK) return st;
          const Status counted = progress->Count(n);
          if (counted != STATUS_OK) return counted;
          i += n;
        }
        if (good == count[r]) return STATUS_OK;
        state->position = b.position + static_cast<std::uint64_t>(first[r] + good) * L;
        state->recordsDelivered = b.delivered + first[r] + good;
        state->blockBuffer = b.bytes.data();
        state->bytesPerRead = static_cast<std::uint32_t>(blockBytes);
        bool ended = false;
        const Status again = driver->ReadBlock(state, &ended);
        // A block that reads whole now was cut short while the file changed.
        return again != STATUS_OK ? again : GLOG_TRACE(STATUS_NFILE_SHORT_READ);
      };
      crew.Start(runs, look);
      if (more) read(&batches[k ^ 1]);
      // The runs in order as they are done, while the others are looked at, as long as each may be
      // taken alone; this thread looks at runs itself while the next one is not done.
      std::uint32_t taken = 0;
      Status st = STATUS_OK;
      while (taken < runs && st == STATUS_OK) {
        if (crew.Done(taken)) {
          if (!work.TakesAlone(taken)) break;
          st = take(taken++);
        } else if (!crew.TakeOne()) {
          std::this_thread::yield();
        }
      }
      crew.Finish();
      if (st != STATUS_OK) return st;
      for (std::uint32_t r = taken; r < runs; ++r) {
        const Status rest = take(r);
        if (rest != STATUS_OK) return rest;
      }
      keptNone = away && !needed && std::find(kept.begin(), kept.end(), 1) == kept.end();
    } else if (more) {
      wideNext = false;
      read(&batches[k ^ 1]);
    }
    if (b.failed != STATUS_OK) {
      // The same read again, now that its message comes after the records before it.
      state->position = b.failedPosition;
      state->recordsDelivered = b.failedDelivered;
      state->blockBuffer = b.bytes.data();
      state->bytesPerRead = static_cast<std::uint32_t>(blockBytes);
      bool ended = false;
      const Status again = driver->ReadBlock(state, &ended);
      return again != STATUS_OK ? again : b.failed;
    }
    if (b.ended) return STATUS_OK;
  }
}

}  // namespace

Status GBld_ReadDataRecords(const std::string& dataPath, const std::string& readerName, std::int32_t recordLengthMode,
                            std::int32_t recordLength, GBldBlockCallback onBlock, GBldRecordCallback onRecord,
                            GBuildDefinition* definition, void* context, GJobStatusBase* progress) {
  return GBld_ReadDataRecordsShared(dataPath, readerName, recordLengthMode, recordLength, onBlock, onRecord,
                                    definition, context, progress, GBldSharing{});
}

Status GBld_ReadDataRecordsShared(const std::string& dataPath, const std::string& readerName,
                                  std::int32_t recordLengthMode, std::int32_t recordLength, GBldBlockCallback onBlock,
                                  GBldRecordCallback onRecord, GBuildDefinition* definition, void* context,
                                  GJobStatusBase* progress, const GBldSharing& sharing) {
  if (onRecord == nullptr || definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::vector<std::uint8_t> work;
  try {
    work.assign(GBLDREAD_BLOCK_SIZE, 0);
  } catch (...) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  ReaderState state;
  state.workBuffer = work.data();
  state.blockSize = GBLDREAD_BLOCK_SIZE;
  state.recordLengthMode = recordLengthMode;
  state.recordLength = recordLength > 0 ? static_cast<std::uint32_t>(recordLength) : 0;
  GInputDriver driver;
  GLOG_CHECK(driver.SelectByName(readerName));
  // What the reader says about a file it refuses (a dBASE header that does not fit the file, a
  // text file without a line end) follows the log line, which alone would not say what is wrong.
  (void)GLog_SetMessage("");
  Status st = driver.Open(dataPath, &state);
  if (st != STATUS_OK) {
    std::string reason;
    (void)GLog_GetMessage(&reason);
    const std::string line = "E" + std::to_string(st) + ": Unable to open " + dataPath;
    (void)GLOG_TRACE_TEXT(line.c_str());
    if (!reason.empty()) (void)GLog_SetMessage((line + "\n" + reason).c_str());
    return st;
  }
  // Only the dBASE reader keeps a header.
  if (!state.header.empty()) st = CheckDbaseFields(state, dataPath, *definition);
  const std::uint32_t L = state.recordLength;
  const std::uint32_t perBlock = L == 0 ? 0 : GBLDREAD_BLOCK_SIZE / L;
  if (st == STATUS_OK && onBlock != nullptr) st = onBlock(0, L, context);
  if (st == STATUS_OK && perBlock == 0) {
    // A record that does not fit a block cannot be read block by block: said, not passed over.
    (void)GLangm_SetErrorText(GBLDREAD_TEXT_RECORD_TOO_LONG, STATUS_BLDREAD_RECORD_TOO_LONG,
                              static_cast<std::int32_t>(L), static_cast<std::int32_t>(GBLDREAD_BLOCK_SIZE));
    st = GLOG_TRACE(STATUS_BLDREAD_RECORD_TOO_LONG);
  }
  if (st == STATUS_OK) {
    definition->GetWorkState().dataRecordCount = state.totalRecords;
    Progress counter;
    counter.job = progress;
    counter.total = state.totalRecords;
    counter.step = std::max<std::uint64_t>(state.totalRecords / 100, 1);
    counter.next = counter.step;
    if (sharing.work != nullptr && sharing.threads >= 1) st = ReadShared(&driver, &state, perBlock, sharing, &counter);
    else st = ReadOneByOne(&driver, &state, perBlock, onRecord, context, &counter);
  }
  const Status closed = driver.Close(&state);
  if (st == STATUS_OK && closed != STATUS_OK) st = closed;
  (void)driver.Release();
  return st;
}
