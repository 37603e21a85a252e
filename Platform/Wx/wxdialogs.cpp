#include "Wx/wxdialogs.h"

#include "Wx/wxprint.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filedlgcustomize.h>
#include <wx/filename.h>
#include <wx/timer.h>

#include "Log/log.h"
#include "Wx/wxtext.h"

namespace {

wxWindow* Owner() {
  if (wxTheApp == nullptr) return nullptr;
  return wxTheApp->GetTopWindow();
}

// The request's check boxes in the chooser: shown with their states, enabled under the types
// that let them change, read back when the user pressed OK.
class CheckBoxHook : public wxFileDialogCustomizeHook {
 public:
  CheckBoxHook(std::vector<GFileCheckBox>* boxes, int type) : boxes_(boxes), type_(type) {}
  void SetDialog(const wxFileDialog* dialog) { dialog_ = dialog; }

  void AddCustomControls(wxFileDialogCustomize& customizer) override {
    shown_.clear();
    for (const GFileCheckBox& box : *boxes_) {
      wxFileDialogCheckBox* control = customizer.AddCheckBox(GWx_ToWx(box.label));
      control->SetValue(box.checked);
      shown_.push_back(control);
    }
    Enable(type_);
  }

  void UpdateCustomControls() override {
    if (dialog_ == nullptr) return;
    const int type = dialog_->GetCurrentlySelectedFilterIndex();
    if (type != wxNOT_FOUND) Enable(type);
  }

  void TransferDataFromCustomControls() override {
    for (std::size_t i = 0; i < shown_.size() && i < boxes_->size(); ++i) states_.push_back(shown_[i]->GetValue());
  }

  // The states read at OK into the request's boxes (those that could be changed under the type).
  void Store(int type) const {
    for (std::size_t i = 0; i < states_.size(); ++i) {
      GFileCheckBox& box = (*boxes_)[i];
      if (box.Changeable(type)) box.checked = states_[i];
    }
  }

 private:
  void Enable(int type) {
    for (std::size_t i = 0; i < shown_.size() && i < boxes_->size(); ++i) shown_[i]->Enable((*boxes_)[i].Changeable(type));
  }

  std::vector<GFileCheckBox>* boxes_;
  int type_;
  const wxFileDialog* dialog_ = nullptr;
  std::vector<wxFileDialogCheckBox*> shown_;
  std::vector<bool> states_;
};

// The folder of the last file or folder the user chose in any dialog of this run. A request that
// names no folder starts there, as the system's dialogs do on the desktop the program came from,
// instead of in the process's working folder.
wxString& LastFolder() {
  static wxString folder;
  return folder;
}

wxString StartFolder(const std::string& requested) {
  const wxString folder = GWx_PathToWx(requested);
  return folder.empty() ? LastFolder() : folder;
}

}  // namespace

Status GWxFileDialogs::ChooseFile(const GFileRequest& request, std::string* path, int* typeIndex) {
  wxString wildcard;
  for (const GFileType& t : request.types) {
    if (!wildcard.empty()) wildcard += "|";
    wildcard += GWx_ToWx(t.description) + "|" + GWx_ToWx(t.pattern);
  }
  if (wildcard.empty()) wildcard = "*";
  wxString folder = StartFolder(request.folder);
  wxString name = GWx_PathToWx(request.name);
  int type = request.typeIndex;
  // A dialog without a caption of its own is named after what it does, never left untitled.
  const wxString title = request.title.empty() ? wxString(request.open ? "Open" : "Save As") : GWx_ToWx(request.title);
  // The boxes as the user left them, also across a refused name; the request's are set at OK.
  std::vector<GFileCheckBox> boxes;
  if (request.checkBoxes != nullptr) boxes = *request.checkBoxes;
  for (;;) {
    // The chooser makes no overwrite check of its own: the accept check asks its question.
    CheckBoxHook hook(&boxes, type);  // outlives the dialog that calls it
    wxFileDialog dialog(Owner(), title, folder, name, wildcard,
                        request.open ? wxFD_OPEN : wxFD_SAVE);
    if (type >= 0 && type < static_cast<int>(request.types.size())) dialog.SetFilterIndex(type);
    if (!boxes.empty()) {
      hook.SetDialog(&dialog);
      dialog.SetCustomizeHook(hook);
    }
    // The chooser tells nobody when its type changes: the type is watched while it is shown, and
    // the name takes the extension of the type the user chose.
    wxTimer typeWatch;
    int watchedType = dialog.GetFilterIndex();
    if (request.extensionFollowsType && !request.open) {
      typeWatch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const int now = dialog.GetFilterIndex();
        if (now == watchedType || now == wxNOT_FOUND) return;
        watchedType = now;
        const std::string shown = GWx_PathFromWx(wxFileName(dialog.GetPath()).GetFullName());
        const std::string follows = GLangm_NameForType(request, shown, now);
        if (!shown.empty() && follows != shown) dialog.SetFilename(GWx_PathToWx(follows));
      });
      typeWatch.Start(200);
    }
    if (dialog.ShowModal() != wxID_OK) return STATUS_CANCELLED;
    typeWatch.Stop();
    type = dialog.GetFilterIndex();
    hook.Store(type);
    std::string chosen = GWx_PathFromWx(dialog.GetPath());
    if (GLangm_AcceptChosenFile(request, &chosen, type)) {
      LastFolder() = wxFileName(dialog.GetPath()).GetPath();
      if (request.checkBoxes != nullptr) *request.checkBoxes = boxes;
      *path = chosen;
      if (typeIndex != nullptr) *typeIndex = type;
      return STATUS_OK;
    }
    // Shown again where the user was, with the name as typed.
    const wxFileName refused(dialog.GetPath());
    folder = refused.GetPath();
    name = refused.GetFullName();
  }
}

Status GWxFileDialogs::ChooseFolder(const GFolderRequest& request, std::string* path) {
  wxDirDialog dialog(Owner(), request.title.empty() ? wxString("Choose a Folder") : GWx_ToWx(request.title),
                     StartFolder(request.folder), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return STATUS_CANCELLED;
  LastFolder() = dialog.GetPath();
  *path = GWx_PathFromWx(dialog.GetPath());
  return STATUS_OK;
}

Status GWxFileDialogs::ChoosePrinter(const GPrintRequest& request, GPrintChoice* choice) {
  return GWx_RunPrintDialog(request, choice);
}
