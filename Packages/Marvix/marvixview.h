// The base of every window on an open table, and the command frame every view command runs in:
// BeginCommand refuses with a beep while another command of the same view runs (a long job pumps
// events, so a second command can arrive inside the first); the work gives one Status;
// EndCommand commits what the command changed to the table file (GMarvixDoc::CommitChanges),
// refreshes the view and reports that status once. Update handlers decide the
// base view's enable rules (Marvix/viewrules.h) and report a failing query once per run. The
// commands whose work belongs to one window kind or command group are registered with the base
// (Marvix/cmdtable.h) and bound on every view it makes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <wx/docview.h>

#include "Lang/lang.h"
#include "Log/status.h"
#include "Marvix/viewrules.h"

class GMarvixDoc;
class GShellViewModel;
class GViewModel;

// View kinds.
inline constexpr int GVIEW_TABLE = 0;
inline constexpr int GVIEW_DIMENSION = 1;
inline constexpr int GVIEW_CHART = 2;
inline constexpr int GVIEW_MAP = 3;
inline constexpr int GVIEW_SUMMARY = 4;
inline constexpr int GVIEW_QUERY = 5;

// Refresh flags of GMarvix_RefreshView.
inline constexpr int GREFRESH_TABLE = 1;
inline constexpr int GREFRESH_ITEMS = 2;
inline constexpr int GREFRESH_CHARTS = 4;
inline constexpr int GREFRESH_MAPS = 8;
inline constexpr int GREFRESH_ALL = 255;

// The commands on a table's items and their texts (import, paste, notes, the item fields shown, a
// dimension profile) that only the table and dimension windows carry out.
bool GMarvix_IsItemTextCommand(int commandId);
// The commands that only the table window carries out: move by keys, percent distribution,
// worksheet, cell information.
bool GMarvix_IsTableOnlyCommand(int commandId);
// Those and the item text commands: what a chart or map window greys.
bool GMarvix_IsTableWindowCommand(int commandId);

class GMarvixView : public wxView {
 public:
  GMarvixView();
  ~GMarvixView() override;

  bool OnCreate(wxDocument* doc, long flags) override;
  // The window's tab shows the document's title and, for a window beside the table, what it is.
  void OnChangeFilename() override;
  wxString WindowLabel() const;
  virtual std::string KindName() const { return {}; }
  bool OnClose(bool deleteWindow) override;
  void OnDraw(wxDC*) override {}
  void OnUpdate(wxView* sender, wxObject* hint) override;
  void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;

  // True when refused (a beep sounded).
  bool BeginCommand();
  [[nodiscard]] Status EndCommand(Status status);
  // The frame around one command's work.
  [[nodiscard]] Status RunCommand(const std::function<Status()>& work);
  [[nodiscard]] Status GetDragState(int* out) const;
  [[nodiscard]] Status SetDragState(int state);
  int CommandState() const { return commandState_; }

  // The view's kind (GVIEW_*); a view of no kind fails (traced).
  [[nodiscard]] Status GetViewKind(int* kind) const;
  // The kind each window kind answers; -1 for none.
  virtual int ViewKind() const { return -1; }
  // The table document's views get their first update once the table is open: the table view
  // answers (the others are made later, after the table).
  [[nodiscard]] virtual Status OnTableOpened() { return STATUS_OK; }
  // Dimension d of the table was deleted: true when this view showed it and must close; a view of
  // a later dimension follows it down one place.
  virtual bool FollowDeletedDimension(std::int32_t /*d*/) { return false; }
  // The field a find or sort of dimension d starts on: the dimension window's current field, the
  // label field elsewhere.
  [[nodiscard]] Status GetStartField(std::int32_t d, std::int32_t* field) const;
  [[nodiscard]] Status CloseViewsNotOfKind(int kind);
  // With the AutoTile preference on, tiles the windows once a derived view (items, chart, map)
  // has opened its window. 5000 for a view without frame.
  [[nodiscard]] Status AutoTileIfNotMaximized();
  [[nodiscard]] Status SetViewLanguage(LanguageNumber language);
  [[nodiscard]] Status SetLanguageIfPresent(LanguageNumber language);
  [[nodiscard]] Status ApplyLanguage();
  // The close check of the view's table (the table view's own answers later): a view whose
  // command runs may not close.
  [[nodiscard]] virtual Status QuerySaveTable(bool* mayClose);
  [[nodiscard]] virtual Status QueryClose(bool* mayClose);
  [[nodiscard]] virtual Status IsSourceFieldUsed(const std::string& field, bool* a, bool* b);

  GMarvixDoc* Document() const;
  GShellViewModel* ViewModel() const { return model_; }
  bool IsInitialised() const { return initialised_; }
  // The window that shows the view (the table window of a table view).
  virtual wxWindow* ViewWindow() const = 0;
  // The view's facts for the enable rules.
  [[nodiscard]] Status CollectFacts(GViewFacts* out) const;
  // The facts of the view model: selections, the current dimension and item.
  [[nodiscard]] Status CollectViewModelFacts(const GViewModel& vm, GViewFacts* out) const;
  // Decides the update of a command with a base rule (skips it otherwise).
  void OnUpdateCommand(wxUpdateUIEvent& event);
  // The base commands on the current dimension.
  [[nodiscard]] Status RunDimensionCommand(int commandId);
  // After a group expansion: every map of the view on the dimension shows the map around its own
  // area, whose item becomes current.
  [[nodiscard]] Status ApplyMapSelections(GViewModel* vm, std::int32_t dimension);
  // Next language, recalculate groups and the missing-cells option of the table.
  [[nodiscard]] Status RunTableCommand(int commandId);
  // The table's next language (a table without languages stays as it is).
  [[nodiscard]] virtual Status OnNextLanguage();
  // Calculates the table's group items inside a job; text 503 when done.
  [[nodiscard]] Status CalculateGroups();
  // Edit field and delete field (31416, 31415): only the dimension window has a current field.
  virtual bool FieldCommandEnabled(int /*commandId*/) const { return false; }
  // The table's stored view: 31329 stores the current view in it, 31330 rebuilds the view from it.
  [[nodiscard]] Status RunStoredView(int commandId);
  // Print setup (30222) belongs to the table view: every other kind greys it.
  virtual bool HasPrintSetup() const { return false; }
  // Commands a kind of view never offers, whatever the base rule says.
  virtual bool DisablesCommand(int /*commandId*/) const { return false; }
  // Repaints every window of the view's document.
  void RefreshDocumentWindows();

  std::string builderElement;
  std::string builderSourceField;

 protected:
  bool initialised_ = false;
  GShellViewModel* model_ = nullptr;
  int commandState_ = 0;
};

// Brings the windows of a view up to date after a change (flags above). 0.
Status GMarvix_RefreshView(wxWindow* viewWindow, int flags);
// The view model of the view that owns window; has false when it has none yet.
[[nodiscard]] Status GMarvix_GetViewModelOfWindow(wxWindow* window, GShellViewModel** out, bool* has);
// After dimension d of the document's table was deleted: closes every chart and map window and
// the dimension windows of d; the dimension windows of later dimensions follow their dimension
// down one place. Table and query windows stay.
[[nodiscard]] Status GMarvix_CloseViewsOfDimension(std::int32_t dimension, GMarvixDoc* doc);
// A dimension dragged out of the view onto a window that takes it away: in a table without data
// the current dimension is deleted, the build definition's field ties move down with the
// dimensions after it, and the windows that showed it close (above). A table with data keeps it.
[[nodiscard]] Status GMarvix_RemoveDraggedDimension(GMarvixView* view);
// Closes the dimension (item) windows of the document, before its table is replaced.
[[nodiscard]] Status GMarvix_CloseItemWindows(GMarvixDoc* doc);
// The view that owns window (its table window or its frame), or null.
GMarvixView* GMarvix_FindViewOfWindow(wxWindow* window);
