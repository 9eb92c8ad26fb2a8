// The report control tree: the control base that every object on a report
// derives from, its geometry (sizing, holders, alignment sets), sites that
// print their children into a surface of their own, panels, band sets, bands
// and the detail grid, the shared control routines and the sorted band lists.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/RLReportSettings.h"
#include "platform/core/Classes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include "platform/data/DB.h"
#include "platform/graphics/Graphics.h"

class TRLGraphicSurface;
class TInertComponent;
class TRLCustomControl;
class TRLCustomSite;
class TRLCustomBandSet;
class TRLCustomBand;
class TRLCustomPanel;
class TRLCustomPager;
class TRLCustomSkipper;
class TRLCustomGroup;
class TRLCustomSubDetail;
class TRLCustomReport;

// Errors raised by the control tree: name clashes, invalid names, missing
// enclosing objects.
VLX_DECLARE_EXCEPTION(ERLReportError, Exception)

constexpr int RLControlAlignCount = 27;

// The text alignment extends the platform's (taLeftJustify, taRightJustify,
// taCenter) with the justified value.
using TRLTextAlignment = TAlignment;
constexpr TRLTextAlignment taJustify = static_cast<TRLTextAlignment>(3);
enum TRLTextLayout { tlTop, tlCenter, tlBottom, tlJustify };
enum TRLHoldStyle {
  hsAsColumn,
  hsHorizontally,
  hsVertically,
  hsRelatively,
  hsCopyWidth,
  hsCopyHeight,
  hsCopySize
};
enum TRLControlAnchorsType { fkLeft, fkTop, fkRight, fkBottom };
using TRLControlAnchors = TSet<TRLControlAnchorsType>;
enum TRLControlBehaviorType { beSiteExpander };
using TRLControlBehavior = TSet<TRLControlBehaviorType>;
enum TRLAutoSizeDirType { asWidthDir, asHeightDir };
using TRLAutoSizeDir = TSet<TRLAutoSizeDirType>;
enum TRLControlStateType {
  stPrinting,
  stAligningControls,
  stAdjustingHoldeds,
  stAdjustingBounds,
  stExpandingParent,
  stRestoringBounds,
  stMeasuringHeights
};
using TRLControlState = TSet<TRLControlStateType>;

enum TRLBandType {
  btHeader,
  btTitle,
  btColumnHeader,
  btDetail,
  btColumnFooter,
  btSummary,
  btFooter
};
constexpr int RLBandTypeCount = 7;
enum TRLCompletionType { ctNone, ctFullPage, ctMaxBands, ctMinBands };
enum TRLPageBreaking { pbNone, pbBeforePrint, pbAfterPrint };
enum TRLBandOption { boOptimisticPageBreak };
using TRLBandOptions = TSet<TRLBandOption>;
enum TRLDetailGridOrganization { goInRows, goInColumns };

enum TRLReportState { rsAbout, rsWriting, rsClosing, rsReady };
enum TRLPagerStatusType { psCompleting };
using TRLPagerStatus = TSet<TRLPagerStatusType>;
enum TRLRecordAction { raUseIt, raIgnoreIt, raUseAndRetain, raBlankAndRetain };

// The platform's alignment and anchors of controls that are not report controls.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;

using TRLBeforePrintEvent = TEvent<void(TObject *Sender, bool &PrintIt)>;
using TRLAfterPrintEvent = TEvent<void(TObject *Sender)>;
using TRLBeforeTextEvent = TEvent<void(TObject *Sender, std::string &Text, bool &PrintIt)>;
using TRLOnComputeEvent =
    TEvent<void(TObject *Sender, Variant &Value, std::string &Text, bool &ComputeIt)>;
using TRLOnDrawEvent = TEvent<void(TObject *Sender, TRLGraphicSurface *Surface, TRect Rect)>;

// A control's font as definitions stream it ("Font.Name", "Font.Height", ...);
// every change is reported to the control that owns it.
class TRLControlFont : public TPersistent {
  VLX_CLASS(TRLControlFont, TPersistent)
public:
  TFont Font;
  std::function<void()> OnChange;

  int Charset() const { return Font.Charset(); }
  void SetCharset(int value);
  int Color() const { return Font.Color(); }
  void SetColor(int value);
  int Height() const { return Font.Height(); }
  void SetHeight(int value);
  std::string Name() const { return Font.Name(); }
  void SetName(const std::string &value);
  int Pitch() const { return Font.Pitch(); }
  void SetPitch(int value);
  int Size() const { return Font.Size(); }
  void SetSize(int value);
  int Style() const { return Font.Style(); }
  void SetStyle(int value);
  // Copies every attribute and reports one change.
  void AssignFont(const TFont &font);
  bool SameAs(const TFont &font) const;

private:
  void Changed() {
    if (OnChange)
      OnChange();
  }
};

// The platform's control: a component with a parent in a tree apart from
// ownership, bounds, visibility, colour and font with their parent flags.
// Parents may also be frames or other controls read as inert components.
class TCustomControl : public TComponent {
  VLX_CLASS(TCustomControl, TComponent)
public:
  explicit TCustomControl(TComponent *owner);
  ~TCustomControl() override;

  TComponent *Parent() const { return parent_.Get(); }
  // The parent when it is a platform control of this tree.
  TCustomControl *ParentControl() const;
  virtual void SetParent(TComponent *parent);
  // The direct children (report controls and inert controls), in creation order.
  std::vector<TComponent *> Controls() const;
  int ControlCount() const { return static_cast<int>(Controls().size()); }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
  void SetTop(int value) { SetBounds(left_, value, width_, height_); }
  void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
  void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  void SetBoundsRect(const TRect &r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  // Every change of bounds ends here.
  virtual void SetBounds(int left, int top, int width, int height);

  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }

  TColor Color() const { return color_; }
  void SetColor(TColor value);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool value);
  TRLControlFont &FontObject() { return font_; }
  const TFont &Font() const { return font_.Font; }
  void SetFont(const TFont &font) { font_.AssignFont(font); }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool value);

  // Designer properties kept as the definition gives them.
  int Cursor = 0;
  std::string Hint;
  int HelpType = 0;
  std::string HelpKeyword;
  int HelpContext = 0;
  bool AlignWithMargins = false;

  // A repaint request; there is no window to paint here, so it is only counted.
  void Invalidate() { ++InvalidateCount; }
  int InvalidateCount = 0;

  void Loaded() override;
  void SetParentComponent(TComponent *parent) override { SetParent(parent); }
  TComponent *GetParentComponent() const override { return Parent(); }
  bool HasParent() const override { return true; }
  void Notification(TComponent *component, TOperation operation) override;

  bool IsLoading() const { return ComponentState.Contains(csLoading); }
  bool IsDesigning() const { return ComponentState.Contains(csDesigning); }

protected:
  // The platform stores the bounds; callers go through SetBounds.
  void StoreBounds(int left, int top, int width, int height);
  virtual void ColorChanged() {}
  virtual void FontChanged() {}
  // Children take the new colour or font when they follow their parent.
  void NotifyChildrenColor();
  void NotifyChildrenFont();

private:
  void AddChild(TComponent *child);
  void RemoveChild(TComponent *child);
  void FontEdited();

  TComponentRef<TComponent> parent_;
  std::vector<std::unique_ptr<TComponentRef<TComponent>>> children_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  TColor color_ = clWindow;
  bool parentColor_ = true;
  TRLControlFont font_;
  bool parentFont_ = true;
  bool takingParentFont_ = false;
  bool takingParentColor_ = false;
};

// Sets a control-state flag for the lifetime of the guard, on every exit.
class TRLControlStateGuard {
public:
  TRLControlStateGuard(TRLControlState &state, TRLControlStateType flag)
      : state_(state), flag_(flag) {
    state_.Include(flag_);
  }
  ~TRLControlStateGuard() { state_.Exclude(flag_); }
  TRLControlStateGuard(const TRLControlStateGuard &) = delete;
  TRLControlStateGuard &operator=(const TRLControlStateGuard &) = delete;

private:
  TRLControlState &state_;
  TRLControlStateType flag_;
};

// The base of every object that can sit on a report.
class TRLCustomControl : public TCustomControl, public TRLSettingsOwner {
  VLX_CLASS(TRLCustomControl, TCustomControl)
public:
  explicit TRLCustomControl(TComponent *owner);
  ~TRLCustomControl() override;

  // Published in the classes that show them.
  TRLControlAlign Align() const { return align_; }
  void SetAlign(TRLControlAlign value);
  TRLTextAlignment Alignment() const { return alignment_; }
  void SetAlignment(TRLTextAlignment value);
  TRLControlAnchors Anchors() const { return anchors_; }
  void SetAnchors(TRLControlAnchors value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  TRLControlBehavior Behavior;
  TRLBorders *Borders() const { return borders_.get(); }
  void SetBorders(TRLBorders *value);
  std::string Caption() const;
  void SetCaption(const std::string &value);
  bool IsCaptionStored() const;
  const std::string &FriendlyName() const { return friendlyName_; }
  void SetFriendlyName(const std::string &value);
  TRLCustomControl *Holder() const { return holder_.Get(); }
  void SetHolder(TRLCustomControl *value);
  TRLHoldStyle HoldStyle() const { return holdStyle_; }
  void SetHoldStyle(TRLHoldStyle value);
  TRLCustomControl *SecondHolder() const { return secondHolder_.Get(); }
  void SetSecondHolder(TRLCustomControl *value);
  TRLHoldStyle SecondHoldStyle() const { return secondHoldStyle_; }
  void SetSecondHoldStyle(TRLHoldStyle value);
  TRLTextLayout Layout() const { return layout_; }
  void SetLayout(TRLTextLayout value);
  TRLRealBounds *RealBounds() const { return realBounds_.get(); }
  void SetRealBounds(TRLRealBounds *value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);

  TRLAfterPrintEvent AfterPrint;
  // The plain event, streamed as "BeforePrint" by images, shapes and sites.
  TRLBeforePrintEvent BeforePrint;
  // The text event, streamed as "BeforePrint" by text controls.
  TRLBeforeTextEvent BeforeText;
  TNotifyEvent OnMeasureHeight;

  // Public, not streamed.
  TRLAutoSizeDir AutoSizeDir;
  bool AutoExpand() const { return autoExpand_; }
  void SetAutoExpand(bool value);
  bool AutoTrunc() const { return autoTrunc_; }
  void SetAutoTrunc(bool value);
  TPoint HolderOffset;
  TPoint SecondHolderOffset;
  TRLControlState ControlState;
  TRect OldBoundsRect;
  TRect PeekBoundsRect;
  const std::vector<TRLCustomControl *> &Holdeds() const { return holdeds_; }
  bool PrintIt = false;
  bool UseFixedSize = false;
  int FixedWidth = 0;
  int FixedHeight = 0;
  std::string CurrentCaption;
  std::string DesignCaption;

  // Geometry.
  void SetBounds(int left, int top, int width, int height) override;
  void SetParent(TComponent *parent) override;
  void AdjustBounds();
  void AlignSizedRect(TRect &rect) const;
  void Realign();
  void ExpandParentSite();
  void AdjustHoldeds();
  void AddHolded(TRLCustomControl *control, int which);
  void RemoveHolded(TRLCustomControl *control);
  bool CanSetWidth() const;
  bool CanSetHeight() const;
  virtual TRect GetClientRect() const;
  virtual void SetClientRect(const TRect &rect);
  TRect ClientRect() const { return GetClientRect(); }
  int ClientWidth() const { return GetClientRect().Width(); }
  int ClientHeight() const { return GetClientRect().Height(); }
  void SetClientWidth(int value) { SetClientSize(value, ClientHeight()); }
  void SetClientHeight(int value) { SetClientSize(ClientWidth(), value); }
  void SetClientSize(int x, int y);

  // The expression language's view of the control.
  virtual Variant GetAttribute(const std::string &name);
  virtual bool SetAttribute(const std::string &name, const Variant &value);

  // Dynamic operations, in the order of the design.
  virtual bool CanPrint();
  virtual void ComputeSize(int &width, int &height);
  virtual void PaintDesignMarks() {}
  virtual TRect GetClientMargins() const;
  virtual TRect CalcPrintClientRect() const;
  virtual TRect CalcPrintBoundsRect() const;
  virtual TRect CalcPrintSizeRect() const;
  virtual TRect CalcSizeRect() const;
  virtual std::string BuildCaption();
  virtual void Initialize() {}
  virtual void ComputeDetail(TRLCustomControl * /*caller*/) {}
  virtual void PerformPrint();
  virtual void InternalMeasureHeight();
  virtual void RealignControls() {}
  virtual TRLGraphicSurface *FindParentSurface() const;

  // Caption model.
  std::string GetDefaultCaption() const;
  bool IsPreparing() const;
  bool MustPrintBlank() const;
  std::string MakeCaptionText();
  void MakeCaption();

  // Print protocol.
  void Print();
  void DoAfterPrint();
  void PrintBackgroundAndBorders();
  void PrepareControls();
  void PrintControls();
  void PushBoundsRect();
  void PopBoundsRect();
  void PushChildrenBoundsRect();
  void PopChildrenBoundsRect();

  // Measuring pass.
  bool IsMeasurable() const;
  void MeasureHeight();

  // Enclosing objects.
  TRLCustomSite *FindParentSite() const;
  TRLCustomBand *FindParentBand() const;
  TRLCustomGroup *FindParentGroup() const;
  TRLCustomPager *FindParentPager() const;
  TRLCustomSkipper *FindParentSkipper() const;
  TRLCustomReport *FindParentReport() const;
  TRLCustomReport *MasterReport() const;
  TRLCustomReport *FindLastReport() const;
  TRLCustomPager &RequestParentPager() const;
  TRLCustomSkipper &RequestParentSkipper() const;
  TRLCustomReport &RequestParentReport() const;
  TRLGraphicSurface &RequestParentSurface() const;

  void SetName(const std::string &name) override;
  void Notification(TComponent *component, TOperation operation) override;

  // What the settings objects ask of the control that owns them.
  void SettingsAdjustBounds() override { AdjustBounds(); }
  void SettingsRepaint() override { Invalidate(); }
  bool SettingsFullFeature() const override;
  TColor SettingsColor() const override { return Color(); }

protected:
  void ColorChanged() override;
  void FontChanged() override;
  [[noreturn]] void NotFoundError(const std::string &suffix) const;

private:
  void ApplyHolder(TRLCustomControl *holder, TRLHoldStyle style, TPoint offset, int &left, int &top,
                   int &width, int &height) const;

  TRLControlAlign align_ = faNone;
  TRLTextAlignment alignment_ = taLeftJustify;
  TRLControlAnchors anchors_;
  bool autoSize_ = false;
  bool autoExpand_ = false;
  bool autoTrunc_ = false;
  TRLTextLayout layout_ = tlTop;
  bool transparent_ = true;
  std::string friendlyName_;
  TComponentRef<TRLCustomControl> holder_;
  TComponentRef<TRLCustomControl> secondHolder_;
  TRLHoldStyle holdStyle_ = hsAsColumn;
  TRLHoldStyle secondHoldStyle_ = hsAsColumn;
  std::vector<TRLCustomControl *> holdeds_;
  std::unique_ptr<TRLBorders> borders_;
  std::unique_ptr<TRLRealBounds> realBounds_;
};

// The data-aware base: a control bound to a field of a data source.
class TRLCustomDBControl : public TRLCustomControl {
  VLX_CLASS(TRLCustomDBControl, TRLCustomControl)
public:
  explicit TRLCustomDBControl(TComponent *owner);

  const std::string &DataField() const { return dataField_; }
  void SetDataField(const std::string &value);
  TDataSource *DataSource() const { return dataSource_.Get(); }
  void SetDataSource(TDataSource *value);
  TDataSet *DataSet() const;
  // None without a data set or a field name; raises when the data set has no
  // field of that name.
  TField *Field() const;

  std::string BuildCaption() override;

private:
  std::string dataField_;
  TComponentRef<TDataSource> dataSource_;
};

// A report control that contains others and prints them into a surface of
// its own, then writes that surface into its parent's.
class TRLCustomSite : public TRLCustomControl {
  VLX_CLASS(TRLCustomSite, TRLCustomControl)
public:
  explicit TRLCustomSite(TComponent *owner);
  ~TRLCustomSite() override;

  TRLBackground *Background() const { return background_.get(); }
  void SetBackground(TRLBackground *value);
  TRLDegradeEffect *Degrade() const { return degrade_.get(); }
  void SetDegrade(TRLDegradeEffect *value);
  TRLMargins *InsideMargins() const { return insideMargins_.get(); }
  void SetInsideMargins(TRLMargins *value);
  TRLMargins *Margins() const { return margins_.get(); }
  void SetMargins(TRLMargins *value);
  TRLGraphicSurface &Surface() const { return *surface_; }
  TRLOnDrawEvent OnDraw;

  int PrintLeft = 0, PrintTop = 0, PrintWidth = 0, PrintHeight = 0;

  void OpenSurface();
  void CloseSurface();
  void Loaded() override;
  void SetBounds(int left, int top, int width, int height) override;
  TRect GetClientRect() const override;
  void SetClientRect(const TRect &rect) override;

  bool CanPrint() override;
  void ComputeSize(int &width, int &height) override;
  TRect GetClientMargins() const override;
  TRect CalcPrintClientRect() const override;
  TRect CalcPrintBoundsRect() const override;
  TRect CalcPrintSizeRect() const override;
  void Initialize() override;
  void ComputeDetail(TRLCustomControl *caller) override;
  void PerformPrint() override;
  void InternalMeasureHeight() override;
  void RealignControls() override;

  virtual void SurfaceOpening() {}
  virtual void SurfaceOpened();
  virtual void SurfaceBeginDraw() {}
  virtual void PrintSurface() {}
  virtual void SurfaceClosing() {}
  virtual void SurfaceClosed() {}
  virtual void TruncateSurface() {}
  virtual void MarkPrintPosition();
  virtual void WriteSurface();
  virtual void DrawFrame(TRLGraphicSurface &surface, const TRect &rect);
  virtual void DrawClient() {}
  virtual void DrawBackground() {}
  virtual TRect CalcFrameRect() const;
  virtual TRect CalcMarginsRect() const;

  // Lays the children out inside rect by their alignment and anchors.
  void DoAlignControls(TRect rect);
  // The print position added up over the enclosing sites.
  TPoint AbsolutePrintPosition() const;
  // Distances between the print size rectangle and the print client rectangle.
  TRect PrintInsets() const;
  // Those of the site and of every enclosing pager, added up.
  TRect TotalPrintInsets() const;

protected:
  // The client rectangle of a frame rectangle: margins, borders, inside margins.
  TRect ClientOfFrame(const TRect &frame) const;
  TRect BorderRectOf(const TRect &frame) const;

private:
  std::unique_ptr<TRLBackground> background_;
  std::unique_ptr<TRLDegradeEffect> degrade_;
  std::unique_ptr<TRLMargins> insideMargins_;
  std::unique_ptr<TRLMargins> margins_;
  std::unique_ptr<TRLGraphicSurface> surface_;
  // The size at which the anchored children were last placed.
  int alignedWidth_ = 0;
  int alignedHeight_ = 0;
};

// A plain site that groups controls inside a band.
class TRLCustomPanel : public TRLCustomSite {
  VLX_CLASS(TRLCustomPanel, TRLCustomSite)
public:
  explicit TRLCustomPanel(TComponent *owner);
};

class TRLPanel : public TRLCustomPanel {
  VLX_CLASS(TRLPanel, TRLCustomPanel)
public:
  explicit TRLPanel(TComponent *owner) : TRLCustomPanel(owner) {}
};

// The common base of bands and pagers.
class TRLCustomBandSet : public TRLCustomSite {
  VLX_CLASS(TRLCustomBandSet, TRLCustomSite)
public:
  explicit TRLCustomBandSet(TComponent *owner);

  // The child band sets that opened a surface into this one's current surface,
  // one entry per opening.
  std::vector<TRLCustomBandSet *> PrintedBandSets;
  // Used by pagers; bands keep an IntegralHeight of their own.
  bool BandSetIntegralHeight = false;

  TRLCustomBandSet *FindParentBandSet() const;
  int BandSetCount() const;
  bool IsFirstBandSet() const { return BandSetCount() == 1; }

  void SurfaceOpened() override;
  void SurfaceBeginDraw() override;
  void SurfaceClosed() override;
};

class TRLCustomBand : public TRLCustomBandSet {
  VLX_CLASS(TRLCustomBand, TRLCustomBandSet)
public:
  explicit TRLCustomBand(TComponent *owner);

  TRLBandType BandType() const { return bandType_; }
  void SetBandType(TRLBandType value);
  bool Computable = true;
  TRLPageBreaking PageBreaking = pbNone;
  TRLCompletionType Completion = ctNone;
  bool AlignToBottom = false;
  int CarbonCopies() const { return carbonCopies_; }
  void SetCarbonCopies(int value);
  int CarbonIndex = 0;
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int value);
  bool IntegralHeight = true;
  TRLBandOptions Options;
  // The least height a slice of the band may have on a page.
  int MinHeight = 0;

  bool Completing() const;
  TRLCustomPager &ParentPager() const { return RequestParentPager(); }

  void PerformPrint() override;
  void SurfaceClosed() override;
  void MarkPrintPosition() override;
  void WriteSurface() override;

  virtual void SkipToNextPosition();
  virtual bool HeightFits(int height, int &space);
  virtual void AdvancePosition(int width, int height);
  virtual std::string GetBandTypeName() const;

  // The check before printing: a band that does not fit goes to the next page.
  void CheckFit();

private:
  TRLBandType bandType_ = btDetail;
  int carbonCopies_ = 1;
  int groupIndex_ = 0;
};

class TRLBand : public TRLCustomBand {
  VLX_CLASS(TRLBand, TRLCustomBand)
public:
  explicit TRLBand(TComponent *owner) : TRLCustomBand(owner) {}
};

// A detail band that prints its records in cells of several columns.
class TRLCustomDetailGrid : public TRLCustomBand {
  VLX_CLASS(TRLCustomDetailGrid, TRLCustomBand)
public:
  explicit TRLCustomDetailGrid(TComponent *owner);

  int ColIndex = 0;
  int ColCount() const { return colCount_; }
  void SetColCount(int value);
  double ColSpacing() const { return colSpacing_; }
  void SetColSpacing(double value);
  double ColWidth() const { return colWidth_; }
  void SetColWidth(double value);
  int RowIndex = 0;
  int GridTop = 0;
  int GridBottom = 0;
  TRLDetailGridOrganization Organization = goInRows;

  TRect GetCellRect(int col, int row) const;

  void Initialize() override;
  TRect CalcFrameRect() const override;
  void SkipToNextPosition() override;
  void AdvancePosition(int width, int height) override;
  void SurfaceOpening() override;
  void SurfaceClosed() override;
  void MarkPrintPosition() override;
  bool HeightFits(int height, int &space) override;
  std::string GetBandTypeName() const override { return "DetailGrid"; }

private:
  void GridPageBreak();
  int colCount_ = 1;
  double colSpacing_ = 0;
  double colWidth_ = 0;
};

class TRLDetailGrid : public TRLCustomDetailGrid {
  VLX_CLASS(TRLDetailGrid, TRLCustomDetailGrid)
public:
  explicit TRLDetailGrid(TComponent *owner) : TRLCustomDetailGrid(owner) {}
};

// The per-pager index of bands and sub-details by band type, ordered by Top.
class TRLSortedBands : public TPersistent {
public:
  TRLSortedBands() = default;
  void Add(TRLCustomControl *control);
  void Clear();
  void ResetPage();
  void ResetAll();
  const std::vector<TRLCustomControl *> &List(TRLBandType type) const { return lists_[type]; }
  bool Printed(TRLBandType type) const { return printed_[type]; }
  void SetPrinted(TRLBandType type, bool value) { printed_[type] = value; }

private:
  std::vector<TRLCustomControl *> lists_[RLBandTypeCount];
  bool printed_[RLBandTypeCount] = {};
};

// The band set that lays bands out one below the other on pages. What the
// bands ask of it is declared here; the band order and page breaking of the
// pager are its descendants' work.
class TRLCustomPager : public TRLCustomBandSet {
  VLX_CLASS(TRLCustomPager, TRLCustomBandSet)
public:
  explicit TRLCustomPager(TComponent *owner);

  TRLSortedBands SortedBands;
  int MaxBands = 0;
  int MinBands = 0;
  int RelativePagerRow = 0;
  int DetailsInSurface = 0;
  int DataBandPrinted = 0;
  int DetailCount = 0;
  TRLPagerStatus PagerStatus;
  TRLPageBreaking PageBreaking = pbNone;

  void InvalidatePage() { newPageNeeded_ = true; }
  // Reading the request clears it.
  bool NewPageNeeded() {
    bool v = newPageNeeded_;
    newPageNeeded_ = false;
    return v;
  }

  // Ends the current page part and opens the next one for band.
  virtual void BreakPage(TRLCustomSite *band, bool moveOnly) = 0;
  virtual bool CanBreakPage() = 0;
  virtual int GetRelativeFooterRow() = 0;
  virtual int GetRelativeDetailLimit() = 0;
  virtual int GetRelativeSummaryRow() = 0;
  virtual int GetRelativeColumnFooterRow() = 0;
  // Each moves the row down to its place; False when the row was already there or below.
  bool GoFooterRow();
  bool GoSummaryRow();
  bool GoColumnFooterRow();

private:
  bool GoRow(int row);
  bool newPageNeeded_ = false;
};

// A pager that walks the records of a data set.
class TRLCustomSkipper : public TRLCustomPager {
  VLX_CLASS(TRLCustomSkipper, TRLCustomPager)
public:
  explicit TRLCustomSkipper(TComponent *owner) : TRLCustomPager(owner) {}
  TRLRecordAction RecordAction = raUseIt;
};

class TRLCustomGroup : public TRLCustomPager {
  VLX_CLASS(TRLCustomGroup, TRLCustomPager)
public:
  explicit TRLCustomGroup(TComponent *owner) : TRLCustomPager(owner) {}
};

class TRLCustomSubDetail : public TRLCustomSkipper {
  VLX_CLASS(TRLCustomSubDetail, TRLCustomSkipper)
public:
  explicit TRLCustomSubDetail(TComponent *owner) : TRLCustomSkipper(owner) {}
  TRLBandType Positioning = btDetail;
};

enum TRLPrintQuality { pqFullFeature, pqFixedOnly };

// The report as the controls see it: its state, its print quality and the
// chain of reports it belongs to.
class TRLCustomReport : public TRLCustomSkipper {
  VLX_CLASS(TRLCustomReport, TRLCustomSkipper)
public:
  explicit TRLCustomReport(TComponent *owner);

  TRLReportState ReportState = rsAbout;
  TRLPrintQuality PrintQuality = pqFullFeature;
  bool ShowDesigners = true;
  TComponentRef<TRLCustomReport> PriorReport;
  TComponentRef<TRLCustomReport> NextReport;
  TEvent<void(TObject *Sender, std::string &Text, bool &PrintIt)> OnFilterText;
};

namespace RLReport {

// A frame with at least one child control stands for its first child, again
// while that is such a frame; anything else stands for itself.
TComponent *GetFrameControl(TComponent *control);
bool IsFrame(const TComponent *control);
// Report controls that are not sites, and panels.
bool IsStaticControl(const TComponent *control);
bool IsTransparentControl(const TRLCustomControl *control);
TRLControlAlign GetControlAlign(TComponent *control);
TRLControlAnchors GetControlAnchors(TComponent *control);
int GetScreenLeft(const TComponent *control);
int GetScreenTop(const TComponent *control);
TPoint GetScreenPos(const TComponent *control);
int ScreenToParentX(const TComponent *control, int x);
int ScreenToParentY(const TComponent *control, int y);
TPoint ScreenToParentPos(const TComponent *control, TPoint p);
TRLCustomReport *AsReport(TObject *object);

// The tree as one view over report controls and inert ones.
TComponent *ParentOf(const TComponent *control);
std::vector<TComponent *> ChildrenOf(const TComponent *control);
TRect ControlBounds(const TComponent *control);
void SetControlBounds(TComponent *control, const TRect &bounds);
bool ControlVisible(const TComponent *control);

// Copies every published ordinal, float and string property of source into
// dest, and of their published sub-objects likewise.
void CopyPublishedProperties(TPersistent &dest, const TPersistent &source);

// The four margins in pixels.
TRect MarginsPixels(const TRLMargins &margins);

// Fills r of surface with a solid brush of color.
void FillSolid(TRLGraphicSurface &surface, const TRect &r, TColor color);

// Millimetres to pixels at 96 per inch, rounded to nearest, ties to even.
int MMToPixels(double mm);

// Registers the published control classes with the class registry.
void RegisterControlClasses();

const TEnumInfo &ControlAlignInfo();
const TEnumInfo &BandTypeInfo();

} // namespace RLReport
