// Shapes: rectangles, lines, triangles, ellipses, arrows and polygons of
// given points, each fitted into the control, turned, fitted again, centred
// and printed as one polygon object with the shape's pen and brush.
#include <cmath>
#include <limits>

#include "engine/RLReport.h"
#include "engine/RLReportPublish.h"
#include "pagemodel/RLMetaFile.h"
#include "platform/streaming/FormData.h"
#include "platform/system/Strings.h"

namespace RLReport {

// Each shape lives in its own small coordinate box: only the proportions count, because
// FitDrawPoints scales the points to the control later. A kind without fixed points gives an empty
// array.
RLUtils::TPointArray DrawKindPoints(TRLDrawKind kind) {
  switch (kind) {
  case dkRectangle: return {Point(0, 0), Point(1, 0), Point(1, 1), Point(0, 1)};
  case dkLine: return {Point(0, 0), Point(1, 0)};
  // An equilateral triangle in whole numbers: the base is 100 and each slanted side is sqrt(50² +
  // 87²), about 100.3.
  case dkTriangle: return {Point(0, 87), Point(50, 0), Point(100, 87)};
  case dkElipse: {
    RLUtils::TPointArray points;
    // One point every 10 degrees around centre (1000, 1000): i = 0 gives (2000, 1000), i = 9 gives
    // (1000, 2000). The large radius keeps rounding errors small, and the offset keeps coordinates
    // from going negative, which TextToPoints could not read back.
    for (int i = 0; i < 36; ++i) {
      double a = i * 2 * M_PI / 36;
      points.push_back(Point(RLMetaFile::Round(1000 * std::cos(a) + 1000),
                             RLMetaFile::Round(1000 * std::sin(a) + 1000)));
    }
    return points;
  }
  case dkArrow:
    return {Point(0, 2), Point(5, 2), Point(5, 0), Point(8, 3),
            Point(5, 6), Point(5, 4), Point(0, 4)};
  case dkCustom: break;
  }
  return {};
}

// The arrow begins "0 2", "5 2", "5 0", with a carriage return between points and none after the
// last. TextToPoints takes that character as a blank, so non-negative points survive the round
// trip.
std::string PointsToText(const RLUtils::TPointArray &points) {
  std::string text;
  for (size_t i = 0; i < points.size(); ++i) {
    if (i > 0)
      text += '\r';
    text += std::to_string(points[i].X) + " " + std::to_string(points[i].Y);
  }
  return text;
}

// Numbers are paired in reading order and line breaks carry no meaning: "0 0 1 1" on one line
// gives (0, 0) and (1, 1). Reading ends at the first character that is neither blank nor digit, a
// minus sign included, and the points read so far are kept.
RLUtils::TPointArray TextToPoints(const std::string &text) {
  RLUtils::TPointArray points;
  size_t pos = 0;
  // The next number, or false where none follows.
  auto next = [&](int &value) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' ||
                                 text[pos] == '\n' || text[pos] == 26))
      ++pos;
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9')
      return false;
    // A run of digits past the integer range reads as its largest value.
    int64_t v = 0;
    // Capping at every digit, not once at the end, keeps the 64-bit product from overflowing
    // however long the run is. "3000000000" reaches 300000000, then is cut to 2147483647.
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
      v = std::min<int64_t>(v * 10 + (text[pos] - '0'), std::numeric_limits<int32_t>::max());
    value = static_cast<int>(v);
    return true;
  };
  int x = 0, y = 0;
  // A last number without a partner is dropped: "10 20 30" gives only (10, 20).
  while (next(x) && next(y))
    points.push_back(Point(x, y));
  return points;
}

} // namespace RLReport

// ---- TRLCustomDraw

TRLCustomDraw::TRLCustomDraw(TComponent *owner)
    : TRLCustomControl(owner), brush_(std::make_unique<TControlBrush>()),
      pen_(std::make_unique<TControlPen>()) {
  // Changes made directly on the brush or pen bypass SetBrush and SetPen, so these handlers are
  // what repaints the shape then.
  brush_->OnChange = [this] { Invalidate(); };
  pen_->OnChange = [this] { Invalidate(); };
  SetBounds(Left(), Top(), 48, 48);
}

void TRLCustomDraw::SetAngle(double value) {
  if (value == angle_)
    return;
  angle_ = value;
  Invalidate();
}

// The value is assigned into the control's own brush and the pointer is not kept, so the caller
// still owns its object. Null, or the control's own brush, leaves the settings as they are.
void TRLCustomDraw::SetBrush(TControlBrush *value) {
  if (value && value != brush_.get())
    brush_->Assign(*value);
  Invalidate();
}

void TRLCustomDraw::SetPen(TControlPen *value) {
  if (value && value != pen_.get())
    pen_->Assign(*value);
  Invalidate();
}

void TRLCustomDraw::SetDrawKind(TRLDrawKind value) {
  if (value == drawKind_)
    return;
  drawKind_ = value;
  // A fixed kind also writes its points into the text, so a later change to dkCustom starts from
  // that outline: after dkTriangle, the custom shape is the same triangle until the text is
  // edited.
  if (value != dkCustom)
    drawData_.SetText(RLReport::PointsToText(RLReport::DrawKindPoints(value)));
  Invalidate();
}

void TRLCustomDraw::SetDrawData(const TStrings &value) {
  if (&value == &drawData_ || value.Text() == drawData_.Text())
    return;
  drawData_.Assign(value);
  // Without this GetDrawPoints would go on using the fixed points and ignore the new text.
  drawKind_ = dkCustom;
  Invalidate();
}

std::vector<std::string> TRLCustomDraw::DrawDataLines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < drawData_.Count(); ++i)
    lines.push_back(drawData_.Get(i));
  return lines;
}

// Goes through SetDrawData, so unchanged lines keep the present kind and different ones turn it
// into dkCustom.
void TRLCustomDraw::SetDrawDataLines(const std::vector<std::string> &lines) {
  TStringList list;
  for (const std::string &line : lines)
    list.Add(line);
  SetDrawData(list);
}

void TRLCustomDraw::SetCenter(bool value) {
  if (value == center_)
    return;
  center_ = value;
  Invalidate();
}

// Zero means no width of its own: FitDrawPoints then uses the width of the rectangle it is given.
// The height works the same way.
void TRLCustomDraw::SetDrawWidth(int value) {
  if (value == drawWidth_)
    return;
  drawWidth_ = value;
  AdjustBounds();
  Invalidate();
}

void TRLCustomDraw::SetDrawHeight(int value) {
  if (value == drawHeight_)
    return;
  drawHeight_ = value;
  AdjustBounds();
  Invalidate();
}

void TRLCustomDraw::SetOptions(TRLDrawOptions value) {
  if (value == options_)
    return;
  options_ = value;
  AdjustBounds();
  Invalidate();
}

RLUtils::TPointArray TRLCustomDraw::GetDrawPoints() const {
  if (drawKind_ == dkCustom)
    return RLReport::TextToPoints(drawData_.Text());
  return RLReport::DrawKindPoints(drawKind_);
}

// The rectangle is a copy, so ShapePoints can pass the same one twice. The order matters: a 100 by
// 60 area with a draw width of 40 becomes 40 by 60, and doKeepVisible then cuts it to 40 by 40
// from the top left corner.
void TRLCustomDraw::FitDrawPoints(RLUtils::TPointArray &points, TRect r) const {
  if (drawWidth_ != 0)
    r.Right = r.Left + drawWidth_;
  if (drawHeight_ != 0)
    r.Bottom = r.Top + drawHeight_;
  if (options_.Contains(doKeepVisible)) {
    int side = std::min(r.Width(), r.Height());
    r = Rect(r.Left, r.Top, r.Left + side, r.Top + side);
  }
  if (options_.Contains(doKeepAspectRatio))
    RLUtils::FitPointArray(points, r);
  else
    RLUtils::StretchPointArray(points, r);
}

RLUtils::TPointArray TRLCustomDraw::ShapePoints(const TRect &client) const {
  TRect r = client;
  // Points are inclusive, and a wide pen keeps its whole stroke inside.
  r.Right -= 1;
  r.Bottom -= 1;
  // Odd and even widths split differently: a pen of 5 takes 2 from each side, a pen of 4 takes 2
  // at the left and top but 1 at the right and bottom. Together it is always the width less one.
  if (int w = pen_->Width(); w > 1) {
    r.Left += w / 2;
    r.Top += w / 2;
    r.Right -= (w - 1) / 2;
    r.Bottom -= (w - 1) / 2;
  }
  RLUtils::TPointArray points = GetDrawPoints();
  FitDrawPoints(points, r);
  RLUtils::RotatePointArray(points, angle_);
  // Turning changes the extent of the outline, so it is fitted a second time. With doKeepSize it
  // keeps the size of the first fit and may reach beyond r. Centring comes last because fitting
  // and turning both move the points.
  if (!options_.Contains(doKeepSize))
    FitDrawPoints(points, r);
  if (center_)
    RLUtils::CenterPointArray(points, r);
  return points;
}

void TRLCustomDraw::PerformPrint() {
  TRLCustomControl::PerformPrint();
  TRect r = CalcPrintClientRect();
  TRLGraphicSurface &s = RequestParentSurface();
  // The surface belongs to the parent and other controls can draw on it too, so the generator,
  // group, brush and pen are all set before the polygon is added.
  s.GeneratorId = reinterpret_cast<intptr_t>(this);
  RLMetaFile::NewGroupId();
  s.Brush = brush_->Brush;
  s.Pen = pen_->Pen;
  s.Polygon(ShapePoints(r));
}

// Writes the fields directly, without the setters' adjusting and repainting. Case does not matter
// in the identifier, and an unknown one changes nothing.
void TRLCustomDraw::ReadKind(const std::string &ident) {
  struct TLegacyKind {
    const char *Ident;
    TRLDrawKind Kind;
    const char *Data;
    double Turn;
    TRLDrawOptions Options;
  };
  // Null data means the kind's own points serve. The old "dkLine" was a diagonal, so it becomes a
  // custom outline, while "dkHorzLine" maps to today's dkLine.
  static const TLegacyKind table[] = {
      {"dkRectangle", dkRectangle, nullptr, 0, {doKeepSize}},
      {"dkLine", dkCustom, "0 0 1 1", 0, {doKeepSize}},
      {"dkTriangle", dkTriangle, nullptr, 0, {doKeepSize}},
      {"dkElipse", dkElipse, nullptr, 0, {doKeepSize}},
      {"dkArrow", dkArrow, nullptr, 0, {doKeepSize}},
      {"dkCircle", dkElipse, nullptr, 0, {doKeepAspectRatio}},
      {"dkHorzLine", dkLine, nullptr, 0, {doKeepSize}},
      {"dkVertLine", dkLine, nullptr, 90, {doKeepSize, doKeepVisible}},
      {"dkReverseLine", dkCustom, "1 0 0 1", 0, {doKeepSize}},
  };
  for (const TLegacyKind &k : table) {
    if (!AnsiSameText(ident, k.Ident))
      continue;
    drawKind_ = k.Kind;
    if (k.Data)
      drawData_.SetText(k.Data);
    // The turn is added to the angle already there: "dkVertLine" makes 0 into 90 and 15 into 105.
    // The options, by contrast, are replaced as a whole.
    angle_ += k.Turn;
    options_ = k.Options;
    return;
  }
}

// ---- published information

namespace {

using RLReportPublish::As;

// The names must stay in the order of the enumerators, because DrawKind is published by casting
// between the enumerator and its number.
const TEnumInfo &DrawKindInfo() {
  static const TEnumInfo info(
      "TRLDrawKind", {"dkRectangle", "dkLine", "dkTriangle", "dkElipse", "dkArrow", "dkCustom"});
  return info;
}

const TEnumInfo &DrawOptionInfo() {
  static const TEnumInfo info("TRLDrawOption",
                              {"doKeepAspectRatio", "doKeepSize", "doKeepVisible"});
  return info;
}

} // namespace

VLX_PLAIN_CLASS(TRLCustomDraw)

const TClassInfo &TRLDraw::StaticClass() {
  static const TClassInfo info = [] {
    using T = TRLDraw;
    TClassBuilder<T> b("TRLDraw");
    // A name that PublishControl does not accept throws while the class information is being
    // built, so a misspelt property shows at first use instead of silently going missing.
    auto publish = [&b](std::initializer_list<const char *> names) {
      for (const char *n : names)
        if (!RLReportPublish::PublishControl(b, n))
          throw EPropertyError(std::string("Property ") + n + " is not known to the shape class");
    };
    publish({"Align", "Anchors"});
    b.Float("Angle", &T::Angle, &T::SetAngle).StoredIf([](const T &c) {
      return std::fabs(c.Angle() - std::round(c.Angle())) < 0.1;
    });
    publish({"Behavior", "Borders"});
    b.Object<TControlBrush>("Brush", &T::Brush, &T::SetBrush);
    b.Boolean("Center", &T::Center, &T::SetCenter).Default(true);
    publish({"Color"});
    // Fixed kinds get their points from DrawKindPoints, so the text is worth storing only for a
    // custom outline.
    b.Strings("DrawData", &T::DrawDataLines, &T::SetDrawDataLines).StoredIf([](const T &c) {
      return c.DrawKind() == dkCustom;
    });
    // One condition serves both sizes: a width of 40 with a height of 0 stores both, the zero
    // included.
    auto sizeStored = [](const T &c) { return c.DrawWidth() != 0 || c.DrawHeight() != 0; };
    b.Integer("DrawHeight", &T::DrawHeight, &T::SetDrawHeight).StoredIf(sizeStored);
    b.Enum("DrawKind", DrawKindInfo(), &T::DrawKind, [](T &c, int v) {
       c.SetDrawKind(static_cast<TRLDrawKind>(v));
     }).Default(static_cast<int>(dkRectangle));
    b.Integer("DrawWidth", &T::DrawWidth, &T::SetDrawWidth).StoredIf(sizeStored);
    publish({"Font", "FriendlyName", "Holder", "HoldStyle"});
    b.Set("Options", DrawOptionInfo(), &T::Options, &T::SetOptions).Default(int64_t(0));
    publish({"ParentColor"});
    b.Object<TControlPen>("Pen", &T::Pen, &T::SetPen);
    publish(
        {"RealBounds", "SecondHolder", "SecondHoldStyle", "Transparent", "Visible", "AfterPrint"});
    b.Event("BeforePrint", BeforePrintEventType(), As<T>(&TRLCustomControl::BeforePrint));
    publish({"OnMeasureHeight"});
    // Old definitions name the shape by one "Kind" identifier.
    b.Defined("Kind", [](T &c, const TFormValue &v) { c.ReadKind(v.AsIdent()); });
    return b.Build();
  }();
  return info;
}
