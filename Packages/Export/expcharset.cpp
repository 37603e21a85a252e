/*
 * Chooses the export code page from the program preferences and converts texts to and from it byte
 * by byte through the Ctrans tables. The list separator and decimal symbol come from the
 * environment module's settings.
 */
#include "Export/expcharset.h"

#include "Ctrans/ctrans.h"
#include "Env/env.h"
#include "Log/log.h"
#include "Prefs/prefs.h"

GExportCharset GExport_PreferredCharset() {
  return GPrefs_GetProgramPreferences().saveAsCharset == GPREFS_CHARSET_OEM ? GExportCharset::Oem
                                                                             : GExportCharset::Ansi;
}

std::uint8_t GExport_DbfLanguageDriver(GExportCharset charset) {
  // Oem gives the header byte 0x01, and every other code page 0x03.
  return charset == GExportCharset::Oem ? 0x01 : 0x03;
}

void GExport_Encode(std::string* text, GExportCharset charset) {
  // The program's texts are already ANSI, so only OEM needs converting.
  if (charset != GExportCharset::Oem) return;
  for (char& c : *text) c = static_cast<char>(GCtrans_AnsiToOemByte(static_cast<unsigned char>(c)));
}

void GExport_Decode(std::string* text, GExportCharset charset) {
  if (charset != GExportCharset::Oem) return;
  for (char& c : *text) c = static_cast<char>(GCtrans_OemToAnsiByte(static_cast<unsigned char>(c)));
}

Status GExport_ListSeparator(char* out) {
  // A failure from the settings, such as a value that is not one character, is passed up traced.
  GLOG_CHECK(GEnv_GetListSeparator(out));
  return STATUS_OK;
}

Status GExport_DecimalSymbol(char* out) {
  GLOG_CHECK(GEnv_GetDecimalSymbol(out));
  return STATUS_OK;
}
