#include "Wx/wxdialogs.h"

#include "Wx/wxprint.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include "Log/log.h"
#include "Wx/wxtext.h"

namespace {

wxWindow* Owner() {
  if (wxTheApp == nullptr) return nullptr;
  return wxTheApp->GetTopWindow();
}

std::string ToCp1252(const wxString& s) { return GWx_Utf8ToCp1252(std::string(s.utf8_str())); }

}  // namespace

Status GWxFileDialogs::ChooseFile(const GFileRequest& request, std::string* path, int* typeIndex) {
  wxString wildcard;
  for (const GFileType& t : request.types) {
    if (!wildcard.empty()) wildcard += "|";
    wildcard += GWx_ToWx(t.description) + "|" + GWx_ToWx(t.pattern);
  }
  if (wildcard.empty()) wildcard = "*";
  wxString folder = GWx_ToWx(request.folder);
  wxString name = GWx_ToWx(request.name);
  int type = request.typeIndex;
  // A dialog without a caption of its own is named after what it does, never left untitled.
  const wxString title = request.title.empty() ? wxString(request.open ? "Open" : "Save As") : GWx_ToWx(request.title);
  for (;;) {
    // The chooser makes no overwrite check of its own: the accept check asks its question.
    wxFileDialog dialog(Owner(), title, folder, name, wildcard,
                        request.open ? wxFD_OPEN : wxFD_SAVE);
    if (type >= 0 && type < static_cast<int>(request.types.size())) dialog.SetFilterIndex(type);
    if (dialog.ShowModal() != wxID_OK) return STATUS_CANCELLED;
    type = dialog.GetFilterIndex();
    std::string chosen = ToCp1252(dialog.GetPath());
    if (GLangm_AcceptChosenFile(request, &chosen, type)) {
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
  wxDirDialog dialog(Owner(), request.title.empty() ? wxString("Choose a Folder") : GWx_ToWx(request.title), GWx_ToWx(request.folder),
                     wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return STATUS_CANCELLED;
  *path = ToCp1252(dialog.GetPath());
  return STATUS_OK;
}

Status GWxFileDialogs::ChoosePrinter(const GPrintRequest& request, GPrintChoice* choice) {
  return GWx_RunPrintDialog(request, choice);
}
