// The failure convention shared by every package.
//
// Nearly every function returns a Status: 0 is success, 2 means the user cancelled (never a
// failure, never traced), every other value is a failure. A Status is not a TextId: the two are
// separate numberings that happen to overlap, so they are distinct types here.
#pragma once

#include <compare>
#include <cstdint>

using Status = std::int32_t;

// The number of a text in the language bundles or the string file.
struct TextId {
  std::int32_t value = 0;
  constexpr TextId() = default;
  constexpr explicit TextId(std::int32_t v) : value(v) {}
  friend constexpr bool operator==(TextId, TextId) = default;
  friend constexpr auto operator<=>(TextId, TextId) = default;
};

// Statuses that several packages share. Each package declares its own in its header.
inline constexpr Status STATUS_OK = 0;
inline constexpr Status STATUS_CANCELLED = 2;
inline constexpr Status STATUS_FAILURE = 5000;
inline constexpr Status STATUS_NO_MEMORY = 5001;
inline constexpr Status STATUS_LOG_OPEN = 5003;
inline constexpr Status STATUS_BAD_SEEK = 5004;
inline constexpr Status STATUS_LOG_SHORT_WRITE = 5005;
inline constexpr Status STATUS_LOG_NO_FOLDER = 5006;
inline constexpr Status STATUS_NOT_INITIALISED = 5007;
inline constexpr Status STATUS_NULL_POINTER = 5008;
inline constexpr Status STATUS_ALREADY_REGISTERED = 5009;
inline constexpr Status STATUS_TRAIL_FULL = 5011;
inline constexpr Status STATUS_NOT_SUPPORTED = 5012;
inline constexpr Status STATUS_NO_PROCESS_SLOT = 5014;
inline constexpr Status STATUS_ACCESS_DENIED = 5017;  // also: locked by another holder
inline constexpr Status STATUS_LOG_NOT_FILE = 5028;
inline constexpr Status STATUS_INDEX_RANGE = 5029;
inline constexpr Status STATUS_ZERO_COUNT = 5500;
inline constexpr Status STATUS_ALREADY_OPEN = 5770;
inline constexpr Status STATUS_NOT_OPEN = 5771;
inline constexpr Status STATUS_HEAP_EXHAUSTED = 6080;
inline constexpr Status STATUS_REFCOUNT_RELEASE = 8820;
inline constexpr Status STATUS_REFCOUNT_ADD = 8821;
inline constexpr Status STATUS_NO_ENTRY = 9290;
