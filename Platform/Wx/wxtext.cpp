#include "Wx/wxtext.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <array>
#include <cstdint>

namespace {

// Code points of bytes 0x80..0x9F; the five bytes without a character keep their own number.
constexpr std::array<std::uint16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t ToCodePoint(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F) return kHigh[c - 0x80];
  return c;
}

char FromCodePoint(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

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
  for (unsigned char c : text) out += wxUniChar(static_cast<unsigned>(ToCodePoint(c)));
  return out;
}

std::string GWx_FromWx(const wxString& text) {
  std::string out;
  out.reserve(text.length());
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    out.push_back(FromCodePoint(static_cast<char32_t>((*it).GetValue())));
  }
  return out;
}

std::string GWx_Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) AppendUtf8(&out, ToCodePoint(c));
  return out;
}

std::string GWx_PathFromWx(const wxString& path) { return std::string(path.utf8_str()); }

wxString GWx_PathToWx(std::string_view path) {
  // wx gives an empty text for bytes that are no UTF-8.
  const wxString utf8 = wxString::FromUTF8(path.data(), path.size());
  return utf8.empty() && !path.empty() ? GWx_ToWx(path) : utf8;
}

std::string GWx_Utf8ToCp1252(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    char32_t cp = 0;
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      out.push_back('?');
      ++i;
      continue;
    }
    if (i + len > text.size()) {
      out.push_back('?');
      break;
    }
    bool ok = true;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    out.push_back(ok ? FromCodePoint(cp) : '?');
    i += ok ? len : 1;
  }
  return out;
}

bool GWx_ReadClipboardText(std::string* text, bool* have) {
  *have = false;
  text->clear();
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
  wxTheClipboard->Close();
  return ok;
}

void GWx_LimitText(wxTextCtrl* edit, unsigned long limit) {
  if (edit == nullptr) return;
  if (!edit->IsMultiLine()) {
    edit->SetMaxLength(limit);
    return;
  }
  edit->Bind(wxEVT_TEXT, [edit, limit](wxCommandEvent& event) {
    const wxString value = edit->GetValue();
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
