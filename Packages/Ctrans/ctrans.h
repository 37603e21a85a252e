// Translation of texts between the OEM code page (437) of data files and the ANSI code page (1252)
// that the program holds its texts in. The two 256-byte tables are fixed: where a character of one
// page has no equal in the other, they give a look-alike (box-drawing characters become '+', '-'
// or the broken bar), so a round trip is not always the identity.
#pragma once

#include <string>
#include <string_view>

#include "Log/status.h"

inline constexpr int GCTRANS_ANSI = 0;
inline constexpr int GCTRANS_OEM = 1;

// from 1 to 0 translates OEM to ANSI in place, from 0 to 1 ANSI to OEM; equal sets leave the text
// unchanged; any other pair gives 5012.
[[nodiscard]] Status TranslateCharset(std::string* text, int from, int to);
// The source translated into target (same length).
[[nodiscard]] Status GCtrans_OemToAnsi(std::string_view source, std::string* target);
[[nodiscard]] Status GCtrans_AnsiToOem(std::string_view source, std::string* target);
// One byte through each table.
unsigned char GCtrans_OemToAnsiByte(unsigned char c);
unsigned char GCtrans_AnsiToOemByte(unsigned char c);
