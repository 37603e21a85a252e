// The row-title column: its width, the height its title needs above the row labels, and the
// title printed in the corner cell of every page.
#include <algorithm>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Tprint/tprint_p.h"

namespace {

// Formats the row title at a given width and hands the result to a processor that either measures
// it or prints it; the same part serves the three GTablePrintImpl methods below.
class GRowTitlePart : public GPrintedPart {
 public:
  Status Setup(PtrPrintArea& area, std::uint32_t cellWidth, PtrWgdi& dc, GTablePrintMetrics* metrics,
               GTextFormatter* formatter, GTextProcessor* processor) {
    GLOG_CHECK(GPrintedPart::Setup(nullptr, false, area, dc, metrics, formatter, processor));
    // The formatter's width is set before the title is read, so the title is wrapped at cellWidth.
    Status st = formatter_->SetWidth(cellWidth);
    if (st == STATUS_OK) {
      try {
        st = area.Pointee()->GetText(&title_);
      } catch (...) {
        st = GLog_CaughtToStatus(__FILE__, __LINE__);
      }
    }
    if (st != STATUS_OK) return FailSetup(st);
    return STATUS_OK;
  }
  Status Run() override {
    bool fits = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string formatted;
    std::uint32_t lines = 0;
    GLOG_CHECK(formatter_->Format(title_, &fits, &width, &height, &formatted, &lines));
    Status st = processor_->PutTitleText(formatted, fits, width, height, true);
    // A processor's refusal returns before Flush, so a measurer applies its lower bound only after
    // a title that fits.
    if (st != STATUS_OK) return st;
    GLOG_CHECK(processor_->Flush());
    return STATUS_OK;
  }

 private:
  std::string title_;
};

class GRowTitleWidthMeasurer : public GTextMeasurer {
 public:
  std::uint32_t lower = 0;
  std::uint32_t upper = 0;
  // Keeps the widest formatted width seen; a title that cannot wrap into the column is reported as
  // too wide.
  Status PutTitleText(const std::string&, bool fits, std::uint32_t width, std::uint32_t, bool) override {
    if (!fits) return GLangm_SetErrorText(GTPRINT_TEXT_ROW_TITLE_TOO_WIDE, STATUS_TPRINT_NOT_WRAPPED);
    target->rowTitleWidth = std::max(target->rowTitleWidth, static_cast<std::int32_t>(width));
    return STATUS_OK;
  }
  Status Flush() override {
    // Flush raises the width to the band's lower bound; for example, a 900-wide title with lower
    // 1200 gives 1200.
    target->rowTitleWidth = std::max(target->rowTitleWidth, static_cast<std::int32_t>(lower));
    return STATUS_OK;
  }
};

class GRowTitleHeightMeasurer : public GTextMeasurer {
 public:
  std::uint32_t lower = 0;
  std::uint32_t upper = 0;
  Status PutTitleText(const std::string&, bool fits, std::uint32_t, std::uint32_t height, bool) override {
    if (!fits) return GLangm_SetErrorText(GTPRINT_TEXT_ROW_TITLE_TOO_WIDE, STATUS_TPRINT_NOT_WRAPPED);
    // The wrapped title must fit the heading band's upper bound; its height is stored as it is and
    // raised to lower in Flush.
    if (height > upper) return GLangm_SetErrorText(GTPRINT_TEXT_ROW_TITLE_TOO_HIGH, STATUS_TPRINT_TOO_HIGH);
    target->headingHeight = static_cast<std::int32_t>(height);
    return STATUS_OK;
  }
  Status Flush() override {
    target->headingHeight = std::max(target->headingHeight, static_cast<std::int32_t>(lower));
    return STATUS_OK;
  }
};

class GRowTitleOutput : public GTextOutput {
 public:
  const GWgdiPen* pen = nullptr;
  std::uint32_t alignment = 0;
  PtrFont font;
  GWgdiRect cell;
  Status PutTitleText(const std::string& text, bool fits, std::uint32_t, std::uint32_t, bool) override {
    if (!fits) return GLOG_TRACE(STATUS_FAILURE);
    // The title is drawn in the corner cell with right and bottom rules, bottom-aligned as
    // PrintRowTitle set it.
    GLOG_CHECK(AddRegion(cell, text, alignment, pen, font, GPRNREG_BORDER_RIGHT | GPRNREG_BORDER_BOTTOM));
    return STATUS_OK;
  }
};

// Sets the part up, runs it and puts the font back; the first failure wins.
Status RunPart(GRowTitlePart& part, PtrPrintArea& area, std::uint32_t cellWidth, PtrWgdi& dc,
               GTablePrintMetrics* metrics, GTextFormatter* formatter, GTextProcessor* processor) {
  GLOG_CHECK(part.Setup(area, cellWidth, dc, metrics, formatter, processor));
  return part.RunAndRestoreFont();
}

}  // namespace

// The title is wrapped at the band's upper bound, capped at the body width; the column gets the
// widest title width, but at least the lower bound.
Status GTablePrintImpl::MeasureRowTitleWidth() {
  std::uint32_t lower = 0;
  std::uint32_t upper = 0;
  GLOG_CHECK(WidthBand(GAREA_ROW_BLOCK, &lower, &upper));
  GRowTitleWidthMeasurer measurer;
  measurer.upper = std::min<std::uint32_t>(OfWidth(upper), static_cast<std::uint32_t>(metrics.bodyWidth));
  measurer.lower = OfWidth(lower);
  GTextFormatter formatter;
  GLOG_CHECK(formatter.Attach(dc, true, 0));
  // A failing BeginPhase ends the measuring before the title area is read.
  Status st = measurer.BeginPhase(&metrics, &phases);
  if (st != STATUS_OK) return st;
  PtrPrintArea area;
  GLOG_CHECK(Area(GAREA_ROW_TITLE, area));
  GRowTitlePart part;
  return RunPart(part, area, measurer.upper, dc, &metrics, &formatter, &measurer);
}

// Wraps the title at metrics.rowTitleWidth, so that width must be measured first; the result
// becomes the heading height.
Status GTablePrintImpl::MeasureRowTitleHeight() {
  GTextFormatter formatter;
  GLOG_CHECK(formatter.Attach(dc, true, 0));
  std::uint32_t lower = 0;
  std::uint32_t upper = 0;
  GLOG_CHECK(HeightBand(GAREA_HEADING_BLOCK, &lower, &upper));
  GRowTitleHeightMeasurer measurer;
  measurer.lower = OfHeight(lower);
  measurer.upper = OfHeight(upper);
  Status st = measurer.BeginPhase(&metrics, &phases);
  if (st != STATUS_OK) return st;
  PtrPrintArea area;
  GLOG_CHECK(Area(GAREA_ROW_TITLE, area));
  GRowTitlePart part;
  return RunPart(part, area, static_cast<std::uint32_t>(metrics.rowTitleWidth), dc, &metrics, &formatter, &measurer);
}

Status GTablePrintImpl::PrintRowTitle(PtrPrnreg& list) {
  GTextFormatter formatter;
  GLOG_CHECK(formatter.Attach(dc, true, 0));
  PtrPrintArea area;
  GLOG_CHECK(Area(GAREA_ROW_TITLE, area));
  GRowTitleOutput output;
  GLOG_CHECK(output.Attach(&metrics, list, dc));
  output.pen = &rulePen;
  GLOG_CHECK(GTprint_AreaStyle(area, &output.alignment, output.font));
  output.alignment |= GPRNREG_ALIGN_BOTTOM;
  // The corner cell spans the row-title column and the heading band at the top of the body, the
  // same band the data rows start below.
  output.cell = {metrics.bodyLeft, metrics.bodyTop, metrics.bodyLeft + metrics.rowTitleWidth,
                 metrics.bodyTop - metrics.headingHeight};
  GRowTitlePart part;
  GLOG_CHECK(RunPart(part, area, static_cast<std::uint32_t>(metrics.rowTitleWidth), dc, &metrics, &formatter, &output));
  return STATUS_OK;
}
