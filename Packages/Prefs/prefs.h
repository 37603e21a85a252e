// The user's preferences, from the settings file mvxt5.ini and the Windows profile (win.ini), both
// in the settings folder (Posix/profile.h).
//
// GPreferences holds the colours of the table view and most keys of [UserPreferences], read once;
// the program keeps one instance (GPrefs_GetProgramPreferences), made on first use, which the
// preferences dialog updates in place after writing the keys itself. Reading never fails: a missing
// or malformed value gives its default.
//
// The GPrefs_Read... and GPrefs_Write... functions read or write one key when it is needed: the
// interface language, the web proxy server and its login, the time-series orientation, the title
// option, the write protection of old tables. GPrefs_GetProfilePath names the file of a dimension
// profile. GPrintPrefs keeps the content of printed table pages (GPrefs_LoadPrintSettings,
// GPrefs_SavePrintSettings) in the settings section of the running edition (Prefs/prod.h).
//
// Values are read with a buffer of 2,000 bytes (at most 1,999 characters; longer values are cut),
// profile paths with one of 261 (at most 260 characters). Writes that the profile refuses give 5000.
//
// The proxy password is kept in the settings only in its enciphered form (Str/strcipher.h); no
// function here writes it, plain or enciphered, to the trail, the log or a message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Lang/lang.h"
#include "Log/status.h"
#include "band.h"

inline constexpr Status STATUS_PREFS_BAD_LOGIN = 6450;  // Authorization is not user,password

inline constexpr const char* GPREFS_FILE = "mvxt5.ini";
inline constexpr std::uint32_t GPREFS_VALUE_SIZE = 2000;
inline constexpr std::uint32_t GPREFS_PATH_SIZE = 261;
// The longest password the login setting keeps (its enciphered form is 1,984 digits).
inline constexpr std::size_t GPREFS_MAX_PASSWORD = 991;

// A Windows colour value: red in the low byte, then green, then blue.
using ColourRef = std::uint32_t;
constexpr ColourRef GPrefs_Rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16;
}

// Character-set codes of SaveAsCharset.
inline constexpr std::int32_t GPREFS_CHARSET_ANSI = 0;
inline constexpr std::int32_t GPREFS_CHARSET_OEM = 255;

class GPreferences {
 public:
  // Reads every key into the fields.
  GPreferences();
  virtual ~GPreferences() = default;

  [[nodiscard]] Status GetConnectionTimeout(std::uint32_t* out) const;

  ColourRef labelColour = GPrefs_Rgb(192, 192, 192);    // [Backgrounds] Labels
  ColourRef selectionColour = GPrefs_Rgb(255, 255, 0);  // [Backgrounds] Selection
  bool labelText = false;                // [Backgrounds] LabelText: labels drawn light
  bool selectedText = false;             // [Backgrounds] SelectedText
  bool categoriesOnLoading = true;       // the table catalogue is shown at start-up
  std::int32_t cursorMovesDown = 0;      // 1: the cursor moves down after a cell edit, 0: right
  bool autoTile = false;
  bool groupThousands = true;            // always true
  std::int32_t zeroTreatment = 0;        // 0: zero cells shown as numbers; other: blank
  bool sortExtracts = true;              // SortQXX
  std::int32_t saveAsCharset = GPREFS_CHARSET_OEM;
  std::int32_t builderBarWidth = 140;    // 0 to 250
  bool displayTitle = true;
  bool forceRebuild = false;             // the catalogue is rebuilt
  bool regionalDiffers = false;          // the symbols below are not "." and ","
  char decimalSymbol = '.';              // [Intl] sDecimal of win.ini
  char thousandSeparator = ',';          // [Intl] sThousand of win.ini
  std::uint32_t connectionTimeout = 20;
};

// The program's preferences, read when first asked for.
GPreferences& GPrefs_GetProgramPreferences();
// Fields of the program's preferences.
[[nodiscard]] Status GPrefs_GetCursorMovesDown(std::int32_t* out);
[[nodiscard]] Status GPrefs_GetSortQxx(bool* out);

// [UserPreferences] keys read now.
// DisplayTitle (default "True"): true when the value begins with T or t.
[[nodiscard]] Status GPrefs_ReadDisplayTitle(bool* out);
// TimeseriesOrientation (default "Across"): true when not empty and not "Across" (case ignored).
[[nodiscard]] Status GPrefs_ReadTimeSeriesDown(bool* out);
// WriteProtect41 (default "False"): true when the value begins with T or t.
[[nodiscard]] Status GPrefs_ReadWriteProtect41(bool* out);
// Language, a three-letter code; 1 (English) when missing or empty; 6431 (out unchanged) for a code
// that is not in the language table.
[[nodiscard]] Status GPrefs_ReadLanguage(LanguageNumber* out);
// Writes the language's code as Language; 6430 for a number not in the table.
[[nodiscard]] Status GPrefs_WriteLanguage(LanguageNumber language);

// ProxyServer: host[,port]. Missing or empty: present false, host empty, port 0. Otherwise present
// true, the host, and the port (80 unless a second field gives it). 9345 for more than two fields.
[[nodiscard]] Status GPrefs_ReadProxyServer(bool* present, std::string* host, std::int32_t* port);
// set false removes ProxyServer; otherwise writes the host (quoted when it holds a comma or a
// quote), a comma and the port. 9346 when the value would not read back whole (over 1,999
// characters).
[[nodiscard]] Status GPrefs_WriteProxyServer(bool set, std::string_view host, std::int32_t port);
// Authorization: user,enciphered password. Missing or empty: present false, both texts empty.
// Otherwise exactly two fields (else 6450): present true, the user, the password in plain text.
[[nodiscard]] Status GPrefs_ReadProxyLogin(bool* present, std::string* user, std::string* password);
// set false removes Authorization; otherwise writes the user (quoted as needed), a comma and the
// enciphered password. 9346 for a password over 991 characters or a value that would not read back
// whole (over 1,999 characters).
[[nodiscard]] Status GPrefs_WriteProxyLogin(bool set, std::string_view user,
                                            std::string_view password);

// Whether the settings file can be taken as it stands, asked once at start-up: sound when it is
// missing or when each of its lines is blank, a comment, a section or a key with its value.
// Otherwise sound is false and the pending message names the file and what is wrong with it: a
// folder (or anything but a plain file) in its place, a file that cannot be read, or the first
// line that is no setting (a file cut short or overwritten). Reading goes on as before: what can
// be read is used, every other key has its default.
[[nodiscard]] Status GPrefs_CheckSettingsFile(bool* sound);

// The file of the dimension profile name: the value of name in the section [Profiles] when there
// is one that names a file in the settings folder (a stored path anywhere else is not followed);
// otherwise a new path in the settings folder made of the first eight characters of name
// kept to the name alphabet ("_" when none is left), a point and the extension of dimension-profile
// files, changed until no file has it. The new path is not written to [Profiles].
[[nodiscard]] Status GPrefs_GetProfilePath(std::string_view name, std::string* path);

// ---- Print settings ----

// A line of a printed page whose text the user may set: with useOwnText the user's text replaces
// the default report template of that line.
struct GPrintTextOption {
  bool useOwnText = false;
  std::string text;
};
// The second title and the three lines that may follow it.
struct GPrintSecondTitle {
  bool useOwnText = false;
  std::string text;
  bool rowsLine = false;
  bool columnsLine = false;
  bool otherLine = false;
};
// Whether the page-number lines are printed: in the header or in the footer, under the master
// switch.
struct GPrintAreaSwitches {
  bool header = false;
  bool footer = false;
  bool master = false;
};
// The font of a print area as the settings keep it: face (at most 31 characters), height in
// points, weight (400 normal, 700 bold), italic, underline, strikeout.
inline constexpr std::size_t GPREFS_FACE_SIZE = 31;
struct GPrintAreaFont {
  std::string face;
  std::int32_t height = 0;
  std::int32_t weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  bool operator==(const GPrintAreaFont&) const = default;
};
// Alignments of a print area.
inline constexpr std::int32_t GPREFS_ALIGN_LEFT = 0;
inline constexpr std::int32_t GPREFS_ALIGN_CENTRE = 1;
inline constexpr std::int32_t GPREFS_ALIGN_RIGHT = 2;

// The print options that the print settings fill: the content of a printed table page. The
// printing subsystem implements it over its table-print options.
class GPrintContentOptions {
 public:
  virtual ~GPrintContentOptions() = default;
  [[nodiscard]] virtual Status GetTitle(GPrintTextOption* out) const = 0;
  [[nodiscard]] virtual Status SetTitle(const GPrintTextOption& value) = 0;
  [[nodiscard]] virtual Status GetSecondTitle(GPrintSecondTitle* out) const = 0;
  [[nodiscard]] virtual Status SetSecondTitle(const GPrintSecondTitle& value) = 0;
  [[nodiscard]] virtual Status GetSource(GPrintTextOption* out) const = 0;
  [[nodiscard]] virtual Status SetSource(const GPrintTextOption& value) = 0;
  // The text of the row-title line.
  [[nodiscard]] virtual Status GetRowTitle(std::string* out) const = 0;
  [[nodiscard]] virtual Status SetRowTitle(const std::string& value) = 0;
  [[nodiscard]] virtual Status GetAreaSwitches(GPrintAreaSwitches* out) const = 0;
  [[nodiscard]] virtual Status SetAreaSwitches(const GPrintAreaSwitches& value) = 0;
  // The attributes of print area `area` (its number on the page); the implementation answers
  // the area's own statuses (an unknown area, an attribute the area does not allow or has not set).
  [[nodiscard]] virtual Status GetAreaFont(std::uint32_t area, GPrintAreaFont* out) const = 0;
  [[nodiscard]] virtual Status SetAreaFont(std::uint32_t area, const GPrintAreaFont& value) = 0;
  [[nodiscard]] virtual Status GetAreaAlignment(std::uint32_t area, std::int32_t* out) const = 0;
  [[nodiscard]] virtual Status SetAreaAlignment(std::uint32_t area, std::int32_t value) = 0;
  [[nodiscard]] virtual Status GetAreaHeightRange(std::uint32_t area, BandRangeULong* out) const = 0;
  [[nodiscard]] virtual Status SetAreaHeightRange(std::uint32_t area, const BandRangeULong& value) = 0;
  [[nodiscard]] virtual Status GetAreaWidthRange(std::uint32_t area, BandRangeULong* out) const = 0;
  [[nodiscard]] virtual Status SetAreaWidthRange(std::uint32_t area, const BandRangeULong& value) = 0;
};

// The message of a print setting that could not be read: "%s" is the key.
inline constexpr TextId GPREFS_TEXT_BAD_PRINT_KEY{10187};
// The message of a print text that holds a line end: "%s" the text, "%s" its key.
inline constexpr TextId GPREFS_TEXT_PRINT_LINE_END{10196};

// Reads the print keys of the current edition's section of mvxt5.ini into options: first the
// fourteen area entries (font, justification, height and width keys of the print areas; the
// header and the footer share PrintFontPage, PrintJustPage and PrintHeightPage), then the content
// keys in the order title, second title with its three line flags, row title, source, page-number
// lines. A key that is missing or empty leaves its option as it was; the three line flags count
// only together with PrintContentTitle2.
//
// A key that cannot be applied (a font of other than six fields or without a positive height, a
// justification other than Left, Center or Right, a range of fewer than two numbers, 6810 for a
// maximum below the minimum, the area's own refusal) is traced and skipped with its option left
// as it was, and the load goes on with the next key: one bad key hand-edited into the file never
// costs the others. The load then answers the first such failure, with text 10187 naming its key
// as the pending message, so that the caller reports it once. A failure to find the section stops
// the load at once.
[[nodiscard]] Status GPrefs_LoadPrintSettings(GPrintContentOptions& options);
// Writes the same keys from options, in the same order (the shared header and footer keys end
// with the header's values), with one rewrite of the file: every value is checked first, so a
// failure writes nothing and the file keeps the settings it had. Page-number lines in both the
// header and the footer, and an alignment other than 0, 1, 2, are refused with 5000. A title,
// second title, source, row title or font name that holds a line end is refused with 5000 and
// text 10196 naming its key and showing the text as the pending message: a key's value is one
// line, and the user's text is kept as it stands rather than stored changed.
[[nodiscard]] Status GPrefs_SavePrintSettings(const GPrintContentOptions& options);

// The store of the print settings.
class GPrintPrefsBase {
 public:
  virtual ~GPrintPrefsBase() = default;
  [[nodiscard]] virtual Status Load(GPrintContentOptions& options) = 0;
  [[nodiscard]] virtual Status Save(const GPrintContentOptions& options) = 0;
};

// The print settings in mvxt5.ini.
class GPrintPrefs : public GPrintPrefsBase {
 public:
  [[nodiscard]] Status Load(GPrintContentOptions& options) override;
  [[nodiscard]] Status Save(const GPrintContentOptions& options) override;
};
