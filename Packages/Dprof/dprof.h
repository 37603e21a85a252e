// Dimension profiles: a named, saved choice of items of one dimension.
//
// A GDimProfile holds a name (at most 16 characters, also the name of its section in a profile
// file), a description per row of the language table (each shorter than 256 characters), the name
// of the dimension it belongs to, and an ordered list of item codes without repeats (compared
// exactly, letter case included). Profile files (Dprofl/dprofl.h) keep profiles on disk; the
// profile commands of the table view apply them to a view.
//
// Every operation returns a Status and traces its own failures; a refused change leaves the
// profile as it was. A language is named by its LanguageNumber; 0 stands for the first language
// of the language table. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Jdate/jdate.h"
#include "Lang/lang.h"
#include "Log/status.h"

inline constexpr Status STATUS_DPROF_BAD_FILE = 6210;         // summary, dimension or description unreadable
inline constexpr Status STATUS_DPROF_NO_PROFILE = 6212;       // the profile's section does not exist
inline constexpr Status STATUS_DPROF_CODE_EXISTS = 6215;      // the code is in the profile already
inline constexpr Status STATUS_DPROF_OTHER_DIMENSION = 6216;  // the profile belongs to another dimension
inline constexpr Status STATUS_DPROF_TOO_LONG = 6217;         // name or description too long

inline constexpr std::size_t GDPROF_MAX_NAME = 16;
inline constexpr std::size_t GDPROF_MAX_DESCRIPTION = 255;

// Code walk: the code; set *stop to end the walk; a failure ends it and is returned.
using GDimProfileCodeCallback = Status (*)(const std::string& code, void* context, bool* stop);
// Date walk: the day number of the code read as a date.
using GDimProfileDateCallback = Status (*)(JulianDay date, void* context, bool* stop);

class GDimProfile {
 public:
  // Throws ThrownStatus (after tracing it) when its body cannot be made.
  GDimProfile();
  ~GDimProfile();
  GDimProfile(const GDimProfile&) = delete;
  GDimProfile& operator=(const GDimProfile&) = delete;

  // Empties name, dimension name and descriptions and removes every code.
  [[nodiscard]] Status Clear();

  [[nodiscard]] Status GetName(std::string* out) const;
  // 6217 for more than 16 characters.
  [[nodiscard]] Status SetName(std::string_view name);
  [[nodiscard]] Status GetDimensionName(std::string* out) const;
  [[nodiscard]] Status SetDimensionName(std::string_view name);
  // 6430 for a language the language table does not hold.
  [[nodiscard]] Status GetDescription(std::string* out, LanguageNumber language) const;
  // 6217 for 256 characters or more, then 6430 for an unknown language.
  [[nodiscard]] Status SetDescription(std::string_view text, LanguageNumber language);

  // 6215 when the profile holds exactly this code already.
  [[nodiscard]] Status AddCode(std::string_view code);
  // Appends the codes in order. When one of them repeats in the list or is in the profile already,
  // nothing is appended, text 6210 becomes the pending message and the result is 5000.
  [[nodiscard]] Status AddCodes(const std::vector<std::string>& codes);
  [[nodiscard]] Status HasCode(std::string_view code, bool* out) const;
  [[nodiscard]] Status GetCodeCount(std::int32_t* out) const;
  // Clears *stop, then calls the callback for each code in order until it sets *stop or fails.
  [[nodiscard]] Status ForEachCode(GDimProfileCodeCallback callback, void* context, bool* stop) const;
  // As ForEachCode, but each code is first read as a date of the periodicity (picture chosen by
  // the text's length, English); a code that is no date ends the walk with the date status.
  [[nodiscard]] Status ForEachCodeDate(Periodicity periodicity, GDimProfileDateCallback callback, void* context,
                                       bool* stop) const;

  struct Body;

 private:
  std::unique_ptr<Body> b_;
};

// 16 and 255.
[[nodiscard]] Status GDprof_GetMaxNameLength(std::int32_t* out);
[[nodiscard]] Status GDprof_GetMaxDescriptionLength(std::int32_t* out);

// The row of the language table that holds the language (0 stands for row 0); 6430 when none.
[[nodiscard]] Status GDprof_GetLanguageRow(LanguageNumber language, int* row);
