/*
 * Recodes one field of a source extract into a new field data file: each RecodeTable row names a
 * new code, and every record whose old item that row lists takes the row's new item.
 * GBld_RecodeTable runs RecodeFieldBuilder's Init, Prepare and Run in that order. Prepare sorts
 * the rows and their old codes (GBld_PrepareRecodeTable) so RecodeCodeStream can binary-search
 * them. CreateItems then gives each row its newItem, which the code stream hands out record by
 * record. Describe writes, for each source language, a heading and notes listing each new code
 * with its old codes, added to the source dimension's notes as plain text or into an HTML page,
 * and cut to fit.
 */
#include "Bld/recode.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "Fnutil/fnutil.h"
#include "Hdoc/hdoc.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbistable.h"

namespace {

// Returned by CreateItems when a row's new code is already among the codes added.
constexpr Status kDuplicateCode = 6007;
// Length that new codes are normalized to; text buffers for codes are one longer.
constexpr std::int32_t kCodeSize = 16;
// The longest notes a dimension keeps: its notes are one component of the table file.
constexpr std::size_t kPageRoom = 65000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Maps each record's old code to the new item of the first row that lists it. The source's codes
// are read a block at a time and mapped in place.
class RecodeCodeStream : public CountingCodeStream {
 public:
  // Must run before Build; table must be the same one GBld_PrepareRecodeTable sorted, since
  // FindRow binary-searches each row's oldCodes.
  void Prepare(TableHandle source, RecodeTable* table) {
    source_ = source;
    table_ = table;
  }
  // The row that lists the old code; 5000 when none does.
  Status FindRow(std::int32_t oldCode, std::size_t* row) const {
    // Rows are tried in their sorted order, so an old code listed by two rows goes to the first
    // one.
    for (std::size_t r = 0; r < table_->rows.size(); ++r) {
      const std::vector<std::int32_t>& old = table_->rows[r].oldCodes;
      if (std::binary_search(old.begin(), old.end(), oldCode)) {
        *row = r;
        return STATUS_OK;
      }
    }
    return GLOG_TRACE(STATUS_FAILURE);
  }

 protected:
  // Take(1) counts the record as read, so a later ReadCodes asks only for the records still
  // unread.
  Status ReadCode(std::int32_t* code, bool* found) override {
    std::uint8_t f = 0;
    std::int32_t old = 0;
    GLOG_CHECK(GOrbis_TryReadExtractCode(source_, &f, &old));
    *found = f != 0;
    if (!*found) return STATUS_OK;
    (void)records_.Take(1);
    GLOG_CHECK(Map(old, code));
    return STATUS_OK;
  }
  // Maps the block in place. Say lookup_ holds 5 entries and the block is [2, 7]: 2 maps through
  // lookup_, 7 is past it and breaks out, Map(7) searches the rows and grows lookup_ to 8, and the
  // loop goes on from the next code.
  Status ReadCodes(std::int32_t* codes, std::int32_t count, std::int32_t* read) override {
    *read = 0;
    const std::int32_t n = records_.Take(count);
    if (n <= 0) return STATUS_OK;
    GLOG_CHECK(GOrbis_ReadExtractCodes(source_, n, codes));
    for (std::int32_t i = 0; i < n;) {
      // The old codes seen before, mapped in one plain loop; a new one is looked up in the rows.
      const std::int32_t* const lookup = lookup_.data();
      const auto known = static_cast<std::uint32_t>(lookup_.size());
      for (; i < n; ++i) {
        // A negative old code becomes a large unsigned value, so it always leaves the fast loop
        // and goes through Map.
        const auto old = static_cast<std::uint32_t>(codes[i]);
        if (old >= known || lookup[old] < 0) break;
        codes[i] = lookup[old];
      }
      // Every code in the block was known, so nothing is left to map.
      if (i == n) break;
      *read = i;
      GLOG_CHECK(Map(codes[i], &codes[i]));
      ++i;
    }
    *read = n;
    return STATUS_OK;
  }
  Status RewindSource(bool* empty) override {
    std::uint8_t e = 0;
    GLOG_CHECK(GOrbis_RewindExtractCodes(source_, &e));
    *empty = e != 0;
    // Re-reads the record count so the block reads of the new pass cover the whole source again.
    GLOG_CHECK(records_.Restart(source_));
    return STATUS_OK;
  }

 private:
  // The new item of an old code. One lookup per distinct old code: the rows are searched once,
  // then remembered.
  Status Map(std::int32_t old, std::int32_t* code) {
    const auto at = static_cast<std::size_t>(old);
    // A cached entry of -1 means the code has not been looked up yet.
    if (old >= 0 && at < lookup_.size() && lookup_[at] >= 0) {
      *code = lookup_[at];
      return STATUS_OK;
    }
    std::size_t row = 0;
    GLOG_CHECK(FindRow(old, &row));
    *code = table_->rows[row].newItem;
    // Only old codes from 0 up to 2^20 - 1 are cached, which caps lookup_ at about a million
    // entries. Others are searched in the rows every time they occur.
    if (old >= 0 && old < (1 << 20)) {
      try {
        if (at >= lookup_.size()) lookup_.resize(at + 1, -1);
        lookup_[at] = *code;
      }
      GLOG_CATCH_ALL
    }
    return STATUS_OK;
  }

  TableHandle source_ = ORBIS_NO_TABLE;
  RecodeTable* table_ = nullptr;
  ExtractBlocks records_;
  std::vector<std::int32_t> lookup_;
};

class RecodeFieldBuilder : public RecodeBuilder {
 public:
  // Sorts the caller's table in place and drops rows with empty codes, so newItem and row order
  // seen afterwards follow the sorted rows.
  Status Prepare(TableHandle source, const std::string& definitionPath, RecodeTable* table) {
    source_ = source;
    definitionPath_ = definitionPath;
    table_ = table;
    codes_.Prepare(source, table);
    GLOG_CHECK(GBld_PrepareRecodeTable(table));
    return STATUS_OK;
  }
  Status Run(TableHandle source, const std::string& path, const std::string& fieldName, std::int32_t formatFlag) {
    return Build(source, &codes_, &numbers_, path, fieldName, formatFlag);
  }
  bool Truncated() const { return truncated_; }

 protected:
  // Adds one item per row in sorted row order and stores its index in row.newItem, which Map hands
  // out. A row whose code fails to normalize or add stops the loop.
  Status CreateItems(TableHandle newTable, std::int32_t* itemCount) override {
    *itemCount = 0;
    GLOG_CHECK(phases_.StartItemsPhase(static_cast<unsigned>(table_->rows.size())));
    Status st = STATUS_OK;
    try {
      std::map<std::string, std::int32_t> seen;
      for (std::size_t r = 0; r < table_->rows.size() && st == STATUS_OK; ++r) {
        st = phases_.ReportCountInPhase(static_cast<int>(r));
        if (st != STATUS_OK) break;
        RecodeRow& row = table_->rows[r];
        // seen holds the normalized codes already added; a row whose newCode text is among them
        // fails with kDuplicateCode.
        if (seen.count(row.newCode) != 0) {
          st = GLOG_TRACE(kDuplicateCode);
          break;
        }
        std::string code;
        st = GOrbis_NormalizeCode(row.newCode, &code, kCodeSize);
        std::int32_t item = 0;
        if (st == STATUS_OK) st = GOrbis_AddItem(newTable, 0, code, &item);
        if (st != STATUS_OK) break;
        seen.emplace(code, item);
        row.newItem = item;
        ++*itemCount;
      }
    } catch (...) {
      st = GLog_CaughtToStatus(__FILE__, __LINE__);
    }
    // The phase is always ended, even after a failure; the first failure is returned ahead of any
    // failure of EndPhase.
    const Status ended = phases_.EndPhase();
    if (st != STATUS_OK) return GLOG_TRACE(st);
    GLOG_CHECK(ended);
    return STATUS_OK;
  }

  // The definition file's base name goes into each heading. The callback is captureless so it can
  // pass as a plain function, reaching this builder through the Context pointer.
  Status Describe(TableHandle newTable) override {
    std::string base;
    GLOG_CHECK(GFnutil_GetBaseName(definitionPath_, &base));
    struct Context {
      RecodeFieldBuilder* self;
      TableHandle table;
      const std::string* base;
    } ctx{this, newTable, &base};
    bool stop = false;
    GLOG_CHECK(GOrbis_ForEachLanguage(
        source_,
        [](LanguageNumber language, void* user, bool* halt) -> Status {
          *halt = false;
          auto* c = static_cast<Context*>(user);
          return c->self->DescribeLanguage(language, c->table, *c->base);
        },
        &ctx, &stop));
    return STATUS_OK;
  }

 private:
  Status DescribeLanguage(LanguageNumber language, TableHandle newTable, const std::string& base) {
    std::string own;
    // Only checks whether the language has its own heading text; a failure here is expected, and
    // its log entry is cleared.
    const bool hasOwn = GLangm_FormatTextIn(GBLD_TEXT_RECODE_HEADING, language, &own, std::string(), base) == STATUS_OK;
    if (!hasOwn) (void)GLog_Clear();
    const LanguageNumber nameLanguage = GBld_HeadingNameLanguage(source_, language, hasOwn);
    std::string name;
    // Without its own heading, the dimension name comes from the interface language when the
    // source has it.
    GLOG_CHECK(GOrbis_GetDimensionName(source_, 0, nameLanguage, &name, kCodeSize + 1));
    std::string heading, columns;
    GLOG_CHECK(GBld_FormatTextIn(GBLD_TEXT_RECODE_HEADING, language, &heading, name, base));
    GLOG_CHECK(GBld_FormatTextIn(GBLD_TEXT_RECODE_COLUMNS, language, &columns));
    std::vector<std::string> lines;
    std::size_t length = heading.size() + columns.size();
    for (const RecodeRow& row : table_->rows) {
      // Rows stop being listed once the text passes GBLD_NOTES_MAX; GBld_DescribeRecode still cuts
      // the final text to fit.
      if (length > GBLD_NOTES_MAX) break;
      std::string code;
      GLOG_CHECK(GOrbis_GetItemCodeText(newTable, 0, language, row.newItem, &code, kCodeSize + 1));
      std::string line = code;
      // Pads the new code to 16 characters so the old codes line up as a column.
      if (line.size() < 16) line.append(16 - line.size(), ' ');
      line += ' ';
      for (std::size_t i = 0; i < row.oldCodes.size(); ++i) {
        if (length + line.size() > GBLD_NOTES_MAX) break;
        std::string old;
        GLOG_CHECK(GOrbis_GetItemCodeText(source_, 0, language, row.oldCodes[i], &old, kCodeSize + 1));
        line += old;
        line += i + 1 < row.oldCodes.size() ? ", " : "\r\n";
      }
      length += line.size();
      lines.push_back(std::move(line));
    }
    std::string notes;
    std::int32_t notesLength = 0;
    // A dimension without notes, or whose length cannot be read, gets no old notes; the log entry
    // is cleared.
    if (GOrbis_GetDimensionNotesLength(source_, 0, language, &notesLength) == STATUS_OK && notesLength > 0) {
      GLOG_CHECK(GOrbis_GetDimensionNotes(source_, 0, language, &notes, notesLength + 4));
    } else {
      (void)GLog_Clear();
    }
    std::string description;
    bool cut = false;
    GLOG_CHECK(GBld_DescribeRecode(heading, columns, lines, notes, &description, &cut));
    // Once any language's description is cut, Truncated reports true.
    if (cut) truncated_ = true;
    GLOG_CHECK(GOrbis_SetDimensionNotes(newTable, 0, language, description));
    GLOG_CHECK(GOrbis_SetDimensionDescription(newTable, 0, language, heading));
    GLOG_CHECK(GOrbis_SetTableTitle(newTable, language, heading));
    return STATUS_OK;
  }

  TableHandle source_ = ORBIS_NO_TABLE;
  std::string definitionPath_;
  RecodeTable* table_ = nullptr;
  bool truncated_ = false;
  RecodeCodeStream codes_;
  ExtractNumberStream numbers_;
};

}  // namespace

// Gives row indices in sort order. Codes starting with a digit are left-padded with spaces to the
// longest code's length, so shorter numbers sort first. For "10", "9", "A", the keys are "10", "
// 9", "A", and the order is 1, 0, 2.
std::vector<std::int32_t> GBld_RecodeSortOrder(const std::vector<std::string>& codes) {
  std::size_t longest = 0;
  for (const std::string& c : codes) longest = std::max(longest, c.size());
  struct Key {
    std::string text;
    std::int32_t row;
  };
  std::vector<Key> keys;
  keys.reserve(codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const std::string& c = codes[i];
    std::string text = (!c.empty() && IsDigit(c[0])) ? std::string(longest - c.size(), ' ') + c : c;
    keys.push_back({std::move(text), static_cast<std::int32_t>(i)});
  }
  // std::string compares its bytes as unsigned char.
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.text < b.text; });
  std::vector<std::int32_t> order;
  order.reserve(keys.size());
  for (const Key& k : keys) order.push_back(k.row);
  return order;
}

Status GBld_PrepareRecodeTable(RecodeTable* table) {
  if (table == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    // Rows are sorted before empty codes are removed; both orders give the same result because the
    // erase keeps the remaining order.
    if (table->rows.size() >= 2) {
      std::vector<std::string> codes;
      for (const RecodeRow& row : table->rows) codes.push_back(row.newCode);
      std::vector<RecodeRow> sorted;
      sorted.reserve(table->rows.size());
      for (const std::int32_t i : GBld_RecodeSortOrder(codes)) sorted.push_back(table->rows[static_cast<std::size_t>(i)]);
      table->rows = std::move(sorted);
    }
    std::erase_if(table->rows, [](const RecodeRow& row) { return row.newCode.empty(); });
    // FindRow's binary_search depends on each row's oldCodes being sorted.
    for (RecodeRow& row : table->rows) std::sort(row.oldCodes.begin(), row.oldCodes.end());
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Builds the new dimension's notes: heading, columns and row lines, followed by the source's old
// notes. Whenever anything is cut, *truncated is set.
Status GBld_DescribeRecode(const std::string& heading, const std::string& columns,
                           const std::vector<std::string>& lines, const std::string& notes, std::string* out,
                           bool* truncated) {
  if (out == nullptr || truncated == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *truncated = false;
  try {
    std::string d = heading + columns;
    for (const std::string& line : lines) d += line;
    // The recode text alone is too long: it is cut to GBLD_NOTES_MAX with "..." at the end, and
    // the old notes are dropped.
    if (d.size() > GBLD_NOTES_MAX) {
      d.resize(GBLD_NOTES_MAX - 3);
      d += "...";
      *truncated = true;
      *out = std::move(d);
      return STATUS_OK;
    }
    std::string n = notes;
    if (!n.empty() && d.size() + n.size() >= GBLD_NOTES_MAX) {
      // Room left for old notes after the text and "...". For example, if the maximum were 100 and
      // d held 90 characters, room would be 7, and the notes would become 7 characters plus "..."
      // for a total of 100.
      const std::size_t room = d.size() + 3 <= GBLD_NOTES_MAX ? GBLD_NOTES_MAX - 3 - d.size() : 0;
      n.resize(std::min(n.size(), room));
      n += "...";
      if (d.size() + n.size() > GBLD_NOTES_MAX) n.clear();
      *truncated = true;
    }
    // Notes that do not start with '<' are treated as plain text and appended.
    if (n.empty() || n[0] != '<') {
      *out = d + n;
      return STATUS_OK;
    }
    // HTML notes get the recode text merged in ahead of their body.
    GLOG_CHECK(GBld_MergeIntoHtmlNotes(d, &n));
    // The page's markup and entities come on top of the texts: a page that one component of the
    // table file could not hold leaves the old notes out.
    if (n.size() > kPageRoom) {
      *truncated = true;
      *out = std::move(d);
      return STATUS_OK;
    }
    *out = std::move(n);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Trims blanks at both ends, removes a leading tag up to its first '>', then scans back from the
// end for the last "</" and cuts the text there.
Status GBld_StripHtmlFrame(std::string* text) {
  if (text == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string& t = *text;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t b = 0, e = t.size();
  while (b < e && blank(t[b])) ++b;
  while (e > b && blank(t[e - 1])) --e;
  t = t.substr(b, e - b);
  if (!t.empty() && t[0] == '<') {
    const std::size_t close = t.find('>');
    if (close != std::string::npos) t.erase(0, close + 1);
  }
  for (std::size_t p = t.size() >= 2 ? t.size() - 2 : 0; p >= 1 && t.size() >= 2; --p) {
    if (t[p] == '<' && t[p + 1] == '/') {
      t.resize(p - 1);
      break;
    }
  }
  return STATUS_OK;
}

// Builds an HTML page whose body holds the plain text, with a line break after each piece,
// followed by the old notes' body as raw HTML. The page is written back into *notes.
Status GBld_MergeIntoHtmlNotes(const std::string& plain, std::string* notes) {
  if (notes == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    std::string old = *notes;
    GLOG_CHECK(GBld_StripHtmlFrame(&old));
    PtrHtmlHtml page;
    PtrHtmlBody body;
    PtrHtmlBr lineBreak;
    PtrHtmlText oldBody;
    GLOG_CHECK(GHdoc_New(page));
    GLOG_CHECK(GHdoc_New(body));
    GLOG_CHECK(GHdoc_New(lineBreak));
    GLOG_CHECK(GHdoc_New(oldBody));
    // One piece per carriage return; the line feed after it starts the next piece.
    for (std::size_t start = 0;;) {
      // Splits at each '\r'. A text ending in "\r\n" gives a final piece holding only the '\n'.
      const std::size_t cr = plain.find('\r', start);
      const std::string piece = plain.substr(start, cr == std::string::npos ? std::string::npos : cr - start);
      PtrHtmlText text;
      GLOG_CHECK(GHdoc_New(text));
      GLOG_CHECK(text.PointeeRef().SetText(piece));
      GLOG_CHECK(body.PointeeRef().AddChild(text));
      // The same line-break node is added after every piece.
      GLOG_CHECK(body.PointeeRef().AddChild(lineBreak));
      if (cr == std::string::npos) break;
      start = cr + 1;
    }
    GLOG_CHECK(oldBody.PointeeRef().SetHtml(old));
    GLOG_CHECK(body.PointeeRef().AddChild(oldBody));
    PtrHtmlElement bodyElement;
    GLOG_CHECK(bodyElement.Assign(body.RawPointee()));
    GLOG_CHECK(page.PointeeRef().AddChild(bodyElement));
    std::ostringstream stream;
    int dialect = DialectAny;
    // Writes the page with the first argument set to 1 and the last set to false; the dialect
    // starts as DialectAny.
    GLOG_CHECK(page.PointeeRef().Write(1, stream, &dialect, false));
    *notes = stream.str();
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GBld_RecodeTable(GJobStatusBase* job, TableHandle source, const std::string& definitionPath,
                        const std::string& outPath, const std::string& fieldName, std::int32_t formatFlag, int mode,
                        RecodeTable* table, bool* truncated) {
  if (table == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  ExtractInfo info;
  // The extract info itself is unused; a source whose info cannot be read stops the recode before
  // anything is created.
  GLOG_CHECK(GOrbis_GetExtractInfo(source, &info));
  RecodeFieldBuilder builder;
  GLOG_CHECK(builder.Init(job, mode));
  GLOG_CHECK(builder.Prepare(source, definitionPath, table));
  GLOG_CHECK(builder.Run(source, outPath, fieldName, formatFlag));
  // Reported only after a successful build; on failure *truncated is left unchanged.
  if (truncated != nullptr) *truncated = builder.Truncated();
  return STATUS_OK;
}

// Picks the language in which the source dimension's name goes into a heading. A language with its
// own heading uses its own name; otherwise the interface language is used when the source has it,
// else the given language.
LanguageNumber GBld_HeadingNameLanguage(TableHandle source, LanguageNumber language, bool hasOwnHeading) {
  if (hasOwnHeading) return language;
  LanguageNumber interface = 0;
  bool has = false;
  LanguageNumber out = language;
  // Any failure of these queries keeps the given language, and its log entry is cleared.
  if (GLangm_GetLanguage(&interface) == STATUS_OK && GOrbis_HasLanguage(source, interface, &has) == STATUS_OK && has)
    out = interface;
  (void)GLog_Clear();
  return out;
}
