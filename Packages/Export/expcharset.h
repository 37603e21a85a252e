// The code pages and number symbols of exported and imported text.
//
// Files for other programs are written in one code page: "OEM" is code page 437 and "ANSI" code
// page 1252, the program's own (Ctrans). The user's preference SaveAsCharset chooses (OEM unless
// it begins with "A"). The list separator and the decimal symbol come from the program's settings
// ([Intl] sList and sDecimal, defaults "," and "."), never from the process locale.
#pragma once

#include <cstdint>
#include <string>

#include "Log/status.h"

enum class GExportCharset { Oem, Ansi };

// The preferred code page of exported text.
GExportCharset GExport_PreferredCharset();
// The language-driver byte (offset 29) of a dBASE header for the code page: 0x01 code page 437,
// 0x03 code page 1252. Readers that honour it decode the texts right; the others pass it over.
std::uint8_t GExport_DbfLanguageDriver(GExportCharset charset);
// Converts a text of the program (ANSI) to the code page, in place.
void GExport_Encode(std::string* text, GExportCharset charset);
// Converts a text read in the code page to the program's (ANSI), in place.
void GExport_Decode(std::string* text, GExportCharset charset);
// The settings' list separator and decimal symbol; 5000 when a setting is not one character.
[[nodiscard]] Status GExport_ListSeparator(char* out);
[[nodiscard]] Status GExport_DecimalSymbol(char* out);
