// Character entities: which bytes may stand in a text and which are written as "&#NNN;" (the
// character's number: code page 1252's bytes 0x80 to 0x9F are not their byte values).
#include <array>
#include <charconv>

#include "Hdoc/hdoc.h"
#include "Log/log.h"
#include "Str/str.h"

namespace {

enum : std::uint8_t { kAllowed = 1, kEntity = 2 };

constexpr std::array<std::uint8_t, 256> MakeTable() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const bool forbidden = c <= 8 || c == 11 || c == 12 || (c >= 14 && c <= 31);
    if (forbidden) continue;
    const bool entity = c == 9 || c == 10 || c == 13 || c == '"' || c == '&' || c == '<' || c == '>' || c >= 127;
    table[c] = static_cast<std::uint8_t>(kAllowed | (entity ? kEntity : 0));
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kEntityTable = MakeTable();

// What stands for a control character that no page may hold: the replacement character, which a
// browser shows as a mark of its own, so the reader sees that something was there.
constexpr std::string_view kSubstitute = "&#65533;";

// The text with entities through put(data, size); a forbidden character is written as kSubstitute.
template <class Put>
void PutEntityText(std::string_view text, Put put) {
  const char* data = text.data();
  const std::size_t size = text.size();
  std::size_t run = 0;  // start of the bytes not yet written
  for (std::size_t i = 0; i < size; ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    const std::uint8_t flags = kEntityTable[c];
    if (flags == kAllowed) continue;
    if (i > run) put(data + run, i - run);
    run = i + 1;
    if ((flags & kAllowed) == 0) {
      // A label, title or note holding a control character (pasted, or taken from a data file)
      // still makes a page: the character is shown as the substitute and the writing goes on.
      put(kSubstitute.data(), kSubstitute.size());
      continue;
    }
    char entity[8] = {'&', '#'};
    const std::uint32_t code = GStr_Cp1252CodePoint(c);
    std::size_t n = 2;
    if (code >= 1000) {
      n = static_cast<std::size_t>(std::to_chars(entity + 2, entity + sizeof entity, code).ptr - entity);
    } else {
      entity[n++] = static_cast<char>('0' + code / 100);
      entity[n++] = static_cast<char>('0' + code / 10 % 10);
      entity[n++] = static_cast<char>('0' + code % 10);
    }
    entity[n++] = ';';
    put(entity, n);
  }
  if (size > run) put(data + run, size - run);
}

}  // namespace

Status WriteHtmlEntityText(std::string_view text, std::ostream& out) {
  try {
    PutEntityText(text, [&out](const char* data, std::size_t size) {
      out.write(data, static_cast<std::streamsize>(size));
    });
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status AppendHtmlEntityText(std::string_view text, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    PutEntityText(text, [out](const char* data, std::size_t size) { out->append(data, size); });
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
