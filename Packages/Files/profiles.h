// Dimension profiles of a view: a named, saved choice of a dimension's items (Dprof/dprof.h) kept
// in the profile file of the dimension's name (Dprofl/dprofl.h), which the section [Profiles] of
// the settings file names. The commands save the view's items as a profile (31420), apply a
// profile to the view (31419) and make a profile from a list of codes (31119). What they ask the
// user goes through GProfileUi: the windows answer in the program, tests script the answers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Dprof/dprof.h"
#include "Lang/lang.h"
#include "Log/status.h"

class GViewModel;

inline constexpr std::int32_t PROFILE_MAX_CODES = 5000;
inline constexpr TextId PROFILE_TEXT_NO_KNOWN_CODE{153};
inline constexpr TextId PROFILE_TEXT_FILE_IN_USE{389};
inline constexpr TextId PROFILE_TEXT_REPLACE{842};
inline constexpr TextId PROFILE_TEXT_TOO_MANY_ITEMS{843};
inline constexpr TextId PROFILE_TEXT_TOO_MANY_CODES{1038};
inline constexpr TextId PROFILE_TEXT_SAVED{880};
inline constexpr TextId PROFILE_TEXT_NO_CODE_LIST{782};
inline constexpr Status PROFILE_LOCKED = 5017;

class GProfileUi {
 public:
  virtual ~GProfileUi() = default;
  // Names a profile of the dimension (the texts typed before come in): 0 after OK, 2 cancelled.
  [[nodiscard]] virtual Status NameProfile(const std::string& dimension, std::string* name,
                                           std::string* description) = 0;
  // Another place for a new profile file: 0 with the path, 2 cancelled.
  [[nodiscard]] virtual Status ChooseProfileFile(std::string* path) = 0;
  // The profiles of the file chosen into profile, with the way to apply them (0 show only those
  // items, 1 select them); cancelled when the user cancelled.
  [[nodiscard]] virtual Status ChooseProfiles(const std::string& path, LanguageNumber language, GDimProfile* profile,
                                              int* mode, bool* cancelled) = 0;
};

// A profile read from a plain list of codes, one per line.
class GDimProfileImport : public GDimProfile {
 public:
  // Reads the whole file and adds its lines as codes (a read before is dropped).
  [[nodiscard]] Status ReadCodeFile(const std::string& path);
  // Splits the text read at line feeds, drops carriage returns, and adds the lines as codes: an
  // empty line between two line feeds is a code, the text after the last line feed only when it
  // is not empty.
  [[nodiscard]] Status AddCodesFromBuffer();
  void SetBuffer(std::string text) { buffer_ = std::move(text); }
  // The name the profile's file is filed under (the definition dialog's file name).
  [[nodiscard]] Status SetFilePath(const std::string& name);
  [[nodiscard]] Status GetFilePath(std::string* name) const;

 private:
  std::string buffer_;
  std::string fileName_;
};

// The profile file of a dimension name (its [Profiles] entry inside the settings folder, else a
// new name there).
[[nodiscard]] Status GMarvix_ProfilePathOf(const std::string& dimension, std::string* path);
// Creates the profile file of the dimension empty with its dimension name and registers it in
// [Profiles]; a path that cannot be written is asked for again (2 when cancelled).
[[nodiscard]] Status GMarvix_CreateProfileFile(const std::string& dimension, std::string* path, GProfileUi* ui);
// Command 31420: the selected (or visible) items of the current dimension become a named profile.
[[nodiscard]] Status GMarvix_SaveProfile(GViewModel* model, GProfileUi* ui);
// Command 31419: a profile of the current dimension's file shows only its items (mode 0) or
// selects them (mode 1).
[[nodiscard]] Status GMarvix_ApplyProfile(GViewModel* model, GProfileUi* ui);
bool GMarvix_ApplyProfileEnabled(GViewModel* model);
// Command 31119 after its dialog: the profile's codes from the code list at path are stored in the
// profile file of the profile's dimension (more than 5000 codes: text 1038, nothing written).
[[nodiscard]] Status GMarvix_ProfileFromCodeList(GDimProfileImport* profile, const std::string& codeList,
                                                 GProfileUi* ui);
