/*
 * Implements the dimension-profile commands declared in profiles.h: saving the current dimension's
 * selected items as a named profile, applying a chosen profile to the view, and turning a file of
 * codes into a stored profile. Each command finds the current dimension through the view model and
 * locates its profile file through GMarvix_ProfilePathOf. It creates and registers that file with
 * GMarvix_CreateProfileFile when the file is missing. Questions go through GProfileUi. Save and
 * code-list import write a whole profile into the file, and apply reads one back through
 * ChooseProfiles and shows or selects the matching items.
 */
#include "Files/profiles.h"

#include <algorithm>

#include "Dprofl/dprofl.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Posix/profile.h"
#include "Prefs/prefs.h"
#include "Util/strlist.h"

namespace {

// Settings-file section whose keys are dimension names and whose values are the paths of their
// profile files; creating a file writes the key and Unregister removes it.
constexpr const char* kProfilesSection = "Profiles";

// Enumeration callback: context must point to a std::vector<std::string>, and the stop flag is
// never set, so every code is collected.
Status CollectCode(const std::string& code, void* context, bool*) {
  static_cast<std::vector<std::string>*>(context)->push_back(code);
  return STATUS_OK;
}

// Same as CollectCode for date enumeration; context must point to a std::vector<JulianDay>.
Status CollectDate(JulianDay date, void* context, bool*) {
  static_cast<std::vector<JulianDay>*>(context)->push_back(date);
  return STATUS_OK;
}

// Fails with a traced STATUS_FAILURE when the view has no current dimension or reports a negative
// index, so callers never pass an invalid index on.
Status CurrentDimension(GViewModel* model, std::int32_t* d, std::string* name) {
  bool has = false;
  GLOG_CHECK(model->GetCurrentDimensionIfAny(d, &has));
  if (!has || *d < 0) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(model->GetDimensionName(*d, name));
  return STATUS_OK;
}

// Forgets a profile file the command made: the file and its [Profiles] entry.
void Unregister(const std::string& dimension, const std::string& path) {
  (void)GNfile_Delete(path);
  if (GPosix_WritePrivateProfileString(kProfilesSection, dimension.c_str(), nullptr, GPREFS_FILE) != STATUS_OK)
    (void)GLOG_TRACE(STATUS_FAILURE);
}

}  // namespace

Status GDimProfileImport::SetFilePath(const std::string& name) {
  // A name longer than GDPROF_MAX_NAME is rejected and fileName_ keeps its previous value.
  if (name.size() > GDPROF_MAX_NAME) return GLOG_TRACE(STATUS_DPROF_TOO_LONG);
  fileName_ = name;
  return STATUS_OK;
}

Status GDimProfileImport::GetFilePath(std::string* name) const {
  *name = fileName_;
  return STATUS_OK;
}

Status GDimProfileImport::ReadCodeFile(const std::string& path) {
  // Cleared first, so a failed read leaves an empty buffer rather than the text of an earlier
  // file.
  buffer_.clear();
  std::unique_ptr<char[]> data;
  std::int32_t size = 0;
  GLOG_CHECK(GUtil_ReadFile(path, &data, &size));
  try {
    buffer_.assign(data.get(), static_cast<std::size_t>(size));
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(AddCodesFromBuffer());
  return STATUS_OK;
}

Status GDimProfileImport::AddCodesFromBuffer() {
  std::vector<std::string> codes;
  try {
    std::string line;
    // Example: "A\r\nB\n\nC" yields "A", "B", "" and "C", while "A\n" yields only "A", because the
    // tail after the last line feed is kept only when it is not empty.
    for (const char c : buffer_) {
      if (c == '\n') {
        codes.push_back(line);
        line.clear();
      } else if (c != '\r') {
        line.push_back(c);
      }
    }
    if (!line.empty()) codes.push_back(line);
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(AddCodes(codes));
  return STATUS_OK;
}

Status GMarvix_ProfilePathOf(const std::string& dimension, std::string* path) {
  GLOG_CHECK(GPrefs_GetProfilePath(dimension, path));
  return STATUS_OK;
}

Status GMarvix_CreateProfileFile(const std::string& dimension, std::string* path, GProfileUi* ui) {
  if (path == nullptr || ui == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  bool canWrite = false;
  // If the path cannot be written, the user picks another location, and *path is replaced so
  // callers go on with the chosen file.
  GLOG_CHECK(GNfile_CanWrite(*path, &canWrite));
  if (!canWrite) {
    const Status st = ui->ChooseProfileFile(path);
    // A cancel is passed back untraced so callers can tell it apart from an error.
    if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  }
  {
    GDimProfileFile file;
    GLOG_CHECK(file.CreateNew(*path));
    GLOG_CHECK(file.WriteDimensionName(dimension));
    GLOG_CHECK(file.Close());
  }
  if (GPosix_WritePrivateProfileString(kProfilesSection, dimension.c_str(), path->c_str(), GPREFS_FILE) != STATUS_OK)
    return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

Status GMarvix_SaveProfile(GViewModel* model, GProfileUi* ui) {
  if (model == nullptr || ui == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t d = -1;
  std::string dimension;
  GLOG_CHECK(CurrentDimension(model, &d, &dimension));
  std::int32_t n = 0;
  GLOG_CHECK(model->GetSelectedItemCount(d, &n));
  // At most 5000 selected items are accepted: 5000 passes and 5001 gets the too-many-items warning
  // before anything is created.
  if (n > PROFILE_MAX_CODES) return GLangm_WarnWithNumber(PROFILE_TEXT_TOO_MANY_ITEMS, PROFILE_MAX_CODES, 1);
  LanguageNumber language = 0;
  GLOG_CHECK(model->GetCurrentLanguage(&language));
  GDimProfile profile;
  GLOG_CHECK(profile.SetDimensionName(dimension));
  std::string path;
  GLOG_CHECK(GMarvix_ProfilePathOf(dimension, &path));
  bool existed = false;
  GLOG_CHECK(GNfile_Exists(path, &existed));
  // The file is created only when missing, and existed remembers this so that a later failure can
  // remove only a file this command made.
  if (!existed) {
    // The path may change here if the default location is not writable, so the later Unregister
    // uses the path actually created.
    const Status st = GMarvix_CreateProfileFile(dimension, &path, ui);
    if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  }
  std::vector<std::string> codes;
  bool stop = false;
  Status st = model->ForEachSelectedItemCode(d, CollectCode, &codes, &stop);
  if (st == STATUS_OK) st = profile.AddCodes(codes);

  // From here on a failure or a cancel removes a file this command made.
  GDimProfileFile file;
  if (st == STATUS_OK) {
    st = file.OpenForWriting(path);
    // A locked file is reported to the user with its path instead of being passed back as the raw
    // lock status.
    if (st == PROFILE_LOCKED) st = GLangm_WarnWithText(PROFILE_TEXT_FILE_IN_USE, path.c_str(), 1);
  }
  std::string name, description;
  // The loop asks for a name again while the name already exists in the file and the user answers
  // no to replacing it. It ends on a new name, on a yes, on a cancel, or on any failing call.
  while (st == STATUS_OK) {
    st = ui->NameProfile(dimension, &name, &description);
    if (st != STATUS_OK) break;
    bool found = false;
    st = file.FindSection(name, &found);
    if (st != STATUS_OK || !found) break;
    int answer = GLANGM_ANSWER_NO;
    st = GLangm_Question(GLANGM_ASK_YES_NO, &answer, PROFILE_TEXT_REPLACE, name);
    if (st == STATUS_OK && answer == GLANGM_ANSWER_YES) break;
  }
  if (st == STATUS_OK) st = profile.SetDescription(description, language);
  if (st == STATUS_OK) st = profile.SetName(name);
  if (st == STATUS_OK) st = file.WriteProfile(profile);
  bool open = false;
  // The file is closed whenever it is open, even after an earlier failure; a close error replaces
  // the status only when everything before it succeeded.
  if (file.IsOpen(&open) == STATUS_OK && open) {
    const Status closed = file.Close();
    if (st == STATUS_OK) st = closed;
  }
  if (st != STATUS_OK && !existed) Unregister(dimension, path);
  return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
}

// Used as the enable rule of command 31419: any failing query gives false, and the command is
// enabled only when the current dimension's profile file exists.
bool GMarvix_ApplyProfileEnabled(GViewModel* model) {
  std::int32_t d = -1;
  std::string dimension, path;
  bool exists = false;
  if (model == nullptr) return false;
  bool has = false;
  if (model->GetCurrentDimensionIfAny(&d, &has) != STATUS_OK || !has || d < 0) return false;
  if (model->GetDimensionName(d, &dimension) != STATUS_OK) return false;
  return GMarvix_ProfilePathOf(dimension, &path) == STATUS_OK && GNfile_Exists(path, &exists) == STATUS_OK && exists;
}

Status GMarvix_ApplyProfile(GViewModel* model, GProfileUi* ui) {
  if (model == nullptr || ui == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t d = -1;
  std::string dimension;
  GLOG_CHECK(CurrentDimension(model, &d, &dimension));
  LanguageNumber language = 0;
  GLOG_CHECK(model->GetCurrentLanguage(&language));
  std::string path;
  GLOG_CHECK(GMarvix_ProfilePathOf(dimension, &path));
  GDimProfile profile;
  int mode = 0;
  bool cancelled = false;
  GLOG_CHECK(ui->ChooseProfiles(path, language, &profile, &mode, &cancelled));
  if (cancelled) return STATUS_CANCELLED;
  // A mode other than 0 or 1 ends the command without touching the view.
  if (mode != 0 && mode != 1) return STATUS_OK;
  std::vector<std::string> codes;
  bool stop = false;
  GLOG_CHECK(profile.ForEachCode(CollectCode, &codes, &stop));
  if (mode == 0) GLOG_CHECK(model->ClearSelection(d));
  // Some code must name an item; a failing test (a period of another periodicity) counts as none.
  bool known = false;
  // The search stops at the first code that names an item. An empty profile leaves known false and
  // shows the no-known-code message.
  for (const std::string& code : codes) {
    if (model->HasItemWithCode(d, code, &known) != STATUS_OK) {
      known = false;
      break;
    }
    if (known) break;
  }
  if (!known) return GLangm_MessageBoxCancel(0, PROFILE_TEXT_NO_KNOWN_CODE);
  std::int32_t type = 0;
  GLOG_CHECK(model->GetDimensionType(d, &type));
  // Mode 0 hides everything and then shows the profile's items; mode 1 keeps every item visible,
  // clears the selection and selects the profile's items.
  if (mode == 0) {
    GLOG_CHECK(model->HideAllItems(d));
  } else {
    GLOG_CHECK(model->ShowAllItems(d));
    GLOG_CHECK(model->ClearSelection(d));
  }
  if (type == ORBIS_DIM_TIME_SERIES) {
    // A time series' codes are dates of the view's periodicity: the item of each date shows.
    std::int32_t periodicity = 0;
    GLOG_CHECK(model->GetTimeSeriesPeriodicity(&periodicity));
    std::vector<JulianDay> dates;
    GLOG_CHECK(profile.ForEachCodeDate(static_cast<Periodicity>(periodicity), CollectDate, &dates, &stop));
    for (const JulianDay date : dates) {
      bool found = false;
      if (mode == 0) {
        GLOG_CHECK(model->ShowItemByDate(d, static_cast<std::int32_t>(date), &found));
      } else {
        GLOG_CHECK(model->SelectItemByDate(d, static_cast<std::int32_t>(date), &found));
      }
    }
    return STATUS_OK;
  }
  // Codes with no matching item are skipped: the found flag is not checked.
  for (const std::string& code : codes) {
    bool found = false;
    if (mode == 0) {
      GLOG_CHECK(model->ShowItemByCode(d, code, &found));
    } else {
      GLOG_CHECK(model->SelectItemByCode(d, code, &found));
    }
  }
  return STATUS_OK;
}

Status GMarvix_ProfileFromCodeList(GDimProfileImport* profile, const std::string& codeList, GProfileUi* ui) {
  if (profile == nullptr || ui == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string fileName, dimension;
  GLOG_CHECK(profile->GetFilePath(&fileName));
  GLOG_CHECK(profile->GetDimensionName(&dimension));
  std::string path;
  // The path is looked up by the profile's file name, while a newly created file is registered
  // under its dimension name.
  GLOG_CHECK(GMarvix_ProfilePathOf(fileName, &path));
  bool exists = false;
  GLOG_CHECK(GNfile_Exists(path, &exists));
  if (!exists) {
    const Status st = GMarvix_CreateProfileFile(dimension, &path, ui);
    if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  }
  Status st = profile->ReadCodeFile(codeList);
  if (st == 5026) return GLangm_WarnWithText(PROFILE_TEXT_NO_CODE_LIST, codeList.c_str(), 1);
  GLOG_CHECK(st);
  std::int32_t count = 0;
  GLOG_CHECK(profile->GetCodeCount(&count));
  // The code count is checked after reading the list. Over 5000 codes shows the warning and writes
  // no profile, though a file created just before stays.
  if (count > PROFILE_MAX_CODES) return GLangm_WarnWithNumber(PROFILE_TEXT_TOO_MANY_CODES, PROFILE_MAX_CODES, 1);
  GDimProfileFile file;
  GLOG_CHECK(file.OpenForWriting(path));
  st = file.WriteProfile(*profile);
  // Close always runs after the write; a write error takes precedence over a close error.
  const Status closed = file.Close();
  if (st == STATUS_OK) st = closed;
  GLOG_CHECK(st);
  GLOG_CHECK(GLangm_MessageBox(0, PROFILE_TEXT_SAVED));
  return STATUS_OK;
}
