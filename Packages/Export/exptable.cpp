#include "Export/exptable.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "Export/export.h"
#include "Export/expview_p.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Map/mapfns.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbiscopy.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbistable.h"
#include "Orbis/orbisview.h"
#include "Orbisu/orbisu.h"
#include "Tscalc/tscalc.h"

namespace {

constexpr std::int32_t kChunk = 4096;

Status CollectLanguage(LanguageNumber language, void* user, bool* stop) {
  (void)stop;
  static_cast<std::vector<LanguageNumber>*>(user)->push_back(language);
  return STATUS_OK;
}

Status Languages(TableHandle table, std::vector<LanguageNumber>* out) {
  bool stop = false;
  GLOG_CHECK(GOrbis_ForEachLanguage(table, CollectLanguage, out, &stop));
  if (out->empty()) out->push_back(LanguageNumber{});
  return STATUS_OK;
}

// The table notes of every language, after a note on where the table came from; kept whole. A
// temporary source (a built or derived table never saved) is no place to name: its line is left out.
Status GMarvix_CopyTableNotesWithSource(TableHandle source, TableHandle target, bool temporarySource) {
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(Languages(target, &languages));
  std::string path;
  GLOG_CHECK(GOrbis_GetTablePath(source, &path, 261));
  for (const LanguageNumber language : languages) {
    std::int32_t length = 0;
    std::string notes;
    if (GOrbis_GetTableNotesLength(source, language, &length) == STATUS_OK && length > 0)
      GLOG_CHECK(GOrbis_GetTableNotes(source, language, &notes, length));
    std::string author;
    (void)GOrbis_GetTableAuthor(source, language, &author);
    std::string from;
    std::string by;
    // In the notes' language where the program has it, else in the program's.
    if (GLangm_FormatTextIn(TextId{EXPORT_TEXT_NOTE_SOURCE}, language, &from, path) != STATUS_OK)
      GLOG_CHECK(GLangm_FormatText(TextId{EXPORT_TEXT_NOTE_SOURCE}, &from, path));
    if (GLangm_FormatTextIn(TextId{EXPORT_TEXT_NOTE_AUTHOR}, language, &by, author) != STATUS_OK)
      GLOG_CHECK(GLangm_FormatText(TextId{EXPORT_TEXT_NOTE_AUTHOR}, &by, author));
    const std::string text = (temporarySource ? std::string() : from + "\r\n") + by + "\r\n" + std::string(37, '-') + "\r\n" + notes;
    GLOG_CHECK(GOrbis_SetTableNotes(target, language, text));
  }
  return STATUS_OK;
}

// Keeps of the copied dimension only the listed items: groups lose their unlisted members (a
// formula group that names one, or a group left without members, becomes a plain item), then the
// unlisted items go.
Status KeepListed(TableHandle target, std::int32_t dimension, const std::set<std::int32_t>& listed) {
  std::vector<std::int32_t> items;
  GLOG_CHECK(GOrbisu_GetItemsInUse(target, dimension, &items));
  for (const std::int32_t item : items) {
    bool isGroup = false;
    std::int32_t kind = 0;
    std::int32_t count = 0;
    GLOG_CHECK(GOrbis_GetGroupInfo(target, dimension, item, &isGroup, &kind, &count));
    if (!isGroup) continue;
    if (listed.count(item) == 0) {
      GLOG_CHECK(GOrbis_DeleteGroup(target, dimension, item));
      continue;
    }
    std::vector<std::int32_t> members;
    GLOG_CHECK(GOrbis_GetGroupMembers(target, dimension, item, &members, &count));
    members.resize(static_cast<std::size_t>(std::max(0, count)));
    std::vector<std::int32_t> kept;
    for (const std::int32_t m : members)
      if (listed.count(m) != 0) kept.push_back(m);
    if (kept.size() == members.size()) continue;
    if (kind == 2 || kept.empty()) {
      GLOG_CHECK(GOrbis_DeleteGroup(target, dimension, item));
    } else {
      GLOG_CHECK(GOrbis_DefineGroup(target, dimension, item, kind, static_cast<std::int32_t>(kept.size()), kept.data(), 0));
    }
  }
  for (const std::int32_t item : items)
    if (listed.count(item) == 0) GLOG_CHECK(GOrbis_DeleteItem(target, dimension, item));
  return STATUS_OK;
}

Status GMarvix_CopyDimensionMapLink(TableHandle source, std::int32_t d, TableHandle target, std::int32_t t) {
  std::string mapPath;
  if (GOrbis_GetMapFilePath(source, d, &mapPath, 261) != STATUS_OK || mapPath.empty()) return STATUS_OK;
  std::int32_t link = 0;
  GLOG_CHECK(GOrbis_GetMapLinkField(source, d, &link));
  std::string name;
  GLOG_CHECK(GOrbis_GetFieldName(source, d, link, &name, ORBIS_FIELD_NAME_MAX));
  std::int32_t field = 0;
  if (GOrbis_FindFieldByName(target, t, name, &field) != STATUS_OK) return STATUS_OK;
  GLOG_CHECK(GOrbis_SetMapFilePath(target, t, mapPath));
  GLOG_CHECK(GOrbis_SetMapLinkField(target, t, field));
  return STATUS_OK;
}

struct Build {
  GExportJob* job = nullptr;
  std::string path;                              // the target, as the status window names it
  GViewModel* vm = nullptr;
  TableHandle source = ORBIS_NO_TABLE;
  TableHandle target = ORBIS_NO_TABLE;
  std::vector<std::int32_t> map;                 // per source dimension its new one, or -1
  std::vector<std::vector<std::int32_t>> listed; // per source dimension the items written
  // Per source dimension the new item of each listed one, when it is not the same slot: the
  // periods of a series the view shows at a coarser periodicity.
  std::vector<std::vector<std::int32_t>> written;
  GTsCalc settings;                              // the view's periodicity conversion, kind 0
};

Status CopyCells(Build& b) {
  const auto dims = static_cast<std::int32_t>(b.map.size());
  std::vector<std::int32_t> mapped;
  for (std::int32_t d = 0; d < dims; ++d)
    if (b.map[static_cast<std::size_t>(d)] >= 0) mapped.push_back(d);
  std::int64_t total = 1;
  for (const std::int32_t d : mapped) total *= static_cast<std::int64_t>(b.listed[static_cast<std::size_t>(d)].size());
  if (total == 0) return STATUS_OK;
  std::vector<std::vector<std::int32_t>> src(static_cast<std::size_t>(dims), std::vector<std::int32_t>(kChunk));
  std::vector<std::vector<std::int32_t>> dst(mapped.size(), std::vector<std::int32_t>(kChunk));
  std::vector<double> values(kChunk);
  std::vector<std::uint8_t> flags(kChunk);
  std::vector<const std::int32_t*> srcLists(static_cast<std::size_t>(dims));
  std::vector<const std::int32_t*> dstLists(mapped.size());
  for (std::size_t i = 0; i < src.size(); ++i) srcLists[i] = src[i].data();
  for (std::size_t i = 0; i < dst.size(); ++i) dstLists[i] = dst[i].data();
  std::vector<std::int32_t> position(mapped.size(), 0);
  for (std::int64_t first = 0; first < total; first += kChunk) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kChunk, total - first));
    const auto percent = static_cast<std::int32_t>(first * 100 / total);
    if (const Status st = b.job->StepText(EXPORT_JOB_WRITING, b.path, percent); st != STATUS_OK) return st;
    for (std::int32_t k = 0; k < n; ++k) {
      std::int64_t rest = first + k;
      for (std::size_t m = mapped.size(); m-- > 0;) {
        const auto& list = b.listed[static_cast<std::size_t>(mapped[m])];
        position[m] = static_cast<std::int32_t>(rest % static_cast<std::int64_t>(list.size()));
        rest /= static_cast<std::int64_t>(list.size());
      }
      for (std::int32_t d = 0; d < dims; ++d) {
        const auto& list = b.listed[static_cast<std::size_t>(d)];
        src[static_cast<std::size_t>(d)][static_cast<std::size_t>(k)] = list.front();
      }
      for (std::size_t m = 0; m < mapped.size(); ++m) {
        const std::int32_t item = b.listed[static_cast<std::size_t>(mapped[m])][static_cast<std::size_t>(position[m])];
        src[static_cast<std::size_t>(mapped[m])][static_cast<std::size_t>(k)] = item;
        // The copied dimension keeps its item slots; periods have items of their own.
        const auto& written = b.written[static_cast<std::size_t>(mapped[m])];
        dst[m][static_cast<std::size_t>(k)] = written.empty() ? item : written[static_cast<std::size_t>(position[m])];
      }
    }
    GLOG_CHECK(GOrbis_ReadCellsAt(b.source, &b.settings, n, srcLists.data(), values.data(), flags.data()));
    GLOG_CHECK(GOrbis_WriteCellsDirect(b.target, n, dstLists.data(), values.data(), flags.data()));
  }
  return STATUS_OK;
}

// The source's view stored in the new table as its table view, when it fits the new table.
Status GMarvix_StoreViewInTable(GViewModel* source, TableHandle target) {
  GViewModel stored;
  Status st = stored.AttachTable(target);
  bool fits = false;
  if (st == STATUS_OK) st = stored.ApplyViewIfFits(*source, &fits);
  if (st == STATUS_OK && fits) st = stored.SaveAsTableView();
  const Status released = stored.ReleaseTableData();
  GLOG_CHECK(st);
  GLOG_CHECK(released);
  return STATUS_OK;
}

Status BuildTable(Build& b, const GSaveTableOptions& options) {
  ViewState* vs = nullptr;
  GLOG_CHECK(b.vm->GetViewState(&vs));
  // The settings and texts of the source; the notes follow whole below (the shared text copy
  // reads at most 32000 characters of them).
  std::int32_t enabled = 0;
  std::int32_t zeroIsMissing = 0;
  GLOG_CHECK(GOrbis_GetMissingMode(b.source, &enabled, &zeroIsMissing));
  GLOG_CHECK(GOrbis_SetMissingMode(b.target, enabled, zeroIsMissing));
  GLOG_CHECK(GOrbisu_CopyLanguages(b.target, b.source));
  GLOG_CHECK(GOrbisu_CopyTableTextsSelected(b.target, b.source, ORBISU_TEXT_ALL & ~ORBISU_TEXT_NOTES));
  std::uint8_t temporary = 0;
  GLOG_CHECK(b.vm->GetTableStateFlag(&temporary));
  GLOG_CHECK(GMarvix_CopyTableNotesWithSource(b.source, b.target, temporary != 0));
  std::int32_t decimals = 0;
  GLOG_CHECK(b.vm->GetDefaultDecimals(&decimals));
  GLOG_CHECK(GOrbis_SetDecimalsCompat(b.target, std::clamp(decimals, 0, 9)));
  std::int32_t dims = 0;
  GLOG_CHECK(b.vm->GetDimensionCount(&dims));
  std::set<std::int32_t> pages;
  for (std::size_t p = 0; p < vs->pages.size() && vs->pages[p] >= 0; ++p) pages.insert(vs->pages[p]);
  b.map.assign(static_cast<std::size_t>(dims), -1);
  b.listed.assign(static_cast<std::size_t>(dims), {});
  b.written.assign(static_cast<std::size_t>(dims), {});
  // Cells and periods are read as the view converts the series; a moving average or a change is
  // not saved.
  GLOG_CHECK(b.vm->CopyTimeSeriesSettingsTo(&b.settings));
  std::int32_t kind = 0;
  GLOG_CHECK(b.settings.GetKind(&kind));
  if (kind != GTSCALC_KIND_PERIODICITY) GLOG_CHECK(b.settings.SetKind(GTSCALC_KIND_PERIODICITY));
  bool converted = false;
  GLOG_CHECK(b.vm->IsPeriodicityConverted(&converted));
  std::int32_t periodicity = 0;
  GLOG_CHECK(b.settings.GetPeriodicity(&periodicity));
  std::int32_t next = 0;
  for (std::int32_t d = 0; d < dims; ++d) {
    const auto i = static_cast<std::size_t>(d);
    std::vector<std::int32_t> positions;
    const bool dropped = !options.keepPageDimensions && pages.count(d) != 0;
    if (dropped) {
      positions.push_back(std::max(0, vs->display[i].currentItem));
    } else if (vs->selectionCounts[i] > 0 && !vs->selections[i].empty()) {
      positions = vs->selections[i];
    } else {
      for (std::int32_t p = 0; p < vs->display[i].visibleCount; ++p) positions.push_back(p);
    }
    for (const std::int32_t p : positions) {
      std::int32_t item = 0;
      GLOG_CHECK(b.vm->GetVisibleItemIndex(d, p, &item));
      b.listed[i].push_back(item);
    }
    if (b.listed[i].empty()) return GExport_Refuse(EXPORT_TEXT_NO_ITEMS);
    if (dropped) continue;
    GLOG_CHECK(GOrbisu_CopyDimensionHeader(b.target, next, b.source, d));
    GLOG_CHECK(GOrbis_CopyDimension(b.source, d, b.target, next));
    std::int32_t type = 0;
    GLOG_CHECK(GOrbis_GetDimensionType(b.source, d, &type));
    if (converted && type == ORBIS_DIM_TIME_SERIES && kind == GTSCALC_KIND_PERIODICITY) {
      // The view's items are periods: the new series holds one item per listed period, at the
      // view's periodicity, in place of the table's own items.
      GLOG_CHECK(KeepListed(b.target, next, {}));
      GLOG_CHECK(GOrbis_SetPeriodicity(b.target, periodicity));
      for (const std::int32_t period : b.listed[i]) {
        std::int32_t day = 0;
        GLOG_CHECK(GOrbis_GetItemDate(b.source, &b.settings, d, period, &day));
        std::int32_t item = -1;
        GLOG_CHECK(GOrbis_AddDateItem(b.target, next, day, &item));
        b.written[i].push_back(item);
      }
    } else {
      GLOG_CHECK(KeepListed(b.target, next, std::set<std::int32_t>(b.listed[i].begin(), b.listed[i].end())));
    }
    GLOG_CHECK(GMarvix_CopyDimensionMapLink(b.source, d, b.target, next));
    b.map[i] = next++;
  }
  if (options.copyCells) {
    if (const Status st = CopyCells(b); st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  }
  GLOG_CHECK(GOrbis_CommitTable(b.target));
  if (options.keepPageDimensions) {
    GLOG_CHECK(GMarvix_StoreViewInTable(b.vm, b.target));
  } else {
    for (std::int32_t d = 0; d < dims; ++d)
      if (b.map[static_cast<std::size_t>(d)] >= 0) {
        GViewModel copy;
        GLOG_CHECK(copy.AttachTable(b.target));
        GLOG_CHECK(copy.CopyFieldHiddenFlags(b.map[static_cast<std::size_t>(d)], b.source, d));
        GLOG_CHECK(copy.ReleaseTableData());
      }
  }
  return STATUS_OK;
}

}  // namespace

namespace {

// A free temporary name "~mx<number>.<extension>" beside path (no file has it), once the ones that
// saves stopped part-way left there are gone.
Status NewTempName(const std::string& path, const char* extension, std::string* temp) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  GNfile_RemoveStaleTemps(folder, [&](std::string_view name) { return GNfile_IsTempName(name, "~mx", extension); });
  GLOG_CHECK(GNfile_MakeTempName(temp, GNFILE_MAX_PATH, folder, "~mx", extension));
  std::remove(temp->c_str());
  return STATUS_OK;
}

// Removes what a create that failed (a full disk) left under the temporary name: the name is ours.
void DropTemp(const std::string& temp) {
  std::remove(temp.c_str());
  std::remove((temp + "-journal").c_str());
}

// Saves the new table under its temporary name and renames it over path, the folder synced. A
// failure (a full disk) leaves neither the table open nor its temporary file.
Status PutInPlace(TableHandle* table, const std::string& temp, const std::string& path) {
  Status st = GOrbis_CloseTable(table);
  if (st != STATUS_OK) {
    (void)GOrbis_CloseAndDeleteTable(table);
    return GLOG_TRACE(st);
  }
  GNfile_TakeTargetMode(temp, path);
  st = GNfile_Rename(temp, path);
  if (st != STATUS_OK) {
    std::remove(temp.c_str());
    return GLOG_TRACE(st);
  }
  GLOG_CHECK(GNfile_SyncFolderOf(path));
  return STATUS_OK;
}

}  // namespace

Status GExport_SaveViewAsTable(GViewModel* vm, const std::string& path, const GSaveTableOptions& options) {
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GExport_CheckTarget(path));
  TableHandle open = ORBIS_NO_TABLE;
  bool found = false;
  GLOG_CHECK(GOrbis_FindOpenTable(path, &open, &found));
  if (found) return GExport_Refuse(EXPORT_TEXT_TABLE_OPEN, path);
  GExportJob progress(options.job);
  if (const Status st = progress.Step(EXPORT_JOB_CHECKING, 0); st != STATUS_OK) return st;
  Build b;
  b.vm = vm;
  b.job = &progress;
  b.path = path;
  GLOG_CHECK(vm->GetTableHandle(&b.source));
  // The new table under a temporary name beside the target.
  std::string temp;
  if (const Status named = NewTempName(path, "qxt", &temp); named != STATUS_OK) {
    GNfile_NoteTargetFailure(path, named);
    return GLOG_TRACE(named);
  }
  if (const Status made = GOrbis_CreateTable(temp, &b.target, 0); made != STATUS_OK) {
    DropTemp(temp);
    GNfile_NoteTargetFailure(path, made);
    return GLOG_TRACE(made);
  }
  Status st = BuildTable(b, options);
  if (st != STATUS_OK) {
    (void)GOrbis_CloseAndDeleteTable(&b.target);
    if (st != STATUS_CANCELLED) {
      GNfile_NoteTargetFailure(path, st);
      return GLOG_TRACE(st);
    }
    return st;
  }
  if (const Status placed = PutInPlace(&b.target, temp, path); placed != STATUS_OK) {
    GNfile_NoteTargetFailure(path, placed);
    return GLOG_TRACE(placed);
  }
  return STATUS_OK;
}

namespace {

// The listed items of the dimension: the selected ones, or every visible one, in view order.
Status ListedItems(GViewModel* vm, std::int32_t d, std::vector<std::int32_t>* out) {
  std::int32_t count = 0;
  GLOG_CHECK(vm->GetVisibleItemCount(d, &count));
  for (std::int32_t p = 0; p < count; ++p) {
    bool listed = false;
    GLOG_CHECK(vm->IsSelectedOrNoSelection(d, p, &listed));
    if (!listed) continue;
    std::int32_t item = 0;
    GLOG_CHECK(vm->GetVisibleItemIndex(d, p, &item));
    out->push_back(item);
  }
  return STATUS_OK;
}

Status BuildDimensionFile(GViewModel* vm, TableHandle source, std::int32_t d, TableHandle target) {
  std::int32_t enabled = 0;
  std::int32_t zeroIsMissing = 0;
  GLOG_CHECK(GOrbis_GetMissingMode(source, &enabled, &zeroIsMissing));
  GLOG_CHECK(GOrbis_SetMissingMode(target, enabled, zeroIsMissing));
  GLOG_CHECK(GOrbisu_CopyLanguages(target, source));
  GLOG_CHECK(GOrbisu_CopyTableTextsSelected(target, source, ORBISU_TEXT_ALL & ~ORBISU_TEXT_NOTES & ~ORBISU_TEXT_NAME));
  std::int32_t decimals = 0;
  GLOG_CHECK(vm->GetDefaultDecimals(&decimals));
  GLOG_CHECK(GOrbis_SetDecimalsCompat(target, std::clamp(decimals, 0, 9)));
  std::vector<std::int32_t> items;
  GLOG_CHECK(ListedItems(vm, d, &items));
  if (items.empty()) return GExport_Refuse(EXPORT_TEXT_NO_ITEMS);
  GLOG_CHECK(GOrbis_CopyDimension(source, d, target, 0));
  GLOG_CHECK(KeepListed(target, 0, std::set<std::int32_t>(items.begin(), items.end())));
  GLOG_CHECK(GMarvix_CopyDimensionMapLink(source, d, target, 0));
  // The dimension's notes become the file's notes, whole.
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(Languages(source, &languages));
  for (const LanguageNumber language : languages) {
    std::int32_t length = 0;
    std::string notes;
    if (GOrbis_GetDimensionNotesLength(source, d, language, &length) == STATUS_OK && length > 0)
      GLOG_CHECK(GOrbis_GetDimensionNotes(source, d, language, &notes, length));
    GLOG_CHECK(GOrbis_SetTableNotes(target, language, notes));
  }
  GLOG_CHECK(GOrbis_CommitTable(target));
  return STATUS_OK;
}

}  // namespace

Status GExport_SaveDimensionFile(GViewModel* vm, std::int32_t dimension, const std::string& path) {
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GExport_CheckTarget(path));
  TableHandle open = ORBIS_NO_TABLE;
  bool found = false;
  GLOG_CHECK(GOrbis_FindOpenTable(path, &open, &found));
  if (found) return GExport_Refuse(EXPORT_TEXT_TABLE_OPEN, path);
  TableHandle source = ORBIS_NO_TABLE;
  GLOG_CHECK(vm->GetTableHandle(&source));
  std::string temp;
  if (const Status named = NewTempName(path, "qxd", &temp); named != STATUS_OK) {
    GNfile_NoteTargetFailure(path, named);
    return GLOG_TRACE(named);
  }
  TableHandle target = ORBIS_NO_TABLE;
  if (const Status made = GOrbis_CreateTableWithoutData(temp, &target, 0); made != STATUS_OK) {
    DropTemp(temp);
    GNfile_NoteTargetFailure(path, made);
    return GLOG_TRACE(made);
  }
  Status st = BuildDimensionFile(vm, source, dimension, target);
  if (st != STATUS_OK) {
    (void)GOrbis_CloseAndDeleteTable(&target);
    if (st != STATUS_CANCELLED) {
      GNfile_NoteTargetFailure(path, st);
      return GLOG_TRACE(st);
    }
    return st;
  }
  if (const Status placed = PutInPlace(&target, temp, path); placed != STATUS_OK) {
    GNfile_NoteTargetFailure(path, placed);
    return GLOG_TRACE(placed);
  }
  return STATUS_OK;
}
