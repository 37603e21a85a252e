// The extract-based build path (Bld/bld.h).
#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Bld/bld.h"
#include "Bld/bldvar.h"
#include "Blddef/blddef.h"
#include "Const/const.h"
#include "Date/date.h"
#include "Env/env.h"
#include "Fnutil/fnutil.h"
#include "Langm/langm.h"
#include "Langm/textin.h"
#include "Lngdat/lngdat.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbiscalc.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisview.h"
#include "Orbis/orbisjob.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbistable.h"
#include "Orbisu/orbisu.h"
#include "Qeval/qeval.h"
#include "memarr.h"

namespace {

// Report kinds of the job status (Status/jobstat.h).
constexpr std::int32_t kReportStart = 3;
constexpr std::int32_t kReportGroups = 4;
constexpr std::int32_t kReportCompute = 5;
constexpr std::int32_t kReportEnd = 6;
constexpr std::int32_t kReportWrite = 10;
constexpr std::int32_t kReportRecords = 2;

constexpr std::int32_t kSumCode = 1;
constexpr std::int32_t kMinCode = 3;
constexpr std::int32_t kMaxCode = 4;
constexpr std::int32_t kStoreMode = 2;
constexpr std::int32_t kTitleRoom = 255;
constexpr std::int32_t kNotesRoom = 32000;
constexpr std::int32_t kNameRoom = 16;  // a dimension name of up to 16 characters, as the engine allows
constexpr std::uint32_t kNameText = GLNGDAT_DIMENSION_NAME;

// The helper threads of the record pass (GBld_SetExtractThreads).
std::atomic<std::int32_t> g_extractThreads{-1};
constexpr std::uint32_t kMostHelpers = 4;
constexpr std::uint32_t kMostAskedHelpers = 16;
// Blocks of records a helper takes at once: up to kBatchBlocks, fewer in a build too small to
// give every batch room several times over.
constexpr std::int32_t kBatchBlocks = 32;
constexpr std::uint64_t kDecodedBytes = std::uint64_t{32} << 20;
// Blocks of records in a batch whose stored records the threads read themselves: the bytes of the
// four fields of a typical build stay within a thread's cache while they are decoded.
constexpr std::int32_t kPlacedBatchBlocks = 8;
// The bytes a gap between two stored components may span for the threads to read both at once, and
// the most a thread's room for a batch may take.
constexpr std::uint64_t kPlacedGap = 65536;
constexpr std::uint64_t kPlacedRoomMost = std::uint64_t{16} << 20;

std::int32_t MethodRowOf(std::int32_t code) {
  std::int32_t row = 0;
  return GBld_FindMethodIndex(code, &row) == STATUS_OK ? row : -1;
}

// The first variable of the table with the key and the method code; -1 when there is none.
std::int32_t FindVariable(const ExtractVariableTable& table, std::int32_t key, std::int32_t code) {
  const std::int32_t row = MethodRowOf(code);
  for (std::size_t v = 0; v < table.variables.size(); ++v) {
    if (table.variables[v].key == key && table.variables[v].method == row) return static_cast<std::int32_t>(v);
  }
  return -1;
}

Status CloseIfOpen(TableHandle* table) {
  if (*table == ORBIS_NO_TABLE || !GOrbis_IsHandleOpen(*table)) {
    *table = ORBIS_NO_TABLE;
    return STATUS_OK;
  }
  GLOG_CHECK(GOrbis_CloseTable(table));
  *table = ORBIS_NO_TABLE;
  return STATUS_OK;
}

class ExtractBuild {
 public:
  ExtractBuild(GJobStatusBase* progress, GBuildDefinition* definition)
      : progress_(progress), def_(definition), work_(definition->GetWorkState()), out_(definition->GetOutputTable()) {}

  Status Run() {
    Status st = Step(kReportStart, 0);
    if (st == STATUS_OK) st = SetUp();
    if (st == STATUS_OK) st = OpenFiles();
    if (st == STATUS_OK) {
      st = RecordPass();
      const Status closed = CloseFiles();
      if (st == STATUS_OK) st = closed;
    }
    (void)GBld_FreeVariables(&work_.variables);
    cells_ = {};
    codes_ = {};
    values_ = {};
    ones_ = {};
    weights_ = {};
    if (st == STATUS_OK && def_->GetReadOnly()) st = GOrbis_SetLocked(out_, true);
    if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
    return st;
  }

 private:
  Status Step(std::int32_t kind, std::int32_t percent) {
    if (progress_ == nullptr) return STATUS_OK;
    const Status st = progress_->ReportStep(kind, percent);
    if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
    return st;
  }

  // Steps 2 to 8: the dimensions, the variables and the buffers.
  Status SetUp() {
    GLOG_CHECK(GOrbis_GetDimensionCount(out_, &n_));
    if (n_ < 1 || n_ > GBLDWORK_MAX_DIMENSIONS) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(GBld_InitVariables(&work_.variables));
    GLOG_CHECK(def_->GetWeightField(&weightIndex_, &hasWeight_));
    if (hasWeight_) GLOG_CHECK(GBld_AddVariable(&work_.variables, weightIndex_, MethodRowOf(kSumCode)));
    work_.seriesDimension = -1;
    work_.secondSeriesDimension = -1;
    cellCount_ = 1;
    for (std::int32_t d = 0; d < n_; ++d) {
      const auto k = static_cast<std::size_t>(d);
      bool has = false;
      GLOG_CHECK(def_->GetDimensionField(d, &fieldNames_[k], &has));
      GLOG_CHECK(GBld_FindEntryKind(*def_, fieldNames_[k], &entries_[k], &kinds_[k]));
      GLOG_CHECK(GOrbis_GetAllocatedItemCount(out_, d, &allocated_[k]));
      if (kinds_[k] == GBLDDEF_SERIES) {
        // Two series dimensions are not supported: the cell index has room for one.
        if (work_.seriesDimension >= 0) {
          work_.secondSeriesDimension = d;
          return GLOG_TRACE(STATUS_FAILURE);
        }
        GLOG_CHECK(GBld_AddFieldVariables(def_, entries_[k], GBLDDEF_SERIES));
        work_.seriesDimension = d;
        std::int32_t items = 0;
        GLOG_CHECK(GOrbis_GetItemCount(out_, d, &items));
        // No write block could hold one cell of every series item.
        if (items > GBLD_MAX_SERIES_ITEMS) {
          (void)GLangm_SetErrorText(GBLD_TEXT_TOO_MANY_SERIES_ITEMS, STATUS_BLD_TOO_MANY_SERIES_ITEMS, items,
                                    GBLD_MAX_SERIES_ITEMS);
          return GLOG_TRACE(STATUS_BLD_TOO_MANY_SERIES_ITEMS);
        }
      } else {
        cellCount_ *= std::max(allocated_[k], 1);
        if (cellCount_ > INT32_MAX) return GLOG_TRACE(STATUS_NO_MEMORY);
      }
    }
    if (work_.seriesDimension < 0 && !hasWeight_) GLOG_CHECK(GBld_AddVariable(&work_.variables, -1, MethodRowOf(kSumCode)));
    GLOG_CHECK(ChooseWrittenVariables());
    GLOG_CHECK(GBld_AllocateVariableValues(&work_.variables, 1, cellCount_));
    try {
      cells_.assign(GBLD_BLOCK_RECORDS, 0);
      codes_.assign(GBLD_BLOCK_RECORDS, 0);
      values_.assign(GBLD_BLOCK_RECORDS, 0.0);
      ones_.assign(GBLD_BLOCK_RECORDS, 1.0);
      if (hasWeight_) weights_.assign(GBLD_BLOCK_RECORDS, 0.0);
    } catch (...) {
      return GLOG_TRACE(STATUS_NO_MEMORY);
    }
    return STATUS_OK;
  }

  // The variable written for each series item (one without a series dimension), found before any
  // file is read: a member that no variable stands for stops the build here.
  Status ChooseWrittenVariables() {
    written_.clear();
    if (work_.seriesDimension < 0) {
      written_.push_back(FindVariable(work_.variables, hasWeight_ ? weightIndex_ : -1, kSumCode));
      if (written_.back() < 0) return GLOG_TRACE(STATUS_FAILURE);
      return STATUS_OK;
    }
    const auto s = static_cast<std::size_t>(work_.seriesDimension);
    SeriesEntry* series = nullptr;
    GLOG_CHECK(def_->GetSeries(entries_[s], &series));
    for (const SeriesMember& member : series->members) {
      std::int32_t index = 0;
      EntryKind kind = 0;
      bool found = false;
      GLOG_CHECK(def_->FindField(member.fieldName, &index, &kind, &found));
      if (!found) return GLOG_TRACE(STATUS_FAILURE);
      std::int32_t variable = -1;
      if (kind == GBLDDEF_SOURCE_FIELD) {
        variable = FindVariable(work_.variables, index, kSumCode);
      } else if (kind == GBLDDEF_USER_FIELD) {
        UserFieldEntry* field = nullptr;
        GLOG_CHECK(def_->GetUserField(index, &field));
        std::int32_t argument = 0;
        EntryKind argumentKind = 0;
        bool known = false;
        GLOG_CHECK(def_->FindField(field->methodArgument, &argument, &argumentKind, &known));
        if (known && argumentKind == GBLDDEF_SOURCE_FIELD && field->methodCode != 0)
          variable = FindVariable(work_.variables, argument, field->methodCode);
      } else {
        return GLOG_TRACE(STATUS_FAILURE);
      }
      if (variable < 0) {
        (void)GLangm_SetErrorText(GBLD_TEXT_MEMBER_WITHOUT_VARIABLE, STATUS_BLD_MEMBER_WITHOUT_VARIABLE,
                                  member.fieldName);
        return GLOG_TRACE(STATUS_BLD_MEMBER_WITHOUT_VARIABLE);
      }
      written_.push_back(variable);
    }
    return STATUS_OK;
  }

  // The identification of a field data file against the definition's extract; the pending message
  // names the file. The record counts are compared once every file is open (CheckCounts).
  Status CheckInfo(TableHandle table, const std::string& path, bool needNumbers) {
    ExtractInfo info;
    GLOG_CHECK(GOrbis_GetExtractInfo(table, &info));
    if (needNumbers && info.numericWidth == 0) return GLOG_TRACE(STATUS_FAILURE);
    Status st = STATUS_OK;
    if (info.stamp0 != def_->GetSerialId()) {
      st = STATUS_BLD_OTHER_SERIAL;
    } else if (info.stamp1 != def_->GetProcessId()) {
      st = STATUS_BLD_OTHER_PROCESS;
    } else {
      try {
        counts_.emplace_back(info.recordCount, path);
      } catch (...) {
        return GLOG_TRACE(STATUS_NO_MEMORY);
      }
    }
    if (st == STATUS_OK) return STATUS_OK;
    (void)GLangm_SetErrorText(GBLD_TEXT_OTHER_EXTRACT, st, path);
    return GLOG_TRACE(st);
  }

  // Every field data file has the extract's record count: the one a former build found, else the
  // count most files have (the first file read decides a tie). The first file that differs is
  // named, not a sound file that happened to be read before it.
  Status CheckCounts() {
    std::int32_t count = work_.extractRecordCount;
    if (count == 0) {
      std::size_t best = 0;
      for (const auto& entry : counts_) {
        const std::int32_t records = entry.first;
        const auto same = static_cast<std::size_t>(
            std::count_if(counts_.begin(), counts_.end(), [&](const auto& c) { return c.first == records; }));
        if (same > best) best = same, count = records;
      }
    }
    for (const auto& [records, path] : counts_) {
      if (records == count) continue;
      (void)GLangm_SetErrorText(GBLD_TEXT_OTHER_EXTRACT, STATUS_BLD_OTHER_COUNT, path);
      return GLOG_TRACE(STATUS_BLD_OTHER_COUNT);
    }
    work_.extractRecordCount = count;
    return STATUS_OK;
  }

  Status OpenDimensionFiles() {
    std::int32_t bits = 0;
    for (std::int32_t d = n_ - 1; d >= 0; --d) {
      const auto k = static_cast<std::size_t>(d);
      GLOG_CHECK(def_->SetLookupFieldNumber(d, 0));
      if (kinds_[k] == GBLDDEF_SERIES) continue;
      SourceFieldEntry* field = nullptr;
      GLOG_CHECK(def_->GetSourceField(entries_[k], &field));
      ExtractFieldFile& file = work_.dimensionFiles[k];
      GLOG_CHECK(GOrbis_OpenTable(field->codeFile, 2, &file.table));
      paths_[k] = field->codeFile;
      std::int32_t width = 0;
      Status st = CheckInfo(file.table, field->codeFile, false);
      if (st == STATUS_OK) st = GBld_GetDimensionBits(out_, d, &width);
      if (st != STATUS_OK) {
        (void)GOrbis_CloseTable(&file.table);
        file.table = ORBIS_NO_TABLE;
        return GLOG_TRACE(st);
      }
      file.shift = bits;
      bits += width;
    }
    return STATUS_OK;
  }

  Status OpenKeyFiles() {
    try {
      work_.keyFiles.assign(work_.variables.keys.size(), ExtractFieldFile{});
    } catch (...) {
      return GLOG_TRACE(STATUS_NO_MEMORY);
    }
    for (std::size_t i = 0; i < work_.variables.keys.size(); ++i) {
      const std::int32_t key = work_.variables.keys[i];
      if (key == -1) continue;
      SourceFieldEntry* field = nullptr;
      GLOG_CHECK(def_->GetSourceField(key, &field));
      ExtractFieldFile& file = work_.keyFiles[i];
      GLOG_CHECK(GOrbis_OpenTable(field->codeFile, 2, &file.table));
      const Status st = CheckInfo(file.table, field->codeFile, true);
      if (st != STATUS_OK) {
        (void)GOrbis_CloseTable(&file.table);
        file.table = ORBIS_NO_TABLE;
        return GLOG_TRACE(st);
      }
    }
    return STATUS_OK;
  }

  Status OpenFiles() {
    counts_.clear();
    Status st = OpenDimensionFiles();
    if (st == STATUS_OK) st = OpenKeyFiles();
    if (st == STATUS_OK) st = CheckCounts();
    if (st != STATUS_OK) {
      (void)CloseFiles();
      return GLOG_TRACE(st);
    }
    return STATUS_OK;
  }

  Status CloseFiles() {
    Status first = STATUS_OK;
    for (ExtractFieldFile& file : work_.dimensionFiles) {
      const Status st = CloseIfOpen(&file.table);
      if (first == STATUS_OK) first = st;
    }
    for (ExtractFieldFile& file : work_.keyFiles) {
      const Status st = first == STATUS_OK ? CloseIfOpen(&file.table) : STATUS_OK;
      if (first == STATUS_OK) first = st;
    }
    work_.keyFiles = {};
    if (first != STATUS_OK) return GLOG_TRACE(first);
    return STATUS_OK;
  }

  // The record pass with its clean-up, which runs whatever happened.
  Status RecordPass() {
    Status st = PassBody();
    const Status reported = Step(kReportEnd, 100);
    if (st == STATUS_OK) st = reported;
    work_.selectionFlags = {};
    if (hasConstraint_) {
      const Status closed = CloseIfOpen(&work_.selectionTable);
      if (st == STATUS_OK) st = closed;
    }
    if (madeSelection_) {
      const Status deleted = GNfile_Delete(selectionPath_);
      if (st == STATUS_OK) st = deleted;
      madeSelection_ = false;
    }
    if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
    return st;
  }

  Status Report(std::int32_t done) {
    if (progress_ == nullptr) return STATUS_OK;
    const Status st = progress_->ReportCount(kReportRecords, done, static_cast<std::uint32_t>(work_.extractRecordCount));
    if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
    return st;
  }

  Status PrepareSelection() {
    GLOG_CHECK(def_->HasRecordConstraint(&hasConstraint_));
    if (!hasConstraint_) return STATUS_OK;
    try {
      work_.selectionFlags.assign(GBLD_BLOCK_RECORDS, 0);
    } catch (...) {
      return GLOG_TRACE(STATUS_NO_MEMORY);
    }
    GLOG_CHECK(GBld_MakeWorkFileName(def_->GetExtractPath(), "BOOL", &selectionPath_, true));
    std::int32_t selected = 0;
    // The writer creates the file exclusively and deletes it itself when it fails.
    GLOG_CHECK(GQeval_WriteExtractSelection(def_, selectionPath_, &selected));
    madeSelection_ = true;
    GLOG_CHECK(GOrbis_OpenTable(selectionPath_, 2, &work_.selectionTable));
    std::int32_t records = 0;
    GLOG_CHECK(GOrbis_GetExtractRecordCount(work_.selectionTable, &records));
    if (records != work_.extractRecordCount) {
      (void)GLangm_SetErrorText(GBLD_TEXT_OTHER_EXTRACT, STATUS_BLD_OTHER_COUNT, selectionPath_);
      return GLOG_TRACE(STATUS_BLD_OTHER_COUNT);
    }
    return STATUS_OK;
  }

  Status Rewind(TableHandle table) {
    std::uint8_t empty = 0;
    GLOG_CHECK(GOrbis_RewindExtractCodes(table, &empty));
    std::int32_t kind = 0;
    GLOG_CHECK(GOrbis_GetExtractKind(table, &kind));
    if (kind == ORBIS_EXTRACT_NUMERIC) GLOG_CHECK(GOrbis_RewindExtractNumbers(table, &empty));
    return STATUS_OK;
  }

  Status PassBody() {
    // The record pass starts with the count report (kind 2) rather than a step report: the step
    // text of kind 0 expects two numbers.
    GLOG_CHECK(Report(0));
    for (std::int32_t d = 0; d < n_; ++d) {
      std::int32_t index = 0;
      EntryKind kind = 0;
      bool found = false;
      GLOG_CHECK(def_->FindField(fieldNames_[static_cast<std::size_t>(d)], &index, &kind, &found));
      if (!found) return GLOG_TRACE(STATUS_FAILURE);
    }
    GLOG_CHECK(PrepareSelection());
    for (ExtractFieldFile& file : work_.dimensionFiles) {
      if (file.table != ORBIS_NO_TABLE) GLOG_CHECK(Rewind(file.table));
    }
    for (ExtractFieldFile& file : work_.keyFiles) {
      if (file.table != ORBIS_NO_TABLE) GLOG_CHECK(Rewind(file.table));
    }
    if (hasConstraint_) {
      std::uint8_t empty = 0;
      GLOG_CHECK(GOrbis_RewindExtractCodes(work_.selectionTable, &empty));
    }
    // The slots a code may name, known before the first record is read.
    GLOG_CHECK(ReadItemsInUse());
    GLOG_CHECK(SetCodeOffsets());
    const std::int32_t records = work_.extractRecordCount;
    bool threaded = false;
    const Status passed = ThreadedPass(records, &threaded);
    if (passed != STATUS_OK) return passed;
    for (std::int32_t done = threaded ? records : 0; done < records;) {
      const Status reported = Report(done);
      if (reported != STATUS_OK) return reported;
      const std::int32_t c = std::min(GBLD_BLOCK_RECORDS, records - done);
      if (hasConstraint_) GLOG_CHECK(ReadSelection(c));
      GLOG_CHECK(ReadCellIndexes(c));
      GLOG_CHECK(AccumulateBlock(c));
      done += c;
    }
    Status st = Step(kReportGroups, 100);
    if (st != STATUS_OK) return st;
    GLOG_CHECK(GroupItems());
    st = Step(kReportCompute, 100);
    if (st != STATUS_OK) return st;
    for (std::size_t v = 0; v < work_.variables.variables.size(); ++v) {
      if (GBld_GetMethod(work_.variables.variables[v].method).routine != nullptr)
        GLOG_CHECK(GBld_ComputeVariable(&work_.variables, static_cast<std::int32_t>(v)));
    }
    st = Step(kReportWrite, 100);
    if (st != STATUS_OK) return st;
    GLOG_CHECK(WriteCells());
    GLOG_CHECK(StatisticDecimals());
    GLOG_CHECK(TitleAndNotes());
    return STATUS_OK;
  }

  // The decimals of the numbers a key's field data file holds (0 for key -1, which counts).
  Status KeyDecimals(std::int32_t key, std::int32_t* decimals) {
    *decimals = 0;
    if (key < 0) return STATUS_OK;
    for (std::size_t i = 0; i < work_.variables.keys.size() && i < work_.keyFiles.size(); ++i) {
      if (work_.variables.keys[i] != key) continue;
      ExtractInfo info;
      GLOG_CHECK(GOrbis_GetExtractInfo(work_.keyFiles[i].table, &info));
      *decimals = GBld_ExtractFieldDecimals(info);
      return STATUS_OK;
    }
    return GLOG_TRACE(STATUS_FAILURE);
  }

  // The decimals the written variable shows: its method's over its field's and weights' decimals.
  Status VariableDecimals(std::int32_t variable, std::int32_t* decimals) {
    const ExtractVariable& v = work_.variables.variables[static_cast<std::size_t>(variable)];
    std::int32_t field = 0;
    GLOG_CHECK(KeyDecimals(v.key, &field));
    std::int32_t weight = 0;
    // The weight field's own variables are accumulated without weights.
    if (hasWeight_ && v.key != weightIndex_) GLOG_CHECK(KeyDecimals(weightIndex_, &weight));
    *decimals = GBld_MethodDecimals(GBld_GetMethod(v.method).code, field, weight);
    return STATUS_OK;
  }

  // The built statistics carry their decimals (a mean of incomes in cents shows its cents), unless
  // the table has decimals of its own already (the user's choice in the view, stored before the
  // build): the series dimension's members each theirs, or the one statistic of a table without
  // series as the table's default.
  Status StatisticDecimals() {
    bool found = false;
    std::int32_t holder = -1;
    GLOG_CHECK(GOrbis_FindDecimalsField(out_, &found, &holder));
    std::int32_t current = 0;
    GLOG_CHECK(GOrbis_GetDefaultDecimals(out_, &current));
    if (found || current != 0 || written_.empty()) return STATUS_OK;
    const std::int32_t s = work_.seriesDimension;
    if (s < 0) {
      std::int32_t decimals = 0;
      GLOG_CHECK(VariableDecimals(written_.front(), &decimals));
      if (decimals != 0) GLOG_CHECK(GOrbis_SetDefaultDecimals(out_, decimals));
      return STATUS_OK;
    }
    std::int32_t slots = 0;
    GLOG_CHECK(GOrbis_GetAllocatedItemCount(out_, s, &slots));
    std::vector<std::uint8_t> decimals;
    try {
      decimals.assign(static_cast<std::size_t>(std::max(slots, 0)), 0);
    } catch (...) {
      return GLOG_TRACE(STATUS_NO_MEMORY);
    }
    bool any = false;
    // Member m is the series dimension's item slot m, as the cells were written.
    for (std::size_t m = 0; m < written_.size() && m < decimals.size(); ++m) {
      std::int32_t d = 0;
      GLOG_CHECK(VariableDecimals(written_[m], &d));
      decimals[m] = static_cast<std::uint8_t>(d);
      any = any || d != 0;
    }
    if (!any) return STATUS_OK;
    MemArray<std::uint8_t> values;
    GLOG_CHECK(values.AppendArray(static_cast<std::uint32_t>(decimals.size()), decimals.data()));
    GLOG_CHECK(GOrbis_SetDecimalsFromArray(out_, s, &values));
    return STATUS_OK;
  }

  // Every dimension file's codes as cell offsets: a code's slot shifted to its dimension's place;
  // a code outside the dimension's slots would address a cell of another item, and one on a free
  // slot or a group item's slot would be lost, so both are refused.
  Status SetCodeOffsets() {
    std::vector<std::int32_t> offsets;
    for (std::int32_t d = 0; d < n_; ++d) {
      const auto k = static_cast<std::size_t>(d);
      if (kinds_[k] == GBLDDEF_SERIES) continue;
      const ExtractFieldFile& file = work_.dimensionFiles[k];
      const std::vector<std::uint8_t>& takes = takesRecords_[k];
      try {
        offsets.assign(takes.size(), -1);
      } catch (...) {
        return GLOG_TRACE(STATUS_NO_MEMORY);
      }
      for (std::size_t code = 0; code < takes.size(); ++code) {
        if (takes[code] != 0) offsets[code] = static_cast<std::int32_t>(code) << file.shift;
      }
      GLOG_CHECK(GOrbis_SetExtractCodeOffsets(file.table, offsets.data(), static_cast<std::int32_t>(offsets.size())));
    }
    return STATUS_OK;
  }

  // Codes are read for every record, selected or not, so that the files stay in step; a refused
  // code stops the build there.
  Status ReadCellIndexes(std::int32_t c) {
    std::fill_n(cells_.begin(), c, 0);
    for (std::int32_t d = 0; d < n_; ++d) {
      const auto k = static_cast<std::size_t>(d);
      if (kinds_[k] == GBLDDEF_SERIES) continue;
      std::int32_t refused = -1;
      std::int32_t code = 0;
      GLOG_CHECK(GOrbis_AddExtractCodeOffsets(work_.dimensionFiles[k].table, c, cells_.data(), &refused, &code));
      if (refused >= 0) {
        (void)GLangm_SetErrorText(GBLD_TEXT_CODE_OUTSIDE, STATUS_BLD_CODE_OUTSIDE, code, paths_[k]);
        return GLOG_TRACE(STATUS_BLD_CODE_OUTSIDE);
      }
    }
    return STATUS_OK;
  }

  Status ReadSelection(std::int32_t c) {
    GLOG_CHECK(GOrbis_ReadExtractCodes(work_.selectionTable, c, codes_.data()));
    for (std::int32_t i = 0; i < c; ++i)
      work_.selectionFlags[static_cast<std::size_t>(i)] = codes_[static_cast<std::size_t>(i)] != 0 ? 1 : 0;
    return STATUS_OK;
  }

  Status ReadValues(std::size_t keyIndex, std::int32_t c, double* out, bool* check, double* marker) {
    const TableHandle table = work_.keyFiles[keyIndex].table;
    std::int32_t enabled = 0;
    std::int32_t zeroIsMissing = 0;
    GLOG_CHECK(GOrbis_GetMissingMode(table, &enabled, &zeroIsMissing));
    *check = enabled != 0;
    if (*check) {
      double low = 0;
      GLOG_CHECK(GOrbis_GetExtractLowLimit(table, &low));
      *marker = low - 1;
    } else {
      *marker = -DBL_MAX;
    }
    // The engine's below-limit test decides what is missing; a missing value is then handed on as
    // the marker, whatever mark the file stores below its low limit. A block with no missing value
    // is summed without the test.
    bool anyMissing = false;
    GLOG_CHECK(GOrbis_ReadExtractValues(table, c, out, *check ? marker : nullptr, &anyMissing));
    *check = *check && anyMissing;
    return STATUS_OK;
  }

  VariableRecordCursor Cursor(std::int32_t c) const {
    VariableRecordCursor cursor;
    cursor.count = c;
    cursor.selection = hasConstraint_ ? work_.selectionFlags.data() : nullptr;
    cursor.cells = cells_.data();
    return cursor;
  }

  // --- The record pass on several threads --------------------------------------------------
  // This thread reads the stored codes and numbers of a batch of blocks through the engine and
  // helper threads decode and sum the batches, block by block as AccumulateBlock sums a block. The
  // cells must come out as the one-thread pass makes them, to the last bit:
  //  - when every number summed is a whole number and no sum can reach 2^53, every addition is
  //    exact and its order does not matter: each thread sums the batches it takes into cells of
  //    its own, added up at the end (this thread takes a batch too when the helpers lag behind);
  //  - else the batches are decoded side by side but summed one at a time in record order.
  // The helpers call neither the engine nor the log.

  struct KeyRule {
    bool numbers = false;  // false for key -1, whose values are all 1
    ExtractNumberDecoder decoder;
    bool enabled = false;  // missing values on
    double marker = -DBL_MAX;
  };

  // The stored records of one field for a batch, as the engine hands them out, walked block by
  // block in record order.
  struct Pieces {
    std::vector<ExtractStoredPiece> list;
    std::size_t next = 0;     // the piece the walk stands in
    std::int32_t first = 0;   // its first record in the batch

    void Clear() {
      list.clear();
      next = 0;
      first = 0;
    }
    // Calls use(bytes, done, n) for the records at + done to at + done + n of the records at to
    // at + c, piece by piece, bytes where the first of them is stored (offset gives the place of
    // a record in a piece); at never goes back. False when use is, or the pieces end too soon.
    template <class Offset, class Use>
    bool Walk(std::int32_t at, std::int32_t c, Offset offset, Use use) {
      while (next < list.size() && first + static_cast<std::int32_t>(list[next].records) <= at) {
        first += static_cast<std::int32_t>(list[next].records);
        ++next;
      }
      std::size_t k = next;
      std::int32_t start = first;
      for (std::int32_t done = 0; done < c;) {
        if (k >= list.size()) return false;
        const ExtractStoredPiece& piece = list[k];
        const std::int32_t from = at + done - start;
        const std::int32_t n = std::min(static_cast<std::int32_t>(piece.records) - from, c - done);
        if (!use(piece.bytes + offset(from), done, n)) return false;
        done += n;
        if (from + n == static_cast<std::int32_t>(piece.records)) {
          start += static_cast<std::int32_t>(piece.records);
          ++k;
        }
      }
      return true;
    }
  };

  // A field whose stored records the threads read from its file (ExtractPlacement): the first
  // record of each component, and the records of all.
  struct Placed {
    ExtractPlacement placement;
    std::vector<std::uint64_t> starts;
  };

  struct Batch {
    std::uint64_t index = 0;
    std::int32_t count = 0;
    std::vector<std::int32_t> selectionCodes;
    std::array<Pieces, GBLDWORK_MAX_DIMENSIONS> codes;
    std::vector<Pieces> numbers;  // per key
    // Decoded ahead of the turn when the sums keep record order.
    std::vector<std::int32_t> cells;
    std::vector<std::uint8_t> flags;
    std::vector<std::vector<double>> values;  // per key
    std::vector<std::uint8_t> checks;         // per key and block: the block has a missing value
    // The blocks decoded: all, or those before the first with a refused code.
    std::int32_t decodedBlocks = 0;
    std::int32_t refusedDimension = -1;
    std::int32_t refusedCode = 0;
    bool broken = false;  // fewer records handed out than asked for
  };

  // What one thread decodes a block into when it sums the block at once, and the cells it sums
  // into when the order of additions does not matter.
  struct Worker {
    std::vector<std::int32_t> cells;
    std::vector<std::uint8_t> flags;
    std::vector<std::vector<double>> values;  // per key
    std::vector<std::uint8_t> checks;         // per key
    ExtractVariableTable sums;
    // The stored records of a batch, read by the thread itself (placedRoom_ bytes).
    std::unique_ptr<std::uint8_t[]> room;
  };

  struct Shared {
    std::mutex mutex;
    std::condition_variable work;  // a batch was read, or the pass stops
    std::condition_variable done;  // a batch was summed, or the pass stops
    std::vector<std::size_t> queue;  // batches read, by slot, oldest first
    std::size_t queueHead = 0;
    std::vector<std::size_t> free;   // slots free
    std::uint64_t turn = 0;          // the batch to sum next when the sums keep record order
    std::uint64_t published = 0;
    std::uint64_t finished = 0;
    bool stop = false;
    Status failure = STATUS_OK;
    // A batch's stored records were not where or as the files' indexes have them (a file changed
    // or cut short, a component stored otherwise): the pass is made again through the engine.
    bool placedFailed = false;
    // The first refused code: its batch, dimension and code.
    std::uint64_t refusedBatch = UINT64_MAX;
    std::int32_t refusedDimension = -1;
    std::int32_t refusedCode = 0;
  };

  static std::uint32_t HelperCount(std::int32_t records) {
    const std::int32_t asked = g_extractThreads.load(std::memory_order_relaxed);
    if (asked == 0 || records <= 0) return 0;
    if (asked > 0) return std::min<std::uint32_t>(static_cast<std::uint32_t>(asked), kMostAskedHelpers);
    if (records < GBLD_THREADED_RECORDS) return 0;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores <= 1 ? 0 : std::min<std::uint32_t>(cores - 1, kMostHelpers);
  }

  // The decoders of every file the pass reads; *ready false when a file keeps its records in a
  // way only the engine's own block reads take (codes as a run list).
  Status PrepareDecoders(bool* ready) {
    *ready = false;
    for (std::int32_t d = 0; d < n_; ++d) {
      const auto k = static_cast<std::size_t>(d);
      if (kinds_[k] == GBLDDEF_SERIES) continue;
      const TableHandle table = work_.dimensionFiles[k].table;
      ExtractInfo info;
      GLOG_CHECK(GOrbis_GetExtractInfo(table, &info));
      const std::uint32_t w = info.codeWidth;
      if (info.codeStorage != ORBIS_EXTRACT_PACKED || (w != 1 && w != 2 && w != 4 && w != 8 && w != 16)) return STATUS_OK;
      GLOG_CHECK(GOrbis_GetExtractCodeDecoder(table, &codeDecoders_[k]));
    }
    const std::vector<std::int32_t>& keys = work_.variables.keys;
    try {
      keyRules_.assign(keys.size(), KeyRule{});
    } catch (...) {
      return GLOG_TRACE(STATUS_NO_MEMORY);
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == -1) continue;
      const TableHandle table = work_.keyFiles[i].table;
      ExtractInfo info;
      GLOG_CHECK(GOrbis_GetExtractInfo(table, &info));
      const std::int32_t w = info.numericWidth;
      if (info.numericEncoding != 1 || (w != 8 && w != 16 && w != 32)) return STATUS_OK;
      KeyRule& rule = keyRules_[i];
      GLOG_CHECK(GOrbis_GetExtractNumberDecoder(table, &rule.decoder));
      rule.numbers = true;
      // As ReadValues reads them.
      std::int32_t enabled = 0;
      std::int32_t zeroIsMissing = 0;
      GLOG_CHECK(GOrbis_GetMissingMode(table, &enabled, &zeroIsMissing));
      rule.enabled = enabled != 0;
      if (rule.enabled) {
        double low = 0;
        GLOG_CHECK(GOrbis_GetExtractLowLimit(table, &low));
        rule.marker = low - 1;
      }
    }
    // What would make the summing fail is found here, so that a helper never has to report it.
    if (hasWeight_) {
      weightKey_ = static_cast<std::size_t>(std::find(keys.begin(), keys.end(), weightIndex_) - keys.begin());
      if (weightKey_ == keys.size()) return GLOG_TRACE(STATUS_FAILURE);
    } else {
      weightKey_ = keys.size();
    }
    for (const ExtractVariable& v : work_.variables.variables) {
      const std::int32_t code = GBld_GetMethod(v.method).code;
      if (!v.allocated || code < 1 || code > GBLD_METHOD_COUNT) return STATUS_OK;
    }
    *ready = true;
    return STATUS_OK;
  }

  // Where field p keeps its stored records (numbers or codes of table), when the threads can read
  // them from the file themselves; false otherwise.
  bool PlaceField(TableHandle table, bool numbers, std::int32_t records, Placed* p) {
    if (GOrbis_GetExtractPlacement(table, numbers, &p->placement) != STATUS_OK || !p->placement.placed) return false;
    const std::vector<ExtractComponentPlace>& c = p->placement.components;
    try {
      p->starts.assign(c.size() + 1, 0);
    } catch (...) {
      return false;
    }
    for (std::size_t k = 0; k < c.size(); ++k) {
      // Read at once with the one before it, in file order with a small gap at most.
      if (k > 0 && (c[k].offset < c[k - 1].offset + c[k - 1].stored || c[k].offset - (c[k - 1].offset + c[k - 1].stored) > kPlacedGap))
        return false;
      p->starts[k + 1] = p->starts[k] + c[k].records;
    }
    return p->starts.back() >= static_cast<std::uint64_t>(records);
  }

  // The components of p that hold the records first to first + count - 1 (count at least 1).
  static void PlacedRange(const Placed& p, std::uint64_t first, std::uint64_t count, std::size_t* from, std::size_t* to) {
    const auto at = [&](std::uint64_t record) {
      return static_cast<std::size_t>(std::upper_bound(p.starts.begin(), p.starts.end(), record) - p.starts.begin()) - 1;
    };
    *from = at(first);
    *to = at(first + count - 1);
  }

  // The bytes of p that a batch of its records spans, from the start of its first component.
  static std::uint64_t PlacedSpan(const Placed& p, std::size_t from, std::size_t to) {
    const std::vector<ExtractComponentPlace>& c = p.placement.components;
    return c[to].offset + c[to].stored - c[from].offset;
  }

  // Whether the threads read the stored records of every field themselves, batch by batch (sums in
  // any order, no record constraint, every file open for reading only and its records stored plain
  // in file order); the room a thread needs for a batch in placedRoom_.
  bool PreparePlaced(std::int32_t records) {
    if (placedOff_ || hasConstraint_ || records <= 0) return false;
    std::vector<const Placed*> fields;
    for (std::int32_t d = 0; d < n_; ++d) {
      const auto k = static_cast<std::size_t>(d);
      if (kinds_[k] == GBLDDEF_SERIES) continue;
      if (!PlaceField(work_.dimensionFiles[k].table, false, records, &placedCodes_[k])) return false;
      fields.push_back(&placedCodes_[k]);
    }
    try {
      placedNumbers_.assign(keyRules_.size(), Placed{});
    } catch (...) {
      return false;
    }
    for (std::size_t i = 0; i < keyRules_.size(); ++i) {
      if (!keyRules_[i].numbers) continue;
      if (!PlaceField(work_.keyFiles[i].table, true, records, &placedNumbers_[i])) return false;
      fields.push_back(&placedNumbers_[i]);
    }
    std::uint64_t room = 0;
    for (const Placed* p : fields) {
      std::uint64_t most = 0;
      for (std::int32_t first = 0; first < records; first += batchRecords_) {
        std::size_t from = 0;
        std::size_t to = 0;
        PlacedRange(*p, static_cast<std::uint64_t>(first), static_cast<std::uint64_t>(std::min(batchRecords_, records - first)), &from, &to);
        most = std::max(most, PlacedSpan(*p, from, to));
      }
      room += (most + 63) & ~std::uint64_t{63};
    }
    if (room > kPlacedRoomMost) return false;
    placedRoom_ = static_cast<std::size_t>(room);
    return true;
  }

  // The stored records of a batch read into room, field by field, and handed to the batch as
  // pieces; false when they are not where or as the placement has them.
  bool LoadPlaced(Batch* b, std::uint8_t* room) {
    const std::uint64_t first = b->index * static_cast<std::uint64_t>(batchRecords_);
    const auto count = static_cast<std::uint64_t>(b->count);
    std::size_t at = 0;
    const auto load = [&](const Placed& p, Pieces* pieces) {
      pieces->Clear();
      std::size_t from = 0;
      std::size_t to = 0;
      PlacedRange(p, first, count, &from, &to);
      const ExtractPlacement& placement = p.placement;
      const std::vector<ExtractComponentPlace>& c = placement.components;
      const std::uint64_t span = PlacedSpan(p, from, to);
      if (at + span > placedRoom_) return false;
      std::uint8_t* bytes = room + at;
      if (!GOrbis_ReadPlacedQuietly(placement, c[from].offset, static_cast<std::size_t>(span), bytes)) return false;
      at += static_cast<std::size_t>((span + 63) & ~std::uint64_t{63});
      for (std::size_t k = from; k <= to; ++k) {
        const std::uint8_t* elements = nullptr;
        if (!GOrbis_PlacedRecords(placement, k, bytes + (c[k].offset - c[from].offset), &elements)) return false;
        // The batch's records in this component: a batch and a component both start on a whole
        // element.
        const std::uint64_t begin = std::max(first, p.starts[k]);
        const std::uint64_t end = std::min(first + count, p.starts[k + 1]);
        if (end <= begin) continue;
        ExtractStoredPiece piece;
        piece.bytes = elements + (begin - p.starts[k]) / placement.recordsPerElement * placement.elementSize;
        piece.records = static_cast<std::uint32_t>(end - begin);
        pieces->list.push_back(std::move(piece));
      }
      return true;
    };
    try {
      for (std::int32_t d = 0; d < n_; ++d) {
        const auto k = static_cast<std::size_t>(d);
        if (kinds_[k] == GBLDDEF_SERIES) continue;
        if (!load(placedCodes_[k], &b->codes[k])) return false;
      }
      for (std::size_t i = 0; i < keyRules_.size(); ++i) {
        if (keyRules_[i].numbers && !load(placedNumbers_[i], &b->numbers[i])) return false;
      }
    } catch (...) {
      return false;
    }
    return true;
  }

  // The largest magnitude a key's numbers can have when they are all whole numbers; 0 when they
  // may not be (stored as doubles, or a scale that is no whole number).
  double WholeBound(std::size_t key) const {
    if (key >= keyRules_.size() || !keyRules_[key].numbers) return 1.0;  // key -1: ones
    const ExtractNumberDecoder& d = keyRules_[key].decoder;
    if (d.size != 2 && d.size != 4) return 0;
    if (!(d.factor >= 1) || d.factor != std::floor(d.factor) || d.factor > 0x1p32) return 0;
    return (d.size == 2 ? 0x1p15 : 0x1p31) * d.factor;
  }

  // Whether every addition of the pass is exact whatever its order: every value and weight summed
  // a whole number and records times the largest term below 2^53. A minimum or a maximum of whole
  // numbers does not depend on the order either.
  bool SumsAreExact(std::int32_t records) const {
    const std::vector<std::int32_t>& keys = work_.variables.keys;
    const double weight = hasWeight_ ? WholeBound(weightKey_) : 1.0;
    if (weight == 0) return false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const double x = WholeBound(i);
      if (x == 0) return false;
      // The weight field's own variables are unweighted; the others take x times w (or w alone).
      const double term = i == weightKey_ ? x : x * weight;
      if (static_cast<double>(records) * term >= 0x1p53) return false;
    }
    return true;
  }

  // What a thread decodes a block into and the cells it sums into, when the order of additions
  // does not matter; false when memory is short.
  bool MakeWorker(Worker* w) {
    const std::vector<std::int32_t>& keys = work_.variables.keys;
    const auto block = static_cast<std::size_t>(GBLD_BLOCK_RECORDS);
    try {
      w->cells.assign(block, 0);
      if (hasConstraint_) w->flags.assign(block, 0);
      w->values.resize(keys.size());
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keyRules_[i].numbers) w->values[i].assign(block, 0.0);
      }
      w->checks.assign(keys.size(), 0);
      w->sums.keys = work_.variables.keys;
      for (const ExtractVariable& v : work_.variables.variables) {
        ExtractVariable made;
        made.key = v.key;
        made.method = v.method;
        w->sums.variables.push_back(std::move(made));
      }
    } catch (...) {
      return false;
    }
    // The cells, each at its method's start value and missing (the usable memory was checked).
    return GBld_AllocateVariableValues(&w->sums, 1, cellCount_) == STATUS_OK;
  }

  // The room of a batch; false when memory is short.
  bool MakeBatch(Batch* b, bool exact) {
    const auto records = static_cast<std::size_t>(batchRecords_);
    const std::vector<std::int32_t>& keys = work_.variables.keys;
    try {
      if (hasConstraint_) b->selectionCodes.assign(records, 0);
      // A piece at least per chunk of the cursors (8,192 codes, 4,096 numbers) and per block.
      const auto pieces = static_cast<std::size_t>(batchBlocks_) * 4;
      for (std::int32_t d = 0; d < n_; ++d) {
        const auto k = static_cast<std::size_t>(d);
        if (kinds_[k] != GBLDDEF_SERIES) b->codes[k].list.reserve(pieces);
      }
      b->numbers.resize(keys.size());
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keyRules_[i].numbers) b->numbers[i].list.reserve(pieces);
      }
      if (!exact) {
        if (hasConstraint_) b->flags.assign(records, 0);
        b->values.resize(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
          if (keyRules_[i].numbers) b->values[i].assign(records, 0.0);
        }
        b->cells.assign(records, 0);
        b->checks.assign(keys.size() * static_cast<std::size_t>(batchBlocks_), 0);
      }
    } catch (...) {
      return false;
    }
    return true;
  }

  // Reads the stored records of a batch, reporting the progress before each block as the
  // one-thread pass does.
  Status ReadBatch(Batch* b, std::int32_t first, std::int32_t count) {
    b->count = count;
    const std::vector<std::int32_t>& keys = work_.variables.keys;
    // The pieces of the batch this slot held before are let go.
    for (Pieces& p : b->codes) p.Clear();
    for (Pieces& p : b->numbers) p.Clear();
    for (std::int32_t at = 0; at < count; at += GBLD_BLOCK_RECORDS) {
      const Status reported = Report(first + at);
      if (reported != STATUS_OK) return reported;
      const std::int32_t c = std::min(GBLD_BLOCK_RECORDS, count - at);
      if (hasConstraint_)
        GLOG_CHECK(GOrbis_ReadExtractCodes(work_.selectionTable, c, b->selectionCodes.data() + at));
      for (std::int32_t d = 0; d < n_; ++d) {
        const auto k = static_cast<std::size_t>(d);
        if (kinds_[k] == GBLDDEF_SERIES) continue;
        GLOG_CHECK(GOrbis_ShareExtractCodeBytes(work_.dimensionFiles[k].table, c, &b->codes[k].list));
      }
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!keyRules_[i].numbers) continue;
        GLOG_CHECK(GOrbis_ShareExtractNumberBytes(work_.keyFiles[i].table, c, &b->numbers[i].list));
      }
    }
    return STATUS_OK;
  }

  // The c records of a batch from record at decoded: the cell indexes, the selection flags, the
  // values of each key and whether a block has a missing one (checks[key * stride]). False at a
  // refused code (dimensions in order, as the one-thread pass meets it), its dimension and code
  // kept in the batch.
  bool DecodeBlock(Batch* b, std::int32_t at, std::int32_t c, std::int32_t* cells, std::uint8_t* flags,
                   const std::vector<double*>& values, std::uint8_t* checks, std::size_t stride) const {
    std::fill_n(cells, c, 0);
    for (std::int32_t d = 0; d < n_; ++d) {
      const auto k = static_cast<std::size_t>(d);
      if (kinds_[k] == GBLDDEF_SERIES) continue;
      const ExtractCodeDecoder& decoder = codeDecoders_[k];
      const auto offset = [&](std::int32_t record) { return GOrbis_PackedCodeBytes(decoder.width, static_cast<std::uint32_t>(record)); };
      bool refusedHere = false;
      const bool walked = b->codes[k].Walk(at, c, offset, [&](const std::uint8_t* in, std::int32_t done, std::int32_t n) {
        std::int32_t refused = -1;
        std::int32_t code = 0;
        GOrbis_AddPackedCodeOffsets(decoder, in, static_cast<std::uint32_t>(n), cells + done, &refused, &code);
        if (refused < 0) return true;
        b->refusedCode = code;
        refusedHere = true;
        return false;
      });
      if (refusedHere) {
        b->refusedDimension = d;
        return false;
      }
      // Pieces that end too soon cannot come from the engine.
      if (!walked) {
        b->broken = true;
        return false;
      }
    }
    if (hasConstraint_) {
      const std::int32_t* codes = b->selectionCodes.data() + at;
      for (std::int32_t i = 0; i < c; ++i) flags[i] = codes[i] != 0 ? 1 : 0;
    }
    for (std::size_t i = 0; i < keyRules_.size(); ++i) {
      const KeyRule& rule = keyRules_[i];
      if (!rule.numbers) continue;
      bool any = false;
      const auto offset = [&](std::int32_t record) { return static_cast<std::size_t>(record) * rule.decoder.size; };
      const bool walked = b->numbers[i].Walk(at, c, offset, [&](const std::uint8_t* in, std::int32_t done, std::int32_t n) {
        any = GOrbis_DecodeExtractNumbers(rule.decoder, in, static_cast<std::uint32_t>(n), values[i] + done,
                                          rule.enabled ? &rule.marker : nullptr) ||
              any;
        return true;
      });
      if (!walked) {
        b->broken = true;
        return false;
      }
      checks[i * stride] = rule.enabled && any ? 1 : 0;
    }
    return true;
  }

  // A decoded block summed into the variables of table, as AccumulateBlock sums a block.
  Status SumBlock(ExtractVariableTable* table, std::int32_t c, const std::int32_t* cells, const std::uint8_t* flags,
                  const std::vector<const double*>& values, const std::uint8_t* checks, std::size_t stride) {
    const std::vector<std::int32_t>& keys = work_.variables.keys;
    VariableRecordCursor base;
    base.count = c;
    base.selection = hasConstraint_ ? flags : nullptr;
    base.cells = cells;
    const double* weights = nullptr;
    bool weightCheck = false;
    double weightMarker = -DBL_MAX;
    if (hasWeight_) {
      weights = values[weightKey_];
      weightCheck = checks[weightKey_ * stride] != 0;
      weightMarker = keyRules_[weightKey_].marker;
      VariableRecordCursor cursor = base;
      cursor.values = weights;
      cursor.valueCheck = weightCheck;
      cursor.valueMarker = weightMarker;
      const Status st = GBld_AccumulateVariables(table, weightIndex_, &cursor);
      if (st != STATUS_OK) return st;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (i == weightKey_) continue;
      VariableRecordCursor cursor = base;
      if (keys[i] == -1) {
        cursor.values = ones_.data();
      } else {
        cursor.values = values[i];
        cursor.valueCheck = checks[i * stride] != 0;
        cursor.valueMarker = keyRules_[i].marker;
      }
      if (hasWeight_) {
        cursor.weights = weights;
        cursor.weightCheck = weightCheck;
        cursor.weightMarker = weightMarker;
      }
      const Status st = GBld_AccumulateVariables(table, keys[i], &cursor);
      if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
  }

  // Order kept: the whole batch decoded ahead of its turn.
  void DecodeBatch(Batch* b) const {
    b->decodedBlocks = 0;
    const auto stride = static_cast<std::size_t>(batchBlocks_);
    std::vector<double*> values(keyRules_.size(), nullptr);
    for (std::int32_t at = 0, block = 0; at < b->count; at += GBLD_BLOCK_RECORDS, ++block) {
      const std::int32_t c = std::min(GBLD_BLOCK_RECORDS, b->count - at);
      for (std::size_t i = 0; i < values.size(); ++i) values[i] = b->values[i].empty() ? nullptr : b->values[i].data() + at;
      if (!DecodeBlock(b, at, c, b->cells.data() + at, hasConstraint_ ? b->flags.data() + at : nullptr, values,
                       b->checks.data() + block, stride))
        return;
      ++b->decodedBlocks;
    }
  }

  Status SumBatch(const Batch& b) {
    const auto stride = static_cast<std::size_t>(batchBlocks_);
    std::vector<const double*> values(keyRules_.size(), nullptr);
    for (std::int32_t block = 0; block < b.decodedBlocks; ++block) {
      const std::int32_t at = block * GBLD_BLOCK_RECORDS;
      for (std::size_t i = 0; i < values.size(); ++i) values[i] = b.values[i].empty() ? nullptr : b.values[i].data() + at;
      const Status st = SumBlock(&work_.variables, std::min(GBLD_BLOCK_RECORDS, b.count - at), b.cells.data() + at,
                                 hasConstraint_ ? b.flags.data() + at : nullptr, values, b.checks.data() + block, stride);
      if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
  }

  // Any order: each block decoded and summed at once into the worker's own cells.
  Status DecodeAndSum(Batch* b, Worker* w) {
    std::vector<double*> out(keyRules_.size(), nullptr);
    std::vector<const double*> in(keyRules_.size(), nullptr);
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (w->values[i].empty()) continue;
      out[i] = w->values[i].data();
      in[i] = w->values[i].data();
    }
    for (std::int32_t at = 0; at < b->count; at += GBLD_BLOCK_RECORDS) {
      const std::int32_t c = std::min(GBLD_BLOCK_RECORDS, b->count - at);
      if (!DecodeBlock(b, at, c, w->cells.data(), w->flags.data(), out, w->checks.data(), 1)) return STATUS_OK;
      const Status st = SumBlock(&w->sums, c, w->cells.data(), w->flags.data(), in, w->checks.data(), 1);
      if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
  }

  // One batch taken from the queue, on any thread: decoded and summed; then its slot is free.
  void Process(Shared* s, std::vector<Batch>* slots, std::size_t slot, Worker* w, bool exact) {
    Batch& b = (*slots)[slot];
    b.refusedDimension = -1;
    b.broken = false;
    Status st = STATUS_OK;
    bool placedFailed = false;
    try {
      if (exact && w->room != nullptr) {
        // Pieces that end too soon are the placement's fault here: the engine reads them again.
        placedFailed = !LoadPlaced(&b, w->room.get());
        if (!placedFailed) st = DecodeAndSum(&b, w);
        placedFailed = placedFailed || b.broken;
        b.broken = false;
      } else if (exact) {
        st = DecodeAndSum(&b, w);
      } else {
        DecodeBatch(&b);
        std::unique_lock<std::mutex> lock(s->mutex);
        s->done.wait(lock, [&] { return s->stop || s->turn == b.index; });
        if (s->stop) return;
        lock.unlock();
        // Blocks after a refused code are not summed; the build stops there anyway.
        if (b.refusedDimension < 0 && !b.broken) st = SumBatch(b);
      }
    } catch (...) {
      st = STATUS_NO_MEMORY;
    }
    if (st == STATUS_OK && b.broken) st = STATUS_FAILURE;
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      if (st != STATUS_OK && s->failure == STATUS_OK) {
        s->failure = st;
        s->stop = true;
      }
      if (placedFailed) {
        s->placedFailed = true;
        s->stop = true;
      }
      if (b.refusedDimension >= 0 && b.index < s->refusedBatch) {
        s->refusedBatch = b.index;
        s->refusedDimension = b.refusedDimension;
        s->refusedCode = b.refusedCode;
      }
      if (!exact) s->turn = b.index + 1;
      ++s->finished;
      s->free.push_back(slot);
    }
    s->done.notify_all();
    if (st != STATUS_OK || placedFailed) s->work.notify_all();
  }

  // A helper: takes the oldest batch read until the pass stops.
  void Serve(Shared* s, std::vector<Batch>* slots, Worker* w, bool exact) {
    for (;;) {
      std::size_t slot = 0;
      {
        std::unique_lock<std::mutex> lock(s->mutex);
        s->work.wait(lock, [&] { return s->stop || s->queueHead < s->queue.size(); });
        if (s->stop) return;
        slot = s->queue[s->queueHead++];
      }
      Process(s, slots, slot, w, exact);
    }
  }

  // The sums of every worker added into the variables: exact, so in any order.
  void MergeSums(const std::vector<Worker>& workers) {
    for (std::size_t v = 0; v < work_.variables.variables.size(); ++v) {
      ExtractVariable& into = work_.variables.variables[v];
      const std::int32_t code = GBld_GetMethod(into.method).code;
      for (const Worker& w : workers) {
        if (w.sums.variables.size() != work_.variables.variables.size()) continue;
        const ExtractVariable& from = w.sums.variables[v];
        for (std::size_t c = 0; c < from.missing.size() && c < into.missing.size(); ++c) {
          if (from.missing[c] != 0) continue;
          const double x = from.values[c];
          double& value = into.values[c];
          if (code == kMinCode) {
            if (x < value) value = x;
          } else if (code == kMaxCode) {
            if (x > value) value = x;
          } else {
            value += x;
          }
          into.missing[c] = 0;
        }
      }
    }
  }

  // The record pass on helper threads when the build and the machine allow; *used false (and no
  // record read) when it is left to the one-thread pass.
  Status ThreadedPass(std::int32_t records, bool* used) {
    *used = false;
    const std::uint32_t helpers = HelperCount(records);
    if (helpers == 0) return STATUS_OK;
    bool ready = false;
    GLOG_CHECK(PrepareDecoders(&ready));
    if (!ready) return STATUS_OK;
    bool exact = SumsAreExact(records);
    // Cells of their own for every thread only where they are few beside the usable memory.
    if (exact) {
      std::uint64_t usable = 0;
      GLOG_CHECK(GEnv_GetUsableMemory(&usable));
      const auto each = static_cast<std::uint64_t>(cellCount_) * work_.variables.variables.size() * 9U;
      exact = each * (helpers + 1) <= usable / 8;
    }
    const std::int32_t blocks = (records + GBLD_BLOCK_RECORDS - 1) / GBLD_BLOCK_RECORDS;
    const auto room = static_cast<std::int32_t>(helpers + 1);
    std::int32_t most = kBatchBlocks;
    if (!exact) {
      // The records decoded ahead of their turn (cell, flag and a value per key) within
      // kDecodedBytes over all slots.
      const std::uint64_t perBlock = static_cast<std::uint64_t>(GBLD_BLOCK_RECORDS) * (room + 1) *
                                     (5 + 8 * static_cast<std::uint64_t>(work_.variables.keys.size()));
      most = static_cast<std::int32_t>(std::clamp<std::uint64_t>(kDecodedBytes / perBlock, 1, kBatchBlocks));
    }
    // Where the sums take any order, the threads read the stored records of their batches
    // themselves where the files allow, in smaller batches that stay in their caches.
    bool placed = false;
    if (exact) {
      batchBlocks_ = std::clamp(blocks / (4 * room), 1, kPlacedBatchBlocks);
      batchRecords_ = batchBlocks_ * GBLD_BLOCK_RECORDS;
      placed = PreparePlaced(records);
    }
    if (!placed) {
      batchBlocks_ = std::clamp(blocks / (4 * room), 1, most);
      batchRecords_ = batchBlocks_ * GBLD_BLOCK_RECORDS;
    }
    const std::uint64_t total = (static_cast<std::uint64_t>(records) + batchRecords_ - 1) / batchRecords_;
    std::vector<Batch> slots;
    std::vector<Worker> workers;
    Shared shared;
    try {
      // A batch the threads read themselves takes a slot only for the list of its pieces: with
      // several a thread, the batches published keep every thread busy while this one sums one.
      const std::uint64_t wanted = placed ? std::uint64_t{4} * static_cast<std::uint64_t>(room) : static_cast<std::uint64_t>(room) + 1;
      slots.resize(static_cast<std::size_t>(std::min<std::uint64_t>(wanted, total)));
      workers.resize(exact ? helpers + 1 : 0);
      shared.queue.reserve(static_cast<std::size_t>(total));
      for (std::size_t k = slots.size(); k-- > 0;) shared.free.push_back(k);
    } catch (...) {
      return STATUS_OK;
    }
    // Short of memory for them, the pass stays on this thread.
    for (Batch& b : slots) {
      if (!MakeBatch(&b, exact)) return STATUS_OK;
    }
    for (Worker& w : workers) {
      if (!MakeWorker(&w)) return STATUS_OK;
      if (placed) {
        w.room.reset(new (std::nothrow) std::uint8_t[placedRoom_]);
        if (w.room == nullptr) return STATUS_OK;
      }
    }
    std::vector<std::thread> threads;
    try {
      threads.reserve(helpers);
      for (std::uint32_t h = 0; h < helpers; ++h) {
        Worker* w = exact ? &workers[h + 1] : nullptr;
        threads.emplace_back([this, &shared, &slots, w, exact] { Serve(&shared, &slots, w, exact); });
      }
    } catch (...) {
      // Fewer threads than asked: those made serve.
    }
    const auto finish = [&] {
      {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.stop = true;
      }
      shared.work.notify_all();
      shared.done.notify_all();
      for (std::thread& t : threads) t.join();
    };
    if (threads.empty()) return STATUS_OK;
    *used = true;
    Worker* own = exact ? &workers[0] : nullptr;
    Status st = STATUS_OK;
    // With the lock held, while this thread waits: sums a batch read when the order of additions
    // does not matter, else sleeps until a batch is summed.
    const auto helpOrWait = [&](std::unique_lock<std::mutex>& lock) {
      if (exact && shared.queueHead < shared.queue.size()) {
        const std::size_t other = shared.queue[shared.queueHead++];
        lock.unlock();
        Process(&shared, &slots, other, own, exact);
        lock.lock();
        return;
      }
      shared.done.wait(lock);
    };
    // Takes a free slot; a batch read when none is (any order only) or waits. False when the pass
    // stops or a refused code was met.
    const auto take = [&](std::size_t* slot) {
      std::unique_lock<std::mutex> lock(shared.mutex);
      for (;;) {
        if (shared.stop || shared.refusedDimension >= 0) return false;
        if (!shared.free.empty()) {
          *slot = shared.free.back();
          shared.free.pop_back();
          return true;
        }
        helpOrWait(lock);
      }
    };
    for (std::uint64_t k = 0; k < total; ++k) {
      std::size_t slot = 0;
      if (!take(&slot)) break;
      Batch& b = slots[slot];
      b.index = k;
      const auto first = static_cast<std::int32_t>(k * static_cast<std::uint64_t>(batchRecords_));
      if (placed) {
        // The thread that takes the batch reads it.
        b.count = std::min(batchRecords_, records - first);
        for (std::int32_t at = 0; at < b.count && st == STATUS_OK; at += GBLD_BLOCK_RECORDS) st = Report(first + at);
      } else {
        st = ReadBatch(&b, first, std::min(batchRecords_, records - first));
      }
      if (st != STATUS_OK) break;
      {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.queue.push_back(slot);
        ++shared.published;
      }
      shared.work.notify_one();
    }
    if (st == STATUS_OK) {
      // The batches left: this thread takes its share, then waits for the others.
      std::unique_lock<std::mutex> lock(shared.mutex);
      for (;;) {
        if (shared.stop || shared.finished == shared.published) break;
        helpOrWait(lock);
      }
    }
    finish();
    if (st != STATUS_OK) return st;
    if (shared.failure != STATUS_OK) return GLOG_TRACE(shared.failure);
    if (shared.placedFailed) {
      // Nothing was read through the engine yet: the pass is made again reading through it, which
      // reports what is wrong with the records, if anything.
      placedOff_ = true;
      return ThreadedPass(records, used);
    }
    if (shared.refusedDimension >= 0) {
      const auto k = static_cast<std::size_t>(shared.refusedDimension);
      (void)GLangm_SetErrorText(GBLD_TEXT_CODE_OUTSIDE, STATUS_BLD_CODE_OUTSIDE, shared.refusedCode, paths_[k]);
      return GLOG_TRACE(STATUS_BLD_CODE_OUTSIDE);
    }
    if (exact) MergeSums(workers);
    return STATUS_OK;
  }

  Status AccumulateBlock(std::int32_t c) {
    if (c == 0) return GLOG_TRACE(STATUS_FAILURE);
    const std::vector<std::int32_t>& keys = work_.variables.keys;
    bool weightCheck = false;
    double weightMarker = -DBL_MAX;
    std::size_t weightKey = keys.size();
    if (hasWeight_) {
      weightKey = static_cast<std::size_t>(std::find(keys.begin(), keys.end(), weightIndex_) - keys.begin());
      if (weightKey == keys.size()) return GLOG_TRACE(STATUS_FAILURE);
      GLOG_CHECK(ReadValues(weightKey, c, weights_.data(), &weightCheck, &weightMarker));
      // The weight field's own variables hold its plain statistics: its values unweighted.
      VariableRecordCursor cursor = Cursor(c);
      cursor.values = weights_.data();
      cursor.valueCheck = weightCheck;
      cursor.valueMarker = weightMarker;
      GLOG_CHECK(GBld_AccumulateVariables(&work_.variables, weightIndex_, &cursor));
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (i == weightKey) continue;
      VariableRecordCursor cursor = Cursor(c);
      if (keys[i] == -1) {
        cursor.values = ones_.data();
      } else {
        GLOG_CHECK(ReadValues(i, c, values_.data(), &cursor.valueCheck, &cursor.valueMarker));
        cursor.values = values_.data();
      }
      if (hasWeight_) {
        cursor.weights = weights_.data();
        cursor.weightCheck = weightCheck;
        cursor.weightMarker = weightMarker;
      }
      GLOG_CHECK(GBld_AccumulateVariables(&work_.variables, keys[i], &cursor));
    }
    return STATUS_OK;
  }

  Status GroupItems() {
    std::uint32_t mask = 0;
    for (std::int32_t d = 0; d < n_; ++d) {
      mask <<= 1;
      if (kinds_[static_cast<std::size_t>(d)] != GBLDDEF_SERIES) mask |= 1;
    }
    FastCalcState state;
    GLOG_CHECK(GOrbis_PrepareFastCalc(out_, &state, mask));
    Status st = STATUS_OK;
    // The arrays are laid out over the plain dimensions only; a series dimension that is a time
    // series would take room in the calculation's layout that the arrays do not have.
    if (state.cellCount != cellCount_) st = GLOG_TRACE(STATUS_FAILURE);
    for (std::size_t v = 0; v < work_.variables.variables.size() && st == STATUS_OK; ++v) {
      ExtractVariable& variable = work_.variables.variables[v];
      const std::int32_t code = GBld_GetMethod(variable.method).code;
      state.values = variable.values.data();
      state.missing = variable.missing.data();
      state.method = code == kMinCode ? ORBIS_FASTCALC_MIN : code == kMaxCode ? ORBIS_FASTCALC_MAX : ORBIS_FASTCALC_SUM;
      st = GOrbis_FastCalcLastDim(&state);
      if (st == STATUS_OK) st = GOrbis_FastCalcOtherDims(&state);
    }
    state.values = nullptr;
    state.missing = nullptr;
    GOrbis_FreeFastCalc(&state);
    if (st != STATUS_OK) return GLOG_TRACE(st);
    return STATUS_OK;
  }

  // Whether every item that variable position q names is in use: the engine takes cells of items
  // in use only, and the arrays also span the free slots of each dimension's allocation.
  bool InUse(std::int64_t q) const {
    for (std::int32_t d = 0; d < n_; ++d) {
      const auto k = static_cast<std::size_t>(d);
      if (kinds_[k] == GBLDDEF_SERIES) continue;
      const auto slot = static_cast<std::size_t>((q >> work_.dimensionFiles[k].shift) & (allocated_[k] - 1));
      if (slot >= inUse_[k].size() || inUse_[k][slot] == 0) return false;
    }
    return true;
  }

  Status ReadItemsInUse() {
    for (std::int32_t d = 0; d < n_; ++d) {
      const auto k = static_cast<std::size_t>(d);
      std::vector<std::int32_t> items;
      GLOG_CHECK(GOrbisu_GetItemsInUse(out_, d, &items));
      try {
        inUse_[k].assign(static_cast<std::size_t>(std::max(allocated_[k], 1)), 0);
      } catch (...) {
        return GLOG_TRACE(STATUS_NO_MEMORY);
      }
      try {
        takesRecords_[k].assign(inUse_[k].size(), 0);
      } catch (...) {
        return GLOG_TRACE(STATUS_NO_MEMORY);
      }
      for (std::int32_t item : items) {
        if (item < 0 || static_cast<std::size_t>(item) >= inUse_[k].size()) continue;
        inUse_[k][static_cast<std::size_t>(item)] = 1;
        bool group = false;
        GLOG_CHECK(GOrbis_IsGroupItem(out_, d, item, &group));
        takesRecords_[k][static_cast<std::size_t>(item)] = group ? 0 : 1;
      }
    }
    return STATUS_OK;
  }

  // Copies out the cells of a variable from position p (at most count positions) that name items
  // in use, with their addresses; *used gets how many, *taken how many positions were read.
  Status TakeCells(const ExtractVariable& variable, std::int64_t p, std::int32_t count,
                   const std::function<std::int64_t(std::int64_t)>& address, std::int32_t* used, double* values,
                   std::uint8_t* flags, std::int32_t* addresses) {
    std::int32_t n = count;
    GLOG_CHECK(GBld_CopyVariableValues(variable, p, &n, copyValues_.data(), copyFlags_.data()));
    std::int32_t kept = 0;
    for (std::int32_t k = 0; k < n; ++k) {
      if (!InUse(p + k)) continue;
      values[kept] = copyValues_[static_cast<std::size_t>(k)];
      flags[kept] = copyFlags_[static_cast<std::size_t>(k)];
      addresses[kept] = static_cast<std::int32_t>(address(p + k));
      ++kept;
    }
    *used = kept;
    return STATUS_OK;
  }

  Status WriteCells() {
    std::vector<std::int32_t> addresses;
    std::vector<double> values;
    std::vector<std::uint8_t> flags;
    try {
      addresses.resize(GBLD_BLOCK_RECORDS);
      values.resize(GBLD_BLOCK_RECORDS);
      flags.resize(GBLD_BLOCK_RECORDS);
      copyValues_.resize(GBLD_BLOCK_RECORDS);
      copyFlags_.resize(GBLD_BLOCK_RECORDS);
    } catch (...) {
      return GLOG_TRACE(STATUS_NO_MEMORY);
    }
    GLOG_CHECK(ReadItemsInUse());
    std::int32_t seriesItems = 1;
    std::int32_t seriesBits = 0;
    std::int32_t high = 0;
    std::int32_t low = 0;
    const std::int32_t s = work_.seriesDimension;
    for (std::int32_t d = 0; d < n_; ++d) {
      std::int32_t bits = 0;
      GLOG_CHECK(GBld_GetDimensionBits(out_, d, &bits));
      if (d == s) {
        GLOG_CHECK(GOrbis_GetItemCount(out_, d, &seriesItems));
        seriesBits = bits;
      } else if (s >= 0 && d < s) {
        high += bits;
      } else {
        low += bits;
      }
    }
    // Items of the series dimension that are no member (a total item) are not written here.
    const std::int32_t items = std::min<std::int32_t>(seriesItems, static_cast<std::int32_t>(written_.size()));
    if (items <= 0) return STATUS_OK;
    const std::int64_t n = cellCount_;
    if (s <= 0) {
      for (std::int32_t m = 0; m < items; ++m) {
        const ExtractVariable& variable = work_.variables.variables[static_cast<std::size_t>(written_[static_cast<std::size_t>(m)])];
        const auto address = [&](std::int64_t q) { return (static_cast<std::int64_t>(m) << low) + q; };
        for (std::int64_t p = 0; p < n; p += GBLD_BLOCK_RECORDS) {
          std::int32_t used = 0;
          GLOG_CHECK(TakeCells(variable, p, GBLD_BLOCK_RECORDS, address, &used, values.data(), flags.data(),
                               addresses.data()));
          GLOG_CHECK(GOrbis_WriteCells(out_, used, addresses.data(), values.data(), flags.data(), kStoreMode));
        }
      }
      return STATUS_OK;
    }
    const std::int32_t per = GBLD_BLOCK_RECORDS / items;
    const std::int64_t lowMask = ((std::int64_t{1} << high) - 1) << low;
    for (std::int64_t p = 0; p < n; p += per) {
      std::int32_t filled = 0;
      for (std::int32_t m = 0; m < items; ++m) {
        const ExtractVariable& variable = work_.variables.variables[static_cast<std::size_t>(written_[static_cast<std::size_t>(m)])];
        const auto address = [&](std::int64_t q) {
          return ((q & lowMask) << seriesBits) | (q & ~lowMask) | (std::int64_t{m} << low);
        };
        std::int32_t used = 0;
        GLOG_CHECK(TakeCells(variable, p, per, address, &used, values.data() + filled, flags.data() + filled,
                             addresses.data() + filled));
        filled += used;
      }
      GLOG_CHECK(GOrbis_WriteCells(out_, filled, addresses.data(), values.data(), flags.data(), kStoreMode));
    }
    return STATUS_OK;
  }

  static Status LanguageVisit(LanguageNumber language, void* user, bool*) {
    auto* self = static_cast<ExtractBuild*>(user);
    GLOG_CHECK(self->Title(language));
    GLOG_CHECK(self->Notes(language));
    return STATUS_OK;
  }

  Status TitleAndNotes() {
    bool stop = false;
    GLOG_CHECK(GOrbis_ForEachLanguage(out_, LanguageVisit, this, &stop));
    return STATUS_OK;
  }

  Status Title(LanguageNumber language) {
    std::string separator;
    GLOG_CHECK(GLangm_FormatTextOrEnglish(GBLD_TEXT_SEPARATOR, language, &separator));
    std::string title;
    for (std::int32_t d = 0; d < n_; ++d) {
      std::string name;
      GLOG_CHECK(GOrbis_GetDimensionName(out_, d, language, &name, kNameRoom + 1));
      title += name;
      if (kTitleRoom - static_cast<std::int32_t>(title.size()) < 16) {
        title += "...";
        title += separator + " ";
        break;
      }
      if (d + 1 == n_) break;
      title += separator + " ";
    }
    std::string base;
    GLOG_CHECK(GFnutil_GetBaseName(def_->GetExtractPath(), &base));
    // One blank before the extract's name, as titles read.
    if (!title.empty() && title.back() != ' ') title += ' ';
    title += "(" + base + ")";
    // A long base name is cut at the title's room.
    if (title.size() > static_cast<std::size_t>(kTitleRoom)) title.resize(kTitleRoom);
    GLOG_CHECK(GOrbis_SetTableTitle(out_, language, title));
    return STATUS_OK;
  }

  Status DimensionText(std::int32_t d, LanguageNumber language, std::string* out) {
    const auto k = static_cast<std::size_t>(d);
    if (kinds_[k] != GBLDDEF_SERIES) {
      GLOG_CHECK(def_->GetFieldText(fieldNames_[k], kNameText, language, out));
      return STATUS_OK;
    }
    SeriesEntry* series = nullptr;
    GLOG_CHECK(def_->GetSeries(entries_[k], &series));
    *out = series->name + " (";
    for (std::size_t m = 0; m < series->members.size(); ++m) {
      *out += series->members[m].text;
      *out += m + 1 < series->members.size() ? ", " : ")";
    }
    if (series->members.empty()) *out += ")";
    return STATUS_OK;
  }

  Status Notes(LanguageNumber language) {
    std::int32_t oldLength = 0;
    GLOG_CHECK(GOrbis_GetTableNotesLength(out_, language, &oldLength));
    std::string separator;
    GLOG_CHECK(GLangm_FormatTextOrEnglish(GBLD_TEXT_SEPARATOR, language, &separator));
    GDateTime now;
    GLOG_CHECK(now.SetToNow());
    std::int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    GLOG_CHECK(now.GetFields(&year, &month, &day, &hour, &minute, &second));
    std::string notes;
    GLOG_CHECK(GLangm_FormatTextOrEnglish(GBLD_TEXT_NOTES_HEAD, language, &notes, day, month, year, hour,
                                          minute, def_->GetExtractPath()));
    for (std::int32_t d = 0; d < n_; ++d) {
      std::string text;
      GLOG_CHECK(DimensionText(d, language, &text));
      notes += text;
      if (d + 1 < n_) notes += separator + " ";
    }
    notes += "\r\n";
    const auto room = [&]() { return kNotesRoom - static_cast<std::int32_t>(notes.size()); };
    if (hasConstraint_) {
      std::string description;
      if (GConst_QueryDescriptionText(*def_, language, &description) != STATUS_OK)
        GLOG_CHECK(GConst_QueryDescriptionText(*def_, GLANG_ENGLISH, &description));
      if (static_cast<std::int32_t>(description.size()) >= room()) {
        description.resize(static_cast<std::size_t>(std::max(0, room() - 6)));
        description += "...";
      }
      notes += description + "\r\n";
    }
    if (hasWeight_) {
      SourceFieldEntry* field = nullptr;
      GLOG_CHECK(def_->GetSourceField(weightIndex_, &field));
      std::string name;
      GLOG_CHECK(def_->GetFieldText(field->name, kNameText, language, &name));
      std::string line;
      GLOG_CHECK(GLangm_FormatTextOrEnglish(GBLD_TEXT_NOTES_WEIGHT, language, &line, name));
      if (static_cast<std::int32_t>(line.size()) < room()) notes += line;
    }
    if (oldLength > 0 && oldLength + 1 < room()) {
      std::string old;
      GLOG_CHECK(GOrbis_GetTableNotes(out_, language, &old, room()));
      notes += old;
    }
    if (notes.size() >= static_cast<std::size_t>(kNotesRoom)) notes.resize(kNotesRoom - 1);
    GLOG_CHECK(GOrbis_SetTableNotes(out_, language, notes));
    return STATUS_OK;
  }

  GJobStatusBase* progress_;
  GBuildDefinition* def_;
  GBuildWorkState& work_;
  TableHandle out_;
  std::int32_t n_ = 0;
  std::array<std::string, GBLDWORK_MAX_DIMENSIONS> fieldNames_;
  std::array<std::string, GBLDWORK_MAX_DIMENSIONS> paths_;
  // The record count and the path of every field data file opened, in the order read.
  std::vector<std::pair<std::int32_t, std::string>> counts_;
  std::array<std::int32_t, GBLDWORK_MAX_DIMENSIONS> entries_{};
  std::array<EntryKind, GBLDWORK_MAX_DIMENSIONS> kinds_{};
  std::array<std::int32_t, GBLDWORK_MAX_DIMENSIONS> allocated_{};
  std::int64_t cellCount_ = 1;
  std::int32_t weightIndex_ = -1;
  bool hasWeight_ = false;
  bool hasConstraint_ = false;
  bool madeSelection_ = false;
  std::string selectionPath_;
  std::vector<std::int32_t> written_;
  std::array<std::vector<std::uint8_t>, GBLDWORK_MAX_DIMENSIONS> inUse_;
  // The slots a record's code may name: items in use that are no group item.
  std::array<std::vector<std::uint8_t>, GBLDWORK_MAX_DIMENSIONS> takesRecords_;
  std::vector<double> copyValues_;
  std::vector<std::uint8_t> copyFlags_;
  std::vector<std::int32_t> cells_;
  std::vector<std::int32_t> codes_;  // the selection's flags of a block
  std::vector<double> values_;
  std::vector<double> ones_;  // the values of key -1
  std::vector<double> weights_;
  // The record pass on several threads.
  std::array<ExtractCodeDecoder, GBLDWORK_MAX_DIMENSIONS> codeDecoders_;
  std::vector<KeyRule> keyRules_;
  std::size_t weightKey_ = 0;
  std::int32_t batchBlocks_ = 1;
  std::int32_t batchRecords_ = GBLD_BLOCK_RECORDS;
  // Where the files keep the stored records, when the threads read them themselves.
  std::array<Placed, GBLDWORK_MAX_DIMENSIONS> placedCodes_;
  std::vector<Placed> placedNumbers_;  // per key
  std::size_t placedRoom_ = 0;         // the bytes a thread reads a batch into
  bool placedOff_ = false;             // read through the engine after all
};

}  // namespace

Status GBld_FindEntryKind(const GBuildDefinition& definition, const std::string& name, std::int32_t* index,
                          std::int32_t* kind) {
  if (index == nullptr || kind == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  bool found = false;
  GLOG_CHECK(definition.FindField(name, index, kind, &found));
  if (!found) return GLOG_TRACE(STATUS_BLD_NO_SUCH_ENTRY);
  return STATUS_OK;
}

Status GBld_GetDimensionBits(TableHandle table, std::int32_t dimension, std::int32_t* bits) {
  if (bits == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t allocated = 0;
  GLOG_CHECK(GOrbis_GetAllocatedItemCount(table, dimension, &allocated));
  *bits = 0;
  while (allocated > 1) {
    allocated >>= 1;
    ++*bits;
  }
  return STATUS_OK;
}

void GBld_SetExtractThreads(std::int32_t threads) { g_extractThreads.store(std::max(threads, -1), std::memory_order_relaxed); }

Status GBld_BuildFromExtract(GJobStatusBase* progress, GBuildDefinition* definition) {
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  ExtractBuild build(progress, definition);
  const Status st = build.Run();
  if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  return st;
}
