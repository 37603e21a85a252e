// The profile dialogs: naming a profile (template 6230), the profile list of a profile file
// (6220), and the definition of a profile made from a code list (6490); the windows' answers to
// the profile commands (Files/profiles.h) and the commands themselves.
#include "Files/profiledlg.h"

#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "Dprofl/dprofl.h"
#include "Help/help.h"
#include "Kview/kview.h"
#include "Langm/dlgseam.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/marvixview.h"
#include "Marvix/viewmodel.h"
#include "Nfile/nfile.h"
#include "Wx/wxtext.h"

namespace {

constexpr int kNameTemplate = 6230;
constexpr int kNameLabel = 6231, kNameEdit = 6232, kDescriptionEdit = 6233, kNameHelp = 6234;
constexpr int kListTemplate = 6220;
constexpr int kListLabel = 6221, kList = 6222, kChooseSelect = 6220, kChooseShow = 6223, kDelete = 6224, kListHelp = 6225;
constexpr TextId kTextDeleteQuestion{6220};
constexpr TextId kTextDeleteCaption{6221};
constexpr TextId kTextFileDeleted{6222};
constexpr int kDefineTemplate = 6490;
constexpr int kBrowse = 6490, kDefineHelp = 6491, kDefineName = 6492, kDefineDescription = 6493, kDefineFile = 6494,
              kDefineSource = 6495;

// Points to the profile dialog now running, or is null. Each dialog sets it in InitStep;
// GMarvix_CurrentProfileDialog reads it.
wxDialog* g_current = nullptr;

void BindHelp(wxDialog* dialog, int id) {
  dialog->Bind(wxEVT_BUTTON, [](wxCommandEvent&) {
    const Status st = GHelp_ShowCurrent();
    if (st != STATUS_OK) (void)GLOG_TRACE(st);
  }, id);
}

// The pointer is cleared only by this dialog's own destroy event, and only while it still names
// this dialog, so a dialog opened later is not cleared. Skip lets other destroy handlers run.
void TrackCurrent(wxDialog* dialog) {
  g_current = dialog;
  dialog->Bind(wxEVT_DESTROY, [dialog](wxWindowDestroyEvent& e) {
    if (e.GetEventObject() == dialog && g_current == dialog) g_current = nullptr;
    e.Skip();
  });
}

// Returns the edit's text, or an empty string when the template has no such edit.
std::string TextOf(wxWindow* dialog, int id) {
  auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
  return edit != nullptr ? GWx_FromWx(edit->GetValue()) : std::string();
}

// Naming a profile: the name (16 characters, OK only while it holds text) and a description.
class GDprofsDialog : public GDialog {
 public:
  // The results go back through the caller's pointers, which also give the starting text, so they
  // must outlive the dialog.
  GDprofsDialog(const std::string& dimension, std::string* name, std::string* description, wxWindow* parent)
      : GDialog(DialogTemplateId{kNameTemplate}, parent), dimension_(dimension), name_(name),
        description_(description) {}

 protected:
  Status InitStep(bool* focusSet) override {
    TrackCurrent(this);
    // The dimension's name is appended to the label's template text.
    if (wxWindow* label = FindWindow(kNameLabel)) label->SetLabel(label->GetLabel() + GWx_ToWx(dimension_));
    auto* name = dynamic_cast<wxTextCtrl*>(FindWindow(kNameEdit));
    auto* description = dynamic_cast<wxTextCtrl*>(FindWindow(kDescriptionEdit));
    if (name == nullptr || description == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    name->SetMaxLength(GDPROF_MAX_NAME);
    description->SetMaxLength(GDPROF_MAX_DESCRIPTION);
    name->ChangeValue(GWx_ToWx(*name_));
    description->ChangeValue(GWx_ToWx(*description_));
    // OK is enabled only while the name holds text. The rule runs on each change of the name and
    // once for the starting text.
    auto rule = [this, name] {
      if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(!name->GetValue().empty());
    };
    name->Bind(wxEVT_TEXT, [rule](wxCommandEvent&) { rule(); });
    rule();
    BindHelp(this, kNameHelp);
    name->SetFocus();
    *focusSet = true;
    return STATUS_OK;
  }
  Status OkStep(bool* close) override {
    *name_ = TextOf(this, kNameEdit);
    *description_ = TextOf(this, kDescriptionEdit);
    *close = !name_->empty();
    return STATUS_OK;
  }

 private:
  std::string dimension_;
  std::string* name_;
  std::string* description_;
};

// The profiles of a profile file: several are chosen (mode 1 selects, mode 0 shows only), one
// is deleted; deleting the last deletes the file and ends the dialog as cancelled.
class GDproflDialog : public GDialog {
 public:
  // file_ must stay open while the dialog runs. writable_ decides whether Delete can ever be
  // enabled.
  GDproflDialog(GDimProfileFile* file, LanguageNumber language, bool writable, wxWindow* parent)
      : GDialog(DialogTemplateId{kListTemplate}, parent), file_(file), language_(language), writable_(writable) {}
  // These are results: GDprofl_RunProfileDialog reads mode, the chosen profile names and
  // fileDeleted after Run.
  int mode = 0;
  std::vector<std::string> chosen;
  bool fileDeleted = false;

 protected:
  Status InitStep(bool* focusSet) override {
    TrackCurrent(this);
    list_ = dynamic_cast<wxListBox*>(FindWindow(kList));
    if (list_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    std::string dimension;
    if (file_->ReadDimensionName(&dimension) == STATUS_OK) {
      if (wxWindow* label = FindWindow(kListLabel)) {
        // The label keeps the first 15 characters of its template text, and the dimension's name
        // is put after them.
        const std::string text = GWx_FromWx(label->GetLabel()).substr(0, 15);
        label->SetLabel(GWx_ToWx(text + dimension));
      }
    }
    // The enumeration callback is a plain function with a void* context and cannot capture, so the
    // dialog travels in Fill and is cast back inside the callback.
    struct Fill {
      GDproflDialog* self;
    } fill{this};
    bool stop = false;
    const Status st = file_->ForEachProfile([](const std::string& section, void* context, bool*) {
      auto* self = static_cast<Fill*>(context)->self;
      std::string description;
      (void)self->file_->GetProfileDescription(section, &description, self->language_);
      // Each line is the section name, a tab, then the description. Choose and Delete take the
      // name back as the text before the first tab. A description that cannot be read leaves the
      // line as the name and a tab.
      self->list_->Append(GWx_ToWx(section + "\t" + description));
      return STATUS_OK;
    }, &fill, &stop);
    // A failed enumeration is only logged, and the dialog opens with whatever was listed.
    if (st != STATUS_OK) (void)GLOG_TRACE(st);
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    // A double click chooses with mode 0, like the show button.
    list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { Choose(0); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Choose(1); }, kChooseSelect);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Choose(0); }, kChooseShow);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Delete(); }, kDelete);
    BindHelp(this, kListHelp);
    UpdateButtons();
    *focusSet = false;
    return STATUS_OK;
  }
  // OK, for example Enter, does not close by itself. It acts as the show button and ends the
  // dialog only when something is selected.
  Status OkStep(bool* close) override {
    *close = false;
    Choose(0);
    return STATUS_OK;
  }

 private:
  // Select and show need at least one selected line; Delete needs exactly one and a writable file.
  void UpdateButtons() {
    wxArrayInt selected;
    const int n = list_->GetSelections(selected);
    if (wxWindow* w = FindWindow(kChooseSelect)) w->Enable(n >= 1);
    if (wxWindow* w = FindWindow(kChooseShow)) w->Enable(n >= 1);
    if (wxWindow* w = FindWindow(kDelete)) w->Enable(n == 1 && writable_);
  }
  // With nothing selected Choose does nothing and the dialog stays open. Otherwise it records the
  // mode and the names in list order. For example, "Export\tYearly" gives "Export", and a line
  // without a tab gives the whole line.
  void Choose(int m) {
    wxArrayInt selected;
    list_->GetSelections(selected);
    if (selected.empty()) return;
    mode = m;
    chosen.clear();
    for (const int i : selected) {
      const std::string line = GWx_FromWx(list_->GetString(static_cast<unsigned>(i)));
      chosen.push_back(line.substr(0, line.find('\t')));
    }
    EndWithStatus(STATUS_OK);
  }
  void Delete() {
    wxArrayInt selected;
    if (list_->GetSelections(selected) != 1) return;
    const std::string line = GWx_FromWx(list_->GetString(static_cast<unsigned>(selected[0])));
    const std::size_t tab = line.find('\t');
    // Unlike Choose, Delete refuses a line without a tab and logs the refusal.
    if (tab == std::string::npos) {
      (void)GLOG_TRACE(STATUS_FAILURE);
      return;
    }
    const std::string name = line.substr(0, tab);
    int answer = GLANGM_ANSWER_NO;
    // The profile is removed only on an explicit Yes. A question that fails counts as No.
    if (GLangm_Question(GLANGM_ASK_YES_NO, &answer, kTextDeleteQuestion, name) != STATUS_OK ||
        answer != GLANGM_ANSWER_YES)
      return;
    // The profile is removed from the file before the line leaves the list, so a failed removal
    // leaves the list matching the file.
    const Status st = file_->RemoveProfile(name);
    if (st != STATUS_OK) {
      (void)GLOG_TRACE(st);
      return;
    }
    list_->Delete(static_cast<unsigned>(selected[0]));
    UpdateButtons();
    if (list_->GetCount() == 0) {
      // A profile file without profiles does not stay on disk.
      std::string path;
      (void)file_->GetPath(&path);
      (void)file_->Close();
      (void)GNfile_Delete(path);
      // fileDeleted tells the caller that the file is already closed and gone, so it must not
      // close it again.
      fileDeleted = true;
      (void)GLangm_MessageBox(0, kTextFileDeleted);
      EndWithStatus(STATUS_CANCELLED);
    }
  }

  GDimProfileFile* file_;
  LanguageNumber language_;
  bool writable_;
  wxListBox* list_ = nullptr;
};

// The definition of a profile made from a code list.
class GDprofmDialog : public GDialog {
 public:
  // profile_ and source_ belong to the caller. source_ gives the source edit's starting text and
  // receives its final text at OK.
  GDprofmDialog(GDimProfileImport* profile, std::string* source, LanguageNumber language, wxWindow* parent)
      : GDialog(DialogTemplateId{kDefineTemplate}, parent), profile_(profile), source_(source), language_(language) {}

 protected:
  Status InitStep(bool* focusSet) override {
    TrackCurrent(this);
    std::string description, name, file;
    (void)profile_->GetDescription(&description, language_);
    GLOG_CHECK(profile_->GetDimensionName(&name));
    GLOG_CHECK(profile_->GetFilePath(&file));
    const struct {
      int id;
      std::string text;
      unsigned long limit;
    } edits[] = {{kDefineDescription, description, GDPROF_MAX_DESCRIPTION},
                 {kDefineName, name, GDPROF_MAX_NAME},
                 {kDefineFile, file, GDPROF_MAX_NAME},
                 {kDefineSource, *source_, 260}};
    // Each edit gets its length limit and starting text, and re-runs Rule on every change.
    for (const auto& e : edits) {
      auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(e.id));
      if (edit == nullptr) return GLOG_TRACE(STATUS_FAILURE);
      edit->SetMaxLength(e.limit);
      edit->ChangeValue(GWx_ToWx(e.text));
      edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Rule(); });
    }
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(); }, kBrowse);
    BindHelp(this, kDefineHelp);
    Rule();
    if (wxWindow* w = FindWindow(kDefineSource)) w->SetFocus();
    *focusSet = true;
    return STATUS_OK;
  }
  Status OkStep(bool* close) override {
    *source_ = TextOf(this, kDefineSource);
    GLOG_CHECK(profile_->SetDescription(TextOf(this, kDefineDescription), language_));
    GLOG_CHECK(profile_->SetName(TextOf(this, kDefineFile)));
    GLOG_CHECK(profile_->SetDimensionName(TextOf(this, kDefineName)));
    GLOG_CHECK(profile_->SetFilePath(TextOf(this, kDefineFile)));
    *close = true;
    return STATUS_OK;
  }

 private:
  // OK needs a source, a file and a dimension name; the description may be empty.
  void Rule() {
    const bool ok = !TextOf(this, kDefineSource).empty() && !TextOf(this, kDefineFile).empty() &&
                    !TextOf(this, kDefineName).empty();
    if (wxWindow* w = FindWindow(wxID_OK)) w->Enable(ok);
  }
  // The chooser starts from the current source text, split at its last '/'. For example,
  // "/data/codes.txt" gives folder "/data" and name "codes.txt", and text without a slash is all
  // name. Cancel leaves the edit; other failures are logged.
  void Browse() {
    GFileRequest request;
    request.open = true;
    const std::string current = TextOf(this, kDefineSource);
    const std::size_t slash = current.find_last_of('/');
    request.folder = slash == std::string::npos ? "" : current.substr(0, slash);
    request.name = slash == std::string::npos ? current : current.substr(slash + 1);
    request.types.push_back(GFileType{"All files (*)", "*"});
    std::string path;
    const Status st = GLangm_ChooseFile(request, &path, nullptr);
    if (st == STATUS_OK) {
      if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(kDefineSource))) edit->ChangeValue(GWx_ToWx(path));
      Rule();
    } else if (st != STATUS_CANCELLED) {
      (void)GLOG_TRACE(STATUS_FAILURE);
    }
  }

  GDimProfileImport* profile_;
  std::string* source_;
  LanguageNumber language_;
};

// The windows' answers to the profile commands.
// The name and description of a new profile of the dimension: 0 after OK, 2 after Cancel.
Status GDprofs_Run(wxWindow* parent, const std::string& dimension, std::string* name, std::string* description) {
  GDprofsDialog dialog(dimension, name, description, parent);
  return dialog.Run();
}

// Another place for a new profile file: 0 with the path (a file there is deleted), 2 cancelled.
Status GMarvix_ChooseProfileFile(std::string* path) {
  GFileRequest request;
  request.open = false;
  // The request starts at the folder and name of *path, split at the last '/' as in Browse, and
  // offers only .qxp files.
  const std::size_t slash = path->find_last_of('/');
  request.folder = slash == std::string::npos ? "" : path->substr(0, slash);
  request.name = slash == std::string::npos ? *path : path->substr(slash + 1);
  request.types.push_back(GFileType{"Dimension profiles (*.qxp)", "*.qxp"});
  std::string chosen;
  const Status st = GLangm_ChooseFile(request, &chosen, nullptr);
  if (st != STATUS_OK) return st;
  bool exists = false;
  // A file already at the chosen path is deleted before the path is returned. If its existence
  // cannot be checked, it counts as absent. A failed delete returns its status with *path
  // unchanged.
  if (GNfile_Exists(chosen, &exists) == STATUS_OK && exists) GLOG_CHECK(GNfile_Delete(chosen));
  *path = chosen;
  return STATUS_OK;
}

// The profiles of the file at path chosen into profile (several are merged), with the way to
// apply them; cancelled when the user cancelled or deleted the file's last profile.
Status GDprofl_RunProfileDialog(wxWindow* parent, const std::string& path, LanguageNumber language,
                                GDimProfile* profile, int* mode, bool* cancelled) {
  *cancelled = false;
  bool writable = false;
  // The file is opened for writing only when it is writable, and the dialog's Delete follows the
  // same flag.
  GLOG_CHECK(GNfile_IsWritable(path, &writable));
  GDimProfileFile file;
  GLOG_CHECK(writable ? file.OpenForWriting(path) : file.OpenForReadOnly(path));
  Status st = STATUS_OK;
  {
    // The dialog lives in its own scope, so it is destroyed before the file is closed below.
    GDproflDialog dialog(&file, language, writable, parent);
    st = dialog.Run();
    // Cancel, including the deletion of the last profile, is turned into success with *cancelled
    // true; profile and mode are not touched.
    if (st == STATUS_CANCELLED) {
      *cancelled = true;
      st = STATUS_OK;
    } else if (st == STATUS_OK) {
      *mode = dialog.mode;
      if (dialog.chosen.empty()) {
        st = GLOG_TRACE(STATUS_FAILURE);
      } else if (dialog.chosen.size() == 1) {
        st = file.ReadProfile(dialog.chosen[0], profile);
      } else {
        st = profile->Clear();
        for (std::size_t i = 0; st == STATUS_OK && i < dialog.chosen.size(); ++i)
          st = file.MergeProfile(dialog.chosen[i], profile);
      }
    }
    // The dialog has already closed and deleted the file, so the Close below is skipped.
    if (dialog.fileDeleted) return st;
  }
  // Close runs after every other outcome. Its status counts only when everything before it
  // succeeded.
  const Status closed = file.Close();
  if (st == STATUS_OK) st = closed;
  return st == STATUS_OK ? st : GLOG_TRACE(st);
}

// A profile from a list of codes: its dimension, name, description and code file; 2 cancelled.
Status GDprofm_EditProfile(wxWindow* parent, GDimProfileImport* profile, std::string* source,
                           LanguageNumber language) {
  GDprofmDialog dialog(profile, source, language, parent);
  return dialog.Run();
}

// Answers the profile commands' questions of GProfileUi with the dialogs above, each parented to
// the given window.
class WindowProfileUi : public GProfileUi {
 public:
  explicit WindowProfileUi(wxWindow* parent) : parent_(parent) {}
  Status NameProfile(const std::string& dimension, std::string* name, std::string* description) override {
    return GDprofs_Run(parent_, dimension, name, description);
  }
  Status ChooseProfileFile(std::string* path) override { return GMarvix_ChooseProfileFile(path); }
  Status ChooseProfiles(const std::string& path, LanguageNumber language, GDimProfile* profile, int* mode,
                        bool* cancelled) override {
    return GDprofl_RunProfileDialog(parent_, path, language, profile, mode, cancelled);
  }

 private:
  wxWindow* parent_;
};

// Returns the view's model, or null when the view has no view model.
GViewModel* ModelOf(GMarvixView* view) {
  return view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr;
}

}  // namespace

wxDialog* GMarvix_CurrentProfileDialog() { return g_current; }

Status GMarvix_RunProfileFromCodeList(wxWindow* parent) {
  GDimProfileImport profile;
  LanguageNumber language = 0;
  GLOG_CHECK(GLangm_GetLanguage(&language));
  std::string source;
  {
    // Cancel or failure in the definition returns before anything is made from the code list.
    const Status st = GDprofm_EditProfile(parent, &profile, &source, language);
    if (st != STATUS_OK) return st;
  }
  WindowProfileUi ui(parent);
  // The busy cursor shows while the profile is made from the code list and is restored when the
  // function returns.
  wxBusyCursor wait;
  return GMarvix_ProfileFromCodeList(&profile, source, &ui);
}

void GMarvix_BindProfileCommands(GMarvixView* view) {
  view->Bind(wxEVT_MENU, [view](wxCommandEvent&) {
    (void)view->RunCommand([view] {
      WindowProfileUi ui(view->ViewWindow());
      const Status st = GMarvix_ApplyProfile(ModelOf(view), &ui);
      // The document's views are updated only after a successful apply; saving a profile updates
      // nothing.
      if (st == STATUS_OK && view->GetDocument() != nullptr) view->GetDocument()->UpdateAllViews(nullptr, nullptr);
      return st;
    });
  }, GCMD_APPLY_PROFILE);
  view->Bind(wxEVT_MENU, [view](wxCommandEvent&) {
    (void)view->RunCommand([view] {
      WindowProfileUi ui(view->ViewWindow());
      return GMarvix_SaveProfile(ModelOf(view), &ui);
    });
  }, GCMD_SAVE_PROFILE);
  // The apply command is enabled as GMarvix_ApplyProfileEnabled says for the view's model, which
  // may be null.
  view->Bind(wxEVT_UPDATE_UI, [view](wxUpdateUIEvent& e) { e.Enable(GMarvix_ApplyProfileEnabled(ModelOf(view))); },
             GCMD_APPLY_PROFILE);
}
