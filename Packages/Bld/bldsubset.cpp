// The extract subset: the definition copied without the fields not chosen, the selection, the
// field data files rewritten through the transform engine's code and number streams, the notes.
#include "Bld/bldsubset.h"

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
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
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
      : progress_(progress), source_(source), path_(path), useSelection_(useSelection) {}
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
    // A file the user agreed to replace is set aside until the new extract is complete, and comes
    // back when it fails or is cancelled.
    std::string aside;
    bool exists = false;
    GLOG_CHECK(GNfile_Exists(path_, &exists));
    if (exists) {
      GLOG_CHECK(GFnutil_MakeTempPathIn(&aside, FolderOf(path_), kDefinitionKind));
      const Status moved = GNfile_Rename(path_, aside);
      if (moved != STATUS_OK) {
        (void)GNfile_Delete(aside);
        return GLOG_TRACE(moved);
      }
    }
    const Status st = Write(fields, chosen, notesCut);
    if (!aside.empty()) {
      if (st == STATUS_OK) {
        RemoveReplaced(aside);
      } else if (GNfile_Rename(aside, path_) != STATUS_OK) {
        GLOG_TRACE(STATUS_FAILURE);  // the old file stays under the temporary name
      }
    }
    return st;
  }

 private:
  // The new extract is whole: the replaced definition goes, and with it the field data files that
  // it named and that carry its identity, unless the new extract or the source uses them (a copied
  // definition names the source's own files). A file that cannot be looked at or removed stays;
  // the save has succeeded all the same.
  void RemoveReplaced(const std::string& aside) {
    std::vector<std::string> files;
    Status st = ReplacedFieldFiles(aside, &files);
    Keep(&st, GNfile_Delete(aside));
    if (st == STATUS_OK) {
      for (const std::string& file : files) Keep(&st, GNfile_Delete(file));
    }
    if (st != STATUS_OK) {
      GLOG_TRACE(st);
      (void)GLog_Clear();
    }
  }

  Status ReplacedFieldFiles(const std::string& aside, std::vector<std::string>* out) {
    bool isExtract = false;
    GLOG_CHECK(GLdqxx_IsExtractDefinition(aside, &isExtract));
    if (!isExtract) return STATUS_OK;
    GBuildDefinition old;
    GLOG_CHECK(GLdqxx_ReadDefinition(aside, &old, GLDQXX_REFRESH_READ));
    std::vector<std::string> inUse = newFiles_;
    for (std::int32_t i = 0; i < source_->GetSourceFieldCount(); ++i) {
      SourceFieldEntry* entry = nullptr;
      GLOG_CHECK(source_->GetSourceField(i, &entry));
      inUse.push_back(entry->codeFile);
    }
    for (std::int32_t i = 0; i < old.GetSourceFieldCount(); ++i) {
      SourceFieldEntry* entry = nullptr;
      GLOG_CHECK(old.GetSourceField(i, &entry));
      if (!entry->hasCodeFile) continue;
      bool used = false;
      for (const std::string& file : inUse) {
        GLOG_CHECK(GNfile_IsSameFile(entry->codeFile, file, &used));
        if (used) break;
      }
      bool belongs = false;
      if (!used) GLOG_CHECK(GLdqxx_IsFieldDataFileOf(old, entry->codeFile, &belongs));
      if (belongs) out->push_back(entry->codeFile);
    }
    return STATUS_OK;
  }

  Status Write(GSourceFieldList* fields, const std::vector<std::int32_t>& chosen, bool* notesCut) {
    {
      const Status st = CopyDefinition(fields, chosen);
      if (st != STATUS_OK) return st;
    }
    {
      const Status st = MakeSelection();
      if (st != STATUS_OK) {
        (void)GNfile_Delete(path_);
        return st;
      }
    }
    Status st = WriteFields();
    if (st == STATUS_OK) {
      st = FinishDefinition();
      if (st != STATUS_OK) DeleteNewFiles(newFiles_.size());
    }
    Keep(&st, CloseSelection());
    if (st != STATUS_OK) {
      (void)GNfile_Delete(path_);
      return st;
    }
    *notesCut = notesCut_;
    return STATUS_OK;
  }

  Status CopyDefinition(GSourceFieldList* fields, const std::vector<std::int32_t>& chosen) {
    try {
      newDefinition_ = std::make_unique<GBuildDefinition>();
    } catch (const std::bad_alloc&) {
      return GLOG_TRACE(STATUS_NO_MEMORY);
    }
    const std::string remembered = sourcePath_;
    source_->SetFilePath(path_);
    Status st = GLdqxx_SaveDefinition(path_, source_);
    const bool written = st == STATUS_OK;
    if (st == STATUS_OK) st = GLdqxx_LoadDefinition(path_, newDefinition_.get());
    if (st == STATUS_OK) st = RemoveOtherFields(fields, chosen);
    if (st == STATUS_OK) {
      newDefinition_->SetFilePath(path_);
      newDefinition_->SetFormatCode(source_->GetFormatCode());
      st = phases_.Init(progress_, newDefinition_->GetSourceFieldCount());
    }
    if (st != STATUS_OK) {
      (void)newDefinition_->Clear();
      if (written) (void)GNfile_Delete(path_);
    }
    source_->SetFilePath(remembered);
    if (st != STATUS_OK && st != STATUS_CANCELLED) (void)GLOG_TRACE(st);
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
    GLOG_CHECK(GFnutil_MakeTempPathIn(&selectionPath_, FolderOf(path_), kFieldDataKind));
    // The name is ours now; the selection writer makes the file itself and never over another.
    (void)GNfile_Delete(selectionPath_);
    Status st = phases_.StartSelectionPhase();
    std::int32_t count = 0;
    if (st == STATUS_OK) st = GQeval_WriteExtractSelection(source_, selectionPath_, &count);
    if (st == STATUS_OK) {
      recordsToWrite_ = count;
      st = GOrbis_OpenTable(selectionPath_, ORBIS_OPEN_READ_ONLY, &selection_);
      if (st == STATUS_OK) st = GOrbis_GetExtractRecordCount(selection_, &sourceRecords_);
      if (st != STATUS_OK) {
        if (selection_ != ORBIS_NO_TABLE) (void)GOrbis_CloseTable(&selection_);
        (void)GNfile_Delete(selectionPath_);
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
    Keep(&st, GNfile_Delete(selectionPath_));
    useSelection_ = false;
    return st;
  }

  void DeleteNewFiles(std::size_t count) {
    for (std::size_t i = 0; i < count && i < newFiles_.size(); ++i) (void)GNfile_Delete(newFiles_[i]);
  }

  Status WriteFields() {
    for (std::int32_t i = 0; i < newDefinition_->GetSourceFieldCount(); ++i) {
      SourceFieldEntry* entry = nullptr;
      GLOG_CHECK(newDefinition_->GetSourceField(i, &entry));
      std::string newPath;
      Status st = GBld_MakeWorkFileName(path_, entry->name, &newPath, false);
      if (st == STATUS_OK) st = phases_.StartNextFieldPhase();
      if (st == STATUS_OK) {
        st = WriteField(*entry, newPath, i == 0);
        if (st != STATUS_OK) (void)GNfile_Delete(newPath);
      }
      Keep(&st, phases_.EndPhase());
      if (st != STATUS_OK) {
        DeleteNewFiles(newFiles_.size());
        if (st != STATUS_CANCELLED) (void)GLOG_TRACE(st);
        return st;
      }
      newFiles_.push_back(newPath);
      entry->codeFile = newPath;
    }
    return STATUS_OK;
  }

  Status WriteField(const SourceFieldEntry& entry, const std::string& newPath, bool first) {
    GLOG_CHECK(GOrbis_CopyExtractStructure(newPath, entry.codeFile, ORBIS_COPY_EXTRACT_GUARD));
    TableHandle source = ORBIS_NO_TABLE;
    TableHandle target = ORBIS_NO_TABLE;
    Status st = GOrbis_OpenTable(entry.codeFile, ORBIS_OPEN_READ_ONLY, &source);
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
    if (st == STATUS_OK) st = WriteTexts(entry, source, target);
    if (st == STATUS_OK) st = GOrbis_CommitTable(target);
    if (target != ORBIS_NO_TABLE) Keep(&st, GOrbis_CloseTable(&target));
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
    GLOG_CHECK(GLdqxx_SaveDefinition(path_, newDefinition_.get()));
    return STATUS_OK;
  }

  GJobStatusBase* progress_;
  GBuildDefinition* source_;
  std::string path_;
  bool useSelection_;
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

Status GBld_SaveExtractSubset(GJobStatusBase* progress, GBuildDefinition* source, const std::string& path,
                              GSourceFieldList* fields, const std::vector<std::int32_t>& chosen, bool useSelection,
                              bool* notesCut) {
  if (path.empty() || chosen.empty() || source == nullptr || fields == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  bool cut = false;
  ExtractSubset subset(progress, source, path, useSelection);
  const Status st = subset.Run(fields, chosen, &cut);
  if (notesCut != nullptr) *notesCut = cut;
  return st;
}
