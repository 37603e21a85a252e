// What the shell needs of a table's view model: the table behind it, the facts its menus and
// status panes show, and the few changes the shell makes (language, temporary flag, letting go
// of the table). The view model proper (its dimensions on axes, visible items, selections) is the
// document's GViewModel, which the table view attaches at its initial update (AttachView); until
// then GDocTableModel answers from the engine alone and has no current dimension.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Lang/lang.h"
#include "Log/status.h"
#include "Orbis/orbis.h"

class wxWindow;
class GViewModel;

class GShellViewModel {
 public:
  virtual ~GShellViewModel() = default;

  virtual TableHandle GetTableHandle() const = 0;
  // Takes the table the document opened; the model closes it when it goes (ReleaseTable).
  virtual void AttachTable(TableHandle handle) = 0;
  [[nodiscard]] virtual Status IsReadOnly(bool* out) const = 0;
  [[nodiscard]] virtual Status GetFileType(std::int32_t* out) const = 0;
  [[nodiscard]] virtual Status GetDimensionCount(std::int32_t* out) const = 0;
  [[nodiscard]] virtual Status GetTableTitle(std::string* out) const = 0;
  [[nodiscard]] virtual Status HasTimeSeriesDimension(bool* out) const = 0;
  // The temporary flag: the table is deleted when it is closed.
  virtual bool GetTableStateFlag() const = 0;
  virtual void SetTableStateFlag(bool temporary) = 0;
  // The view's language (0 without languages).
  [[nodiscard]] virtual Status GetCurrentLanguage(LanguageNumber* out) const = 0;
  [[nodiscard]] virtual Status HasLanguage(LanguageNumber language, bool* out) const = 0;
  // Switches to language when it differs and the table has it.
  [[nodiscard]] virtual Status SwitchLanguage(LanguageNumber language) = 0;
  // The current dimension (-1 none) and, for it, the counts the panes show.
  virtual std::int32_t GetCurrentDimension() const = 0;
  // The document's view model, attached to the table by the table view (null before).
  virtual GViewModel* Model() const = 0;
  // Attaches the view model to the table (made at the first call).
  [[nodiscard]] virtual Status AttachView() = 0;
  // The window that shows the table.
  virtual wxWindow* GetViewWindow() const = 0;
  virtual void SetViewWindow(wxWindow* window) = 0;
  // Lets go of the table's data before the table is closed.
  [[nodiscard]] virtual Status ReleaseTableData() = 0;
  // Closes the table (deleting a temporary one); 0 when none is open.
  [[nodiscard]] virtual Status ReleaseTable() = 0;
};

// The model over the engine alone.
std::unique_ptr<GShellViewModel> GMarvix_MakeDocTableModel();
