// GQueryViewDoc: the editing model behind the query screen. It lays the query of a build
// definition out as one row of columns, one per constraint, the constraints of a group on
// consecutive columns and the groups one after another, and every edit of the query view and the
// constraint dialogs goes through it: constraints added, replaced and deleted, the boundary between
// groups moved, items of coded constraints selected, bands of numeric constraints added and
// replaced. It keeps the texts the screen shows in each column's cells.
//
// Ownership: the build definition owns the document next to the query it edits; the query must
// outlive the document. Each column owns a handle on its constraint, and deleting a column
// removes its constraint from the query (and its group when that becomes empty), so destroying the
// document leaves the query without constraints and groups.
//
// Column order: columns of one group are consecutive. Value j of a coded column is its j-th
// selected item in ascending item order; value j of a numeric column the band whose key stands at
// position j of the column's key list (bands in table order first, new bands appended), so
// positions stay stable while the document lives.
//
// Texts are rebuilt lazily: an edit marks its column stale and the next GetValueText rebuilds that
// column's texts (a coded column opens its data file read-only for that).
//
// Every operation but AttachQuery first checks the document: 7249 when no query is attached yet.
// Column indices are 0-based; one not below the column count gives 7240.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Lang/lang.h"
#include "Log/status.h"
#include "band.h"

class GQuery;

inline constexpr Status STATUS_QVWDOC_BAD_COLUMN = 7240;
inline constexpr Status STATUS_QVWDOC_LAST_COLUMN = 7242;     // join or split on the last column
inline constexpr Status STATUS_QVWDOC_FULL = 7243;            // 50 columns already
inline constexpr Status STATUS_QVWDOC_SAME_GROUP = 7244;      // insert inside a group; join within one
inline constexpr Status STATUS_QVWDOC_OTHER_GROUP = 7245;     // split between two groups
inline constexpr Status STATUS_QVWDOC_BAD_VALUE = 7247;       // a value index not below the value count
inline constexpr Status STATUS_QVWDOC_ATTACHED = 7248;        // a query is attached already
inline constexpr Status STATUS_QVWDOC_NOT_ATTACHED = 7249;

inline constexpr std::int32_t GQVWDOC_MAX_COLUMNS = 50;

struct GQueryViewDocImpl;

class GQueryViewDoc {
 public:
  GQueryViewDoc();
  // Deletes the columns, which removes their constraints (and emptied groups) from the query.
  ~GQueryViewDoc();
  GQueryViewDoc(const GQueryViewDoc&) = delete;
  GQueryViewDoc& operator=(const GQueryViewDoc&) = delete;

  // Lays the query's groups and constraints out as columns, in the query's order. A failure ends
  // the walk: the query stays attached with the columns made so far. A query of more than 50
  // constraints lays out its first 50 and answers 7243. 7248 when a query is attached already.
  [[nodiscard]] Status AttachQuery(GQuery* query);

  [[nodiscard]] Status GetColumnCount(std::int32_t* out) const;
  // 0 coded, 1 numeric.
  [[nodiscard]] Status GetColumnKind(std::int32_t column, std::int32_t* out) const;
  // Selected items (coded) or bands (numeric).
  [[nodiscard]] Status GetValueCount(std::int32_t column, std::int32_t* out) const;
  [[nodiscard]] Status GetConstraintFieldName(std::int32_t column, std::string* out) const;
  // 5000 when the constraint has no data file.
  [[nodiscard]] Status GetDataFilePath(std::int32_t column, std::string* out) const;
  // The text of value j in the language: a coded value's item text in that language, or in the
  // data file's first language when the file lacks it; a numeric value's band in relational
  // notation. 7247 for a value index not below the value count.
  [[nodiscard]] Status GetValueText(std::int32_t column, std::int32_t value, LanguageNumber language,
                                    std::string* out);
  [[nodiscard]] Status EndsGroup(std::int32_t column, bool* out) const;

  // The three creating operations make a constraint from the data file when dataFile is not
  // empty, else a numeric constraint without data file (which gets the band of the single value
  // 0). 7243 at 50 columns; 7231 when the group constrains a field of that name already.
  //
  // New constraint at the end of the column's group, at column + 1; 7244 unless the column ends
  // its group.
  [[nodiscard]] Status InsertColumnAfter(std::int32_t column, std::string_view fieldName, const std::string& dataFile);
  // A new group at the end of the query holding the new constraint; the column is appended. When
  // the constraint cannot be made, the new group stays in the query, empty.
  [[nodiscard]] Status AppendColumnInNewGroup(std::string_view fieldName, const std::string& dataFile);
  // A new constraint in the column's group takes the column's place; the old one is removed (a
  // constraint on the same field is refused with 7231, the old one still being in the group).
  [[nodiscard]] Status ReplaceColumn(std::int32_t column, std::string_view fieldName, const std::string& dataFile);
  // Removes the column's constraint, and its group when that becomes empty.
  [[nodiscard]] Status DeleteColumn(std::int32_t column);

  // Puts the next group's constraints into the column's group. 7242 on the last column; 7244 when
  // the next column is in the same group already. When the column's group constrains a field of
  // the next group already, nothing changes: conflict is set, fieldName names that field and the
  // status is 0.
  [[nodiscard]] Status JoinWithNext(std::int32_t column, std::string* fieldName, bool* conflict);
  // Starts a new group (at the end of the query) at column + 1. 7242 on the last column; 7245 when
  // the next column is in another group already. Columns keep their places.
  [[nodiscard]] Status SplitAfter(std::int32_t column);

  // Coded columns (7230 on a numeric one).
  [[nodiscard]] Status SelectItem(std::int32_t column, std::int32_t item);
  [[nodiscard]] Status DeselectItem(std::int32_t column, std::int32_t item);
  [[nodiscard]] Status IsItemSelected(std::int32_t column, std::int32_t item, bool* out) const;

  // Numeric columns (7230 on a coded one). 7247 for a value index not below the value count.
  [[nodiscard]] Status AddBand(std::int32_t column, const BandRangeDouble& band);
  [[nodiscard]] Status GetBand(std::int32_t column, std::int32_t value, BandRangeDouble* out) const;
  [[nodiscard]] Status ReplaceBand(std::int32_t column, std::int32_t value, const BandRangeDouble& band);

 private:
  std::unique_ptr<GQueryViewDocImpl> impl_;
};
