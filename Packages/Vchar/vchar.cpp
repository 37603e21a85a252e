/*
 * Reads and edits a counted list of short strings kept as raw bytes in a component. Every getter
 * and setter first runs Parse, which walks the list from its two-byte count, records where each
 * string lies and refuses a list whose entries run past the given length. The setters copy the
 * parsed bytes into a vector and edit that copy. Only then does Store write it back, resizing the
 * component to the new length before copying.
 */
#include "Vchar/vchar.h"

#include <cstring>
#include <vector>

#include "Log/log.h"

namespace {

// The largest count the signed 16-bit field can hold; an index must stay below it so that index +
// 1 still fits.
constexpr int kMaxCount = 0x7FFF;

struct Span {
  std::size_t offset = 0;  // of the length byte
  std::size_t length = 0;  // characters
};

Status Damaged() {
  (void)GLog_SetMessage("A list of texts in the table is damaged.");
  return GLOG_TRACE(STATUS_FAILURE);
}

// Reads the count and the place of every string, checking that each lies inside the data.
Status Parse(const std::uint8_t* p, std::size_t length, std::vector<Span>* spans) {
  if (p == nullptr || length < 2) return Damaged();
  // Little-endian; the cast to a signed 16-bit value makes a count with the top bit set negative,
  // so bytes FF FF give -1.
  const auto count = static_cast<std::int16_t>(p[0] | (p[1] << 8));
  if (count < 0) return Damaged();
  spans->clear();
  spans->reserve(static_cast<std::size_t>(count));
  std::size_t at = 2;
  for (int i = 0; i < count; ++i) {
    if (at >= length) return Damaged();
    const std::size_t l = p[at];
    // An entry needs its length byte, L characters and a zero byte: at offset 2 with L = 9 it
    // needs 13 bytes, so a 6-byte list is refused.
    if (at + 1 + l + 1 > length) return Damaged();
    spans->push_back({at, l});
    at += l + 2;
  }
  return STATUS_OK;
}

Status CheckList(const NodexComponent& list) {
  if (list.elementSize != 1 || list.rank != 1 || list.elements == nullptr) return GLOG_TRACE(NODEX_BAD_COMPONENT);
  return STATUS_OK;
}

// Rewrites the component with new list bytes.
Status Store(NodexComponent* list, const std::vector<std::uint8_t>& bytes) {
  // When the resize fails, the return comes before the copy.
  GLOG_CHECK(GNodex_ResizeComponent(list, static_cast<std::int32_t>(bytes.size()), 0));
  std::memcpy(list->elements, bytes.data(), bytes.size());
  return STATUS_OK;
}

// An empty string takes two zero bytes: length 0 and its terminator.
void AppendEmpty(std::vector<std::uint8_t>* bytes, int n) { bytes->insert(bytes->end(), 2 * static_cast<std::size_t>(n), 0); }

void PutCount(std::vector<std::uint8_t>* bytes, int count) {
  (*bytes)[0] = static_cast<std::uint8_t>(count);
  (*bytes)[1] = static_cast<std::uint8_t>(count >> 8);
}

Status GetStringCore(const void* data, std::size_t length, int index, char* buffer, int size, bool* cut) {
  *cut = false;
  if (buffer == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // A buffer of fewer than one byte has no room even for the zero.
  if (size < 1) return GLOG_TRACE(STATUS_FAILURE);
  std::vector<Span> spans;
  GLOG_CHECK(Parse(static_cast<const std::uint8_t*>(data), length, &spans));
  if (index < 0 || static_cast<std::size_t>(index) >= spans.size()) return GLOG_TRACE(VCHAR_NO_SUCH_STRING);
  const Span s = spans[static_cast<std::size_t>(index)];
  const auto* text = static_cast<const std::uint8_t*>(data) + s.offset + 1;
  std::size_t n = s.length;
  // The copy is cut when the terminator would not fit: "hello" into 5 bytes copies 4 characters.
  if (n >= static_cast<std::size_t>(size)) {
    n = static_cast<std::size_t>(size) - 1;
    *cut = true;
  }
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return STATUS_OK;
}

}  // namespace

Status GVchar_Create(NodexComponent* list) {
  GLOG_CHECK(GNodex_MakeComponent(list, 1, 1, 2, 0));
  return STATUS_OK;
}

Status GVchar_GetString(const void* data, std::size_t length, int index, char* buffer, int size) {
  bool cut = false;
  GLOG_CHECK(GetStringCore(data, length, index, buffer, size, &cut));
  if (cut) return GLOG_TRACE(VCHAR_STRING_CUT);
  return STATUS_OK;
}

Status GVchar_GetStringCut(const void* data, std::size_t length, int index, char* buffer, int size, bool* cut) {
  if (cut == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GetStringCore(data, length, index, buffer, size, cut));
  return STATUS_OK;
}

Status GVchar_GetCount(const void* data, std::size_t length, int* count) {
  if (count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::vector<Span> spans;
  GLOG_CHECK(Parse(static_cast<const std::uint8_t*>(data), length, &spans));
  *count = static_cast<int>(spans.size());
  return STATUS_OK;
}

Status GVchar_SetString(NodexComponent* list, int index, std::string_view text) {
  if (list == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    GLOG_CHECK(CheckList(*list));
    if (text.size() > static_cast<std::size_t>(VCHAR_MAX_STRING_LENGTH)) return GLOG_TRACE(VCHAR_STRING_TOO_LONG);
    if (index < 0) return GLOG_TRACE(VCHAR_NO_SUCH_STRING);
    if (index >= kMaxCount) return GLOG_TRACE(STATUS_FAILURE);
    std::vector<Span> spans;
    const auto length = static_cast<std::size_t>(list->dimension1);
    GLOG_CHECK(Parse(list->elements, length, &spans));
    // Edits go to this copy, so the component changes only in Store.
    std::vector<std::uint8_t> bytes(list->elements, list->elements + length);
    int count = static_cast<int>(spans.size());
    // Anything after the last string is not part of the list.
    bytes.resize(count == 0 ? 2 : spans.back().offset + spans.back().length + 2);
    std::size_t at = bytes.size();
    std::size_t oldLength = 0;
    if (index >= count) {
      AppendEmpty(&bytes, index + 1 - count);
      // The position is the last empty entry just added. With oldLength 0 the erase below removes
      // its two bytes, and the new entry takes its place.
      at = bytes.size() - 2;
      count = index + 1;
      PutCount(&bytes, count);
    } else {
      at = spans[static_cast<std::size_t>(index)].offset;
      oldLength = spans[static_cast<std::size_t>(index)].length;
    }
    std::vector<std::uint8_t> entry;
    entry.reserve(text.size() + 2);
    entry.push_back(static_cast<std::uint8_t>(text.size()));
    entry.insert(entry.end(), text.begin(), text.end());
    entry.push_back(0);
    // The old entry is its length byte, its characters and its zero: oldLength + 2 bytes.
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(at + oldLength + 2));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), entry.begin(), entry.end());
    GLOG_CHECK(Store(list, bytes));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GVchar_SetCount(NodexComponent* list, int count) {
  if (list == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    GLOG_CHECK(CheckList(*list));
    std::vector<Span> spans;
    const auto length = static_cast<std::size_t>(list->dimension1);
    GLOG_CHECK(Parse(list->elements, length, &spans));
    const int present = static_cast<int>(spans.size());
    // Only growing is supported; keeping or lowering the count is refused before anything changes.
    if (count <= present) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
    if (count > kMaxCount) return GLOG_TRACE(STATUS_FAILURE);
    std::vector<std::uint8_t> bytes(list->elements, list->elements + length);
    bytes.resize(present == 0 ? 2 : spans.back().offset + spans.back().length + 2);
    AppendEmpty(&bytes, count - present);
    PutCount(&bytes, count);
    GLOG_CHECK(Store(list, bytes));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}
