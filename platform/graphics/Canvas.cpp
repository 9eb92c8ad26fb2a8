// The canvas: shapes are rasterised by cairo without anti-aliasing into
// coverage masks, then each covered pixel is combined with the pen mode's
// bitwise rule; one-pixel lines are stepped by our own code so that the last
// pixel is left out and dashes follow the platform's cosmetic patterns. Text
// is drawn from FreeType's monochrome glyphs at the measured advances.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>

#include "platform/graphics/CairoLibrary.h"
#include "platform/graphics/Graphics.h"

namespace {

// Paints shapes, text and graphics into the pixel rows of a TBitmap. The shape methods give Shape
// an extent, cairo paths for interior and outline and, where the edges are straight, the segments
// to step by hand. Shape turns these into at most two masks over the visible box and combines the
// pen and brush colours with the bitmap through Rop2. Text takes another way: DrawText writes
// glyph pixels directly, without masks or pen mode. Calls share the clip, the pen position and the
// Pen, Brush and Font settings, which are read afresh each time.
uint32_t Rop2(TPenMode mode, uint32_t p, uint32_t d) {
  uint32_t r;
  switch (mode) {
  case pmBlack: r = 0; break;
  case pmWhite: r = 0xFFFFFF; break;
  case pmNop: r = d; break;
  case pmNot: r = ~d; break;
  case pmCopy: r = p; break;
  case pmNotCopy: r = ~p; break;
  case pmMergePenNot: r = p | ~d; break;
  case pmMaskPenNot: r = p & ~d; break;
  case pmMergeNotPen: r = ~p | d; break;
  case pmMaskNotPen: r = ~p & d; break;
  case pmMerge: r = p | d; break;
  case pmNotMerge: r = ~(p | d); break;
  case pmMask: r = p & d; break;
  case pmNotMask: r = ~(p & d); break;
  case pmXor: r = p ^ d; break;
  case pmNotXor: r = ~(p ^ d); break;
  default: r = p; break;
  }
  // The complements also set the top byte, which is no part of the colour: pmNot on 0x0000FF gives
  // 0xFFFFFF00, cut here to 0xFFFF00.
  return r & 0xFFFFFF;
}

// Coverage of one shape over a box of the canvas: 1 where it paints.
class TMask {
public:
  // The stride comes from cairo because it pads rows to four bytes: a box 5 pixels wide has rows
  // of 8. stride_ must stay declared before data_, whose size is computed from it. The zeroed
  // buffer means that nothing is covered yet.
  explicit TMask(const TRect &box)
      : box_(box), stride_(Cairo().cairo_format_stride_for_width(CAIRO_FORMAT_A8, box.Width())),
        data_(size_t(stride_) * box.Height(), 0) {}
  ~TMask() {
    // The surface draws into data_ without owning it, so it goes here, before the members are
    // destroyed.
    if (surface_)
      Cairo().cairo_surface_destroy(surface_);
  }
  TMask(const TMask &) = delete;
  TMask &operator=(const TMask &) = delete;

  // A cairo context in canvas coordinates drawing into the mask.
  cairo_t *Context() {
    // Made on first use, so a mask filled through Mark alone needs no surface.
    if (!surface_)
      surface_ = Cairo().cairo_image_surface_create_for_data(data_.data(), CAIRO_FORMAT_A8,
                                                             box_.Width(), box_.Height(), stride_);
    cairo_t *cr = Cairo().cairo_create(surface_);
    Cairo().cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Moves the box's top left corner to column 0, row 0 of the mask, so paths can use canvas
    // coordinates. The caller destroys the returned context.
    Cairo().cairo_translate(cr, -box_.Left, -box_.Top);
    return cr;
  }
  void Finish() {
    // Cairo may hold drawing back, so it must be flushed before At reads the bytes.
    if (surface_)
      Cairo().cairo_surface_flush(surface_);
  }
  void Mark(int x, int y) {
    // Stepped lines run slightly past the box, so pixels outside it are dropped here. At has no
    // such check and must be asked about pixels of the box alone.
    if (x >= box_.Left && x < box_.Right && y >= box_.Top && y < box_.Bottom)
      data_[size_t(y - box_.Top) * stride_ + (x - box_.Left)] = 0xFF;
  }
  bool At(int x, int y) const {
    return data_[size_t(y - box_.Top) * stride_ + (x - box_.Left)] >= 0x80;
  }

private:
  TRect box_;
  int stride_;
  std::vector<uint8_t> data_;
  cairo_surface_t *surface_ = nullptr;
};

// The hatch of a brush as a repeating 8 x 8 pattern anchored at the origin.
cairo_pattern_t *HatchPattern(TBrushStyle style) {
  cairo_surface_t *tile = Cairo().cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8);
  // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards, or it
  // may go on using stale contents.
  Cairo().cairo_surface_flush(tile);
  unsigned char *d = Cairo().cairo_image_surface_get_data(tile);
  int stride = Cairo().cairo_image_surface_get_stride(tile);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // In row 3, f is set at column 3 and b at column 4, so f runs down to the right and b down
      // to the left. Both continue without a break from one tile to the next.
      bool h = y == 0, v = x == 0, f = x == y, b = x + y == 7, on = false;
      switch (style) {
      case bsHorizontal: on = h; break;
      case bsVertical: on = v; break;
      case bsFDiagonal: on = f; break;
      case bsBDiagonal: on = b; break;
      case bsCross: on = h || v; break;
      case bsDiagCross: on = f || b; break;
      default: on = true; break;
      }
      d[y * stride + x] = on ? 0xFF : 0;
    }
  Cairo().cairo_surface_mark_dirty(tile);
  cairo_pattern_t *pattern = Cairo().cairo_pattern_create_for_surface(tile);
  // The pattern holds its own reference to the tile, so ours can be dropped at once.
  Cairo().cairo_surface_destroy(tile);
  Cairo().cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  Cairo().cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  return pattern;
}

// Cosmetic dash patterns of one-pixel pens, in pixels on and off.
const std::vector<int> &CosmeticDashes(TPenStyle style) {
  // Entries alternate on and off, beginning with on, and each pattern has an even number of them,
  // so the parity still fits after wrapping round. An empty list means a solid line. The vectors
  // are static because TDashState keeps a reference to the one it is given.
  static const std::vector<int> solid, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6},
      dashDotDot{9, 3, 3, 3, 3, 3};
  switch (style) {
  case psDash: return dash;
  case psDot: return dot;
  case psDashDot: return dashDot;
  case psDashDotDot: return dashDotDot;
  default: return solid;
  }
}

// Steps a line pixel by pixel from a to b, leaving b out.
template <typename F> void StepLine(TPoint a, TPoint b, F &&plot) {
  // Bresenham's method, with dy held negative so that one error term serves both axes. From (0,0)
  // to (3,1) it plots (0,0), (1,0) and (2,1). It takes as many steps as the longer axis is long,
  // and a line whose ends are equal plots nothing.
  int dx = std::abs(b.X - a.X), dy = -std::abs(b.Y - a.Y);
  int sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
  int err = dx + dy, x = a.X, y = a.Y;
  while (x != b.X || y != b.Y) {
    plot(x, y);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// The smallest box holding every point, its right and bottom on the last
// column and row (the points are at least one).
TRect ExtentOf(const std::vector<TPoint> &points) {
  TRect extent = Rect(points[0].X, points[0].Y, points[0].X, points[0].Y);
  for (const TPoint &p : points)
    extent = Rect(std::min(extent.Left, p.X), std::min(extent.Top, p.Y),
                  std::max(extent.Right, p.X), std::max(extent.Bottom, p.Y));
  return extent;
}

// A path from point to point through the pixels' centres.
void TracePoints(cairo_t *cr, const std::vector<TPoint> &points) {
  Cairo().cairo_move_to(cr, points[0].X + 0.5, points[0].Y + 0.5);
  for (size_t i = 1; i < points.size(); ++i)
    Cairo().cairo_line_to(cr, points[i].X + 0.5, points[i].Y + 0.5);
}

// Puts the corners of a box in order; false when the box holds no pixel.
bool OrderCorners(int &x1, int &y1, int &x2, int &y2) {
  if (x2 < x1)
    std::swap(x1, x2);
  if (y2 < y1)
    std::swap(y1, y2);
  return x2 != x1 && y2 != y1;
}

// Where a cosmetic pen is in its dash pattern; it moves on one pixel a step.
struct TDashState {
  explicit TDashState(const std::vector<int> &pattern)
      : dashes(pattern), left(pattern.empty() ? 0 : pattern[0]) {
    for (int d : dashes)
      period += d;
  }
  bool On() const { return dashes.empty() || index % 2 == 0; }
  void Step() {
    if (!dashes.empty() && --left == 0) {
      index = (index + 1) % dashes.size();
      left = dashes[index];
    }
  }
  void Skip(int64_t steps) {
    // A solid pen has period 0, which would divide by zero below. Otherwise whole periods change
    // nothing and just the remainder is stepped: skipping 1000000 pixels of the 18, 6 pattern
    // takes 16 steps.
    if (period == 0)
      return;
    for (int64_t i = steps % period; i > 0; --i)
      Step();
  }

  const std::vector<int> &dashes;
  size_t index = 0;
  int left;
  int period = 0;
};

// Steps only the part of the line from a to b that can reach box, so that a
// line with far-away ends costs what its visible part costs; the dash state
// still moves on by every step of the whole line.
template <typename F>
void StepVisibleLine(TPoint a, TPoint b, const TRect &box, TDashState &dash, F &&plot) {
  int64_t dx = int64_t(b.X) - a.X, dy = int64_t(b.Y) - a.Y;
  int64_t steps = std::max(std::abs(dx), std::abs(dy));
  auto inside = [&](TPoint p) {
    return p.X >= box.Left - 1 && p.X <= box.Right && p.Y >= box.Top - 1 && p.Y <= box.Bottom;
  };
  // Lines wholly near the box are stepped from their true ends, with no rounding to intermediate
  // points.
  if (inside(a) && inside(b)) {
    StepLine(a, b, [&](int x, int y) {
      plot(x, y);
      dash.Step();
    });
    return;
  }
  // The parameter range in which the line lies within box grown by two pixels.
  double t0 = 0, t1 = 1;
  // Liang-Barsky clipping against one edge: p is the movement towards the edge and q the distance
  // to it. Negative p means that the line is entering and raises t0, positive p means that it is
  // leaving and lowers t1. A line parallel to the edge passes if it lies on the inner side.
  auto clip = [&](double p, double q) {
    if (p == 0)
      return q >= 0;
    double r = q / p;
    if (p < 0)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
    return t0 <= t1;
  };
  double left = box.Left - 2.0, right = box.Right + 2.0, top = box.Top - 2.0,
         bottom = box.Bottom + 2.0;
  if (!clip(-double(dx), a.X - left) || !clip(double(dx), right - a.X) ||
      !clip(-double(dy), a.Y - top) || !clip(double(dy), bottom - a.Y)) {
    // The line misses the box, yet the next segment must find the pattern where a fully drawn line
    // would have left it.
    dash.Skip(steps);
    return;
  }
  // One extra step at each end absorbs rounding. With a at (0,0), b at (1024,0) and a box on that
  // row from 130 to 254, t0 is 0.125 and t1 is 0.25, so k0 is 127 and k1 is 257. The dash state
  // then moves by 127, 130 and 767 steps, 1024 in all.
  int64_t k0 = std::max<int64_t>(0, int64_t(std::floor(t0 * steps)) - 1);
  int64_t k1 = std::min<int64_t>(steps, int64_t(std::ceil(t1 * steps)) + 1);
  auto at = [&](int64_t k) {
    return Point(int(a.X + std::llround(double(dx) * k / steps)),
                 int(a.Y + std::llround(double(dy) * k / steps)));
  };
  dash.Skip(k0);
  StepLine(at(k0), at(k1), [&](int x, int y) {
    plot(x, y);
    dash.Step();
  });
  dash.Skip(steps - k1);
}

} // namespace

TCanvas::TCanvas(TBitmap &target) : target_(target) {}
TCanvas::~TCanvas() = default;

int TCanvas::Width() const { return target_.Width(); }
int TCanvas::Height() const { return target_.Height(); }

TRect TCanvas::ClipRect() const { return hasClip_ ? clip_ : Rect(0, 0, Width(), Height()); }

void TCanvas::SetClipRect(const TRect &rect) {
  // An empty rectangle still counts as a clip, which is different from having none: hasClip_ is
  // set either way. ClipRect returns the clip as given, while VisibleRect also cuts it to the
  // bitmap.
  hasClip_ = true;
  clip_ = rect.IsEmpty() ? TRect{} : rect;
}

TRect TCanvas::VisibleRect() const {
  TRect all = Rect(0, 0, Width(), Height());
  return hasClip_ ? IntersectRect(all, clip_) : all;
}

void TCanvas::PutPixel(int x, int y, uint32_t rgb) {
  TRect v = VisibleRect();
  if (x < v.Left || x >= v.Right || y < v.Top || y >= v.Bottom)
    return;
  target_.ScanLine(y)[x] = rgb & 0xFFFFFF;
}

// Gives the raw row without applying the clip; the caller keeps y and its columns within bounds.
uint32_t *TCanvas::PixelRow(int y) { return target_.ScanLine(y); }

TColor TCanvas::Pixel(int x, int y) const {
  TRect v = VisibleRect();
  if (x < v.Left || x >= v.Right || y < v.Top || y >= v.Bottom)
    return -1;
  // target_ is a reference, so it stays writable even in a const method; the cast makes this read
  // go through const access.
  return PixelToColor(const_cast<const TBitmap &>(target_).ScanLine(y)[x]);
}

void TCanvas::SetPixel(int x, int y, TColor color) { PutPixel(x, y, ColorToPixel(color)); }

// Paints one shape: its interior with the brush (fill) and its outline with
// the pen (stroke), both through the pen mode. extent is the shape's box
// before the pen's width is added.
void TCanvas::Shape(const TRect &extent, const std::function<void(cairo_t *)> &fillPath,
                    const std::function<void(cairo_t *)> &strokePath,
                    const std::vector<std::pair<TPoint, TPoint>> &thinSegments) {
  bool fill = fillPath && Brush.Style != bsClear;
  bool stroke = Pen.Style != psClear && (strokePath || !thinSegments.empty());
  if (!fill && !stroke)
    return;
  // An extent names its last column and row, while the box ends one past them, hence grow + 1 on
  // the right and bottom. Columns 0 to 9 with a one-pixel pen give a box from -1 to 11 before it
  // is cut to the visible part.
  int grow = Pen.Width > 1 ? Pen.Width : 1;
  // Far-away coordinates must not overflow when the pen's width is added.
  auto widen = [](int v, int by) {
    return int(std::clamp<int64_t>(int64_t(v) + by, INT32_MIN, INT32_MAX));
  };
  TRect box = IntersectRect(Rect(widen(extent.Left, -grow), widen(extent.Top, -grow),
                                 widen(extent.Right, grow + 1), widen(extent.Bottom, grow + 1)),
                            VisibleRect());
  if (box.IsEmpty())
    return;
  std::unique_ptr<TMask> fillMask, strokeMask;
  if (fill) {
    fillMask = std::make_unique<TMask>(box);
    cairo_t *cr = fillMask->Context();
    // Where a polygon crosses itself, areas enclosed an even number of times stay unfilled.
    Cairo().cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    fillPath(cr);
    if (Brush.Style == bsSolid) {
      // The mask stores alpha alone, so black is arbitrary here; the real colours come in through
      // Rop2 below.
      Cairo().cairo_set_source_rgba(cr, 0, 0, 0, 1);
    } else {
      cairo_pattern_t *hatch = HatchPattern(Brush.Style);
      Cairo().cairo_set_source(cr, hatch);
      Cairo().cairo_pattern_destroy(hatch);
    }
    Cairo().cairo_fill(cr);
    Cairo().cairo_destroy(cr);
    fillMask->Finish();
  }
  if (stroke) {
    strokeMask = std::make_unique<TMask>(box);
    // Cairo draws wide pens and shapes that have no segments. A caller that passes segments must
    // pass strokePath as well, since a pen wider than one pixel uses it.
    if (Pen.Width > 1 || thinSegments.empty()) {
      cairo_t *cr = strokeMask->Context();
      strokePath(cr);
      Cairo().cairo_set_line_width(cr, Pen.Width > 1 ? Pen.Width : 1);
      Cairo().cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      Cairo().cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      // Dash styles apply to one-pixel pens; wider ones are drawn solid. Butt caps keep each dash
      // at its listed length, where round ones would reach into the gaps. A count of 0 turns
      // dashing off for a solid pen.
      if (Pen.Width <= 1) {
        const std::vector<int> &dashes = CosmeticDashes(Pen.Style);
        std::vector<double> d(dashes.begin(), dashes.end());
        Cairo().cairo_set_dash(cr, d.data(), int(d.size()), 0);
        Cairo().cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      }
      Cairo().cairo_set_source_rgba(cr, 0, 0, 0, 1);
      Cairo().cairo_stroke(cr);
      Cairo().cairo_destroy(cr);
      strokeMask->Finish();
    } else {
      // One state serves all segments, so the pattern runs on round the corners instead of
      // starting again at each.
      TDashState dash(CosmeticDashes(Pen.Style));
      for (auto &[a, b] : thinSegments)
        StepVisibleLine(a, b, box, dash, [&](int x, int y) {
          if (dash.On())
            strokeMask->Mark(x, y);
        });
    }
  }
  uint32_t brush = ColorToPixel(Brush.Color);
  uint32_t pen = ColorToPixel(Pen.Color);
  for (int y = box.Top; y < box.Bottom; ++y) {
    uint32_t *row = target_.ScanLine(y);
    for (int x = box.Left; x < box.Right; ++x) {
      // The outline wins over the interior, and each pixel is combined at most once in a call.
      // That is why drawing the same shape twice with pmXor restores the picture, even where
      // segments cross.
      if (strokeMask && strokeMask->At(x, y))
        row[x] = Rop2(Pen.Mode, pen, row[x]);
      else if (fillMask && fillMask->At(x, y))
        row[x] = Rop2(Pen.Mode, brush, row[x]);
    }
  }
}

void TCanvas::LineTo(int x, int y) {
  TPoint a = penPos_, b = Point(x, y);
  // The position moves even if the pen is clear or the line is out of view. A one-pixel line
  // leaves b out, so the next LineTo paints it as its own first pixel.
  penPos_ = b;
  TRect extent =
      Rect(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
  Shape(extent, nullptr,
        [&](cairo_t *cr) {
          Cairo().cairo_move_to(cr, a.X + 0.5, a.Y + 0.5);
          Cairo().cairo_line_to(cr, b.X + 0.5, b.Y + 0.5);
        },
        {{a, b}});
}

void TCanvas::Polyline(const std::vector<TPoint> &points) {
  if (points.size() < 2)
    return;
  std::vector<std::pair<TPoint, TPoint>> segments;
  for (size_t i = 1; i < points.size(); ++i)
    segments.push_back({points[i - 1], points[i]});
  Shape(
      ExtentOf(points), nullptr, [&](cairo_t *cr) { TracePoints(cr, points); }, segments);
}

void TCanvas::Polygon(const std::vector<TPoint> &points) {
  if (points.size() < 2)
    return;
  std::vector<std::pair<TPoint, TPoint>> segments;
  for (size_t i = 0; i < points.size(); ++i)
    segments.push_back({points[i], points[(i + 1) % points.size()]});
  auto path = [&](cairo_t *cr) {
    TracePoints(cr, points);
    Cairo().cairo_close_path(cr);
  };
  Shape(ExtentOf(points), path, path, segments);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (!OrderCorners(x1, y1, x2, y2))
    return;
  // x2 and y2 lie just outside the shape: Rectangle(0, 0, 10, 5) has its outline on columns 0 to 9
  // and rows 0 to 4.
  TPoint a = Point(x1, y1), b = Point(x2 - 1, y1), c = Point(x2 - 1, y2 - 1), d = Point(x1, y2 - 1);
  std::vector<std::pair<TPoint, TPoint>> segments{{a, b}, {b, c}, {c, d}, {d, a}};
  // A single column or row would be run over there and back by four sides, spoiling the dashes, so
  // it becomes one line. For Rectangle(0, 0, 1, 5) that line goes from (0,0) to (0,5) and plots
  // rows 0 to 4.
  if (x2 - x1 == 1 || y2 - y1 == 1)
    segments = {{a, Point(c.X + (x2 - x1 == 1 ? 0 : 1), c.Y + (y2 - y1 == 1 ? 0 : 1))}};
  Shape(
      Rect(x1, y1, x2 - 1, y2 - 1),
      [&](cairo_t *cr) { Cairo().cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1); },
      [&](cairo_t *cr) {
        Cairo().cairo_rectangle(cr, x1 + 0.5, y1 + 0.5, x2 - x1 - 1, y2 - y1 - 1);
      },
      segments);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (!OrderCorners(x1, y1, x2, y2))
    return;
  auto ellipse = [](cairo_t *cr, double l, double t, double r, double b) {
    // A flat box would give a scale of zero, which puts a cairo context into an error state. The
    // outline of an ellipse one pixel wide ends here, as its two sides meet after the half-pixel
    // inset.
    if (r <= l || b <= t)
      return;
    Cairo().cairo_save(cr);
    Cairo().cairo_translate(cr, (l + r) / 2, (t + b) / 2);
    Cairo().cairo_scale(cr, (r - l) / 2, (b - t) / 2);
    Cairo().cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // Restoring drops the scale but keeps the path, so the outline is later stroked with a pen of
    // even width.
    Cairo().cairo_restore(cr);
  };
  Shape(
      Rect(x1, y1, x2 - 1, y2 - 1), [&](cairo_t *cr) { ellipse(cr, x1, y1, x2, y2); },
      [&](cairo_t *cr) { ellipse(cr, x1 + 0.5, y1 + 0.5, x2 - 0.5, y2 - 0.5); }, {});
}

void TCanvas::FillRect(const TRect &r) {
  if (Brush.Style == bsClear)
    return;
  // Filling a rectangle ignores the pen mode, as the platform's does.
  TPenMode mode = Pen.Mode;
  TPenStyle style = Pen.Style;
  // Shape combines the brush through Pen.Mode as well, so the mode is changed for this one call
  // and put back after it.
  Pen.Mode = pmCopy;
  Pen.Style = psClear;
  Shape(Rect(r.Left, r.Top, r.Right - 1, r.Bottom - 1),
        [&](cairo_t *cr) { Cairo().cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height()); },
        nullptr, {});
  Pen.Mode = mode;
  Pen.Style = style;
}

int TCanvas::TextWidth(const std::string &text) const { return Font.Metrics().TextWidth(text); }

// The height is that of the font's cell, whatever the text holds, even for an empty string.
int TCanvas::TextHeight(const std::string &) const { return Font.Metrics().CellHeight(); }

void TCanvas::DrawText(int x, int y, const std::string &text, const TRect &clip) {
  const FontMetrics::TSizedFont &metrics = Font.Metrics();
  TRect visible = IntersectRect(clip, VisibleRect());
  if (visible.IsEmpty())
    return;
  uint32_t colour = ColorToPixel(Font.Color());
  FT_Face face = metrics.ActivateFace();
  // y is the top of the character cell; glyphs are placed from the baseline, which lies the font's
  // ascent below it.
  int baseline = y + metrics.TextMetric().Ascent;
  int penX = x;
  auto plot = [&](int px, int py) {
    if (px >= visible.Left && px < visible.Right && py >= visible.Top && py < visible.Bottom)
      target_.ScanLine(py)[px] = colour;
  };
  // Each byte is one character. Taking it as unsigned keeps bytes above 127 from becoming
  // negative.
  for (unsigned char c : text) {
    if (FT_Load_Glyph(face, metrics.GlyphIndex(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
      const FT_Bitmap &bm = face->glyph->bitmap;
      int left = penX + face->glyph->bitmap_left, top = baseline - face->glyph->bitmap_top;
      for (unsigned row = 0; row < bm.rows; ++row) {
        const unsigned char *bits = bm.buffer + int64_t(row) * bm.pitch;
        for (unsigned col = 0; col < bm.width; ++col) {
          // Monochrome rows pack eight pixels to a byte, leftmost in the highest bit: column 10 is
          // bit 5 of byte 1. A glyph delivered in grey levels is cut at half coverage instead.
          bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (bits[col / 8] >> (7 - col % 8)) & 1
                                                        : bits[col] >= 128;
          if (on)
            plot(left + int(col), top + int(row));
        }
      }
    }
    // Uses the same measured width as layout, not FreeType's advance, and moves on even when a
    // glyph failed to load, so the text keeps its measured length.
    penX += metrics.CharWidth(c);
  }
  const FontMetrics::TOutlineMetric &o = metrics.OutlineMetric();
  auto bar = [&](int top, int thickness) {
    for (int py = top; py < top + thickness; ++py)
      for (int px = x; px < penX; ++px)
        plot(px, py);
  };
  // The underline offset counts downwards from the baseline and the strikeout offset upwards.
  // Position 2 with thickness 3 covers rows 1 to 3 below the baseline.
  if (Font.Style() & fsUnderline)
    bar(baseline + o.UnderlinePosition - o.UnderlineThickness / 2, o.UnderlineThickness);
  if (Font.Style() & fsStrikeOut)
    bar(baseline - o.StrikeoutPosition, o.StrikeoutThickness);
}

void TCanvas::TextOut(int x, int y, const std::string &text) {
  const FontMetrics::TSizedFont &metrics = Font.Metrics();
  TRect cell = Rect(x, y, x + metrics.TextWidth(text), y + metrics.CellHeight());
  if (Brush.Style != bsClear)
    FillRect(cell);
  // This rectangle stands for no clip beyond the visible one. Halving the limits keeps its width
  // at 2147483647, the largest value that still fits an int.
  DrawText(x, y, text, Rect(INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2));
  // The pen moves to the right end of the text; TextRect leaves it where it was.
  penPos_ = Point(cell.Right, y);
}

void TCanvas::TextRect(const TRect &rect, int x, int y, const std::string &text) {
  if (Brush.Style != bsClear)
    FillRect(rect);
  DrawText(x, y, text, rect);
}

void TCanvas::Draw(int x, int y, const TGraphic &graphic) {
  // The graphic paints itself at its own size, while StretchDraw passes the caller's rectangle to
  // the same method.
  graphic.Draw(*this, Bounds(x, y, graphic.Width(), graphic.Height()));
}

void TCanvas::StretchDraw(const TRect &rect, const TGraphic &graphic) { graphic.Draw(*this, rect); }
