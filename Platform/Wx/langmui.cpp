#include "Wx/langmui.h"

#include <map>
#include <memory>
#include <vector>

#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Wx/wxtext.h"

namespace {

// Reports a resource error to the trail instead of wx's log, whose error box would block a run.
class BundleResource : public wxXmlResource {
 public:
  BundleResource() : wxXmlResource(wxXRC_NO_RELOADING) {}

 protected:
  void DoReportError(const wxString& file, const wxXmlNode* position, const wxString& message) override {
    const std::string text = "Resource " + GWx_FromWx(file) + ": " + GWx_FromWx(message);
    GLOG_TRACE_TEXT(text.c_str());
  }
};

std::map<const GLangBundle*, std::unique_ptr<BundleResource>>& Cache() {
  static std::map<const GLangBundle*, std::unique_ptr<BundleResource>> cache;
  return cache;
}

Status CurrentResource(BundleResource** out) {
  const GLangBundle* bundle = nullptr;
  const Status st = GLangm_GetResourceHandle(&bundle);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  auto& slot = Cache()[bundle];
  if (!slot) {
    auto res = std::make_unique<BundleResource>();
    res->InitAllHandlers();
    for (const char* entry : {"menus.xrc", "dialogs.xrc"}) {
      std::string bytes;
      if (bundle->ReadEntry(entry, &bytes) != STATUS_OK) continue;  // a bundle may lack either
      wxMemoryInputStream stream(bytes.data(), bytes.size());
      auto doc = std::make_unique<wxXmlDocument>();
      if (!doc->Load(stream) || !res->LoadDocument(doc.release(), entry)) {
        const std::string text = bundle->path() + ": " + entry + " is damaged.";
        GLOG_TRACE_TEXT(text.c_str());
      }
    }
    slot = std::move(res);
  }
  *out = slot.get();
  return STATUS_OK;
}

}  // namespace

Status GLangm_LoadMenu(int menuId, wxMenuBar** out) {
  *out = nullptr;
  BundleResource* res = nullptr;
  const Status st = CurrentResource(&res);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  const wxString name = wxString::Format("%d", menuId);
  if (res->GetResourceNode(name) == nullptr) return GLOG_TRACE(STATUS_LANGM_NO_TEXT);
  *out = res->LoadMenuBar(nullptr, name);
  return *out != nullptr ? STATUS_OK : GLOG_TRACE(STATUS_LANGM_NO_TEXT);
}

Status GLangm_LoadCursor(const std::string& name, wxCursor* out) {
  const GLangBundle* bundle = nullptr;
  const Status st = GLangm_GetResourceHandle(&bundle);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  std::string bytes;
  if (bundle->ReadEntry("cursors/" + name + ".xpm", &bytes) != STATUS_OK) return GLOG_TRACE(STATUS_LANGM_NO_TEXT);
  if (wxImage::FindHandler(wxBITMAP_TYPE_XPM) == nullptr) wxImage::AddHandler(new wxXPMHandler);
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  wxImage image;
  {
    wxLogNull quiet;  // a damaged image is our status, not a log box
    if (!image.LoadFile(stream, wxBITMAP_TYPE_XPM) || !image.IsOk()) return GLOG_TRACE(STATUS_LANGM_NO_TEXT);
  }
  // The hot spot is the image's centre unless the image names one.
  if (!image.HasOption(wxIMAGE_OPTION_CUR_HOTSPOT_X)) {
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, image.GetWidth() / 2);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, image.GetHeight() / 2);
  }
  *out = wxCursor(image);
  return out->IsOk() ? STATUS_OK : GLOG_TRACE(STATUS_LANGM_NO_TEXT);
}

bool GLangm_HasDialog(int templateId) {
  BundleResource* res = nullptr;
  if (CurrentResource(&res) != STATUS_OK) return false;
  return res->GetResourceNode(wxString::Format("%d", templateId)) != nullptr;
}

namespace {
// Loads the template `templateId` through load(resource, name); 5000 with a pending message
// naming what is missing.
template <class Load>
Status LoadTemplate(int templateId, const char* what, Load load) {
  BundleResource* res = nullptr;
  const Status st = CurrentResource(&res);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  const wxString name = wxString::Format("%d", templateId);
  if (res->GetResourceNode(name) == nullptr || !load(res, name)) {
    std::string text = "The ";
    text += what;
    text += " template ";
    text += std::to_string(templateId);
    text += " is missing from the language bundle.";
    return GLOG_TRACE_TEXT(text.c_str());
  }
  return STATUS_OK;
}
}  // namespace

namespace {
// Some templates number one of their controls like the template itself. wx's FindWindow looks at
// the window before its children, so a search for that control would find the dialog (and, say,
// disable the whole dialog instead of a button): the window gives up the number to its control.
void YieldNumberToControl(wxWindow* window, int templateId) {
  std::vector<wxWindow*> pending(window->GetChildren().begin(), window->GetChildren().end());
  while (!pending.empty()) {
    wxWindow* child = pending.back();
    pending.pop_back();
    if (child->GetId() == templateId) {
      window->SetId(wxID_ANY);
      return;
    }
    pending.insert(pending.end(), child->GetChildren().begin(), child->GetChildren().end());
  }
}
}  // namespace

Status GLangm_LoadDialog(wxDialog* dialog, wxWindow* parent, int templateId) {
  return LoadTemplate(templateId, "dialog", [&](BundleResource* res, const wxString& name) {
    if (!res->LoadDialog(dialog, parent, name)) return false;
    YieldNumberToControl(dialog, templateId);
    return true;
  });
}

Status GLangm_LoadPanel(wxPanel* panel, wxWindow* parent, int templateId) {
  return LoadTemplate(templateId, "page", [&](BundleResource* res, const wxString& name) {
    if (!res->LoadPanel(panel, parent, name)) return false;
    YieldNumberToControl(panel, templateId);
    return true;
  });
}

Status GLangm_TemplateTitle(int templateId, std::string* out) {
  out->clear();
  BundleResource* res = nullptr;
  GLOG_CHECK(CurrentResource(&res));
  const wxXmlNode* node = res->GetResourceNode(wxString::Format("%d", templateId));
  if (node == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  for (const wxXmlNode* child = node->GetChildren(); child != nullptr; child = child->GetNext()) {
    if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == "title") {
      *out = GWx_FromWx(child->GetNodeContent());
      break;
    }
  }
  return STATUS_OK;
}

void GLangm_UnloadInterfaceResources() { Cache().clear(); }
