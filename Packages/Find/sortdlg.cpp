// The sort dialog (template 8560) and the sort command of the views.
#include <algorithm>

#include <wx/listbox.h>

#include "Dialog/dialog.h"
#include "Find/sortcmd.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/marvixview.h"
#include "Marvix/viewmodel.h"
#include "Wx/wxtext.h"

namespace {

constexpr int kTitle = 8561, kKeys = 8562, kOrders = 8563;

class GSortDialog : public GDialog {
 public:
  // entry is the starting key. The dialog keeps its own copy, and GSrtdlg_Run reads it back only
  // after OK.
  GSortDialog(const std::string& title, GSortFieldSource* source, std::int32_t entry)
      : GDialog(GSORT_TEMPLATE), title_(title), source_(source), entry_(entry) {}
  std::int32_t entry() const { return entry_; }
  std::int32_t word() const { return word_; }
  bool ascending() const { return ascending_; }

 protected:
  Status InitStep(bool* focusSet) override {
    keys_ = dynamic_cast<wxListBox*>(FindWindow(kKeys));
    orders_ = dynamic_cast<wxListBox*>(FindWindow(kOrders));
    if (keys_ == nullptr || orders_ == nullptr || source_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    std::string head;
    GLOG_CHECK(GLangm_FormatText(GSORT_TEXT_TITLE, &head));
    if (wxWindow* title = FindWindow(kTitle)) title->SetLabel(GWx_ToWx(head + " " + title_));
    std::int32_t count = 0;
    GLOG_CHECK(source_->GetCount(&count));
    keys_->Clear();
    for (std::int32_t i = 0; i < count; ++i) {
      std::string name;
      GLOG_CHECK(source_->GetName(i, &name));
      keys_->Append(GWx_ToWx(name));
    }
    // The starting entry must be one of the listed keys. GMarvix_SortItems passes the start field
    // plus one, so start field 0 gives entry 1, the first listed field.
    if (entry_ < 0 || entry_ >= count) return GLOG_TRACE(STATUS_FAILURE);
    keys_->SetSelection(entry_);
    GLOG_CHECK(FillOrders());
    GLOG_CHECK(WidenOrders());
    keys_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) {
      // The order list is rebuilt for the new key; if that fails, the dialog ends with the failing
      // status.
      entry_ = e.GetSelection();
      const Status st = FillOrders();
      if (st != STATUS_OK) EndWithStatus(st);
    });
    // Double-clicking a key selects it together with its first order and accepts the dialog.
    keys_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent& e) {
      entry_ = e.GetSelection();
      const Status st = FillOrders();
      if (st != STATUS_OK) EndWithStatus(st);
      else HandleOk();
    });
    orders_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { HandleOk(); });
    keys_->SetFocus();
    *focusSet = true;
    return STATUS_OK;
  }
  Status OkStep(bool* close) override {
    const int line = orders_->GetSelection();
    // shown_ matches the lines of orders_ one to one, so OK fails if there is no selection or the
    // list is empty.
    if (line < 0 || line >= static_cast<int>(shown_.size())) return GLOG_TRACE(STATUS_FAILURE);
    GSrtdlg_ReadOrder(entry_, shown_[static_cast<std::size_t>(line)], &word_, &ascending_);
    *close = true;
    return STATUS_OK;
  }

 private:
  // Each time the key changes, the selection goes back to the first order, which is an ascending
  // one in every list GSrtdlg_OrdersOfKind returns.
  Status FillOrders() {
    orders_->Clear();
    std::int32_t kind = 0;
    GLOG_CHECK(source_->GetKind(entry_, &kind));
    shown_ = GSrtdlg_OrdersOfKind(kind);
    for (TextId id : shown_) {
      std::string text;
      GLOG_CHECK(GLangm_FormatText(id, &text));
      orders_->Append(GWx_ToWx(text));
    }
    if (!shown_.empty()) orders_->SetSelection(0);
    return STATUS_OK;
  }

  // The order list is as wide as the longest order any key offers, with room for a scroll bar,
  // so no order is cut whichever key is chosen.
  Status WidenOrders() {
    int widest = 0;
    for (TextId id : {GSORT_TEXT_ASCENDING, GSORT_TEXT_DESCENDING, GSORT_TEXT_TEXT_ASCENDING,
                      GSORT_TEXT_TEXT_DESCENDING, GSORT_TEXT_NUMBER_ASCENDING, GSORT_TEXT_NUMBER_DESCENDING}) {
      std::string text;
      GLOG_CHECK(GLangm_FormatText(id, &text));
      widest = std::max(widest, orders_->GetTextExtent(GWx_ToWx(text)).x);
    }
    const wxSize min = orders_->GetMinSize();
    // The 48 pixels leave room for a scroll bar and margins; a larger existing minimum width is
    // kept.
    orders_->SetMinSize(wxSize(std::max(min.x, widest + 48), min.y));
    return STATUS_OK;
  }

  std::string title_;
  GSortFieldSource* source_;
  std::int32_t entry_;
  // word_ and ascending_ hold meaningful values only after OkStep has run.
  std::int32_t word_ = 0;
  bool ascending_ = true;
  std::vector<TextId> shown_;
  wxListBox* keys_ = nullptr;
  wxListBox* orders_ = nullptr;
};

}  // namespace

Status GSrtdlg_Run(const std::string& title, GSortFieldSource* source, std::int32_t* entry, std::int32_t* word,
                   bool* ascending) {
  // The outputs are written only after OK; on cancel or failure, the caller's values are left
  // unchanged.
  GSortDialog dialog(title, source, *entry);
  const Status st = dialog.Run();
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  *entry = dialog.entry();
  *word = dialog.word();
  *ascending = dialog.ascending();
  return STATUS_OK;
}

Status GMarvix_SortItems(GMarvixView* view) {
  GViewModel* vm = view != nullptr && view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr;
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t d = 0;
  GLOG_CHECK(vm->GetCurrentDimension(&d));
  std::int32_t field = 0;
  GLOG_CHECK(view->GetStartField(d, &field));
  std::string name;
  GLOG_CHECK(vm->GetDimensionName(d, &name));
  GViewFieldSource source(*vm, d);
  // entry is the start field plus one, because entry 0 is the cell values.
  std::int32_t entry = field + 1, word = 0;
  bool ascending = true;
  const Status st = GSrtdlg_Run(name, &source, &entry, &word, &ascending);
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  GLOG_CHECK(GMarvix_SortByChoice(*vm, entry, word, ascending));
  // After the sort, every view of the document and its windows are redrawn.
  if (view->GetDocument() != nullptr) view->GetDocument()->UpdateAllViews(nullptr, nullptr);
  view->RefreshDocumentWindows();
  return STATUS_OK;
}
