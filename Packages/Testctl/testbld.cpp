/*
 * Answers the test channel's build-definition requests for one view. GTestControl_BuilderRequest
 * filters the verb, takes the view's model and routes to one helper per verb, each returning a
 * text reply. Helpers that read or change the definition take it from the model with
 * GetBuildDefinition and return it with ReleaseBuildDefinition, also when a step between them
 * fails. Replies are "ok" or "status N", except definition and cells, which are line-per-fact
 * listings.
 */
#include "Testctl/testbld.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "Blddef/blddef.h"
#include "Dt/dt.h"
#include "Kutil/kutil.h"
#include "Kview/kview.h"
#include "Log/log.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/marvixview.h"
#include "Marvix/viewmodel.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbisu/orbisu.h"
#include "Wx/wxtext.h"

namespace {

// Upper bound on the product of the dimensions' item counts; a larger table gets its item lines
// but no cell lines.
constexpr std::int32_t kMostCells = 100000;

std::string StatusReply(Status st) { return st == STATUS_OK ? std::string("ok") : "status " + std::to_string(st); }

// The argument is "field axis position"; numbers that are missing or unreadable are read as 0.
std::string Tie(GMarvixView* view, GViewModel* vm, const std::string& arg) {
  std::istringstream in(arg);
  std::string field;
  int axis = 0, position = 0;
  in >> field >> axis >> position;
  // The views are updated and the window refreshed only after a successful insert, and a failed
  // refresh becomes the reply.
  Status st = GKutil_InsertFieldDimension(vm, field, 0, 0, axis, position);
  if (st == STATUS_OK && view->Document() != nullptr) view->Document()->UpdateAllViews();
  if (st == STATUS_OK && view->ViewWindow() != nullptr) st = GMarvix_RefreshView(view->ViewWindow(), GREFRESH_ALL);
  return StatusReply(st);
}

std::string Weight(GViewModel* vm, const std::string& field) {
  GBuildDefinition* def = nullptr;
  Status st = vm->GetBuildDefinition(&def);
  if (st != STATUS_OK) return StatusReply(st);
  std::int32_t index = 0;
  EntryKind kind = 0;
  st = def->FindFieldOrFail(field, &index, &kind);
  // Only a source field can become the weight field; any other kind of entry fails with no change.
  if (st == STATUS_OK) st = kind == GBLDDEF_SOURCE_FIELD ? def->SetWeightField(index) : STATUS_FAILURE;
  const Status released = vm->ReleaseBuildDefinition(&def);
  // An error from the lookup or the setter outranks the release's status, which is reported only
  // when all else succeeded.
  return StatusReply(st != STATUS_OK ? st : released);
}

// The data source of the definition (the test channel sets it; no dialog does): the reader, the
// record length mode and length, and the data file; the definition becomes a data-source one.
std::string DataSource(GViewModel* vm, const std::string& arg) {
  std::istringstream in(arg);
  std::string reader;
  std::int32_t mode = 0, length = 0;
  in >> reader >> mode >> length;
  std::string path;
  // The path is the rest of the line, so it may hold spaces; std::ws drops the blanks before it.
  std::getline(in >> std::ws, path);
  GBuildDefinition* def = nullptr;
  const Status st = vm->GetBuildDefinition(&def);
  if (st != STATUS_OK) return StatusReply(st);
  def->readerName = reader;
  def->recordLengthMode = mode;
  def->recordLength = length;
  def->sourceDataPath = path;  // as the file system names it
  def->SetKind(GBLDDEF_DATA_SOURCE);
  return StatusReply(vm->ReleaseBuildDefinition(&def));
}

// A source field's place in the records (start counted from 1) and its data type; then any of
// "nocodes" (its code table taken away, so that its codes come from the data file), "codes=PATH"
// (another code file), "format=N" (a date format id) and "periodicity=N".
std::string FieldAt(GViewModel* vm, const std::string& arg) {
  std::istringstream in(arg);
  std::string name, type;
  std::int32_t start = 0, length = 0;
  in >> name >> start >> length >> type;
  std::vector<std::string> options;
  for (std::string word; in >> word;) options.push_back(word);
  GBuildDefinition* def = nullptr;
  Status st = vm->GetBuildDefinition(&def);
  if (st != STATUS_OK) return StatusReply(st);
  SourceFieldEntry* field = nullptr;
  SourceDataType dataType = 0;
  st = def->FindSourceField(name, &field);
  if (st == STATUS_OK) st = GDt_ParseTypeName(type.c_str(), &dataType, GLANG_ENGLISH);
  // The entry is changed only when both the field lookup and the type name parse succeed, so a bad
  // type leaves the field as it was.
  if (st == STATUS_OK) {
    // The request counts from 1 and the entry from 0: "start 1" stores 0.
    field->start = start - 1;
    field->length = length;
    field->dataType = dataType;
    for (const std::string& option : options) {
      if (option == "nocodes") {
        field->hasCodeFile = false;
        field->codeFile.clear();
      } else if (option.rfind("codes=", 0) == 0) {
        field->hasCodeFile = true;
        field->codeFile = option.substr(6);
      } else if (option.rfind("format=", 0) == 0) {
        field->dateFormat = std::atoi(option.c_str() + 7);
      } else if (option.rfind("periodicity=", 0) == 0) {
        field->periodicity = std::atoi(option.c_str() + 12);
      }
    }
  }
  const Status released = vm->ReleaseBuildDefinition(&def);
  return StatusReply(st != STATUS_OK ? st : released);
}

std::string Definition(GViewModel* vm) {
  GBuildDefinition* def = nullptr;
  const Status st = vm->GetBuildDefinition(&def);
  if (st != STATUS_OK) return StatusReply(st);
  std::ostringstream out;
  out << "kind: " << def->GetKind() << "\n";
  out << "path: " << def->GetExtractPath() << "\n";
  out << "weight: " << def->GetWeightFieldName() << "\n";
  out << "source: " << def->sourceDataPath << "\n";
  out << "records: " << def->GetWorkState().extractRecordCount << "\n";
  std::int32_t code = -1;
  (void)def->CheckComplete(&code);
  out << "complete: " << code << "\n";
  std::int32_t dims = 0;
  (void)vm->GetDimensionCount(&dims);
  for (std::int32_t d = 0; d < dims; ++d) {
    std::string name;
    bool has = false;
    (void)def->GetDimensionField(d, &name, &has);
    out << "field " << d << ": " << (has ? name : std::string("-")) << "\n";
  }
  // Each dimension's type, and the table's periodicity beside a time series.
  TableHandle table = ORBIS_NO_TABLE;
  (void)vm->GetTableHandle(&table);
  for (std::int32_t d = 0; d < dims; ++d) {
    std::int32_t type = -1, periodicity = 0;
    (void)vm->GetDimensionType(d, &type);
    // Periodicity is read from the table only for a time-series dimension; every other dimension
    // prints 0.
    if (type == ORBIS_DIM_TIME_SERIES) (void)GOrbis_GetPeriodicity(table, &periodicity);
    out << "dimension " << d << ": type=" << type << " periodicity=" << periodicity << "\n";
  }
  for (std::int32_t i = 0; i < def->GetSourceFieldCount(); ++i) {
    SourceFieldEntry* field = nullptr;
    // Source fields that cannot be read are skipped, so the listed indexes may have gaps.
    if (def->GetSourceField(i, &field) != STATUS_OK || field == nullptr) continue;
    out << "source " << i << ": " << field->name << " type=" << static_cast<int>(field->dataType) << "\n";
  }
  (void)vm->ReleaseBuildDefinition(&def);
  return out.str();
}

std::string Cells(GViewModel* vm) {
  TableHandle table = ORBIS_NO_TABLE;
  if (vm->GetTableHandle(&table) != STATUS_OK) return "error no table";
  std::int32_t n = 0;
  // No table dimensions and a failed count give the same reply.
  if (GOrbis_GetDimensionCount(table, &n) != STATUS_OK || n == 0) return "dimensions: 0\n";
  std::ostringstream out;
  out << "dimensions: " << n << "\n";
  std::vector<std::vector<std::int32_t>> items(static_cast<std::size_t>(n));
  std::int64_t total = 1;
  for (std::int32_t d = 0; d < n; ++d) {
    if (GOrbisu_GetItemsInUse(table, d, &items[static_cast<std::size_t>(d)]) != STATUS_OK) return "error items";
    out << "items " << d << ":";
    for (std::int32_t item : items[static_cast<std::size_t>(d)]) {
      std::string code;
      (void)GOrbis_GetItemCodeText(table, d, 0, item, &code, 64);
      out << " " << item << "=" << GWx_Cp1252ToUtf8(code);
    }
    out << "\n";
    // The number of cells: with 3 and 4 items in use, total is 12.
    total *= static_cast<std::int64_t>(items[static_cast<std::size_t>(d)].size());
  }
  if (total == 0 || total > kMostCells) return out.str();
  // One index per dimension into its item list, stepped like an odometer below.
  std::vector<std::size_t> at(static_cast<std::size_t>(n), 0);
  for (std::int64_t c = 0; c < total; ++c) {
    std::vector<std::int32_t> cell(static_cast<std::size_t>(n));
    // Each list points at one item of cell, so the read covers exactly one cell.
    std::vector<const std::int32_t*> lists(static_cast<std::size_t>(n));
    for (std::size_t d = 0; d < at.size(); ++d) {
      cell[d] = items[d][at[d]];
      lists[d] = &cell[d];
    }
    double value = 0;
    std::uint8_t flag = 0;
    if (GOrbis_ReadCellsAt(table, nullptr, 1, lists.data(), &value, &flag) != STATUS_OK) return "error cells";
    out << "cell:";
    for (std::int32_t item : cell) out << " " << item;
    if (flag != 0) {
      out << " missing\n";
    } else {
      char text[64];
      // %.17g prints enough digits for the double to be read back to the same value.
      std::snprintf(text, sizeof text, " %.17g\n", value);
      out << text;
    }
    // The last dimension turns fastest: with 2 and 3 items the order is (0,0), (0,1), (0,2),
    // (1,0), and each index wraps to 0 as it carries.
    for (std::size_t d = at.size(); d-- > 0;) {
      if (++at[d] < items[d].size()) break;
      at[d] = 0;
    }
  }
  return out.str();
}

}  // namespace

bool GTestControl_BuilderRequest(GMarvixView* view, const std::string& verb, const std::string& arg,
                                 std::string* reply) {
  // False lets the caller try other handlers; this list must match the verbs routed below.
  if (verb != "tie" && verb != "weight" && verb != "definition" && verb != "cells" && verb != "datasource" &&
      verb != "fieldat") {
    return false;
  }
  // Both the view and its view model may be null; either one gives "error no view".
  GViewModel* vm = view != nullptr && view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr;
  if (vm == nullptr) {
    *reply = "error no view";
  } else if (verb == "tie") {
    *reply = Tie(view, vm, arg);
  } else if (verb == "weight") {
    *reply = Weight(vm, arg);
  } else if (verb == "definition") {
    *reply = Definition(vm);
  } else if (verb == "datasource") {
    *reply = DataSource(vm, arg);
  } else if (verb == "fieldat") {
    *reply = FieldAt(vm, arg);
  } else {
    *reply = Cells(vm);
  }
  // True for every accepted verb, even when the reply reports an error.
  return true;
}
