// The summary information dialog: the descriptive texts of a table file or an extract definition
// in one language (title, author, category, keywords, description) with the file's name and
// folder. It only carries texts: the caller fills it, runs it and writes back what the user
// changed. GTableInfoDialog (template 3509) serves tables and extract definitions;
// GElementInfoDialog (template 3507) the texts of one field, with the field's name shown as well.
#pragma once

#include <cstdint>
#include <string>

#include "Dialog/dialog.h"
#include "Lang/lang.h"
#include "Log/handles.h"
#include "Log/status.h"

class GBuildDefinition;
class GViewModel;

inline constexpr int GSUMINFO_TABLE_TEMPLATE = 3509;
inline constexpr int GSUMINFO_ELEMENT_TEMPLATE = 3507;
inline constexpr int GSUMINFO_ELEMENT_NAME = 2499;
inline constexpr int GSUMINFO_HELP = 3507;
inline constexpr int GSUMINFO_FILE_NAME = 2336;
inline constexpr int GSUMINFO_FOLDER = 2337;
inline constexpr int GSUMINFO_TITLE = 2335;
inline constexpr int GSUMINFO_AUTHOR = 2338;
inline constexpr int GSUMINFO_CATEGORY = 2341;
inline constexpr int GSUMINFO_KEYWORDS = 2339;
inline constexpr int GSUMINFO_DESCRIPTION = 2340;
inline constexpr TextId GSUMINFO_TEXT_CAPTION{893};
inline constexpr TextId GSUMINFO_TEXT_DISCARD{388};
inline constexpr TextId GSUMINFO_TEXT_TOO_MANY_KEYWORDS{1027};
inline constexpr TextId GSUMINFO_TEXT_KEYWORD_TOO_LONG{1028};

// The changed flags.
inline constexpr std::uint8_t GSUMINFO_CHANGED_AUTHOR = 0x80;
inline constexpr std::uint8_t GSUMINFO_CHANGED_CATEGORY = 0x40;
inline constexpr std::uint8_t GSUMINFO_CHANGED_KEYWORDS = 0x20;
inline constexpr std::uint8_t GSUMINFO_CHANGED_DESCRIPTION = 0x10;
inline constexpr std::uint8_t GSUMINFO_CHANGED_TITLE = 0x08;

// The check of a typed keyword list: split at every ',' (quotes are plain characters), each piece
// trimmed, empty pieces dropped. 1027 for more than maxCount pieces, 1028 for a piece longer than
// maxLength; otherwise 0 and the kept pieces joined, each followed by ',' when any piece (even an
// empty one) follows it in the typed list.
TextId GSummaryInfo_CheckKeywords(const std::string& typed, int maxLength, int maxCount, std::string* out);

class GSummaryInfoDialog : public GDialog {
 public:
  GSummaryInfoDialog(int templateId, wxWindow* parent, int helpId = GSUMINFO_HELP);
  ~GSummaryInfoDialog() override;

  // The one shown (null when none): the test channel reads its state.
  static GSummaryInfoDialog* Current();
  // The state of the dialog as lines of text "name: value".
  std::string Dump() const;

  void SetFileName(const std::string& path) { path_ = path; }
  void SetCaption(const std::string& caption) { caption_ = caption; }
  Status SetTextKind32(const std::string& title, int limit);
  Status SetTextKind1(const std::string& author, int limit);
  Status SetTextKind2(const std::string& category, int limit);
  Status SetLongText(const std::string& description, int limit);
  Status SetKeywords(const std::string& keywords, int longest, int most);
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

  Status GetTextKind1(std::string* text, bool* changed) const;
  Status GetTextKind2(std::string* text, bool* changed) const;
  Status GetKeywords(std::string* text, bool* changed) const;
  Status GetLongText(std::string* text, bool* changed) const;
  Status GetTextKind32(std::string* text, bool* changed) const;

 protected:
  [[nodiscard]] Status InitStep(bool* focusSet) override;
  [[nodiscard]] Status OkStep(bool* close) override;
  [[nodiscard]] Status CancelStep() override;
  // Further controls of a variant; nothing here.
  [[nodiscard]] virtual Status InitExtraFields() { return STATUS_OK; }

 private:
  bool KeepOpenOnCancel();
  int templateId_;
  bool bound_ = false;
  bool readOnly_ = true;
  std::string path_, caption_, author_, category_, keywords_, description_, title_;
  std::uint8_t changed_ = 0;
  int authorLimit_ = 255, categoryLimit_ = 255, keywordLength_ = 32, keywordCount_ = 32;
  int descriptionLimit_ = 32000, titleLimit_ = 255;
};

class GTableInfoDialog : public GSummaryInfoDialog {
 public:
  explicit GTableInfoDialog(wxWindow* parent, int helpId = GSUMINFO_HELP)
      : GSummaryInfoDialog(GSUMINFO_TABLE_TEMPLATE, parent, helpId) {}
};

// The texts of one field: as the table variant, with the field's name (text kind 8) shown, not
// editable, in control 2499.
class GElementInfoDialog : public GSummaryInfoDialog {
 public:
  explicit GElementInfoDialog(wxWindow* parent) : GSummaryInfoDialog(GSUMINFO_ELEMENT_TEMPLATE, parent) {}
  Status SetTextKind8(const std::string& text) {
    name_ = text;
    return STATUS_OK;
  }

 protected:
  [[nodiscard]] Status InitExtraFields() override;

 private:
  std::string name_;
};

// The texts of the summary dialog, filled by the caller: the file shown by name and folder, the
// title, category, author, keywords (joined with commas) and notes.
struct TableSummaryRecord {
  std::string path;
  std::string title;
  std::string category;
  std::string author;
  std::string keywords;
  std::string notes;
  int textLimit = 255;  // of the category and the author
  bool readOnly = true;
  int helpId = GSUMINFO_HELP;
  std::uint32_t changed = 0;  // after OK: the kinds (GLNGDAT_*) of the texts the user changed
};

// Shows the record's texts in the table summary dialog (template 3509, caption 893); after OK the
// texts the user changed are in the record and their kinds in its changed word. 0 for OK, 2 for
// Cancel.
[[nodiscard]] Status GMarvix_ShowTableSummaryDialog(wxWindow* parent, TableSummaryRecord* record);
// Writes the texts the record marks changed into the table in the language: title, author,
// category, keywords, notes; the first failure ends it.
[[nodiscard]] Status GMarvix_StoreTableSummary(TableHandle table, LanguageNumber language,
                                               const TableSummaryRecord& record);
// The summary of the table behind a view in the view's language: its title, author, category,
// keywords and notes, editable when the table can be changed; the texts the user changed are
// written back to the table. 0 also when the user cancelled.
[[nodiscard]] Status GMarvix_RunTableSummaryDialog(wxWindow* parent, GViewModel* model);

// The texts of one source field of a definition in the element dialog: its description (kind 32),
// label (2) and author (1) in the table language, its keywords (4), notes (16) and name (8), in
// the language chosen for the field (the table language, else the interface language). Read-only
// when the field's data file cannot be written (6242 when it is missing). The texts changed go
// into the field's texts; for an extract definition they are written into the field's data file
// too and the definition file is saved, for another definition it is marked modified. 0 also
// when the user cancelled or changed nothing.
[[nodiscard]] Status GMarvix_EditExtractFieldTexts(const std::string& fieldName, LanguageNumber tableLanguage,
                                                   LanguageNumber interfaceLanguage, GBuildDefinition* definition,
                                                   wxWindow* parent);
// The summary texts of the table's build definition (title, category, author, keywords,
// description) in the view's language when the texts hold it, else in their language-free row.
// Read-only for an extract definition whose file cannot be written. After OK the changed texts are
// stored, the definition is marked modified and an extract definition is saved at once. 7009
// without a build definition; 0 also when the user cancelled.
[[nodiscard]] Status GMarvix_EditDefinitionSummary(wxWindow* parent, GViewModel* model);
// GMarvix_EditExtractFieldTexts for the named field of the view's build definition, in the view's
// language and the interface language (7009 without a build definition).
[[nodiscard]] Status GMarvix_EditViewFieldTexts(wxWindow* parent, GViewModel* model, const std::string& fieldName);
// Writes the field's texts into its data file: for each language of the file, the field's title,
// author, category, keywords and notes in that language (or the texts' fallback language). A
// table locked by another holder is refused.
[[nodiscard]] Status GMarvix_StoreFieldTextsInDataFile(GBuildDefinition* definition, const std::string& fieldName);
