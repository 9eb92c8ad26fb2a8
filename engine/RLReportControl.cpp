// The report control base: its property writers, the caption model, the
// enclosing objects, the print protocol and the measuring pass.
#include <algorithm>

#include "engine/RLReport.h"
#include "pagemodel/RLConsts.h"
#include "pagemodel/RLMetaFile.h"
#include "platform/system/Strings.h"

// ---- TRLCustomControl

TRLCustomControl::TRLCustomControl(TComponent *owner)
    : TCustomControl(owner), borders_(std::make_unique<TRLBorders>(this)),
      realBounds_(std::make_unique<TRLRealBounds>(this)) {
  // During construction, virtual calls reach this class's versions, so a caption rule added by a
  // derived class does not take part yet.
  MakeCaption();
}

TRLCustomControl::~TRLCustomControl() {
  // Holders and holdeds point at each other; unlink both ways.
  if (holder_)
    holder_->RemoveHolded(this);
  if (secondHolder_)
    secondHolder_->RemoveHolded(this);
  // The loop runs over a copy, so it stays valid whatever happens to holdeds_ meanwhile. Both
  // links are tested, as a control may have this one as its first holder, its second, or both.
  for (TRLCustomControl *c : std::vector<TRLCustomControl *>(holdeds_)) {
    if (c->holder_.Get() == this)
      c->holder_ = nullptr;
    if (c->secondHolder_.Get() == this)
      c->secondHolder_ = nullptr;
  }
}

// The component being removed may be a holder and a held control at once, so all links are
// checked. Every matching entry leaves the list, including repeated ones.
void TRLCustomControl::Notification(TComponent *component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation == opRemove) {
    if (holder_.Get() == component)
      holder_ = nullptr;
    if (secondHolder_.Get() == component)
      secondHolder_ = nullptr;
    holdeds_.erase(std::remove(holdeds_.begin(), holdeds_.end(), component), holdeds_.end());
  }
}

// The name serves as the caption while designing if no other text is set, so a new name can change
// the size.
void TRLCustomControl::SetName(const std::string &name) {
  TCustomControl::SetName(name);
  AdjustBounds();
  Invalidate();
}

// -- simple property writers

void TRLCustomControl::SetAlignment(TRLTextAlignment value) {
  if (alignment_ == value)
    return;
  alignment_ = value;
  Invalidate();
}

void TRLCustomControl::SetLayout(TRLTextLayout value) {
  if (layout_ == value)
    return;
  layout_ = value;
  Invalidate();
}

// Switching it on fits the control at once; switching it off keeps the size it has at that moment.
void TRLCustomControl::SetAutoSize(bool value) {
  if (autoSize_ == value)
    return;
  autoSize_ = value;
  if (value)
    AdjustBounds();
  Invalidate();
}

void TRLCustomControl::SetAutoExpand(bool value) {
  if (autoExpand_ == value)
    return;
  autoExpand_ = value;
  if (value)
    AdjustBounds();
  Invalidate();
}

void TRLCustomControl::SetAutoTrunc(bool value) {
  if (autoTrunc_ == value)
    return;
  autoTrunc_ = value;
  if (value)
    AdjustBounds();
}

// The values are copied and the object passed in stays with its owner. Null or the control's own
// borders copy nothing and merely cause a repaint.
void TRLCustomControl::SetBorders(TRLBorders *value) {
  if (value && value != borders_.get())
    RLReport::CopyPublishedProperties(*borders_, *value);
  Invalidate();
}

void TRLCustomControl::SetRealBounds(TRLRealBounds *value) {
  if (value && value != realBounds_.get())
    RLReport::CopyPublishedProperties(*realBounds_, *value);
  Invalidate();
}

// The flag is set last on purpose: changing the color can lead to ColorChanged, which clears the
// flag for any color but white. Set earlier, it could be lost again.
void TRLCustomControl::SetTransparent(bool value) {
  if (transparent_ == value)
    return;
  if (value) {
    if (ClassCast<TRLCustomReport>(this))
      SetColor(clWhite);
    else
      SetParentColor(true);
  }
  transparent_ = value;
}

// A color other than white makes the control opaque. While loading this is held back, so a stored
// color does not undo a stored Transparent.
void TRLCustomControl::ColorChanged() {
  if (!IsLoading() && Color() != clWhite)
    transparent_ = false;
}

void TRLCustomControl::FontChanged() {
  AdjustBounds();
  Invalidate();
}

// -- caption model

std::string TRLCustomControl::GetDefaultCaption() const {
  return friendlyName_.empty() ? Name() : friendlyName_;
}

// True while the report is being written or closed, which is when captions are temporary and must
// not reach DesignCaption.
bool TRLCustomControl::IsPreparing() const {
  TRLCustomReport *report = FindParentReport();
  return report && (report->ReportState == rsWriting || report->ReportState == rsClosing);
}

// During printing the current text counts. Otherwise the design text does, and in the designer an
// empty one is shown as the friendly name or the name.
std::string TRLCustomControl::Caption() const {
  if (IsPreparing())
    return CurrentCaption;
  if (IsDesigning() && DesignCaption.empty())
    return GetDefaultCaption();
  return DesignCaption;
}

// Text set during printing stays in CurrentCaption, so the design text survives the print. In the
// designer, text equal to the default is kept as empty, which lets the caption follow a later
// change of name.
void TRLCustomControl::SetCaption(const std::string &value) {
  CurrentCaption = value;
  if (!IsPreparing()) {
    if (IsDesigning() && value == GetDefaultCaption())
      DesignCaption.clear();
    else
      DesignCaption = value;
  }
  AdjustBounds();
  Invalidate();
}

bool TRLCustomControl::IsCaptionStored() const {
  return !DesignCaption.empty() && DesignCaption != GetDefaultCaption();
}

// Two cases print without text: the pager is filling up the rest of a page, or the current record
// is marked to be printed blank and kept.
bool TRLCustomControl::MustPrintBlank() const {
  if (TRLCustomPager *pager = FindParentPager())
    if (pager->PagerStatus.Contains(psCompleting))
      return true;
  if (TRLCustomSkipper *skipper = FindParentSkipper())
    if (skipper->RecordAction == raBlankAndRetain)
      return true;
  return false;
}

std::string TRLCustomControl::MakeCaptionText() {
  if (MustPrintBlank())
    return std::string();
  return BuildCaption();
}

void TRLCustomControl::MakeCaption() { SetCaption(MakeCaptionText()); }

std::string TRLCustomControl::BuildCaption() { return Caption(); }

// An empty value or the control's own name clears the friendly name. Other values must be valid
// identifiers and differ from the friendly names of the owner's other controls, ignoring case, so
// "Total" clashes with "TOTAL". An invalid identifier raises an error, except while loading, when
// it is dropped.
void TRLCustomControl::SetFriendlyName(const std::string &value) {
  if (value == friendlyName_)
    return;
  if (value.empty() || value == Name()) {
    friendlyName_.clear();
  } else if (Classes::IsValidIdent(value)) {
    if (TComponent *owner = Owner())
      for (int i = 0; i < owner->ComponentCount(); ++i) {
        auto *c = ClassCast<TRLCustomControl>(owner->Components(i));
        // A change of letter case of the control's own name is no clash.
        if (c && c != this && AnsiSameText(c->friendlyName_, value))
          throw ERLReportError(RLConsts::ActiveLocaleStrings.TextNameInUse + " \"" + value + "\"");
      }
    friendlyName_ = value;
  } else if (IsLoading()) {
    friendlyName_.clear();
  } else {
    throw ERLReportError(RLConsts::ActiveLocaleStrings.TextInvalidName + " \"" + value + "\"");
  }
  AdjustBounds();
  Invalidate();
}

bool TRLCustomControl::SettingsFullFeature() const {
  TRLCustomReport *report = MasterReport();
  return report && report->PrintQuality == pqFullFeature;
}

// The attribute's name is ignored here and the caption is the answer for any of them. SetAttribute
// accepts none and reports this with false.
Variant TRLCustomControl::GetAttribute(const std::string &) { return Variant(Caption()); }

bool TRLCustomControl::SetAttribute(const std::string &, const Variant &) { return false; }

// -- enclosing objects

namespace {

// Walks up the parents and returns the nearest object of class T, or null. With includeSelf the
// starting object itself can be the answer.
template <class T> T *FindUp(const TComponent *from, bool includeSelf) {
  const TComponent *c = includeSelf ? from : RLReport::ParentOf(from);
  for (; c; c = RLReport::ParentOf(c))
    if (auto *t = ClassCast<T>(const_cast<TComponent *>(c)))
      return t;
  return nullptr;
}

} // namespace

// Looks up the enclosing objects together and keeps them. The skipper and the report may be the
// control itself, whereas site, band and pager are searched from the parent on. The generation of
// the parent links is kept with them, so that results from before a change of parents can be
// recognised.
void TRLCustomControl::FindEnclosing() const {
  enclosing_.Site = FindUp<TRLCustomSite>(this, false);
  enclosing_.Band = FindUp<TRLCustomBand>(this, false);
  enclosing_.Pager = FindUp<TRLCustomPager>(this, false);
  enclosing_.Skipper = FindUp<TRLCustomSkipper>(this, true);
  enclosing_.Report = FindUp<TRLCustomReport>(this, true);
  enclosing_.Generation = ParentLinksGeneration();
}

TRLCustomSite *TRLCustomControl::FindParentSite() const { return Enclosing().Site; }
TRLCustomBand *TRLCustomControl::FindParentBand() const { return Enclosing().Band; }
TRLCustomPager *TRLCustomControl::FindParentPager() const { return Enclosing().Pager; }

// The search ends at the nearest pager, so a group outside it is not reported. The group test
// comes first, which means that a pager that is itself a group is still found.
TRLCustomGroup *TRLCustomControl::FindParentGroup() const {
  for (const TComponent *c = RLReport::ParentOf(this); c; c = RLReport::ParentOf(c)) {
    if (auto *g = ClassCast<TRLCustomGroup>(const_cast<TComponent *>(c)))
      return g;
    if (ClassCast<TRLCustomPager>(c))
      return nullptr;
  }
  return nullptr;
}

TRLCustomSkipper *TRLCustomControl::FindParentSkipper() const { return Enclosing().Skipper; }
TRLCustomReport *TRLCustomControl::FindParentReport() const { return Enclosing().Report; }

// In a chain of reports A, B, C, asking from C gives A. If A in turn names C as its prior report,
// the walk still stops at A, because the next step would return to the start.
TRLCustomReport *TRLCustomControl::MasterReport() const {
  TRLCustomReport *r = FindParentReport();
  // A chain that loops back on itself ends where it started.
  for (TRLCustomReport *start = r; r && r->PriorReport && r->PriorReport.Get() != start;)
    r = r->PriorReport.Get();
  return r;
}

TRLCustomReport *TRLCustomControl::FindLastReport() const {
  TRLCustomReport *r = FindParentReport();
  for (TRLCustomReport *start = r; r && r->NextReport && r->NextReport.Get() != start;)
    r = r->NextReport.Get();
  return r;
}

// This does not return: the Request functions below rely on the exception and have no result of
// their own after the call.
void TRLCustomControl::NotFoundError(const std::string &suffix) const {
  throw ERLReportError(RLConsts::ActiveLocaleStrings.TextNotFound + ": " + Name() + suffix);
}

TRLCustomPager &TRLCustomControl::RequestParentPager() const {
  if (TRLCustomPager *p = FindParentPager())
    return *p;
  NotFoundError(".ParentPager");
}
TRLCustomSkipper &TRLCustomControl::RequestParentSkipper() const {
  if (TRLCustomSkipper *p = FindParentSkipper())
    return *p;
  NotFoundError(".ParentSkipper");
}
TRLCustomReport &TRLCustomControl::RequestParentReport() const {
  if (TRLCustomReport *p = FindParentReport())
    return *p;
  NotFoundError(".ParentReport");
}
TRLGraphicSurface &TRLCustomControl::RequestParentSurface() const {
  if (TRLGraphicSurface *s = FindParentSurface())
    return *s;
  NotFoundError(".ParentSurface");
}

// The surface is that of the nearest enclosing site, and without a site the result is null, which
// RequestParentSurface turns into an error.
TRLGraphicSurface *TRLCustomControl::FindParentSurface() const {
  TRLCustomSite *site = FindParentSite();
  return site ? &site->Surface() : nullptr;
}

// -- print protocol

bool TRLCustomControl::CanPrint() {
  // The result is kept in PrintIt, which PrintControls reads later. Visibility, BeforePrint,
  // BeforeText and the report's text filter are asked in this order, and the first refusal ends
  // the method with the caption unchanged.
  PrintIt = Visible();
  if (!PrintIt)
    return false;
  if (BeforePrint) {
    BeforePrint(this, PrintIt);
    if (!PrintIt)
      return false;
  }
  // The text is built after BeforePrint, so a caption that the handler changes is already
  // included. The handlers below then receive it one after another, each seeing the changes of the
  // one before.
  std::string text = MakeCaptionText();
  if (BeforeText) {
    BeforeText(this, text, PrintIt);
    if (!PrintIt)
      return false;
  }
  if (TRLCustomReport *report = FindParentReport())
    if (report->OnFilterText) {
      report->OnFilterText(report, text, PrintIt);
      if (!PrintIt)
        return false;
    }
  SetCaption(text);
  return PrintIt;
}

// The guard marks the control as printing for the length of PerformPrint; PrintControls calls
// DoAfterPrint after that mark is gone.
void TRLCustomControl::Print() {
  TRLControlStateGuard guard(ControlState, stPrinting);
  PerformPrint();
}

void TRLCustomControl::DoAfterPrint() {
  if (AfterPrint)
    AfterPrint(this);
}

void TRLCustomControl::PerformPrint() { PrintBackgroundAndBorders(); }

void TRLCustomControl::PrintBackgroundAndBorders() {
  TRect r = CalcPrintBoundsRect();
  TRLGraphicSurface &surface = RequestParentSurface();
  // The control's address identifies what is drawn from here on as coming from this control, and a
  // new group number separates it from the output before it.
  surface.GeneratorId = reinterpret_cast<intptr_t>(this);
  RLMetaFile::NewGroupId();
  if (!Transparent())
    RLReport::FillSolid(surface, r, Color());
  borders_->PrintTo(surface, r);
}

namespace {

// The children of a container as printing walks them: frames are walked into.
template <class F> void WalkPrintable(const TComponent *container, F &&visit) {
  for (TComponent *child : RLReport::ChildrenOf(container)) {
    if (RLReport::IsFrame(child)) {
      // A hidden frame hides its contents too, so its children are not visited.
      if (RLReport::ControlVisible(child))
        WalkPrintable(child, visit);
      continue;
    }
    visit(child);
  }
}

} // namespace

// First pass over the children. CanPrint must come before AdjustBounds, because it sets the
// caption the size depends on. The children of a control that refuses to print are not prepared.
void TRLCustomControl::PrepareControls() {
  if (!Enabled() || !MayHaveChildren())
    return;
  WalkPrintable(this, [](TComponent *child) {
    if (!RLReport::IsStaticControl(child))
      return;
    auto *c = static_cast<TRLCustomControl *>(child);
    if (c->CanPrint()) {
      c->AdjustBounds();
      c->PrepareControls();
    }
  });
}

// Second pass, run when all children are prepared, so that painting starts with final captions and
// sizes. A control whose PrintIt is false is passed over together with its AfterPrint event.
void TRLCustomControl::PrintControls() {
  if (!Enabled() || !MayHaveChildren())
    return;
  WalkPrintable(this, [](TComponent *child) {
    // Controls of other kinds cannot paint themselves here and print nothing.
    if (!RLReport::IsStaticControl(child))
      return;
    auto *c = static_cast<TRLCustomControl *>(child);
    if (c->PrintIt) {
      c->Print();
      c->DoAfterPrint();
    }
  });
}

void TRLCustomControl::PushBoundsRect() {
  PeekBoundsRect = BoundsRect();
  ++boundsPushes_;
}

// The counter set by PushBoundsRect makes a restore without a save an error. The state is marked
// during the change, so that resizing code can tell a restore from an ordinary move.
void TRLCustomControl::PopBoundsRect() {
  if (boundsPushes_ == 0)
    throw ERLReportError(Name() + ".PopBoundsRect: no bounds were saved");
  --boundsPushes_;
  TRLControlStateGuard guard(ControlState, stRestoringBounds);
  SetBoundsRect(PeekBoundsRect);
}

namespace {

// Reports the controls at any depth, a container before its contents. Only sites and frames are
// entered; a frame that is not a report control is walked through without being reported.
template <class F> void ForEachControlBelow(const TComponent *c, F &&f) {
  for (TComponent *child : RLReport::ChildrenOf(c)) {
    const TClassInfo &k = child->ClassType();
    if (k.InheritsFrom(ClassInfoOf<TRLCustomControl>()))
      f(static_cast<TRLCustomControl *>(child));
    if (k.InheritsFrom(ClassInfoOf<TRLCustomSite>()) || RLReport::IsFrame(child))
      ForEachControlBelow(child, f);
  }
}

} // namespace

void TRLCustomControl::PushChildrenBoundsRect() {
  ForEachControlBelow(this, [](TRLCustomControl *c) { c->PushBoundsRect(); });
}

void TRLCustomControl::PopChildrenBoundsRect() {
  // A control that joined while its band printed has nothing saved to restore.
  ForEachControlBelow(this, [](TRLCustomControl *c) {
    if (c->boundsPushes_ > 0)
      c->PopBoundsRect();
  });
}

// -- measuring

bool TRLCustomControl::IsMeasurable() const {
  // An assigned handler is enough, even when both automatic sizes are off.
  return AutoSize() || AutoExpand() || OnMeasureHeight.Assigned();
}

// The state keeps a handler from starting the same measurement again from within. The bounds are
// adjusted after the inner block, when that state has been cleared and the handler has had its
// say.
void TRLCustomControl::MeasureHeight() {
  if (!Visible() || !IsMeasurable() || IsLoading() || ControlState.Contains(stMeasuringHeights))
    return;
  {
    TRLControlStateGuard guard(ControlState, stMeasuringHeights);
    InternalMeasureHeight();
    if (OnMeasureHeight)
      OnMeasureHeight(this);
  }
  AdjustBounds();
}

// Measuring here just renews the caption; the height itself follows from AdjustBounds, which
// MeasureHeight calls afterwards.
void TRLCustomControl::InternalMeasureHeight() { MakeCaption(); }
