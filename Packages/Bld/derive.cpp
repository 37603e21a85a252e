/*
 * Turns a request's expression into a derived field in two stages. Bind parses the expression and,
 * through the two callbacks, resolves each name to an input field (ignoring ASCII case) and each
 * quoted code to an item of that field. CheckInputs then requires every bound input to come from
 * one extract with one record count. Evaluate pulls the records through ExpressionValueStream,
 * which evaluates the tree once per record into a new numeric intermediate and gathers the range,
 * missing flag and non-integer flag of the values. DeriveTable then asks the provider for bands
 * over that range and has DerivedFieldBuilder reband the intermediate into the output, deleting
 * the intermediate whether banding succeeds or not.
 */
#include "Bld/derive.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "Bld/reband.h"
#include "Bld/recode.h"
#include "Blddef/blddef.h"
#include "Bndtbl/bndtbl.h"
#include "Fnutil/fnkind.h"
#include "Dt/dt.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbislang.h"

namespace {

constexpr Status kPastEnd = 5651;  // a stream read past its end

// Digits, ASCII letters, '.', '_' and every byte from 0x80 up count, so a name in a multibyte
// encoding stays one word.
bool IsWordChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The end of the token that starts at position: a bracketed name, a quoted text, a word or
// number, or a run of operator characters.
std::int32_t TokenEnd(const std::string& text, std::int32_t position) {
  const auto n = static_cast<std::int32_t>(text.size());
  // A negative position is returned unchanged; a position at or past the end gives the length.
  if (position < 0 || position >= n) return position < 0 ? position : n;
  std::int32_t i = position;
  const char c = text[static_cast<std::size_t>(i)];
  if (c == '[' || c == '"') {
    const char close = c == '[' ? ']' : '"';
    for (++i; i < n && text[static_cast<std::size_t>(i)] != close; ++i) {
    }
    // An unclosed bracket or quote runs to the end of the text; otherwise the end is just past the
    // closing character, so "x*[a b]" from position 2 gives 7.
    return i < n ? i + 1 : n;
  }
  if (IsWordChar(c)) {
    while (i < n && IsWordChar(text[static_cast<std::size_t>(i)])) ++i;
    return i;
  }
  while (i < n && std::string_view("<>=+-*/^").find(text[static_cast<std::size_t>(i)]) != std::string_view::npos) ++i;
  return i > position ? i : position + 1;
}

// Returns ResolveName's status untraced, so the parser sees its unknown-name status as it is;
// input kind 2 binds as numeric and every other kind as coded.
Status NameCallback(const std::string& name, void* user, std::int32_t* id, std::int32_t* type) {
  std::int32_t kind = 0;
  const Status st = static_cast<GDerivedIntermediate*>(user)->ResolveName(name, id, &kind);
  if (st != STATUS_OK) return st;
  *type = kind == 2 ? GPARSE_NUMERIC : GPARSE_CODED;
  return STATUS_OK;
}

// Resolves a quoted code among the items of the input that nameId names.
Status StringCallback(const std::string& text, std::int32_t nameId, void* user, std::int32_t* coded) {
  return static_cast<GDerivedIntermediate*>(user)->ResolveCode(text, nameId, coded);
}

// The computed values, one per record, read by the engine's numeric writer.
class ExpressionValueStream : public ExtractNumberSource {
 public:
  // values_ gets one slot per bound name. The inputs, bound list and tree belong to the
  // intermediate and must outlive the stream.
  ExpressionValueStream(std::vector<DerivedInput>* inputs, const std::vector<std::int32_t>* bound,
                        const FormulaTree* tree, std::int32_t count, DerivedStatistics* statistics)
      : inputs_(inputs), bound_(bound), tree_(tree), count_(count), statistics_(statistics),
        values_(bound->size()) {}

  // Clears the statistics so that a second pass does not keep an earlier range. empty is set when
  // any bound input reports an empty extract, and the inputs after it are then left unrewound.
  Status Rewind(bool* empty) override {
    *statistics_ = DerivedStatistics();
    position_ = 0;
    *empty = false;
    for (const std::int32_t i : *bound_) {
      DerivedInput& input = (*inputs_)[static_cast<std::size_t>(i)];
      std::uint8_t e = 0;
      if (input.kind == 2)
        GLOG_CHECK(GOrbis_RewindExtractNumbers(input.table, &e));
      else
        GLOG_CHECK(GOrbis_RewindExtractCodes(input.table, &e));
      if (e != 0) {
        *empty = true;
        break;
      }
    }
    return STATUS_OK;
  }

  Status Scale(double* scale) override {
    *scale = 1.0;
    return STATUS_OK;
  }

  Status Next(bool* found, bool* missing, double* value) override {
    // Exactly count records come out. The next call answers found false and moves past the end,
    // and any later call fails with kPastEnd.
    if (position_ > count_) return GLOG_TRACE(kPastEnd);
    if (position_ == count_) {
      *found = false;
      ++position_;
      return STATUS_OK;
    }
    const Status st = Read(missing, value);
    ++position_;
    // The position advances even when the read fails.
    if (st != STATUS_OK) return st;
    *found = true;
    return STATUS_OK;
  }

 private:
  Status Read(bool* missing, double* value) {
    // An input named twice has two slots but must advance only once per record; the read flags,
    // cleared here, make later slots reuse the value the first slot read.
    for (DerivedInput& input : *inputs_) input.read = false;
    for (std::size_t s = 0; s < bound_->size(); ++s) {
      DerivedInput& input = (*inputs_)[static_cast<std::size_t>((*bound_)[s])];
      if (!input.read) {
        if (input.kind == 2) {
          std::uint8_t below = 0;
          GLOG_CHECK(GOrbis_ReadExtractNumber(input.table, &input.value, &below));
          input.missing = below != 0;
        } else {
          GLOG_CHECK(GOrbis_ReadExtractCode(input.table, &input.code));
        }
        input.read = true;
      }
      // Each slot is rebuilt from scratch so that nothing from the previous record's value carries
      // into this one.
      FormulaValue& v = values_[s];
      v = FormulaValue();
      v.slot = static_cast<std::int32_t>(s);
      if (input.kind == 2) {
        v.kind = GPARSE_NUMERIC;
        v.number = input.value;
        v.missing = input.missing;
      } else {
        v.kind = GPARSE_CODED;
        v.coded = input.code;
      }
    }
    FormulaValue result;
    GLOG_CHECK(GParse_Evaluate(tree_, values_, &result));
    // A missing input and an undefined result (a division by zero) alike: the record's value is
    // missing.
    if (result.missing || !std::isfinite(result.number)) {
      statistics_->missing = true;
      *missing = true;
      *value = 0.0;
      return STATUS_OK;
    }
    *missing = false;
    *value = result.number;
    // Only finite values reach the range, so smallest stays above largest until at least one
    // record has a value.
    statistics_->smallest = std::min(statistics_->smallest, result.number);
    statistics_->largest = std::max(statistics_->largest, result.number);
    // A value within 0.00001 of a whole number counts as whole: 3.000001 leaves nonInteger false,
    // 2.5 sets it, and once set the flag stays set.
    if (!statistics_->nonInteger && std::fabs(std::fmod(result.number, 1.0)) > 0.00001)
      statistics_->nonInteger = true;
    return STATUS_OK;
  }

  std::vector<DerivedInput>* inputs_;
  const std::vector<std::int32_t>* bound_;
  const FormulaTree* tree_;
  std::int32_t count_;
  DerivedStatistics* statistics_;
  std::vector<FormulaValue> values_;
  std::int32_t position_ = 0;
};

// The code 0 for every record.
class ConstantCodeStream : public ExtractCodeSource {
 public:
  explicit ConstantCodeStream(std::int32_t count) : count_(count) {}
  // Yields code 0 count times, then found false once, then fails with kPastEnd; Rewind reports an
  // empty stream when count is 0.
  Status Next(bool* found, std::int32_t* code) override {
    if (position_ > count_) return GLOG_TRACE(kPastEnd);
    *code = 0;
    *found = position_ < count_;
    ++position_;
    return STATUS_OK;
  }
  Status Rewind(bool* empty) override {
    position_ = 0;
    *empty = count_ == 0;
    return STATUS_OK;
  }

 private:
  std::int32_t count_;
  std::int32_t position_ = 0;
};

// What CopyLanguage needs: the input whose languages are copied, the intermediate, and the derived
// field's name.
struct LanguageCopy {
  TableHandle source;
  TableHandle target;
  const std::string* name;
};

// For one language of the input: adds it to the intermediate when absent, copies the table
// category and names dimension 0 after the derived field. stop stays false, so every language is
// visited.
Status CopyLanguage(LanguageNumber language, void* user, bool* stop) {
  *stop = false;
  auto* c = static_cast<LanguageCopy*>(user);
  bool has = false;
  GLOG_CHECK(GOrbis_HasLanguage(c->target, language, &has));
  if (!has) GLOG_CHECK(GOrbis_AddLanguage(c->target, language));
  std::string category;
  GLOG_CHECK(GOrbis_GetTableCategory(c->source, language, &category));
  GLOG_CHECK(GOrbis_SetTableCategory(c->target, language, category));
  GLOG_CHECK(GOrbis_SetDimensionName(c->target, 0, language, *c->name));
  return STATUS_OK;
}

}  // namespace

GDerivedIntermediate::~GDerivedIntermediate() {
  (void)CloseInputs();
  (void)GParse_ReleaseTree(&tree_);
  (void)GParse_FreeParser(&parser_);
}

// Replaces the inputs with the list's fields, kind 2 for numeric and 1 for coded; an empty list
// fails.
Status GDerivedIntermediate::LoadInputs(GDerivedInputList* list) {
  std::int32_t n = 0;
  GLOG_CHECK(list->Count(&n));
  if (n <= 0) return GLOG_TRACE(STATUS_FAILURE);
  try {
    inputs_.assign(static_cast<std::size_t>(n), DerivedInput());
    for (std::int32_t i = 0; i < n; ++i) {
      bool numeric = false;
      DerivedInput& input = inputs_[static_cast<std::size_t>(i)];
      GLOG_CHECK(list->GetField(i, &input.name, &input.path, &numeric));
      input.kind = numeric ? 2 : 1;
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GDerivedIntermediate::ResolveName(const std::string& name, std::int32_t* input, std::int32_t* kind) {
  // Cleared first so that refused_ holds only the name of the latest failed lookup.
  refused_.clear();
  for (std::size_t i = 0; i < inputs_.size(); ++i) {
    const std::string& n = inputs_[i].name;
    // Names match when their lengths are equal and they are equal up to ASCII case, so "Age" finds
    // "AGE"; the first matching input wins.
    if (n.size() != name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < n.size() && same; ++k) {
      auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
      same = lower(n[k]) == lower(name[k]);
    }
    if (same) {
      *input = static_cast<std::int32_t>(i);
      *kind = inputs_[i].kind;
      return STATUS_OK;
    }
  }
  // Kept so that Bind can mark this name in the expression.
  refused_ = name;
  return GPARSE_UNKNOWN_NAME;
}

// Opens the input on first use and looks the code up among the items of its dimension 0.
Status GDerivedIntermediate::ResolveCode(const std::string& code, std::int32_t input, std::int32_t* item) {
  *item = -1;
  if (input < 0 || static_cast<std::size_t>(input) >= inputs_.size()) return GLOG_TRACE(STATUS_FAILURE);
  DerivedInput& in = inputs_[static_cast<std::size_t>(input)];
  GLOG_CHECK(OpenInput(in));
  bool found = false;
  std::int32_t index = -1;
  Status st = GOrbis_FindItemByCode(in.table, 0, code, &index, &found);
  if (st == STATUS_OK && found) st = GOrbis_GetItemByCode(in.table, 0, code, &index);
  // A failed lookup is reported with text 6024, which names the field and the code.
  if (st != STATUS_OK) return GLOG_TRACE(GLangm_SetErrorText(GBLD_TEXT_DERIVED_CODE, st, in.name, code));
  // A code the field does not have stands for an item that no record has.
  if (found) *item = index;
  return STATUS_OK;
}

// Opens each input at most once; opened marks it for CloseInputs.
Status GDerivedIntermediate::OpenInput(DerivedInput& input) {
  if (input.opened) return STATUS_OK;
  GLOG_CHECK(GOrbis_OpenTable(input.path, ORBIS_OPEN_READ_ONLY, &input.table));
  input.opened = true;
  return STATUS_OK;
}

// Closes every opened input even after a failure and returns the first failure.
Status GDerivedIntermediate::CloseInputs() {
  Status first = STATUS_OK;
  for (DerivedInput& input : inputs_) {
    if (!input.opened) continue;
    const Status st = GOrbis_CloseTable(&input.table);
    if (st != STATUS_OK && first == STATUS_OK) first = GLOG_TRACE(st);
    input.opened = false;
  }
  return first;
}

// Each bound slot's input is opened, and its record count must equal the first one's, which must
// be positive: counts 120 and 118 fail. A repeated input is simply compared with itself.
Status GDerivedIntermediate::CheckInputs(std::int32_t* recordCount) {
  *recordCount = 0;
  for (std::size_t s = 0; s < bound_.size(); ++s) {
    const std::int32_t i = bound_[s];
    if (i < 0 || static_cast<std::size_t>(i) >= inputs_.size()) return GLOG_TRACE(STATUS_FAILURE);
    DerivedInput& input = inputs_[static_cast<std::size_t>(i)];
    GLOG_CHECK(OpenInput(input));
    std::int32_t count = 0;
    GLOG_CHECK(GOrbis_GetExtractRecordCount(input.table, &count));
    if (s == 0) {
      if (count <= 0) return GLOG_TRACE(STATUS_FAILURE);
      *recordCount = count;
    } else if (count != *recordCount) {
      return GLOG_TRACE(STATUS_FAILURE);
    }
  }
  if (bound_.empty()) return GLOG_TRACE(STATUS_FAILURE);  // an expression over no field has no records
  return STATUS_OK;
}

// After the create succeeds, any failure closes and deletes the half-built table, so *table stays
// open only on success.
Status GDerivedIntermediate::CreateIntermediate(const std::string& workPath, std::int32_t formatFlag,
                                                const std::string& fieldName, TableHandle* table,
                                                std::int32_t* recordCount) {
  GLOG_CHECK(CheckInputs(recordCount));
  {
    const Status st = GOrbis_CreateTableWithoutData(workPath, table, formatFlag);
    // A failed create is reported with text 6021 and the work path.
    if (st != STATUS_OK) return GLOG_TRACE(GLangm_SetErrorText(TextId(6021), st, workPath));
  }
  auto fill = [&]() -> Status {
    const DerivedInput& first = inputs_[static_cast<std::size_t>(bound_[0])];
    std::int32_t word0 = 0, word1 = 0;
    // The first bound input's two extract info words are the reference; every bound input must
    // carry the same pair.
    GLOG_CHECK(GOrbis_GetExtractInfoWord0(first.table, &word0));
    GLOG_CHECK(GOrbis_GetExtractInfoWord1(first.table, &word1));
    for (const std::int32_t i : bound_) {
      const DerivedInput& input = inputs_[static_cast<std::size_t>(i)];
      std::int32_t w0 = 0, w1 = 0;
      GLOG_CHECK(GOrbis_GetExtractInfoWord0(input.table, &w0));
      GLOG_CHECK(GOrbis_GetExtractInfoWord1(input.table, &w1));
      if (w0 != word0 || w1 != word1) return GLOG_TRACE(STATUS_FAILURE);  // not one extract
      LanguageCopy copy{input.table, *table, &fieldName};
      bool stop = false;
      // Languages are copied from each input, so the intermediate gets the union of their
      // languages, with the category of the last input that has each language.
      GLOG_CHECK(GOrbis_ForEachLanguage(input.table, CopyLanguage, &copy, &stop));
    }
    // The intermediate becomes a numeric extract and takes the same two info words as its inputs.
    GLOG_CHECK(GOrbis_MakeExtract(*table, 0, ORBIS_EXTRACT_NUMERIC, 1));
    GLOG_CHECK(GOrbis_SetExtractInfoWord1(*table, word1));
    GLOG_CHECK(GOrbis_SetExtractInfoWord0(*table, word0));
    return STATUS_OK;
  };
  const Status st = fill();
  if (st != STATUS_OK) {
    (void)GOrbis_CloseAndDeleteTable(table);
    return st;
  }
  return STATUS_OK;
}

// The numeric writer pulls the computed values from the stream; then every record gets code 0
// through ConstantCodeStream.
Status GDerivedIntermediate::Evaluate(TableHandle table, std::int32_t recordCount, DerivedStatistics* statistics) {
  ExpressionValueStream values(&inputs_, &bound_, &tree_, recordCount, statistics);
  GLOG_CHECK(GOrbis_WriteExtractNumbers(table, recordCount, &values));
  ConstantCodeStream codes(recordCount);
  GLOG_CHECK(GOrbis_WriteExtractCodes(table, recordCount, &codes));
  return STATUS_OK;
}

namespace {

bool SameLetters(char a, char b) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(a) == lower(b);
}

// Where the name stands in the expression, as a word of its own or in brackets: its first
// character and the end of its token; -1 and -1 when it cannot be found.
std::pair<std::int32_t, std::int32_t> FindName(const std::string& text, const std::string& name) {
  const auto n = static_cast<std::int32_t>(text.size());
  const auto size = static_cast<std::int32_t>(name.size());
  if (size == 0) return {-1, -1};
  // Each place where the name occurs, ignoring ASCII case, is tried in turn, and the first place
  // where it stands alone wins.
  for (std::int32_t i = 0; i + size <= n; ++i) {
    bool same = true;
    for (std::int32_t k = 0; k < size && same; ++k)
      same = SameLetters(text[static_cast<std::size_t>(i + k)], name[static_cast<std::size_t>(k)]);
    if (!same) continue;
    const char before = i > 0 ? text[static_cast<std::size_t>(i - 1)] : ' ';
    const char after = i + size < n ? text[static_cast<std::size_t>(i + size)] : ' ';
    // Inside brackets the mark includes the brackets: in "x+[a b]" the name "a b" gives 2 to 7.
    if (before == '[' && after == ']') return {i - 1, i + size + 1};
    // A bare word may have no word character on either side, and a name right after a quote is the
    // text of a code, not the field.
    if (!IsWordChar(before) && !IsWordChar(after) && before != '"') return {i, i + size};
  }
  return {-1, -1};
}

}  // namespace

// Must run before CreateIntermediate and Evaluate, since it fills the inputs, parser, tree and
// bound list they read. The marks are reset to -1 so that no place from an earlier call remains.
Status GDerivedIntermediate::Bind(GDerivedInputList* list, GUserFieldSpec* request) {
  if (list == nullptr || request == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (request->name.empty() || request->expression.empty()) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(LoadInputs(list));
  request->errorStart = -1;
  request->errorEnd = -1;
  // 6367 for an expression of 256 characters or more.
  Status st = GParse_InitParser(&parser_, request->expression);
  if (st == STATUS_OK) {
    st = GParse_ParseFormula(&parser_);
    if (st != STATUS_OK) {
      // After a syntax error, the marks span the token where the parser stopped, as measured by
      // TokenEnd.
      request->errorStart = parser_.position;
      request->errorEnd = TokenEnd(request->expression, parser_.position);
    }
  }
  if (st != STATUS_OK) return GLOG_TRACE(st);
  (void)GParse_InitTree(&tree_, &parser_);
  std::int32_t slots = 0;
  // Binding calls back into ResolveName and ResolveCode on this object, and bound_ receives the
  // input index of each name occurrence.
  st = GParse_BindNames(&tree_, &bound_, &slots, StringCallback, this, NameCallback, this);
  // Only an unknown name gets a place; other binding errors leave the marks at -1.
  if (st == GPARSE_UNKNOWN_NAME && !refused_.empty()) {
    const auto [start, end] = FindName(request->expression, refused_);
    request->errorStart = start;
    request->errorEnd = end;
  }
  if (st != STATUS_OK) return GLOG_TRACE(st);
  // Each occurrence counts, so "a+a" uses two of the 32.
  if (slots > GBLD_DERIVED_MAX_NAMES || bound_.size() > static_cast<std::size_t>(GBLD_DERIVED_MAX_NAMES))
    return GLOG_TRACE(GPARSE_TOO_COMPLEX);
  // An expression of constants alone binds no field and would have no record count.
  if (bound_.empty())
    return GLOG_TRACE(GLangm_SetErrorText(GBLD_TEXT_DERIVED_NO_FIELD, STATUS_FAILURE, request->expression));
  return STATUS_OK;
}

// On success, the inputs opened while codes were resolved are closed before returning; on failure
// the destructor closes them.
Status GDerivedIntermediate::Check(GDerivedInputList* list, GUserFieldSpec* request) {
  GLOG_CHECK(Bind(list, request));
  GLOG_CHECK(CloseInputs());
  return STATUS_OK;
}

Status GBld_CheckDerivedExpression(GDerivedInputList* list, GUserFieldSpec* request) {
  GDerivedIntermediate intermediate;
  const Status st = intermediate.Check(list, request);
  return st == STATUS_OK ? st : GLOG_TRACE(st);
}

// Binds, creates, then evaluates. A failed evaluation deletes the intermediate so that nothing
// remains, and the inputs are closed only after success.
Status GDerivedIntermediate::Make(GDerivedInputList* list, GUserFieldSpec* request, std::int32_t formatFlag,
                                  const std::string& workPath, TableHandle* table, std::int32_t* recordCount,
                                  DerivedStatistics* statistics) {
  if (table == nullptr || recordCount == nullptr || statistics == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(Bind(list, request));
  GLOG_CHECK(CreateIntermediate(workPath, formatFlag, request->name, table, recordCount));
  const Status st = Evaluate(*table, *recordCount, statistics);
  if (st != STATUS_OK) {
    (void)GOrbis_CloseAndDeleteTable(table);
    return GLOG_TRACE(st);
  }
  GLOG_CHECK(CloseInputs());
  return STATUS_OK;
}

Status DefinitionFieldSource::Count(std::int32_t* n) {
  if (definition_ == nullptr || n == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *n = definition_->GetSourceFieldCount();
  return STATUS_OK;
}

// path is the field's code file; numeric comes from its data type.
Status DefinitionFieldSource::GetField(std::int32_t index, std::string* name, std::string* path, bool* numeric) {
  if (definition_ == nullptr || name == nullptr || path == nullptr || numeric == nullptr)
    return GLOG_TRACE(STATUS_NULL_POINTER);
  SourceFieldEntry* field = nullptr;
  GLOG_CHECK(definition_->GetSourceField(index, &field));
  *name = field->name;
  *path = field->codeFile;
  GLOG_CHECK(GDt_IsNumericType(field->dataType, numeric));
  return STATUS_OK;
}

namespace {

// Prints up to 15 significant digits, so 0.1 shows as 0.1 and 1e20 as 1e+20.
std::string FormatValue(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// The reband of the intermediate with the derived field's own texts.
class DerivedFieldBuilder : public RebandFieldBuilder {
 public:
  // Keeps the request and the format flag for the texts Describe writes; the request must outlive
  // the builder.
  DerivedFieldBuilder(const GUserFieldSpec* request, std::int32_t formatFlag)
      : request_(request), formatFlag_(formatFlag) {}
  bool Truncated() const { return truncated_; }

 protected:
  // Runs DescribeLanguage for each language of source_; the callback never stops early.
  Status Describe(TableHandle newTable) override {
    bool stop = false;
    struct Context {
      DerivedFieldBuilder* self;
      TableHandle table;
    } ctx{this, newTable};
    GLOG_CHECK(GOrbis_ForEachLanguage(
        source_,
        [](LanguageNumber language, void* user, bool* halt) -> Status {
          *halt = false;
          auto* c = static_cast<Context*>(user);
          return c->self->DescribeLanguage(language, c->table);
        },
        &ctx, &stop));
    return STATUS_OK;
  }

 private:
  Status DescribeLanguage(LanguageNumber language, TableHandle newTable) {
    std::string t;
    GLOG_CHECK(GBld_FormatTextIn(GBLD_TEXT_DERIVED_HEADING, language, &t));
    // The heading leads into the expression ("Derived field: "); standing alone as the category
    // it ends without the colon.
    std::string category = t;
    while (!category.empty() && (category.back() == ' ' || category.back() == ':')) category.pop_back();
    GLOG_CHECK(GOrbis_SetTableCategory(newTable, language, category.empty() ? t : category));
    const std::string d = t + request_->expression;
    // The description keeps at most 49 characters: a text of 50 characters is cut to 49.
    GLOG_CHECK(GOrbis_SetDimensionDescription(newTable, 0, language, d.size() >= 50 ? d.substr(0, 49) : d));
    // The title allows 255 characters in the long format and 60 otherwise; a longer title is cut
    // to that length.
    const std::size_t titleMax = formatFlag_ == ORBIS_FORMAT_LONG ? 255 : 60;
    GLOG_CHECK(GOrbis_SetTableTitle(newTable, language, d.size() >= titleMax ? d.substr(0, titleMax) : d));
    std::string notes = t + "\r\n" + request_->expression;
    // Notes of 32000 characters or more become exactly 32000, the first 31997 followed by "...",
    // and the builder records the cut for DeriveTable.
    if (notes.size() >= 32000) {
      notes = notes.substr(0, 31997) + "...";
      truncated_ = true;
    }
    GLOG_CHECK(GOrbis_SetDimensionNotes(newTable, 0, language, notes));
    return STATUS_OK;
  }

  const GUserFieldSpec* request_;
  std::int32_t formatFlag_;
  bool truncated_ = false;
};

}  // namespace

// Checks the request, runs stage 1 into a temporary dimension file, bands its range and rebands it
// into outPath. truncated is set only after success and tells whether the notes of some language
// were cut.
Status DeriveTable(GJobStatusBase* job, GDerivedInputList* list, GBandProvider* provider, const std::string& outPath,
                   std::int32_t formatFlag, int mode, GUserFieldSpec* request, bool* truncated) {
  if (request == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (request->name.empty() || request->expression.empty()) return GLOG_TRACE(STATUS_FAILURE);
  if (list == nullptr || provider == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string work;
  GLOG_CHECK(GFnutil_MakeTempPath(&work, FILEKIND_DIMENSION));
  // The temporary name is taken exclusively; the intermediate takes its place at once.
  GLOG_CHECK(GNfile_Delete(work));
  TableHandle intermediate = ORBIS_NO_TABLE;
  std::int32_t count = 0;
  DerivedStatistics statistics;
  {
    GDerivedIntermediate stage1;
    GLOG_CHECK(stage1.Make(list, request, formatFlag, work, &intermediate, &count, &statistics));
  }
  // Without one computed value every record is missing: no bands, the missing-values item alone.
  BandTable<Band> none;
  BandTable<Band>* bands = &none;
  Status st = STATUS_OK;
  // False only when no record had a value, because the range starts reversed at plus and minus
  // infinity.
  if (statistics.smallest <= statistics.largest) {
    st = provider->MakeBands(statistics.Flags(), static_cast<std::uint32_t>(count), statistics.smallest,
                             statistics.largest, &bands);
    std::string pending;
    // A failure that already left a message pending keeps that message. Otherwise, unless the job
    // was cancelled, text 9722 names the field and its range, such as 0.5 to 12.
    if (st != STATUS_OK && st != STATUS_CANCELLED && (GLog_GetMessage(&pending) != STATUS_OK || pending.empty()))
      st = GLangm_SetErrorText(GBLD_TEXT_DERIVED_NO_BANDS, st, request->name, FormatValue(statistics.smallest),
                               FormatValue(statistics.largest));
  }
  DerivedFieldBuilder builder(request, formatFlag);
  // Each later step runs only while the status is still OK, so a banding failure skips the builder
  // but not the cleanup below.
  if (st == STATUS_OK) st = builder.Init(job, mode);
  if (st == STATUS_OK) {
    builder.Prepare(intermediate, bands);
    ExtractNumberStream numbers;
    st = builder.Run(intermediate, &numbers, outPath, request->name, formatFlag);
  }
  // The bands are cleared and the intermediate deleted on every path. A banding or building
  // failure is reported ahead of any cleanup failure.
  const Status cleared = provider->ClearBands();
  const Status deleted = GOrbis_CloseAndDeleteTable(&intermediate);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  GLOG_CHECK(cleared);
  GLOG_CHECK(deleted);
  if (truncated != nullptr) *truncated = builder.Truncated();
  return STATUS_OK;
}

DerivedBandsProvider::~DerivedBandsProvider() = default;

// Passes on the non-integer flag from the low byte; the missing flag is not read here. The
// returned table is the provider's own and stays valid until ClearBands.
Status DerivedBandsProvider::MakeBands(std::uint32_t flags, std::uint32_t count, double minimum, double maximum,
                                       BandTable<Band>** bands) {
  if (bands == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GBndtbl_AddAutomaticBands(&table_, (flags & 0xFF) != 0, count, minimum, maximum));
  *bands = &table_;
  return STATUS_OK;
}

// Empties the provider's table for the next MakeBands.
Status DerivedBandsProvider::ClearBands() {
  GLOG_CHECK(table_.RemoveAll());
  return STATUS_OK;
}
