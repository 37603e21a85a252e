// The table-languages command without a window: the language dialog's state (the table's further
// languages, its first language, the missing-value mode and the extract definition's read-only
// option), the steps of choosing the first language and of OK, and what the command reads from and
// writes back to the table. The dialog itself (lngdlgwx.cpp) is a thin window over these.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Lang/lang.h"
#include "Log/status.h"

class GViewModel;
class GMarvixView;

inline constexpr int GCMD_TABLE_LANGUAGES = 31611;
inline constexpr int GLNGDLG_TEMPLATE = 7350;
inline constexpr TextId GLNGDLG_TEXT_CONFIRM_FIRST{7350};  // formatted with the language's name
inline constexpr TextId GLNGDLG_TEXT_TIE_FIELDS{7351};
inline constexpr TextId GLNGDLG_TEXT_REMOVE{7352};
inline constexpr int GLNGDLG_LANGUAGES = 12;  // language numbers 1 to 12

// Adds and removes the table's languages while the dialog runs, and remembers which it has.
class GLanguageEditor {
 public:
  virtual ~GLanguageEditor() = default;
  [[nodiscard]] virtual Status Add(LanguageNumber language) = 0;
  [[nodiscard]] virtual Status Remove(LanguageNumber language) = 0;
  [[nodiscard]] virtual Status Has(LanguageNumber language, bool* out) const = 0;
  [[nodiscard]] virtual Status AddFirst(LanguageNumber language) = 0;
};

// The editor over a view model: flags[language] is true while the table has the language.
class GTableLanguageEditor : public GLanguageEditor {
 public:
  explicit GTableLanguageEditor(GViewModel& vm) : vm_(vm) {}
  // The flags from the table, for every language of the language table.
  [[nodiscard]] Status Load();
  [[nodiscard]] Status Add(LanguageNumber language) override;
  [[nodiscard]] Status Remove(LanguageNumber language) override;
  [[nodiscard]] Status Has(LanguageNumber language, bool* out) const override;
  [[nodiscard]] Status AddFirst(LanguageNumber language) override { return Add(language); }
  bool Flag(LanguageNumber language) const;

 private:
  GViewModel& vm_;
  std::array<bool, GLNGDLG_LANGUAGES + 1> flags_{};
};

struct GLngLine {
  LanguageNumber language = 0;
  std::string name;
  bool selected = false;
};

struct GLngDialogState {
  // In.
  bool noData = false;
  bool extract = false;                // the build definition is an extract definition
  bool definitionChangeable = false;   // mode 1 is not offered
  LanguageNumber interfaceLanguage = 0;
  // In and out.
  bool readOnly = false;
  LanguageNumber firstLanguage = 0;
  std::int32_t mode = 0;               // 0 none, 1 missing values, 2 with the second flag
  // Out.
  bool fieldsAnswer = false;
  // What the controls show.
  std::array<bool, 3> modeEnabled{};   // by mode
  bool readOnlyEnabled = false;
  bool comboEnabled = false;           // with its label; the list's label the other way round
  std::vector<std::string> comboLines;
  bool listEnabled = false;
  std::vector<GLngLine> list;
};

// Arranges the controls for the state's inputs (mode 1 becomes 2 with a changeable definition).
[[nodiscard]] Status GLngdlg_Start(GLngDialogState* state, const GLanguageEditor& editor);
// A first language chosen by name from the combo box: asks whether the item fields follow it (Yes,
// No, Cancel) and then for a confirmation (OK, Cancel). *chosen is false after a Cancel, when the
// combo box's choice is to be removed.
[[nodiscard]] Status GLngdlg_ChooseFirstLanguage(GLngDialogState* state, GLanguageEditor& editor,
                                                 const std::string& name, bool* chosen);
// OK with the checked mode button (-1 none), the read-only box and the list's selection (one flag a
// line). Removing languages needs Yes to one question; after No *close is false and nothing changed.
[[nodiscard]] Status GLngdlg_Ok(GLngDialogState* state, GLanguageEditor& editor, std::int32_t checkedMode,
                                bool readOnly, const std::vector<bool>& selected, bool* close);

// What the command reads before the dialog and writes after it.
struct GLngCommand {
  bool noData = false;
  bool hasDefinition = false;
  bool extract = false;
  bool temporary = false;
  bool readOnly = false;
  std::int32_t enabled = 0, secondFlag = 0;  // the table's missing-value setting
  std::int32_t mode = 0;
  LanguageNumber firstLanguage = 0;
};
[[nodiscard]] Status GLngdlg_ReadTable(GViewModel& vm, bool temporary, GLngCommand* out);
// The dialog's answers back into the table (and its build definition); with fieldsAnswer the item
// fields other than code and time-series fields are tied to the first language.
[[nodiscard]] Status GLngdlg_WriteTable(GViewModel& vm, const GLngCommand& before, const GLngDialogState& after,
                                        const GTableLanguageEditor& editor);

// The command 31611 of a view; 2 when cancelled.
[[nodiscard]] Status GMarvix_TableLanguages(GMarvixView* view);
