// The extract subset: the definition copied without the fields not chosen, the selection, the
// field data files rewritten through the transform engine's code and number streams, the notes.
#include "Bld/bldsubset.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>

#include "Bld/bld.h"
#include "Bld/recbld.h"
#include "Blddef/blddef.h"
#include "Const/const.h"
#include "Env/env.h"
#include "Fnutil/fnkind.h"
#include "Langm/langm.h"
#include "Langm/textin.h"
#include "Lngdat/lngdat.h"
#include "Log/filemsg.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbistable.h"
#include "Orbisu/orbisu.h"
#include "Lang/lang.h"
#include "Ldqxx/ldqxx.h"
#include "Qeval/qeval.h"
#include "Srcfld/srcfld.h"
#include "Util/strlist.h"
#include "callbk.h"

namespace {

constexpr FileKind kFieldDataKind = 2;
constexpr FileKind kDefinitionKind = 3;
constexpr std::uint32_t kAuthorText = 1;

void Keep(Status* first, Status st) {
  if (*first == STATUS_OK && st != STATUS_OK) *first = st;
}

std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

GBldSubsetStopHook& StopHook() {
  static GBldSubsetStopHook hook;
  return hook;
}

// Removes a file of this save's own making, with the rollback journal the engine may have left
// beside it (a commit that met a full disk).
void DropFile(const std::string& path) {
  (void)::unlink(path.c_str());
  (void)::unlink((path + "-journal").c_str());
  (void)::unlink((path + "-journal.new").c_str());
}

bool EndsWithNoCase(std::string_view name, std::string_view tail) {
  if (name.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = name[name.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

// A journal of a subset save: "<target>.qxx." and the six characters of a temporary name.
bool IsJournalName(std::string_view name) {
  constexpr std::size_t kSuffix = 7;
  return name.size() > kSuffix + 4 && EndsWithNoCase(name.substr(0, name.size() - kSuffix), ".qxx") &&
         GNfile_IsTempBeside(name, name.substr(0, name.size() - kSuffix));
}

// Left by a save that stopped: a plain file that nobody holds a lock on and that has not changed
// for a while (a running save holds its journals locked).
bool IsStale(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat sb {};
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  const bool stale = ::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) &&
                     std::time(nullptr) - sb.st_mtime >= GNFILE_STALE_SECONDS &&
                     ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_UNLCK;
  ::close(fd);
  return stale;
}

// A journal beside the target ("<target>.XXXXXX"), held locked from its making until it is put in
// the target's place or dropped.
class Journal {
 public:
  Journal() = default;
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  ~Journal() { Close(); }

  const std::string& Path() const { return path_; }
  bool Made() const { return !path_.empty(); }
  Status Make(const std::string& target) {
    GLOG_CHECK(GNfile_MakeTempBeside(target, &path_, &fd_));
    return STATUS_OK;
  }
  // Holds the whole text, durably.
  Status Write(const char* data, std::size_t size) {
    if (::ftruncate(fd_, 0) != 0) return GNfile_ErrnoToStatus(errno);
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return GNfile_ErrnoToStatus(errno);
      done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd_) != 0) return GNfile_ErrnoToStatus(errno);
    return STATUS_OK;
  }
  // Renamed over the target, with the target's permissions; the journal is then gone.
  Status PutInPlaceOf(const std::string& target) {
    GNfile_TakeTargetMode(path_, target);
    GLOG_CHECK(GNfile_Rename(path_, target));
    path_.clear();
    Close();
    return STATUS_OK;
  }
  void Drop() {
    if (!path_.empty()) (void)::unlink(path_.c_str());
    path_.clear();
    Close();
  }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string path_;
  int fd_ = -1;
};

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}

// Removes the field data files in the folder that carry the identity, except those in keep, when
// no extract definition in the folder (a journal aside) carries it: an extract whose definition is
// gone from its folder. A file that cannot be looked at or removed stays.
void RemoveFieldFilesOf(const std::string& folder, std::int32_t serial, std::int32_t process,
                        const std::vector<std::string>& keep) {
  if (serial < 0 || process < 0) return;
  const std::vector<std::string> names = NamesIn(folder);
  for (const std::string& name : names) {
    if (!EndsWithNoCase(name, ".qxx") || IsJournalName(name)) continue;
    bool isExtract = false;
    std::int32_t s = -1, p = -1;
    if (GLdqxx_ReadIdentity(folder + "/" + name, &isExtract, &s, &p) == STATUS_OK && isExtract && s == serial &&
        p == process)
      return;
  }
  GBuildDefinition owner;
  owner.SetExtractIds(serial, process);
  for (const std::string& name : names) {
    if (!EndsWithNoCase(name, ".qxd") || GNfile_IsTempName(name, "~qx", "qxd")) continue;
    const std::string path = folder + "/" + name;
    bool kept = false;
    for (const std::string& file : keep) {
      if (GNfile_IsSameFile(path, file, &kept) == STATUS_OK && kept) break;
    }
    bool belongs = false;
    if (!kept && GLdqxx_IsFieldDataFileOf(owner, path, &belongs) == STATUS_OK && belongs) (void)GNfile_Delete(path);
  }
}

// The identity of a new extract: the clock in seconds, kept above the last one given here so two
// subsets of one second differ.
void NewIdentity(std::int32_t* serial, std::int32_t* process) {
  static std::int32_t last = 0;
  std::int32_t now = static_cast<std::int32_t>(std::time(nullptr));
  if (now <= last) now = last + 1;
  last = now;
  *serial = now;
  int pid = 0;
  if (GEnv_GetProcessId(&pid) != STATUS_OK) pid = 0;
  *process = std::abs(pid);
}

// A notes text longer than the room keeps its first room - 3 characters and "...".
void CutNotes(std::string* text, bool* cut) {
  if (text->size() <= GBLD_NOTES_ROOM) return;
  text->resize(GBLD_NOTES_ROOM - 3);
  text->append("...");
  *cut = true;
}

// The query's description: CR LF first, each line followed by CR LF, stopping past the room.
class NotesSink : public LineSink {
 public:
  std::string text = "\r\n";
  Status WriteLine(const std::string& line, bool* stop) override {
    text += line;
    text += "\r\n";
    if (text.size() > GBLD_NOTES_ROOM) *stop = true;
    return STATUS_OK;
  }
};

// In the language, or in English when the bundles give that language no texts.
Status DescribeQuery(const GBuildDefinition& definition, LanguageNumber language, std::string* out) {
  NotesSink sink;
  if (GConst_DescribeQuery(definition, language, &sink) != STATUS_OK) {
    sink.text = "\r\n";
    GLOG_CHECK(GConst_DescribeQuery(definition, GLANG_ENGLISH, &sink));
  }
  *out = std::move(sink.text);
  return STATUS_OK;
}

class SubsetPhases : public GJobPhases {
 public:
  Status Init(GJobStatusBase* job, std::int32_t fields) {
    if (initialised_) return GLOG_TRACE(STATUS_FAILURE);
    Status st = GJobPhases::Init(job, static_cast<unsigned>(fields + 1));
    if (st == STATUS_OK) st = AddPhase(1, &selection_);
    for (std::int32_t i = 0; i < fields && st == STATUS_OK; ++i) {
      int id = 0;
      st = AddPhase(1, &id);
      fieldPhases_.push_back(id);
    }
    if (st != STATUS_OK) {
      fieldPhases_.clear();
      (void)Clear();
      return GLOG_TRACE(st);
    }
    initialised_ = true;
    return STATUS_OK;
  }
  Status StartSelectionPhase() {
    if (!initialised_) return GLOG_TRACE(STATUS_FAILURE);
    return StartPhase(selection_);
  }
  Status StartNextFieldPhase() {
    if (!initialised_ || next_ >= fieldPhases_.size()) return GLOG_TRACE(STATUS_FAILURE);
    return StartPhase(fieldPhases_[next_++]);
  }

 private:
  bool initialised_ = false;
  int selection_ = -1;
  std::vector<int> fieldPhases_;
  std::size_t next_ = 0;
};

// The records of the source field (all, or those the selection flags) in step with the selection.
struct SelectedRecords {
  bool useSelection = false;
  TableHandle selection = ORBIS_NO_TABLE;
  TableHandle source = ORBIS_NO_TABLE;
  std::int32_t given = 0;
  std::int32_t toWrite = 0;

  // Reads the next selected record with read(found); found false at the end or past toWrite.
  template <class Read>
  Status Next(bool* found, Read read) {
    *found = false;
    for (;;) {
      bool got = false;
      GLOG_CHECK(read(&got));
      if (!useSelection) {
        *found = got;
        break;
      }
      std::uint8_t flagFound = 0, flag = 0;
      GLOG_CHECK(GOrbis_TryReadExtractFlag(selection, &flagFound, &flag));
      if ((flagFound != 0) != got) return GLOG_TRACE(STATUS_FAILURE);  // files of other lengths
      if (!got) break;
      if (flag != 0) {
        *found = true;
        break;
      }
    }
    if (*found && given >= toWrite) *found = false;
    if (*found) ++given;
    return STATUS_OK;
  }
  Status RewindSelection(bool sourceEmpty) {
    given = 0;
    if (useSelection && !sourceEmpty) {
      std::uint8_t empty = 0;
      GLOG_CHECK(GOrbis_RewindExtractCodes(selection, &empty));
    }
    return STATUS_OK;
  }
};

class SelectedCodeStream : public CountingCodeStream {
 public:
  explicit SelectedCodeStream(SelectedRecords* records) : records_(records) {}

 protected:
  Status ReadCode(std::int32_t* code, bool* found) override {
    return records_->Next(found, [&](bool* got) {
      std::uint8_t f = 0;
      GLOG_CHECK(GOrbis_TryReadExtractCode(records_->source, &f, code));
      *got = f != 0;
      return STATUS_OK;
    });
  }
  Status RewindSource(bool* empty) override {
    std::uint8_t e = 0;
    GLOG_CHECK(GOrbis_RewindExtractCodes(records_->source, &e));
    *empty = e != 0;
    return records_->RewindSelection(*empty);
  }

 private:
  SelectedRecords* records_;
};

class SelectedNumberStream : public ExtractNumberSource {
 public:
  SelectedNumberStream(SelectedRecords* records, double unit) : records_(records), unit_(unit) {}
  Status Next(bool* found, bool* missing, double* value) override {
    return records_->Next(found, [&](bool* got) {
      std::uint8_t f = 0, below = 0;
      GLOG_CHECK(GOrbis_TryReadExtractNumber(records_->source, &f, value, &below));
      *got = f != 0;
      *missing = below != 0;
      return STATUS_OK;
    });
  }
  Status Scale(double* unit) override {
    *unit = unit_;
    return STATUS_OK;
  }
  Status Rewind(bool* empty) override {
    std::uint8_t e = 0;
    GLOG_CHECK(GOrbis_RewindExtractNumbers(records_->source, &e));
    *empty = e != 0;
    return records_->RewindSelection(*empty);
  }

 private:
  SelectedRecords* records_;
  double unit_;
};

// The item slots of dimension 0 that are in use.
class InUseItemSource : public GIndexSource {
 public:
  InUseItemSource(TableHandle table, std::int32_t slots) : table_(table), slots_(slots) {}
  Status Next(std::uint32_t* index, bool* end) override {
    *end = true;
    while (position_ < slots_) {
      std::uint8_t flag = 0;
      GLOG_CHECK(GOrbis_IsItemInUse(table_, 0, position_, &flag));
      ++position_;
      if (flag != 0) {
        *index = static_cast<std::uint32_t>(position_ - 1);
        *end = false;
        break;
      }
    }
    return STATUS_OK;
  }
  Status Restart() override {
    position_ = 0;
    return STATUS_OK;
  }

 private:
  TableHandle table_;
  std::int32_t slots_;
  std::int32_t position_ = 0;
};

Status ForEachTableLanguage(TableHandle table, std::vector<LanguageNumber>* out) {
  auto visit = [](LanguageNumber language, void* user, bool*) -> Status {
    static_cast<std::vector<LanguageNumber>*>(user)->push_back(language);
    return STATUS_OK;
  };
  bool stop = false;
  GLOG_CHECK(GOrbis_ForEachLanguage(table, visit, out, &stop));
  return STATUS_OK;
}

class ExtractSubset {
 public:
  ExtractSubset(GJobStatusBase* progress, GBuildDefinition* source, const std::string& path, bool useSelection)
      : progress_(progress), source_(source), path_(path), folder_(FolderOf(path)), useSelection_(useSelection) {}
  ~ExtractSubset() {
    if (newDefinition_) (void)newDefinition_->Clear();
  }

  Status Run(GSourceFieldList* fields, const std::vector<std::int32_t>& chosen, bool* notesCut) {
    NewIdentity(&serial_, &process_);
    GLOG_CHECK(source_->GetFilePath(&sourcePath_));
    // Written over its own source, the definition would be lost on any failure below.
    bool same = false;
    GLOG_CHECK(GNfile_IsSameFile(path_, sourcePath_, &same));
    if (same) return GLOG_TRACE(STATUS_NFILE_EXISTS);
    GBld_RemoveSubsetLeftovers(folder_);
    Status st = Point();
    if (st == STATUS_OK) st = CopyDefinition(fields, chosen);
    if (st == STATUS_OK) st = MakeSelection();
    if (st == STATUS_OK) st = WriteFields();
    Keep(&st, CloseSelection());
    if (st == STATUS_OK) st = FinishDefinition();
    if (st != STATUS_OK) {
      // Nothing has reached the target: what this call made goes, the journals last, so that a
      // stop in between leaves them to name the new files for the next save in the folder.
      DropNewFiles();
      DropJournals();
      return st;
    }
    *notesCut = notesCut_;
    return STATUS_OK;
  }

  // Whether the failure came from reading the source extract rather than from writing the new one.
  bool FailedReading() const { return failedReading_; }

 private:
  // A stop point for tests; the first failure it gives ends the save there.
  Status Point() {
    GBldSubsetStopHook& hook = StopHook();
    if (!hook) return STATUS_OK;
    const Status st = hook(point_++);
    return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  }

  void DropJournals() {
    final_.Drop();
    copy_.Drop();
  }

  void DropNewFiles() {
    for (const std::string& file : newFiles_) DropFile(file);
    newFiles_.clear();
  }

  // The copy of the source definition, without the fields not chosen. It is written into the
  // journal beside the target with the new extract's identity: from here on, a stop leaves a
  // journal that names the new identity, and the next save in the folder removes every field data
  // file that carries it. The source's own files carry the source's identity and are never touched.
  Status CopyDefinition(GSourceFieldList* fields, const std::vector<std::int32_t>& chosen) {
    try {
      newDefinition_ = std::make_unique<GBuildDefinition>();
    } catch (const std::bad_alloc&) {
      return GLOG_TRACE(STATUS_NO_MEMORY);
    }
    GLOG_CHECK(copy_.Make(path_));
    const std::int32_t serial = source_->GetSerialId(), process = source_->GetProcessId();
    source_->SetExtractIds(serial_, process_);
    std::string text;
    Status st = GLdqxx_FormatDefinition(path_, source_, &text);
    source_->SetExtractIds(serial, process);
    if (st == STATUS_OK) st = copy_.Write(text.data(), text.size());
    if (st == STATUS_OK) st = Point();
    if (st == STATUS_OK) {
      st = GLdqxx_LoadDefinition(copy_.Path(), newDefinition_.get());
      if (st != STATUS_OK) failedReading_ = true;  // a field data file of the source is missing
    }
    if (st == STATUS_OK) st = RemoveOtherFields(fields, chosen);
    if (st == STATUS_OK) {
      newDefinition_->SetFilePath(path_);
      newDefinition_->SetFormatCode(source_->GetFormatCode());
      st = phases_.Init(progress_, newDefinition_->GetSourceFieldCount());
    }
    if (st != STATUS_OK) {
      (void)newDefinition_->Clear();
      if (st != STATUS_CANCELLED) (void)GLOG_TRACE(st);
    }
    return st;
  }

  Status RemoveOtherFields(GSourceFieldList* fields, const std::vector<std::int32_t>& chosen) {
    std::set<std::string> keep;
    for (std::int32_t position : chosen) {
      std::string name;
      GLOG_CHECK(fields->GetStoredFieldName(position, &name));
      keep.insert(Lower(name));
    }
    for (std::int32_t i = newDefinition_->GetSourceFieldCount() - 1; i >= 0; --i) {
      SourceFieldEntry* entry = nullptr;
      GLOG_CHECK(newDefinition_->GetSourceField(i, &entry));
      const std::string name = entry->name;
      if (keep.count(Lower(name)) != 0) continue;
      std::int32_t index = 0;
      EntryKind kind = 0;
      GLOG_CHECK(newDefinition_->FindFieldOrFail(name, &index, &kind));
      GLOG_CHECK(newDefinition_->DeleteField(index, kind));
      if (Lower(name) == Lower(newDefinition_->GetWeightFieldName())) GLOG_CHECK(newDefinition_->ClearWeightField());
    }
    if (newDefinition_->GetSourceFieldCount() == 0) return GLOG_TRACE(STATUS_FAILURE);
    return STATUS_OK;
  }

  Status MakeSelection() {
    bool constrained = false;
    if (useSelection_) GLOG_CHECK(source_->HasRecordConstraint(&constrained));
    useSelection_ = constrained;
    if (!useSelection_) return STATUS_OK;
    GLOG_CHECK(GFnutil_MakeTempPathIn(&selectionPath_, folder_, kFieldDataKind));
    // The name is ours now; the selection writer makes the file itself and never over another.
    (void)::unlink(selectionPath_.c_str());
    Status st = phases_.StartSelectionPhase();
    std::int32_t count = 0;
    if (st == STATUS_OK) st = GQeval_WriteExtractSelection(source_, selectionPath_, &count);
    if (st == STATUS_OK) {
      recordsToWrite_ = count;
      st = GOrbis_OpenTable(selectionPath_, ORBIS_OPEN_READ_ONLY, &selection_);
      if (st == STATUS_OK) st = GOrbis_GetExtractRecordCount(selection_, &sourceRecords_);
      if (st != STATUS_OK) {
        if (selection_ != ORBIS_NO_TABLE) (void)GOrbis_CloseTable(&selection_);
        DropFile(selectionPath_);
      }
    }
    Keep(&st, phases_.EndPhase());
    if (st != STATUS_OK && selection_ != ORBIS_NO_TABLE) (void)CloseSelection();
    if (st != STATUS_OK && st != STATUS_CANCELLED) (void)GLOG_TRACE(st);
    return st;
  }

  Status CloseSelection() {
    if (!useSelection_) return STATUS_OK;
    Status st = STATUS_OK;
    if (selection_ != ORBIS_NO_TABLE) st = GOrbis_CloseTable(&selection_);
    DropFile(selectionPath_);
    useSelection_ = false;
    return st;
  }

  // Each field data file is written under a temporary name ("~qx<n>.qxd": a stop leaves a file
  // that the next save in the folder removes as stale) and takes its own name only once it is
  // whole and carries the new identity.
  Status WriteFields() {
    for (std::int32_t i = 0; i < newDefinition_->GetSourceFieldCount(); ++i) {
      SourceFieldEntry* entry = nullptr;
      GLOG_CHECK(newDefinition_->GetSourceField(i, &entry));
      std::string temp, placed;
      Status st = GFnutil_MakeTempPathIn(&temp, folder_, kFieldDataKind);
      // The name is ours now; the engine makes the file itself and never over another.
      if (st == STATUS_OK) (void)::unlink(temp.c_str());
      if (st == STATUS_OK) st = phases_.StartNextFieldPhase();
      if (st == STATUS_OK) st = WriteField(*entry, temp, i == 0);
      if (st == STATUS_OK) st = Point();
      if (st == STATUS_OK) st = PlaceFieldFile(temp, entry->name, &placed);
      if (!temp.empty()) DropFile(temp);
      Keep(&st, phases_.EndPhase());
      if (st != STATUS_OK) {
        if (st != STATUS_CANCELLED) (void)GLOG_TRACE(st);
        return st;
      }
      entry->codeFile = placed;
    }
    return STATUS_OK;
  }

  // Gives the whole field data file its name beside the new extract, never over a file that took
  // the name meanwhile.
  Status PlaceFieldFile(const std::string& temp, const std::string& fieldName, std::string* placed) {
    for (int attempt = 0; attempt < 64; ++attempt) {
      GLOG_CHECK(GBld_MakeWorkFileName(path_, fieldName, placed, false));
      int rc = ::link(temp.c_str(), placed->c_str());
      if (rc != 0 && errno != EEXIST)  // a file system without links
        rc = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, placed->c_str(), RENAME_NOREPLACE);
      if (rc == 0) {
        newFiles_.push_back(*placed);
        return STATUS_OK;
      }
      if (errno != EEXIST) return GNfile_ErrnoToStatus(errno);
    }
    return GLOG_TRACE(STATUS_NFILE_EXISTS);
  }

  Status WriteField(const SourceFieldEntry& entry, const std::string& newPath, bool first) {
    GLOG_CHECK(GOrbis_CopyExtractStructure(newPath, entry.codeFile, ORBIS_COPY_EXTRACT_GUARD));
    GLOG_CHECK(Point());
    TableHandle source = ORBIS_NO_TABLE;
    TableHandle target = ORBIS_NO_TABLE;
    Status st = GOrbis_OpenTable(entry.codeFile, ORBIS_OPEN_READ_ONLY, &source);
    if (st != STATUS_OK) failedReading_ = true;
    std::int32_t records = 0;
    if (st == STATUS_OK) st = GOrbis_GetExtractRecordCount(source, &records);
    if (st == STATUS_OK && first && !useSelection_) {
      sourceRecords_ = records;
      recordsToWrite_ = records;
    }
    // A field of another length would be read past its end or cut.
    if (st == STATUS_OK && records != sourceRecords_) st = GLOG_TRACE(STATUS_FAILURE);
    if (st == STATUS_OK) st = GOrbis_OpenTable(newPath, ORBIS_OPEN_IGNORE_LOCK, &target);
    if (st == STATUS_OK) st = GOrbisu_CopyTableTextsSelected(target, source, kAuthorText);
    if (st == STATUS_OK) st = GOrbis_SetExtractInfoWord1(target, process_);
    if (st == STATUS_OK) st = GOrbis_SetExtractInfoWord0(target, serial_);
    if (st == STATUS_OK) st = WriteRecords(source, target);
    if (st == STATUS_OK) st = Point();
    if (st == STATUS_OK) st = WriteTexts(entry, source, target);
    if (st == STATUS_OK) st = GOrbis_CommitTable(target);
    if (target != ORBIS_NO_TABLE) Keep(&st, GOrbis_CloseTable(&target));
    // A close that could not write (a full disk) keeps the table open: the new file is given up.
    if (target != ORBIS_NO_TABLE) (void)GOrbis_CloseAndDeleteTable(&target);
    if (source != ORBIS_NO_TABLE) Keep(&st, GOrbis_CloseTable(&source));
    if (st != STATUS_OK && st != STATUS_CANCELLED) (void)GLOG_TRACE(st);
    return st;
  }

  Status WriteRecords(TableHandle source, TableHandle target) {
    std::int32_t kind = 0;
    GLOG_CHECK(GOrbis_GetExtractKind(source, &kind));
    std::int32_t slots = 0;
    GLOG_CHECK(GOrbis_GetAllocatedItemCount(source, 0, &slots));
    SelectedRecords records;
    records.useSelection = useSelection_;
    records.selection = selection_;
    records.source = source;
    records.toWrite = recordsToWrite_;
    if (recordsToWrite_ > 0) {
      InUseItemSource items(source, slots);
      SelectedCodeStream codes(&records);
      const Status st = codes.Write(target, recordsToWrite_, &items);
      if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
    }
    if (kind == ORBIS_EXTRACT_NUMERIC && recordsToWrite_ > 0) {
      ExtractInfo info;
      GLOG_CHECK(GOrbis_GetExtractInfo(source, &info));
      SelectedNumberStream numbers(&records, info.scale == 0 ? 1.0 : info.scale);
      const Status st = GOrbis_WriteExtractNumbers(target, recordsToWrite_, &numbers);
      if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
    }
    return STATUS_OK;
  }

  Status WriteTexts(const SourceFieldEntry& entry, TableHandle source, TableHandle target) {
    std::vector<LanguageNumber> languages;
    GLOG_CHECK(ForEachTableLanguage(source, &languages));
    for (LanguageNumber language : languages) {
      std::string name;
      GLOG_CHECK(GOrbis_GetDimensionName(target, 0, language, &name, 17));
      std::string described;
      GLOG_CHECK(GLangm_FormatTextOrEnglish(GBLD_TEXT_SUBSET_DESCRIPTION, language, &described, name, BaseName(sourcePath_)));
      if (described.size() > 49) described.resize(49);
      GLOG_CHECK(GOrbis_SetDimensionDescription(target, 0, language, described));
      GLOG_CHECK(GOrbis_SetTableTitle(target, language, described));
      std::string query;
      if (useSelection_) GLOG_CHECK(DescribeQuery(*source_, language, &query));
      std::string oldNotes;
      std::int32_t length = 0;
      if (GOrbis_GetDimensionNotesLength(source, 0, language, &length) == STATUS_OK && length > 0) {
        GLOG_CHECK(GOrbis_GetDimensionNotes(source, 0, language, &oldNotes, length));
      }
      std::string fieldText;
      GLOG_CHECK(source_->GetFieldText(entry.name, GLNGDAT_DIMENSION_NAME, language, &fieldText));
      std::string notes;
      GLOG_CHECK(GLangm_FormatTextOrEnglish(GBLD_TEXT_SUBSET_NOTES, language, &notes, fieldText, sourcePath_, query,
                                     recordsToWrite_, sourceRecords_));
      notes += oldNotes;
      CutNotes(&notes, &notesCut_);
      GLOG_CHECK(GOrbis_SetDimensionNotes(target, 0, language, notes));
    }
    return STATUS_OK;
  }

  Status FinishDefinition() {
    newDefinition_->SetExtractIds(serial_, process_);
    GMultiLangText* store = nullptr;
    GLOG_CHECK(newDefinition_->GetTextStore(&store));
    struct Languages : Callback<LanguageNumber> {
      std::vector<LanguageNumber> list;
      Status Visit(LanguageNumber* language, bool*) override {
        list.push_back(*language);
        return STATUS_OK;
      }
    } languages;
    bool stop = false;
    GLOG_CHECK(store->ForEachLanguage(&languages, &stop));
    for (LanguageNumber language : languages.list) {
      std::string query;
      GLOG_CHECK(DescribeQuery(*source_, language, &query));
      std::string oldNotes;
      GLOG_CHECK(store->GetText(language, GLNGDAT_NOTES, &oldNotes));
      std::string notes;
      GLOG_CHECK(GLangm_FormatTextOrEnglish(GBLD_TEXT_SUBSET_NOTES, language, &notes, std::string(), sourcePath_, query,
                                     recordsToWrite_, sourceRecords_));
      notes += oldNotes;
      CutNotes(&notes, &notesCut_);
      GLOG_CHECK(store->SetText(language, GLNGDAT_NOTES, notes));
    }
    // The new definition goes into a journal of its own, never over the copy's: a stop while it
    // is written leaves the copy's journal whole to name the new identity.
    std::string text;
    GLOG_CHECK(GLdqxx_FormatDefinition(path_, newDefinition_.get(), &text));
    GLOG_CHECK(final_.Make(path_));
    GLOG_CHECK(final_.Write(text.data(), text.size()));
    GLOG_CHECK(Point());
    // The extract at the target, when it is one whose field data files go with it: a copy of it in
    // a journal of its own comes first, so that a stop after the target is replaced still leads to
    // its files.
    std::int32_t oldSerial = -1, oldProcess = -1;
    Journal replaced;
    GLOG_CHECK(NoteReplacedExtract(&oldSerial, &oldProcess, &replaced));
    Status st = Point();
    if (st == STATUS_OK) st = final_.PutInPlaceOf(path_);
    if (st != STATUS_OK) {
      replaced.Drop();
      return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
    }
    // The new extract is in place: from here on the save has succeeded, whatever follows.
    copy_.Drop();
    if (GNfile_SyncFolderOf(path_) != STATUS_OK) (void)GLOG_TRACE(STATUS_FAILURE);
    (void)Point();
    if (replaced.Made()) {
      std::vector<std::string> keep = newFiles_;
      for (std::int32_t i = 0; i < source_->GetSourceFieldCount(); ++i) {
        SourceFieldEntry* entry = nullptr;
        if (source_->GetSourceField(i, &entry) == STATUS_OK) keep.push_back(entry->codeFile);
      }
      RemoveFieldFilesOf(folder_, oldSerial, oldProcess, keep);
      (void)Point();
      replaced.Drop();
    }
    newFiles_.clear();
    return STATUS_OK;
  }

  // When the target is an extract definition of another identity than the new extract's and the
  // source's, a copy of it goes into the journal; else nothing is made.
  Status NoteReplacedExtract(std::int32_t* serial, std::int32_t* process, Journal* journal) {
    bool exists = false;
    GLOG_CHECK(GNfile_Exists(path_, &exists));
    if (!exists) return STATUS_OK;
    bool isExtract = false;
    if (GLdqxx_ReadIdentity(path_, &isExtract, serial, process) != STATUS_OK || !isExtract) return STATUS_OK;
    if ((*serial == serial_ && *process == process_) ||
        (*serial == source_->GetSerialId() && *process == source_->GetProcessId()))
      return STATUS_OK;
    std::unique_ptr<char[]> bytes;
    std::int32_t size = 0;
    GLOG_CHECK(GUtil_ReadFile(path_, &bytes, &size));
    GLOG_CHECK(journal->Make(path_));
    const Status st = journal->Write(bytes.get(), static_cast<std::size_t>(size));
    if (st != STATUS_OK) {
      journal->Drop();
      return GLOG_TRACE(st);
    }
    return STATUS_OK;
  }

  GJobStatusBase* progress_;
  GBuildDefinition* source_;
  std::string path_;
  std::string folder_;
  bool useSelection_;
  Journal copy_;   // the copy of the source, then the new extract's identity until it is in place
  Journal final_;  // the new definition, renamed over the target last
  int point_ = 0;
  bool failedReading_ = false;
  std::string sourcePath_;
  std::unique_ptr<GBuildDefinition> newDefinition_;
  SubsetPhases phases_;
  std::string selectionPath_;
  TableHandle selection_ = ORBIS_NO_TABLE;
  std::int32_t recordsToWrite_ = 0;
  std::int32_t sourceRecords_ = 0;
  std::int32_t serial_ = 0;
  std::int32_t process_ = 0;
  std::vector<std::string> newFiles_;
  bool notesCut_ = false;
};

}  // namespace

void GBld_SetSubsetStopHookForTest(GBldSubsetStopHook hook) { StopHook() = std::move(hook); }

void GBld_RemoveSubsetLeftovers(const std::string& folder) {
  const std::string dir = folder.empty() ? std::string(".") : folder;
  GNfile_RemoveStaleTemps(dir, [](std::string_view name) { return GNfile_IsTempName(name, "~qx", "qxd"); });
  for (const std::string& name : NamesIn(dir)) {
    if (!IsJournalName(name)) continue;
    const std::string journal = dir + "/" + name;
    if (!IsStale(journal)) continue;
    bool isExtract = false;
    std::int32_t serial = -1, process = -1;
    if (GLdqxx_ReadIdentity(journal, &isExtract, &serial, &process) == STATUS_OK && isExtract)
      RemoveFieldFilesOf(dir, serial, process, {});
    (void)::unlink(journal.c_str());
  }
}

Status GBld_SaveExtractSubset(GJobStatusBase* progress, GBuildDefinition* source, const std::string& path,
                              GSourceFieldList* fields, const std::vector<std::int32_t>& chosen, bool useSelection,
                              bool* notesCut) {
  if (path.empty() || chosen.empty() || source == nullptr || fields == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  bool cut = false;
  ExtractSubset subset(progress, source, path, useSelection);
  const Status st = subset.Run(fields, chosen, &cut);
  if (notesCut != nullptr) *notesCut = cut;
  // A new extract that could not be written is named in the message with the reason, as other
  // writers name theirs; a source that could not be read keeps the message its reader gave.
  if (!subset.FailedReading()) {
    if (st == STATUS_NFILE_DISK_FULL || st == STATUS_NFILE_ACCESS_DENIED || st == STATUS_NFILE_NOT_FOUND ||
        st == STATUS_NFILE_PATH_TOO_LONG) {
      GNfile_NoteTargetFailure(path, st);
    } else if (st == STATUS_NFILE_CANNOT_CREATE) {
      GNfile_NoteTargetFailure(path, STATUS_NFILE_ACCESS_DENIED);
    }
  }
  return st;
}
