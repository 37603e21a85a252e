/*
 * Implements the information providers, their factory and the cell information command of the
 * table view. GMarvix_CellInformation checks that every dimension shows an item, gets the built-in
 * GCellInfoDialog from the factory, feeds it through GMarvix_FeedCellInfo and destroys it.
 * GCellInfoDialog keeps only the dimension rows; its Run opens a GCellInfoDialogBox over those
 * rows, and InitStep copies them into label controls. A file-level pointer names the box that is
 * open, for Current and Dump. GCellInfoLibrary answers every call with the error text
 * CELLINFO_TEXT_NO_LIBRARY.
 */
#include "Derived/cellinfodlg.h"

#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/marvixview.h"
#include "Marvix/viewmodel.h"
#include "Prefs/prod.h"
#include "Wx/wxtext.h"

namespace {

// Row i uses controls kNames + i and kTexts + i, so ten rows take 7911 to 7920 for names and 7921
// to 7930 for texts.
constexpr int kTemplate = 7910;
constexpr int kNames = 7911;
constexpr int kTexts = 7921;

// Set when a box initialises and cleared when that same box is destroyed; null while no box is
// open.
GCellInfoDialogBox* g_current = nullptr;

}  // namespace

GCellInfoDialogBox::GCellInfoDialogBox(const CellInfoRows* rows, wxWindow* parent)
    : GDialog(DialogTemplateId{kTemplate}, parent), rows_(rows) {}

GCellInfoDialogBox* GCellInfoDialogBox::Current() { return g_current; }

std::string GCellInfoDialogBox::Dump() const {
  std::string out;
  // Walks all ten slots, not just the filled rows; a missing control leaves its side empty, e.g.
  // "row 3: |".
  for (int i = 0; i < CELLINFO_MAX_ROWS; ++i) {
    const wxWindow* name = FindWindow(kNames + i);
    const wxWindow* text = FindWindow(kTexts + i);
    out += "row " + std::to_string(i) + ": " + (name != nullptr ? GWx_Cp1252ToUtf8(GWx_FromWx(name->GetLabel())) : "") +
           "|" + (text != nullptr ? GWx_Cp1252ToUtf8(GWx_FromWx(text->GetLabel())) : "") + "\n";
  }
  return out;
}

Status GCellInfoDialogBox::InitStep(bool* focusSet) {
  g_current = this;
  // The handler clears g_current only when the box being destroyed is this one and it is still
  // current; Skip lets other handlers see the event.
  Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
    if (e.GetEventObject() == this && g_current == this) g_current = nullptr;
    e.Skip();
  });
  // Only names and texts are shown; the codes the rows hold are not put into any control.
  for (int i = 0; i < rows_->count; ++i) {
    const CellInfoRow& row = rows_->rows[static_cast<std::size_t>(i)];
    if (wxWindow* w = FindWindow(kNames + i)) w->SetLabel(GWx_ToWx(row.dimension));
    if (wxWindow* w = FindWindow(kTexts + i)) w->SetLabel(GWx_ToWx(row.text));
  }
  wxWindow* ok = FindWindow(wxID_OK);
  // A template without an OK button makes initialisation fail.
  if (ok == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  ok->SetFocus();
  // Layout before Fit so the box is sized to the labels just set.
  Layout();
  Fit();
  *focusSet = true;
  return STATUS_OK;
}

Status GCellInfoDialogBox::OkStep(bool* close) {
  *close = true;
  return STATUS_OK;
}

Status GCellInfoDialog::SetDimensionItem(const std::string& name, const std::string& code, const std::string& text) {
  // Only dimension items are kept; the other setters fall back to the base class and do nothing.
  GLOG_CHECK(rows_.Add(name, code, text));
  return STATUS_OK;
}

Status GCellInfoDialog::Run() {
  // The box lives on the stack for the whole modal run, and the rows it points to belong to this
  // provider, which outlives it.
  GCellInfoDialogBox box(&rows_, parent_);
  const Status st = box.Run();
  return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
}

Status GCellInfoLibrary::LoadCellInfoPlugin(const std::string& path) {
  return GLangm_TraceErrorText(CELLINFO_TEXT_NO_LIBRARY, path);
}

Status GCellInfoLibrary::Run() { return GLangm_TraceErrorText(CELLINFO_TEXT_NO_LIBRARY, ""); }

Status GCellInfoLibrary::SetUserData(const std::string&) { return GLangm_TraceErrorText(CELLINFO_TEXT_NO_LIBRARY, ""); }

Status GCifact_CreateCellInfoProvider(std::unique_ptr<CellInfoProvider>* out, bool builtInOnly, wxWindow* parent) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GProductSettings settings;
  // Settings are loaded even when builtInOnly, so a load failure ends the call in either case.
  GLOG_CHECK(settings.LoadCurrent());
  if (!builtInOnly) {
    std::string path;
    bool found = false;
    GLOG_CHECK(settings.GetCellInfo(&path, &found));
    // Without a CellInfo entry the factory falls through to the built-in dialog.
    if (found) {
      auto library = std::make_unique<GCellInfoLibrary>();
      GLOG_CHECK(library->LoadCellInfoPlugin(path));
      std::string data;
      GLOG_CHECK(settings.GetCellInfoUserData(&data));
      GLOG_CHECK(library->SetUserData(data));
      *out = std::move(library);
      return STATUS_OK;
    }
  }
  *out = std::make_unique<GCellInfoDialog>(parent);
  return STATUS_OK;
}

Status GMarvix_CellInformation(GMarvixView* view) {
  // A view without a view model, or one whose view model has no model, fails.
  GViewModel* vm = view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr;
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  bool applies = false;
  GLOG_CHECK(GMarvix_CellInfoApplies(vm, &applies));
  // When some dimension shows no item, the command ends successfully without opening anything.
  if (!applies) return STATUS_OK;
  std::unique_ptr<CellInfoProvider> provider;
  // builtInOnly is true here, so the CellInfo setting is never consulted by this command.
  GLOG_CHECK(GCifact_CreateCellInfoProvider(&provider, true, view->ViewWindow()));
  const Status st = GMarvix_FeedCellInfo(vm, provider.get());
  // The provider is destroyed before the status is returned, whatever the feed gave.
  provider.reset();
  return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
}
