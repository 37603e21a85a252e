// The constraint dialogs' windows: the coded dialog's list of items, the numeric dialog's mode,
// condition, value and range controls, filled from and read back into Qrydlg's records.
#include "Qview/qrydlgwx.h"

#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "Dialog/dialog.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Qrydlg/qrydlg.h"
#include "Shellutil/zoomutil.h"
#include "Wx/wxtext.h"

namespace {

// Keeps the column's lines in lines_ in the same order as the list box, so list index i always
// stands for lines_[i]; OK writes the selection back into these lines and hands them to
// GQrydlg_ApplyCodedLines.
class GQueryCodedDialog : public GDialog {
 public:
  GQueryCodedDialog(GQueryViewDoc& doc, std::int32_t column, LanguageNumber language)
      : GDialog(DialogTemplateId(GQRYDLG_CODED_TEMPLATE)), doc_(doc), column_(column), language_(language) {}

 protected:
  Status InitStep(bool*) override {
    list_ = dynamic_cast<wxListBox*>(FindWindow(GQRYDLG_ITEMS));
    if (list_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    std::int32_t top = 0;
    GLOG_CHECK(GQrydlg_CodedLines(doc_, column_, language_, &lines_, &top));
    list_->Clear();
    for (const GQueryCodedLine& line : lines_) list_->Append(GWx_ToWx(line.text));
    // If the list holds fewer entries than lines_ after the appends, the index match that OkStep
    // relies on is broken, so this is reported as a memory failure.
    if (list_->GetCount() != lines_.size()) return GLOG_TRACE(STATUS_NO_MEMORY);
    bool any = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i].selected) {
        list_->SetSelection(static_cast<int>(i));
        any = true;
      }
    }
    // The scroll position from GQrydlg_CodedLines is applied only when at least one line starts
    // out selected.
    if (any) list_->SetFirstItem(top);
    list_->Enable();
    // A double click on a line works as OK.
    list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { HandleOk(); });
    return STATUS_OK;
  }
  Status OkStep(bool* close) override {
    // Refuses OK if the list's count no longer matches lines_, since the loop below copies the
    // selection by index.
    if (list_ == nullptr || list_->GetCount() != lines_.size()) return GLOG_TRACE(STATUS_FAILURE);
    for (std::size_t i = 0; i < lines_.size(); ++i) lines_[i].selected = list_->IsSelected(static_cast<int>(i));
    GLOG_CHECK(GQrydlg_ApplyCodedLines(doc_, column_, lines_));
    *close = true;
    return STATUS_OK;
  }

 private:
  GQueryViewDoc& doc_;
  std::int32_t column_;
  LanguageNumber language_;
  std::vector<GQueryCodedLine> lines_;
  wxListBox* list_ = nullptr;
};

// Works on its own copy of the fields, so a cancelled dialog leaves the caller's record untouched;
// the accepted range is read through Band() after Run returns OK.
class GQueryNumericDialog : public GDialog {
 public:
  explicit GQueryNumericDialog(const GQueryNumericFields& fields)
      : GDialog(DialogTemplateId(GQRYDLG_NUMERIC_TEMPLATE)), fields_(fields) {}
  const BandRangeDouble& Band() const { return band_; }

 protected:
  Status InitStep(bool*) override {
    // Every id from GQRYDLG_RANGE_MODE through GQRYDLG_UPPER_INCLUDED must name a window in the
    // template, or the dialog fails before anything is shown.
    for (int id = GQRYDLG_RANGE_MODE; id <= GQRYDLG_UPPER_INCLUDED; ++id) {
      if (FindWindow(id) == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    }
    for (int id : {GQRYDLG_RANGE_MODE, GQRYDLG_SINGLE_MODE}) {
      FindWindow(id)->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) {
        // Switching the mode shows the dialog's fields again; text not accepted is replaced.
        fields_.single = id == GQRYDLG_SINGLE_MODE;
        Show();
      });
    }
    Show();
    return STATUS_OK;
  }
  Status OkStep(bool* close) override {
    GQueryNumericInput in;
    in.single = fields_.single;
    // The condition is the id of the checked radio button in the run from GQRYDLG_EQUAL to
    // GQRYDLG_AT_LEAST; if none is checked, the input's default condition stays.
    for (int id = GQRYDLG_EQUAL; id <= GQRYDLG_AT_LEAST; ++id) {
      if (Radio(id)->GetValue()) in.condition = id;
    }
    in.value = Text(GQRYDLG_VALUE);
    in.lower = Text(GQRYDLG_LOWER);
    in.upper = Text(GQRYDLG_UPPER);
    in.lowerIncluded = Check(GQRYDLG_LOWER_INCLUDED)->GetValue();
    in.upperIncluded = Check(GQRYDLG_UPPER_INCLUDED)->GetValue();
    TextId warning(0);
    int emptied = 0;
    // Fills fields_ and band_ from the text. On a problem it gives a warning text and, in emptied,
    // the id of the edit control to clear.
    const Status accepted = GQrydlg_AcceptNumeric(in, &fields_, &band_, &warning, &emptied);
    // Bounds out of order (or equal with an end left out) hold no value: said like a bound that is
    // no number, and the dialog stays for them to be put right.
    if (accepted == BAND_BAD_SHAPE) warning = GFIND_TEXT_LOW_ABOVE_HIGH;
    else GLOG_CHECK(accepted);
    // Any warning keeps the dialog open: the named edit is cleared, the message shown, and OK
    // returns without closing.
    if (warning.value != 0) {
      if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(emptied))) edit->Clear();
      GLOG_CHECK(GLangm_MessageBox(1, warning));
      *close = false;
      return STATUS_OK;
    }
    *close = true;
    return STATUS_OK;
  }

 private:
  wxRadioButton* Radio(int id) { return dynamic_cast<wxRadioButton*>(FindWindow(id)); }
  wxCheckBox* Check(int id) { return dynamic_cast<wxCheckBox*>(FindWindow(id)); }
  std::string Text(int id) {
    auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(id));
    // A missing or non-text control reads as an empty string.
    return edit != nullptr ? GWx_FromWx(edit->GetValue()) : std::string();
  }
  void SetText(int id, double value) {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(id))) edit->ChangeValue(GWx_ToWx(GQrydlg_FormatValue(value)));
  }
  // The controls of the mode shown and enabled, the others hidden; the fields in them.
  void Show() {
    // Ids up to GQRYDLG_SINGLE_LAST belong to the single-value mode and the rest up to
    // GQRYDLG_RANGE_LAST to the range mode. With fields_.single true, only the first group is
    // shown and enabled.
    for (int id = GQRYDLG_SINGLE_FIRST; id <= GQRYDLG_RANGE_LAST; ++id) {
      wxWindow* w = FindWindow(id);
      if (w == nullptr) continue;
      const bool single = id <= GQRYDLG_SINGLE_LAST;
      w->Show(single == fields_.single);
      w->Enable(single == fields_.single);
    }
    if (auto* r = Radio(fields_.single ? GQRYDLG_SINGLE_MODE : GQRYDLG_RANGE_MODE)) r->SetValue(true);
    if (fields_.single) {
      if (auto* r = Radio(fields_.condition)) r->SetValue(true);
      SetText(GQRYDLG_VALUE, fields_.value);
    } else {
      SetText(GQRYDLG_LOWER, fields_.lower);
      SetText(GQRYDLG_UPPER, fields_.upper);
      if (auto* c = Check(GQRYDLG_LOWER_INCLUDED)) c->SetValue(fields_.lowerIncluded);
      if (auto* c = Check(GQRYDLG_UPPER_INCLUDED)) c->SetValue(fields_.upperIncluded);
    }
    // The dialog takes the size of the controls shown.
    if (wxSizer* sizer = GetSizer()) {
      // Clears the old minimum so the sizer can shrink the dialog when the smaller group is shown.
      SetMinSize(wxDefaultSize);
      sizer->SetSizeHints(this);
    }
  }

  GQueryNumericFields fields_;
  BandRangeDouble band_;
};

class WxRunner : public GQueryDialogRunner {
 public:
  // A cancel goes back to the caller untraced; only other failures are traced.
  Status RunCoded(GQueryViewDoc& doc, std::int32_t column, LanguageNumber language) override {
    GQueryCodedDialog dialog(doc, column, language);
    const Status st = dialog.Run();
    return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  }
  Status RunNumeric(const GQueryNumericFields& fields, BandRangeDouble* band) override {
    GQueryNumericDialog dialog(fields);
    const Status st = dialog.Run();
    // On cancel or failure *band is left as it was.
    if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
    *band = dialog.Band();
    return STATUS_OK;
  }
};

}  // namespace

GQueryDialogRunner* GQrydlg_WxRunner() {
  // A function-local static, made on the first call and kept until the program ends.
  static WxRunner runner;
  return &runner;
}
