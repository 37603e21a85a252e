// Text at the wx edge. The program's texts are bytes of code page 1252, as the files store them;
// wx wants Unicode. Conversion goes through our own table: wx's own converter gives up on a whole
// text when one byte has no character (0x81, 0x8D, 0x8F, 0x90, 0x9D), and those bytes here map to
// the control characters of the same number, so every byte survives the round trip.
#pragma once

#include <string>
#include <string_view>

#include <wx/string.h>

// cp1252 bytes -> wx text.
wxString GWx_ToWx(std::string_view text);
// wx text -> cp1252 bytes; a character the code page lacks becomes '?'.
std::string GWx_FromWx(const wxString& text);
// UTF-8 bytes <-> cp1252 bytes (for the test channel).
std::string GWx_Cp1252ToUtf8(std::string_view text);
std::string GWx_Utf8ToCp1252(std::string_view text);

// File names at the wx edge. A path is kept as the bytes the file system names the file by (UTF-8
// here) and goes to disk as they are, so a folder named in any script opens; converting it to the
// code page would name a file that does not exist, or lose letters the code page lacks. A path the
// program made from its own texts (a name proposed from a title) is shown from cp1252 when its
// bytes are no UTF-8.
std::string GWx_PathFromWx(const wxString& path);
wxString GWx_PathToWx(std::string_view path);

// The clipboard's text as cp1252 bytes. *have is false when the clipboard holds no text or cannot
// be opened (nothing to paste); the result is false only when text was offered but not handed over.
bool GWx_ReadClipboardText(std::string* text, bool* have);

class wxTextCtrl;
// Keeps an edit to at most `limit` characters (one byte each in the program's code page). A
// multi-line edit on GTK has no length limit of its own (asking it for one is a toolkit
// assertion), so a longer text is cut back as it is typed or pasted.
void GWx_LimitText(wxTextCtrl* edit, unsigned long limit);
