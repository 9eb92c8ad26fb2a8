// Small trees for the control-tree tests: a form that owns the controls, a
// control that wants a content size, a test pager that keeps every page it
// finishes, with a fixed usable height, and builders of children and bands.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/RLReport.h"
#include "pagemodel/RLMetaFile.h"
#include "platform/core/Classes.h"

// The owner of the controls of one test, as a definition's form is.
class TControlTestForm : public TComponent {
  VLX_CLASS(TControlTestForm, TComponent)
public:
  explicit TControlTestForm(TComponent *owner) : TComponent(owner) {}
  ~TControlTestForm() override { DestroyComponents(); }
};

inline const TClassInfo &TControlTestForm::StaticClass() {
  static const TClassInfo info = TClassBuilder<TControlTestForm>("TControlTestForm").Build();
  return info;
}

// A control whose content has a size of its own, as a label's text has.
class TSizedControl : public TRLCustomControl {
  VLX_CLASS(TSizedControl, TRLCustomControl)
public:
  explicit TSizedControl(TComponent *owner) : TRLCustomControl(owner) {
    AutoSizeDir = {asWidthDir, asHeightDir};
  }
  int ContentWidth = 0;
  int ContentHeight = 0;
  bool FailSizing = false;
  // Grows the content as a memo does when its text changes.
  void SetContent(int width, int height) {
    ContentWidth = width;
    ContentHeight = height;
    AdjustBounds();
  }
  void ComputeSize(int &width, int &height) override {
    if (FailSizing)
      throw Exception("sizing failed");
    TRLCustomControl::ComputeSize(width, height);
    if (AutoSize()) {
      width = ContentWidth;
      height = ContentHeight;
    }
  }
};

inline const TClassInfo &TSizedControl::StaticClass() {
  static const TClassInfo info = TClassBuilder<TSizedControl>("TSizedControl").Build();
  return info;
}

// A pager that lays bands on pages of a fixed usable height; every page it
// finishes is kept as a surface of its own.
template <class Base> class TTestPagerOf : public Base {
  VLX_CLASS(TTestPagerOf, Base)
public:
  explicit TTestPagerOf(TComponent *owner) : Base(owner) {
    // A report sizes itself to its paper inside margins; the test pager keeps
    // the plain size it is given.
    if constexpr (std::is_base_of_v<TRLCustomReport, Base>) {
      this->UseFixedSize = false;
      TRLMargins &m = *this->Margins();
      m.SetLeftMargin(0);
      m.SetTopMargin(0);
      m.SetRightMargin(0);
      m.SetBottomMargin(0);
    }
    this->SetBounds(0, 0, 200, 300);
  }
  void ComputeSize(int &width, int &height) override {
    if constexpr (std::is_base_of_v<TRLCustomReport, Base>) {
      width = this->Width();
      height = this->Height();
    } else {
      Base::ComputeSize(width, height);
    }
  }
  ~TTestPagerOf() override { this->DestroyComponents(); }
  using Base::CloseSurface;
  using Base::DataBandPrinted;
  using Base::DetailsInSurface;
  using Base::Height;
  using Base::OpenSurface;
  using Base::RelativePagerRow;
  using Base::Surface;
  using Base::Width;

  int DetailLimit = 300;
  int FooterRow = 300;
  int SummaryRow = 300;
  int ColumnFooterRow = 300;
  // Rows the headers of every new page take.
  int HeaderRows = 0;
  std::vector<std::unique_ptr<TRLGraphicSurface>> Pages;
  int Breaks = 0;

  void BeginPage() {
    OpenSurface();
    RelativePagerRow = HeaderRows;
    DetailsInSurface = 0;
    DataBandPrinted = 0;
  }
  void EndPage() { CloseSurface(); }
  // Prints one band as the real pager does: fit check, then the band.
  void PrintBand(TRLCustomBand &band) {
    band.PushBoundsRect();
    band.PushChildrenBoundsRect();
    if (band.CanPrint()) {
      band.AdjustBounds();
      band.CheckFit();
      band.Print();
      band.DoAfterPrint();
    }
    band.PopChildrenBoundsRect();
    band.PopBoundsRect();
  }

  void BreakPage(TRLCustomSite *, bool) override {
    ++Breaks;
    // A pager that can find no end of its page would loop; the tests fail instead.
    if (Breaks > 100)
      throw Exception("too many page breaks");
    EndPage();
    BeginPage();
  }
  bool CanBreakPage() override { return true; }
  int GetRelativeFooterRow() override { return FooterRow; }
  int GetRelativeDetailLimit() override { return DetailLimit; }
  int GetRelativeSummaryRow() override { return SummaryRow; }
  int GetRelativeColumnFooterRow() override { return ColumnFooterRow; }
  int FreshPageRoom(bool summary) override {
    return (summary ? FooterRow : DetailLimit) - HeaderRows;
  }

  // The page is kept instead of being written into a parent.
  void WriteSurface() override {
    auto page = std::make_unique<TRLGraphicSurface>();
    page->Width = this->Width();
    page->Height = this->Height();
    page->DrawSurface(0, 0, Surface());
    Pages.push_back(std::move(page));
  }
};

template <class Base> const TClassInfo &TTestPagerOf<Base>::StaticClass() {
  static const TClassInfo info = TClassBuilder<TTestPagerOf>("TTestPager").Build();
  return info;
}

// The report pager of the tests, and a group inside it.
using TTestPager = TTestPagerOf<TRLCustomReport>;
using TTestGroup = TTestPagerOf<TRLCustomGroup>;

// A control of class T owned by owner, as a definition's form owns its
// controls, put in parent with the given bounds.
template <class T> T *NewChild(TComponent *owner, TComponent *parent, const TRect &bounds) {
  auto *c = new T(owner);
  c->SetParent(parent);
  c->SetBoundsRect(bounds);
  return c;
}

// A band of the given type in parent, owned by owner; a name, when given, is
// set first, as a designer names the band it drops.
inline TRLBand *NewBand(TComponent *owner, TComponent *parent, TRLBandType type,
                        const std::string &name = "") {
  auto *band = new TRLBand(owner);
  if (!name.empty())
    band->SetName(name);
  band->SetBandType(type);
  band->SetParent(parent);
  return band;
}

// Published properties through the registry, whatever C++ names the objects use.
inline void SetOrdProp(TPersistent &object, const std::string &name, int64_t value) {
  const TPropInfo *p = object.ClassType().FindProperty(name);
  ASSERT_NE(p, nullptr) << name;
  p->SetOrd(object, value);
}
inline void SetEnumProp(TPersistent &object, const std::string &name, const std::string &ident) {
  const TPropInfo *p = object.ClassType().FindProperty(name);
  ASSERT_NE(p, nullptr) << name;
  ASSERT_NE(p->EnumType, nullptr) << name;
  p->SetOrd(object, p->EnumType->Value(ident));
}
inline void SetFloatProp(TPersistent &object, const std::string &name, double value) {
  const TPropInfo *p = object.ClassType().FindProperty(name);
  ASSERT_NE(p, nullptr) << name;
  p->SetFloat(object, value);
}

// A frame of width on every side of a control, drawn in any report quality.
inline void FrameAllSides(TRLCustomControl &c, int width) {
  SetEnumProp(*c.Borders(), "Sides", "sdAll");
  for (const char *side : {"FixedLeft", "FixedTop", "FixedRight", "FixedBottom"})
    SetOrdProp(*c.Borders(), side, 1);
  SetOrdProp(*c.Borders(), "Width", width);
}

// Whether any pixel of rows top to bottom, width pixels wide, is not white.
inline bool Inked(TCanvas &canvas, int width, int top, int bottom) {
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < width; ++x)
      if (canvas.Pixel(x, y) != clWhite)
        return true;
  return false;
}

// Runs f and expects the engine error with the given message.
template <class F> void ExpectReportError(F &&f, const std::string &message) {
  try {
    f();
    ADD_FAILURE() << "no error";
  } catch (const ERLReportError &e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

inline std::ostream &operator<<(std::ostream &os, const TRect &r) {
  return os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}
