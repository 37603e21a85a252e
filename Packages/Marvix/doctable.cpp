#include <wx/weakref.h>
#include <wx/window.h>

#include "Kview/kview.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbistable.h"
#include "Orbis/orbisview.h"
#include "Marvix/viewmodel.h"

namespace {

class GDocTableModel : public GShellViewModel {
 public:
  ~GDocTableModel() override {
    const Status st = ReleaseTable();
    if (st != STATUS_OK) GLOG_TRACE(st);
  }

  // Once the view model is attached it holds the table: a merge or a new extract table may reopen
  // it under another handle, and the document must not keep the old one.
  TableHandle GetTableHandle() const override {
    TableHandle handle = ORBIS_NO_TABLE;
    if (attached_ && model_->GetTableHandle(&handle) == STATUS_OK) return handle;
    return handle_;
  }
  // A table reopened under another handle: an attached view follows it.
  void AttachTable(TableHandle handle) override {
    handle_ = handle;
    if (attached_ && handle != ORBIS_NO_TABLE) {
      Status st = model_->AttachTable(handle);
      if (st == STATUS_OK) st = PassStateFlag();
      if (st != STATUS_OK) GLOG_TRACE(st);
    }
  }
  GViewModel* Model() const override { return attached_ ? model_.get() : nullptr; }
  Status AttachView() override {
    if (!model_) {
      try {
        model_ = std::make_unique<GViewModel>();
      } catch (Status st) {
        return GLOG_TRACE(st);
      } catch (...) {
        return GLOG_TRACE(STATUS_NO_MEMORY);
      }
    }
    GLOG_CHECK(model_->AttachTable(handle_));
    GLOG_CHECK(PassStateFlag());
    attached_ = true;
    return STATUS_OK;
  }

  Status IsReadOnly(bool* out) const override {
    std::int32_t mode = 0;
    GLOG_CHECK(GOrbis_GetAccessMode(GetTableHandle(), &mode));
    *out = mode == ORBIS_ACCESS_READ_ONLY;
    return STATUS_OK;
  }
  Status GetFileType(std::int32_t* out) const override {
    GLOG_CHECK(GOrbis_GetFileType(GetTableHandle(), out));
    return STATUS_OK;
  }
  Status GetDimensionCount(std::int32_t* out) const override {
    GLOG_CHECK(GOrbis_GetDimensionCount(GetTableHandle(), out));
    return STATUS_OK;
  }
  Status GetTableTitle(std::string* out) const override {
    LanguageNumber language = 0;
    GLOG_CHECK(GOrbis_GetCurrentLanguage(GetTableHandle(), &language));
    const Status st = GOrbis_GetTableTitle(GetTableHandle(), language, out, 256);
    if (st != STATUS_OK && st != ORBIS_TEXT_CUT) return GLOG_TRACE(st);
    return STATUS_OK;
  }
  Status HasTimeSeriesDimension(bool* out) const override {
    std::int32_t count = 0;
    GLOG_CHECK(GOrbis_GetDimensionCount(GetTableHandle(), &count));
    *out = false;
    for (std::int32_t d = 0; d < count; ++d) {
      std::int32_t type = 0;
      GLOG_CHECK(GOrbis_GetDimensionType(GetTableHandle(), d, &type));
      if (type == 2) *out = true;
    }
    return STATUS_OK;
  }
  bool GetTableStateFlag() const override { return temporary_; }
  void SetTableStateFlag(bool temporary) override {
    temporary_ = temporary;
    if (attached_) {
      const Status st = PassStateFlag();
      if (st != STATUS_OK) GLOG_TRACE(st);
    }
  }
  Status GetCurrentLanguage(LanguageNumber* out) const override {
    if (attached_) return model_->GetCurrentLanguage(out);
    GLOG_CHECK(GOrbis_GetCurrentLanguage(GetTableHandle(), out));
    return STATUS_OK;
  }
  Status HasLanguage(LanguageNumber language, bool* out) const override {
    GLOG_CHECK(GOrbis_HasLanguage(GetTableHandle(), language, out));
    return STATUS_OK;
  }
  Status SwitchLanguage(LanguageNumber language) override {
    if (attached_) {
      GLOG_CHECK(model_->SwitchLanguage(language));
      return STATUS_OK;
    }
    LanguageNumber current = 0;
    GLOG_CHECK(GetCurrentLanguage(&current));
    bool has = false;
    GLOG_CHECK(HasLanguage(language, &has));
    if (current != language && has) GLOG_CHECK(GOrbis_SetViewLanguage(GetTableHandle(), language));
    return STATUS_OK;
  }
  std::int32_t GetCurrentDimension() const override {
    std::int32_t d = -1;
    bool has = false;
    if (!attached_ || model_->GetCurrentDimensionIfAny(&d, &has) != STATUS_OK || !has) return -1;
    return d;
  }
  wxWindow* GetViewWindow() const override { return window_.get(); }
  void SetViewWindow(wxWindow* window) override { window_ = window; }
  Status ReleaseTableData() override {
    if (attached_) GLOG_CHECK(model_->ReleaseTableData());
    return STATUS_OK;
  }
  Status ReleaseTable() override {
    handle_ = GetTableHandle();
    if (handle_ == ORBIS_NO_TABLE) return STATUS_OK;
    GLOG_CHECK(ReleaseTableData());
    attached_ = false;
    const Status st = temporary_ ? GOrbis_CloseAndDeleteTable(&handle_) : GOrbis_CloseTable(&handle_);
    if (st != STATUS_OK) {
      // The document goes: a table whose close could not write its changes (the user was asked
      // before the close) is given up, its file back as last committed, so that no table stays
      // open in the engine, holding the file's lock, with no window on it.
      if (handle_ != ORBIS_NO_TABLE && GOrbis_IsHandleOpen(handle_)) {
        const Status abandoned = GOrbis_AbandonTable(&handle_);
        if (abandoned != STATUS_OK) GLOG_TRACE(abandoned);
      }
      handle_ = ORBIS_NO_TABLE;
      return GLOG_TRACE(st);
    }
    handle_ = ORBIS_NO_TABLE;
    return STATUS_OK;
  }

 private:
  // The view model keeps the flag too: its pages and names tell a temporary table by it.
  Status PassStateFlag() {
    GLOG_CHECK(model_->SetTableStateFlag(temporary_ ? 1 : 0));
    return STATUS_OK;
  }

  TableHandle handle_ = ORBIS_NO_TABLE;
  bool temporary_ = false;
  bool attached_ = false;
  std::unique_ptr<GViewModel> model_;
  wxWeakRef<wxWindow> window_;
};

}  // namespace

std::unique_ptr<GShellViewModel> GMarvix_MakeDocTableModel() { return std::make_unique<GDocTableModel>(); }
