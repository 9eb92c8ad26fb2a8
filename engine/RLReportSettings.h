// The settings objects that report controls stream as nested properties: the
// frame of a control (TRLBorders), margins in millimetres (TRLMargins), the
// paper of a report (TRLPageSetup), bounds in physical units (TRLRealBounds),
// the picture behind a site (TRLBackground) and its colour gradient
// (TRLDegradeEffect), with their defaults, stored-ness and drawing.
//
// Each object knows the control, site or report that owns it only through the
// small interfaces below: report controls implement TRLSettingsOwner, and the
// report TRLPageSetupOwner as well. An owner that implements neither (or none)
// only means that no one is told of changes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pagemodel/RLTypes.h"
#include "platform/core/Classes.h"
#include "platform/graphics/Graphics.h"

class TRLGraphicSurface;

// Placement of a control inside its parent site, and of a background picture
// inside its rectangle.
enum TRLControlAlign : uint8_t {
  faNone,
  faLeft,
  faTop,
  faRight,
  faBottom,
  faLeftMost,
  faRightMost,
  faClient,
  faLeftTop,
  faRightTop,
  faLeftBottom,
  faRightBottom,
  faCenter,
  faCenterLeft,
  faCenterTop,
  faCenterRight,
  faCenterBottom,
  faClientLeft,
  faClientTop,
  faClientRight,
  faClientBottom,
  faHeight,
  faWidth,
  faLeftOnly,
  faRightOnly,
  faTopOnly,
  faBottomOnly
};

enum TRLBorderSides : uint8_t { sdCustom, sdNone, sdAll };
enum TRLRealBoundsUnit : uint8_t { buNone, buMilimeters, buInches };
enum TRLImageArrange : uint8_t { baAligned, baSidebySide, baCenter, baDistributed };
enum TRLDegradeDirection : uint8_t { ddNone, ddHorizontal, ddVertical };

// What a settings object asks of the control, site or report that owns it.
class TRLSettingsOwner {
public:
  // The owner's AdjustBounds, after a setting that changes its frame or client area.
  virtual void SettingsAdjustBounds() = 0;
  // A repaint of the owner.
  virtual void SettingsRepaint() = 0;
  // Whether the owner's MasterReport exists and prints with pqFullFeature.
  virtual bool SettingsFullFeature() const = 0;
  // The owner's Color, where a gradient starts.
  virtual TColor SettingsColor() const = 0;

protected:
  ~TRLSettingsOwner() = default;
};

// What a page setup asks of its report beyond the above.
class TRLPageSetupOwner {
public:
  // The report loads its printer metrics again (LoadMetrics into PrinterMetrics).
  virtual void SettingsLoadMetrics() = 0;

protected:
  ~TRLPageSetupOwner() = default;
};

namespace RLReportSettings {

// The value names of the enumerations, built on first use so that classes
// registered at start-up find them.
const TEnumInfo &ControlAlignInfo();
const TEnumInfo &BorderSidesInfo();
const TEnumInfo &RealBoundsUnitInfo();
const TEnumInfo &ImageArrangeInfo();
const TEnumInfo &DegradeDirectionInfo();
const TEnumInfo &BrushStyleInfo();
const TEnumInfo &PaperSizeInfo();
const TEnumInfo &PageOrientationInfo();

} // namespace RLReportSettings

// The owner of a settings object and the interfaces it is told through.
class TRLSettingsLink {
public:
  explicit TRLSettingsLink(TPersistent *owner) { Set(owner); }
  void Set(TPersistent *owner);
  TPersistent *Object() const { return object_; }
  TRLSettingsOwner *Owner() const { return owner_; }
  // AdjustBounds and repaint of the owner; nothing without one.
  void AdjustAndRepaint() const;
  void Repaint() const;

private:
  TPersistent *object_ = nullptr;
  TRLSettingsOwner *owner_ = nullptr;
};

// The frame of a control: which sides, how wide, which colour.
class TRLBorders : public TPersistent {
  VLX_CLASS(TRLBorders, TPersistent)
public:
  explicit TRLBorders(TPersistent *parentControl);
  TPersistent *GetOwner() const override { return link_.Object(); }

  TPersistent *ParentControl() const { return link_.Object(); }
  void SetParentControl(TPersistent *value);

  TRLBorderSides Sides() const { return sides_; }
  void SetSides(TRLBorderSides value);
  bool DrawLeft() const { return (draw_ & 1u) != 0; }
  bool DrawTop() const { return (draw_ & 2u) != 0; }
  bool DrawRight() const { return (draw_ & 4u) != 0; }
  bool DrawBottom() const { return (draw_ & 8u) != 0; }
  void SetDrawLeft(bool value) { SetDraw(0, value); }
  void SetDrawTop(bool value) { SetDraw(1, value); }
  void SetDrawRight(bool value) { SetDraw(2, value); }
  void SetDrawBottom(bool value) { SetDraw(3, value); }
  int Width() const { return width_; }
  // Negative widths are ignored.
  void SetWidth(int value);
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  // Stored and streamed; sides are always drawn solid.
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle value);
  bool FixedLeft() const { return (fixed_ & 1u) != 0; }
  bool FixedTop() const { return (fixed_ & 2u) != 0; }
  bool FixedRight() const { return (fixed_ & 4u) != 0; }
  bool FixedBottom() const { return (fixed_ & 8u) != 0; }
  void SetFixedLeft(bool value) { SetFixed(0, value); }
  void SetFixedTop(bool value) { SetFixed(1, value); }
  void SetFixedRight(bool value) { SetFixed(2, value); }
  void SetFixedBottom(bool value) { SetFixed(3, value); }

  // A side is drawn when it is on and fixed, or on and the report prints in full.
  bool CanDrawLeft() const { return CanDraw(0); }
  bool CanDrawTop() const { return CanDraw(1); }
  bool CanDrawRight() const { return CanDraw(2); }
  bool CanDrawBottom() const { return CanDraw(3); }
  // The sides CanDraw allows as bits 0 (left) to 3 (bottom), asking the
  // owner for its print quality at most once.
  unsigned DrawableSides() const;

  // Each side that can be drawn as one filled rectangle inside r.
  void PaintTo(TCanvas &canvas, const TRect &r) const;
  void PrintTo(TRLGraphicSurface &surface, const TRect &r) const;

private:
  TRLSettingsLink link_;
  void SetDraw(int side, bool value);
  void SetFixed(int side, bool value);
  void CheckSides();
  bool CanDraw(int side) const;
  // Sides are drawn solid in Color whatever Style says.
  void SetPenAndBrush(TPen &pen, TBrush &brush) const;
  // The rectangles of the sides to draw, left, top, right, bottom.
  int SideRects(const TRect &r, TRect (&out)[4]) const;

  TRLBorderSides sides_ = sdNone;
  // One bit a side, left, top, right, bottom: every print asks which to draw.
  static constexpr unsigned AllSides = 15;
  unsigned draw_ = 0;
  unsigned fixed_ = 0;
  int width_ = 1;
  TColor color_ = clBlack;
  TBrushStyle style_ = bsSolid;
};

// Four distances in millimetres, written to a definition only where they
// differ from the defaults the owner gave.
class TRLMargins : public TPersistent {
  VLX_CLASS(TRLMargins, TPersistent)
public:
  explicit TRLMargins(TPersistent *parentControl);
  TPersistent *GetOwner() const override { return link_.Object(); }

  TPersistent *ParentControl() const { return link_.Object(); }
  void SetParentControl(TPersistent *value) { link_.Set(value); }

  double LeftMargin() const { return value_[0]; }
  double TopMargin() const { return value_[1]; }
  double RightMargin() const { return value_[2]; }
  double BottomMargin() const { return value_[3]; }
  void SetLeftMargin(double value) { SetMargin(0, value); }
  void SetTopMargin(double value) { SetMargin(1, value); }
  void SetRightMargin(double value) { SetMargin(2, value); }
  void SetBottomMargin(double value) { SetMargin(3, value); }
  double DefaultLeftMargin() const { return default_[0]; }
  double DefaultTopMargin() const { return default_[1]; }
  double DefaultRightMargin() const { return default_[2]; }
  double DefaultBottomMargin() const { return default_[3]; }

  // Sets both the defaults and the current values, telling no one.
  void SetDefaults(double left, double top, double right, double bottom);
  // Another TRLMargins's current values through the setters (its defaults stay
  // behind); anything else as the platform assigns.
  void Assign(const TPersistent &source) override;

  // The margins in page pixels; the layout asks for them many times a record,
  // so they are worked out again only after a change.
  const TRect &Pixels() const;

private:
  TRLSettingsLink link_;
  void SetMargin(int index, double value);

  double value_[4] = {0, 0, 0, 0};
  double default_[4] = {0, 0, 0, 0};
  mutable TRect pixels_;
  mutable bool pixelsKnown_ = false;
};

// The paper of a report.
class TRLPageSetup : public TPersistent {
  VLX_CLASS(TRLPageSetup, TPersistent)
public:
  // An owner that is not a report (no TRLPageSetupOwner) gives none.
  explicit TRLPageSetup(TPersistent *parentReport);
  TPersistent *GetOwner() const override { return link_.Object(); }

  TPersistent *ParentReport() const { return link_.Object(); }
  void SetParentReport(TPersistent *value);

  TRLPaperSize PaperSize() const { return paperSize_; }
  // Any size but fpCustom also takes that paper's dimensions.
  void SetPaperSize(TRLPaperSize value);
  TRLPageOrientation Orientation() const { return orientation_; }
  void SetOrientation(TRLPageOrientation value);
  double PaperWidth() const { return paperWidth_; }
  double PaperHeight() const { return paperHeight_; }
  // Taken only for fpCustom and a value other than 0.
  void SetPaperWidth(double value);
  void SetPaperHeight(double value);
  bool ForceEmulation = false;

  // The dimensions as the page lies; writing them stores directly.
  double OrientedWidth() const;
  double OrientedHeight() const;
  void SetOrientedWidth(double value);
  void SetOrientedHeight(double value);

  using TPersistent::Assign;
  // Size, orientation and dimensions through the setters, then ForceEmulation.
  void Assign(const TRLPageSetup &source);

private:
  TRLSettingsLink link_;
  void Changed();

  TRLPageSetupOwner *report_ = nullptr;
  TRLPaperSize paperSize_ = fpA4;
  TRLPageOrientation orientation_ = poPortrait;
  double paperWidth_;
  double paperHeight_;
};

// Bounds in millimetres or inches: kept and streamed, not computed with.
class TRLRealBounds : public TPersistent {
  VLX_CLASS(TRLRealBounds, TPersistent)
public:
  explicit TRLRealBounds(TPersistent *parentControl) : link_(parentControl) {}
  TPersistent *GetOwner() const override { return link_.Object(); }

  TPersistent *ParentControl() const { return link_.Object(); }
  void SetParentControl(TPersistent *value) { link_.Set(value); }

  TRLRealBoundsUnit UsedUnit = buNone;
  double Left = 0;
  double Top = 0;
  double Width = 0;
  double Height = 0;

private:
  TRLSettingsLink link_;
};

// A picture behind a site: placed by Align, centred, or tiled.
class TRLBackground : public TPersistent {
  VLX_CLASS(TRLBackground, TPersistent)
public:
  explicit TRLBackground(TPersistent *parentSite);
  TPersistent *GetOwner() const override { return link_.Object(); }

  TPersistent *ParentSite() const { return link_.Object(); }
  void SetParentSite(TPersistent *value) { link_.Set(value); }

  TRLControlAlign Align() const { return align_; }
  void SetAlign(TRLControlAlign value);
  TRLImageArrange Arrange() const { return arrange_; }
  void SetArrange(TRLImageArrange value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  int Height() const { return height_; }
  void SetHeight(int value);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool value);
  int Width() const { return width_; }
  void SetWidth(int value);
  TPicture &Picture() { return picture_; }
  const TPicture &Picture() const { return picture_; }
  // Assigns value into the owned picture.
  void SetPicture(const TPicture &value);

  // Width and Height become the picture's size, when it holds a graphic.
  void AdjustSize();

  void PaintTo(TCanvas &canvas, const TRect &r) const;
  void PrintTo(TRLGraphicSurface &surface, const TRect &r) const;

private:
  using TDrawGraphic = std::function<void(const TRect &, const TGraphic &)>;
  // The placement both targets share; draw puts a graphic into a rectangle.
  void Place(const TRect &r, const TDrawGraphic &draw) const;
  TRect AlignedRect(const TRect &r) const;

  TRLSettingsLink link_;

  TRLControlAlign align_ = faClient;
  TRLImageArrange arrange_ = baAligned;
  bool autoSize_ = true;
  int height_ = 40;
  bool stretch_ = false;
  int width_ = 40;
  TPicture picture_;
};

// A colour gradient from the site's colour towards OppositeColor.
class TRLDegradeEffect : public TPersistent {
  VLX_CLASS(TRLDegradeEffect, TPersistent)
public:
  explicit TRLDegradeEffect(TPersistent *parentSite) : link_(parentSite) {}
  TPersistent *GetOwner() const override { return link_.Object(); }

  TPersistent *ParentSite() const { return link_.Object(); }

  TRLDegradeDirection Direction() const { return direction_; }
  void SetDirection(TRLDegradeDirection value);
  TColor OppositeColor() const { return oppositeColor_; }
  void SetOppositeColor(TColor value);
  // Pixels per colour step; values below 1 draw as 1.
  int Granularity() const { return granularity_; }
  void SetGranularity(int value);

  // The strips of the gradient over r, each filled with one colour.
  void PaintTo(TCanvas &canvas, const TRect &r) const;
  void PrintTo(TRLGraphicSurface &surface, const TRect &r) const;

private:
  struct TStrip {
    TRect Rect;
    TColor Color;
  };
  // The strips that the drawing fills, in order.
  std::vector<TStrip> Strips(const TRect &r) const;

  TRLSettingsLink link_;
  TRLDegradeDirection direction_ = ddNone;
  TColor oppositeColor_ = clBlack;
  int granularity_ = 1;
};
