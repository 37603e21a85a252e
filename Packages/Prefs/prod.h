// The settings of the running edition of the program.
//
// A GProductSettings names one section of mvxt5.ini: the section that belongs to the edition that
// runs. The program keeps one such name for its whole run; the start step sets it (the
// settings-section option of the command line, else text 19 of the language bundle) through
// SetSection and MakeCurrent, and every other user takes it with LoadCurrent. The cell-information
// keys and the print settings (Prefs/prefs.h) live in that section.
//
// The constructor makes an empty name; when that fails the failure is traced and every operation
// of the object answers 5000.
#pragma once

#include <string>
#include <string_view>

#include "Log/status.h"

class GProductSettings {
 public:
  GProductSettings();
  virtual ~GProductSettings();
  GProductSettings(const GProductSettings&) = delete;
  GProductSettings& operator=(const GProductSettings&) = delete;

  [[nodiscard]] Status SetSection(std::string_view name);
  [[nodiscard]] Status GetSection(std::string* out) const;
  // This object takes other's section name (5000 when either has none).
  [[nodiscard]] Status CopyFrom(const GProductSettings& other);
  // The program's instance takes this object's section name.
  [[nodiscard]] Status MakeCurrent() const;
  // This object takes the section name of the program's instance.
  [[nodiscard]] Status LoadCurrent();
  // CellInfo of the section: found false (out untouched) when the key is missing or empty.
  [[nodiscard]] Status GetCellInfo(std::string* out, bool* found) const;
  // CellInfoUserData of the section; the empty text when missing.
  [[nodiscard]] Status GetCellInfoUserData(std::string* out) const;

 private:
  std::string* section_ = nullptr;
};
