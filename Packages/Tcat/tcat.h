// The table catalogue: the table files (.qxt) and extract definitions (.qxx) of one folder, each
// with its title and category in the interface language, so that a table can be picked by title.
//
// The catalogue of a folder is kept in the catalogue file of that folder and language,
// QXTABLES.DIR for English and QXTABLES.<code> for any other language (code as in Lang/lang.h):
// an INI-like text with CR LF line ends,
//
//   [Summary]                 Categories=<n>, Files=<tables>, Extracts=<extracts>
//   [Categories]              C<i>=<name>                       (i from 1, in category order)
//   [Files]                   T<i>=<file>,<title>,<category>,Table|View
//   [Extracts]                X<i>=<file>,<title>,<category>
//
// where <category> counts from 0 (C1 is 0) and the names and titles are delimited-text fields
// (enclosed in double quotes, inner quotes doubled, when they hold a comma or a quote). The file is
// only a cache: before it is shown it is checked against the folder (the files listed, their
// modification times, the titles of tables open in the program), and it is rebuilt whenever
// anything does not fit, never repaired in place. A rebuilt file replaces the old one atomically
// (a temporary file beside it, synced, renamed over it) and carries as its modification time the
// moment its rebuild began to look at the folder, so a file changed during a rebuild is seen as
// newer by the next check.
//
// Limits: at most 2,675 entries and 12,225 categories; titles keep 255 characters and categories
// 64. Every count read from a file is checked against these before anything is kept, so no file
// can make the catalogue hold more. A folder with more than 2,675 tables and extracts is listed
// up to the limit, tables before extracts, each in name order; the check looks at the same files.
//
// The program keeps one catalogue (GMarvix_GetTableCatalogue), created at the first catalogue
// command and freed at shutdown. One thread.
#pragma once

#include <time.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Lang/lang.h"
#include "Log/status.h"

inline constexpr std::int32_t TCAT_ENTRIES_PER_BLOCK = 107;
inline constexpr std::int32_t TCAT_CATEGORIES_PER_BLOCK = 489;
inline constexpr std::int32_t TCAT_BLOCKS = 25;
inline constexpr std::int32_t TCAT_MAX_ENTRIES = TCAT_ENTRIES_PER_BLOCK * TCAT_BLOCKS;        // 2,675
inline constexpr std::int32_t TCAT_MAX_CATEGORIES = TCAT_CATEGORIES_PER_BLOCK * TCAT_BLOCKS;  // 12,225
inline constexpr std::size_t TCAT_MAX_TITLE = 255;
inline constexpr std::size_t TCAT_MAX_CATEGORY = 64;
inline constexpr std::size_t TCAT_MAX_SEARCH_TEXT = 31;
// A catalogue file larger than this cannot be one the program wrote: it is out of date unread.
inline constexpr std::uint32_t TCAT_MAX_FILE_BYTES = 16u << 20;
// The progress of a rebuild: message kind 29 with the files done and the total.
inline constexpr std::int32_t TCAT_PROGRESS_KIND = 29;
inline constexpr const char* TCAT_SECTION = "Tabulon";
inline constexpr const char* TCAT_KEY_FOLDER = "FileFindDir";
inline constexpr const char* TCAT_KEY_LOADING = "FileFindLoading";

inline constexpr TextId TCAT_TEXT_BAD_FOLDER{861};
inline constexpr TextId TCAT_TEXT_CAPTION{885};
inline constexpr TextId TCAT_TEXT_INTERRUPTED{937};
inline constexpr TextId TCAT_TEXT_NOT_A_TABLE{938};
inline constexpr TextId TCAT_TEXT_UNREADABLE{956};
// A file the summary or the search cannot open, with its path.
inline constexpr TextId TCAT_TEXT_CANNOT_OPEN{8};

// The search options, in the order of the search dialog's boxes.
enum TcatSearchOption { TCAT_SEARCH_TITLE, TCAT_SEARCH_NOTES, TCAT_SEARCH_KEYWORDS, TCAT_SEARCH_DIMENSIONS,
                        TCAT_SEARCH_CODES, TCAT_SEARCH_LABELS, TCAT_SEARCH_OPTIONS };

struct CatalogueCategory {
  std::string name;       // at most 64 characters
  bool selected = false;  // selected in the dialog's category list
};

struct CatalogueEntry {
  std::int32_t category = 0;  // index into the categories
  std::int32_t kind = 0;      // FileKind 1 (table) or 3 (extract definition)
  // While checking: the file was found. While showing: the entry matches the current search.
  bool present = false;
  bool view = false;          // a table without data (a stored view)
  std::string fileName;       // with its extension, no folder
  std::string title;          // at most 255 characters
  // A catalogue of a definition's fields (mode 1): kind is the field kind (1 coded, 2 numeric),
  // fileName the field's name, and these the field's name text and its data file.
  std::string nameColumn;
  std::string dataFile;
};

// What a rebuild reports its progress to. Begin shows the progress (and a wait cursor); Report
// answers 2 when the user cancelled; End is called after every Begin that succeeded.
class GCatalogueProgress {
 public:
  virtual ~GCatalogueProgress() = default;
  [[nodiscard]] virtual Status Begin() = 0;
  [[nodiscard]] virtual Status Report(std::int32_t done, std::uint32_t total) = 0;
  [[nodiscard]] virtual Status End() = 0;
};

struct TableCatalogue {
  std::int32_t mode = 0;  // 0 a folder's tables, 1 the fields of a build definition
  LanguageNumber language = 0;  // mode 1: the language of the texts and of the search
  bool filter = false;   // the entries' present flags show a search result
  bool pending = false;  // just loaded or checked, or a folder change waits in the dialog
  std::string folder;    // without a trailing '/'
  std::string chosenName;
  std::string caption;
  std::vector<CatalogueCategory> categories;
  std::vector<CatalogueEntry> entries;
  bool careful = false;  // the current rebuild tests each table file before opening it
  std::array<bool, TCAT_SEARCH_OPTIONS> searchOptions{};
  std::string searchText;
  GCatalogueProgress* progress = nullptr;  // not owned; none: a rebuild reports nothing
  // When the last rebuild began to look at the folder (0: none since the catalogue was read).
  timespec scanStart{};

  // Forgets the categories and entries (the folder, flags and search stay).
  void Empty();
};

// The catalogue file of a folder in a language (0 counts as English).
[[nodiscard]] Status GMarvix_CatalogueFilePath(const std::string& folder, LanguageNumber language, std::string* out);
// The interface language the catalogue follows (English when none is current).
LanguageNumber GMarvix_CatalogueLanguage();
// A folder text as the catalogue keeps it: a trailing '/' removed from a text longer than 1
// character. valid tells whether it names an existing folder.
[[nodiscard]] Status GMarvix_NormalizeCatalogueFolder(std::string* folder, bool* valid);

// Reads the catalogue file into the catalogue (emptied first). outOfDate is set when the file's
// content does not fit (see the header comment); the read then stops. A file that cannot be opened
// or read is a failure.
[[nodiscard]] Status ReadTableCatalogue(TableCatalogue* catalogue, bool* outOfDate);
// Reads the catalogue file and compares it with the folder. A missing file is out of date.
[[nodiscard]] Status GMarvix_CheckTableCatalogue(TableCatalogue* catalogue, bool* outOfDate);
// Scans the folder and fills the catalogue anew. When an earlier rebuild did not finish (the
// setting FileFindLoading is still there) question 937 asks whether to test each table file before
// opening it: Cancel ends with 2 and changes nothing. 2 as well when the progress was cancelled.
[[nodiscard]] Status GMarvix_RebuildTableCatalogue(TableCatalogue* catalogue);
// Writes the catalogue file of the folder (see the header comment). A folder the program cannot
// write in keeps the catalogue in memory only: nothing is written and the answer is 0. A failed
// write leaves the old file as it was.
[[nodiscard]] Status WriteTableCatalogue(TableCatalogue* catalogue);
// The category of exactly that name, appended when there is none (5001 past 12,225 categories);
// when entry is not -1 that entry takes the category.
[[nodiscard]] Status GMarvix_AddCatalogueCategory(TableCatalogue* catalogue, std::int32_t entry, const std::string& name,
                                                  bool selected, std::int32_t* index);
// Sets the caption and the first search option, takes the folder from the setting FileFindDir
// (the settings folder when it is missing; warning 861 for one that does not exist), then checks
// the catalogue and, when it is out of date, rebuilds and writes it.
[[nodiscard]] Status GMarvix_OpenTableCatalogue(TableCatalogue* catalogue);
// Brings the catalogue up to date for another showing: checked unless a search filter is in
// force, rebuilt and written when out of date; the pending flag is set.
[[nodiscard]] Status GMarvix_RefreshTableCatalogue(TableCatalogue* catalogue);
// The folder change of the dialog: the catalogue is emptied (the pending flag kept); a folder
// that exists is stored as FileFindDir and opened (valid true); for one that does not, warning 861
// is shown and the catalogue stays empty (valid false).
[[nodiscard]] Status GMarvix_ApplyCatalogueFolder(TableCatalogue* catalogue, std::string folder, bool* valid);

// The program's catalogue; created (empty, pending) when create is set and there is none.
[[nodiscard]] Status GMarvix_GetTableCatalogue(TableCatalogue** out, bool create);
// Clears the filter flag of the program's catalogue, if there is one.
void GMarvix_ResetTableCatalogueFilter();
// Frees the program's catalogue.
void GMarvix_FreeTableCatalogue();

// The search of the catalogue: every entry still present is tested against the catalogue's search
// text and options and keeps its present flag only when it matches (so searches narrow each
// other); the filter flag is set. Titles and file names are compared in the catalogue; the other
// options open the table (read-only, unless the program has it open). A table that cannot be read
// does not match. An extract definition matches when the data file of one of its fields does; a
// file that is no extract definition gives warning 8 with its path and does not match.
[[nodiscard]] Status GMarvix_SearchTableCatalogue(TableCatalogue* catalogue);
// --- The fields of a build definition (mode 1) ------------------------------------------------

class GBuildDefinition;
// Fills the catalogue with the definition's source fields in the language: one entry per field
// (its name, its name text, kind 2 for a numeric field else 1, its description as title, its data
// file) under its label as category; every category is selected, the first search option is on.
// folder becomes the definition's path.
[[nodiscard]] Status GMarvix_FillFieldCatalogue(GBuildDefinition* definition, LanguageNumber language,
                                                TableCatalogue* catalogue);
// The search of such a catalogue: under the first option the field's description, under the
// others its data file as a table file is searched. Searches narrow each other as above.
[[nodiscard]] Status GMarvix_SearchFieldCatalogue(TableCatalogue* catalogue);

// Shows every entry again and clears the filter flag.
void GMarvix_ShowAllCatalogueEntries(TableCatalogue* catalogue);

// The write's I/O seam for tests: called before each step (0 create the temporary file, 1 write,
// 2 sync, 3 rename); an answer other than 0 is taken as the errno of that step's failure.
using TcatWriteFault = int (*)(int step);
void GMarvix_SetCatalogueWriteFault(TcatWriteFault fault);
