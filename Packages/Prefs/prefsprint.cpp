// The print keys of the edition's section of mvxt5.ini: the print areas' fonts, justifications
// and ranges, and the content of the printed page.
#include <cstdint>
#include <string>
#include <vector>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Posix/profile.h"
#include "Prefs/prefs.h"
#include "Prefs/prefs_p.h"
#include "Prefs/prod.h"
#include "Str/str.h"

namespace {

constexpr const char* kTitle = "PrintContentTitle";
constexpr const char* kSecondTitle = "PrintContentTitle2";
constexpr const char* kRowsLine = "PrintContent2Rows";
constexpr const char* kColumnsLine = "PrintContent2Cols";
constexpr const char* kOtherLine = "PrintContent2Other";
constexpr const char* kRowTitle = "PrintContentRow";
constexpr const char* kSource = "PrintContentSource";
constexpr const char* kPage = "PrintContentPage";
// The line flags are read into a buffer that holds "False".
constexpr std::uint32_t kFlagSize = 8;

// The print areas that have keys, in the order they are read and written. The header (area 0)
// and the footer (area 2) share their keys; the header comes last, so a save leaves its values.
struct AreaEntry {
  std::uint32_t area;
  const char* font;
  const char* justification;
  const char* height;
  const char* width;
};
constexpr AreaEntry kAreaEntries[] = {
    {6, nullptr, nullptr, "PrintHeightCol", nullptr},
    {10, "PrintFontCol", "PrintJustCol", nullptr, nullptr},
    {9, "PrintFontColNesting", "PrintJustColNest", nullptr, nullptr},
    {13, nullptr, nullptr, nullptr, "PrintWidthCol"},
    {13, "PrintFontData", "PrintJustData", nullptr, nullptr},
    {2, "PrintFontPage", "PrintJustPage", "PrintHeightPage", nullptr},
    {0, "PrintFontPage", "PrintJustPage", "PrintHeightPage", nullptr},
    {5, "PrintFontRowTitle", "PrintJustRow", nullptr, nullptr},
    {7, nullptr, nullptr, "PrintHeightRowLabel", "PrintWidthRowLabel"},
    {12, "PrintFontRowLabel", nullptr, nullptr, nullptr},
    {11, "PrintFontRowNesting", nullptr, nullptr, nullptr},
    {3, "PrintFontTitle2", "PrintJustTitle2", "PrintHeightTitle2", nullptr},
    {4, "PrintFontSource", "PrintJustSource", "PrintHeightSource", nullptr},
    {1, "PrintFontTitle", "PrintJustTitle", "PrintHeightTitle", nullptr},
};
constexpr const char* kJustifications[] = {"Left", "Center", "Right"};

bool IsTrue(std::string_view value) {
  bool equal = false;
  (void)GStr_EqualNoCase(value, "True", &equal);
  return equal;
}

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

// The section of the running edition.
Status CurrentSection(std::string* section) {
  GProductSettings settings;
  GLOG_CHECK(settings.LoadCurrent());
  GLOG_CHECK(settings.GetSection(section));
  return STATUS_OK;
}

std::string Read(const std::string& section, const char* key, const char* defaultValue,
                 std::uint32_t size = GPREFS_VALUE_SIZE) {
  return GPosix_GetPrivateProfileString(section.c_str(), key, defaultValue, size, GPREFS_FILE);
}

// The keys of one save, gathered in the order of writing and written in one rewrite of the file.
using Entries = std::vector<GPosixProfileEntry>;

void Add(Entries* entries, const char* key, std::string value) {
  entries->push_back(GPosixProfileEntry{key, std::move(value)});
}

// A text of the user's that holds a line end cannot stand on the one line of its key: the save is
// refused before anything is written, and the message names the key and the text.
Status CheckOneLine(const char* key, const std::string& text) {
  if (text.find_first_of("\r\n") == std::string::npos) return STATUS_OK;
  std::string shown = text;
  for (char& c : shown)
    if (c == '\r' || c == '\n') c = ' ';
  std::string message;
  if (GLangm_FormatText(GPREFS_TEXT_PRINT_LINE_END, &message, shown, key) == STATUS_OK) {
    (void)GLog_SetMessage(message.c_str());
  }
  return GLOG_TRACE(STATUS_FAILURE);
}

// "True" or "False", a comma, and the text (everything after the first comma).
void ParseTextOption(const std::string& value, bool* useOwnText, std::string* text) {
  const std::size_t comma = value.find(',');
  *useOwnText = IsTrue(std::string_view(value).substr(0, comma));
  *text = comma == std::string::npos ? std::string() : value.substr(comma + 1);
}

std::string FormatTextOption(bool useOwnText, const std::string& text) {
  return std::string(TrueFalse(useOwnText)) + "," + text;
}

Status LoadTextOption(const std::string& section, const char* key, GPrintTextOption* option,
                      bool* present) {
  const std::string value = Read(section, key, "");
  *present = !value.empty();
  if (*present) ParseTextOption(value, &option->useOwnText, &option->text);
  return STATUS_OK;
}

// A decimal number as the C library reads one with %u or %ld: blanks, an optional sign (a minus
// only where negative is allowed), digits. *end is where the digits stop.
bool ParseNumber(std::string_view text, std::size_t* pos, bool allowMinus, std::int64_t* out) {
  std::size_t i = *pos;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    if (negative && !allowMinus) return false;
    ++i;
  }
  const std::size_t first = i;
  std::int64_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    if (value > 0xFFFFFFFFLL) return false;
    ++i;
  }
  if (i == first) return false;
  *pos = i;
  *out = negative ? -value : value;
  return true;
}

// The fields of a font value: split at commas, empty fields skipped.
std::vector<std::string> FontFields(const std::string& value) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    if (comma > start) fields.push_back(value.substr(start, comma - start));
    start = comma + 1;
  }
  return fields;
}

Status ParseFont(const std::string& value, GPrintAreaFont* out) {
  const std::vector<std::string> fields = FontFields(value);
  if (fields.size() != 6) return GLOG_TRACE(STATUS_FAILURE);
  GPrintAreaFont font;
  // The face field holds 31 characters; a longer stored name is cut, as it always was read.
  font.face = fields[0].substr(0, GPREFS_FACE_SIZE);
  std::int64_t height = 0;
  std::int64_t weight = 0;
  std::size_t pos = 0;
  // A font without a positive height has no size to print at.
  if (!ParseNumber(fields[1], &pos, true, &height) || height <= 0 || height > 0x7FFFFFFF) {
    return GLOG_TRACE(STATUS_FAILURE);
  }
  pos = 0;
  if (!ParseNumber(fields[2], &pos, true, &weight) || weight < 0 || weight > 0x7FFFFFFF) {
    return GLOG_TRACE(STATUS_FAILURE);
  }
  font.height = static_cast<std::int32_t>(height);
  font.weight = static_cast<std::int32_t>(weight);
  font.italic = IsTrue(fields[3]);
  font.underline = IsTrue(fields[4]);
  font.strikeout = IsTrue(fields[5]);
  *out = font;
  return STATUS_OK;
}

Status ParseJustification(const std::string& value, std::int32_t* out) {
  for (std::int32_t i = 0; i < 3; ++i) {
    bool equal = false;
    GLOG_CHECK(GStr_EqualNoCase(value, kJustifications[i], &equal));
    if (equal) {
      *out = i;
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_FAILURE);
}

// "%u,%u": the minimum and the maximum, as closed bounds (6810 for a maximum below the minimum).
Status ParseRange(const std::string& value, BandRangeULong* out) {
  std::int64_t low = 0;
  std::int64_t high = 0;
  std::size_t pos = 0;
  if (!ParseNumber(value, &pos, false, &low) || pos >= value.size() || value[pos] != ',') {
    return GLOG_TRACE(STATUS_FAILURE);
  }
  ++pos;
  if (!ParseNumber(value, &pos, false, &high)) return GLOG_TRACE(STATUS_FAILURE);
  BandRangeULong range;
  GLOG_CHECK(range.SetBounds(BAND_CLOSED, static_cast<std::uint32_t>(low), BAND_CLOSED,
                             static_cast<std::uint32_t>(high)));
  *out = range;
  return STATUS_OK;
}

std::string FormatFont(const GPrintAreaFont& font) {
  return font.face + "," + std::to_string(font.height) + "," + std::to_string(font.weight) + "," +
         TrueFalse(font.italic) + "," + TrueFalse(font.underline) + "," + TrueFalse(font.strikeout);
}

Status FormatRange(const BandRangeULong& range, std::string* out) {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  GLOG_CHECK(range.GetLower(&low));
  GLOG_CHECK(range.GetUpper(&high));
  *out = std::to_string(low) + "," + std::to_string(high);
  return STATUS_OK;
}

// The first key of a load that could not be applied: the others are still read.
struct BadKey {
  Status status = STATUS_OK;
  const char* key = nullptr;
  void Note(Status st, const char* name) {
    if (st == STATUS_OK) return;
    GLOG_TRACE(st);
    if (status == STATUS_OK) {
      status = st;
      key = name;
    }
  }
};

// Reads one key of an area; a value that cannot be applied is noted and skipped.
template <class Parse, class Apply>
void LoadAreaKey(const std::string& section, const char* key, BadKey* bad, Parse parse, Apply apply) {
  if (key == nullptr) return;
  const std::string value = Read(section, key, "");
  if (value.empty()) return;
  Status st = parse(value);
  if (st == STATUS_OK) st = apply();
  bad->Note(st, key);
}

Status LoadAreas(const std::string& section, GPrintContentOptions& options, BadKey* bad) {
  for (const AreaEntry& e : kAreaEntries) {
    GPrintAreaFont font;
    LoadAreaKey(section, e.font, bad, [&](const std::string& v) { return ParseFont(v, &font); },
                [&] { return options.SetAreaFont(e.area, font); });
    std::int32_t alignment = 0;
    LoadAreaKey(section, e.justification, bad,
                [&](const std::string& v) { return ParseJustification(v, &alignment); },
                [&] { return options.SetAreaAlignment(e.area, alignment); });
    BandRangeULong range;
    LoadAreaKey(section, e.height, bad, [&](const std::string& v) { return ParseRange(v, &range); },
                [&] { return options.SetAreaHeightRange(e.area, range); });
    LoadAreaKey(section, e.width, bad, [&](const std::string& v) { return ParseRange(v, &range); },
                [&] { return options.SetAreaWidthRange(e.area, range); });
  }
  return STATUS_OK;
}

Status SaveAreas(const GPrintContentOptions& options, Entries* entries) {
  for (const AreaEntry& e : kAreaEntries) {
    if (e.font != nullptr) {
      GPrintAreaFont font;
      GLOG_CHECK(options.GetAreaFont(e.area, &font));
      GLOG_CHECK(CheckOneLine(e.font, font.face));
      Add(entries, e.font, FormatFont(font));
    }
    if (e.justification != nullptr) {
      std::int32_t alignment = 0;
      GLOG_CHECK(options.GetAreaAlignment(e.area, &alignment));
      if (alignment < 0 || alignment > 2) return GLOG_TRACE(STATUS_FAILURE);
      Add(entries, e.justification, kJustifications[alignment]);
    }
    for (const auto& [key, height] : {std::pair{e.height, true}, std::pair{e.width, false}}) {
      if (key == nullptr) continue;
      BandRangeULong range;
      GLOG_CHECK(height ? options.GetAreaHeightRange(e.area, &range) : options.GetAreaWidthRange(e.area, &range));
      std::string value;
      GLOG_CHECK(FormatRange(range, &value));
      Add(entries, key, std::move(value));
    }
  }
  return STATUS_OK;
}

}  // namespace

Status GPrefs_LoadPrintSettings(GPrintContentOptions& options) {
  try {
    std::string section;
    GLOG_CHECK(CurrentSection(&section));
    BadKey bad;
    GLOG_CHECK(LoadAreas(section, options, &bad));

    GPrintTextOption title;
    bool present = false;
    GLOG_CHECK(LoadTextOption(section, kTitle, &title, &present));
    if (present) GLOG_CHECK(options.SetTitle(title));

    GPrintSecondTitle second;
    GLOG_CHECK(options.GetSecondTitle(&second));
    second.rowsLine = IsTrue(Read(section, kRowsLine, "False", kFlagSize));
    second.columnsLine = IsTrue(Read(section, kColumnsLine, "False", kFlagSize));
    second.otherLine = IsTrue(Read(section, kOtherLine, "False", kFlagSize));
    const std::string secondValue = Read(section, kSecondTitle, "");
    if (!secondValue.empty()) {
      ParseTextOption(secondValue, &second.useOwnText, &second.text);
      GLOG_CHECK(options.SetSecondTitle(second));
    }

    // Read with the full value buffer, so that every text the print setup accepts reads back whole.
    const std::string rowTitle = Read(section, kRowTitle, "");
    if (!rowTitle.empty()) GLOG_CHECK(options.SetRowTitle(rowTitle));

    GPrintTextOption source;
    GLOG_CHECK(LoadTextOption(section, kSource, &source, &present));
    if (present) GLOG_CHECK(options.SetSource(source));

    const std::string page = Read(section, kPage, "");
    if (!page.empty()) {
      const std::size_t comma = page.find(',');
      GPrintAreaSwitches switches;
      switches.master = IsTrue(std::string_view(page).substr(0, comma));
      const char where = comma == std::string::npos || comma + 1 >= page.size() ? '\0' : page[comma + 1];
      switches.header = where == 'H' || where == 'h';
      switches.footer = !switches.header;
      GLOG_CHECK(options.SetAreaSwitches(switches));
    }
    if (bad.status != STATUS_OK) {
      std::string message;
      if (GLangm_FormatText(GPREFS_TEXT_BAD_PRINT_KEY, &message, bad.key) == STATUS_OK) {
        (void)GLog_SetMessage(message.c_str());
      }
      return GLOG_TRACE(bad.status);
    }
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GPrefs_SavePrintSettings(const GPrintContentOptions& options) {
  try {
    std::string section;
    GLOG_CHECK(CurrentSection(&section));
    Entries entries;
    GLOG_CHECK(SaveAreas(options, &entries));

    GPrintTextOption title;
    GLOG_CHECK(options.GetTitle(&title));
    GLOG_CHECK(CheckOneLine(kTitle, title.text));
    Add(&entries, kTitle, FormatTextOption(title.useOwnText, title.text));

    GPrintSecondTitle second;
    GLOG_CHECK(options.GetSecondTitle(&second));
    Add(&entries, kRowsLine, TrueFalse(second.rowsLine));
    Add(&entries, kColumnsLine, TrueFalse(second.columnsLine));
    Add(&entries, kOtherLine, TrueFalse(second.otherLine));
    GLOG_CHECK(CheckOneLine(kSecondTitle, second.text));
    Add(&entries, kSecondTitle, FormatTextOption(second.useOwnText, second.text));

    std::string rowTitle;
    GLOG_CHECK(options.GetRowTitle(&rowTitle));
    GLOG_CHECK(CheckOneLine(kRowTitle, rowTitle));
    Add(&entries, kRowTitle, rowTitle);

    GPrintTextOption source;
    GLOG_CHECK(options.GetSource(&source));
    GLOG_CHECK(CheckOneLine(kSource, source.text));
    Add(&entries, kSource, FormatTextOption(source.useOwnText, source.text));

    GPrintAreaSwitches switches;
    GLOG_CHECK(options.GetAreaSwitches(&switches));
    if (switches.header && switches.footer) return GLOG_TRACE(STATUS_FAILURE);
    Add(&entries, kPage, std::string(TrueFalse(switches.master)) + "," +
                             (switches.header ? "Header" : "Footer"));

    // Every value is known to be storable: the section is written at once, all or nothing.
    GLOG_CHECK(GPosix_WritePrivateProfileKeys(section.c_str(), entries, GPREFS_FILE));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GPrintPrefs::Load(GPrintContentOptions& options) {
  GLOG_CHECK(GPrefs_LoadPrintSettings(options));
  return STATUS_OK;
}

Status GPrintPrefs::Save(const GPrintContentOptions& options) {
  GLOG_CHECK(GPrefs_SavePrintSettings(options));
  return STATUS_OK;
}
