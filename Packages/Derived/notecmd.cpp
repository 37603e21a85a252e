// The note editor (template 3506) and the notes commands of the table view: the current
// dimension's notes (31204), the current item's notes (31205), and a double click on a label.
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Derived/notecmd.h"
#include "Derived/notes.h"
#include "Dialog/dialog.h"
#include "Help/help.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/marvixview.h"
#include "Marvix/viewmodel.h"
#include "Wx/wxtext.h"

namespace {

constexpr int kTemplate = 3506;
constexpr int kFirstHeading = 2485;
constexpr int kSecondHeading = 2335;
constexpr int kNote = 2340;
constexpr int kFirstLabel = 839;
constexpr int kSecondLabel = 840;
constexpr int kHelp = 1000;

// The note dialog now shown, read by Current(). InitStep sets it, and only that dialog's own
// destroy event clears it.
GNoteDialog* g_current = nullptr;

// Template 3506 with the help context of dimension notes or of item notes.
const GResid& NoteIds(int helpContext) {
  // One resource id per help context: index 1 for item notes, 0 for any other context. Each is
  // made on first use and never freed, so the returned reference stays valid for the whole run.
  static const GResid* ids[2] = {nullptr, nullptr};
  const int i = helpContext == NOTES_ITEM_HELP ? 1 : 0;
  if (ids[i] == nullptr) {
    auto* made = new GResid(DialogTemplateId{kTemplate});
    (void)made->SetHelpId(HelpContextId{helpContext});
    ids[i] = made;
  }
  return *ids[i];
}

}  // namespace

// The edit record must outlive the dialog, since OkStep writes the changed note into it.
GNoteDialog::GNoteDialog(GNoteEdit* edit, wxWindow* parent) : GDialog(NoteIds(edit->helpContext), parent), edit_(edit) {}

GNoteDialog* GNoteDialog::Current() { return g_current; }

// Key=value lines in UTF-8, each text passed through GWx_Cp1252ToUtf8. Without a note control the
// note is empty and modified is 0.
std::string GNoteDialog::Dump() const {
  auto* note = dynamic_cast<wxTextCtrl*>(FindWindow(kNote));
  std::string out = "caption=" + GWx_Cp1252ToUtf8(GWx_FromWx(GetTitle())) + "\n";
  out += "first=" + GWx_Cp1252ToUtf8(edit_->firstHeading) + "\n";
  out += "second=" + GWx_Cp1252ToUtf8(edit_->secondHeading) + "\n";
  out += "note=" + (note != nullptr ? GWx_Cp1252ToUtf8(GWx_FromWx(note->GetValue())) : std::string()) + "\n";
  out += "modified=" + std::string(note != nullptr && note->IsModified() ? "1" : "0") + "\n";
  return out;
}

Status GNoteDialog::InitStep(bool* focusSet) {
  auto* note = dynamic_cast<wxTextCtrl*>(FindWindow(kNote));
  // Fails before becoming current, so g_current never points at a dialog without its note control.
  if (note == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  g_current = this;
  // Dimension notes replace the template's two labels with texts 78 and 838; the item editor keeps
  // the template's labels.
  if (!edit_->keepLabels) {
    std::string first, second;
    GLOG_CHECK(GLangm_GetText(NOTES_TEXT_FIRST_LABEL, &first));
    GLOG_CHECK(GLangm_GetText(NOTES_TEXT_SECOND_LABEL, &second));
    if (wxWindow* w = FindWindow(kFirstLabel)) w->SetLabel(GWx_ToWx(first));
    if (wxWindow* w = FindWindow(kSecondLabel)) w->SetLabel(GWx_ToWx(second));
  }
  SetTitle(GWx_ToWx(edit_->caption));
  if (wxWindow* w = FindWindow(kFirstHeading)) w->SetLabel(GWx_ToWx(edit_->firstHeading));
  if (wxWindow* w = FindWindow(kSecondHeading)) w->SetLabel(GWx_ToWx(edit_->secondHeading));
  // ChangeValue sends no text event and DiscardEdits clears the modified flag. Filling in the note
  // therefore does not count as typing, and IsModified later reflects only the user's edits.
  note->ChangeValue(GWx_ToWx(edit_->note));
  GWx_LimitText(note, static_cast<unsigned long>(edit_->limit));
  note->DiscardEdits();
  modified_ = false;
  // Guards against binding the handlers a second time if InitStep runs again, which would make
  // Cancel ask twice.
  if (!bound_) {
    bound_ = true;
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) {
      const Status st = GHelp_ShowCurrent();
      if (st != STATUS_OK) (void)GLOG_TRACE(st);
    }, kHelp);
    // Cancel after typing asks first; No keeps the dialog open.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
      // Skip lets the default cancel go ahead; without it the dialog stays open.
      if (MayCancel()) e.Skip();
    }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
      if (MayCancel()) e.Skip();
    });
    Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
      // Destroy events of child windows are ignored, and a newer dialog that is already current is
      // left alone.
      if (e.GetEventObject() == this && g_current == this) g_current = nullptr;
      e.Skip();
    });
  }
  note->SetFocus();
  *focusSet = true;
  return STATUS_OK;
}

bool GNoteDialog::MayCancel() {
  auto* note = dynamic_cast<wxTextCtrl*>(FindWindow(kNote));
  if (note == nullptr || !note->IsModified()) return true;
  int answer = 0;
  // If the question fails, answer stays 0, which is not Yes, so the dialog stays open.
  const Status st = GLangm_Question(GLANGM_ASK_YES_NO, &answer, NOTES_TEXT_DISCARD);
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
  if (answer != GLANGM_ANSWER_YES) return false;
  modified_ = false;
  return true;
}

Status GNoteDialog::OkStep(bool* close) {
  auto* note = dynamic_cast<wxTextCtrl*>(FindWindow(kNote));
  if (note == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The note is copied only when it was typed in, so OK without changes leaves edit_->note as
  // prepared and nothing is stored.
  modified_ = note->IsModified();
  if (modified_) edit_->note = GWx_FromWx(note->GetValue());
  *close = true;
  return STATUS_OK;
}

Status GMarvix_EditNotes(GMarvixView* view, std::int32_t dimension, bool item) {
  GViewModel* vm = view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr;
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GNoteEdit edit;
  if (item) {
    bool has = false;
    GLOG_CHECK(GMarvix_PrepareItemNotes(vm, dimension, &edit, &has));
    // Without a current item the command does nothing and succeeds, without opening a dialog.
    if (!has) return STATUS_OK;
  } else {
    GLOG_CHECK(GMarvix_PrepareDimensionNotes(vm, dimension, &edit));
  }
  bool modified = false;
  {
    GNoteDialog dialog(&edit, view->ViewWindow());
    const Status st = dialog.Run();
    // Cancel or an error returns without storing anything.
    if (st != STATUS_OK) return st;
    modified = dialog.Modified();
  }
  if (modified) {
    // The store refuses a note longer than NOTES_MAX_LENGTH bytes; that error is returned and
    // nothing is stored.
    GLOG_CHECK(item ? GMarvix_StoreItemNotes(vm, dimension, edit.note) : GMarvix_StoreDimensionNotes(vm, dimension, edit.note));
    if (view->GetDocument() != nullptr) view->GetDocument()->UpdateAllViews(nullptr, nullptr);
  }
  // The view window is repainted even when nothing changed.
  if (view->ViewWindow() != nullptr) view->ViewWindow()->Refresh();
  return STATUS_OK;
}

void GMarvix_BindNoteCommands(GMarvixView* view) {
  // Looked up each time a command runs, not when it is bound. It gives -1 without a current
  // dimension, and the Prepare functions then fail with a traced failure.
  auto current = [view]() {
    GViewModel* vm = view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr;
    std::int32_t d = -1;
    bool has = false;
    if (vm == nullptr || vm->GetCurrentDimensionIfAny(&d, &has) != STATUS_OK || !has) d = -1;
    return d;
  };
  view->Bind(wxEVT_MENU, [view, current](wxCommandEvent&) {
    (void)view->RunCommand([view, current] { return GMarvix_EditNotes(view, current(), false); });
  }, GCMD_DIMENSION_NOTES);
  view->Bind(wxEVT_MENU, [view, current](wxCommandEvent&) {
    (void)view->RunCommand([view, current] { return GMarvix_EditNotes(view, current(), true); });
  }, GCMD_ITEM_NOTES);
  view->Bind(wxEVT_UPDATE_UI, [view](wxUpdateUIEvent& e) {
    e.Enable(GMarvix_DimensionNotesEnabled(view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr));
  }, GCMD_DIMENSION_NOTES);
  view->Bind(wxEVT_UPDATE_UI, [view](wxUpdateUIEvent& e) {
    e.Enable(GMarvix_ItemNotesEnabled(view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr));
  }, GCMD_ITEM_NOTES);
}
