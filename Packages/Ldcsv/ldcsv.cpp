// The CSV code-file reader. The header is checked whole before the dimension gains a field, so a
// header without the code field changes nothing; each data line is checked for its number of
// values before any of its values is stored.
#include "Ldcsv/ldcsv.h"

#include <string>
#include <vector>

#include "Ctrans/ctrans.h"
#include "Langm/fmt.h"
#include "Langm/langm.h"
#include "Lnfile/lnfile.h"
#include "Log/log.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbistable.h"
#include "Str/str.h"

namespace {

constexpr std::int32_t kCodeRoom = 16;
constexpr std::int32_t kSplitPlain = 0;  // double quotes group and are removed

// The field number of every header name, adding the text fields the dimension lacks; *codeColumn
// is the first column naming field 0.
Status MapHeader(TableHandle table, std::int32_t dimension, const std::string& path,
                 const std::vector<std::string>& names, std::int32_t count, std::vector<std::int32_t>* fields,
                 std::int32_t* codeColumn) {
  // The code field's own name, as the engine compares names.
  std::string codeName;
  GLOG_CHECK(GOrbis_GetFieldName(table, dimension, 0, &codeName, 64));
  *codeColumn = -1;
  for (std::int32_t i = 0; i < count && *codeColumn < 0; ++i) {
    if (names[static_cast<std::size_t>(i)] == codeName) *codeColumn = i;
  }
  if (*codeColumn < 0) return GLOG_TRACE(GLangm_SetErrorText(GLDCSV_TEXT_NO_CODE_FIELD, STATUS_LDCSV_NO_CODE_FIELD, path));
  fields->assign(static_cast<std::size_t>(count), -1);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string& name = names[static_cast<std::size_t>(i)];
    bool has = false;
    GLOG_CHECK(GOrbis_HasField(table, dimension, name, &has));
    if (!has) {
      std::int32_t added = 0;
      GLOG_CHECK(GOrbis_AddField(table, dimension, name, ORBIS_FIELD_TEXT, &added));
    }
    GLOG_CHECK(GOrbis_FindFieldByName(table, dimension, name, &(*fields)[static_cast<std::size_t>(i)]));
  }
  return STATUS_OK;
}

Status ReadItems(TableHandle table, std::int32_t dimension, const std::string& path, GLineFile* file) {
  std::string line;
  bool eof = false;
  GLOG_CHECK(file->ReadLine(&line, &eof));
  if (eof) return STATUS_OK;
  std::vector<std::string> names;
  std::int32_t count = 0;
  GLOG_CHECK(GStr_SplitFields(line, ',', &names, GLDCSV_MAX_FIELDS, kSplitPlain, &count));
  if (count == 0) return GLOG_TRACE(GLangm_SetErrorText(GLDCSV_TEXT_NO_CODE_FIELD, STATUS_LDCSV_NO_CODE_FIELD, path));
  std::vector<std::int32_t> fields;
  std::int32_t codeColumn = -1;
  GLOG_CHECK(MapHeader(table, dimension, path, names, count, &fields, &codeColumn));

  std::vector<std::string> values;
  std::string code;
  std::string text;
  for (std::int32_t number = 1;; ++number) {
    GLOG_CHECK(file->ReadLine(&line, &eof));
    if (eof) return STATUS_OK;
    std::int32_t n = 0;
    GLOG_CHECK(GStr_SplitFields(line, ',', &values, GLDCSV_MAX_FIELDS, kSplitPlain, &n));
    if (n > count) {
      return GLOG_TRACE(GLangm_SetErrorText(GLDCSV_TEXT_TOO_MANY_VALUES, STATUS_LDCSV_TOO_MANY_VALUES, path, number));
    }
    GLOG_CHECK(GOrbis_NormalizeCode(values[static_cast<std::size_t>(codeColumn)], &code, kCodeRoom));
    std::int32_t item = 0;
    bool found = false;
    GLOG_CHECK(GOrbis_FindItemByCode(table, dimension, code, &item, &found));
    if (!found) GLOG_CHECK(GOrbis_AddItem(table, dimension, code, &item));
    GLOG_CHECK(GOrbis_GetItemByCode(table, dimension, code, &item));
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t field = fields[static_cast<std::size_t>(i)];
      // Only the code column names the item; a second column of the code field is not a rename.
      if (field == 0) continue;
      if (GCtrans_OemToAnsi(values[static_cast<std::size_t>(i)], &text) != STATUS_OK) {
        (void)GLOG_TRACE(STATUS_FAILURE);
        text = values[static_cast<std::size_t>(i)];
      }
      GLOG_CHECK(GOrbis_SetItemFieldText(table, dimension, field, item, text));
    }
  }
}

}  // namespace

Status GLdcsv_LoadCodeFile(TableHandle table, std::int32_t dimension, const std::string& path) {
  GLineFile file;
  Status st = file.OpenRead(path);
  if (st != STATUS_OK) {
    std::string message;
    if (GFmt_Format(&message, "E%d: Unable to open \"%s\"", st, path) == STATUS_OK) {
      (void)GLog_SetMessage(message.c_str());
    }
    return GLOG_TRACE(st);
  }
  st = ReadItems(table, dimension, path, &file);
  const Status closed = file.Close();
  if (st == STATUS_OK) st = closed;
  return st == STATUS_OK ? STATUS_OK : GLOG_TRACE(st);
}
