// The import command (31106) without its window. In a dimension window it fills the window's
// dimension from comma-separated text or from a dimension file (Export/import.h does the work); in
// a table window it merges a table file into the table. Both ask for the file and the options in
// the import dialog (template 3031), whose state and steps are here; the dialog itself
// (importdlgwx.cpp) is a thin window over them.
//
// A text import reads and checks the whole file before it changes anything: a bad line leaves the
// dimension as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Export/import.h"
#include "Fnutil/fnkind.h"
#include "Log/status.h"
#include "Resid/resid.h"

class GViewModel;
class GJobStatus;
class wxWindow;

inline constexpr int GCMD_IMPORT = 31106;
inline constexpr int GIMPORTDLG_TEMPLATE = 3031;
// The controls of the dialog.
inline constexpr int GIMPORTDLG_BROWSE = 2134;
inline constexpr int GIMPORTDLG_ADD_NEW = 2135;
inline constexpr int GIMPORTDLG_FIELDS = 2136;
inline constexpr int GIMPORTDLG_CASE = 2138;
inline constexpr int GIMPORTDLG_PATH = 2139;
inline constexpr int GIMPORTDLG_FIELDS_LABEL = 2140;
inline constexpr int GIMPORTDLG_OEM = 2538;
inline constexpr int GIMPORTDLG_HELP = 1000;

inline constexpr TextId TEXT_IMPORT_TABLE_OPEN{7};    // "The table %s is open in this program. ..."
inline constexpr TextId TEXT_IMPORT_NO_FILE{77};
inline constexpr TextId TEXT_IMPORT_TITLE{919};
inline constexpr TextId TEXT_IMPORT_WRONG_KIND{536};  // "%s cannot be imported ..."

// The kinds of file the command considers, in this order; only tables, dimension files and
// comma-separated text can be taken.
inline constexpr FileKind GIMPORT_KINDS[] = {1, 2, 3, 10, 17, 11};

// What the command asks for and the dialog edits.
struct GImportParameters : GImportOptions {
  FileKind kind = 0;                     // of the chosen path, by its extension
  bool acceptTables = false;             // a table file can be chosen (table window)
  bool acceptDimensionsAndText = false;  // a dimension or text file can be chosen (dimension window)
};

// Whether a file of the kind can be imported into the view's dimension (dimension -1: none).
// Table files: a writable table with a dimension; dimension files and text: also a dimension
// that is not a time series. Other kinds never.
[[nodiscard]] Status GMarvix_CanImportKind(GViewModel* vm, std::int32_t dimension, bool acceptTables,
                                           bool acceptDimensionsAndText, FileKind kind, bool* enable);
// Whether some kind can be imported: the command's enabling.
[[nodiscard]] Status GMarvix_CanImport(GViewModel* vm, std::int32_t dimension, bool acceptTables,
                                       bool acceptDimensionsAndText, bool* enable);
// The engine's code index of the dimension serves the import when every item is visible and
// selected, the key is the code and the comparison exact.
[[nodiscard]] Status GMarvix_UseCodeIndexForImport(GViewModel* vm, const GImportParameters& p, bool* use);

// --- The dialog ---------------------------------------------------------------------------------

struct GImportDialogState {
  GImportParameters params;
  std::vector<std::string> fieldNames;  // the key field list: every field of the dimension
  std::int32_t fieldSelection = -1;
  // What the controls show.
  bool okEnabled = false;
  bool fieldsEnabled = false;  // the list with its label, the case and OEM boxes: text files
  bool addEnabled = false;     // dimension files, and text with the code as key
  bool focusPath = false;      // an OK refused: the path edit takes the focus
};

// The list of fields with the code field selected; nothing enabled until a path is typed.
[[nodiscard]] Status GImportdlg_Start(GViewModel* vm, GImportDialogState* s);
// The path edit changed: its kind by extension and what it enables.
[[nodiscard]] Status GImportdlg_SetPath(GImportDialogState* s, const std::string& path);
// The browse button: an open dialog offering the kinds that can be imported; a name of another
// kind keeps it open (warning 536). *chosen false when it was cancelled.
[[nodiscard]] Status GImportdlg_Browse(GViewModel* vm, GImportDialogState* s, bool* chosen);
// A key field chosen in the list: new items are made (and offered) only with the code as key.
[[nodiscard]] Status GImportdlg_ChooseField(GViewModel* vm, GImportDialogState* s, std::int32_t index);
// OK: the key field from the list; an open table (warning 7) or a missing file (warning 77) keeps
// the dialog open (*close false, focus to the path).
[[nodiscard]] Status GImportdlg_Ok(GViewModel* vm, GImportDialogState* s, bool* close);

// Runs the dialog over the parameters: 0 with the user's choices, 2 cancelled.
class GImportDialogRunner {
 public:
  virtual ~GImportDialogRunner() = default;
  [[nodiscard]] virtual Status Run(GViewModel* vm, GImportParameters* p) = 0;
};

// --- The commands -------------------------------------------------------------------------------

// The job report of the lines of an import checked: "Lines read: %d".
inline constexpr std::int32_t IMPORT_JOB_LINES = 42;

// The dimension window's command: the dialog, then a text or dimension file into the dimension,
// as a job of the given status (null: none). 0 when imported; 2 when cancelled or refused (the
// refusal was shown) or when the user cancelled the job while the file was checked.
[[nodiscard]] Status GMarvix_ImportIntoDimension(GImportDialogRunner& dialog, GViewModel* vm, std::int32_t dimension,
                                                 GJobStatus* job = nullptr);
// The table window's command: the dialog, then the table file merged into the table, as a job of
// the given status (null: none). 0 when merged; 2 when cancelled or refused.
[[nodiscard]] Status GMarvix_ImportIntoTable(GImportDialogRunner& dialog, GViewModel* vm, GJobStatus* job);

// The commands with the program's dialog (importdlgwx.cpp).
[[nodiscard]] Status GMarvix_ImportItems(wxWindow* parent, GViewModel* vm, std::int32_t dimension);
class GMarvixView;
[[nodiscard]] Status GMarvix_MergeTableFile(GMarvixView* view);
// Binds the table window's command and its enabling.
void GMarvix_BindImportCommand(GMarvixView* view);
