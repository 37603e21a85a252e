// The record-constraint evaluator and the sources of field values of raw records.
#include "Qeval/receval.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Blddef/blddef.h"
#include "Fnutil/fnkind.h"
#include "Langm/langm.h"
#include "Ldcsv/ldcsv.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Query/query.h"
#include "Recnst/recnst.h"
#include "Str/str.h"

namespace {

// Error text set when a field's text is not a number; it takes the record number, the field name
// and the text.
constexpr TextId kTextNotNumber{6060};

// Only ASCII letters are raised, so names match regardless of case for ASCII letters alone.
std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

// --- GConstraintEvaluator -------------------------------------------------------------------------

struct GConstraintEvaluator::Body {
  // The tree as a flat program: inner nodes name their two operands, leaves their slot.
  struct Node {
    // kind decides which fields are used: AND and OR use left and right, while field constraints
    // use slot and leaf. leaf points into tree, so it stays valid until SetConstraint replaces the
    // tree and Compile runs again.
    RecordConstraintKind kind = -1;
    std::int32_t left = -1;
    std::int32_t right = -1;
    std::int32_t slot = -1;
    const GRecordConstraint* leaf = nullptr;
  };
  // There is one slot per distinct field name, and its value is fetched at most once per Evaluate.
  // The first spelling met is the name asked of the callback.
  struct Slot {
    std::string name;
    std::string key;  // the name in upper case
    bool fetched = false;
    FieldValue value;
  };
  std::unique_ptr<GRecordConstraint> tree;
  GEvalCallback* callback = nullptr;
  bool prepared = false;
  std::vector<Node> nodes;  // the root is the last
  std::vector<Slot> slots;
  std::vector<std::string> slotNames;

  // Compiles in post-order, so operands come before the node that uses them and the root is pushed
  // last. For (A AND B) OR A: A gets 0, B gets 1, AND gets 2, the second A gets 3 and shares A's
  // slot 0, and OR gets 4.
  Status Compile(const GRecordConstraint* node, std::int32_t* index) {
    RecordConstraintKind kind = -1;
    GLOG_CHECK(node->GetKind(&kind));
    Node n;
    n.kind = kind;
    if (kind == RECNST_AND || kind == RECNST_OR) {
      const auto* binary = static_cast<const GBinaryConstraint*>(node);
      const GRecordConstraint* left = nullptr;
      const GRecordConstraint* right = nullptr;
      GLOG_CHECK(binary->GetLeft(&left));
      GLOG_CHECK(binary->GetRight(&right));
      GLOG_CHECK(Compile(left, &n.left));
      GLOG_CHECK(Compile(right, &n.right));
    } else if (kind == RECNST_CODED || kind == RECNST_NUMERIC) {
      std::string name;
      GLOG_CHECK(static_cast<const GFieldConstraint*>(node)->GetFieldName(&name));
      const std::string key = UpperAscii(name);
      // Names that differ only in ASCII case share a slot, e.g. Age and AGE.
      for (std::size_t i = 0; i < slots.size() && n.slot < 0; ++i) {
        if (slots[i].key == key) n.slot = static_cast<std::int32_t>(i);
      }
      if (n.slot < 0) {
        n.slot = static_cast<std::int32_t>(slots.size());
        slots.push_back({name, key, false, {}});
        slotNames.push_back(name);
      }
      n.leaf = node;
    } else {
      // Any other kind fails the whole compile.
      return GLOG_TRACE(STATUS_FAILURE);
    }
    nodes.push_back(n);
    *index = static_cast<std::int32_t>(nodes.size()) - 1;
    return STATUS_OK;
  }

  // Returns its result through holds. Only the operands needed are tested, and a field's value is
  // fetched only when a leaf that needs it is reached.
  Status Test(std::int32_t index, bool* holds) {
    const Node& n = nodes[static_cast<std::size_t>(index)];
    if (n.kind == RECNST_AND || n.kind == RECNST_OR) {
      GLOG_CHECK(Test(n.left, holds));
      // AND is decided by a false left operand, OR by a true one.
      if (*holds == (n.kind == RECNST_OR)) return STATUS_OK;
      return Test(n.right, holds);
    }
    Slot& slot = slots[static_cast<std::size_t>(n.slot)];
    const bool numeric = n.kind == RECNST_NUMERIC;
    if (!slot.fetched) {
      // A failed fetch returns its status untraced and leaves the slot unfetched.
      const Status st = callback->GetFieldValue(slot.name, numeric, &slot.value);
      if (st != STATUS_OK) return st;
      slot.fetched = true;
    }
    if (numeric) {
      // A value of another kind than the leaf asks for gives STATUS_RECEVAL_WRONG_VALUE.
      if (slot.value.kind != RECEVAL_NUMBER) return GLOG_TRACE(STATUS_RECEVAL_WRONG_VALUE);
      if (std::isnan(slot.value.number)) {
        *holds = true;  // a missing number meets every numeric constraint
        return STATUS_OK;
      }
      return static_cast<const GNumericFieldConstraint*>(n.leaf)->Holds(slot.value.number, holds);
    }
    if (slot.value.kind != RECEVAL_ITEM) return GLOG_TRACE(STATUS_RECEVAL_WRONG_VALUE);
    return static_cast<const GCodedFieldConstraint*>(n.leaf)->Holds(slot.value.item, holds);
  }
};

GConstraintEvaluator::GConstraintEvaluator() : body_(std::make_unique<Body>()) {}
GConstraintEvaluator::~GConstraintEvaluator() = default;

// The tree is cloned, so the caller keeps its own, while the callback is only pointed to. Clearing
// prepared makes the next Evaluate compile the new tree.
Status GConstraintEvaluator::SetConstraint(const GRecordConstraint* tree, GEvalCallback* callback) {
  if (tree == nullptr || callback == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GRecordConstraint* copy = nullptr;
  GLOG_CHECK(tree->Clone(&copy));
  body_->tree.reset(copy);
  body_->callback = callback;
  body_->prepared = false;
  return STATUS_OK;
}

Status GConstraintEvaluator::Evaluate(bool* selected) {
  if (selected == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  Body& b = *body_;
  if (b.tree == nullptr || b.callback == nullptr) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  // A failed compile leaves prepared false, so the next call tries again.
  if (!b.prepared) {
    b.nodes.clear();
    std::int32_t root = -1;
    const Status st = b.Compile(b.tree.get(), &root);
    if (st != STATUS_OK) {
      b.nodes.clear();
      return st;
    }
    b.prepared = true;
  }
  // Fetched values last for one call only; each call asks the callback anew.
  for (auto& slot : b.slots) slot.fetched = false;
  return b.Test(static_cast<std::int32_t>(b.nodes.size()) - 1, selected);
}

// Distinct field names in the order first met; they are filled by the first Evaluate, not by
// SetConstraint.
const std::vector<std::string>& GConstraintEvaluator::SlotNames() const { return body_->slotNames; }

// --- GEvalCallback --------------------------------------------------------------------------------

GEvalCallback::GEvalCallback() = default;
GEvalCallback::~GEvalCallback() = default;

// Resolved entries belong to the old definition, so the cache is emptied.
Status GEvalCallback::SetDefinition(GBuildDefinition* definition) {
  definition_ = definition;
  resolved_.clear();
  return STATUS_OK;
}

Status GEvalCallback::GetDefinition(GBuildDefinition** out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (definition_ == nullptr) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  *out = definition_;
  return STATUS_OK;
}

Status GEvalCallback::GetFieldValue(const std::string& name, bool numeric, FieldValue* value) {
  if (value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (definition_ == nullptr) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  // recordPresent_ is set by a record source such as SetRecord; until then no value can be read.
  if (!recordPresent_) return GLOG_TRACE(STATUS_RECEVAL_NO_RECORD);
  // Entries are cached under the exact name asked, unlike slot keys, so Age and AGE resolve
  // separately.
  auto it = resolved_.find(name);
  if (it == resolved_.end()) {
    SourceFieldEntry* entry = nullptr;
    GLOG_CHECK(definition_->FindSourceField(name, &entry));
    it = resolved_.emplace(name, entry).first;
  }
  // The kind is set before the value is read, so it is set even when the read fails.
  if (numeric) {
    value->kind = RECEVAL_NUMBER;
    return GetNumericValue(*it->second, &value->number);
  }
  value->kind = RECEVAL_ITEM;
  return GetCodedValue(*it->second, &value->item);
}

// --- GRawRecordCallback ---------------------------------------------------------------------------

GRawRecordCallback::GRawRecordCallback() = default;
GRawRecordCallback::~GRawRecordCallback() = default;

// Marks a record present, which GetFieldValue requires before it reads any field.
Status GRawRecordCallback::SetRecord(std::string_view record) {
  record_ = record;
  recordPresent_ = true;
  return STATUS_OK;
}

// A negative start counts as 0, a start past the end gives empty text, and substr stops at the
// record's end. E.g. record "ab 12  x" with start 2 and length 5 takes " 12  ", which is trimmed
// to "12".
std::string GRawRecordCallback::FieldText(const SourceFieldEntry& entry) const {
  std::string text;
  const auto start = static_cast<std::size_t>(entry.start < 0 ? 0 : entry.start);
  if (start < record_.size()) text.assign(record_.substr(start, static_cast<std::size_t>(entry.length)));
  (void)GStr_TrimAndCollapse(&text);
  return text;
}

namespace {

struct DictionaryFill {
  TableHandle table;
  std::unordered_map<std::string, std::int32_t>* dictionary;
};

// Called for each item of dimension 0 of the code table; maps the item's code text to the item's
// index.
Status AddCode(std::int32_t item, void* user, bool* stop) {
  (void)stop;
  auto* fill = static_cast<DictionaryFill*>(user);
  std::string code;
  GLOG_CHECK(GOrbis_GetItemCodeText(fill->table, 0, 0, item, &code, 254));
  fill->dictionary->emplace(code, item);  // the first item with a code wins
  return STATUS_OK;
}

}  // namespace

// One dictionary per field name, built on first use from the field's code table and kept only if
// both the read and the close succeeded. A field without a code table gives STATUS_FAILURE.
Status GRawRecordCallback::GetCodedValue(const SourceFieldEntry& entry, std::int32_t* item) {
  if (item == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  auto it = dictionaries_.find(entry.name);
  if (it == dictionaries_.end()) {
    std::string path;
    bool has = false;
    GLOG_CHECK(GSourceFieldEntry_GetCodeTablePath(const_cast<SourceFieldEntry*>(&entry), &path, &has));
    if (!has) return GLOG_TRACE(STATUS_FAILURE);
    std::unordered_map<std::string, std::int32_t> dictionary;
    TableHandle table = ORBIS_NO_TABLE;
    GLOG_CHECK(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &table));
    DictionaryFill fill{table, &dictionary};
    bool stop = false;
    Status st = GOrbis_ForEachItem(table, 0, AddCode, &fill, &stop);
    const Status closed = GOrbis_CloseTable(&table);
    // The iteration's failure is reported before the close's.
    if (st == STATUS_OK) st = closed;
    if (st != STATUS_OK) return st;
    it = dictionaries_.emplace(entry.name, std::move(dictionary)).first;
  }
  const std::string text = FieldText(entry);
  auto found = it->second.find(text);
  // A blank field holds the blank code: codes are never empty in a code list (an empty code is
  // stored as one blank), while the field's text is trimmed to nothing.
  if (found == it->second.end() && text.empty()) found = it->second.find(" ");
  *item = found == it->second.end() ? -1 : found->second;
  return STATUS_OK;
}

Status GRawRecordCallback::GetNumericValue(const SourceFieldEntry& entry, double* value) {
  if (value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const std::string text = FieldText(entry);
  // An empty field reads as 0, not as a missing value.
  if (text.empty()) {
    *value = 0.0;
    return STATUS_OK;
  }
  for (const std::string& missing : entry.missingTexts) {
    // Missing texts are compared without regard to case.
    if (GOrbis_EqualNoCase(text, missing)) {
      *value = RECEVAL_MISSING_NUMBER;
      return STATUS_OK;
    }
  }
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  // The whole text must parse to a finite number. "12.5" gives 12.5, while "12,5" stops at the
  // comma and "1e999" overflows to infinity; both fail with the record number, field name and text
  // in the error message.
  if (end == text.c_str() || *end != '\0' || !std::isfinite(*value)) {
    (void)GLangm_SetErrorText(kTextNotNumber, STATUS_RECEVAL_NOT_NUMBER, std::to_string(recordNumber_), entry.name,
                              text);
    return GLOG_TRACE(STATUS_RECEVAL_NOT_NUMBER);
  }
  return STATUS_OK;
}

// --- GRecordEvaluator -----------------------------------------------------------------------------

GRecordEvaluator::GRecordEvaluator() = default;
GRecordEvaluator::~GRecordEvaluator() = default;

// Both flags are cleared first, so a failure leaves the evaluator unprepared.
Status GRecordEvaluator::Prepare(GEvalCallback* callback) {
  if (callback == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  prepared_ = false;
  hasQuery_ = false;
  GBuildDefinition* definition = nullptr;
  GLOG_CHECK(callback->GetDefinition(&definition));
  const GQuery* query = definition->FindQuery();
  // Without a query every record is selected. With one, its constraint tree is built and handed
  // over, and since SetConstraint clones it, owned frees this copy on return.
  if (query != nullptr) {
    hasQuery_ = true;
    GRecordConstraint* tree = nullptr;
    GLOG_CHECK(query->BuildRecordConstraint(&tree));
    std::unique_ptr<GRecordConstraint> owned(tree);
    GLOG_CHECK(evaluator_.SetConstraint(owned.get(), callback));
  }
  prepared_ = true;
  return STATUS_OK;
}

Status GRecordEvaluator::Evaluate(bool* selected) {
  if (selected == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!prepared_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (!hasQuery_) {
    *selected = true;
    return STATUS_OK;
  }
  return evaluator_.Evaluate(selected);
}

// --- Code tables of source fields -----------------------------------------------------------------

Status GSourceFieldEntry_GetCodeTablePath(SourceFieldEntry* entry, std::string* path, bool* has) {
  if (entry == nullptr || path == nullptr || has == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *has = false;
  // A work file from an earlier call is reused, so a code file is converted at most once per
  // entry.
  if (!entry->workFile.empty()) {
    *path = entry->workFile;
    *has = true;
    return STATUS_OK;
  }
  // No code file, or one whose kind cannot be found, gives has false with success.
  if (!entry->hasCodeFile || entry->codeFile.empty()) return STATUS_OK;
  FileKind kind = 0;
  if (GFnutil_GetKindOfPath(entry->codeFile, &kind) != STATUS_OK) return STATUS_OK;
  if (kind == FILEKIND_TABLE || kind == FILEKIND_DIMENSION) {
    *path = entry->codeFile;
    *has = true;
    return STATUS_OK;
  }
  // Only kind 10 is loaded into a new table; any other kind gives no path.
  if (kind != 10) return STATUS_OK;
  std::string temp;
  GLOG_CHECK(GFnutil_MakeTempPath(&temp, FILEKIND_DIMENSION));
  // The temporary name was made as an empty file; the table is created in its place.
  GLOG_CHECK(GNfile_Delete(temp));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(GOrbis_CreateTableWithoutData(temp, &table, ORBIS_FORMAT_LONG));
  Status st = GLdcsv_LoadCodeFile(table, 0, entry->codeFile);
  const Status closed = GOrbis_CloseTable(&table);
  if (st == STATUS_OK) st = closed;
  // On failure the temporary file is deleted and workFile stays empty, so a later call tries
  // again.
  if (st != STATUS_OK) {
    (void)GNfile_Delete(temp);
    return st;
  }
  // The entry keeps the temporary table for later calls.
  entry->workFile = temp;
  *path = temp;
  *has = true;
  return STATUS_OK;
}
