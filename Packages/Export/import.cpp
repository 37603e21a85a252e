#include "Export/import.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Export/export.h"
#include "Export/expview_p.h"
#include "Kview/kview.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Dimf/dimf.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbistable.h"
#include "Orbisu/orbisu.h"
#include "Str/str.h"
#include "Str/strclass.h"

namespace {

constexpr std::size_t kTextMax = 254;

struct Column {
  std::int32_t field = -1;  // -1: not stored (no field, the code or the key)
};

struct Line {
  std::int32_t number = 0;  // 1-based line of the file
  std::vector<std::string> fields;
  std::string key;          // the key as matched
  std::string newCode;      // the code of an item to add ("" none)
};

std::vector<std::pair<std::int32_t, std::string>> SplitLines(const std::string& text) {
  std::vector<std::pair<std::int32_t, std::string>> lines;
  std::size_t at = 0;
  std::int32_t number = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    ++number;
    if (end > at) lines.emplace_back(number, text.substr(at, end - at));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    at = end + 1;
  }
  return lines;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Whether the field takes the text, by the very rules of the store.
bool FitsField(TableHandle table, std::int32_t dimension, std::int32_t field, const std::string& text) {
  return GOrbis_CheckItemFieldText(table, dimension, field, text) == STATUS_OK;
}

struct ItemWalk {
  TableHandle table;
  std::int32_t dimension;
  std::int32_t keyField;
  bool caseSensitive;
  std::unordered_map<std::string, std::vector<std::int32_t>>* keys;
};

Status CollectKey(std::int32_t item, void* context, bool* stop) {
  (void)stop;
  auto* walk = static_cast<ItemWalk*>(context);
  std::string text;
  GLOG_CHECK(GOrbis_GetFieldTextCurrentLanguage(walk->table, walk->dimension, walk->keyField, item, &text,
                                                static_cast<std::int32_t>(kTextMax + 1)));
  (*walk->keys)[walk->caseSensitive ? text : Upper(text)].push_back(item);
  return STATUS_OK;
}

// --- Dimension files ---

struct FieldPair {
  std::int32_t source = 0;  // the file's field
  std::int32_t target = 0;  // the table's field
};

struct PairWalk {
  TableHandle table;
  std::int32_t dimension;
  TableHandle file;
  std::vector<FieldPair>* pairs;
};

Status PairField(GDimField* field, void* context, bool* stop) {
  (void)stop;
  auto* walk = static_cast<PairWalk*>(context);
  std::string name;
  GLOG_CHECK(field->GetName(&name));
  FieldPair pair;
  GLOG_CHECK(GOrbis_FindFieldByName(walk->table, walk->dimension, name, &pair.target));
  bool has = false;
  GLOG_CHECK(GOrbis_HasField(walk->file, 0, name, &has));
  if (pair.target == 0 || !has) return STATUS_OK;
  GLOG_CHECK(GOrbis_FindFieldByName(walk->file, 0, name, &pair.source));
  walk->pairs->push_back(pair);
  return STATUS_OK;
}

// The fields of the view's dimension (hidden ones, fields of every language and those that can be
// no label included) paired with the fields of the same name of the file's dimension 0.
Status GMarvix_PairImportFields(GViewModel* vm, TableHandle table, std::int32_t dimension, TableHandle file,
                                std::vector<FieldPair>* pairs) {
  PairWalk walk{table, dimension, file, pairs};
  bool stop = false;
  GLOG_CHECK(vm->ScanItemFields(dimension, PairField, &walk, &stop, false, false, false));
  return STATUS_OK;
}

struct FileItem {
  std::int32_t item = 0;  // in the file
  std::string code;
  std::int32_t target = -1;  // the table's item with the code, -1 none
  std::vector<std::string> values;  // one per pair
};

Status CollectFileItem(std::int32_t item, const std::string& code, void* user, bool* stop) {
  (void)stop;
  static_cast<std::vector<FileItem>*>(user)->push_back(FileItem{item, code, -1, {}});
  return STATUS_OK;
}

struct NoteCopy {
  TableHandle source;
  std::int32_t sourceDimension;
  TableHandle target;
  std::int32_t targetDimension;
  LanguageNumber language;
};

// The note of the source item with the same code or date as the target item, when it has one.
Status GMarvix_CopyMatchingItemNote(std::int32_t item, void* context, bool* stop) {
  (void)stop;
  const auto* c = static_cast<const NoteCopy*>(context);
  std::int32_t match = 0;
  bool found = false;
  GLOG_CHECK(GOrbisu_MatchItem(c->target, c->targetDimension, item, c->source, c->sourceDimension, &match, &found));
  if (!found) return STATUS_OK;
  bool has = false;
  GLOG_CHECK(GOrbis_HasItemNote(c->source, c->sourceDimension, c->language, match, &has));
  if (!has) return STATUS_OK;
  std::int32_t length = 0;
  GLOG_CHECK(GOrbis_GetItemNoteLength(c->source, c->sourceDimension, c->language, match, &length));
  std::string note;
  GLOG_CHECK(GOrbis_GetItemNote(c->source, c->sourceDimension, c->language, match, &note, length + 1));
  GLOG_CHECK(GOrbis_SetItemNote(c->target, c->targetDimension, c->language, item, note));
  return STATUS_OK;
}

// Closes the file when it goes; a failure is traced.
struct OpenFile {
  TableHandle handle = ORBIS_NO_TABLE;
  ~OpenFile() {
    if (handle != ORBIS_NO_TABLE && GOrbis_CloseTable(&handle) != STATUS_OK) GLOG_TRACE(STATUS_FAILURE);
  }
};

}  // namespace

namespace {

// Lines (items) checked between two reports to the job.
constexpr std::size_t kReportEvery = 1024;

// Tells the caller the lines checked; 2 when the user cancelled.
Status ReportLines(const GImportOptions& options, std::size_t lines, std::size_t of) {
  if (!options.reportLines) return STATUS_OK;
  const auto percent = static_cast<std::int32_t>(lines * 100 / std::max<std::size_t>(of, 1));
  const Status st = options.reportLines(static_cast<std::int32_t>(lines), percent);
  if (st == STATUS_OK || st == STATUS_CANCELLED) return st;
  return GLOG_TRACE(st);
}

// A text import: the dimension, the header's columns and the keys the lines are matched against.
struct TextImport {
  TextImport(TableHandle t, std::int32_t d, const GImportOptions& o, std::string key)
      : table(t), dimension(d), options(o), keyName(std::move(key)) {}
  TableHandle table;
  std::int32_t dimension;
  const GImportOptions& options;
  std::string keyName;
  std::vector<Column> columns;  // one per header column
  std::int32_t keyColumn = -1;  // the column naming the key field
  std::unordered_map<std::string, std::vector<std::int32_t>> keys;  // the items that can be matched
  // New items are made only with the code as key.
  bool adds = options.addNewItems && options.keyField == 0;
  std::unordered_map<std::string, bool> adding;  // the keys of the items to add
};

// The header line: each column naming a field of the dimension maps to it; the column naming the
// key field is the key column; field 0 and the key field are not stored.
Status GMarvix_ReadImportHeader(TextImport* import, const std::pair<std::int32_t, std::string>& header) {
  std::vector<std::string> names;
  std::int32_t count = 0;
  if (GStr_SplitFields(header.second, ',', &names, IMPORT_MAX_COLUMNS, 0, &count) != STATUS_OK)
    return GExport_Refuse(IMPORT_TEXT_TOO_MANY_COLUMNS, header.first, IMPORT_MAX_COLUMNS);
  try {
    import->columns.assign(static_cast<std::size_t>(count), Column{});
  }
  GLOG_CATCH_ALL
  for (std::int32_t c = 0; c < count; ++c) {
    std::string name = names[static_cast<std::size_t>(c)].substr(0, kTextMax);
    GLOG_CHECK(GStr_TrimAndCollapse(&name));
    bool has = false;
    GLOG_CHECK(GOrbis_HasField(import->table, import->dimension, name, &has));
    if (!has) continue;
    std::int32_t field = 0;
    if (GOrbis_FindFieldByName(import->table, import->dimension, name, &field) != STATUS_OK) continue;
    if (field == import->options.keyField && import->keyColumn < 0) import->keyColumn = c;
    if (field == 0 || field == import->options.keyField) continue;
    import->columns[static_cast<std::size_t>(c)].field = field;
  }
  return STATUS_OK;
}

// One data line, checked against the header and the store's rules: its fields, its key as matched
// and, for a key no item has, the code of the item to add.
Status GMarvix_ImportTextLine(TextImport* import, const std::pair<std::int32_t, std::string>& text, Line* line) {
  const TableHandle table = import->table;
  const std::int32_t d = import->dimension;
  const GImportOptions& options = import->options;
  const auto count = static_cast<std::int32_t>(import->columns.size());
  line->number = text.first;
  std::int32_t n = 0;
  if (GStr_SplitFields(text.second, ',', &line->fields, IMPORT_MAX_COLUMNS, 0, &n) != STATUS_OK)
    return GExport_Refuse(IMPORT_TEXT_TOO_MANY_COLUMNS, line->number, IMPORT_MAX_COLUMNS);
  if (n != count) return GExport_Refuse(IMPORT_TEXT_BAD_LINE, text.second.substr(0, text.second.find(',')));
  line->fields.resize(static_cast<std::size_t>(n));
  const std::string& keyText = line->fields[static_cast<std::size_t>(import->keyColumn)];
  if (options.keyField == 0) {
    if (GOrbis_NormalizeCode(keyText, &line->key, static_cast<std::int32_t>(kTextMax)) != STATUS_OK)
      return GExport_Refuse(IMPORT_TEXT_BAD_CODE, line->number, keyText);
  } else {
    if (keyText.size() > kTextMax)
      return GExport_Refuse(IMPORT_TEXT_BAD_VALUE, line->number, keyText, import->keyName);
    line->key = keyText;
  }
  if (!options.caseSensitive) line->key = Upper(line->key);
  for (std::int32_t c = 0; c < count; ++c) {
    const Column& col = import->columns[static_cast<std::size_t>(c)];
    if (col.field < 0) continue;
    const std::string& value = line->fields[static_cast<std::size_t>(c)];
    if (!FitsField(table, d, col.field, value)) {
      std::string fieldName;
      GLOG_CHECK(GOrbis_GetFieldName(table, d, col.field, &fieldName, ORBIS_FIELD_NAME_MAX));
      return GExport_Refuse(IMPORT_TEXT_BAD_VALUE, line->number, value, fieldName);
    }
  }
  if (import->adds && import->keys.find(line->key) == import->keys.end() &&
      import->adding.find(line->key) == import->adding.end()) {
    if (GOrbis_NormalizeCode(keyText, &line->newCode, 16) != STATUS_OK)
      return GExport_Refuse(IMPORT_TEXT_BAD_CODE, line->number, keyText);
    import->adding[line->key] = true;
  }
  return STATUS_OK;
}

// Every data line (after the header) checked before anything is stored, with the lines checked
// told to the caller now and then; 2 when a line is refused or the user cancelled.
Status GMarvix_ImportTextLines(TextImport* import, const std::vector<std::pair<std::int32_t, std::string>>& lines,
                               std::vector<Line>* data) {
  try {
    data->reserve(lines.size());
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (i % kReportEvery == 1) {
        if (const Status st = ReportLines(import->options, i - 1, lines.size() - 1); st != STATUS_OK) return st;
      }
      Line line;
      if (const Status st = GMarvix_ImportTextLine(import, lines[i], &line); st != STATUS_OK) return st;
      data->push_back(std::move(line));
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status ImportText(GViewModel* vm, const GImportOptions& options, GImportResult* result, GExportJob& progress) {
  if (vm == nullptr || result == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *result = GImportResult{};
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm->GetTableHandle(&table));
  const std::int32_t d = options.dimension;
  std::string keyName;
  GLOG_CHECK(GOrbis_GetFieldName(table, d, options.keyField, &keyName, ORBIS_FIELD_NAME_MAX));

  std::string text;
  {
    std::ifstream in(options.path, std::ios::binary);
    if (!in) return GLOG_TRACE(STATUS_NFILE_NOT_FOUND);
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) return GLOG_TRACE(STATUS_FAILURE);
    text = all.str();
  }
  if (options.oemText) GExport_Decode(&text, GExportCharset::Oem);
  const auto lines = SplitLines(text);

  TextImport import(table, d, options, keyName);
  if (!lines.empty()) {
    if (const Status st = GMarvix_ReadImportHeader(&import, lines[0]); st != STATUS_OK) return st;
  }
  if (import.keyColumn < 0) return GExport_Refuse(IMPORT_TEXT_NO_KEY_COLUMN, keyName);

  // The items that can be matched: the selected ones, or every visible one.
  ItemWalk walk{table, d, options.keyField, options.caseSensitive, &import.keys};
  bool stop = false;
  GLOG_CHECK(vm->ForEachSelectedItem(d, CollectKey, &walk, &stop));

  std::vector<Line> data;
  if (const Status st = GMarvix_ImportTextLines(&import, lines, &data); st != STATUS_OK) return st;

  if (const Status st = progress.Uncancellable(EXPORT_JOB_SAVING); st != STATUS_OK) return st;

  // Storing: first the lines of items the dimension has, then the new items one by one, each
  // given the values of all its lines as soon as it is added (adding an item to a table without
  // cells may move the items to other slots, so no slot is kept across an addition).
  const std::vector<Column>& columns = import.columns;
  const auto store = [&](std::int32_t item, const Line& line) -> Status {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const Column& col = columns[c];
      if (col.field < 0) continue;
      GLOG_CHECK(GOrbis_SetItemFieldText(table, d, col.field, item, line.fields[c]));
    }
    return STATUS_OK;
  };
  std::vector<std::vector<const Line*>> fresh;  // the lines of each new key, in file order
  try {
    std::unordered_map<std::string, std::size_t> freshAt;
    for (const Line& line : data) {
      ++result->lines;
      if (const auto found = import.keys.find(line.key); found != import.keys.end()) {
        for (const std::int32_t item : found->second) {
          GLOG_CHECK(store(item, line));
          if (options.keyField == 0) break;
        }
      } else if (import.adds) {
        const auto [at, inserted] = freshAt.try_emplace(line.key, fresh.size());
        if (inserted) fresh.emplace_back();
        fresh[at->second].push_back(&line);
      }
    }
  }
  GLOG_CATCH_ALL
  for (const std::vector<const Line*>& lines : fresh) {
    const std::string& code = lines.front()->newCode;
    std::int32_t item = 0;
    bool exists = false;
    GLOG_CHECK(GOrbis_FindItemByCode(table, d, code, &item, &exists));
    if (exists) continue;  // an item the walk did not see (hidden, or not selected)
    GLOG_CHECK(vm->AddItem(d, code, &item));
    ++result->added;
    for (const Line* line : lines) GLOG_CHECK(store(item, *line));
  }
  return STATUS_OK;
}

Status ImportDimensionFile(GViewModel* vm, const GImportOptions& options, GImportResult* result,
                           GExportJob& progress) {
  if (vm == nullptr || result == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *result = GImportResult{};
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm->GetTableHandle(&table));
  const std::int32_t d = options.dimension;
  OpenFile file;
  GLOG_CHECK(GOrbis_OpenTable(options.path, ORBIS_OPEN_READ_ONLY, &file.handle));
  std::int32_t dimensions = 0, type = 0;
  GLOG_CHECK(GOrbis_GetDimensionCount(file.handle, &dimensions));
  if (dimensions < 1) return STATUS_OK;
  GLOG_CHECK(GOrbis_GetDimensionType(file.handle, 0, &type));
  if (type == ORBIS_DIM_TIME_SERIES) return STATUS_OK;

  std::vector<FieldPair> pairs;
  std::vector<FileItem> items;
  try {
    GLOG_CHECK(GMarvix_PairImportFields(vm, table, d, file.handle, &pairs));
    bool stop = false;
    GLOG_CHECK(GOrbis_ForEachFieldValue(file.handle, 0, 0, CollectFileItem, &items, &stop));
    // Every value read and checked before anything is stored.
    for (std::size_t k = 0; k < items.size(); ++k) {
      FileItem& it = items[k];
      if (k % kReportEvery == 0) {
        if (const Status st = ReportLines(options, k, items.size()); st != STATUS_OK) return st;
      }
      bool found = false;
      GLOG_CHECK(GOrbis_ScanItemByCode(table, d, it.code, &it.target, &found));
      if (!found) it.target = -1;
      if (!found && !options.addNewItems) continue;
      for (const FieldPair& pair : pairs) {
        std::string value;
        GLOG_CHECK(GOrbis_GetFieldTextCurrentLanguage(file.handle, 0, pair.source, it.item, &value,
                                                      static_cast<std::int32_t>(kTextMax + 1)));
        if (!FitsField(table, d, pair.target, value)) {
          std::string name;
          GLOG_CHECK(GOrbis_GetFieldName(table, d, pair.target, &name, ORBIS_FIELD_NAME_MAX));
          return GExport_Refuse(IMPORT_TEXT_BAD_FILE_VALUE, it.code, value, name);
        }
        it.values.push_back(std::move(value));
      }
    }
  }
  GLOG_CATCH_ALL

  if (const Status st = progress.Uncancellable(EXPORT_JOB_SAVING); st != STATUS_OK) return st;

  // The items the table has first: an addition to a table without cells may move items to other
  // slots.
  const auto store = [&](std::int32_t item, const FileItem& it) -> Status {
    for (std::size_t p = 0; p < pairs.size(); ++p)
      GLOG_CHECK(GOrbis_SetItemFieldText(table, d, pairs[p].target, item, it.values[p]));
    return STATUS_OK;
  };
  for (const FileItem& it : items) {
    if (it.target < 0) continue;
    GLOG_CHECK(store(it.target, it));
    ++result->lines;
  }
  if (options.addNewItems) {
    for (const FileItem& it : items) {
      if (it.target >= 0) continue;
      std::int32_t item = 0;
      GLOG_CHECK(vm->AddItem(d, it.code, &item));
      GLOG_CHECK(store(item, it));
      ++result->added;
      ++result->lines;
    }
  }
  GLOG_CHECK(GMarvix_ImportDimensionTexts(vm, d, file.handle, 0));
  const Status closed = GOrbis_CloseTable(&file.handle);
  if (closed != STATUS_OK) return GLOG_TRACE(closed);
  return STATUS_OK;
}

}  // namespace

Status GMarvix_ImportDelimitedText(GViewModel* vm, const GImportOptions& options, GImportResult* result) {
  GExportJob progress(options.job);
  return ImportText(vm, options, result, progress);
}

Status GMarvix_ImportDimensionFile(GViewModel* vm, const GImportOptions& options, GImportResult* result) {
  GExportJob progress(options.job);
  return ImportDimensionFile(vm, options, result, progress);
}

Status GMarvix_ImportDimensionTexts(GViewModel* vm, std::int32_t dimension, TableHandle source,
                                    std::int32_t sourceDimension) {
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm->GetTableHandle(&table));
  LanguageNumber language = 0;
  GLOG_CHECK(vm->GetCurrentLanguage(&language));
  bool has = false;
  GLOG_CHECK(GOrbis_HasLanguage(source, language, &has));
  if (!has) return STATUS_OK;
  std::string description;
  GLOG_CHECK(GOrbis_GetDimensionDescription(source, sourceDimension, language, &description, 50));
  GLOG_CHECK(GOrbis_SetDimensionDescription(table, dimension, language, description));
  std::int32_t length = 0;
  GLOG_CHECK(GOrbis_GetDimensionNotesLength(source, sourceDimension, language, &length));
  if (length > 0) {
    std::string notes;
    GLOG_CHECK(GOrbis_GetDimensionNotes(source, sourceDimension, language, &notes, length));
    GLOG_CHECK(GOrbis_SetDimensionNotes(table, dimension, language, notes));
  }
  NoteCopy copy{source, sourceDimension, table, dimension, language};
  bool stop = false;
  GLOG_CHECK(vm->ForEachSelectedItem(dimension, GMarvix_CopyMatchingItemNote, &copy, &stop));
  return STATUS_OK;
}
