// GSourceFieldList: a cursor over the source fields of one build definition, all of them
// (GAllSourceFields) or only those with a numeric data type (GNumericSourceFields). It hands out
// the fields' names and descriptions in a chosen language and can select one field, which opens
// that field's code file (a table whose dimension 0 lists its codes) until another field is
// selected or the cursor ends, so that its codes and labels can be read or walked.
//
// Statuses: 7290 the cursor is not bound (not traced); 7291 bound already; 7292 no field is
// selected; 7293 an index that names no field the cursor offers. A cursor whose private block
// could not be made answers 5000.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Blddef/blddef.h"
#include "Log/status.h"
#include "Orbis/orbis.h"

inline constexpr Status STATUS_SRCFLD_UNBOUND = 7290;
inline constexpr Status STATUS_SRCFLD_BOUND = 7291;
inline constexpr Status STATUS_SRCFLD_NO_SELECTION = 7292;
inline constexpr Status STATUS_SRCFLD_BAD_FIELD = 7293;

// Text modes: names and descriptions from the fields' own texts, or from their code files.
inline constexpr std::int32_t GSRCFLD_OWN_TEXTS = 0;
inline constexpr std::int32_t GSRCFLD_CODE_FILE_TEXTS = 1;

// Visits (item, code, label); setting *stop ends the walk.
using GSrcfldCodeVisitor =
    std::function<Status(std::int32_t item, const std::string& code, const std::string& label, bool* stop)>;

class GSourceFieldList {
 public:
  explicit GSourceFieldList(bool numericOnly);
  // Closes the selected field's code file.
  virtual ~GSourceFieldList();
  GSourceFieldList(const GSourceFieldList&) = delete;
  GSourceFieldList& operator=(const GSourceFieldList&) = delete;

  [[nodiscard]] Status AttachEx(const GBuildDefinition* definition, LanguageNumber language,
                                LanguageNumber fallback, std::int32_t textMode);
  [[nodiscard]] Status Attach(const GBuildDefinition* definition, LanguageNumber language, LanguageNumber fallback);
  [[nodiscard]] Status Reset();
  // more false past the last field; else the field's index and name text, and the cursor moves on.
  [[nodiscard]] Status Next(bool* more, std::int32_t* index, std::string* name);
  [[nodiscard]] Status IsSelectable(std::int32_t index, bool* out) const;
  // Selecting the selected field again does nothing; a failure to close the previous code file
  // keeps the old selection.
  [[nodiscard]] Status Select(std::int32_t index);
  [[nodiscard]] Status GetSelection(bool* selected, std::int32_t* index) const;
  [[nodiscard]] Status GetSelectedTable(TableHandle* out) const;
  // 1 coded, 2 numeric.
  [[nodiscard]] Status GetSelectedDataKind(std::int32_t* out) const;
  [[nodiscard]] Status GetCodeCount(std::int32_t* out) const;
  // 5000 when no language of the code file fits.
  [[nodiscard]] Status GetLabelLanguage(LanguageNumber* out) const;
  [[nodiscard]] Status GetCodeAndLabel(std::int32_t item, std::string* code, std::string* label) const;
  // The selected field's codes and labels in item order; the first failure of the visitor ends it.
  [[nodiscard]] Status ForEachCode(const GSrcfldCodeVisitor& visit, bool* stop) const;
  [[nodiscard]] Status GetFieldName(std::int32_t index, std::string* out) const;
  [[nodiscard]] Status GetFieldOwnName(std::int32_t index, std::string* out) const;
  [[nodiscard]] Status GetFieldDescription(std::int32_t index, std::string* out) const;
  [[nodiscard]] Status GetStoredFieldName(std::int32_t index, std::string* out) const;
  [[nodiscard]] Status MakeUniqueFieldName(std::string* out) const;
  // The definition attached; null before Attach.
  const GBuildDefinition* Definition() const;

 private:
  struct Impl;
  Status Bound() const;
  Status Selected() const;
  Status CheckIndex(std::int32_t index) const;
  Status Field(std::int32_t index, SourceFieldEntry** out) const;
  // The steps every per-field getter takes first: an out pointer given, a definition bound, a
  // selectable index, and its entry.
  Status Listed(std::int32_t index, const void* out, SourceFieldEntry** entry) const;
  Status Advance(std::int32_t from);
  std::unique_ptr<Impl> impl_;
};

class GAllSourceFields : public GSourceFieldList {
 public:
  GAllSourceFields() : GSourceFieldList(false) {}
};

class GNumericSourceFields : public GSourceFieldList {
 public:
  GNumericSourceFields() : GSourceFieldList(true) {}
};

// The first 13 characters of the name and "_%u" with 1 to 99: the first form no source field of
// the definition has as stored name (without regard to case); empty when all 99 are taken.
[[nodiscard]] Status GSrcfld_MakeUniqueName(const GBuildDefinition& definition, std::string* name);
// The item's code (at most 16 characters, the longest the engine stores) and its label in the language: the dimension's label
// field for the language when that is a text field, else the first text field of that language;
// empty without one.
[[nodiscard]] Status GSrcfld_GetCodeAndLabel(TableHandle table, LanguageNumber language, std::int32_t item,
                                             std::string* code, std::string* label);
