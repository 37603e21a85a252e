// The chart dialogs on wx: options (3022), value-axis scale (3526), linked dimensions (3513), the
// element dialogs (3531 to 3535) with their owner-drawn swatch lists, and the font dialog. Their
// logic is Chart/chartopt.h.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/fontdlg.h>
#include <wx/odcombo.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "Chart/cview.h"
#include "Dialog/dialog.h"
#include "Help/help.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/swatch.h"
#include "Wx/wxcanvas.h"
#include "Wx/wxtext.h"
#include "Xgraph/xgraph.h"

// --- Swatch lists ----------------------------------------------------------------------------------

enum class GSwatchKind { Colour, Pen, Hatch, Marker };

// An owner-drawn list of colours, pen styles, hatches or markers; an entry's data is its value.
class GChartSwatchCombo : public wxOwnerDrawnComboBox {
 public:
  GChartSwatchCombo() = default;

  void Fill(GSwatchKind kind) {
    kind_ = kind;
    Clear();
    values_.clear();
    int first = 0, last = 19;
    if (kind == GSwatchKind::Pen) last = 6;
    if (kind == GSwatchKind::Hatch) first = -1, last = 5;
    if (kind == GSwatchKind::Marker) last = 9;
    for (int v = first; v <= last; ++v) {
      values_.push_back(v);
      Append(wxString::Format("%d", v));
    }
  }
  void SelectValue(int value) {
    for (std::size_t i = 0; i < values_.size(); ++i) {
      if (values_[i] == value) SetSelection(static_cast<int>(i));
    }
  }
  int Value() const {
    const int i = GetSelection();
    return i >= 0 && static_cast<std::size_t>(i) < values_.size() ? values_[static_cast<std::size_t>(i)] : 0;
  }

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override {
    if (item < 0 || static_cast<std::size_t>(item) >= values_.size()) return;
    const int value = values_[static_cast<std::size_t>(item)];
    GWxCanvas canvas(dc);
    const GCanvasRect outer{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    const GCanvasRect inner{outer.left + 2, outer.top + 2, outer.right - 2, outer.bottom - 2};
    const std::uint32_t black = GCanvas_Rgb(0, 0, 0);
    const std::uint32_t white = GCanvas_Rgb(255, 255, 255);
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const std::uint32_t windowColour = GCanvas_Rgb(window.Red(), window.Green(), window.Blue());
    switch (kind_) {
      case GSwatchKind::Colour:
        canvas.SetPen({black, 0, GCanvasLineStyle::Null});
        canvas.SetBrush({GXgraph_PaletteRgb(value)});
        canvas.DrawRectangle(inner);
        break;
      case GSwatchKind::Pen: {
        canvas.SetPen({black, 0, GCanvasLineStyle::Solid});
        canvas.SetBrush({white});
        canvas.DrawRectangle(inner);
        static constexpr GCanvasLineStyle kStyles[] = {GCanvasLineStyle::Solid,      GCanvasLineStyle::Dash,
                                                       GCanvasLineStyle::Dot,        GCanvasLineStyle::DashDot,
                                                       GCanvasLineStyle::DashDotDot, GCanvasLineStyle::Null,
                                                       GCanvasLineStyle::Solid};
        canvas.SetPen({black, 0, kStyles[std::clamp(value, 0, 6)]});
        const int y = (inner.top + inner.bottom) / 2;
        canvas.DrawLine({inner.left + 3, y}, {inner.right - 3, y});
        break;
      }
      case GSwatchKind::Hatch: {
        static constexpr GCanvasFill kFills[] = {GCanvasFill::Horizontal,       GCanvasFill::Vertical,
                                                 GCanvasFill::BackwardDiagonal, GCanvasFill::ForwardDiagonal,
                                                 GCanvasFill::Cross,            GCanvasFill::DiagonalCross};
        canvas.SetPen({black, 0, GCanvasLineStyle::Solid});
        if (value < 0) {
          canvas.SetBrush({white});
        } else {
          canvas.SetBrush({black, kFills[std::clamp(value, 0, 5)], true, white});
        }
        canvas.DrawRectangle(inner);
        break;
      }
      case GSwatchKind::Marker: {
        canvas.SetPen({black, 0, GCanvasLineStyle::Null});
        canvas.SetBrush({white});
        canvas.DrawRectangle(inner);
        canvas.SetPen({black, 0, GCanvasLineStyle::Solid});
        canvas.SetBrush({black, value == 9 ? GCanvasFill::Solid : GCanvasFill::Null});
        const int cx = (inner.left + inner.right) / 2, cy = (inner.top + inner.bottom) / 2, r = 4;
        const GCanvasRect box{cx - r, cy - r, cx + r + 1, cy + r + 1};
        switch (value) {
          case 1: case 6:
            canvas.DrawLine({cx - r, cy - r}, {cx + r, cy + r});
            canvas.DrawLine({cx - r, cy + r}, {cx + r, cy - r});
            if (value == 1) break;
            [[fallthrough]];
          case 5:
            canvas.DrawLine({cx - r, cy}, {cx + r, cy});
            canvas.DrawLine({cx, cy - r}, {cx, cy + r});
            break;
          case 2: case 3: {
            const int s = value == 2 ? 1 : -1;
            const GCanvasPoint p[] = {{cx, cy - s * r}, {cx - r, cy + s * r}, {cx + r, cy + s * r}};
            canvas.DrawPolygon(p, 3);
            break;
          }
          case 4: canvas.DrawRectangle(box); break;
          case 7: {
            const GCanvasPoint p[] = {{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}};
            canvas.DrawPolygon(p, 4);
            break;
          }
          case 8: canvas.DrawEllipse(box); break;
          case 9: canvas.DrawEllipse({cx - 2, cy - 2, cx + 3, cy + 3}); break;
          default: break;
        }
        break;
      }
    }
    if ((flags & wxODCB_PAINTING_CONTROL) != 0) return;
    GMarvix_DrawItemFrame(canvas, outer, (flags & wxODCB_PAINTING_SELECTED) != 0, windowColour);
    GMarvix_DrawItemFocus(canvas, outer, (flags & wxODCB_PAINTING_SELECTED) != 0, windowColour);
  }
  wxCoord OnMeasureItem(size_t) const override { return 16; }

 private:
  GSwatchKind kind_ = GSwatchKind::Colour;
  std::vector<int> values_;

  wxDECLARE_DYNAMIC_CLASS(GChartSwatchCombo);
};

wxIMPLEMENT_DYNAMIC_CLASS(GChartSwatchCombo, wxOwnerDrawnComboBox);

namespace {

template <class T>
T* Find(wxWindow* dialog, int id) {
  return dynamic_cast<T*>(dialog->FindWindow(id));
}

GChartSwatchCombo* Swatches(wxWindow* dialog, int id, GSwatchKind kind, int value) {
  auto* combo = Find<GChartSwatchCombo>(dialog, id);
  if (combo == nullptr) return nullptr;
  combo->Fill(kind);
  combo->SelectValue(value);
  return combo;
}

int ValueOf(wxWindow* dialog, int id, int fallback) {
  auto* combo = Find<GChartSwatchCombo>(dialog, id);
  return combo != nullptr ? combo->Value() : fallback;
}

void SetCheck(wxWindow* dialog, int id, bool on) {
  if (auto* box = Find<wxCheckBox>(dialog, id)) box->SetValue(on);
}

int CheckOf(wxWindow* dialog, int id, int fallback) {
  auto* box = Find<wxCheckBox>(dialog, id);
  return box != nullptr ? (box->GetValue() ? 1 : 0) : fallback;
}

// --- Options ---------------------------------------------------------------------------------------

class GChartOptionsDialog : public GDialog {
 public:
  explicit GChartOptionsDialog(wxWindow* parent, GChartOptionsRecord options)
      : GDialog(DialogTemplateId{3022}, parent), options_(options) {}
  const GChartOptionsRecord& Options() const { return options_; }

 protected:
  Status InitStep(bool* focusSet) override {
    for (std::int32_t row = 0; row < GCHART_TYPES; ++row) {
      auto* button = Find<wxRadioButton>(this, GMarvix_ChartTypes()[static_cast<std::size_t>(row)].control);
      if (button == nullptr) return GLOG_TRACE(STATUS_FAILURE);
      button->Enable(GMarvix_ChartTypeOffered(row, options_.seriesCount));
      button->SetValue(row == options_.typeIndex);
      if (row == options_.typeIndex) {
        button->SetFocus();
        *focusSet = true;
      }
      button->Bind(wxEVT_RADIOBUTTON, [this, row](wxCommandEvent&) { options_.typeIndex = row; });
    }
    SetCheck(this, 2374, options_.autoScale != 0);
    SetCheck(this, 2356, options_.footnote != 0);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { options_.autoScale = e.IsChecked() ? 1 : 0; }, 2374);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { options_.footnote = e.IsChecked() ? 1 : 0; }, 2356);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      if (GMarvix_SaveChartDefaults(options_) != 0) GLOG_TRACE(STATUS_FAILURE);
      EndWithStatus(STATUS_OK);
    }, 2372);
    Centre();
    return STATUS_OK;
  }
  Status OkStep(bool* close) override {
    *close = true;
    return STATUS_OK;
  }

 private:
  GChartOptionsRecord options_;
};

// --- Scale -----------------------------------------------------------------------------------------

class GChartScaleDialog : public GDialog {
 public:
  GChartScaleDialog(wxWindow* parent, const ChartAxis& axis) : GDialog(DialogTemplateId{3526}, parent), axis_(axis) {}
  const ChartAxis& Axis() const { return axis_; }
  bool automatic = false;

 protected:
  Status InitStep(bool*) override {
    const GChartScaleFields f = GMarvix_FormatScaleFields(axis_);
    const std::pair<int, const std::string*> fields[] = {
        {GCHART_SCALE_MIN, &f.minimum}, {GCHART_SCALE_MAX, &f.maximum}, {GCHART_SCALE_STEP, &f.step},
        {GCHART_SCALE_OPTION, &f.option}};
    for (const auto& [id, text] : fields) {
      auto* edit = Find<wxTextCtrl>(this, id);
      if (edit == nullptr) return GLOG_TRACE(STATUS_FAILURE);
      edit->SetMaxLength(39);
      edit->ChangeValue(GWx_ToWx(*text));
    }
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      automatic = true;
      EndWithStatus(STATUS_OK);
    }, GCHART_SCALE_AUTO);
    return STATUS_OK;
  }
  Status OkStep(bool* close) override {
    auto text = [this](int id) {
      auto* edit = Find<wxTextCtrl>(this, id);
      return edit != nullptr ? GWx_FromWx(edit->GetValue()) : std::string();
    };
    const GChartScaleFields f{text(GCHART_SCALE_MIN), text(GCHART_SCALE_MAX), text(GCHART_SCALE_STEP),
                              text(GCHART_SCALE_OPTION)};
    int bad = 0;
    TextId message{0};
    *close = GMarvix_ReadScaleFields(f, &axis_, &bad, &message);
    if (!*close) {
      if (wxWindow* w = FindWindow(bad)) w->SetFocus();
      GLOG_CHECK(GLangm_MessageBox(3, message));
    }
    return STATUS_OK;
  }

 private:
  ChartAxis axis_;
};

// --- Linked dimensions -----------------------------------------------------------------------------

class GChartLinksDialog : public GDialog {
 public:
  GChartLinksDialog(wxWindow* parent, ViewState* vs, const ChartRecord& chart)
      : GDialog(DialogTemplateId{3513}, parent), vs_(vs), chart_(chart), links_(chart.linkedDimensions) {}
  const std::array<std::int32_t, GCHART_DIMENSIONS>& Links() const { return links_; }

 protected:
  Status InitStep(bool*) override {
    std::int32_t dimensions = 0;
    if (vs_ == nullptr || vs_->owner == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(vs_->owner->GetDimensionCount(&dimensions));
    for (std::int32_t i = 0; i < GCHART_DIMENSIONS; ++i) {
      auto* box = Find<wxCheckBox>(this, 1261 + i);
      if (box == nullptr) return GLOG_TRACE(STATUS_FAILURE);
      if (i >= dimensions) {
        box->Hide();
        continue;
      }
      std::string name;
      GLOG_CHECK(vs_->owner->GetDimensionName(i, &name));
      box->SetLabel(GWx_ToWx(name));
      const bool editable = GMarvix_LinkEditable(chart_, i);
      box->Enable(editable);
      box->SetValue(editable && links_[static_cast<std::size_t>(i)] != 0);
      box->Bind(wxEVT_CHECKBOX, [this, i](wxCommandEvent& e) {
        links_[static_cast<std::size_t>(i)] = e.IsChecked() ? 1 : 0;
      });
    }
    auto all = [this, dimensions](bool on) {
      for (std::int32_t i = 0; i < dimensions && i < GCHART_DIMENSIONS; ++i) {
        auto* box = Find<wxCheckBox>(this, 1261 + i);
        const bool set = on && box->IsEnabled();
        box->SetValue(set);
        links_[static_cast<std::size_t>(i)] = set ? 1 : 0;
      }
    };
    Bind(wxEVT_BUTTON, [all](wxCommandEvent&) { all(true); }, 2423);
    Bind(wxEVT_BUTTON, [all](wxCommandEvent&) { all(false); }, 2424);
    Fit();
    return STATUS_OK;
  }
  Status OkStep(bool* close) override {
    *close = true;
    return STATUS_OK;
  }

 private:
  ViewState* vs_;
  const ChartRecord& chart_;
  std::array<std::int32_t, GCHART_DIMENSIONS> links_;
};

// --- Element dialogs -------------------------------------------------------------------------------

class GChartElementDialogWx : public GDialog {
 public:
  GChartElementDialogWx(wxWindow* parent, GChartElementDialog which, const GChartElement& element)
      : GDialog(DialogTemplateId{TemplateOf(which)}, parent), which_(which), e_(element) {}
  const GChartElement& Element() const { return e_; }

  static int TemplateOf(GChartElementDialog which) {
    switch (which) {
      case GChartElementDialog::Bar: return 3531;
      case GChartElementDialog::Scatter: return 3532;
      case GChartElementDialog::Pie: return 3533;
      case GChartElementDialog::Line: return 3534;
      case GChartElementDialog::LineMarker: return 3535;
      default: return 0;
    }
  }

 protected:
  Status InitStep(bool*) override {
    switch (which_) {
      case GChartElementDialog::Bar:
        Swatches(this, 2064, GSwatchKind::Colour, GXgraph_PaletteIndex(e_.bar.fill));
        Swatches(this, 2062, GSwatchKind::Colour, e_.bar.second);
        Swatches(this, 2063, GSwatchKind::Hatch, e_.bar.hatch);
        break;
      case GChartElementDialog::Scatter:
        Swatches(this, 2220, GSwatchKind::Marker, e_.scatter.marker);
        Swatches(this, 2223, GSwatchKind::Colour, e_.scatter.colour);
        SetCheck(this, 2221, e_.scatter.flagC != 0);
        SetCheck(this, 2222, e_.scatter.flagD != 0);
        break;
      case GChartElementDialog::Pie: {
        Swatches(this, 2227, GSwatchKind::Colour, GXgraph_PaletteIndex(e_.bar.fill));
        Swatches(this, 2228, GSwatchKind::Colour, e_.bar.second);
        Swatches(this, 2226, GSwatchKind::Hatch, e_.bar.hatch);
        if (auto* explode = Find<wxChoice>(this, 2225)) {
          for (int p = 0; p <= 100; p += 10) explode->Append(wxString::Format("%d%%", p));
          explode->SetSelection(GMarvix_ExplodeEntry(e_.explode));
        }
        break;
      }
      case GChartElementDialog::Line:
        Swatches(this, 2216, GSwatchKind::Colour, e_.line.colour);
        Swatches(this, 2217, GSwatchKind::Pen, e_.line.pen);
        SetCheck(this, 2215, e_.line.flagA != 0);
        SetCheck(this, 2218, e_.line.flagB != 0);
        break;
      case GChartElementDialog::LineMarker:
        Swatches(this, 2233, GSwatchKind::Colour, e_.lineMarker.lineColour);
        Swatches(this, 2232, GSwatchKind::Colour, e_.lineMarker.markerColour);
        Swatches(this, 2231, GSwatchKind::Marker, e_.lineMarker.marker);
        Swatches(this, 2234, GSwatchKind::Pen, e_.lineMarker.pen);
        SetCheck(this, 2230, e_.lineMarker.flagE != 0);
        break;
      default:
        return GLOG_TRACE(STATUS_FAILURE);
    }
    return STATUS_OK;
  }
  Status OkStep(bool* close) override {
    switch (which_) {
      case GChartElementDialog::Bar:
        ReadFill(2064, 2062, 2063);
        break;
      case GChartElementDialog::Scatter:
        e_.scatter.marker = ValueOf(this, 2220, e_.scatter.marker);
        e_.scatter.colour = ValueOf(this, 2223, e_.scatter.colour);
        e_.scatter.flagC = CheckOf(this, 2221, e_.scatter.flagC);
        e_.scatter.flagD = CheckOf(this, 2222, e_.scatter.flagD);
        break;
      case GChartElementDialog::Pie:
        ReadFill(2227, 2228, 2226);
        if (auto* explode = Find<wxChoice>(this, 2225); explode != nullptr && explode->GetSelection() >= 0) {
          e_.explode = explode->GetSelection() * 0.1;
        }
        break;
      case GChartElementDialog::Line:
        e_.line.colour = ValueOf(this, 2216, e_.line.colour);
        e_.line.pen = ValueOf(this, 2217, e_.line.pen);
        e_.line.flagA = CheckOf(this, 2215, e_.line.flagA);
        e_.line.flagB = CheckOf(this, 2218, e_.line.flagB);
        break;
      case GChartElementDialog::LineMarker:
        e_.lineMarker.lineColour = ValueOf(this, 2233, e_.lineMarker.lineColour);
        e_.lineMarker.markerColour = ValueOf(this, 2232, e_.lineMarker.markerColour);
        e_.lineMarker.marker = ValueOf(this, 2231, e_.lineMarker.marker);
        e_.lineMarker.pen = ValueOf(this, 2234, e_.lineMarker.pen);
        e_.lineMarker.flagE = CheckOf(this, 2230, e_.lineMarker.flagE);
        break;
      default:
        break;
    }
    *close = true;
    return STATUS_OK;
  }

 private:
  // A bar's or a pie slice's fill: its palette colour, second colour and hatch.
  void ReadFill(int fill, int second, int hatch) {
    e_.bar.fill = GXgraph_PaletteRgb(ValueOf(this, fill, GXgraph_PaletteIndex(e_.bar.fill)));
    e_.bar.second = ValueOf(this, second, e_.bar.second);
    e_.bar.hatch = ValueOf(this, hatch, e_.bar.hatch);
  }

  GChartElementDialog which_;
  GChartElement e_;
};

}  // namespace

Status GMarvix_ChartOptions(wxWindow* owner, GChartOptionsRecord* options, int* result) {
  *result = 0;
  GChartOptionsDialog dialog(owner, *options);
  const Status st = dialog.Run();
  if (st == STATUS_CANCELLED) return STATUS_OK;
  GLOG_CHECK(st);
  *options = dialog.Options();
  *result = 1;
  return STATUS_OK;
}

Status GMarvix_ElementDialog(wxWindow* owner, GChartElementDialog which, GChartElement* element, int* result) {
  *result = 0;
  if (GChartElementDialogWx::TemplateOf(which) == 0) return STATUS_OK;
  GChartElementDialogWx dialog(owner, which, *element);
  const Status st = dialog.Run();
  if (st == STATUS_CANCELLED) return STATUS_OK;
  GLOG_CHECK(st);
  *element = dialog.Element();
  *result = 1;
  return STATUS_OK;
}

Status GMarvix_ScaleDialog(wxWindow* owner, ChartAxis* axis, int* result) {
  *result = 0;
  GChartScaleDialog dialog(owner, *axis);
  const Status st = dialog.Run();
  if (st == STATUS_CANCELLED) return STATUS_OK;
  GLOG_CHECK(st);
  if (dialog.automatic) {
    *result = 2;
    return STATUS_OK;
  }
  *axis = dialog.Axis();
  *result = 1;
  return STATUS_OK;
}

Status GMarvix_LinkedDimensionsDialog(wxWindow* owner, ViewState* vs, ChartRecord* chart, int* result) {
  *result = 0;
  GChartLinksDialog dialog(owner, vs, *chart);
  const Status st = dialog.Run();
  if (st == STATUS_CANCELLED) return STATUS_OK;
  GLOG_CHECK(st);
  chart->linkedDimensions = dialog.Links();
  *result = 1;
  return STATUS_OK;
}

Status GMarvix_ChooseChartFont(wxWindow* owner, ChartFont* font) {
  GLOG_CHECK(GHelp_PushContext(HelpContextId{3030}));
  wxFontData data;
  wxFont initial(wxFontInfo(font->points > 0 ? font->points : 9)
                     .FaceName(GWx_ToWx(font->face))
                     .Bold((font->style & 1) != 0)
                     .Italic((font->style & 2) != 0)
                     .Underlined((font->style & 4) != 0));
  data.SetInitialFont(initial);
  const std::uint32_t rgb = GXgraph_PaletteRgb(font->colour);
  data.SetColour(wxColour(GCanvas_Red(rgb), GCanvas_Green(rgb), GCanvas_Blue(rgb)));
  data.EnableEffects(true);
  wxFontDialog dialog(owner, data);
  const int answer = dialog.ShowModal();
  const Status popped = GHelp_PopContext();
  if (answer != wxID_OK) return STATUS_CANCELLED;
  GLOG_CHECK(popped);
  const wxFontData& chosen = dialog.GetFontData();
  const wxFont f = chosen.GetChosenFont();
  font->face = GWx_FromWx(f.GetFaceName()).substr(0, 31);
  const wxColour c = chosen.GetColour();
  font->colour = GXgraph_PaletteIndex(GCanvas_Rgb(c.Red(), c.Green(), c.Blue()));
  font->style = (f.GetStyle() == wxFONTSTYLE_ITALIC ? 2 : 0) + (f.GetWeight() >= wxFONTWEIGHT_BOLD ? 1 : 0) +
                (f.GetUnderlined() ? 4 : 0);
  font->points = f.GetPointSize();
  return STATUS_OK;
}
