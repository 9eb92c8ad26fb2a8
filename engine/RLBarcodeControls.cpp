// The barcode controls: settings, the size that follows the code, the code
// image with its texts, and its placement on the page as one image object.
#include <algorithm>

#include "engine/RLBarcode.h"
#include "engine/RLReportPublish.h"
#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLUtils.h"
#include "platform/system/Strings.h"

// ---- TRLCustomBarcode

TRLCustomBarcode::TRLCustomBarcode(TComponent *owner)
    : TRLCustomControl(owner), margins_(std::make_unique<TRLMargins>(this)) {
  // Only the height is set, to 34; the width is left to the automatic sizing. The closing
  // AdjustBounds comes after the margins have their defaults, because ComputeSize adds them to the
  // length of the code.
  SetBounds(Left(), Top(), Width(), 34);
  AutoSizeDir = {asWidthDir};
  SetAutoSize(true);
  margins_->SetDefaults(1, 0, 1, 0);
  AdjustBounds();
}

TRLCustomBarcode::~TRLCustomBarcode() = default;

// Another symbology gives another pattern and so another length, which is why the bounds are
// adjusted before the repaint.
void TRLCustomBarcode::SetBarcodeType(TRLBarcodeType value) {
  if (value == barcodeType_)
    return;
  barcodeType_ = value;
  AdjustBounds();
  Invalidate();
}

// Colour has no influence on the length of the code, so a repaint is enough.
void TRLCustomBarcode::SetBarColor(TColor value) {
  if (value == barColor_)
    return;
  barColor_ = value;
  Invalidate();
}

void TRLCustomBarcode::SetCheckSum(bool value) {
  if (value == checkSum_)
    return;
  checkSum_ = value;
  AdjustBounds();
  Invalidate();
}

void TRLCustomBarcode::SetCheckSumMethod(TRLBarcodeCheckSumMethod value) {
  if (value == checkSumMethod_)
    return;
  checkSumMethod_ = value;
  AdjustBounds();
  Invalidate();
}

void TRLCustomBarcode::SetInvalidCode(TRLBarcodeInvalidCode value) {
  if (value == invalidCode_)
    return;
  invalidCode_ = value;
  Invalidate();
}

// The control keeps its own margins object and takes over the values, so a pointer obtained from
// Margins() stays good. Null leaves the values as they are.
void TRLCustomBarcode::SetMargins(TRLMargins *value) {
  if (value)
    margins_->Assign(*value);
  Invalidate();
}

void TRLCustomBarcode::SetModule(int value) {
  // The bar module must lie between 1 and 49. A value outside that range is ignored without an
  // error and the old one stays.
  if (value == module_ || value < 1 || value > 49)
    return;
  module_ = value;
  AdjustBounds();
  Invalidate();
}

void TRLCustomBarcode::SetOrientation(TRLBarcodeOrientation value) {
  if (value == orientation_)
    return;
  // Width and height change places only when the code goes from lying to standing or back: 200 x
  // 34 becomes 34 x 200. Between the two standing directions the box keeps its shape.
  if ((value == boLeftToRight) != (orientation_ == boLeftToRight))
    SetBounds(Left(), Top(), Height(), Width());
  orientation_ = value;
  AdjustBounds();
  Invalidate();
}

void TRLCustomBarcode::SetRatio(double value) {
  if (value == ratio_)
    return;
  ratio_ = value;
  AdjustBounds();
  Invalidate();
}

// The texts are drawn inside the area the control already has and do not change its length, so no
// new bounds are needed.
void TRLCustomBarcode::SetShowText(TRLBarcodeTextOption value) {
  if (value == showText_)
    return;
  showText_ = value;
  Invalidate();
}

// Replaces only the size along the code; the other one stays as it is, and without AutoSize both
// do.
void TRLCustomBarcode::ComputeSize(int &width, int &height) {
  width = Width();
  height = Height();
  if (!AutoSize())
    return;
  // Pattern width, one extra pixel, margins and drawn side borders add up. A pattern of 95 with
  // margins of 4 pixels on each side and two borders of width 1 gives 96 + 8 + 2 + 2 = 108.
  int length = PatternWidth(MakeBarPattern(Caption())) + 1;
  TRect m = RLReport::MarginsPixels(*margins_);
  length += m.Left + m.Right;
  const TRLBorders &b = *Borders();
  if (int w = b.Width(); w > 0) {
    if (b.CanDrawLeft())
      length += w + 1;
    if (b.CanDrawRight())
      length += w + 1;
  }
  if (orientation_ == boLeftToRight)
    width = length;
  else
    height = length;
}

// Draws the code lying, left to right, whatever the orientation; MakePlacedBitmap turns the
// finished image. The background is filled first, then come the bars and last the texts.
std::unique_ptr<TBitmap> TRLCustomBarcode::MakeBarcodeBitmap(const std::string &text, int width,
                                                             int height) {
  std::unique_ptr<TBitmap> bitmap = RLUtils::NewBitmap(width, height);
  TCanvas &canvas = bitmap->Canvas();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = Color();
  canvas.FillRect(Rect(0, 0, width, height));
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 1;
  // The pattern has to be made before the widths and invalidCodeFound_ are read below, because
  // both depend on the text just encoded.
  std::string pattern = MakeBarPattern(text);
  TRect r = Rect(0, 0, width, height);
  TRect c = r;
  bool showName = showText_ == boType || showText_ == boBoth;
  bool showCode = showText_ == boCode || showText_ == boBoth;
  if (showText_ != boNone) {
    canvas.Font.Assign(Font());
    int h = canvas.TextHeight(" ");
    // The type name takes a whole line above the bars. The code text takes only half a line from
    // them, so with a line height of 12 the bars reach 6 pixels into the text line and its filled
    // box cuts into them; for bcPostNet the bars end above the line.
    if (showName)
      c.Top += h;
    if (showCode)
      c.Bottom -= barcodeType_ == bcPostNet ? h : h / 2;
  }
  c.Right = c.Left + PatternWidth(pattern);
  // The shift is the free room beside the bars: 120 pixels of image and 100 of pattern leave 20,
  // which moves right-justified bars by 20 and centred ones by 10. It is negative when the pattern
  // is wider than the image.
  int shift = r.Width() - c.Width();
  if (Alignment() == taRightJustify)
    c = Rect(c.Left + shift, c.Top, c.Right + shift, c.Bottom);
  else if (Alignment() == taCenter)
    c = Rect(c.Left + shift / 2, c.Top, c.Right + shift / 2, c.Bottom);
  // A blank text, or an invalid one under icEmptyRect, leaves the bars out, while the background
  // and the chosen texts are still drawn.
  if (!(invalidCodeFound_ && invalidCode_ == icEmptyRect) && !Trim(text).empty()) {
    int x = c.Left;
    for (char code : pattern) {
      int w, kind;
      GetModuleSize(code, w, kind);
      // A short bar stands on the base line with two fifths of the height: from top 0 to bottom 50
      // it starts at 50 - 20 = 30.
      int top = kind == 2 ? c.Bottom - ((c.Bottom - c.Top) * 2) / 5 : c.Top;
      canvas.Brush.Color = kind == 0 ? Color() : barColor_;
      canvas.FillRect(Rect(x, top, x + w, c.Bottom));
      x += w;
    }
    // The cross is drawn over the finished bars, and its ends are set in from the corners to leave
    // room for the pen of width 4.
    if (invalidCodeFound_ && invalidCode_ == icCrossOut) {
      canvas.Pen.Color = clRed;
      canvas.Pen.Width = 4;
      canvas.MoveTo(c.Left + 4, c.Top + 4);
      canvas.LineTo(c.Right - 5, c.Bottom - 5);
      canvas.MoveTo(c.Right - 5, c.Top + 4);
      canvas.LineTo(c.Left + 4, c.Bottom - 5);
    }
  }
  // The loop above leaves the brush in the colour of the last element, so it is set back to the
  // background before the text boxes are filled.
  if (showText_ != boNone) {
    canvas.Font.Assign(Font());
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = Color();
    // Centres the text on the bars, not on the image, and clears a box behind it. The appended
    // space keeps the measured string from being empty when s is.
    auto write = [&](const std::string &s, bool top) {
      int w = canvas.TextWidth(s);
      int h = canvas.TextHeight(s + " ");
      int x = (c.Left + c.Right - w) / 2;
      TRect box = top ? Rect(x, r.Top, x + w, r.Top + h) : Rect(x, r.Bottom - h, x + w, r.Bottom);
      canvas.FillRect(box);
      canvas.TextOut(box.Left, box.Top, s);
    };
    if (showName)
      write(TypeName(), true);
    if (showCode)
      write(Caption(), false);
  }
  return bitmap;
}

namespace {

// The bitmap turned by exact quarter turns, every pixel kept: counter-clockwise
// when ccw, else clockwise.
std::unique_ptr<TBitmap> QuarterTurned(const TBitmap &source, bool ccw) {
  int w = source.Width(), h = source.Height();
  auto turned = RLUtils::NewBitmap(h, w);
  for (int y = 0; y < h; ++y) {
    const uint32_t *row = source.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // The target has width and height exchanged. In a 3 x 2 source the top left pixel goes to
      // row 2, column 0 when turned counter-clockwise, and to row 0, column 1 when turned
      // clockwise.
      if (ccw)
        turned->ScanLine(w - 1 - x)[y] = row[x];
      else
        turned->ScanLine(x)[h - 1 - y] = row[x];
    }
  }
  return turned;
}

} // namespace

std::unique_ptr<TBitmap> TRLCustomBarcode::MakePlacedBitmap(const TRect &rect, int &x, int &y) {
  TRect m = RLReport::MarginsPixels(*margins_);
  TRect a =
      Rect(rect.Left + m.Left, rect.Top + m.Top, rect.Right - m.Right, rect.Bottom - m.Bottom);
  int w = a.Width(), h = a.Height();
  // The image is first drawn lying, so a standing area of 40 x 200 asks for one of 200 x 40, which
  // the quarter turn brings back to the shape of the area.
  if (orientation_ != boLeftToRight)
    std::swap(w, h);
  // Margins that use up the area give no image; the caller has to expect null, and x and y are
  // then left as they were.
  if (w <= 0 || h <= 0)
    return nullptr;
  std::unique_ptr<TBitmap> image = MakeBarcodeBitmap(Caption(), w, h);
  if (orientation_ != boLeftToRight)
    image = QuarterTurned(*image, orientation_ == boBottomToTop);
  if (Alignment() == taRightJustify)
    x = a.Right - image->Width();
  else if (Alignment() == taCenter)
    x = (a.Left + a.Right - image->Width()) / 2;
  else
    x = a.Left;
  if (Layout() == tlCenter)
    y = (a.Top + a.Bottom - image->Height()) / 2;
  else if (Layout() == tlBottom)
    y = a.Bottom - image->Height();
  else
    y = a.Top;
  return image;
}

// The inherited printing runs first, then the code image is put on the parent's surface as a
// single object under a new group id.
void TRLCustomBarcode::PerformPrint() {
  TRLCustomControl::PerformPrint();
  int x = 0, y = 0;
  std::unique_ptr<TBitmap> image = MakePlacedBitmap(CalcPrintClientRect(), x, y);
  if (!image)
    return;
  TRLGraphicSurface &s = RequestParentSurface();
  s.GeneratorId = reinterpret_cast<intptr_t>(this);
  RLMetaFile::NewGroupId();
  s.Draw(x, y, image.get());
}

// ---- TRLCustomDBBarcode

TRLCustomDBBarcode::TRLCustomDBBarcode(TComponent *owner) : TRLCustomBarcode(owner) {}

// The caption is rebuilt only if the binding answers true; the field and formula setters work the
// same way.
void TRLCustomDBBarcode::SetDataSource(TDataSource *value) {
  if (binding_.SetSource(value))
    MakeCaption();
}

void TRLCustomDBBarcode::SetDataField(const std::string &value) {
  if (binding_.SetField(value))
    MakeCaption();
}

void TRLCustomDBBarcode::SetDataFormula(const std::string &value) {
  if (binding_.SetFormula(value))
    MakeCaption();
}

void TRLCustomDBBarcode::Notification(TComponent *component, TOperation operation) {
  TRLCustomBarcode::Notification(component, operation);
  // The binding is told about a component being removed, so that it need not hold on to one that
  // is about to disappear.
  if (operation == opRemove)
    binding_.Removed(component);
}

TDataSet *TRLCustomDBBarcode::DataSet() const { return binding_.DataSet(); }

TField *TRLCustomDBBarcode::Field() const { return binding_.RequiredField(*this); }

// During preparation the text comes from the current record; otherwise the binding supplies a text
// for the designer.
std::string TRLCustomDBBarcode::GetDataText() {
  return IsPreparing() ? binding_.RecordText(*this) : binding_.DesignText(*this);
}

std::string TRLCustomDBBarcode::BuildCaption() { return GetDataText(); }
