// The report control tree over the platform's controls: the control base that
// every object on a report derives from, sites that print their children into
// a surface of their own, panels, band sets, bands and the detail grid, the
// pagers, skippers, groups, sub-details and the report that prepare pages,
// labels, data-aware texts and images, and the shared control routines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/RLParser.h"
#include "engine/RLReportSettings.h"
#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLPrinters.h"
#include "pagemodel/RLUtils.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Dialogs.h"
#include "platform/core/Classes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include "platform/data/DB.h"
#include "platform/graphics/Graphics.h"
#include "writers/RLFilters.h"

class TRLGraphicSurface;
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

using TRLBeforePrintEvent = TEvent<void(TObject *Sender, bool &PrintIt)>;
using TRLAfterPrintEvent = TEvent<void(TObject *Sender)>;
using TRLBeforeTextEvent = TEvent<void(TObject *Sender, std::string &Text, bool &PrintIt)>;
using TRLOnComputeEvent =
    TEvent<void(TObject *Sender, Variant &Value, std::string &Text, bool &ComputeIt)>;
using TRLOnDrawEvent = TEvent<void(TObject *Sender, TRLGraphicSurface *Surface, TRect Rect)>;

// The parameter lists of the engine's event types, declared once each.
const TEventTypeInfo &BeforePrintEventType();
const TEventTypeInfo &AfterPrintEventType();
const TEventTypeInfo &BeforeTextEventType();
const TEventTypeInfo &OnComputeEventType();
const TEventTypeInfo &OnDrawEventType();
const TEventTypeInfo &OnDataCountEventType();
const TEventTypeInfo &OnNeedDataEventType();
const TEventTypeInfo &OnDataRecordEventType();
const TEventTypeInfo &OnGetBreakEventType();

// A read-only view of a list of controls, as report code reads one: Count
// and the items from 0.
class TRLControlList : public TPersistent {
  VLX_CLASS(TRLControlList, TPersistent)
public:
  explicit TRLControlList(const std::vector<TRLCustomControl *> &items) : items_(&items) {}
  TRLControlList(const TRLControlList &) = delete;
  TRLControlList &operator=(const TRLControlList &) = delete;
  int Count() const { return static_cast<int>(items_->size()); }
  // Raises EListError outside 0 .. Count - 1.
  TRLCustomControl *Items(int index) const;

private:
  const std::vector<TRLCustomControl *> *items_;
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
  TRLControlList &HoldedList() { return holdedList_; }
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
  // Raises when no PushBoundsRect saved the bounds.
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
  // The opening of a text control's printing; answers the surface to write on.
  TRLGraphicSurface &BeginTextPrint();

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
  TRLControlList holdedList_{holdeds_};
  std::unique_ptr<TRLBorders> borders_;
  std::unique_ptr<TRLRealBounds> realBounds_;
  // Pushes not yet popped: a pop without one would take bounds nobody saved.
  int boundsPushes_ = 0;

  // The enclosing objects, asked for many times per printed band; kept while
  // no parent link of any control changes.
  struct TEnclosing {
    uint64_t Generation = 0;
    TRLCustomSite *Site = nullptr;
    TRLCustomBand *Band = nullptr;
    TRLCustomPager *Pager = nullptr;
    TRLCustomSkipper *Skipper = nullptr;
    TRLCustomReport *Report = nullptr;
  };
  const TEnclosing &Enclosing() const {
    if (enclosing_.Generation != ParentLinksGeneration())
      FindEnclosing();
    return enclosing_;
  }
  void FindEnclosing() const;
  mutable TEnclosing enclosing_;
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
  // The surface while the site prints; raises when it is closed, since what
  // is drawn then would be cleared when the site next opens it.
  TRLGraphicSurface &OpenedSurface() const;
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
  bool ResizedSinceAligned() const {
    return Width() != alignedWidth_ || Height() != alignedHeight_;
  }
  void PlaceChildren(const TRect &rect);
  std::unique_ptr<TRLBackground> background_;
  std::unique_ptr<TRLDegradeEffect> degrade_;
  std::unique_ptr<TRLMargins> insideMargins_;
  std::unique_ptr<TRLMargins> margins_;
  std::unique_ptr<TRLGraphicSurface> surface_;
  // The size at which the anchored children were last placed.
  int alignedWidth_ = 0;
  int alignedHeight_ = 0;
  // The layout generation at which the children were found plain: report
  // controls, none aligned and none a site; 0 while that is not known.
  uint64_t plainChildren_ = 0;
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

  ~TRLCustomBand() override;

  bool Completing() const;
  TRLCustomPager &ParentPager() const { return RequestParentPager(); }
  // A pager hears of the bands that join and leave it.
  void SetParent(TComponent *parent) override;
  void Loaded() override;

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
  // A band of height that does not fit here would fit whole on a new page.
  bool FitsOnANewPage(int height);
  // A band (or the rest of one) of height that does not fit in the space
  // left goes to a new page instead of being cut here.
  bool GoesToANewPage(int height, int space);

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
  VLX_CLASS(TRLSortedBands, TPersistent)
public:
  TRLSortedBands() = default;
  TRLSortedBands(const TRLSortedBands &) = delete;
  TRLSortedBands &operator=(const TRLSortedBands &) = delete;
  void Add(TRLCustomControl *control);
  void Clear();
  void ResetPage();
  void ResetAll();
  const std::vector<TRLCustomControl *> &List(TRLBandType type) const { return lists_[type]; }
  bool Printed(TRLBandType type) const { return printed_[type]; }
  void SetPrinted(TRLBandType type, bool value) { printed_[type] = value; }
  TRLControlList &ListView(TRLBandType type) { return views_[type]; }

private:
  std::vector<TRLCustomControl *> lists_[RLBandTypeCount];
  bool printed_[RLBandTypeCount] = {};
  TRLControlList views_[RLBandTypeCount] = {TRLControlList(lists_[0]), TRLControlList(lists_[1]),
                                            TRLControlList(lists_[2]), TRLControlList(lists_[3]),
                                            TRLControlList(lists_[4]), TRLControlList(lists_[5]),
                                            TRLControlList(lists_[6])};
};

enum TRLPrintBandResult { brNoBands, brPrinted, brStackExit };
enum TRLFooterMeasuring { fmNone, fmAfterHeader, fmBeforeDetail };
using TRLAllowedBands = TSet<TRLBandType>;
enum TRLRecordRange { rrAllRecords, rrCurrentOnly, rrUntilEof, rrNextN };

using TRLOnDataCountEvent = TEvent<void(TObject *Sender, int &DataCount)>;
using TRLOnNeedDataEvent = TEvent<void(TObject *Sender, bool &MoreData)>;
using TRLOnDataRecordEvent =
    TEvent<void(TObject *Sender, int RecNo, int CopyNo, bool &Eof, TRLRecordAction &RecordAction)>;
using TRLOnGetBreakEvent = TEvent<void(TObject *Sender, bool &BreakIt)>;

// The band set that lays bands out one below the other on pages, breaking
// pages and passing each break up to the enclosing pagers.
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
  // Bands other than headers and column headers on the current page part,
  // printed by this pager or any pager inside it.
  int BodyBandPrinted = 0;
  int DetailCount = 0;
  TRLPagerStatus PagerStatus;
  TRLPageBreaking PageBreaking = pbNone;
  // The band types among the child bands. At design time writing it gives a
  // type that joins a band of its own and frees the first band of one that leaves.
  TRLAllowedBands AllowedBands() const { return allowedBands_; }
  void SetAllowedBands(TRLAllowedBands value);
  void BandInserted(const TRLCustomBand &band);
  void BandRemoved(const TRLCustomBand &band);
  bool ForceMinBands = false;
  TRLFooterMeasuring FooterMeasuring = fmNone;
  TRLCustomSite *BreakingBand = nullptr;
  bool IntegralHeight() const { return BandSetIntegralHeight; }
  void SetIntegralHeight(bool value) { BandSetIntegralHeight = value; }

  void InvalidatePage() { newPageNeeded_ = true; }
  // Reading the request clears it.
  bool NewPageNeeded() {
    bool v = newPageNeeded_;
    newPageNeeded_ = false;
    return v;
  }

  // Ends the current page part and opens the next one for band.
  virtual void BreakPage(TRLCustomSite *band, bool moveOnly);
  virtual bool CanBreakPage();
  virtual int GetRelativeFooterRow();
  virtual int GetRelativeDetailLimit();
  virtual int GetRelativeSummaryRow();
  virtual int GetRelativeColumnFooterRow();
  // The rows a band of this pager finds on a new page, from below the headers
  // that print again there down to its limit (the footer row for a summary).
  virtual int FreshPageRoom(bool summary);
  // The page holds nothing but headers, in this pager and every enclosing one:
  // a new page would offer a band no more room.
  bool PageHoldsOnlyHeaders() const;
  // Each moves the row down to its place; False when the row was already there or below.
  bool GoFooterRow();
  bool GoSummaryRow();
  bool GoColumnFooterRow();

  TRLPrintBandResult PrintBands(TRLBandType type);
  void PrintBand(TRLCustomBand &band);
  void PrintSite(TRLCustomSite &site);
  virtual void PrintDetails();
  void PrintGroups();
  void PrintHeaders();
  void PrintFooters(bool summary);
  void PrintCompletion();
  void MeasureFooters();
  void SortBands();
  void BeginDoc();
  void EndDoc();
  // Raises unless the report prepares.
  void NewPage();
  virtual void DoBeginDoc();
  virtual void DoEndDoc();
  void ResetPageCounters();

  // Heights of the visible bands of a type (footers, column footers, bottom summaries).
  int FooterHeight() const;
  int ColumnFooterHeight() const;
  int BottomSummaryHeight() const;
  // Sums over this pager and each enclosing pager.
  int ChainFooterHeight() const;
  int ChainColumnFooterHeight() const;
  int ChainBottomMargins() const;
  TRLCustomPager *ParentPagerOrNone() const;

  void Notification(TComponent *component, TOperation operation) override;
  void Initialize() override;
  void ComputeDetail(TRLCustomControl *caller) override;
  void SurfaceOpening() override;
  void SurfaceOpened() override;
  void SurfaceClosing() override;
  void SurfaceClosed() override;
  void TruncateSurface() override;
  void MarkPrintPosition() override;

private:
  bool GoRow(int row);
  bool newPageNeeded_ = false;
  TRLAllowedBands allowedBands_;
};

// A pager that walks the records of a data set, or asks an event for them.
class TRLCustomSkipper : public TRLCustomPager {
  VLX_CLASS(TRLCustomSkipper, TRLCustomPager)
public:
  explicit TRLCustomSkipper(TComponent *owner);

  TDataSource *DataSource() const { return dataSource_.Get(); }
  void SetDataSource(TDataSource *value);
  TRLRecordRange RecordRange = rrAllRecords;
  int RangeCount = 0;
  int RecNo = 0;
  int CopyNo = 0;
  bool DataEof = true;
  TRLRecordAction RecordAction = raUseIt;
  bool RecordMoved = false;
  TRLOnDataCountEvent OnDataCount;
  TRLOnNeedDataEvent OnNeedData;
  TRLOnDataRecordEvent OnDataRecord;

  virtual int DataCount();
  virtual void DataFirst();
  virtual void DataNext();
  void PerformPrint() override;
  void Notification(TComponent *component, TOperation operation) override;

protected:
  // The record loop shared by the report and sub-details.
  void RunDataLoop();

private:
  bool Fetch(bool first);
  void FireRecord(bool more);
  TComponentRef<TDataSource> dataSource_;
};

// A pager without data of its own: inside its skipper's loop it prints the
// run of records that share one break key.
class TRLCustomGroup : public TRLCustomPager {
  VLX_CLASS(TRLCustomGroup, TRLCustomPager)
public:
  explicit TRLCustomGroup(TComponent *owner);

  const std::string &DataFields() const { return dataFields_; }
  void SetDataFields(const std::string &value);
  const std::string &DataFormula() const { return dataFormula_; }
  void SetDataFormula(const std::string &value);
  TRLOnGetBreakEvent OnGetBreak;
  std::string LastBreakKey;
  bool Broken = false;

  std::string GetBreakKey();
  bool CheckBreak();
  void PerformPrint() override;
  void ComputeDetail(TRLCustomControl *caller) override;

private:
  // The key field by field, so that keys of several fields compare each field.
  std::vector<std::string> GetBreakKeyParts();
  std::string dataFields_;
  std::string dataFormula_;
  std::vector<std::string> lastKeyParts_;
};

class TRLCustomSubDetail : public TRLCustomSkipper {
  VLX_CLASS(TRLCustomSubDetail, TRLCustomSkipper)
public:
  explicit TRLCustomSubDetail(TComponent *owner);
  TRLBandType Positioning = btDetail;
  void SetPositioning(TRLBandType value);
};

class TRLGroup : public TRLCustomGroup {
  VLX_CLASS(TRLGroup, TRLCustomGroup)
public:
  explicit TRLGroup(TComponent *owner) : TRLCustomGroup(owner) {}
};

class TRLSubDetail : public TRLCustomSubDetail {
  VLX_CLASS(TRLSubDetail, TRLCustomSubDetail)
public:
  explicit TRLSubDetail(TComponent *owner) : TRLCustomSubDetail(owner) {}
};

enum TRLPrintQuality { pqFullFeature, pqFixedOnly };
enum TRLPreviewOptionsDefaults { pdUseDefaults, pdIgnoreDefaults };

// How a report of a chain numbers its pages.
class TRLCompositeOptions : public TPersistent {
  VLX_CLASS(TRLCompositeOptions, TPersistent)
public:
  bool ResetPageNumber = false;
  bool NumberPages = true;
  void Assign(const TPersistent &source) override;
};

// The preview window's settings; kept and streamed, there is no window here.
class TRLPreviewOptions : public TPersistent {
  VLX_CLASS(TRLPreviewOptions, TPersistent)
public:
  int WindowState = 2; // wsMaximized
  int Position = 4;    // poScreenCenter
  int FormStyle = 0;   // fsNormal
  bool ShowModal = false;
  int64_t BorderIcons = 7; // system menu, minimize, maximize
  std::string HelpFile;
  int HelpContext = 0;
  std::string Caption;
  TRLPreviewOptionsDefaults Defaults = pdUseDefaults;
  TRLPreviewOptions();
  void Assign(const TPersistent &source) override;
};

class TRLExpressionParser;

// The printer metrics of a report as report code reads them, field by field.
class TRLPrinterMetricsView : public TPersistent {
  VLX_CLASS(TRLPrinterMetricsView, TPersistent)
public:
  explicit TRLPrinterMetricsView(const TRLPrinterMetrics &metrics) : metrics_(&metrics) {}
  TRLPrinterMetricsView(const TRLPrinterMetricsView &) = delete;
  TRLPrinterMetricsView &operator=(const TRLPrinterMetricsView &) = delete;
  const TRLPrinterMetrics &Metrics() const { return *metrics_; }

private:
  const TRLPrinterMetrics *metrics_;
};

// Raised by saving when the preparation failed; the message is the
// preparation's error text.
VLX_DECLARE_EXCEPTION(ERLPrepareError, Exception)

// The root of a report definition: runs its data loop, lays its bands out on
// pages of its page setup and hands every finished page to its storage.
class TRLCustomReport : public TRLCustomSkipper, public TRLPageSetupOwner {
  VLX_CLASS(TRLCustomReport, TRLCustomSkipper)
public:
  explicit TRLCustomReport(TComponent *owner);
  ~TRLCustomReport() override;

  TRLReportState ReportState = rsAbout;
  TRLPrintQuality PrintQuality = pqFullFeature;
  bool ShowDesigners = true;
  bool ShowTracks = true;
  bool ShowExplosion = false;
  bool PrintDialog = true;
  bool PrintEmpty = true;
  bool ShowProgress = true;
  bool ForcePrepare = true;
  bool AdjustableMargins() const { return adjustableMargins_; }
  void SetAdjustableMargins(bool value);
  bool Canceled = false;
  int FirstPageNumber = 1;
  int PageIndex = -1;
  int PageNumber() const;
  double ReportDateTime = 0;
  TRLPrinterMetrics PrinterMetrics{};
  TRLPrinterMetricsView &PrinterMetricsView() { return printerMetricsView_; }
  int FromPage = 1, ToPage = 0;
  std::string PageSelection;
  TComponentRef<TRLCustomReport> PriorReport;
  TComponentRef<TRLCustomReport> NextReport;
  TRLBeforeTextEvent OnFilterText;
  TNotifyEvent OnPageStarting;
  TNotifyEvent OnPageEnding;
  // The error text of the last failed preparation, for the caller to report
  // (nothing is written to standard error); empty after a success.
  std::string PrepareErrorText;

  TRLGraphicStorage *Pages() const { return pages_.Get(); }
  TRLGraphicSurface *PageSurface() const { return pageSurface_.get(); }
  TRLPageSetup *PageSetup() const { return pageSetup_.get(); }
  void SetPageSetup(TRLPageSetup *value);
  TRLCompositeOptions *CompositeOptions() const { return compositeOptions_.get(); }
  void SetCompositeOptions(TRLCompositeOptions *value);
  TRLPreviewOptions *PreviewOptions() const { return previewOptions_.get(); }
  void SetPreviewOptions(TRLPreviewOptions *value);
  const std::string &Title() const { return title_; }
  void SetTitle(const std::string &value);
  const std::string &JobTitle() const { return jobTitle_; }
  void SetJobTitle(const std::string &value);
  TRLCustomReport *GetNextReport() const { return NextReport.Get(); }
  void SetNextReport(TRLCustomReport *value);
  void SetPriorReport(TRLCustomReport *value);
  TRLCustomPrintFilter *DefaultFilter() const { return defaultFilter_.Get(); }
  void SetDefaultFilter(TRLCustomPrintFilter *value);
  TRLExpressionParser *ExpressionParser() const { return expressionParser_.Get(); }
  void SetExpressionParser(TRLExpressionParser *value);
  TRLCustomControl *ParseControl() const { return parseControl_; }

  // Prepare, Clear, saving, loading and printing raise while a report of the
  // chain prepares: they would drop or write the pages being made.
  bool Prepare();
  void Clear();
  // A report of this one's chain is preparing.
  bool Preparing() const;
  void Cancel() { Canceled = true; }
  void SaveToFile(const std::string &fileName);
  void SaveToStream(TStream &stream);
  void LoadFromFile(const std::string &fileName);
  void LoadFromStream(TStream &stream);
  // There is no window here: nothing is shown.
  bool Preview() { return false; }
  bool PreviewModal() { return false; }
  void ClosePreview() {}
  // The print dialog. There is no window here: it is confirmed at once with
  // its default range, every page.
  virtual bool ShowPrintDialog();
  Variant Parse(TRLCustomControl *control, const std::string &expression);
  // Progress is silent.
  void SetProgressPhase(const std::string &) {}
  void SetProgressSize(int) {}
  void StepProgress() {}
  int CompositeIndex() const;

  TRect GetPrinterMarginsRect() const;
  TRect GetPrintableRect() const;

  void Notification(TComponent *component, TOperation operation) override;
  void ComputeSize(int &width, int &height) override;
  TRect CalcSizeRect() const override;
  TRLGraphicSurface *FindParentSurface() const override;
  void SurfaceOpening() override;
  void SurfaceOpened() override;
  void SurfaceClosing() override;
  void SurfaceClosed() override;
  TRect CalcMarginsRect() const override;
  void DataFirst() override;
  void DataNext() override;
  void SettingsLoadMetrics() override;
  // Printing: the pages of the range go to the selected or the print filter.
  void PerformPrint() override;
  // The page macro that holds the last page number of this report of a chain.
  std::string LastPageMacroName() const;

private:
  void TakeLoadedSettings();
  void RefuseWhilePreparing(const char *operation) const;
  bool PrepareNow();
  void ClearPages();
  bool DoPrepare();
  void WriteStorageInfo();
  // The text of a failure; empty for a silent abort.
  std::string ErrorText(const Exception &e) const;
  // Prepares when needed; raises the text of a failed preparation. False when
  // the preparation was refused or cancelled.
  bool RequirePrepared();
  // The storage that receives the pages of the whole chain.
  TRLGraphicStorage *MasterPages() const;
  void ResolveIdentifier(int key, const std::string &identifier, const Variant &params,
                         Variant &result);
  void BindParser(TRLExpressionParser *parser, bool bind);

  TComponentRef<TRLGraphicStorage> pages_;
  mutable std::unique_ptr<TRLGraphicSurface> pageSurface_;
  std::unique_ptr<TRLPageSetup> pageSetup_;
  std::unique_ptr<TRLCompositeOptions> compositeOptions_;
  std::unique_ptr<TRLPreviewOptions> previewOptions_;
  TComponentRef<TRLCustomPrintFilter> defaultFilter_;
  TComponentRef<TRLExpressionParser> expressionParser_;
  TRLCustomControl *parseControl_ = nullptr;
  std::string title_;
  std::string jobTitle_;
  bool adjustableMargins_ = false;
  int pageCounter_ = 0;
  bool failed_ = false;
  bool preparing_ = false;
  TRLPrinterMetricsView printerMetricsView_{PrinterMetrics};
};

class TRLReport : public TRLCustomReport {
  VLX_CLASS(TRLReport, TRLCustomReport)
public:
  explicit TRLReport(TComponent *owner) : TRLCustomReport(owner) {}
};

// One line of text, sized to it.
class TRLCustomLabel : public TRLCustomControl {
  VLX_CLASS(TRLCustomLabel, TRLCustomControl)
public:
  explicit TRLCustomLabel(TComponent *owner);
  void ComputeSize(int &width, int &height) override;
  void PerformPrint() override;
};

class TRLLabel : public TRLCustomLabel {
  VLX_CLASS(TRLLabel, TRLCustomLabel)
public:
  explicit TRLLabel(TComponent *owner) : TRLCustomLabel(owner) {}
};

// One line of text turned by an angle; it reaches the page as an image.
class TRLCustomAngleLabel : public TRLCustomControl {
  VLX_CLASS(TRLCustomAngleLabel, TRLCustomControl)
public:
  explicit TRLCustomAngleLabel(TComponent *owner);
  double Angle() const { return angle_; }
  void SetAngle(double value);
  bool AngleBorders() const { return angleBorders_; }
  void SetAngleBorders(bool value);
  void ComputeSize(int &width, int &height) override;
  void PerformPrint() override;

private:
  double angle_ = 0;
  bool angleBorders_ = false;
};

class TRLAngleLabel : public TRLCustomAngleLabel {
  VLX_CLASS(TRLAngleLabel, TRLCustomAngleLabel)
public:
  explicit TRLAngleLabel(TComponent *owner) : TRLCustomAngleLabel(owner) {}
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

// A field or a formula of a data source, as data texts and data memos bind to
// them; the field and the formula exclude each other.
struct TRLDataBinding {
  std::string Field;
  std::string Formula;
  TComponentRef<TDataSource> Source;
  // Each answers whether the value changed.
  bool SetField(const std::string &value);
  bool SetFormula(const std::string &value);
  bool SetSource(TDataSource *value);
  // Forgets a source that goes away.
  void Removed(TComponent *component);
  TDataSet *DataSet() const;
  // None when the data set has no such field.
  TField *FindField() const;
  std::string FieldLabel() const;
  // What the bound control shows outside preparation.
  std::string DesignText(const TRLCustomControl &control) const;
  // The field; raises when the data set has no field of that name.
  TField *RequiredField(const TRLCustomControl &control) const;
  // The field's or the formula's text for the current record, "" past the
  // data; the field is looked up first, so a misspelt name raises whatever
  // the data set's state.
  std::string RecordText(TRLCustomControl &control) const;
};

// The value of a field or of a formula for the current record.
class TRLCustomDBText : public TRLCustomLabel {
  VLX_CLASS(TRLCustomDBText, TRLCustomLabel)
public:
  explicit TRLCustomDBText(TComponent *owner);

  const std::string &Text() const { return text_; }
  void SetText(const std::string &value);
  const std::string &DataField() const { return binding_.Field; }
  void SetDataField(const std::string &value);
  const std::string &DataFormula() const { return binding_.Formula; }
  void SetDataFormula(const std::string &value);
  TDataSource *DataSource() const { return binding_.Source.Get(); }
  void SetDataSource(TDataSource *value);
  const std::string &DisplayMask() const { return displayMask_; }
  void SetDisplayMask(const std::string &value) { displayMask_ = value; }
  TDataSet *DataSet() const;
  // None when the data set has no such field.
  TField *Field() const;
  std::string GetFieldLabel() const;
  std::string FormatValue(const Variant &value) const;

  virtual std::string GetDataText();
  std::string BuildCaption() override;
  void Notification(TComponent *component, TOperation operation) override;

private:
  std::string text_;
  TRLDataBinding binding_;
  std::string displayMask_;
};

class TRLDBText : public TRLCustomDBText {
  VLX_CLASS(TRLDBText, TRLCustomDBText)
public:
  explicit TRLDBText(TComponent *owner) : TRLCustomDBText(owner) {}
};

// A picture held in the definition, cropped, stretched or scaled into the control.
class TRLCustomImage : public TRLCustomControl {
  VLX_CLASS(TRLCustomImage, TRLCustomControl)
public:
  explicit TRLCustomImage(TComponent *owner);
  TPicture *Picture() const { return picture_.get(); }
  void SetPicture(TPicture *value);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool value);
  bool Center() const { return center_; }
  void SetCenter(bool value);
  bool Scaled() const { return scaled_; }
  void SetScaled(bool value);
  void PictureChanged();
  void ComputeSize(int &width, int &height) override;
  void PerformPrint() override;

private:
  std::unique_ptr<TPicture> picture_;
  bool stretch_ = false;
  bool center_ = false;
  bool scaled_ = false;
};

class TRLImage : public TRLCustomImage {
  VLX_CLASS(TRLImage, TRLCustomImage)
public:
  explicit TRLImage(TComponent *owner) : TRLCustomImage(owner) {}
};

// The picture stored in a field of the current record.
class TRLCustomDBImage : public TRLCustomImage {
  VLX_CLASS(TRLCustomDBImage, TRLCustomImage)
public:
  explicit TRLCustomDBImage(TComponent *owner);
  const std::string &DataField() const { return dataField_; }
  void SetDataField(const std::string &value);
  TDataSource *DataSource() const { return dataSource_.Get(); }
  void SetDataSource(TDataSource *value);
  TDataSet *DataSet() const;
  // Raises when the data set has no such field.
  TField *Field() const;
  void LoadPicture();
  bool CanPrint() override;
  void Notification(TComponent *component, TOperation operation) override;

private:
  std::string dataField_;
  TComponentRef<TDataSource> dataSource_;
};

class TRLDBImage : public TRLCustomDBImage {
  VLX_CLASS(TRLDBImage, TRLCustomDBImage)
public:
  explicit TRLDBImage(TComponent *owner) : TRLCustomDBImage(owner) {}
};

// What the engine knows rather than the data: dates, page numbers, counts,
// the title and the notes that a listing continues.
enum TRLInfoType {
  itCarbonCopy,
  itDate,
  itDetailCount,
  itFullDate,
  itHour,
  itJunction,
  itLastPageNumber,
  itMend,
  itNow,
  itPageNumber,
  itPagePreview,
  itTitle,
  itRecNo,
  itCopyNo
};

class TRLCustomSystemInfo : public TRLCustomLabel {
  VLX_CLASS(TRLCustomSystemInfo, TRLCustomLabel)
public:
  explicit TRLCustomSystemInfo(TComponent *owner);
  TRLInfoType Info() const { return info_; }
  void SetInfo(TRLInfoType value);
  const std::string &Text() const { return text_; }
  void SetText(const std::string &value);
  std::string GetLastPageMacro() const;
  std::string GetJunctionText() const;
  std::string GetMendText() const;
  std::string BuildCaption() override;

private:
  // The text of Info while the report prepares.
  std::string InfoText() const;
  std::string Note(const std::string &firstDefault, const std::string &secondDefault,
                   bool second) const;
  TRLInfoType info_ = itDate;
  std::string text_;
};

class TRLSystemInfo : public TRLCustomSystemInfo {
  VLX_CLASS(TRLSystemInfo, TRLCustomSystemInfo)
public:
  explicit TRLSystemInfo(TComponent *owner) : TRLCustomSystemInfo(owner) {}
};

enum TRLResultInfo {
  riAverage,
  riCount,
  riFirst,
  riLast,
  riMax,
  riMin,
  riSum,
  riFirstText,
  riLastText,
  riSimple
};

// The accumulator of one aggregate-function call site of a result's formula.
struct TRLDBResultBuiltIn {
  int NodeKey = 0;
  int CallCount = 0;
  Variant Largest = Variant::Null();
  Variant Smallest = Variant::Null();
  double Total = 0;
  Variant FirstSeen = Variant::Null();
  Variant LastSeen = Variant::Null();
};

// A value accumulated over the detail records of a report or group.
class TRLCustomDBResult : public TRLCustomDBText {
  VLX_CLASS(TRLCustomDBResult, TRLCustomDBText)
public:
  explicit TRLCustomDBResult(TComponent *owner);

  TRLResultInfo Info() const { return info_; }
  void SetInfo(TRLResultInfo value);
  bool ResetAfterPrint = false;
  bool ComputeNulls = true;
  TRLOnComputeEvent OnCompute;
  Variant Value() const;

  int ValueCount = 0;
  double SumValue = 0;
  Variant MaxValue, MinValue, FirstValue, LastValue, SimpleValue, NullValue;
  std::string FirstText, LastText;
  bool ResetPending = false;
  const std::vector<TRLDBResultBuiltIn> &BuiltIns() const { return builtIns_; }

  // Value and text of the current record.
  void GetCurrentValue(Variant &value, std::string &text);
  // The aggregate function Name for the call site Key; unassigned for a name
  // that is none of them.
  Variant ComputeBuiltIn(int key, const std::string &name, const Variant &params);

  void Initialize() override;
  void ComputeDetail(TRLCustomControl *caller) override;
  void PerformPrint() override;
  std::string GetDataText() override;
  Variant GetAttribute(const std::string &name) override;

private:
  TRLDBResultBuiltIn &BuiltIn(int key);
  TRLResultInfo info_ = riSimple;
  std::vector<TRLDBResultBuiltIn> builtIns_;
};

class TRLDBResult : public TRLCustomDBResult {
  VLX_CLASS(TRLDBResult, TRLCustomDBResult)
public:
  explicit TRLDBResult(TComponent *owner) : TRLCustomDBResult(owner) {}
};

// Text of several lines, broken at carriage returns and, with word wrap, at
// the width of the control; one text object per line on the page.
class TRLCustomMultiLine : public TRLCustomControl {
  VLX_CLASS(TRLCustomMultiLine, TRLCustomControl)
public:
  explicit TRLCustomMultiLine(TComponent *owner);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  // Stored only: every line is emitted with the integral-height flag anyway.
  bool IntegralHeight() const { return integralHeight_; }
  void SetIntegralHeight(bool value) { integralHeight_ = value; }
  void ComputeSize(int &width, int &height) override;
  void PerformPrint() override;

private:
  bool wordWrap_ = true;
  bool integralHeight_ = false;
};

// The lines of a string list held in the definition.
class TRLCustomMemo : public TRLCustomMultiLine {
  VLX_CLASS(TRLCustomMemo, TRLCustomMultiLine)
public:
  explicit TRLCustomMemo(TComponent *owner);
  TNotifyStringList &Lines() { return *lines_; }
  const TNotifyStringList &Lines() const { return *lines_; }
  void SetLines(const TStrings &value);
  std::vector<std::string> LineList() const;
  void SetLineList(const std::vector<std::string> &lines);
  std::string BuildCaption() override;

private:
  std::unique_ptr<TNotifyStringList> lines_;
};

class TRLMemo : public TRLCustomMemo {
  VLX_CLASS(TRLMemo, TRLCustomMemo)
public:
  explicit TRLMemo(TComponent *owner) : TRLCustomMemo(owner) {}
};

// The text of a field or of a formula for the current record, in lines.
class TRLCustomDBMemo : public TRLCustomMultiLine {
  VLX_CLASS(TRLCustomDBMemo, TRLCustomMultiLine)
public:
  explicit TRLCustomDBMemo(TComponent *owner);
  const std::string &DataField() const { return binding_.Field; }
  void SetDataField(const std::string &value);
  const std::string &DataFormula() const { return binding_.Formula; }
  void SetDataFormula(const std::string &value);
  TDataSource *DataSource() const { return binding_.Source.Get(); }
  void SetDataSource(TDataSource *value);
  TDataSet *DataSet() const { return binding_.DataSet(); }
  // None without a data set or a field name; raises when the data set has no
  // field of that name.
  TField *Field() const;
  std::string GetFieldLabel() const { return binding_.FieldLabel(); }
  std::string GetFieldText();
  std::string BuildCaption() override;
  void Notification(TComponent *component, TOperation operation) override;

private:
  TRLDataBinding binding_;
};

class TRLDBMemo : public TRLCustomDBMemo {
  VLX_CLASS(TRLDBMemo, TRLCustomDBMemo)
public:
  explicit TRLDBMemo(TComponent *owner) : TRLCustomDBMemo(owner) {}
};

namespace RLReport {

// Where the line layout measures and draws: a page surface or a canvas.
// Neither measures 0 and draws nothing.
struct TRLTextTarget {
  TRLTextTarget() = default;
  TRLTextTarget(TRLGraphicSurface &surface) : Surface(&surface) {}
  TRLTextTarget(TCanvas &canvas) : Canvas(&canvas) {}
  TRLGraphicSurface *Surface = nullptr;
  TCanvas *Canvas = nullptr;
};

// No limit to a height or width of the line layout.
constexpr int TextNoLimit = 0x3FFFFFFF;

int TextWidthOf(const TRLTextTarget &target, std::string_view text);
int TextHeightOf(const TRLTextTarget &target, std::string_view text);
// The next line of text from pos (positions from 1), which moves past it;
// wrapped tells whether the line was broken at maxWidth rather than at a
// carriage return or the end of the text.
std::string NextTextLine(const std::string &text, int &pos, int maxWidth,
                         const TRLTextTarget &target, bool &wrapped);
// One line in lineRect; lastCut marks a line that reaches below the bottom
// of its rectangle, which writers then clip.
void DrawTextLine(const TRLTextTarget &target, const TRect &lineRect, const std::string &line,
                  TRLTextAlignment alignment, bool lastCut = false);
// Every line of text from the top of r; answers the height of the lines.
int DrawTextLines(const std::string &text, const TRLTextTarget &target, TRLTextAlignment alignment,
                  int maxHeight, int maxWidth, const TRect &r);
int DrawMultiLineText(const std::string &text, const TRLTextTarget &target,
                      TRLTextAlignment alignment, bool wordWrap, const TRect &r);
// The height of text in font wrapped at width.
int CalcTextLinesSize(const std::string &text, const TFont &font, int width);

} // namespace RLReport

enum TRLDrawKind { dkRectangle, dkLine, dkTriangle, dkElipse, dkArrow, dkCustom };
enum TRLDrawOption { doKeepAspectRatio, doKeepSize, doKeepVisible };
using TRLDrawOptions = TSet<TRLDrawOption>;

// A shape printed as one polygon: the points of its kind, in their own small
// space, fitted into the control, turned by an angle, fitted again and centred.
class TRLCustomDraw : public TRLCustomControl {
  VLX_CLASS(TRLCustomDraw, TRLCustomControl)
public:
  explicit TRLCustomDraw(TComponent *owner);
  double Angle() const { return angle_; }
  void SetAngle(double value);
  TControlBrush *Brush() const { return brush_.get(); }
  void SetBrush(TControlBrush *value);
  TControlPen *Pen() const { return pen_.get(); }
  void SetPen(TControlPen *value);
  TRLDrawKind DrawKind() const { return drawKind_; }
  void SetDrawKind(TRLDrawKind value);
  TStringList &DrawData() { return drawData_; }
  const TStringList &DrawData() const { return drawData_; }
  void SetDrawData(const TStrings &value);
  std::vector<std::string> DrawDataLines() const;
  void SetDrawDataLines(const std::vector<std::string> &lines);
  bool Center() const { return center_; }
  void SetCenter(bool value);
  int DrawWidth() const { return drawWidth_; }
  void SetDrawWidth(int value);
  int DrawHeight() const { return drawHeight_; }
  void SetDrawHeight(int value);
  TRLDrawOptions Options() const { return options_; }
  void SetOptions(TRLDrawOptions value);

  // The points of the current kind, before fitting.
  RLUtils::TPointArray GetDrawPoints() const;
  // Maps the points into r, narrowed by DrawWidth, DrawHeight and doKeepVisible.
  void FitDrawPoints(RLUtils::TPointArray &points, TRect r) const;
  // The polygon the shape prints in r, its print client rectangle.
  RLUtils::TPointArray ShapePoints(const TRect &r) const;
  // The legacy "Kind" of old definitions.
  void ReadKind(const std::string &ident);
  void PerformPrint() override;

private:
  double angle_ = 0;
  std::unique_ptr<TControlBrush> brush_;
  std::unique_ptr<TControlPen> pen_;
  TRLDrawKind drawKind_ = dkRectangle;
  TStringList drawData_;
  bool center_ = true;
  int drawWidth_ = 0;
  int drawHeight_ = 0;
  TRLDrawOptions options_;
};

class TRLDraw : public TRLCustomDraw {
  VLX_CLASS(TRLDraw, TRLCustomDraw)
public:
  explicit TRLDraw(TComponent *owner) : TRLCustomDraw(owner) {}
};

namespace RLReport {

// The points of a shape's kind; a custom shape has none of its own.
RLUtils::TPointArray DrawKindPoints(TRLDrawKind kind);
// One point a line: x, a blank and y, the lines separated by CR.
std::string PointsToText(const RLUtils::TPointArray &points);
// Pairs of unsigned decimal numbers separated by blanks, tabs, CR, LF or
// character 26; any other character ends the reading.
RLUtils::TPointArray TextToPoints(const std::string &text);

} // namespace RLReport

namespace RLReport {

// Registers every class a definition may hold of the engine: the panel,
// bands, the detail grid, the report, groups, sub-details, labels, texts,
// images and the expression parser.
void RegisterClasses();

// Enumerations published by several classes of the engine.
const TEnumInfo &TextAlignmentInfo();
const TEnumInfo &TextLayoutInfo();
const TEnumInfo &HoldStyleInfo();
const TEnumInfo &AnchorsInfo();
const TEnumInfo &BehaviorInfo();
const TEnumInfo &PageBreakingInfo();
const TEnumInfo &ControlAlignInfo();
const TEnumInfo &BandTypeInfo();
const TEnumInfo &AutoSizeDirInfo();
const TEnumInfo &ControlStateInfo();
const TEnumInfo &RecordActionInfo();

// The alignments that set a control's width, or its height, from its site.
bool ImposesWidth(TRLControlAlign align);
bool ImposesHeight(TRLControlAlign align);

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

// Opens a page file that a report saved: raises Exception ("File not found" and
// the quoted name) when there is no such file, else loads it into a report of
// its own, which is freed again. There is no preview window to show it in.
void LoadReportFromFile(const std::string &fileName);
// The file-open dialog for page files that LoadReportDialog runs.
TOwned<TOpenDialog> NewLoadReportDialog();
// Asks for a page file and opens it; cancelled at once, as nobody can answer.
void LoadReportDialog();

// The tree as one view over report controls and inert ones.
TComponent *ParentOf(const TComponent *control);
TChildList ChildrenOf(const TComponent *control);
TRect ControlBounds(const TComponent *control);
void SetControlBounds(TComponent *control, const TRect &bounds);
bool ControlVisible(const TComponent *control);

// The neutral value of a field's type: Null without a field.
Variant EmptyFieldValue(const TField *field);

// Copies every published ordinal, float and string property of source into
// dest, and of their published sub-objects likewise.
void CopyPublishedProperties(TPersistent &dest, const TPersistent &source);

// The four margins in pixels.
TRect MarginsPixels(const TRLMargins &margins);

// The field name of the set of a data control: none without a set or a name;
// a set without that field raises the control's missing-field error.
TField *RequiredField(const TRLCustomControl &control, TDataSet *set, const std::string &name);

// Fills r of surface with a solid brush of color.
void FillSolid(TRLGraphicSurface &surface, const TRect &r, TColor color);

// The page model's conversion, under the name the controls use.
using RLMetaFile::MMToPixels;

} // namespace RLReport
