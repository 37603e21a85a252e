/*
 * Keeps an ordered list of columns, each a handle on one constraint of an attached GQuery, in the
 * order its groups and their constraints are visited, so a group's constraints sit side by side.
 * Structural edits (insert, join, split) work on runs of adjacent columns that share a group, and
 * they change groups without reordering the list. Each column caches the texts its cells show and
 * is marked stale on any change; GetValueText rebuilds the cache on demand. Every call except
 * AttachQuery goes through Check or At, so it fails with STATUS_QVWDOC_NOT_ATTACHED until a query
 * is attached. Destroying the document destroys its columns, and with them their constraints.
 */
#include "Qvwdoc/qvwdoc.h"

#include <array>
#include <utility>
#include <vector>

#include "Bndtxt/bndtxt.h"
#include "Const/const.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbisu/orbisu.h"
#include "Query/query.h"

namespace {

// A visitor made of a function.
template <class T, class F>
class FnVisitor : public QueryVisitor<T> {
 public:
  explicit FnVisitor(F f) : f_(std::move(f)) {}
  // The function's status is the visit's status, and it may set *stop to end the walk.
  Status Visit(T* item, bool* stop) override { return f_(item, stop); }

 private:
  F f_;
};
// T is named at the call, as in MakeVisitor<QueryBand>(...); F is deduced from the lambda.
template <class T, class F>
FnVisitor<T, F> MakeVisitor(F f) {
  return FnVisitor<T, F>(std::move(f));
}

// One column: a handle on its constraint and the texts its cells show.
struct Column {
  Column() = default;
  // Copies are deleted so that one Column object alone answers for its constraint; the document
  // keeps each one behind a unique_ptr.
  Column(const Column&) = delete;
  Column& operator=(const Column&) = delete;
  // A column object that goes takes its constraint with it.
  ~Column() {
    // A destructor cannot return a status, so a failure is only traced.
    const Status st = Detach();
    if (st != STATUS_OK) GLOG_TRACE(st);
  }

  // Removes the constraint from its group, and the group from its query when it is then empty.
  Status Detach() {
    bool attached = false;
    GLOG_CHECK(handle.IsAttached(&attached));
    // A released or never-created handle has nothing to remove, which makes destroying such a
    // column harmless.
    if (!attached) return STATUS_OK;
    GQueryGroup group;
    // The group is taken while the handle is still attached, so that its remaining constraints can
    // be counted after the removal.
    GLOG_CHECK(handle.GetGroup(&group));
    coded = {};
    bandTexts.clear();
    GLOG_CHECK(handle.Remove());
    std::int32_t left = 0;
    GLOG_CHECK(group.GetConstraintCount(&left));
    if (left == 0) GLOG_CHECK(group.Remove());
    return STATUS_OK;
  }
  // Lets go of the constraint without removing it.
  void Release() { handle = GQueryConstraint(); }

  GQueryConstraint handle;
  // Set whenever the constraint or the key list changes; GetValueText rebuilds the texts while it
  // is set.
  bool stale = true;
  // Coded: the texts of the selected items by language slot.
  std::array<std::vector<std::string>, GLANG_SLOTS> coded;
  // The slot GetValueText falls back to when the asked language has no text; FillCodedTexts sets
  // it.
  unsigned defaultSlot = 1;
  // Numeric: the band keys in value order and their texts.
  std::vector<std::uint32_t> keys;
  std::vector<std::string> bandTexts;
};

Status GroupOf(const Column& c, GQueryGroup* out) {
  GLOG_CHECK(c.handle.GetGroup(out));
  return STATUS_OK;
}

// The band key list of a numeric column; a constraint without a band gets the band of the single
// value 0 first, so that every numeric column shows a value.
Status PrepareTexts(Column* c) {
  std::int32_t kind = 0;
  GLOG_CHECK(c->handle.GetKind(&kind));
  c->keys.clear();
  if (kind == GQUERY_NUMERIC) {
    std::int32_t count = 0;
    GLOG_CHECK(c->handle.GetValueCount(&count));
    // An empty numeric constraint gets the closed band from 0 to 0, so it has one value to show.
    if (count == 0) {
      BandRangeDouble zero;
      GLOG_CHECK(zero.SetBounds(BAND_CLOSED, 0.0, BAND_CLOSED, 0.0));
      std::uint32_t key = 0;
      GLOG_CHECK(c->handle.AddBand(zero, &key));
    }
    // Keys are collected in the order ForEachBand gives them; an allocation failure becomes a
    // status instead of escaping the callback.
    auto visitor = MakeVisitor<QueryBand>([c](QueryBand* band, bool*) -> Status {
      try {
        c->keys.push_back(band->key);
      }
      GLOG_CATCH_ALL
      return STATUS_OK;
    });
    bool stop = false;
    GLOG_CHECK(c->handle.ForEachBand(&visitor, &stop));
  }
  // Coded columns are marked stale too, though they keep no keys.
  c->stale = true;
  return STATUS_OK;
}

Status FindBand(const Column& c, std::uint32_t key, BandRangeDouble* out) {
  bool found = false;
  // A linear walk that stops at the first band whose key matches.
  auto visitor = MakeVisitor<QueryBand>([&](QueryBand* band, bool* stop) -> Status {
    if (band->key == key) {
      *out = band->range;
      found = true;
      *stop = true;
    }
    return STATUS_OK;
  });
  bool stop = false;
  GLOG_CHECK(c.handle.ForEachBand(&visitor, &stop));
  // A key with no band fails and leaves *out untouched.
  if (!found) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// The key of the band at a value position of a numeric column; another kind of column, or a
// position outside its bands, is an error.
Status BandKeyAt(const Column& c, std::int32_t value, std::uint32_t* key) {
  std::int32_t kind = 0;
  GLOG_CHECK(c.handle.GetKind(&kind));
  if (kind != GQUERY_NUMERIC) return GLOG_TRACE(STATUS_QUERY_WRONG_KIND);
  if (value < 0 || static_cast<std::size_t>(value) >= c.keys.size()) return GLOG_TRACE(STATUS_QVWDOC_BAD_VALUE);
  *key = c.keys[static_cast<std::size_t>(value)];
  return STATUS_OK;
}

Status RebuildNumeric(Column* c) {
  std::vector<std::string> texts;
  // The texts are built in a local and moved in only at the end, so a failure keeps the previous
  // bandTexts. Each key costs a fresh walk over the bands through FindBand.
  try {
    texts.reserve(c->keys.size());
    for (std::uint32_t key : c->keys) {
      BandRangeDouble band;
      GLOG_CHECK(FindBand(*c, key, &band));
      std::string text;
      GLOG_CHECK(GBndtxt_FormatBand(band, GBNDTXT_RELATIONAL, &text));
      texts.push_back(std::move(text));
    }
  }
  GLOG_CATCH_ALL
  c->bandTexts = std::move(texts);
  return STATUS_OK;
}

// The selected items' texts in every language of the data file.
Status FillCodedTexts(Column* c, TableHandle table) {
  std::array<std::vector<std::string>, GLANG_SLOTS> texts;
  // Maps the language to its slot and refills that slot with one text per selected item, in
  // ForEachSelectedItem's order.
  auto fillLanguage = [&](LanguageNumber language) -> Status {
    unsigned slot = 0;
    GLOG_CHECK(GLang_GetSlot(language, &slot));
    if (slot >= texts.size()) return GLOG_TRACE(STATUS_FAILURE);
    std::vector<std::string>& out = texts[slot];
    // The slot is cleared first, so a language visited twice does not double its texts.
    out.clear();
    auto items = MakeVisitor<std::int32_t>([&](std::int32_t* item, bool*) -> Status {
      std::string text;
      GLOG_CHECK(GConst_FormatItemText(table, *item, language, &text));
      try {
        out.push_back(std::move(text));
      }
      GLOG_CATCH_ALL
      return STATUS_OK;
    });
    bool stop = false;
    GLOG_CHECK(c->handle.ForEachSelectedItem(&items, &stop));
    return STATUS_OK;
  };
  // Adapts the lambda to the language callback and counts the visits, so that a file with no
  // languages can be told apart afterwards.
  class Languages : public Callback<LanguageNumber> {
   public:
    explicit Languages(const decltype(fillLanguage)& fill) : fill_(fill) {}
    Status Visit(LanguageNumber* language, bool*) override {
      ++count;
      return fill_(*language);
    }
    int count = 0;

   private:
    // Held by reference; fillLanguage is declared before languages in the same scope and outlives
    // it.
    const decltype(fillLanguage)& fill_;
  } languages(fillLanguage);
  bool stop = false;
  GLOG_CHECK(GOrbisu_ForEachLanguageCall(table, &languages, &stop));
  unsigned defaultSlot = 1;
  if (languages.count == 0) {
    // A data file without languages: its codes read the same in any language.
    GLOG_CHECK(fillLanguage(1));
  } else {
    LanguageNumber first = 1;
    // With languages present, the fallback becomes the slot of the file's first language.
    GLOG_CHECK(GOrbisu_GetFirstLanguage(table, &first));
    GLOG_CHECK(GLang_GetSlot(first, &defaultSlot));
  }
  // The cache is replaced only once every language has been filled.
  c->coded = std::move(texts);
  c->defaultSlot = defaultSlot;
  return STATUS_OK;
}

Status RebuildCoded(Column* c) {
  bool has = false;
  std::string path;
  GLOG_CHECK(c->handle.GetDataFile(&has, &path));
  // A column with no data file has no item texts to build.
  if (!has) return GLOG_TRACE(STATUS_FAILURE);
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &table));
  Status st = FillCodedTexts(c, table);
  // The table is closed even when filling failed; the fill's error takes precedence over the
  // close's.
  const Status closed = GOrbis_CloseTable(&table);
  if (st == STATUS_OK) st = closed;
  return st == STATUS_OK ? st : GLOG_TRACE(st);
}

}  // namespace

struct GQueryViewDocImpl {
  // Not owned; set once by AttachQuery.
  GQuery* query = nullptr;
  // Index is the document column. Columns are held by pointer, so the Column objects stay where
  // they are while the vector grows or shifts.
  std::vector<std::unique_ptr<Column>> columns;

  ~GQueryViewDocImpl() {
    // Last first, so that no column moves while the others go.
    while (!columns.empty()) columns.pop_back();
  }

  std::int32_t Count() const { return static_cast<std::int32_t>(columns.size()); }
  Status Check() const {
    if (query == nullptr) return GLOG_TRACE(STATUS_QVWDOC_NOT_ATTACHED);
    return STATUS_OK;
  }
  // The pointer stays valid only until the column is erased or replaced.
  Status At(std::int32_t column, Column** out) const {
    GLOG_CHECK(Check());
    if (column < 0 || column >= Count()) return GLOG_TRACE(STATUS_QVWDOC_BAD_COLUMN);
    *out = columns[static_cast<std::size_t>(column)].get();
    return STATUS_OK;
  }
  // No range check: callers pass indices already checked through At or Count.
  Status SameGroup(std::int32_t a, std::int32_t b, bool* out) const {
    GQueryGroup ga, gb;
    GLOG_CHECK(GroupOf(*columns[static_cast<std::size_t>(a)], &ga));
    GLOG_CHECK(GroupOf(*columns[static_cast<std::size_t>(b)], &gb));
    GLOG_CHECK(ga.IsSameGroup(gb, out));
    return STATUS_OK;
  }

  // A new column on a new constraint in group; a failure removes the constraint again.
  Status Create(const GQueryGroup& group, std::string_view name, const std::string& dataFile,
                std::unique_ptr<Column>* out) {
    std::unique_ptr<Column> c;
    try {
      c = std::make_unique<Column>();
    }
    GLOG_CATCH_ALL
    if (dataFile.empty()) {
      GLOG_CHECK(c->handle.CreateNumeric(group, name));
    } else {
      GLOG_CHECK(c->handle.CreateFromDataFile(group, name, dataFile));
    }
    // On failure, c goes out of scope and its destructor removes the new constraint.
    GLOG_CHECK(PrepareTexts(c.get()));
    *out = std::move(c);
    return STATUS_OK;
  }
  // at may be 0 .. Count(); later columns shift one to the right, and an allocation failure
  // becomes a status.
  Status Place(std::int32_t at, std::unique_ptr<Column> c) {
    try {
      columns.insert(columns.begin() + at, std::move(c));
    }
    GLOG_CATCH_ALL
    return STATUS_OK;
  }

  // Moves the run of columns that starts at start and belongs to start's group into target. A
  // field the target constrains already puts every moved constraint back and reports the conflict.
  Status MoveRun(std::int32_t start, const GQueryGroup& target, std::string* fieldName, bool* conflict) {
    *conflict = false;
    GQueryGroup from;
    // The run ends at the first column whose group differs from this one.
    GLOG_CHECK(GroupOf(*columns[static_cast<std::size_t>(start)], &from));
    std::vector<std::int32_t> moved;
    for (std::int32_t i = start; i < Count(); ++i) {
      Column& c = *columns[static_cast<std::size_t>(i)];
      GQueryGroup g;
      bool same = false;
      GLOG_CHECK(GroupOf(c, &g));
      GLOG_CHECK(g.IsSameGroup(from, &same));
      if (!same) break;
      const Status st = c.handle.MoveToGroup(target);
      // Constraints moved so far go back to from, the failing one was never moved, and the field's
      // name is returned for the warning.
      if (st == STATUS_QUERY_FIELD_TWICE) {
        // The expected error is cleared from the log, since it is reported through *conflict
        // rather than as a failure.
        GLOG_CHECK(GLog_Clear());
        GLOG_CHECK(c.handle.GetFieldName(fieldName));
        for (std::int32_t back : moved) GLOG_CHECK(columns[static_cast<std::size_t>(back)]->handle.MoveToGroup(from));
        *conflict = true;
        return STATUS_OK;
      }
      if (st != STATUS_OK) return GLOG_TRACE(st);
      try {
        // Recorded for the move back on a later conflict.
        moved.push_back(i);
      }
      GLOG_CATCH_ALL
    }
    // Example: columns 0 and 1 in group A, 2 and 3 in group B; MoveRun(2, A) moves 2 and 3, stops
    // at the end, finds B empty and removes it.
    std::int32_t left = 0;
    GLOG_CHECK(from.GetConstraintCount(&left));
    if (left == 0) GLOG_CHECK(from.Remove());
    return STATUS_OK;
  }
};

GQueryViewDoc::GQueryViewDoc() {
  try {
    // A failed allocation is only traced; impl_ stays null and every method then fails through
    // QVWDOC_IMPL.
    impl_ = std::make_unique<GQueryViewDocImpl>();
  } catch (...) {
    GLOG_TRACE(STATUS_NO_MEMORY);
  }
}

GQueryViewDoc::~GQueryViewDoc() = default;

#define QVWDOC_IMPL()                                    \
  do {                                                   \
    if (impl_ == nullptr) return GLOG_TRACE(STATUS_FAILURE); \
  } while (0)

Status GQueryViewDoc::AttachQuery(GQuery* query) {
  QVWDOC_IMPL();
  if (query == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // A document attaches to one query only; a second attach is refused.
  if (impl_->query != nullptr) return GLOG_TRACE(STATUS_QVWDOC_ATTACHED);
  // Set before the walk, so a failure partway leaves the query attached with the columns made so
  // far.
  impl_->query = query;
  GQueryViewDocImpl* impl = impl_.get();
  // One column per constraint, appended in visit order.
  auto constraints = MakeVisitor<GQueryConstraint>([impl](GQueryConstraint* constraint, bool*) -> Status {
    // A query with more constraints than GQVWDOC_MAX_COLUMNS fails the attach at the first one
    // over.
    if (impl->Count() >= GQVWDOC_MAX_COLUMNS) return GLOG_TRACE(STATUS_QVWDOC_FULL);
    std::unique_ptr<Column> c;
    try {
      c = std::make_unique<Column>();
    }
    GLOG_CATCH_ALL
    GLOG_CHECK(c->handle.AttachTo(*constraint));
    const Status st = PrepareTexts(c.get());
    if (st != STATUS_OK) {
      // The constraint is the query's own: a column that could not be made leaves it there.
      c->Release();
      return GLOG_TRACE(st);
    }
    const Status placed = impl->Place(impl->Count(), std::move(c));
    return placed == STATUS_OK ? placed : GLOG_TRACE(placed);
  });
  // The same constraint visitor is reused for every group.
  auto groups = MakeVisitor<GQueryGroup>([&constraints](GQueryGroup* group, bool*) -> Status {
    bool stop = false;
    GLOG_CHECK(group->ForEachConstraint(&constraints, &stop));
    return STATUS_OK;
  });
  bool stop = false;
  GLOG_CHECK(query->ForEachGroup(&groups, &stop));
  return STATUS_OK;
}

Status GQueryViewDoc::GetColumnCount(std::int32_t* out) const {
  QVWDOC_IMPL();
  GLOG_CHECK(impl_->Check());
  *out = impl_->Count();
  return STATUS_OK;
}

Status GQueryViewDoc::GetColumnKind(std::int32_t column, std::int32_t* out) const {
  QVWDOC_IMPL();
  Column* c = nullptr;
  GLOG_CHECK(impl_->At(column, &c));
  GLOG_CHECK(c->handle.GetKind(out));
  return STATUS_OK;
}

Status GQueryViewDoc::GetValueCount(std::int32_t column, std::int32_t* out) const {
  QVWDOC_IMPL();
  Column* c = nullptr;
  GLOG_CHECK(impl_->At(column, &c));
  GLOG_CHECK(c->handle.GetValueCount(out));
  return STATUS_OK;
}

Status GQueryViewDoc::GetConstraintFieldName(std::int32_t column, std::string* out) const {
  QVWDOC_IMPL();
  Column* c = nullptr;
  GLOG_CHECK(impl_->At(column, &c));
  GLOG_CHECK(c->handle.GetFieldName(out));
  return STATUS_OK;
}

Status GQueryViewDoc::GetDataFilePath(std::int32_t column, std::string* out) const {
  QVWDOC_IMPL();
  Column* c = nullptr;
  GLOG_CHECK(impl_->At(column, &c));
  bool has = false;
  GLOG_CHECK(c->handle.GetDataFile(&has, out));
  if (!has) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

Status GQueryViewDoc::GetValueText(std::int32_t column, std::int32_t value, LanguageNumber language,
                                   std::string* out) {
  QVWDOC_IMPL();
  Column* c = nullptr;
  GLOG_CHECK(impl_->At(column, &c));
  std::int32_t kind = 0, count = 0;
  GLOG_CHECK(c->handle.GetKind(&kind));
  GLOG_CHECK(c->handle.GetValueCount(&count));
  // The range comes from the constraint's live value count, not from the cached texts.
  if (value < 0 || value >= count) return GLOG_TRACE(STATUS_QVWDOC_BAD_VALUE);
  // Rebuilds happen lazily here, on the first read after a change.
  if (c->stale) {
    GLOG_CHECK(kind == GQUERY_NUMERIC ? RebuildNumeric(c) : RebuildCoded(c));
    c->stale = false;
  }
  const auto at = static_cast<std::size_t>(value);
  try {
    if (kind == GQUERY_NUMERIC) {
      *out = at < c->bandTexts.size() ? c->bandTexts[at] : std::string();
      return STATUS_OK;
    }
    unsigned slot = 0;
    // An unknown language, or a slot beyond the array, falls back to the default slot.
    if (GLang_GetSlot(language, &slot) != STATUS_OK || slot >= c->coded.size()) slot = c->defaultSlot;
    const std::vector<std::string>* texts = &c->coded[slot];
    // A missing or empty text in the chosen slot also falls back. Example: a slot with 2 texts
    // read at value 2 gives the default slot's text.
    if (at >= texts->size() || (*texts)[at].empty()) texts = &c->coded[c->defaultSlot];
    *out = at < texts->size() ? (*texts)[at] : std::string();
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GQueryViewDoc::EndsGroup(std::int32_t column, bool* out) const {
  QVWDOC_IMPL();
  Column* c = nullptr;
  GLOG_CHECK(impl_->At(column, &c));
  // The last column always ends its group.
  if (column + 1 >= impl_->Count()) {
    *out = true;
    return STATUS_OK;
  }
  bool same = false;
  GLOG_CHECK(impl_->SameGroup(column, column + 1, &same));
  *out = !same;
  return STATUS_OK;
}

Status GQueryViewDoc::InsertColumnAfter(std::int32_t column, std::string_view fieldName, const std::string& dataFile) {
  QVWDOC_IMPL();
  GLOG_CHECK(impl_->Check());
  if (impl_->Count() >= GQVWDOC_MAX_COLUMNS) return GLOG_TRACE(STATUS_QVWDOC_FULL);
  Column* c = nullptr;
  GLOG_CHECK(impl_->At(column, &c));
  // Only the last column of a group takes an insert, so the new column joins that group at its
  // end. Example: columns 0 and 1 in A, 2 in B: inserting after 1 works, inserting after 0 is
  // refused.
  if (column + 1 < impl_->Count()) {
    bool same = false;
    GLOG_CHECK(impl_->SameGroup(column, column + 1, &same));
    if (same) return GLOG_TRACE(STATUS_QVWDOC_SAME_GROUP);
  }
  GQueryGroup group;
  GLOG_CHECK(GroupOf(*c, &group));
  std::unique_ptr<Column> made;
  GLOG_CHECK(impl_->Create(group, fieldName, dataFile, &made));
  GLOG_CHECK(impl_->Place(column + 1, std::move(made)));
  return STATUS_OK;
}

Status GQueryViewDoc::AppendColumnInNewGroup(std::string_view fieldName, const std::string& dataFile) {
  QVWDOC_IMPL();
  GLOG_CHECK(impl_->Check());
  if (impl_->Count() >= GQVWDOC_MAX_COLUMNS) return GLOG_TRACE(STATUS_QVWDOC_FULL);
  GQueryGroup group;
  GLOG_CHECK(group.CreateInQuery(*impl_->query));
  std::unique_ptr<Column> made;
  GLOG_CHECK(impl_->Create(group, fieldName, dataFile, &made));
  GLOG_CHECK(impl_->Place(impl_->Count(), std::move(made)));
  return STATUS_OK;
}

Status GQueryViewDoc::ReplaceColumn(std::int32_t column, std::string_view fieldName, const std::string& dataFile) {
  QVWDOC_IMPL();
  Column* c = nullptr;
  GLOG_CHECK(impl_->At(column, &c));
  GQueryGroup group;
  GLOG_CHECK(GroupOf(*c, &group));
  std::unique_ptr<Column> made;
  // The new constraint is made in the same group before the old one goes, so the group is never
  // empty in between, and a failure here leaves the old column in place.
  GLOG_CHECK(impl_->Create(group, fieldName, dataFile, &made));
  GLOG_CHECK(c->Detach());
  // The assignment destroys the old Column object.
  impl_->columns[static_cast<std::size_t>(column)] = std::move(made);
  return STATUS_OK;
}

Status GQueryViewDoc::DeleteColumn(std::int32_t column) {
  QVWDOC_IMPL();
  Column* c = nullptr;
  GLOG_CHECK(impl_->At(column, &c));
  // Detached before the erase, so a failed detach keeps the column in the list; a group left empty
  // is removed with it.
  GLOG_CHECK(c->Detach());
  impl_->columns.erase(impl_->columns.begin() + column);
  return STATUS_OK;
}

Status GQueryViewDoc::JoinWithNext(std::int32_t column, std::string* fieldName, bool* conflict) {
  QVWDOC_IMPL();
  // Cleared first, so any failure below reports no conflict.
  if (fieldName == nullptr || conflict == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *conflict = false;
  Column* c = nullptr;
  GLOG_CHECK(impl_->At(column, &c));
  if (column + 1 >= impl_->Count()) return GLOG_TRACE(STATUS_QVWDOC_LAST_COLUMN);
  bool same = false;
  GLOG_CHECK(impl_->SameGroup(column, column + 1, &same));
  if (same) return GLOG_TRACE(STATUS_QVWDOC_SAME_GROUP);
  GQueryGroup target;
  GLOG_CHECK(GroupOf(*c, &target));
  // The next group's whole run moves into this column's group. On a conflict nothing is moved and
  // *fieldName names the field.
  GLOG_CHECK(impl_->MoveRun(column + 1, target, fieldName, conflict));
  return STATUS_OK;
}

Status GQueryViewDoc::SplitAfter(std::int32_t column) {
  QVWDOC_IMPL();
  Column* c = nullptr;
  GLOG_CHECK(impl_->At(column, &c));
  if (column + 1 >= impl_->Count()) return GLOG_TRACE(STATUS_QVWDOC_LAST_COLUMN);
  bool same = false;
  GLOG_CHECK(impl_->SameGroup(column, column + 1, &same));
  if (!same) return GLOG_TRACE(STATUS_QVWDOC_OTHER_GROUP);
  GQueryGroup group;
  GLOG_CHECK(group.CreateInQuery(*impl_->query));
  std::string name;
  bool conflict = false;
  // The run after column moves into the new, empty group; a conflict here counts as a failure.
  Status st = impl_->MoveRun(column + 1, group, &name, &conflict);
  if (st == STATUS_OK && conflict) st = STATUS_FAILURE;
  if (st != STATUS_OK) {
    // The new group is removed on any failure; a failed removal is only traced, and the first
    // error is returned.
    const Status removed = group.Remove();
    if (removed != STATUS_OK) GLOG_TRACE(removed);
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GQueryViewDoc::SelectItem(std::int32_t column, std::int32_t item) {
  QVWDOC_IMPL();
  Column* c = nullptr;
  GLOG_CHECK(impl_->At(column, &c));
  GLOG_CHECK(c->handle.SelectItem(item));
  // Marked stale so that the coded texts pick up the new selection.
  c->stale = true;
  return STATUS_OK;
}

Status GQueryViewDoc::DeselectItem(std::int32_t column, std::int32_t item) {
  QVWDOC_IMPL();
  Column* c = nullptr;
  GLOG_CHECK(impl_->At(column, &c));
  GLOG_CHECK(c->handle.DeselectItem(item));
  c->stale = true;
  return STATUS_OK;
}

Status GQueryViewDoc::IsItemSelected(std::int32_t column, std::int32_t item, bool* out) const {
  QVWDOC_IMPL();
  Column* c = nullptr;
  GLOG_CHECK(impl_->At(column, &c));
  GLOG_CHECK(c->handle.IsItemSelected(item, out));
  return STATUS_OK;
}

Status GQueryViewDoc::AddBand(std::int32_t column, const BandRangeDouble& band) {
  QVWDOC_IMPL();
  Column* c = nullptr;
  GLOG_CHECK(impl_->At(column, &c));
  try {
    // Reserving first means the push_back after AddBand cannot throw, so the key list stays in
    // step with the constraint's bands.
    c->keys.reserve(c->keys.size() + 1);
  }
  GLOG_CATCH_ALL
  std::uint32_t key = 0;
  GLOG_CHECK(c->handle.AddBand(band, &key));
  // The new band takes the last value position.
  c->keys.push_back(key);
  c->stale = true;
  return STATUS_OK;
}

Status GQueryViewDoc::GetBand(std::int32_t column, std::int32_t value, BandRangeDouble* out) const {
  QVWDOC_IMPL();
  Column* c = nullptr;
  GLOG_CHECK(impl_->At(column, &c));
  std::uint32_t key = 0;
  // Value position to key, then key to band range.
  GLOG_CHECK(BandKeyAt(*c, value, &key));
  GLOG_CHECK(FindBand(*c, key, out));
  return STATUS_OK;
}

Status GQueryViewDoc::ReplaceBand(std::int32_t column, std::int32_t value, const BandRangeDouble& band) {
  QVWDOC_IMPL();
  Column* c = nullptr;
  GLOG_CHECK(impl_->At(column, &c));
  std::uint32_t key = 0;
  GLOG_CHECK(BandKeyAt(*c, value, &key));
  // The band keeps its key, so its position stays; a failure leaves the old band in place.
  GLOG_CHECK(c->handle.SetBand(key, band));
  // The band's text changes with it, so the cache is rebuilt on the next read.
  c->stale = true;
  return STATUS_OK;
}
