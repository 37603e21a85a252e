// Query descriptions: the record constraint of a definition as lines of text in a language.
//
// The heading (text 988) comes first; each later group is introduced by an empty line and text 966
// ("or"); each constraint after a group's first by text 967 ("and"); a constraint line names the
// field in brackets, and its values follow, one a line: the first after two tabs, each later one
// after a tab, text 966 and a tab. A coded value is ="code" (the code quoted again when it holds a
// blank or a double quote; a time-series item is its period label), a numeric one the band in
// relational notation (Bndtxt/bndtxt.h).
#pragma once

#include <string>
#include <string_view>

#include "Blddef/blddef.h"
#include "Lang/lang.h"
#include "Log/status.h"
#include "Orbis/orbis.h"

inline constexpr TextId GCONST_TEXT_HEADING{988};
inline constexpr TextId GCONST_TEXT_OR{966};
inline constexpr TextId GCONST_TEXT_AND{967};

class LineSink {
 public:
  virtual ~LineSink() = default;
  // Setting *stop ends the description without failure.
  [[nodiscard]] virtual Status WriteLine(const std::string& line, bool* stop) = 0;
};

// Writes nothing when the definition has no query or its query no group; 5008 without a sink.
// A failure ends the description; the lines written stay written.
[[nodiscard]] Status GConst_DescribeQuery(const GBuildDefinition& definition, LanguageNumber language, LineSink* sink);
// The lines run together as one line: each run of blanks, tabs and line ends is one blank, with
// none at either end.
[[nodiscard]] Status GConst_QueryDescriptionText(const GBuildDefinition& definition, LanguageNumber language,
                                                 std::string* out);
// Whether a constraint of the definition's query, in any group, constrains the field of that name
// (compared without regard to case, as the definition finds its fields). False without a query.
[[nodiscard]] Status GConst_QueryUsesField(const GBuildDefinition& definition, std::string_view name, bool* used);
// The value text of an item of dimension 0 of an open field data file.
[[nodiscard]] Status GConst_FormatItemText(TableHandle table, std::int32_t item, LanguageNumber language,
                                           std::string* out);
