// Cell information: which cell the user is on (the current item of every dimension), with the
// table's path, category, source text and languages, handed to an information provider that then
// runs. The table view always uses the built-in provider, a dialog listing the dimensions with
// their current items (Derived/cellinfodlg.h). A plug-in provider named by the CellInfo setting
// stays behind the factory: this program loads no code, so asking for it fails with text 7940.
//
// A provider lives for one command: created, fed, run, destroyed. Feeding stops at the first
// setter that fails; its status is the command's.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "Lang/lang.h"
#include "Log/status.h"

class GViewModel;

inline constexpr Status CELLINFO_TOO_MANY_ROWS = 7910;
inline constexpr TextId CELLINFO_TEXT_NO_LIBRARY{7940};
inline constexpr Status CELLINFO_NO_RUN = 7941;
inline constexpr int CELLINFO_MAX_ROWS = 10;
inline constexpr const char* CELLINFO_VERSION = "1";

class CellInfoProvider {
 public:
  virtual ~CellInfoProvider() = default;
  [[nodiscard]] virtual Status Run() = 0;
  [[nodiscard]] virtual Status SetApplicationLanguage(LanguageNumber) { return STATUS_OK; }
  [[nodiscard]] virtual Status SetCategory(const std::string&) { return STATUS_OK; }
  [[nodiscard]] virtual Status SetDimensionItem(const std::string&, const std::string&, const std::string&) {
    return STATUS_OK;
  }
  [[nodiscard]] virtual Status SetSource(const std::string&) { return STATUS_OK; }
  [[nodiscard]] virtual Status SetTableLanguage(LanguageNumber) { return STATUS_OK; }
  [[nodiscard]] virtual Status SetTableName(const std::string&) { return STATUS_OK; }
  [[nodiscard]] virtual Status SetVersion(const std::string&) { return STATUS_OK; }
};

// One row of the built-in dialog.
struct CellInfoRow {
  std::string dimension;
  std::string code;
  std::string text;
};

// The rows the built-in provider collects (at most ten; an eleventh gives 7910 and is dropped).
struct CellInfoRows {
  std::array<CellInfoRow, CELLINFO_MAX_ROWS> rows;
  int count = 0;
  [[nodiscard]] Status Add(const std::string& dimension, const std::string& code, const std::string& text);
};

// One dimension's row: its name in the view's language, its current item's code (at most 16
// characters; the first 16 of the text for a time series) and text (the first listed field,
// then " - " and the label unless the label is that field and it is the code). 5000 without a
// current item.
[[nodiscard]] Status GMarvix_CellInfoRow(GViewModel* model, std::int32_t dimension, CellInfoRow* row);
// Feeds the provider in order (interface language, version "1", table language, category,
// source, table path, each dimension's row) and runs it; the first failure ends it.
[[nodiscard]] Status GMarvix_FeedCellInfo(GViewModel* model, CellInfoProvider* provider);
// Whether the command does anything: every dimension shows an item.
[[nodiscard]] Status GMarvix_CellInfoApplies(GViewModel* model, bool* applies);
