// Shell utilities: texts by id, the program's own message box, centring and running dialogs,
// file-dialog filters, file-name operations, the words of dimension definition files, names of
// periodicities and file kinds, and settings per language. Plain functions shared by the windows.
//
// The folder holds what the windows share and needs no window of the program: these utilities,
// the file dialogs (Shellutil/filedlg.h), the table painter's numbers, number formats and named
// colours (Shellutil/paintcalc.h), the find logic (Shellutil/zoomutil.h) and the cell editors'
// commit rules (Shellutil/celledit.h). It includes nothing of the other folders of the shell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Fnutil/fnkind.h"
#include "Lang/lang.h"
#include "Log/status.h"

class wxWindow;
class wxDialog;

// The codes of GMarvix_ShowMessage that are not statuses.
inline constexpr int GMARVIX_MSG_INFORM = 0x7FFF;
inline constexpr int GMARVIX_MSG_OK_CANCEL = 0x7FFE;
inline constexpr TextId GMARVIX_TEXT_CAPTION{308};
inline constexpr TextId GMARVIX_TEXT_CONTINUE{887};

// The text of id in the current language, at most 255 bytes, in the shared buffer: valid until
// the next call. An empty text when it is missing.
const char* GMarvix_LoadText(TextId id);

// The program's message box. Codes 0 and 2 show nothing and are returned; 0x7FFF informs;
// 0x7FFE asks OK/Cancel with text 887 appended; any other code warns. The caption is text 308,
// with " (code)" for every code but 1, 0x7FFE and 0x7FFF. Answers 2 (reported); for 0x7FFE the
// answer is given in *okPressed when it is not null.
int GMarvix_ShowMessage(wxWindow* owner, const std::string& text, int code, bool* okPressed = nullptr);
int GMarvix_ShowMessageById(wxWindow* owner, TextId id, int code);
// The caption GMarvix_ShowMessage uses for a code.
std::string GMarvix_MessageCaption(int code);
// The text with every '&' doubled, so a control shows it as it stands.
std::string GMarvix_LiteralControlText(std::string_view text);
[[nodiscard]] Status GMarvix_SetDlgItemTextLiteral(wxWindow* dialog, int control, const std::string& text);

// Where a window of size (w, h) goes to be centred on a parent rectangle (x, y, pw, ph); a left
// or top edge below 0 becomes 0.
void GMarvix_CenteredOrigin(int px, int py, int pw, int ph, int w, int h, int* x, int* y);
Status GMarvix_CenterWindow(wxWindow* window);
// Runs dialog modally with help context helpId (templateId when 0) on top of the stack; the
// dialog's end code is returned.
int GMarvix_ShowDialog(wxDialog* dialog, int templateId, int helpId);
// Selects the list-box entry equal to text; 5000 when none.
[[nodiscard]] Status GMarvix_SelectListBoxString(wxWindow* dialog, int control, const std::string& text);

// File-dialog filters: pairs of description and pattern, each ended by a zero byte, the list by
// an empty string. Appends the pair of kind (its first row); 5000 for a kind not in the table.
[[nodiscard]] Status GMarvix_AppendFileFilter(std::string* filter, FileKind kind);

// File-name operations (operation in the bits above the low byte, a FileKind in the low byte).
inline constexpr unsigned GFNOP_QUALIFY = 0x2000;
inline constexpr unsigned GFNOP_FILTER_EXTENSION = 0x5000;
inline constexpr unsigned GFNOP_FILTER_INDEX = 0x6000;
inline constexpr unsigned GFNOP_JOIN = 0x8000;
inline constexpr unsigned GFNOP_FOLDER = 0xA000;
inline constexpr unsigned GFNOP_CHANGE_EXTENSION = 0xC000;
inline constexpr unsigned GFNOP_RELATIVE = 0xD000;
inline constexpr unsigned GFNOP_EXTENSION = 0xE000;
inline constexpr unsigned GFNOP_NAME = 0xF000;
int GMarvix_FileNameOperation(std::string* out, unsigned operation, std::string_view a, std::string_view b);

// Words of dimension definition files, by their first letter; 5000 for any other.
[[nodiscard]] Status GMarvix_ParseNewCodesWord(std::string_view word, int* out);
[[nodiscard]] Status GMarvix_ParseDimensionTypeWord(std::string_view word, int* out);
[[nodiscard]] Status GMarvix_ParsePeriodicityWord(std::string_view word, int* out);

// Texts 144..149 for periodicities 1, 2, 4, 12, 52, 365; 5000 for any other.
[[nodiscard]] Status GMarvix_PeriodicityName(int periodicity, std::string* out);
// Texts 921, 922, 972 for kinds 1, 2, 3 and 150 for any other, in language.
[[nodiscard]] Status GMarvix_FileKindName(FileKind kind, LanguageNumber language, std::string* out);

// The key of section-<code> first when a language is given and that value is not empty, else the
// plain section with the default. Returns the length of the value.
int GMarvix_GetLanguageProfileString(const std::string& section, const std::string& key, const std::string& def,
                                     std::string* out, const std::string& file, LanguageNumber language);
