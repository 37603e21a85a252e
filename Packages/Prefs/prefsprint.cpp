// The print-content keys of the edition's section of mvxt5.ini.
#include <string>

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

Status Write(const std::string& section, const char* key, const std::string& value) {
  GLOG_CHECK(GPosix_WritePrivateProfileString(section.c_str(), key, value.c_str(), GPREFS_FILE));
  return STATUS_OK;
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

}  // namespace

Status GPrefs_LoadPrintSettings(GPrintContentOptions& options) {
  try {
    std::string section;
    GLOG_CHECK(CurrentSection(&section));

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
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GPrefs_SavePrintSettings(const GPrintContentOptions& options) {
  try {
    std::string section;
    GLOG_CHECK(CurrentSection(&section));

    GPrintTextOption title;
    GLOG_CHECK(options.GetTitle(&title));
    GLOG_CHECK(Write(section, kTitle, FormatTextOption(title.useOwnText, title.text)));

    GPrintSecondTitle second;
    GLOG_CHECK(options.GetSecondTitle(&second));
    GLOG_CHECK(Write(section, kRowsLine, TrueFalse(second.rowsLine)));
    GLOG_CHECK(Write(section, kColumnsLine, TrueFalse(second.columnsLine)));
    GLOG_CHECK(Write(section, kOtherLine, TrueFalse(second.otherLine)));
    GLOG_CHECK(Write(section, kSecondTitle, FormatTextOption(second.useOwnText, second.text)));

    std::string rowTitle;
    GLOG_CHECK(options.GetRowTitle(&rowTitle));
    GLOG_CHECK(Write(section, kRowTitle, rowTitle));

    GPrintTextOption source;
    GLOG_CHECK(options.GetSource(&source));
    GLOG_CHECK(Write(section, kSource, FormatTextOption(source.useOwnText, source.text)));

    GPrintAreaSwitches switches;
    GLOG_CHECK(options.GetAreaSwitches(&switches));
    if (switches.header && switches.footer) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(Write(section, kPage, std::string(TrueFalse(switches.master)) + "," +
                                         (switches.header ? "Header" : "Footer")));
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
