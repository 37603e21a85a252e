// The query model: the record constraint of a build or extract definition.
//
// A query is an ordered list of groups; a group an ordered list of constraints, each restricting
// one field of the record: a coded constraint accepts a set of items of the field's code list, a
// numeric constraint a set of value bands. A record meets a group when it meets every constraint
// of the group, and the query when it meets at least one group.
//
// Ownership runs downwards: the query owns its groups, a group its constraints, a constraint its
// field constraint (Recnst/recnst.h). GQueryGroup and GQueryConstraint are handles: several may
// refer to one element, and destroying a handle never destroys its element. A handle whose element
// was removed (through it or through another handle, or with its query) is detached: it answers
// 7232 or 7233 instead of reaching a freed element.
//
// An element's index always equals its position; removing one renumbers those after it. Within a
// group no two constraints name the same field (names compared without regard to case).
//
// Walks take a visitor (QueryVisitor) and a stop flag: the walk clears the flag, visits in order
// and ends when Visit fails (its failure is returned) or sets the flag. A walk hands each element
// through one temporary handle that the visitor must not keep.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Log/status.h"
#include "Orbis/orbis.h"
#include "Recnst/recnst.h"
#include "band.h"
#include "callbk.h"

inline constexpr Status STATUS_QUERY_RESULT_NOT_NULL = 5027;
inline constexpr Status STATUS_QUERY_NOT_STRUCTURE_ONLY = 5634;
inline constexpr Status STATUS_QUERY_NO_RECORDS = 5636;
inline constexpr Status STATUS_QUERY_WRONG_KIND = 7230;
inline constexpr Status STATUS_QUERY_FIELD_TWICE = 7231;
inline constexpr Status STATUS_QUERY_GROUP_DETACHED = 7232;
inline constexpr Status STATUS_QUERY_CONSTRAINT_DETACHED = 7233;
inline constexpr Status STATUS_QUERY_NO_CONSTRAINT = 7234;

inline constexpr std::int32_t GQUERY_CODED = 0;
inline constexpr std::int32_t GQUERY_NUMERIC = 1;

template <class T>
using QueryVisitor = Callback<T>;

// The file type of an open table (0 ordinary, 1 structure-only). The engine does not store it
// apart: an extract, or a table of one dimension without cells (a dimension file), counts as
// structure-only.
[[nodiscard]] Status GQuery_GetFileType(TableHandle table, std::int32_t* type);

// One band of a numeric constraint as a band walk hands it out.
struct QueryBand {
  std::uint32_t key = 0;
  BandRangeDouble range;
};

class GQueryGroup;
class GQueryConstraint;
struct GQueryBody;
struct GQueryGroupBody;
struct GQueryEntry;

class GQuery {
 public:
  // An empty query; when its body cannot be made, 5001 is traced and every call answers 5000.
  GQuery();
  // Deletes every group and constraint; handles on them become detached.
  ~GQuery();
  GQuery(const GQuery&) = delete;
  GQuery& operator=(const GQuery&) = delete;

  // The query's tree, newly made and owned by the caller: each group's constraints joined
  // left-deep by AND, the groups joined left-deep by OR; every leaf is a copy. *out must be null
  // (5027); 7234 when no group holds a constraint (*out stays null).
  [[nodiscard]] Status BuildRecordConstraint(GRecordConstraint** out) const;
  [[nodiscard]] Status ForEachGroup(QueryVisitor<GQueryGroup>* visitor, bool* stop) const;
  // Empty groups included.
  [[nodiscard]] Status GetGroupCount(std::int32_t* out) const;

 private:
  friend class GQueryGroup;
  std::shared_ptr<GQueryBody> body_;
};

class GQueryGroup {
 public:
  GQueryGroup() = default;
  ~GQueryGroup() = default;

  // Appends a new empty group to the query and attaches this handle to it.
  [[nodiscard]] Status CreateInQuery(GQuery& query);
  // Takes the group out of its query and deletes it with its constraints; the handle is detached.
  [[nodiscard]] Status Remove();
  [[nodiscard]] Status ForEachConstraint(QueryVisitor<GQueryConstraint>* visitor, bool* stop) const;
  [[nodiscard]] Status GetConstraintCount(std::int32_t* out) const;
  [[nodiscard]] Status IsSameGroup(const GQueryGroup& other, bool* out) const;
  [[nodiscard]] Status GetIndex(std::int32_t* out) const;
  // This group's constraints joined left-deep by AND; *out null and count 0 for an empty group.
  [[nodiscard]] Status BuildRecordConstraint(GRecordConstraint** out, std::int32_t* count) const;
  bool IsAttached() const { return !group_.expired(); }

 private:
  friend class GQuery;
  friend class GQueryConstraint;
  std::weak_ptr<GQueryGroupBody> group_;
};

class GQueryConstraint {
 public:
  GQueryConstraint() = default;
  ~GQueryConstraint() = default;

  // A constraint made from the field's data file (a structure-only table file), preset to all it
  // holds: a coded extract or a code list gives a coded constraint with every item in use
  // selected; a numeric extract a numeric constraint with one closed band from its smallest to its
  // largest value that is not missing. 7231 when the group constrains the field already; 5634 a
  // file that is not structure-only; 5636 a numeric extract without records. A failure leaves the
  // group as it was.
  [[nodiscard]] Status CreateFromDataFile(const GQueryGroup& group, std::string_view fieldName,
                                          const std::string& dataFile);
  // A numeric constraint without data file and without bands.
  [[nodiscard]] Status CreateNumeric(const GQueryGroup& group, std::string_view fieldName);
  // Takes the constraint out of its group and deletes it; the handle is detached.
  [[nodiscard]] Status Remove();
  [[nodiscard]] Status GetKind(std::int32_t* out) const;
  // Coded: the selected items; numeric: the bands.
  [[nodiscard]] Status GetValueCount(std::int32_t* out) const;
  [[nodiscard]] Status GetFieldName(std::string* out) const;
  // path is written only when the constraint has a data file.
  [[nodiscard]] Status GetDataFile(bool* has, std::string* path) const;
  [[nodiscard]] Status GetGroup(GQueryGroup* group) const;
  [[nodiscard]] Status GetIndex(std::int32_t* out) const;
  [[nodiscard]] Status IsAttached(bool* out) const;
  [[nodiscard]] Status AttachTo(const GQueryConstraint& other);
  // Moves the constraint to the end of the target group; nothing for its own group; 7231 when
  // the target constrains the same field.
  [[nodiscard]] Status MoveToGroup(const GQueryGroup& target);
  // The field constraint, still owned by the query.
  [[nodiscard]] Status GetFieldConstraint(const GFieldConstraint** out) const;

  // Coded constraints (7230 on a numeric one); 5029 for an item at or past the bit count.
  [[nodiscard]] Status SelectItem(std::int32_t item);
  [[nodiscard]] Status DeselectItem(std::int32_t item);
  [[nodiscard]] Status IsItemSelected(std::int32_t item, bool* out) const;
  // Visits the selected items in ascending order.
  [[nodiscard]] Status ForEachSelectedItem(QueryVisitor<std::int32_t>* visitor, bool* stop) const;

  // Numeric constraints (7230 on a coded one).
  [[nodiscard]] Status AddBand(const BandRangeDouble& band, std::uint32_t* key);
  // 5831 when no band has the key.
  [[nodiscard]] Status SetBand(std::uint32_t key, const BandRangeDouble& band);
  [[nodiscard]] Status RemoveBand(std::uint32_t key);
  [[nodiscard]] Status ContainsValue(double value, bool* found) const;
  // Visits the bands in table order.
  [[nodiscard]] Status ForEachBand(QueryVisitor<QueryBand>* visitor, bool* stop) const;

 private:
  friend class GQueryGroup;
  Status Entry(std::shared_ptr<GQueryEntry>* out) const;
  Status Coded(GCodedFieldConstraint** out) const;
  Status Numeric(GNumericFieldConstraint** out) const;
  std::weak_ptr<GQueryEntry> entry_;
};
