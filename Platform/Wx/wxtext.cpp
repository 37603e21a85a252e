/*
 * Converts between the program's cp1252 bytes and wx's Unicode text one byte or character at a
 * time through the GStr code-page table, and converts cp1252 to and from UTF-8. Paths pass as
 * UTF-8 and are read as cp1252 only when their bytes are not UTF-8. The clipboard is opened, read
 * and closed within one call.
 */
#include "Wx/wxtext.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cstdint>

#include "Str/str.h"

namespace {

// Writes one to three bytes, so it serves code points below 0x10000; e.g. 0xE9 gives 0xC3 0xA9.
void AppendUtf8(std::string* out, char32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

wxString GWx_ToWx(std::string_view text) {
  wxString out;
  out.reserve(text.size());
  for (unsigned char c : text) out += wxUniChar(static_cast<unsigned>(GStr_Cp1252CodePoint(c)));
  return out;
}

std::string GWx_FromWx(const wxString& text) {
  std::string out;
  out.reserve(text.length());
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    out.push_back(GStr_Cp1252Byte(static_cast<char32_t>((*it).GetValue())));
  }
  return out;
}

std::string GWx_Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) AppendUtf8(&out, GStr_Cp1252CodePoint(c));
  return out;
}

std::string GWx_PathFromWx(const wxString& path) { return std::string(path.utf8_str()); }

wxString GWx_PathToWx(std::string_view path) {
  // wx gives an empty text for bytes that are no UTF-8.
  const wxString utf8 = wxString::FromUTF8(path.data(), path.size());
  // An empty result from non-empty bytes marks them as no UTF-8; an empty path stays empty.
  return utf8.empty() && !path.empty() ? GWx_ToWx(path) : utf8;
}

std::string GWx_Utf8ToCp1252(std::string_view text) {
  std::string out;
  (void)GStr_Utf8ToCp1252(text, &out);
  return out;
}

bool GWx_ReadClipboardText(std::string* text, bool* have) {
  *have = false;
  text->clear();
  // A clipboard that cannot be opened counts as nothing to paste, not as a failure.
  if (!wxTheClipboard->Open()) return true;
  bool ok = true;
  if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)) {
    wxTextDataObject data;
    ok = wxTheClipboard->GetData(data);
    if (ok) {
      *text = GWx_FromWx(data.GetText());
      *have = true;
    }
  }
  // Reached after every successful Open, also when GetData fails.
  wxTheClipboard->Close();
  return ok;
}

void GWx_LimitText(wxTextCtrl* edit, unsigned long limit) {
  if (edit == nullptr) return;
  // A one-line edit enforces the limit itself.
  if (!edit->IsMultiLine()) {
    edit->SetMaxLength(limit);
    return;
  }
  edit->Bind(wxEVT_TEXT, [edit, limit](wxCommandEvent& event) {
    const wxString value = edit->GetValue();
    // With limit 5, pasting "abcdefg" rings, keeps "abcde" and puts the caret at the end.
    if (value.length() <= limit) {
      event.Skip();
      return;
    }
    // The cut text raises its own change event, so every listener sees the text that stays.
    wxBell();
    edit->SetValue(value.Left(limit));
    edit->SetInsertionPointEnd();
  });
}
