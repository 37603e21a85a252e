// The chart library's drawing and hit tests: one geometry per item kind serves both.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "Canvas/reccanvas.h"
#include "Str/strclass.h"
#include "Xgraph/xgscene.h"

namespace xgraph {

namespace {

// Px clamps to this bound before rounding, so every result fits easily in a 32-bit coordinate.
constexpr double kLimit = 1.0e6;  // canvas coordinates are kept within this

// Rounds half away from zero, so Px(2.5) is 3 and Px(-2.5) is -3, and values beyond the bound
// clamp to it, so Px(3e7) is 1000000. The tests are written negated so that NaN fails the first
// one and becomes -kLimit instead of reaching lround.
std::int32_t Px(double v) {
  if (!(v > -kLimit)) return static_cast<std::int32_t>(-kLimit);
  if (!(v < kLimit)) return static_cast<std::int32_t>(kLimit);
  return static_cast<std::int32_t>(std::lround(v));
}

GCanvasPoint Pt(double x, double y) { return {Px(x), Px(y)}; }

// Pen codes 1 to 4 pick the dash patterns and 5 picks no line at all; 0 and every other value draw
// solid.
GCanvasLineStyle LineStyleOf(int pen) {
  switch (pen) {
    case 1: return GCanvasLineStyle::Dash;
    case 2: return GCanvasLineStyle::Dot;
    case 3: return GCanvasLineStyle::DashDot;
    case 4: return GCanvasLineStyle::DashDotDot;
    case 5: return GCanvasLineStyle::Null;
    default: return GCanvasLineStyle::Solid;
  }
}

// The colour is a palette index. A positive weight is scaled by the frame's Units, rounded, and
// kept at least 1 so that thin lines never vanish; a weight of 0 or less gives width 0.
GCanvasPen PenOf(int pen, int weight, int colourIndex, const Frame& f) {
  GCanvasPen p;
  p.colour = GXgraph_PaletteRgb(colourIndex);
  p.style = LineStyleOf(pen);
  p.width = weight > 0 ? std::max<std::int32_t>(1, Px(f.Units(weight))) : 0;
  return p;
}

// Width 0 here, as in PenOf for weight 0.
GCanvasPen SolidPen(std::uint32_t rgb) { return GCanvasPen{rgb, 0, GCanvasLineStyle::Solid}; }
// Used wherever a shape must be filled without an outline.
constexpr GCanvasPen kNoPen{0, 0, GCanvasLineStyle::Null};

// Takes a colour value that is already RGB, not a palette index. Hatch codes 0 to 5 pick a pattern
// drawn opaque, so the gaps between hatch lines show white rather than what lies beneath. Any
// other code, such as -1, gives a plain solid fill with opaque off.
GCanvasBrush BrushOf(std::uint32_t rgb, int hatch) {
  GCanvasBrush b;
  b.colour = rgb;
  b.opaque = true;
  b.background = GCanvas_Rgb(255, 255, 255);
  switch (hatch) {
    case 0: b.fill = GCanvasFill::Horizontal; break;
    case 1: b.fill = GCanvasFill::Vertical; break;
    case 2: b.fill = GCanvasFill::BackwardDiagonal; break;
    case 3: b.fill = GCanvasFill::ForwardDiagonal; break;
    case 4: b.fill = GCanvasFill::Cross; break;
    case 5: b.fill = GCanvasFill::DiagonalCross; break;
    default: b.fill = GCanvasFill::Solid; b.opaque = false; break;
  }
  return b;
}

// Used for hollow markers and for unfilled frames: only the outline is drawn.
constexpr GCanvasBrush kNoBrush{0, GCanvasFill::Null, false, 0};

// A factor up to 1 darkens each channel towards 0; a factor above 1 moves it towards 255 by
// (factor - 1) of the remaining distance. Channel 100 becomes 60 at 0.6 and 100 + 155 × 0.4 = 162
// at 1.4. Results are rounded and clamped to 0..255.
std::uint32_t Shade(std::uint32_t rgb, double factor) {
  auto c = [factor](std::uint8_t v) {
    const double s = factor <= 1.0 ? v * factor : v + (255 - v) * (factor - 1.0);
    return static_cast<std::uint8_t>(std::clamp(std::lround(s), 0L, 255L));
  };
  return GCanvas_Rgb(c(GCanvas_Red(rgb)), c(GCanvas_Green(rgb)), c(GCanvas_Blue(rgb)));
}

// ---- Bars

struct Bar {
  // The front face's edges, in canvas units, as MakeBar computes them; FrontRect expects t above
  // b.
  double l, t, r, b;
  double depth;   // the receding faces, in canvas units (0 for flat bars)
  double shift;   // the whole bar moved back (right and up) by this, for deep bars
  // category is the point index of the bar; series is its series within the item, 0 for a
  // single-series bars item.
  int category, series;
};

// The canvas length of one category step along the axis the bars stand on, which scales the 3-D
// depth. If X(1) and X(0) lie 40 units apart, a bar of width 0.8 gets a depth of 0.25 × 0.8 × 40 =
// 8.
double CategoryUnit(const Frame& f, bool horizontal) {
  return horizontal ? std::fabs(f.Y(0.0) - f.Y(1.0)) : std::fabs(f.X(1.0) - f.X(0.0));
}

// Spans pos ± half across the category axis and from..to along the value axis. Ordering the ends
// with min and max lets negative bars, whose value lies below the base, come out with the same
// edge order.
Bar MakeBar(const Frame& f, bool horizontal, double pos, double half, double from, double to) {
  Bar bar{};
  if (horizontal) {
    bar.t = f.Y(pos + half);
    bar.b = f.Y(pos - half);
    bar.l = f.X(std::min(from, to));
    bar.r = f.X(std::max(from, to));
  } else {
    bar.l = f.X(pos - half);
    bar.r = f.X(pos + half);
    bar.t = f.Y(std::max(from, to));
    bar.b = f.Y(std::min(from, to));
  }
  return bar;
}

// Zero clamped into the data window, so bars grow from 0 or, when 0 is not shown, from the nearest
// window edge: with a y window of 5..20 the base is 5. std::clamp needs the window's minimum not
// to exceed its maximum.
double Base(const Frame& f, bool horizontal) {
  return horizontal ? std::clamp(0.0, f.xmin, f.xmax) : std::clamp(0.0, f.ymin, f.ymax);
}

// Every bar of a bars item in drawing order (back to front).
template <class Fn>
void ForEachBar(const Item& item, const Frame& f, Fn fn) {
  // Bars items keep one value per point; multi-bars items keep d.series values per point at index
  // p × series + s.
  const BlockData& d = item.data;
  // The style holds GXGRAPH_BARS plus option bits, so the base value is subtracted before the bits
  // are tested.
  const bool horizontal = (item.barStyle - GXGRAPH_BARS) & GXGRAPH_BARS_HORIZONTAL;
  const double unit = CategoryUnit(f, horizontal);
  const double base = Base(f, horizontal);
  // Single series: each present point gives one bar, its position read from x (from y for
  // horizontal bars), with depth only when the 3-D bit is set.
  if (item.type == ItemType::Bars) {
    const bool solid = (item.barStyle - GXGRAPH_BARS) & GXGRAPH_BARS_3D;
    for (int p = 0; p < d.points; ++p) {
      if (d.Missing(static_cast<std::size_t>(p))) continue;
      const double pos = horizontal ? d.y[p] : d.x[p];
      const double value = horizontal ? d.x[p] : d.y[p];
      Bar bar = MakeBar(f, horizontal, pos, item.width / 2.0, base, value);
      bar.depth = solid ? 0.25 * item.width * unit : 0.0;
      bar.category = p;
      bar.series = 0;
      fn(bar);
    }
    return;
  }
  const int n = d.series;
  // Positive values stack upward on `up` and negative ones downward on `down`, each starting from
  // the base. Values 3, -2 and 4 at base 0 give bars 0..3, -2..0 and 3..7. A missing value takes
  // no room in the stack.
  if (item.mode == GXGRAPH_MULTI_STACKED) {
    for (int p = 0; p < d.points; ++p) {
      double up = base, down = base;
      for (int s = 0; s < n; ++s) {
        const std::size_t k = static_cast<std::size_t>(p) * n + s;
        if (d.Missing(k)) continue;
        const double v = d.y[k];
        Bar bar = v >= 0 ? MakeBar(f, horizontal, d.x[p], item.width / 2.0, up, up + v)
                         : MakeBar(f, horizontal, d.x[p], item.width / 2.0, down + v, down);
        (v >= 0 ? up : down) += v;
        bar.depth = 0.0;
        bar.category = p;
        bar.series = s;
        fn(bar);
      }
    }
  } else if (item.mode == GXGRAPH_MULTI_DEEP) {
    const double d1 = 0.25 * item.width * unit;
    for (int s = n - 1; s >= 0; --s) {
      for (int p = 0; p < d.points; ++p) {
        const std::size_t k = static_cast<std::size_t>(p) * n + s;
        if (d.Missing(k)) continue;
        Bar bar = MakeBar(f, horizontal, d.x[p], item.width / 2.0, base, d.y[k]);
        bar.depth = d1;
        bar.shift = s * d1;
        bar.category = p;
        bar.series = s;
        fn(bar);
      }
    }
  } else {
    // Side by side: the n bars of a point form a group n × width wide, centred on x. With n = 3,
    // width 0.2 and x = 5, the centres are 4.8, 5.0 and 5.2.
    const double group = item.width * n;
    for (int p = 0; p < d.points; ++p) {
      for (int s = 0; s < n; ++s) {
        const std::size_t k = static_cast<std::size_t>(p) * n + s;
        if (d.Missing(k)) continue;
        const double centre = d.x[p] - group / 2.0 + (s + 0.5) * item.width;
        Bar bar = MakeBar(f, horizontal, centre, item.width / 2.0, base, d.y[k]);
        bar.depth = 0.0;
        bar.category = p;
        bar.series = s;
        fn(bar);
      }
    }
  }
}

// Rounds the shifted front face and widens it to at least one unit each way, so a bar whose value
// equals the base still paints a line and can still be hit.
GCanvasRect FrontRect(const Bar& bar) {
  GCanvasRect r{Px(bar.l + bar.shift), Px(bar.t - bar.shift), Px(bar.r + bar.shift), Px(bar.b - bar.shift)};
  if (r.right <= r.left) r.right = r.left + 1;
  if (r.bottom <= r.top) r.bottom = r.top + 1;
  return r;
}

// Gets every bar from ForEachBar and draws it with its series' fill, hatch and outline colour.
// Thin flat bars are collected into per-series runs and drawn merged. 3-D bars add a lighter top
// face and a darker right face.
void DrawBars(const Item& item, GCanvas& canvas, const Frame& f) {
  const int n = item.data.series;
  // A multi-bars item looks up each series' settings; a bars item has one setting for all of its
  // bars.
  auto fillOf = [&item](int s) { return item.type == ItemType::Bars ? item.fill : item.fills[s]; };
  auto hatchOf = [&item](int s) { return item.type == ItemType::Bars ? item.hatch : item.hatches[s]; };
  auto secondOf = [&item](int s) { return item.type == ItemType::Bars ? item.second : item.seconds[s]; };
  // Bars thinner than two units of the canvas are merged by column, per series: thousands of them
  // would otherwise be drawn over each other.
  struct Run {
    // Set while a merged rectangle is waiting to be drawn.
    bool open = false;
    GCanvasRect rect;
  };
  std::vector<Run> runs(static_cast<std::size_t>(n));
  // The last pen and brush set, coded as s × 2 plus 1 for an outline. Equal codes skip setting
  // them again; -1 forces the next use to set them.
  int current = -1;
  auto use = [&](int s, bool outline) {
    if (current == s * 2 + (outline ? 1 : 0)) return;
    current = s * 2 + (outline ? 1 : 0);
    canvas.SetBrush(BrushOf(fillOf(s), hatchOf(s)));
    canvas.SetPen(outline ? SolidPen(GXgraph_PaletteRgb(secondOf(s))) : kNoPen);
  };
  // Draws the series' pending merged rectangle, without an outline, and closes the run.
  auto flush = [&](int s) {
    Run& run = runs[static_cast<std::size_t>(s)];
    if (!run.open) return;
    use(s, false);
    canvas.DrawRectangle(run.rect);
    run.open = false;
  };
  const bool horizontal = (item.barStyle - GXGRAPH_BARS) & GXGRAPH_BARS_HORIZONTAL;
  ForEachBar(item, f, [&](const Bar& bar) {
    const GCanvasRect front = FrontRect(bar);
    const int s = bar.series;
    // Only flat bars are merged; a bar with depth always draws its faces.
    const bool thin = bar.depth == 0.0 && (horizontal ? front.Height() < 2 : front.Width() < 2);
    if (thin) {
      Run& run = runs[static_cast<std::size_t>(s)];
      // A bar joins the open run only when it starts at the same column (the same row for
      // horizontal bars); the union then widens the value span. Any other thin bar draws the old
      // run first and opens a new one.
      if (run.open && (horizontal ? run.rect.top == front.top : run.rect.left == front.left)) {
        run.rect.left = std::min(run.rect.left, front.left);
        run.rect.top = std::min(run.rect.top, front.top);
        run.rect.right = std::max(run.rect.right, front.right);
        run.rect.bottom = std::max(run.rect.bottom, front.bottom);
        return;
      }
      flush(s);
      run.open = true;
      run.rect = front;
      return;
    }
    // A wide bar first draws the pending run of its own series, so that run is not painted over it
    // later.
    flush(s);
    // Outlines appear only when the item's edges setting is nonzero.
    use(s, item.edges != 0);
    canvas.DrawRectangle(front);
    // The top face is the front's top edge pushed dp right and dp up; the side face is the right
    // edge pushed the same way. Both take the front's hatch, shaded 1.4 for the top and 0.6 for
    // the side. Only GXGRAPH_EDGES_ALL outlines them.
    if (bar.depth > 0.0) {
      const double dp = bar.depth;
      const double l = bar.l + bar.shift, r = bar.r + bar.shift, t = bar.t - bar.shift, b = bar.b - bar.shift;
      const GCanvasPoint top[] = {Pt(l, t), Pt(l + dp, t - dp), Pt(r + dp, t - dp), Pt(r, t)};
      const GCanvasPoint side[] = {Pt(r, t), Pt(r + dp, t - dp), Pt(r + dp, b - dp), Pt(r, b)};
      const GCanvasPen edge = item.edges == GXGRAPH_EDGES_ALL ? SolidPen(GXgraph_PaletteRgb(secondOf(s))) : kNoPen;
      canvas.SetPen(edge);
      canvas.SetBrush(BrushOf(Shade(fillOf(s), 1.4), hatchOf(s)));
      canvas.DrawPolygon(top, 4);
      canvas.SetBrush(BrushOf(Shade(fillOf(s), 0.6), hatchOf(s)));
      canvas.DrawPolygon(side, 4);
      // The faces changed pen and brush behind use(), so its cache is cleared.
      current = -1;
    }
  });
  // Runs still open when the bars end are drawn here.
  for (int s = 0; s < n; ++s) flush(s);
}

// ---- Lines and markers

// The canvas points of a run of present points, with the points that fall in one column of the
// canvas reduced to the column's lowest and highest, in the direction the line goes through it:
// at a unit a column the picture is the same, and dense series cost two points a column.
class Thinner {
 public:
  // byRow: the same for rows of the canvas (lines whose positions run up the vertical axis).
  explicit Thinner(std::vector<GCanvasPoint>& out, bool byRow = false) : out_(out), byRow_(byRow) {}
  // In row mode x and y are swapped on entry, so the column logic below works on rows. Points only
  // merge while they arrive one after another in the same column; a later return to a column
  // starts a new entry.
  void Add(GCanvasPoint p) {
    if (byRow_) std::swap(p.x, p.y);
    if (open_ && p.x == x_) {
      lo_ = std::min(lo_, p.y);
      hi_ = std::max(hi_, p.y);
      last_ = p.y;
      return;
    }
    Flush();
    open_ = true;
    x_ = p.x;
    first_ = lo_ = hi_ = last_ = p.y;
  }
  // Emits the column's low then high end if the line went down through it (first ≤ last), and high
  // then low otherwise; a column whose values were all equal emits one point. With y values 5, 9,
  // 3, 7 in column 10, first is 5 and last is 7, so it emits (10,3) and (10,9). It must be called
  // after the last Add, or the final column is lost.
  void Flush() {
    if (!open_) return;
    open_ = false;
    const bool down = first_ <= last_;
    Push(down ? lo_ : hi_);
    if (lo_ != hi_) Push(down ? hi_ : lo_);
  }

 private:
  // Swaps row mode's coordinates back before storing.
  void Push(std::int32_t v) { out_.push_back(byRow_ ? GCanvasPoint{v, x_} : GCanvasPoint{x_, v}); }
  std::vector<GCanvasPoint>& out_;
  bool byRow_ = false;
  bool open_ = false;
  // x_ is the open column; first_ and last_ are its first and latest values; lo_ and hi_ are its
  // range.
  std::int32_t x_ = 0, first_ = 0, lo_ = 0, hi_ = 0, last_ = 0;
};

// Runs of consecutive present points (a missing point breaks the line).
template <class Fn>
void ForEachRun(const BlockData& d, int series, Fn fn) {
  // p runs one past the last point, so that position acts as a missing point and closes a run
  // reaching the end. fn gets half-open ranges: with five points and point 2 missing, the runs are
  // (0,2) and (3,5).
  int begin = -1;
  for (int p = 0; p <= d.points; ++p) {
    const bool present = p < d.points && !d.Missing(static_cast<std::size_t>(p) * d.series + series);
    if (present && begin < 0) begin = p;
    if (!present && begin >= 0) {
      fn(begin, p);
      begin = -1;
    }
  }
}

// True when the block's points are (value, position): positions 1, 2, ... on y.
bool PositionsOnY(const BlockData& d) {
  // Every y must equal its point number plus one. The second loop then returns true only if x is
  // not also 1, 2, ..., so a block in which both are 1..n counts as positions on x. An empty block
  // gives false.
  for (int p = 0; p < d.points; ++p) {
    if (d.y[static_cast<std::size_t>(p)] != p + 1) return false;
  }
  for (int p = 0; p < d.points; ++p) {
    if (d.x[static_cast<std::size_t>(p)] != p + 1) return true;
  }
  return false;
}

// The half size is at least 1. Box, circle and dot bounds get one extra unit on the right and
// bottom. Unknown marker codes draw nothing.
void DrawMarker(GCanvas& canvas, int marker, double cx, double cy, double half) {
  const double h = std::max(1.0, half);
  switch (marker) {
    case GXGRAPH_MARKER_X:
      canvas.DrawLine(Pt(cx - h, cy - h), Pt(cx + h, cy + h));
      canvas.DrawLine(Pt(cx - h, cy + h), Pt(cx + h, cy - h));
      break;
    case GXGRAPH_MARKER_UPTRIANGLE: {
      const GCanvasPoint t[] = {Pt(cx, cy - h), Pt(cx + h, cy + h), Pt(cx - h, cy + h)};
      canvas.DrawPolygon(t, 3);
      break;
    }
    case GXGRAPH_MARKER_DOWNTRIANGLE: {
      const GCanvasPoint t[] = {Pt(cx - h, cy - h), Pt(cx + h, cy - h), Pt(cx, cy + h)};
      canvas.DrawPolygon(t, 3);
      break;
    }
    case GXGRAPH_MARKER_BOX: canvas.DrawRectangle({Px(cx - h), Px(cy - h), Px(cx + h) + 1, Px(cy + h) + 1}); break;
    case GXGRAPH_MARKER_PLUS:
      canvas.DrawLine(Pt(cx - h, cy), Pt(cx + h, cy));
      canvas.DrawLine(Pt(cx, cy - h), Pt(cx, cy + h));
      break;
    case GXGRAPH_MARKER_ASTERISK:
      canvas.DrawLine(Pt(cx - h, cy), Pt(cx + h, cy));
      canvas.DrawLine(Pt(cx, cy - h), Pt(cx, cy + h));
      canvas.DrawLine(Pt(cx - h * 0.7, cy - h * 0.7), Pt(cx + h * 0.7, cy + h * 0.7));
      canvas.DrawLine(Pt(cx - h * 0.7, cy + h * 0.7), Pt(cx + h * 0.7, cy - h * 0.7));
      break;
    case GXGRAPH_MARKER_DIAMOND: {
      const GCanvasPoint t[] = {Pt(cx, cy - h), Pt(cx + h, cy), Pt(cx, cy + h), Pt(cx - h, cy)};
      canvas.DrawPolygon(t, 4);
      break;
    }
    // The circle's bounds are the box marker's bounds.
    case GXGRAPH_MARKER_CIRCLE: canvas.DrawEllipse({Px(cx - h), Px(cy - h), Px(cx + h) + 1, Px(cy + h) + 1}); break;
    case GXGRAPH_MARKER_DOT: {
      // The dot is half the marker's size, and at least 1 unit.
      const double q = std::max(1.0, h / 2.0);
      canvas.DrawEllipse({Px(cx - q), Px(cy - q), Px(cx + q) + 1, Px(cy + q) + 1});
      break;
    }
    default: break;
  }
}

// markerSize scaled by the frame's Units; a negative size counts as 0.
double MarkerHalf(const Item& item, const Frame& f) { return f.Units(std::max(0, item.markerSize)); }

// Codes outside NONE (exclusive) to DOT draw no markers. series selects the value column, while
// the x positions are shared by every series at a point.
void DrawMarkers(const Item& item, GCanvas& canvas, const Frame& f, int series = 0) {
  if (item.marker <= GXGRAPH_MARKER_NONE || item.marker > GXGRAPH_MARKER_DOT) return;
  const std::uint32_t colour = GXgraph_PaletteRgb(item.markerColour);
  // Markers made only of lines, and the dot, keep the solid brush even when the item is hollow;
  // the other shapes lose their fill.
  const bool lines = item.marker == GXGRAPH_MARKER_X || item.marker == GXGRAPH_MARKER_PLUS ||
                     item.marker == GXGRAPH_MARKER_ASTERISK;
  canvas.SetPen(SolidPen(colour));
  canvas.SetBrush(item.hollow && !lines && item.marker != GXGRAPH_MARKER_DOT
                      ? kNoBrush
                      : GCanvasBrush{colour, GCanvasFill::Solid, false, 0});
  const double half = MarkerHalf(item, f);
  const BlockData& d = item.data;
  for (int p = 0; p < d.points; ++p) {
    const std::size_t k = static_cast<std::size_t>(p) * d.series + series;
    if (d.Missing(k)) continue;
    DrawMarker(canvas, item.marker, f.X(d.x[p]), f.Y(d.y[k]), half);
  }
}

// A polyline in pieces of a few dozen points that share their ends: a device strokes many
// short paths much faster than one long one that crosses itself in every column.
void DrawPieces(GCanvas& canvas, const std::vector<GCanvasPoint>& points) {
  // Each piece starts on the last point of the one before (the step is kPiece − 1), so the pieces
  // join without gaps. 100 points give pieces 0..47, 47..94 and 94..99.
  constexpr std::size_t kPiece = 48;
  // A lone point becomes a zero-length line so that it still shows; an empty list draws nothing.
  if (points.size() == 1) {
    canvas.DrawLine(points[0], points[0]);
    return;
  }
  for (std::size_t from = 0; from + 1 < points.size(); from += kPiece - 1) {
    canvas.DrawPolyline(points.data() + from, std::min(kPiece, points.size() - from));
  }
}

// Draws series 0 only. Each run of present points is thinned and drawn separately, so a missing
// point leaves a gap.
void DrawPolyRuns(const BlockData& d, GCanvas& canvas, const Frame& f) {
  std::vector<GCanvasPoint> points;
  const bool byRow = PositionsOnY(d);
  ForEachRun(d, 0, [&](int begin, int end) {
    points.clear();
    Thinner thin(points, byRow);
    for (int p = begin; p < end; ++p) thin.Add(Pt(f.X(d.x[p]), f.Y(d.y[p])));
    thin.Flush();
    DrawPieces(canvas, points);
  });
}

// More points than the plot has columns: a line through them is drawn unsmoothed.
bool Dense(const BlockData& d, const Frame& f) {
  // Compares the point count with the plot's extent in canvas units, its height when positions run
  // on y: 2000 points over a plot 600 units wide count as dense.
  return d.points > (PositionsOnY(d) ? std::fabs(f.pb - f.pt) : std::fabs(f.pr - f.pl));
}

// Draws in layers: the optional area fill, then the line, then the optional dots for line items,
// then markers for the other types. Each later layer covers the earlier ones.
void DrawLine(const Item& item, GCanvas& canvas, const Frame& f) {
  const BlockData& d = item.data;
  const GCanvasPen pen = PenOf(item.line.pen, item.line.weight, item.line.colour, f);
  // Each run becomes a polygon closed by two points on the base: below the run's ends, or level
  // with them at the base x when the positions run on y.
  if (item.type == ItemType::Line && item.flagB) {
    const bool onY = PositionsOnY(d);
    canvas.SetPen(kNoPen);
    canvas.SetBrush(GCanvasBrush{GXgraph_PaletteRgb(item.line.colour), GCanvasFill::Solid, false, 0});
    std::vector<GCanvasPoint> poly;
    ForEachRun(d, 0, [&](int begin, int end) {
      poly.clear();
      for (int p = begin; p < end; ++p) poly.push_back(Pt(f.X(d.x[p]), f.Y(d.y[p])));
      if (onY) {
        const double bx = f.X(Base(f, true));
        poly.push_back(Pt(bx, f.Y(d.y[end - 1])));
        poly.push_back(Pt(bx, f.Y(d.y[begin])));
      } else {
        const double by = f.Y(Base(f, false));
        poly.push_back(Pt(f.X(d.x[end - 1]), by));
        poly.push_back(Pt(f.X(d.x[begin]), by));
      }
      canvas.DrawPolygon(poly.data(), poly.size());
    });
  }
  // Line and line-marker items always draw the line; a markers item draws it only when joined, and
  // then in the marker colour.
  if (item.type != ItemType::Markers || item.joined) {
    canvas.SetPen(item.type == ItemType::Markers ? SolidPen(GXgraph_PaletteRgb(item.markerColour)) : pen);
    const bool dense = Dense(d, f);
    // Antialiasing is turned off for dense lines and afterwards turned on, whatever its state was
    // before.
    if (dense) canvas.SetAntialias(false);
    DrawPolyRuns(d, canvas, f);
    if (dense) canvas.SetAntialias(true);
  }
  if (item.type == ItemType::Line && item.flagA) {
    // Whatever the line's dash style, the dots get a thin solid outline in the line's colour.
    canvas.SetPen(pen.style == GCanvasLineStyle::Null ? SolidPen(pen.colour) : GCanvasPen{pen.colour, 0, GCanvasLineStyle::Solid});
    canvas.SetBrush(GCanvasBrush{pen.colour, GCanvasFill::Solid, false, 0});
    // The dot radius is Units(1.5), and at least one canvas unit.
    const double q = std::max(1.0, f.Units(1.5));
    for (int p = 0; p < d.points; ++p) {
      if (d.Missing(static_cast<std::size_t>(p))) continue;
      const double x = f.X(d.x[p]), y = f.Y(d.y[p]);
      canvas.DrawEllipse({Px(x - q), Px(y - q), Px(x + q) + 1, Px(y + q) + 1});
    }
  }
  // Markers and line-marker items get their markers on top of the line.
  if (item.type != ItemType::Line) DrawMarkers(item, canvas, f);
}

// The running totals of a stacked-lines item: tops[s][p] is the top of series s at point p;
// a missing value adds nothing.
std::vector<std::vector<double>> StackTops(const BlockData& d, double base) {
  // Every series gets a value at every point, so a missing value's top equals the top below it.
  // Base 0 with values 2, missing, 3 gives tops 2, 2 and 5.
  std::vector<std::vector<double>> tops(static_cast<std::size_t>(d.series),
                                        std::vector<double>(static_cast<std::size_t>(d.points)));
  for (int p = 0; p < d.points; ++p) {
    double sum = base;
    for (int s = 0; s < d.series; ++s) {
      const std::size_t k = static_cast<std::size_t>(p) * d.series + s;
      if (!d.Missing(k)) sum += d.y[k];
      tops[s][p] = sum;
    }
  }
  return tops;
}

// Works series by series from the running totals. For each run of a series' present points it
// draws an optional band, then the series' top line, thinned by column.
void DrawStackedLines(const Item& item, GCanvas& canvas, const Frame& f) {
  const BlockData& d = item.data;
  const double base = Base(f, false);
  const auto tops = StackTops(d, base);
  std::vector<GCanvasPoint> points;
  const bool dense = Dense(d, f);
  if (dense) canvas.SetAntialias(false);
  for (int s = 0; s < d.series; ++s) {
    const std::uint32_t colour = GXgraph_PaletteRgb(item.colours[s]);
    ForEachRun(d, s, [&](int begin, int end) {
      // The band goes forward along this series' tops and back along the tops of the series below,
      // or along the base for series 0. The lower series has tops at every point, missing or not.
      if (item.flagB) {
        points.clear();
        for (int p = begin; p < end; ++p) points.push_back(Pt(f.X(d.x[p]), f.Y(tops[s][p])));
        for (int p = end - 1; p >= begin; --p) points.push_back(Pt(f.X(d.x[p]), f.Y(s > 0 ? tops[s - 1][p] : base)));
        canvas.SetPen(kNoPen);
        canvas.SetBrush(GCanvasBrush{colour, GCanvasFill::Solid, false, 0});
        canvas.DrawPolygon(points.data(), points.size());
      }
      points.clear();
      Thinner thin(points);
      for (int p = begin; p < end; ++p) thin.Add(Pt(f.X(d.x[p]), f.Y(tops[s][p])));
      thin.Flush();
      // When bands are filled, the outline uses palette colour 0 rather than the series' colour.
      canvas.SetPen(PenOf(item.pens[s], item.weights[s], item.flagB ? 0 : item.colours[s], f));
      DrawPieces(canvas, points);
    });
  }
  if (dense) canvas.SetAntialias(true);
}

// ---- Pie

struct Slice {
  double cx, cy, rx, ry;  // centre and radii, moved out when exploded
  double a0, a1;          // counter-clockwise from a0 to a1, degrees
  // The point index, not the slice's position in the list: missing and non-positive values make no
  // slice.
  int index;
};

struct PieShape {
  // The radii and depth shared by all slices; depth is 0 for a flat pie.
  double rx = 0, ry = 0, depth = 0;
  std::vector<Slice> slices;
};

// Only present positive values count. A total of zero, or NaN, returns an empty shape, which draws
// nothing and hits nothing.
PieShape PieOf(const Item& item, const Frame& f) {
  PieShape pie;
  const BlockData& d = item.data;
  double total = 0.0;
  for (int i = 0; i < d.points; ++i) {
    if (!d.Missing(static_cast<std::size_t>(i)) && d.y[i] > 0.0) total += d.y[i];
  }
  if (!(total > 0.0)) return pie;
  // The diameter is item.size times the frame's smaller side. A 3-D pie is an ellipse 1.4 × D wide
  // and 0.75 × D high with a rim 0.1 × D deep; a flat pie is a circle of diameter D.
  const double diameter = item.size * std::min(f.w, f.h);
  const bool solid = item.pieKind == GXGRAPH_PIE_3D;
  pie.rx = solid ? 0.7 * diameter : diameter / 2.0;
  pie.ry = solid ? 0.375 * diameter : diameter / 2.0;
  pie.depth = solid ? 0.1 * diameter : 0.0;
  // The centre is given as fractions of the plot's width and height.
  const double cx = f.pl + item.cx * (f.pr - f.pl);
  const double cy = f.pt + item.cy * (f.pb - f.pt);
  // Slices follow each other from item.start, increasing when ccw and decreasing otherwise. Values
  // 1, 1 and 2 from 90 counter-clockwise give 90..180, 180..270 and 270..450.
  double angle = item.start;
  for (int i = 0; i < d.points; ++i) {
    if (d.Missing(static_cast<std::size_t>(i)) || !(d.y[i] > 0.0)) continue;
    const double sweep = 360.0 * d.y[i] / total;
    Slice s{};
    s.index = i;
    if (item.ccw) {
      s.a0 = angle;
      s.a1 = angle + sweep;
      angle += sweep;
    } else {
      s.a0 = angle - sweep;
      s.a1 = angle;
      angle -= sweep;
    }
    const double mid = (s.a0 + s.a1) / 2.0 * std::numbers::pi / 180.0;
    // The explode table is indexed by point, so it needs an entry for every point. An exploded
    // slice's centre moves e radii along its middle angle; the sine is subtracted so that angles
    // grow counter-clockwise on a canvas whose y grows downward.
    const double e = item.explode[static_cast<std::size_t>(i)];
    s.rx = pie.rx;
    s.ry = pie.ry;
    s.cx = cx + std::cos(mid) * e * pie.rx;
    s.cy = cy - std::sin(mid) * e * pie.ry;
    pie.slices.push_back(s);
  }
  return pie;
}

// The slice's ellipse bounds, moved down by dy units.
GCanvasRect Bounds(const Slice& s, double dy = 0.0) {
  return {Px(s.cx - s.rx), Px(s.cy - s.ry + dy), Px(s.cx + s.rx), Px(s.cy + s.ry + dy)};
}

// Draws 3-D rims first, then every slice's top over them with its fill, hatch and outline colour.
void DrawPie(const Item& item, GCanvas& canvas, const Frame& f) {
  const PieShape pie = PieOf(item, f);
  auto pen = [&](const Slice& s) { return SolidPen(GXgraph_PaletteRgb(item.seconds[s.index])); };
  if (pie.depth > 0.0) {
    // The rim: the part of each slice's edge that faces the viewer (the lower half).
    for (const Slice& s : pie.slices) {
      // a0 is brought into 0..360 and the sweep is kept, so a1 may pass 360. The front half of the
      // rim is 180..360, and again 540..720 for slices that wrap. A slice 350..710 gets rim pieces
      // 350..360 and 540..710.
      double a0 = std::fmod(s.a0, 360.0), a1;
      if (a0 < 0) a0 += 360.0;
      a1 = a0 + (s.a1 - s.a0);
      for (double lo : {180.0, 540.0}) {
        const double from = std::max(a0, lo), to = std::min(a1, lo + 180.0);
        if (to <= from) continue;
        std::vector<GCanvasPoint> rim;
        // About one step per 5 degrees, and at least 2: a 60-degree piece gets 13. The polygon
        // follows the top arc forward and the same arc moved down by the depth backward.
        const int steps = std::max(2, static_cast<int>((to - from) / 5.0) + 1);
        for (int k = 0; k <= steps; ++k) {
          const double a = (from + (to - from) * k / steps) * std::numbers::pi / 180.0;
          rim.push_back(Pt(s.cx + std::cos(a) * s.rx, s.cy - std::sin(a) * s.ry));
        }
        for (int k = steps; k >= 0; --k) {
          const double a = (from + (to - from) * k / steps) * std::numbers::pi / 180.0;
          rim.push_back(Pt(s.cx + std::cos(a) * s.rx, s.cy - std::sin(a) * s.ry + pie.depth));
        }
        canvas.SetPen(pen(s));
        canvas.SetBrush(BrushOf(Shade(item.fills[s.index], 0.6), item.hatches[s.index]));
        canvas.DrawPolygon(rim.data(), rim.size());
      }
    }
  }
  for (const Slice& s : pie.slices) {
    canvas.SetPen(pen(s));
    canvas.SetBrush(BrushOf(item.fills[s.index], item.hatches[s.index]));
    // A sweep within 1e-9 of a full turn, as with one positive value, is drawn as an ellipse
    // instead of a pie from a0 to a1.
    if (s.a1 - s.a0 >= 360.0 - 1e-9) {
      canvas.DrawEllipse(Bounds(s));
    } else {
      canvas.DrawPie(Bounds(s), s.a0, s.a1);
    }
  }
}

// ---- Axes and texts

struct Placed {
  std::string text;
  double x = 0, y = 0;   // top left of the unturned cell, or the turning point
  // The text's extent in the font set when it was placed.
  GCanvasSize size;
  // 0 or 90 here; BoxOf turns only exactly 90.
  double angle = 0.0;
  // The legend entry's index, -1 for other texts.
  int series = -1;
};

// A vertical axis is at the plot's right edge when placed right and at the left edge otherwise; a
// horizontal one is at the top edge when placed top and at the bottom otherwise.
double AxisLine(const Item& axis, const Frame& f) {
  if (axis.vertical) return axis.place == GXGRAPH_EDGE_RIGHT ? f.pr : f.pl;
  return axis.place == GXGRAPH_EDGE_TOP ? f.pt : f.pb;
}

// Both grow with the frame's Units, with floors of 2 and 1 canvas units.
double TickLength(const Frame& f) { return std::max(2.0, f.Units(3.0)); }
double Gap(const Frame& f) { return std::max(1.0, f.Units(2.0)); }

// The values at the axis's ticks.
std::vector<double> Ticks(const Item& axis, bool shifted) {
  // Values are lo + k × step up to hi. The eps tolerance keeps the last tick when k × step
  // overshoots hi by rounding. Shifted lists start at k = 1, leaving out lo. The count cap ends
  // the loop after 100001 values, even when a step of 0 or less would never pass hi.
  std::vector<double> out;
  const double eps = axis.step * 1e-9;
  for (long k = shifted ? 1 : 0;; ++k) {
    const double v = axis.lo + k * axis.step;
    if (v > axis.hi + eps || out.size() > 100000) break;
    out.push_back(v);
  }
  return out;
}

// Set by GXgraph_SetNumberGrouping and shared by every chart.
bool g_groupThousands = false;

std::string Number(double v, int decimals) {
  if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0.0;
  std::string text;
  if (GStr_FormatNumber(&text, v, static_cast<std::uint32_t>(std::max(decimals, 0)), g_groupThousands, true) !=
      STATUS_OK) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    text = buffer;
  }
  return text;
}

// item.axis counts items from 1; 0, negative and too-large values give null. The target's type is
// not checked.
const Item* AxisOf(const Chart& chart, const Item& item) {
  if (item.axis <= 0 || static_cast<std::size_t>(item.axis) > chart.items.size()) return nullptr;
  return &chart.items[static_cast<std::size_t>(item.axis) - 1];
}

// Set before measuring as well as before drawing, so extents match what is drawn.
void UseText(GCanvas& canvas, const TextAttr& attr, const Frame& f) {
  canvas.SetFont(FontOf(attr, f));
  canvas.SetTextColour(GXgraph_PaletteRgb(attr.colour));
}

// Gives one label per tick. Number labels format the tick values. Text labels use the shifted
// ticks and take labels in order, stopping when the labels run out. Empty texts are skipped. Each
// label lies tick length plus gap beyond the axis line, on the side away from the plot, centred on
// its tick: with a tick of 3 and a gap of 2, labels sit 5 units out.
void PlaceLabels(const Chart& chart, const Item& item, GCanvas& canvas, const Frame& f, std::vector<Placed>& out) {
  const Item* axis = AxisOf(chart, item);
  if (axis == nullptr) return;
  UseText(canvas, item.text, f);
  const std::vector<double> ticks = Ticks(*axis, item.type == ItemType::AxisTexts);
  const double line = AxisLine(*axis, f);
  const double off = TickLength(f) + Gap(f);
  for (std::size_t k = 0; k < ticks.size(); ++k) {
    std::string text;
    if (item.type == ItemType::AxisNumbers) {
      text = Number(ticks[k], item.decimals);
    } else {
      if (k >= item.labels.size()) break;
      text = item.labels[k];
    }
    if (text.empty()) continue;
    Placed p;
    p.size = canvas.GetTextExtent(text);
    if (axis->vertical) {
      const double y = f.Y(ticks[k]);
      p.y = y - p.size.height / 2.0;
      p.x = axis->place == GXGRAPH_EDGE_RIGHT ? line + off : line - off - p.size.width;
    } else {
      const double x = f.X(ticks[k]);
      p.x = x - p.size.width / 2.0;
      p.y = axis->place == GXGRAPH_EDGE_TOP ? line - off - p.size.height : line + off;
    }
    p.text = std::move(text);
    out.push_back(std::move(p));
  }
}

void PlaceTitle(const Chart& chart, const Item& item, GCanvas& canvas, const Frame& f, std::vector<Placed>& out) {
  const Item* axis = AxisOf(chart, item);
  if (axis == nullptr || item.str.empty()) return;
  // How far the axis's labels reach out from it.
  double reach = TickLength(f) + Gap(f);
  std::vector<Placed> labels;
  for (const Item& other : chart.items) {
    if ((other.type == ItemType::AxisNumbers || other.type == ItemType::AxisTexts) && other.axis == item.axis) {
      PlaceLabels(chart, other, canvas, f, labels);
    }
  }
  double extent = 0.0;
  for (const Placed& p : labels) extent = std::max<double>(extent, axis->vertical ? p.size.width : p.size.height);
  reach += extent + Gap(f);
  // PlaceLabels changed the canvas font, so the title's font is set again before measuring.
  UseText(canvas, item.text, f);
  Placed p;
  p.text = item.str;
  p.size = canvas.GetTextExtent(item.str);
  const double line = AxisLine(*axis, f);
  if (axis->vertical) {
    // Turned upright and read from the bottom up, centred along the axis.
    p.angle = 90.0;
    const double mid = (f.pt + f.pb) / 2.0;
    // p.y is the turning point at the text's lower end, half its width below the plot's middle. A
    // left-side title is kept no further left than the frame's left edge.
    p.y = mid + p.size.width / 2.0;
    p.x = axis->place == GXGRAPH_EDGE_RIGHT ? line + reach : std::max(f.ox, line - reach - p.size.height);
  } else {
    p.x = (f.pl + f.pr) / 2.0 - p.size.width / 2.0;
    p.y = axis->place == GXGRAPH_EDGE_TOP ? line - reach - p.size.height : line + reach;
  }
  out.push_back(std::move(p));
}

// The anchor is a fraction of the whole frame. The align bits choose which point of the text box
// sits on it: centre or right across, else left; bottom or top down, else middle. With the inside
// flag the box is pushed back into the frame, the left and top edges winning for texts larger than
// the frame.
void PlaceText(const Item& item, GCanvas& canvas, const Frame& f, std::vector<Placed>& out) {
  UseText(canvas, item.text, f);
  Placed p;
  p.text = item.str;
  p.size = canvas.GetTextExtent(item.str);
  double x = f.ox + item.x * f.w;
  double y = f.oy + item.y * f.h;
  if (item.align & GXGRAPH_ALIGN_CENTRE) {
    x -= p.size.width / 2.0;
  } else if (item.align & GXGRAPH_ALIGN_RIGHT) {
    x -= p.size.width;
  }
  if (item.align & GXGRAPH_ALIGN_BOTTOM) {
    y -= p.size.height;
  } else if (!(item.align & GXGRAPH_ALIGN_TOP)) {
    y -= p.size.height / 2.0;
  }
  if (item.flags & GXGRAPH_TEXT_INSIDE) {
    x = std::max(f.ox, std::min(x, f.ox + f.w - p.size.width));
    y = std::max(f.oy, std::min(y, f.oy + f.h - p.size.height));
  }
  p.x = x;
  p.y = y;
  out.push_back(std::move(p));
}

// ---- Legend

struct LegendShape {
  // The legend's outer box in canvas units.
  double l = 0, t = 0, r = 0, b = 0;
  // The swatch's side, equal to the font's height.
  double swatch = 0;
  std::vector<Placed> entries;  // the texts; the swatch sits left of each
};

// The padding is a third of the text height, and at least 1 unit. A row is the height times (1 +
// gap) plus half the padding: height 12 and gap 0.5 give padding 4 and rows of 20. Row mode flows
// entries across, wrapping before an entry that would pass 99% of the frame width, but never
// before the first entry of a line. Otherwise entries stack down.
LegendShape LegendOf(const Item& item, GCanvas& canvas, const Frame& f) {
  LegendShape shape;
  UseText(canvas, item.text, f);
  const GCanvasFontMetrics m = canvas.GetFontMetrics();
  const double th = std::max(1, m.height);
  const double pad = std::max(1.0, th / 3.0);
  shape.swatch = th;
  shape.l = f.ox + item.x * f.w;
  shape.t = f.oy + item.y * f.h;
  const double rowHeight = th * (1.0 + item.gap) + pad / 2.0;
  double x = shape.l + pad, y = shape.t + pad, right = x;
  const double limit = f.ox + f.w * 0.99;
  for (std::size_t i = 0; i < item.labels.size(); ++i) {
    Placed p;
    p.text = item.labels[i];
    p.size = canvas.GetTextExtent(p.text);
    p.series = static_cast<int>(i);
    const double width = shape.swatch + pad + p.size.width;
    if (item.rows) {
      if (x > shape.l + pad && x + width > limit) {
        x = shape.l + pad;
        y += rowHeight;
      }
      p.x = x + shape.swatch + pad;
      p.y = y;
      x += width + 2 * pad;
      right = std::max(right, x - pad);
    } else {
      p.x = x + shape.swatch + pad;
      p.y = y;
      y += rowHeight;
      right = std::max(right, x + width + pad);
    }
    shape.entries.push_back(std::move(p));
  }
  // In row mode y is still the top of the last line, so one more row is added before the bottom
  // padding.
  if (item.rows) y += rowHeight;
  shape.r = right;
  shape.b = y + pad / 2.0;
  return shape;
}

// The series item whose look entry i of the legend shows, and the series within it.
const Item* LegendSeries(const Chart& chart, const Item& legend, int i, int* within) {
  *within = 0;
  // With legend.of set (counted from 1), entry i shows series i of that one item.
  if (legend.of != 0) {
    *within = i;
    return &chart.items[static_cast<std::size_t>(legend.of) - 1];
  }
  // Otherwise entry i shows the i-th single-series item in chart order, or nothing when there are
  // fewer.
  int n = 0;
  for (const Item& it : chart.items) {
    if (it.type == ItemType::Line || it.type == ItemType::Bars || it.type == ItemType::Markers ||
        it.type == ItemType::LineMarkers) {
      if (n++ == i) return &it;
    }
  }
  return nullptr;
}

// Draws a legend key in a square at (x, y). Bars and pies fill the square. Stacked lines fill it
// when banded, and otherwise draw a line through its middle. Lines draw a middle line, and
// line-markers add a marker. Multi-series kinds draw nothing for a series index beyond their
// tables.
void DrawSwatch(const Item& series, int s, GCanvas& canvas, const Frame& f, double x, double y, double size) {
  const GCanvasRect box{Px(x), Px(y), Px(x + size), Px(y + size)};
  const double cx = x + size / 2.0, cy = y + size / 2.0;
  switch (series.type) {
    case ItemType::Bars:
    case ItemType::MultiBars:
    case ItemType::Pie: {
      const bool single = series.type == ItemType::Bars;
      if (!single && static_cast<std::size_t>(s) >= series.fills.size()) return;
      canvas.SetPen(SolidPen(GXgraph_PaletteRgb(single ? series.second : series.seconds[s])));
      canvas.SetBrush(BrushOf(single ? series.fill : series.fills[s], single ? series.hatch : series.hatches[s]));
      canvas.DrawRectangle(box);
      break;
    }
    case ItemType::StackedLines:
      if (static_cast<std::size_t>(s) >= series.colours.size()) return;
      if (series.flagB) {
        canvas.SetPen(SolidPen(0));
        canvas.SetBrush(GCanvasBrush{GXgraph_PaletteRgb(series.colours[s]), GCanvasFill::Solid, false, 0});
        canvas.DrawRectangle(box);
      } else {
        canvas.SetPen(PenOf(series.pens[s], series.weights[s], series.colours[s], f));
        canvas.DrawLine(Pt(x, cy), Pt(x + size, cy));
      }
      break;
    case ItemType::Line:
    case ItemType::LineMarkers:
      canvas.SetPen(PenOf(series.line.pen, series.line.weight, series.line.colour, f));
      canvas.DrawLine(Pt(x, cy), Pt(x + size, cy));
      if (series.type == ItemType::Line) break;
      [[fallthrough]];
    case ItemType::Markers: {
      const std::uint32_t colour = GXgraph_PaletteRgb(series.markerColour);
      canvas.SetPen(SolidPen(colour));
      canvas.SetBrush(series.hollow ? kNoBrush : GCanvasBrush{colour, GCanvasFill::Solid, false, 0});
      // The marker's half size is capped at one unit inside half the square, so it stays within
      // it.
      DrawMarker(canvas, series.marker, cx, cy, std::min(size / 2.0 - 1.0, MarkerHalf(series, f)));
      break;
    }
    default: break;
  }
}

void DrawLegend(const Chart& chart, const Item& item, GCanvas& canvas, const Frame& f) {
  const LegendShape shape = LegendOf(item, canvas, f);
  // The frame bits choose an outline in frameColour and a white fill; with neither set, no frame
  // is drawn.
  canvas.SetPen(item.frame & GXGRAPH_FRAME_LINE ? SolidPen(GXgraph_PaletteRgb(item.frameColour)) : kNoPen);
  canvas.SetBrush(item.frame & GXGRAPH_FRAME_FILL ? GCanvasBrush{GCanvas_Rgb(255, 255, 255), GCanvasFill::Solid, false, 0}
                                                   : kNoBrush);
  if (item.frame & (GXGRAPH_FRAME_LINE | GXGRAPH_FRAME_FILL)) {
    canvas.DrawRectangle({Px(shape.l), Px(shape.t), Px(shape.r), Px(shape.b)});
  }
  for (const Placed& p : shape.entries) {
    int within = 0;
    const Item* series = LegendSeries(chart, item, p.series, &within);
    // The swatch is centred on its text's height and ends swatch/3 to the left of the text, which
    // equals LegendOf's padding when the text is at least 3 units high.
    const double top = p.y + (p.size.height - shape.swatch) / 2.0;
    if (series != nullptr) DrawSwatch(*series, within, canvas, f, p.x - shape.swatch - shape.swatch / 3.0, top, shape.swatch);
  }
  // The texts are drawn after all swatches, in the legend's own font.
  UseText(canvas, item.text, f);
  for (const Placed& p : shape.entries) canvas.DrawText(p.text, Pt(p.x, p.y));
}

void DrawAxis(const Item& axis, GCanvas& canvas, const Frame& f) {
  const double line = AxisLine(axis, f);
  const std::vector<double> ticks = Ticks(axis, false);
  const double tick = TickLength(f);
  // Ticks point away from the plot: left or down for left and bottom axes, right or up for right
  // and top ones.
  const double outward = axis.vertical ? (axis.place == GXGRAPH_EDGE_RIGHT ? tick : -tick)
                                       : (axis.place == GXGRAPH_EDGE_TOP ? -tick : tick);
  // Ticks closer than two units are drawn every so many.
  double spacing = axis.vertical ? std::fabs(f.Y(axis.step) - f.Y(0.0)) : std::fabs(f.X(axis.step) - f.X(0.0));
  // The spacing is the canvas length of one step. Below 2 units only every stride-th tick is
  // drawn: 0.5 units gives ceil(2 / 0.5) = 4.
  const std::size_t stride = spacing >= 2.0 ? 1 : static_cast<std::size_t>(std::ceil(2.0 / std::max(spacing, 1e-9)));
  // Option bit 1 adds grid lines across the plot at the drawn ticks, in palette colour 7, before
  // the axis line.
  if (axis.option & 1) {
    canvas.SetPen(GCanvasPen{GXgraph_PaletteRgb(7), 0, GCanvasLineStyle::Solid});
    for (std::size_t k = 0; k < ticks.size(); k += stride) {
      if (axis.vertical) {
        const double y = f.Y(ticks[k]);
        canvas.DrawLine(Pt(f.pl, y), Pt(f.pr, y));
      } else {
        const double x = f.X(ticks[k]);
        canvas.DrawLine(Pt(x, f.pt), Pt(x, f.pb));
      }
    }
  }
  canvas.SetPen(PenOf(axis.line.pen, axis.line.weight, axis.line.colour, f));
  if (axis.vertical) {
    canvas.DrawLine(Pt(line, f.pt), Pt(line, f.pb));
    for (std::size_t k = 0; k < ticks.size(); k += stride) {
      const double y = f.Y(ticks[k]);
      canvas.DrawLine(Pt(line, y), Pt(line + outward, y));
    }
  } else {
    canvas.DrawLine(Pt(f.pl, line), Pt(f.pr, line));
    for (std::size_t k = 0; k < ticks.size(); k += stride) {
      const double x = f.X(ticks[k]);
      canvas.DrawLine(Pt(x, line), Pt(x, line + outward));
    }
  }
}

// Axis labels, axis titles and free texts produce placements; other types add none.
void PlaceItemTexts(const Chart& chart, const Item& item, GCanvas& canvas, const Frame& f, std::vector<Placed>& out) {
  switch (item.type) {
    case ItemType::AxisNumbers:
    case ItemType::AxisTexts: PlaceLabels(chart, item, canvas, f, out); break;
    case ItemType::AxisTitle: PlaceTitle(chart, item, canvas, f, out); break;
    case ItemType::Text: PlaceText(item, canvas, f, out); break;
    default: break;
  }
}

// A text turned 90 rises from its turning point, so its box reaches its width upward and its
// height to the right.
GCanvasRect BoxOf(const Placed& p) {
  if (p.angle == 90.0) return {Px(p.x), Px(p.y - p.size.width), Px(p.x + p.size.height), Px(p.y)};
  return {Px(p.x), Px(p.y), Px(p.x + p.size.width), Px(p.y + p.size.height)};
}

// The kinds drawn from data and hit by geometry rather than by stored boxes.
bool IsSeries(ItemType t) {
  return t == ItemType::Line || t == ItemType::Bars || t == ItemType::Markers || t == ItemType::LineMarkers ||
         t == ItemType::MultiBars || t == ItemType::StackedLines || t == ItemType::Pie;
}

// True when every point of a series item lies inside the data window (bars with their base,
// stacks with their totals, 3-D bars with their depth), so that nothing needs clipping.
bool InsideWindow(const Item& item, const Frame& f) {
  // Non-bar items check only series 0, indexing each point's value directly; missing points are
  // skipped. Because the window is a rectangle, lines between inside points stay inside too.
  const BlockData& d = item.data;
  auto in = [&f](double x, double y) { return x >= f.xmin && x <= f.xmax && y >= f.ymin && y <= f.ymax; };
  if (item.type == ItemType::Bars || item.type == ItemType::MultiBars) {
    bool inside = true;
    // The plot is taken one unit larger on the right and bottom, the same rectangle Render clips
    // to.
    const GCanvasRect plot{Px(f.pl), Px(f.pt), Px(f.pr) + 1, Px(f.pb) + 1};
    ForEachBar(item, f, [&](const Bar& bar) {
      // After the first bar outside, the others are passed over.
      if (!inside) return;
      const GCanvasRect r = FrontRect(bar);
      const std::int32_t depth = Px(bar.depth);
      inside = r.left >= plot.left && r.right + depth <= plot.right && r.top - depth >= plot.top &&
               r.bottom <= plot.bottom;
    });
    return inside;
  }
  if (item.type == ItemType::StackedLines) {
    // The stacked totals are checked at every point, missing or not, since the bands run through
    // all of them.
    const auto tops = StackTops(d, Base(f, false));
    for (const auto& row : tops) {
      for (int p = 0; p < d.points; ++p) {
        if (!in(d.x[p], row[p])) return false;
      }
    }
    return true;
  }
  for (int p = 0; p < d.points; ++p) {
    if (!d.Missing(static_cast<std::size_t>(p)) && !in(d.x[p], d.y[p])) return false;
  }
  return true;
}

// The frame at the chart's own size, measured on a record canvas at the chart's ppi: the space
// that stored boxes and hit coordinates use.
Frame ChartFrame(const Chart& chart) {
  GRecordCanvas measure(chart.ppi);
  return MakeFrame(chart, measure, GCanvasRect{0, 0, chart.width, chart.height});
}

// t is the projection of P onto AB, clamped to the segment. A zero-length segment measures to A.
// P(5,5) with A(0,0) and B(10,0) gives t = 0.5 and distance 5.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len = dx * dx + dy * dy;
  double t = len > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / len : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The point of a polyline series nearest to (x, y) within tolerance; -1 none.
int HitPolyline(const BlockData& d, int series, const std::vector<double>* tops, const Frame& f, double x, double y,
                double tolerance, bool segments) {
  // Distances equal to the best so far also win, so later points take ties.
  int best = -1;
  double bestDistance = tolerance;
  // tops, when given, replace each point's y by its stacked total.
  auto at = [&](int p, double* px, double* py) {
    *px = f.X(d.x[p]);
    *py = f.Y(tops != nullptr ? (*tops)[p] : d.y[static_cast<std::size_t>(p) * d.series + series]);
  };
  for (int p = 0; p < d.points; ++p) {
    if (d.Missing(static_cast<std::size_t>(p) * d.series + series)) continue;
    double px, py;
    at(p, &px, &py);
    const double distance = std::hypot(x - px, y - py);
    if (distance <= bestDistance) {
      best = p;
      bestDistance = distance;
    }
    if (segments && p + 1 < d.points && !d.Missing(static_cast<std::size_t>(p + 1) * d.series + series)) {
      double qx, qy;
      at(p + 1, &qx, &qy);
      const double along = SegmentDistance(x, y, px, py, qx, qy);
      if (along <= bestDistance) {
        // A hit on the segment reports whichever of its two end points is nearer to the probe.
        best = std::hypot(x - px, y - py) <= std::hypot(x - qx, y - qy) ? p : p + 1;
        bestDistance = along;
      }
    }
  }
  return best;
}

bool HitSeries(const Item& item, const Frame& f, int x, int y, int* category, int* series) {
  // At least 4 canvas units.
  const double tolerance = std::max(4.0, f.Units(3.0));
  switch (item.type) {
    case ItemType::Line:
    case ItemType::Markers:
    case ItemType::LineMarkers: {
      const bool segments = item.type != ItemType::Markers || item.joined;
      // Items with markers widen the tolerance to the marker's half size plus 2.
      const double tol = item.type == ItemType::Line ? tolerance : std::max(tolerance, MarkerHalf(item, f) + 2.0);
      const int p = HitPolyline(item.data, 0, nullptr, f, x, y, tol, segments);
      if (p < 0) return false;
      *category = p;
      *series = 0;
      return true;
    }
    case ItemType::StackedLines: {
      const BlockData& d = item.data;
      const double base = Base(f, false);
      const auto tops = StackTops(d, base);
      // Series are tried from the last, drawn uppermost, to the first.
      for (int s = d.series - 1; s >= 0; --s) {
        const int p = HitPolyline(d, s, &tops[static_cast<std::size_t>(s)], f, x, y, tolerance, true);
        if (p >= 0) {
          *category = p;
          *series = s;
          return true;
        }
      }
      if (!item.flagB) return false;
      // Inside a filled band: between this series's top and the one below, at x.
      for (int p = 0; p + 1 < d.points; ++p) {
        const double x0 = f.X(d.x[p]), x1 = f.X(d.x[p + 1]);
        if (x < std::min(x0, x1) || x > std::max(x0, x1) || x0 == x1) continue;
        const double t = (x - x0) / (x1 - x0);
        for (int s = d.series - 1; s >= 0; --s) {
          auto lerp = [&](const std::vector<double>& v) { return f.Y(v[p] + t * (v[p + 1] - v[p])); };
          const double top = lerp(tops[s]);
          const double bottom = s > 0 ? lerp(tops[s - 1]) : f.Y(base);
          if (y >= std::min(top, bottom) && y <= std::max(top, bottom)) {
            *category = t < 0.5 ? p : p + 1;
            *series = s;
            return true;
          }
        }
      }
      return false;
    }
    case ItemType::Bars:
    case ItemType::MultiBars: {
      bool hit = false;
      // Later bars are drawn over earlier ones: the last one containing the point wins.
      ForEachBar(item, f, [&](const Bar& bar) {
        GCanvasRect r = FrontRect(bar);
        // The box is widened by the depth to take in the 3-D faces.
        r.right += Px(bar.depth);
        r.top -= Px(bar.depth);
        if (r.Contains({x, y})) {
          hit = true;
          *category = bar.category;
          *series = bar.series;
        }
      });
      return hit;
    }
    case ItemType::Pie: {
      const PieShape pie = PieOf(item, f);
      for (const Slice& s : pie.slices) {
        if (!(s.rx > 0.0 && s.ry > 0.0)) continue;
        // Scaling by the radii turns the ellipse into a unit circle. dy is flipped so that angles
        // grow counter-clockwise, as in PieOf. Only the top face is tested, not the rim.
        const double dx = (x - s.cx) / s.rx, dy = (s.cy - y) / s.ry;
        if (dx * dx + dy * dy > 1.0) continue;
        double a = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
        double a0 = std::fmod(s.a0, 360.0);
        if (a0 < 0) a0 += 360.0;
        // The point's angle is lifted past a0 and compared with the sweep: for a slice 300..420, a
        // point at 30 degrees becomes 390 and hits.
        if (a < a0) a += 360.0;
        if (a <= a0 + (s.a1 - s.a0)) {
          *category = s.index;
          *series = 0;
          return true;
        }
      }
      return false;
    }
    default: return false;
  }
}

}  // namespace

// The point size is converted by the frame; the bold, italic and underline bits map one to one.
GCanvasFont FontOf(const TextAttr& attr, const Frame& frame) {
  GCanvasFont font;
  font.face = attr.face;
  font.points = frame.FontPoints(attr.points);
  font.bold = (attr.style & GXGRAPH_TEXT_BOLD) != 0;
  font.italic = (attr.style & GXGRAPH_TEXT_ITALIC) != 0;
  font.underline = (attr.style & GXGRAPH_TEXT_UNDERLINE) != 0;
  return font;
}

Frame MakeFrame(const Chart& chart, const GCanvas& canvas, const GCanvasRect& target) {
  Frame f;
  f.ox = target.left;
  f.oy = target.top;
  f.w = target.Width();
  f.h = target.Height();
  // ratio is the smaller of the two scales from the chart's size to the target: a chart of 400 ×
  // 300 in 800 × 450 gives 1.5. Each chart side counts as at least 1, so a zero size does not
  // divide by zero.
  f.ratio = std::min(f.w / std::max(1, chart.width), f.h / std::max(1, chart.height));
  f.buildPpi = chart.ppi;
  // 96 is used when the canvas reports no resolution.
  f.canvasPpi = canvas.PixelsPerInch() > 0.0 ? canvas.PixelsPerInch() : 96.0;
  // The plot edges are fractions of the target, from its left and top.
  f.pl = f.ox + chart.plot[0] * f.w;
  f.pt = f.oy + chart.plot[1] * f.h;
  f.pr = f.ox + chart.plot[2] * f.w;
  f.pb = f.oy + chart.plot[3] * f.h;
  f.xmin = chart.xmin;
  f.ymin = chart.ymin;
  f.xmax = chart.xmax;
  f.ymax = chart.ymax;
  return f;
}

// Works in the chart's own frame. Legends get one box per entry, widened left over the swatch and
// its gap (swatch × 4/3) and carrying the entry's index, then the whole legend box last, with -1.
// The legend's extent is also stored as fractions of the chart's size. Other items get one box per
// placed text; series and axes get none.
void LayoutBoxes(Chart& chart, Item& item, GCanvas& canvas) {
  const Frame f = MakeFrame(chart, canvas, GCanvasRect{0, 0, chart.width, chart.height});
  item.boxes.clear();
  if (item.type == ItemType::Legend) {
    const LegendShape shape = LegendOf(item, canvas, f);
    for (const Placed& p : shape.entries) {
      GCanvasRect r = BoxOf(p);
      r.left = Px(p.x - shape.swatch * 4.0 / 3.0);
      item.boxes.push_back({r, p.series});
    }
    item.boxes.push_back({GCanvasRect{Px(shape.l), Px(shape.t), Px(shape.r), Px(shape.b)}, -1});
    item.legend[0] = shape.l / chart.width;
    item.legend[1] = shape.t / chart.height;
    item.legend[2] = shape.r / chart.width;
    item.legend[3] = shape.b / chart.height;
    return;
  }
  std::vector<Placed> placed;
  PlaceItemTexts(chart, item, canvas, f, placed);
  for (const Placed& p : placed) item.boxes.push_back({BoxOf(p), -1});
}

void Render(Chart& chart, GCanvas& canvas, const GCanvasRect& target, bool keepBoxes) {
  // Paints a white background and the optional plot frame, then every item in chart order, so
  // later items cover earlier ones.
  const Frame f = MakeFrame(chart, canvas, target);
  canvas.ResetClip();
  canvas.SetPen(kNoPen);
  canvas.SetBrush(GCanvasBrush{GCanvas_Rgb(255, 255, 255), GCanvasFill::Solid, false, 0});
  canvas.DrawRectangle(target);
  const GCanvasRect plot{Px(f.pl), Px(f.pt), Px(f.pr), Px(f.pb)};
  if (chart.plotFrame & (GXGRAPH_FRAME_LINE | GXGRAPH_FRAME_FILL)) {
    canvas.SetPen(chart.plotFrame & GXGRAPH_FRAME_LINE ? SolidPen(0) : kNoPen);
    canvas.SetBrush(chart.plotFrame & GXGRAPH_FRAME_FILL
                        ? GCanvasBrush{GCanvas_Rgb(255, 255, 255), GCanvasFill::Solid, false, 0}
                        : kNoBrush);
    // The plot frame is one unit larger on the right and bottom, matching the clip rectangle.
    canvas.DrawRectangle({plot.left, plot.top, plot.right + 1, plot.bottom + 1});
  }
  std::vector<Placed> placed;
  for (Item& item : chart.items) {
    if (IsSeries(item.type)) {
      // Pies may reach beyond the plot; the other series stay inside it.
      // Clipping costs the device a mask per shape: used only when something reaches outside.
      const bool clip = item.type != ItemType::Pie && !InsideWindow(item, f);
      if (clip) canvas.SetClip({plot.left, plot.top, plot.right + 1, plot.bottom + 1});
      switch (item.type) {
        case ItemType::Bars:
        case ItemType::MultiBars: DrawBars(item, canvas, f); break;
        case ItemType::StackedLines: DrawStackedLines(item, canvas, f); break;
        case ItemType::Pie: DrawPie(item, canvas, f); break;
        default: DrawLine(item, canvas, f); break;
      }
      if (clip) canvas.ResetClip();
      continue;
    }
    if (item.type == ItemType::Axis) {
      DrawAxis(item, canvas, f);
      continue;
    }
    if (item.type == ItemType::Legend) {
      DrawLegend(chart, item, canvas, f);
      // The legend's boxes are recorded in this canvas's text metrics.
      if (keepBoxes) LayoutBoxes(chart, item, canvas);
      continue;
    }
    placed.clear();
    PlaceItemTexts(chart, item, canvas, f, placed);
    UseText(canvas, item.text, f);
    for (const Placed& p : placed) canvas.DrawText(p.text, Pt(p.x, p.y), p.angle);
    // With keepBoxes, text items record their boxes from this painting's frame and metrics.
    if (keepBoxes) {
      item.boxes.clear();
      for (const Placed& p : placed) item.boxes.push_back({BoxOf(p), -1});
    }
  }
  // The boxes count as current only after a painting that kept them.
  if (keepBoxes) chart.boxesValid = true;
}

GXgraphItem HitTest(Chart& chart, int x, int y, int* category, int* series) {
  int c = -1, s = -1;
  // Without current boxes, texts and legends are laid out on a record canvas at the chart's ppi
  // first.
  if (!chart.boxesValid) {
    GRecordCanvas measure(chart.ppi);
    for (Item& item : chart.items) {
      if (!IsSeries(item.type) && item.type != ItemType::Axis) LayoutBoxes(chart, item, measure);
    }
    chart.boxesValid = true;
  }
  const Frame f = ChartFrame(chart);
  GXgraphItem found = 0;
  // Items are tried from last to first, so the uppermost drawn item wins; the loop stops at the
  // first hit.
  for (auto it = chart.items.rbegin(); it != chart.items.rend() && found == 0; ++it) {
    const Item& item = *it;
    if (IsSeries(item.type)) {
      if (HitSeries(item, f, x, y, &c, &s)) found = item.id;
    } else if (item.type == ItemType::Axis) {
      const double line = AxisLine(item, f);
      // An axis is hit within 3 units of its line, along the plot's span extended by 3 at each
      // end.
      const bool near = item.vertical ? std::fabs(x - line) <= 3.0 && y >= f.pt - 3 && y <= f.pb + 3
                                      : std::fabs(y - line) <= 3.0 && x >= f.pl - 3 && x <= f.pr + 3;
      if (near) found = item.id;
    } else {
      for (const HitBox& box : item.boxes) {
        if (box.rect.Contains({x, y})) {
          found = item.id;
          // A legend entry box gives its entry index; the whole-legend box and text boxes give -1.
          s = box.series;
          break;
        }
      }
    }
  }
  // Both outputs may be null. With no hit both are -1; for items other than series the category
  // stays -1.
  if (category != nullptr) *category = found != 0 ? c : -1;
  if (series != nullptr) *series = found != 0 ? s : -1;
  return found;
}

namespace {

// Uppercase #RRGGBB: seven characters and the terminator fill the buffer exactly.
std::string Hex(std::uint32_t rgb) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", GCanvas_Red(rgb), GCanvas_Green(rgb), GCanvas_Blue(rgb));
  return buffer;
}

// %g keeps six significant digits and drops trailing zeros.
std::string Num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

// "x,y" for a point; "left,top right,bottom" for a rectangle.
std::string At(GCanvasPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
std::string Box(const GCanvasRect& r) { return At({r.left, r.top}) + " " + At({r.right, r.bottom}); }

// Values outside the listed kinds name as "?".
const char* TypeName(ItemType t) {
  switch (t) {
    case ItemType::Line: return "line";
    case ItemType::Bars: return "bars";
    case ItemType::Markers: return "markers";
    case ItemType::LineMarkers: return "line-markers";
    case ItemType::MultiBars: return "multi-bars";
    case ItemType::StackedLines: return "stacked-lines";
    case ItemType::Pie: return "pie";
    case ItemType::Axis: return "axis";
    case ItemType::AxisNumbers: return "axis-numbers";
    case ItemType::AxisTexts: return "axis-texts";
    case ItemType::AxisTitle: return "axis-title";
    case ItemType::Text: return "text";
    case ItemType::Legend: return "legend";
  }
  return "?";
}

}  // namespace

// A text dump of the chart in its own frame: its size, plot, window, and one block per item. Like
// HitTest, it lays out boxes first when they are not current. Bars list their front rectangles and
// fills. Lines and stacks list their points' canvas positions, stacks at their totals. Slices give
// a probe point at 60% of the radii along their middle angle, inside the slice. Legends give their
// last box, the whole legend.
std::string Describe(Chart& chart) {
  GRecordCanvas measure(chart.ppi);
  const Frame f = MakeFrame(chart, measure, GCanvasRect{0, 0, chart.width, chart.height});
  std::string out = "size " + std::to_string(chart.width) + "x" + std::to_string(chart.height) + "\n";
  out += "plot " + Box({Px(f.pl), Px(f.pt), Px(f.pr), Px(f.pb)}) + "\n";
  out += "window x " + Num(f.xmin) + ".." + Num(f.xmax) + " y " + Num(f.ymin) + ".." + Num(f.ymax) + "\n";
  if (!chart.boxesValid) {
    for (Item& item : chart.items) {
      if (!IsSeries(item.type) && item.type != ItemType::Axis) LayoutBoxes(chart, item, measure);
    }
    chart.boxesValid = true;
  }
  for (Item& item : chart.items) {
    out += "item " + std::to_string(item.id) + " kind " + std::to_string(GXgraph_ItemKind(chart.handle, item.id)) +
           " " + TypeName(item.type) + "\n";
    const BlockData& d = item.data;
    switch (item.type) {
      case ItemType::Axis:
        out += std::string("  axis ") + (item.vertical ? "vertical " : "horizontal ") + Num(item.lo) + ".." +
               Num(item.hi) + " step " + Num(item.step) + " at " + std::to_string(Px(AxisLine(item, f))) + "\n";
        break;
      case ItemType::Bars:
      case ItemType::MultiBars:
        ForEachBar(item, f, [&](const Bar& bar) {
          const std::uint32_t fill = item.type == ItemType::Bars ? item.fill : item.fills[bar.series];
          out += "  bar " + std::to_string(bar.category) + " " + std::to_string(bar.series) + " " +
                 Box(FrontRect(bar)) + " " + Hex(fill) + "\n";
        });
        break;
      case ItemType::Line:
      case ItemType::Markers:
      case ItemType::LineMarkers:
      case ItemType::StackedLines: {
        const auto tops = item.type == ItemType::StackedLines ? StackTops(d, Base(f, false))
                                                                : std::vector<std::vector<double>>();
        for (int p = 0; p < d.points; ++p) {
          for (int s = 0; s < d.series; ++s) {
            const std::size_t k = static_cast<std::size_t>(p) * d.series + s;
            if (d.Missing(k)) continue;
            const double y = tops.empty() ? d.y[k] : tops[s][p];
            out += "  point " + std::to_string(p) + " " + std::to_string(s) + " " + At(Pt(f.X(d.x[p]), f.Y(y))) + "\n";
          }
        }
        break;
      }
      case ItemType::Pie:
        for (const Slice& sl : PieOf(item, f).slices) {
          const double mid = (sl.a0 + sl.a1) / 2.0 * std::numbers::pi / 180.0;
          out += "  slice " + std::to_string(sl.index) + " " + Num(sl.a0) + ".." + Num(sl.a1) + " probe " +
                 At(Pt(sl.cx + std::cos(mid) * sl.rx * 0.6, sl.cy - std::sin(mid) * sl.ry * 0.6)) + " " +
                 Hex(item.fills[static_cast<std::size_t>(sl.index)]) + "\n";
        }
        break;
      case ItemType::Legend:
        out += "  legend " + Box(item.boxes.empty() ? GCanvasRect{} : item.boxes.back().rect) + "\n";
        for (std::size_t i = 0; i < item.labels.size(); ++i) {
          out += "  entry " + std::to_string(i) + " \"" + item.labels[i] + "\"\n";
        }
        break;
      default: {
        std::vector<Placed> placed;
        PlaceItemTexts(chart, item, measure, f, placed);
        // The boxes of the last painting where there was one: they hold the device's metrics.
        const bool painted = item.boxes.size() == placed.size();
        for (std::size_t i = 0; i < placed.size(); ++i) {
          out += "  text " + Box(painted ? item.boxes[i].rect : BoxOf(placed[i])) + " \"" + placed[i].text + "\"\n";
        }
        break;
      }
    }
  }
  return out;
}

}  // namespace xgraph

// Only sets the shared flag; number labels drawn or laid out afterwards use it. Boxes already
// stored keep their widths until they are laid out again.
void GXgraph_SetNumberGrouping(bool group) { xgraph::g_groupThousands = group; }
