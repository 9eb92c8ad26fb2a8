// The settings objects of report controls: their published properties with
// defaults and stored-ness, the rules that keep their flags consistent, the
// change notices to their owners, and the geometry of what three of them draw.
#include "engine/RLReportSettings.h"

#include <algorithm>

#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLMetaVCL.h"
#include "pagemodel/RLUtils.h"
#include "platform/controls/Controls.h"
#include "platform/streaming/FormData.h"

namespace RLReportSettings {

const TEnumInfo &ControlAlignInfo() {
  static const TEnumInfo info("TRLControlAlign",
                              {"faNone",         "faLeft",       "faTop",        "faRight",
                               "faBottom",       "faLeftMost",   "faRightMost",  "faClient",
                               "faLeftTop",      "faRightTop",   "faLeftBottom", "faRightBottom",
                               "faCenter",       "faCenterLeft", "faCenterTop",  "faCenterRight",
                               "faCenterBottom", "faClientLeft", "faClientTop",  "faClientRight",
                               "faClientBottom", "faHeight",     "faWidth",      "faLeftOnly",
                               "faRightOnly",    "faTopOnly",    "faBottomOnly"});
  return info;
}
const TEnumInfo &BorderSidesInfo() {
  static const TEnumInfo info("TRLBorderSides", {"sdCustom", "sdNone", "sdAll"});
  return info;
}
const TEnumInfo &RealBoundsUnitInfo() {
  static const TEnumInfo info("TRLRealBoundsUnit", {"buNone", "buMilimeters", "buInches"});
  return info;
}
const TEnumInfo &ImageArrangeInfo() {
  static const TEnumInfo info("TRLImageArrange",
                              {"baAligned", "baSidebySide", "baCenter", "baDistributed"});
  return info;
}
const TEnumInfo &DegradeDirectionInfo() {
  static const TEnumInfo info("TRLDegradeDirection", {"ddNone", "ddHorizontal", "ddVertical"});
  return info;
}
const TEnumInfo &BrushStyleInfo() { return Controls::BrushStyleInfo(); }
const TEnumInfo &PageOrientationInfo() {
  static const TEnumInfo info("TRLPageOrientation", {"poPortrait", "poLandscape"});
  return info;
}
// The names come from the paper table itself, so a name's position is also the index that
// SetPaperSize uses in that table.
const TEnumInfo &PaperSizeInfo() {
  static const TEnumInfo info("TRLPaperSize", [] {
    std::vector<std::string> names;
    for (const TRLPaperInfo &paper : RLTypes::PaperTable)
      names.emplace_back(paper.Name);
    return names;
  }());
  return info;
}

} // namespace RLReportSettings

using namespace RLReportSettings;

// ---- TRLSettingsLink

void TRLSettingsLink::Set(TPersistent *owner) {
  // The object is remembered as given, while owner_ is null when there is no owner or it does not
  // implement TRLSettingsOwner. Notices are then silently dropped.
  object_ = owner;
  owner_ = dynamic_cast<TRLSettingsOwner *>(owner);
}

// For changes that can alter the owner's layout. Bounds are adjusted first, so that the repaint is
// asked for with the new ones.
void TRLSettingsLink::AdjustAndRepaint() const {
  if (owner_) {
    owner_->SettingsAdjustBounds();
    owner_->SettingsRepaint();
  }
}

// For changes of appearance alone, which leave the owner's bounds as they are.
void TRLSettingsLink::Repaint() const {
  if (owner_)
    owner_->SettingsRepaint();
}

// ---- TRLBorders

const TClassInfo &TRLBorders::StaticClass() {
  // The draw flags are stored only for sdCustom; for sdNone and sdAll, SetSides derives them from
  // Sides.
  auto custom = [](const TRLBorders &b) { return b.Sides() == sdCustom; };
  static const TClassInfo info =
      TClassBuilder<TRLBorders>("TRLBorders")
          // Report code may create one without an owner.
          .Constructor([] { return new TRLBorders(nullptr); })
          .Enum("Sides", BorderSidesInfo(), &TRLBorders::Sides, &TRLBorders::SetSides)
          .Default(static_cast<int>(sdNone))
          .Boolean("DrawLeft", &TRLBorders::DrawLeft, &TRLBorders::SetDrawLeft)
          .Default(false)
          .StoredIf(custom)
          .Boolean("DrawTop", &TRLBorders::DrawTop, &TRLBorders::SetDrawTop)
          .Default(false)
          .StoredIf(custom)
          .Boolean("DrawRight", &TRLBorders::DrawRight, &TRLBorders::SetDrawRight)
          .Default(false)
          .StoredIf(custom)
          .Boolean("DrawBottom", &TRLBorders::DrawBottom, &TRLBorders::SetDrawBottom)
          .Default(false)
          .StoredIf(custom)
          .Integer("Width", &TRLBorders::Width, &TRLBorders::SetWidth)
          .Default(static_cast<int>(1))
          .Integer("Color", &TRLBorders::Color, &TRLBorders::SetColor)
          .Default(static_cast<int>(clBlack))
          .Idents(ColorIdents())
          .Enum("Style", BrushStyleInfo(), &TRLBorders::Style, &TRLBorders::SetStyle)
          .Default(static_cast<int>(bsSolid))
          .Boolean("FixedLeft", &TRLBorders::FixedLeft, &TRLBorders::SetFixedLeft)
          .Default(false)
          .Boolean("FixedTop", &TRLBorders::FixedTop, &TRLBorders::SetFixedTop)
          .Default(false)
          .Boolean("FixedRight", &TRLBorders::FixedRight, &TRLBorders::SetFixedRight)
          .Default(false)
          .Boolean("FixedBottom", &TRLBorders::FixedBottom, &TRLBorders::SetFixedBottom)
          .Default(false)
          .Build();
  return info;
}

TRLBorders::TRLBorders(TPersistent *parentControl) : link_(parentControl) {}

// Only the new owner is told to adjust and repaint; the previous one gets no notice.
void TRLBorders::SetParentControl(TPersistent *value) {
  if (value == link_.Object())
    return;
  link_.Set(value);
  link_.AdjustAndRepaint();
}

// The presets rewrite the masks: sdNone clears drawn and fixed sides alike, sdAll draws all sides
// and leaves the fixed marks alone.
void TRLBorders::SetSides(TRLBorderSides value) {
  if (value == sides_)
    return;
  sides_ = value;
  if (value == sdNone) {
    draw_ = 0;
    fixed_ = 0;
  } else if (value == sdAll) {
    draw_ = AllSides;
  } else {
    return; // sdCustom only records that the sides are chosen one by one
  }
  link_.AdjustAndRepaint();
}

// The side is a bit index: 0 left, 1 top, 2 right, 3 bottom, as SideRects tests them. A fixed side
// is also a drawn side, and the setters here keep it so.
void TRLBorders::SetDraw(int side, bool value) {
  const unsigned bit = 1u << side;
  if (value == ((draw_ & bit) != 0))
    return;
  if (value) {
    draw_ |= bit;
  } else {
    // Switching a side off drops its fixed mark too, or the side would be fixed without being
    // drawn.
    draw_ &= ~bit;
    fixed_ &= ~bit;
  }
  // Sides is brought into line before the notice, so the owner finds consistent settings when it
  // reacts.
  CheckSides();
  link_.AdjustAndRepaint();
}

// Keeps Sides truthful after a single flag changed. From sdNone, drawing the right side gives
// draw_ = 4 and sdCustom. It does not go back to a preset: with sdCustom set, switching off the
// last side or switching on all four leaves sdCustom.
void TRLBorders::CheckSides() {
  if (draw_ == AllSides && sides_ == sdAll)
    return;
  if (draw_ != 0 || sides_ != sdNone)
    sides_ = sdCustom;
}

// Fixing a side that is not drawn also draws it. The fixed bit is set before SetDraw is called, so
// the notice sent from there finds both bits in place.
void TRLBorders::SetFixed(int side, bool value) {
  const unsigned bit = 1u << side;
  if (value == ((fixed_ & bit) != 0))
    return;
  fixed_ = value ? fixed_ | bit : fixed_ & ~bit;
  if (value && !(draw_ & bit))
    SetDraw(side, true);
}

void TRLBorders::SetWidth(int value) {
  // Negative widths are ignored. Zero is accepted and makes SideRects return no strips.
  if (value < 0 || value == width_)
    return;
  width_ = value;
  link_.AdjustAndRepaint();
}

void TRLBorders::SetColor(TColor value) {
  if (value == color_)
    return;
  color_ = value;
  link_.Repaint();
}

void TRLBorders::SetStyle(TBrushStyle value) {
  if (value == style_)
    return;
  style_ = value;
  link_.Repaint();
}

// A fixed side is drawn whenever it is switched on. Any other side also needs an owner that
// reports SettingsFullFeature, so without an owner only fixed sides appear.
bool TRLBorders::CanDraw(int side) const {
  if (!(draw_ & (1u << side)))
    return false;
  if (fixed_ & (1u << side))
    return true;
  TRLSettingsOwner *owner = link_.Owner();
  return owner && owner->SettingsFullFeature();
}

// The rule of CanDraw applied to all sides at once; the two must stay in step. With draw_ = 5
// (left and right) and fixed_ = 1, the loose side is 4; if the owner lacks the full feature, 1
// remains and only the left is drawn.
unsigned TRLBorders::DrawableSides() const {
  unsigned on = draw_, loose = draw_ & ~fixed_;
  if (loose) {
    TRLSettingsOwner *owner = link_.Owner();
    if (!owner || !owner->SettingsFullFeature())
      on &= ~loose;
  }
  return on;
}

// Fills out with one strip per drawable side, in the order left, top, right, bottom, and returns
// how many; entries beyond that count are not set. Strips lie inside r: for r = (0, 0, 100, 50)
// and width 2, the right one is (98, 0, 100, 50) and the bottom one (0, 48, 100, 50). They overlap
// at the corners, which does not show because all share one colour.
int TRLBorders::SideRects(const TRect &r, TRect (&out)[4]) const {
  int count = 0;
  int w = width_;
  if (w <= 0)
    return 0;
  unsigned sides = DrawableSides();
  if (sides & 1u)
    out[count++] = Rect(r.Left, r.Top, r.Left + w, r.Bottom);
  if (sides & 2u)
    out[count++] = Rect(r.Left, r.Top, r.Right, r.Top + w);
  if (sides & 4u)
    out[count++] = Rect(r.Right - w, r.Top, r.Right, r.Bottom);
  if (sides & 8u)
    out[count++] = Rect(r.Left, r.Bottom - w, r.Right, r.Bottom);
  return count;
}

// Pen and brush get the same colour, so the outline of a strip cannot be told from its filling.
// Mode and styles are set as well, because earlier drawing may have changed them.
void TRLBorders::SetPenAndBrush(TPen &pen, TBrush &brush) const {
  pen.Color = color_;
  pen.Style = psSolid;
  pen.Mode = pmCopy;
  pen.Width = 1;
  brush.Color = color_;
  brush.Style = bsSolid;
}

void TRLBorders::PaintTo(TCanvas &canvas, const TRect &r) const {
  TRect sides[4];
  int count = SideRects(r, sides);
  // With nothing to draw, the canvas keeps its pen and brush untouched.
  if (count == 0)
    return;
  SetPenAndBrush(canvas.Pen, canvas.Brush);
  for (int i = 0; i < count; ++i)
    canvas.Rectangle(sides[i]);
}

void TRLBorders::PrintTo(TRLGraphicSurface &surface, const TRect &r) const {
  TRect sides[4];
  int count = SideRects(r, sides);
  if (count == 0)
    return;
  SetPenAndBrush(surface.Pen, surface.Brush);
  // Unlike PaintTo, this hands over all strips in a single call.
  surface.Rectangles(sides, count);
}

// ---- TRLMargins

const TClassInfo &TRLMargins::StaticClass() {
  // Each margin is written by the object itself, and only where it differs
  // from the default its owner set; reading one stores it without a notice.
  auto defined = [](TClassBuilder<TRLMargins> &b, const char *name, int index) {
    // Registers the reading and writing of one margin under its property name. The index follows
    // the order used throughout the class: 0 left, 1 top, 2 right, 3 bottom.
    b.Defined(
        name,
        [index](TRLMargins &m, const TFormValue &v) {
          // Bypassing SetMargin avoids the notice, so the cached pixels have to be dropped by
          // hand.
          m.value_[index] = v.AsFloat();
          m.pixelsKnown_ = false;
        },
        [index](const TRLMargins &m, TFormValue &v) {
          // Exact comparison works here, because SetDefaults gives both arrays the very same
          // number.
          if (m.value_[index] == m.default_[index])
            return false;
          v = TFormValue::ExtendedFloat(m.value_[index]);
          return true;
        });
  };
  static const TClassInfo info = [&] {
    TClassBuilder<TRLMargins> b("TRLMargins");
    b.Constructor([] { return new TRLMargins(nullptr); });
    // The ordinary properties are marked as not stored, since the entries registered below do the
    // storing; otherwise each margin would have two ways into the stream.
    b.Float("LeftMargin", &TRLMargins::LeftMargin, &TRLMargins::SetLeftMargin)
        .Stored(false)
        .Float("TopMargin", &TRLMargins::TopMargin, &TRLMargins::SetTopMargin)
        .Stored(false)
        .Float("RightMargin", &TRLMargins::RightMargin, &TRLMargins::SetRightMargin)
        .Stored(false)
        .Float("BottomMargin", &TRLMargins::BottomMargin, &TRLMargins::SetBottomMargin)
        .Stored(false);
    defined(b, "LeftMargin", 0);
    defined(b, "TopMargin", 1);
    defined(b, "RightMargin", 2);
    defined(b, "BottomMargin", 3);
    return b.Build();
  }();
  return info;
}

TRLMargins::TRLMargins(TPersistent *parentControl) : link_(parentControl) {}

void TRLMargins::SetMargin(int index, double value) {
  if (value == value_[index])
    return;
  value_[index] = value;
  // The cache is dropped before the notice, because the owner may ask for Pixels while it adjusts
  // its bounds.
  pixelsKnown_ = false;
  link_.AdjustAndRepaint();
}

// Sets the values together with the defaults, so nothing counts as changed until a margin is set
// to something else. No notice goes out; a caller that needs a new layout must ask for it.
void TRLMargins::SetDefaults(double left, double top, double right, double bottom) {
  default_[0] = value_[0] = left;
  default_[1] = value_[1] = top;
  default_[2] = value_[2] = right;
  default_[3] = value_[3] = bottom;
  pixelsKnown_ = false;
}

// The rectangle is a carrier for four separate distances, so its Width and Height mean nothing. It
// is converted on first use and kept until a margin changes; a caller holding the reference sees
// the new numbers after the next conversion.
const TRect &TRLMargins::Pixels() const {
  if (!pixelsKnown_) {
    // Most sites have no margins: zero needs no scaling.
    auto pixels = [](double mm) { return mm == 0 ? 0 : RLMetaFile::MMToPixels(mm); };
    pixels_ = Rect(pixels(value_[0]), pixels(value_[1]), pixels(value_[2]), pixels(value_[3]));
    pixelsKnown_ = true;
  }
  return pixels_;
}

void TRLMargins::Assign(const TPersistent &source) {
  const auto *other = ClassCast<TRLMargins>(&source);
  // A source of another class goes to the base class's Assign.
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  // Going through the setters sends one notice for each margin that differs. The defaults are not
  // copied: with an own default of 10, an assigned 15 is stored, even if 15 is the default of the
  // source.
  SetLeftMargin(other->LeftMargin());
  SetTopMargin(other->TopMargin());
  SetRightMargin(other->RightMargin());
  SetBottomMargin(other->BottomMargin());
}

// ---- TRLPageSetup

const TClassInfo &TRLPageSetup::StaticClass() {
  // Width and height are stored only for custom paper; for a named size they come from the table.
  auto custom = [](const TRLPageSetup &p) { return p.PaperSize() == fpCustom; };
  // PaperSize is registered ahead of the dimensions, whose setters refuse a value unless the size
  // is already fpCustom. Keep that order, or custom dimensions read in sequence would be lost.
  static const TClassInfo info =
      TClassBuilder<TRLPageSetup>("TRLPageSetup")
          // Report code may create one without an owner.
          .Constructor([] { return new TRLPageSetup(nullptr); })
          .Enum("PaperSize", PaperSizeInfo(), &TRLPageSetup::PaperSize, &TRLPageSetup::SetPaperSize)
          .Default(static_cast<int>(fpA4))
          .Enum("Orientation", PageOrientationInfo(), &TRLPageSetup::Orientation,
                &TRLPageSetup::SetOrientation)
          .Default(static_cast<int>(poPortrait))
          .Float("PaperWidth", &TRLPageSetup::PaperWidth, &TRLPageSetup::SetPaperWidth)
          .Default(RLTypes::PaperTable[fpA4].Width)
          .StoredIf(custom)
          .Float("PaperHeight", &TRLPageSetup::PaperHeight, &TRLPageSetup::SetPaperHeight)
          .Default(RLTypes::PaperTable[fpA4].Height)
          .StoredIf(custom)
          .Boolean("ForceEmulation", &TRLPageSetup::ForceEmulation)
          .Default(false)
          .Build();
  return info;
}

TRLPageSetup::TRLPageSetup(TPersistent *parentReport)
    : link_(nullptr), paperWidth_(RLTypes::PaperTable[fpA4].Width),
      paperHeight_(RLTypes::PaperTable[fpA4].Height) {
  SetParentReport(parentReport);
}

// An object that does not implement TRLPageSetupOwner is treated as no owner at all, for the
// metrics as well as for the notices. Changing the owner sends no notice itself.
void TRLPageSetup::SetParentReport(TPersistent *value) {
  report_ = dynamic_cast<TRLPageSetupOwner *>(value);
  link_.Set(report_ ? value : nullptr);
}

// The report loads its metrics first, so that adjusting the bounds and repainting work with the
// new page.
void TRLPageSetup::Changed() {
  if (report_)
    report_->SettingsLoadMetrics();
  link_.AdjustAndRepaint();
}

void TRLPageSetup::SetPaperSize(TRLPaperSize value) {
  if (value == paperSize_)
    return;
  paperSize_ = value;
  // Switching to fpCustom keeps the dimensions of the previous paper as a starting point: after
  // fpA4, width and height are still those of A4 until they are set.
  if (value != fpCustom) {
    paperWidth_ = RLTypes::PaperTable[value].Width;
    paperHeight_ = RLTypes::PaperTable[value].Height;
  }
  Changed();
}

// Paper width and height are not swapped here; the Oriented methods exchange them when they are
// read.
void TRLPageSetup::SetOrientation(TRLPageOrientation value) {
  if (value == orientation_)
    return;
  orientation_ = value;
  Changed();
}

void TRLPageSetup::SetPaperWidth(double value) {
  // Dimensions can be changed only for custom paper, and a zero is ignored, so a named size keeps
  // its table values.
  if (value == paperWidth_ || paperSize_ != fpCustom || value == 0)
    return;
  paperWidth_ = value;
  Changed();
}

void TRLPageSetup::SetPaperHeight(double value) {
  if (value == paperHeight_ || paperSize_ != fpCustom || value == 0)
    return;
  paperHeight_ = value;
  Changed();
}

// For landscape the two dimensions trade places: paper of 100 by 200 has an oriented width of 200
// and an oriented height of 100.
double TRLPageSetup::OrientedWidth() const {
  return orientation_ == poLandscape ? paperHeight_ : paperWidth_;
}

double TRLPageSetup::OrientedHeight() const {
  return orientation_ == poLandscape ? paperWidth_ : paperHeight_;
}

// The counterpart of OrientedWidth: for landscape it writes the paper height. It stores directly,
// with neither the fpCustom test of SetPaperWidth nor a notice, so the caller has to see to both.
void TRLPageSetup::SetOrientedWidth(double value) {
  (orientation_ == poLandscape ? paperHeight_ : paperWidth_) = value;
}

// Mirrors SetOrientedWidth: for landscape the value lands in the paper width, again without test
// or notice.
void TRLPageSetup::SetOrientedHeight(double value) {
  (orientation_ == poLandscape ? paperWidth_ : paperHeight_) = value;
}

void TRLPageSetup::Assign(const TRLPageSetup &source) {
  // The paper size has to come first: the width and height setters below work only once it is
  // fpCustom. For a named size they do nothing, as the table has already supplied both numbers.
  SetPaperSize(source.PaperSize());
  SetOrientation(source.Orientation());
  SetPaperWidth(source.PaperWidth());
  SetPaperHeight(source.PaperHeight());
  ForceEmulation = source.ForceEmulation;
}

// ---- TRLRealBounds

const TClassInfo &TRLRealBounds::StaticClass() {
  // These properties are bound straight to fields, so setting one sends no notice to the owner.
  static const TClassInfo info =
      TClassBuilder<TRLRealBounds>("TRLRealBounds")
          // Report code may create one without an owner.
          .Constructor([] { return new TRLRealBounds(nullptr); })
          .Enum("UsedUnit", RealBoundsUnitInfo(), &TRLRealBounds::UsedUnit)
          .Default(static_cast<int>(buNone))
          .Float("Left", &TRLRealBounds::Left)
          .Default(0.0)
          .Float("Top", &TRLRealBounds::Top)
          .Default(0.0)
          .Float("Width", &TRLRealBounds::Width)
          .Default(0.0)
          .Float("Height", &TRLRealBounds::Height)
          .Default(0.0)
          .Build();
  return info;
}

// ---- TRLBackground

const TClassInfo &TRLBackground::StaticClass() {
  // Picture is registered after Height and Width. With AutoSize on, setting it replaces whatever
  // size was set before.
  static const TClassInfo info =
      TClassBuilder<TRLBackground>("TRLBackground")
          // Report code may create one without an owner.
          .Constructor([] { return new TRLBackground(nullptr); })
          .Enum("Align", ControlAlignInfo(), &TRLBackground::Align, &TRLBackground::SetAlign)
          .Default(static_cast<int>(faClient))
          .Enum("Arrange", ImageArrangeInfo(), &TRLBackground::Arrange, &TRLBackground::SetArrange)
          .Default(static_cast<int>(baAligned))
          .Boolean("AutoSize", &TRLBackground::AutoSize, &TRLBackground::SetAutoSize)
          .Default(true)
          .Integer("Height", &TRLBackground::Height, &TRLBackground::SetHeight)
          .Default(static_cast<int>(40))
          .Boolean("Stretch", &TRLBackground::Stretch, &TRLBackground::SetStretch)
          .Default(false)
          .Integer("Width", &TRLBackground::Width, &TRLBackground::SetWidth)
          .Default(static_cast<int>(40))
          .Object<TPicture>(
              "Picture", [](const TRLBackground &b) -> const TPicture & { return b.Picture(); },
              [](TRLBackground &b, TPicture *p) {
                // A null picture is ignored and leaves the present one in place.
                if (p)
                  b.SetPicture(*p);
              })
          .Build();
  return info;
}

TRLBackground::TRLBackground(TPersistent *parentSite) : link_(parentSite) {}

// Like the other setters of this class it only repaints, since the background never alters the
// bounds of its site.
void TRLBackground::SetAlign(TRLControlAlign value) {
  if (value == align_)
    return;
  align_ = value;
  link_.Repaint();
}

void TRLBackground::SetArrange(TRLImageArrange value) {
  if (value == arrange_)
    return;
  arrange_ = value;
  link_.Repaint();
}

void TRLBackground::SetAutoSize(bool value) {
  if (value == autoSize_)
    return;
  autoSize_ = value;
  // Switching on takes the picture's size at once; switching off keeps the last size as the one to
  // work from.
  if (value)
    AdjustSize();
  link_.Repaint();
}

// A height set while AutoSize is on lasts only until the next AdjustSize, which comes with a new
// picture.
void TRLBackground::SetHeight(int value) {
  if (value == height_)
    return;
  height_ = value;
  link_.Repaint();
}

void TRLBackground::SetStretch(bool value) {
  if (value == stretch_)
    return;
  stretch_ = value;
  link_.Repaint();
}

void TRLBackground::SetWidth(int value) {
  if (value == width_)
    return;
  width_ = value;
  link_.Repaint();
}

void TRLBackground::SetPicture(const TPicture &value) {
  picture_.Assign(value);
  // The size is taken from the new picture before the repaint is asked for, so the site does not
  // draw it with the old size.
  if (autoSize_)
    AdjustSize();
  link_.Repaint();
}

// With no picture, or an empty one, the previous size stays.
void TRLBackground::AdjustSize() {
  const TGraphic *graphic = picture_.Graphic();
  if (graphic && !graphic->Empty()) {
    width_ = graphic->Width();
    height_ = graphic->Height();
  }
}

// Places a box of the background's size within r. For r = (0, 0, 100, 50) and a size of 40 by 20,
// x is 30 and y is 15, so faCenter gives (30, 15, 70, 35) and faRightBottom (60, 30, 100, 50).
// Side alignments such as faLeft stretch the box along their edge. A box larger than r reaches
// beyond it, as nothing is clipped here.
TRect TRLBackground::AlignedRect(const TRect &r) const {
  int w = width_, h = height_;
  int x = (r.Left + r.Right - w) / 2, y = (r.Top + r.Bottom - h) / 2;
  switch (align_) {
  case faNone:
  case faLeftTop: return Rect(r.Left, r.Top, r.Left + w, r.Top + h);
  case faLeft:
  case faLeftMost: return Rect(r.Left, r.Top, r.Left + w, r.Bottom);
  case faTop: return Rect(r.Left, r.Top, r.Right, r.Top + h);
  case faRight:
  case faRightMost: return Rect(r.Right - w, r.Top, r.Right, r.Bottom);
  case faBottom: return Rect(r.Left, r.Bottom - h, r.Right, r.Bottom);
  // The background's own size plays no part here; the whole area is used.
  case faClient: return r;
  case faRightTop: return Rect(r.Right - w, r.Top, r.Right, r.Top + h);
  case faLeftBottom: return Rect(r.Left, r.Bottom - h, r.Left + w, r.Bottom);
  case faRightBottom: return Rect(r.Right - w, r.Bottom - h, r.Right, r.Bottom);
  case faCenter: return Rect(x, y, x + w, y + h);
  case faCenterLeft:
  case faClientLeft:
  case faLeftOnly: return Rect(r.Left, y, r.Left + w, y + h);
  case faCenterTop:
  case faClientTop:
  case faTopOnly: return Rect(x, r.Top, x + w, r.Top + h);
  case faCenterRight:
  case faClientRight:
  case faRightOnly: return Rect(r.Right - w, y, r.Right, y + h);
  case faCenterBottom:
  case faClientBottom:
  case faBottomOnly: return Rect(x, r.Bottom - h, x + w, r.Bottom);
  // Full height at the background's width, centred across; faWidth is the same turned by a
  // quarter.
  case faHeight: return Rect(x, r.Top, x + w, r.Bottom);
  case faWidth: return Rect(r.Left, y, r.Right, y + h);
  }
  // Reached only by a value outside the cases above, which is treated like faClient.
  return r;
}

// Works out where the picture goes and leaves the drawing to the callback, so that screen and
// print share one geometry. Without a picture the callback is not called.
void TRLBackground::Place(const TRect &r, const TDrawGraphic &draw) const {
  const TGraphic *graphic = picture_.Graphic();
  if (!graphic || graphic->Empty())
    return;
  int w = width_, h = height_, pw = graphic->Width(), ph = graphic->Height();
  switch (arrange_) {
  case baAligned: {
    TRect t = AlignedRect(r);
    // Unless stretched, only the top left corner of the aligned box counts and the picture keeps
    // its natural size from there.
    draw(stretch_ ? t : Bounds(t.Left, t.Top, pw, ph), *graphic);
    return;
  }
  case baCenter: {
    // The centre is computed from the background's size, not the picture's; with AutoSize on the
    // two normally agree.
    int x = (r.Left + r.Right - w) / 2, y = (r.Top + r.Bottom - h) / 2;
    draw(stretch_ ? Bounds(x, y, w, h) : Bounds(x, y, pw, ph), *graphic);
    return;
  }
  case baSidebySide:
  case baDistributed: break;
  }
  // Tiles step by the background's size; a step of 0 or less would never end.
  if (w <= 0 || h <= 0)
    return;
  // The bitmap is shared, so the tiles must be handed on before anything else uses it. That is why
  // draw is called at the end of this same method.
  TRLBitmap &scratch = RLUtils::ScratchBitmap();
  // The bitmap has the size of r and its own origin, so the tiles are placed from 0 and not from
  // r.Left and r.Top.
  scratch.SetSize(r.Width(), r.Height());
  TCanvas &canvas = scratch.Canvas();
  // The shared bitmap keeps what it held; tiles go on a white ground.
  canvas.ResetClip();
  canvas.Brush.Color = clWhite;
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(Rect(0, 0, scratch.Width(), scratch.Height()));
  int shift = 0;
  for (int y = 0; y <= scratch.Height(); y += h) {
    // With shift at 1 the row starts half a tile to the left: for w = 40 the rows of baDistributed
    // begin at 0, -20, 0 and so on, like bricks. The started tile fills the gap at the left edge.
    for (int x = -(shift * w) / 2; x <= scratch.Width(); x += w) {
      if (stretch_)
        canvas.StretchDraw(Bounds(x, y, w, h), *graphic);
      else
        canvas.Draw(x, y, *graphic);
    }
    // For baSidebySide the shift stays 0, so the tiles line up in columns.
    if (arrange_ == baDistributed)
      shift = 1 - shift;
  }
  // The finished pattern goes out as a single picture covering r.
  draw(r, scratch);
}

void TRLBackground::PaintTo(TCanvas &canvas, const TRect &r) const {
  // StretchDraw also serves the unstretched cases, because Place then passes a rectangle of the
  // picture's natural size.
  Place(r, [&canvas](const TRect &t, const TGraphic &g) { canvas.StretchDraw(t, g); });
}

void TRLBackground::PrintTo(TRLGraphicSurface &surface, const TRect &r) const {
  Place(r, [&surface](const TRect &t, const TGraphic &g) { surface.StretchDraw(t, &g, false); });
}

// ---- TRLDegradeEffect

const TClassInfo &TRLDegradeEffect::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TRLDegradeEffect>("TRLDegradeEffect")
          // Report code may create one without an owner.
          .Constructor([] { return new TRLDegradeEffect(nullptr); })
          .Enum("Direction", DegradeDirectionInfo(), &TRLDegradeEffect::Direction,
                &TRLDegradeEffect::SetDirection)
          .Default(static_cast<int>(ddNone))
          .Integer("OppositeColor", &TRLDegradeEffect::OppositeColor,
                   &TRLDegradeEffect::SetOppositeColor)
          .Default(static_cast<int>(clBlack))
          .Idents(ColorIdents())
          .Integer("Granularity", &TRLDegradeEffect::Granularity, &TRLDegradeEffect::SetGranularity)
          .Default(static_cast<int>(1))
          .Build();
  return info;
}

void TRLDegradeEffect::SetDirection(TRLDegradeDirection value) {
  if (value == direction_)
    return;
  direction_ = value;
  link_.Repaint();
}

void TRLDegradeEffect::SetOppositeColor(TColor value) {
  if (value == oppositeColor_)
    return;
  oppositeColor_ = value;
  link_.Repaint();
}

// The number is kept as given; Strips treats anything below 1 as 1.
void TRLDegradeEffect::SetGranularity(int value) {
  if (value == granularity_)
    return;
  granularity_ = value;
  link_.Repaint();
}

// Cuts r into strips of one colour each, running from the site's colour towards the opposite
// colour. PaintTo and PrintTo both draw this list, so they show the same gradation.
std::vector<TRLDegradeEffect::TStrip> TRLDegradeEffect::Strips(const TRect &r) const {
  // Without a site there is no starting colour; white is the platform's ground.
  TRLSettingsOwner *site = link_.Owner();
  // System colours are resolved to plain RGB first, because the channels are taken apart below.
  TColor a = ColorToRGB(site ? site->SettingsColor() : clWhite);
  TColor b = ColorToRGB(oppositeColor_);
  // Only ddVertical runs down the height; every other value runs across the width. ddNone is not
  // filtered out here.
  int length = direction_ == ddVertical ? r.Height() : r.Width();
  int g = std::max(granularity_, 1);
  // Rounds up, so that a remainder gets a strip of its own: a length of 10 with g = 4 gives 13 / 4
  // = 3 strips.
  int n = (length + g - 1) / g;
  std::vector<TStrip> strips;
  // An area without extent in the chosen direction yields no strips, and stopping here also keeps
  // a negative number out of reserve.
  if (n <= 0)
    return strips;
  strips.reserve(size_t(n));
  auto channel = [](TColor c, int shift) { return (c >> shift) & 0xFF; };
  for (int i = 0; i < n; ++i) {
    // x runs from 0 to (n - 1) / n: the first strip has exactly the starting colour, and the last
    // stops one step short of the opposite one. With 4 strips it ends at 0.75.
    double x = double(i) / n;
    TColor color = 0;
    for (int shift : {0, 8, 16}) {
      int ca = channel(a, shift), cb = channel(b, shift);
      // Fades one channel out and the other in: from 200 to 100 at x = 0.5 this is 200 - 100 + 50
      // = 150. Rounding the same way on both sides makes equal channels cancel out, so they keep
      // their value in every strip.
      int c = ca - RLMetaFile::Round(ca * x) + RLMetaFile::Round(cb * x);
      color |= TColor(c) << shift;
    }
    // The last strip is cut at the edge of r: for a length of 10 and g = 4 the strips cover 0 to
    // 4, 4 to 8 and 8 to 10.
    TRect strip =
        direction_ == ddVertical
            ? Rect(r.Left, r.Top + g * i, r.Right, std::min(r.Top + g * i + g, r.Bottom))
            : Rect(r.Left + g * i, r.Top, std::min(r.Left + g * i + g, r.Right), r.Bottom);
    strips.push_back({strip, color});
  }
  return strips;
}

void TRLDegradeEffect::PaintTo(TCanvas &canvas, const TRect &r) const {
  // Set before the fills, since a style left by earlier drawing would otherwise show in the
  // strips.
  canvas.Brush.Style = bsSolid;
  for (const TStrip &s : Strips(r)) {
    canvas.Brush.Color = s.Color;
    canvas.FillRect(s.Rect);
  }
}

void TRLDegradeEffect::PrintTo(TRLGraphicSurface &surface, const TRect &r) const {
  for (const TStrip &s : Strips(r)) {
    // A fresh brush for each strip replaces whatever the surface's brush held before; only the
    // colour is then set.
    surface.Brush = TBrush{};
    surface.Brush.Color = s.Color;
    surface.FillRect(s.Rect);
  }
}
