// The platform control layer under the report controls, the report control
// base (caption model, print protocol, enclosing objects, measuring) and its
// geometry (AdjustBounds, the SetBounds pipeline, holders, parent expansion).
#include <algorithm>
#include <cmath>

#include "engine/RLReport.h"
#include "pagemodel/RLConsts.h"
#include "pagemodel/RLMetaFile.h"
#include "platform/streaming/ComponentReader.h"
#include "platform/system/Strings.h"

namespace {

// The alignments that leave the width, or the height, to the control itself.
bool IsWidthFree(TRLControlAlign a) {
  switch (a) {
  case faTop:
  case faBottom:
  case faClient:
  case faClientTop:
  case faClientBottom:
  case faWidth: return false;
  default: return true;
  }
}

bool IsHeightFree(TRLControlAlign a) {
  switch (a) {
  case faLeft:
  case faRight:
  case faLeftMost:
  case faRightMost:
  case faClient:
  case faClientLeft:
  case faClientRight:
  case faHeight: return false;
  default: return true;
  }
}

bool SameText1252(const std::string &a, const std::string &b) { return AnsiSameText(a, b); }

} // namespace

// ---- TRLControlFont

void TRLControlFont::SetCharset(int value) {
  if (value == Font.Charset())
    return;
  Font.SetCharset(static_cast<TFontCharset>(value));
  Changed();
}
void TRLControlFont::SetColor(int value) {
  if (value == Font.Color())
    return;
  Font.SetColor(value);
  Changed();
}
void TRLControlFont::SetHeight(int value) {
  if (value == Font.Height())
    return;
  Font.SetHeight(value);
  Changed();
}
void TRLControlFont::SetName(const std::string &value) {
  if (value == Font.Name())
    return;
  Font.SetName(value);
  Changed();
}
void TRLControlFont::SetPitch(int value) {
  if (value == Font.Pitch())
    return;
  Font.SetPitch(static_cast<TFontPitch>(value));
  Changed();
}
void TRLControlFont::SetSize(int value) {
  if (value == Font.Size())
    return;
  Font.SetSize(value);
  Changed();
}
void TRLControlFont::SetStyle(int value) {
  if (value == Font.Style())
    return;
  Font.SetStyle(static_cast<TFontStyles>(value));
  Changed();
}

bool TRLControlFont::SameAs(const TFont &f) const {
  return f.Name() == Font.Name() && f.Height() == Font.Height() && f.Style() == Font.Style() &&
         f.Pitch() == Font.Pitch() && f.Charset() == Font.Charset() && f.Color() == Font.Color() &&
         f.PixelsPerInch() == Font.PixelsPerInch();
}

void TRLControlFont::AssignFont(const TFont &font) {
  if (SameAs(font))
    return;
  Font.Assign(font);
  Changed();
}

// ---- TCustomControl

TCustomControl::TCustomControl(TComponent *owner) : TComponent(owner) {
  font_.OnChange = [this] { FontEdited(); };
}

TCustomControl::~TCustomControl() {
  ParentLinksChanged();
  // Children outlive their parent's list only as long as it takes to unlink them.
  for (auto &ref : children_)
    if (auto *c = ClassCast<TCustomControl>(ref->Get()))
      if (c->parent_.Get() == this)
        c->parent_ = nullptr;
  if (auto *p = ParentControl())
    p->RemoveChild(this);
}

TCustomControl *TCustomControl::ParentControl() const {
  return ClassCast<TCustomControl>(parent_.Get());
}

void TCustomControl::AddChild(TComponent *child) {
  for (auto &ref : children_)
    if (ref->Get() == child)
      return;
  // Children keep the order in which their owner created them.
  auto at = children_.end();
  if (child->Owner())
    at = std::find_if(children_.begin(), children_.end(), [child](const auto &ref) {
      TComponent *c = ref->Get();
      return c && c->Owner() == child->Owner() && c->ComponentIndex() > child->ComponentIndex();
    });
  children_.insert(at, std::make_unique<TComponentRef<TComponent>>(child));
}

void TCustomControl::RemoveChild(TComponent *child) {
  children_.erase(std::remove_if(children_.begin(), children_.end(),
                                 [child](const auto &ref) { return ref->Get() == child; }),
                  children_.end());
}

std::vector<TComponent *> TCustomControl::Controls() const {
  TChildList children = ChildList();
  return std::vector<TComponent *>(children.begin(), children.end());
}

TChildList TCustomControl::ChildList() const {
  TChildList list;
  for (auto &ref : children_)
    if (TComponent *c = ref->Get())
      list.push_back(c);
  return list;
}

void TCustomControl::SetParent(TComponent *parent) {
  if (parent == parent_.Get())
    return;
  ParentLinksChanged();
  if (auto *old = ParentControl())
    old->RemoveChild(this);
  parent_ = parent;
  if (auto *p = ParentControl())
    p->AddChild(this);
  else if (auto *inert = ClassCast<TInertComponent>(parent))
    inert->AddChild(this);
  if (ParentControl()) {
    if (parentColor_)
      SetParentColor(true);
    if (parentFont_)
      SetParentFont(true);
  }
}

void TCustomControl::Loaded() {
  TComponent::Loaded();
  // Controls of kinds this system does not draw know their parent, but the
  // parent does not know them: take them in among the children.
  if (TComponent *owner = Owner()) {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
      auto *inert = ClassCast<TInertComponent>(owner->Components(i));
      if (inert && inert->GetParentComponent() == this)
        AddChild(inert);
    }
    std::stable_sort(children_.begin(), children_.end(), [](const auto &a, const auto &b) {
      TComponent *x = a->Get(), *y = b->Get();
      if (!x || !y || x->Owner() != y->Owner())
        return false;
      return x->ComponentIndex() < y->ComponentIndex();
    });
  }
  if (ParentControl()) {
    if (parentColor_)
      SetParentColor(true);
    if (parentFont_)
      SetParentFont(true);
  }
}

void TCustomControl::Notification(TComponent *component, TOperation operation) {
  TComponent::Notification(component, operation);
}

void TCustomControl::StoreBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

void TCustomControl::SetBounds(int left, int top, int width, int height) {
  StoreBounds(left, top, width, height);
}

void TCustomControl::SetVisible(bool value) {
  if (visible_ == value)
    return;
  visible_ = value;
  Invalidate();
}

void TCustomControl::SetColor(TColor value) {
  if (color_ == value)
    return;
  color_ = value;
  if (!takingParentColor_)
    parentColor_ = false;
  ColorChanged();
  NotifyChildrenColor();
  Invalidate();
}

void TCustomControl::SetParentColor(bool value) {
  parentColor_ = value;
  if (value)
    if (auto *p = ParentControl()) {
      takingParentColor_ = true;
      try {
        SetColor(p->Color());
      } catch (...) {
        takingParentColor_ = false;
        throw;
      }
      takingParentColor_ = false;
    }
}

void TCustomControl::SetParentFont(bool value) {
  parentFont_ = value;
  if (value)
    if (auto *p = ParentControl()) {
      takingParentFont_ = true;
      try {
        font_.AssignFont(p->Font());
      } catch (...) {
        takingParentFont_ = false;
        throw;
      }
      takingParentFont_ = false;
    }
}

void TCustomControl::FontEdited() {
  if (!takingParentFont_)
    parentFont_ = false;
  FontChanged();
  NotifyChildrenFont();
  Invalidate();
}

void TCustomControl::NotifyChildrenColor() {
  for (TComponent *c : Controls())
    if (auto *child = ClassCast<TCustomControl>(c))
      if (child->parentColor_)
        child->SetParentColor(true);
}

void TCustomControl::NotifyChildrenFont() {
  for (TComponent *c : Controls())
    if (auto *child = ClassCast<TCustomControl>(c))
      if (child->parentFont_)
        child->SetParentFont(true);
}

// ---- TRLCustomControl

TRLCustomControl::TRLCustomControl(TComponent *owner)
    : TCustomControl(owner), borders_(std::make_unique<TRLBorders>(this)),
      realBounds_(std::make_unique<TRLRealBounds>(this)) {
  MakeCaption();
}

TRLCustomControl::~TRLCustomControl() {
  // Holders and holdeds point at each other; unlink both ways.
  if (holder_)
    holder_->RemoveHolded(this);
  if (secondHolder_)
    secondHolder_->RemoveHolded(this);
  for (TRLCustomControl *c : std::vector<TRLCustomControl *>(holdeds_)) {
    if (c->holder_.Get() == this)
      c->holder_ = nullptr;
    if (c->secondHolder_.Get() == this)
      c->secondHolder_ = nullptr;
  }
}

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

void TRLCustomControl::ColorChanged() {
  if (!IsLoading() && Color() != clWhite)
    transparent_ = false;
}

void TRLCustomControl::FontChanged() {
  AdjustBounds();
  Invalidate();
}

// -- alignment and anchors

void TRLCustomControl::SetAlign(TRLControlAlign value) {
  if (align_ == value)
    return;
  if (value != faNone)
    anchors_ = TRLControlAnchors();
  TRLControlAlign old = align_;
  if ((IsHeightFree(old) && IsWidthFree(value)) || (IsWidthFree(old) && IsHeightFree(value))) {
    align_ = faNone;
    AdjustBounds();
  }
  align_ = value;
  Realign();
}

void TRLCustomControl::SetAnchors(TRLControlAnchors value) {
  if (!value.Empty())
    align_ = faNone;
  anchors_ = value;
}

// -- caption model

std::string TRLCustomControl::GetDefaultCaption() const {
  return friendlyName_.empty() ? Name() : friendlyName_;
}

bool TRLCustomControl::IsPreparing() const {
  TRLCustomReport *report = FindParentReport();
  return report && (report->ReportState == rsWriting || report->ReportState == rsClosing);
}

std::string TRLCustomControl::Caption() const {
  if (IsPreparing())
    return CurrentCaption;
  if (IsDesigning() && DesignCaption.empty())
    return GetDefaultCaption();
  return DesignCaption;
}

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
        if (c && c != this && SameText1252(c->friendlyName_, value))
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

Variant TRLCustomControl::GetAttribute(const std::string &) { return Variant(Caption()); }

bool TRLCustomControl::SetAttribute(const std::string &, const Variant &) { return false; }

// -- enclosing objects

namespace {

template <class T> T *FindUp(const TComponent *from, bool includeSelf) {
  const TComponent *c = includeSelf ? from : RLReport::ParentOf(from);
  for (; c; c = RLReport::ParentOf(c))
    if (auto *t = ClassCast<T>(const_cast<TComponent *>(c)))
      return t;
  return nullptr;
}

} // namespace

const TRLCustomControl::TEnclosing &TRLCustomControl::Enclosing() const {
  uint64_t generation = ParentLinksGeneration();
  if (enclosing_.Generation != generation) {
    enclosing_.Site = FindUp<TRLCustomSite>(this, false);
    enclosing_.Band = FindUp<TRLCustomBand>(this, false);
    enclosing_.Pager = FindUp<TRLCustomPager>(this, false);
    enclosing_.Skipper = FindUp<TRLCustomSkipper>(this, true);
    enclosing_.Report = FindUp<TRLCustomReport>(this, true);
    enclosing_.Generation = generation;
  }
  return enclosing_;
}

TRLCustomSite *TRLCustomControl::FindParentSite() const { return Enclosing().Site; }
TRLCustomBand *TRLCustomControl::FindParentBand() const { return Enclosing().Band; }
TRLCustomPager *TRLCustomControl::FindParentPager() const { return Enclosing().Pager; }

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

TRLGraphicSurface *TRLCustomControl::FindParentSurface() const {
  TRLCustomSite *site = FindParentSite();
  return site ? &site->Surface() : nullptr;
}

// -- print protocol

bool TRLCustomControl::CanPrint() {
  PrintIt = Visible();
  if (!PrintIt)
    return false;
  if (BeforePrint) {
    BeforePrint(this, PrintIt);
    if (!PrintIt)
      return false;
  }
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
      if (RLReport::ControlVisible(child))
        WalkPrintable(child, visit);
      continue;
    }
    visit(child);
  }
}

} // namespace

void TRLCustomControl::PrepareControls() {
  if (!Enabled())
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

void TRLCustomControl::PrintControls() {
  if (!Enabled())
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

void TRLCustomControl::PushBoundsRect() { PeekBoundsRect = BoundsRect(); }

void TRLCustomControl::PopBoundsRect() {
  TRLControlStateGuard guard(ControlState, stRestoringBounds);
  SetBoundsRect(PeekBoundsRect);
}

namespace {

template <class F> void ForEachControlBelow(const TComponent *c, F &&f) {
  for (TComponent *child : RLReport::ChildrenOf(c)) {
    if (auto *rc = ClassCast<TRLCustomControl>(child))
      f(rc);
    if (ClassCast<TRLCustomSite>(child) || RLReport::IsFrame(child))
      ForEachControlBelow(child, f);
  }
}

} // namespace

void TRLCustomControl::PushChildrenBoundsRect() {
  ForEachControlBelow(this, [](TRLCustomControl *c) { c->PushBoundsRect(); });
}

void TRLCustomControl::PopChildrenBoundsRect() {
  ForEachControlBelow(this, [](TRLCustomControl *c) { c->PopBoundsRect(); });
}

// -- measuring

bool TRLCustomControl::IsMeasurable() const {
  return AutoSize() || AutoExpand() || OnMeasureHeight.Assigned();
}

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

void TRLCustomControl::InternalMeasureHeight() { MakeCaption(); }

// -- geometry

bool TRLCustomControl::CanSetWidth() const {
  return IsWidthFree(align_) && !(AutoSizeDir.Contains(asWidthDir) && autoSize_);
}

bool TRLCustomControl::CanSetHeight() const {
  return IsHeightFree(align_) && !(AutoSizeDir.Contains(asHeightDir) && autoSize_);
}

void TRLCustomControl::ComputeSize(int &width, int &height) {
  width = Width();
  height = Height();
}

void TRLCustomControl::AdjustBounds() {
  if (IsLoading() || ControlState.Contains(stAdjustingBounds))
    return;
  TRLControlStateGuard guard(ControlState, stAdjustingBounds);
  int w, h;
  ComputeSize(w, h);
  if (IsDesigning()) {
    if (w == 0)
      w = 1;
    if (h == 0)
      h = 1;
  }
  TRect r = Bounds(Left(), Top(), w, h);
  AlignSizedRect(r);
  SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TRLCustomControl::AlignSizedRect(TRect &rect) const {
  int w = rect.Width(), h = rect.Height();
  switch (alignment_) {
  case taRightJustify:
    rect.Right = Left() + Width();
    rect.Left = rect.Right - w;
    break;
  case taCenter:
    if (w % 2 != 0)
      ++w;
    rect.Left = Left() + (Width() - w) / 2;
    rect.Right = rect.Left + w;
    break;
  default: rect.Right = Left() + w; break;
  }
  switch (layout_) {
  case tlBottom:
    rect.Bottom = Top() + Height();
    rect.Top = rect.Bottom - h;
    break;
  case tlCenter:
    if (h % 2 != 0)
      ++h;
    rect.Top = Top() + (Height() - h) / 2;
    rect.Bottom = rect.Top + h;
    break;
  case tlTop: rect.Bottom = Top() + h; break;
  case tlJustify: break;
  }
}

void TRLCustomControl::ApplyHolder(TRLCustomControl *holder, TRLHoldStyle style, TPoint offset,
                                   int &left, int &top, int &width, int &height) const {
  if (!holder)
    return;
  int dx = 0, dy = 0;
  if (alignment_ == taRightJustify)
    dx = holder->Width() - width;
  else if (alignment_ == taCenter)
    dx = (holder->Width() - width) / 2;
  if (layout_ == tlBottom)
    dy = holder->Height() - height;
  else if (layout_ == tlCenter)
    dy = (holder->Height() - height) / 2;
  TPoint hp = RLReport::GetScreenPos(holder);
  switch (style) {
  case hsAsColumn:
    left = RLReport::ScreenToParentX(this, hp.X + dx);
    if (CanSetWidth())
      width = holder->Width();
    break;
  case hsHorizontally: left = RLReport::ScreenToParentX(this, hp.X + offset.X + dx); break;
  case hsVertically: top = RLReport::ScreenToParentY(this, hp.Y + offset.Y + dy); break;
  case hsRelatively:
    left = RLReport::ScreenToParentX(this, hp.X + offset.X + dx);
    top = RLReport::ScreenToParentY(this, hp.Y + offset.Y + dy);
    break;
  case hsCopyWidth:
    if (CanSetWidth())
      width = holder->Width();
    break;
  case hsCopyHeight:
    if (CanSetHeight())
      height = holder->Height();
    break;
  case hsCopySize:
    if (CanSetWidth())
      width = holder->Width();
    if (CanSetHeight())
      height = holder->Height();
    break;
  }
}

void TRLCustomControl::SetBounds(int left, int top, int width, int height) {
  TRect old = BoundsRect();
  OldBoundsRect = old;
  if (UseFixedSize) {
    width = FixedWidth;
    height = FixedHeight;
  }
  if (TComponent *p = Parent(); p && RLReport::IsFrame(p)) {
    // A frame carries its single control: the frame moves instead.
    TRect fr = RLReport::ControlBounds(p);
    RLReport::SetControlBounds(p, Bounds(fr.Left + left, fr.Top + top, width, height));
    left = 0;
    top = 0;
  }
  ApplyHolder(holder_.Get(), holdStyle_, HolderOffset, left, top, width, height);
  ApplyHolder(secondHolder_.Get(), secondHoldStyle_, SecondHolderOffset, left, top, width, height);
  if (Bounds(left, top, width, height) == old) {
    RealignControls();
    AdjustHoldeds();
    return;
  }
  TCustomControl::SetBounds(left, top, width, height);
  OldBoundsRect = old;
  ExpandParentSite();
  Realign();
  RealignControls();
  AdjustHoldeds();
}

void TRLCustomControl::Realign() {
  if (IsLoading())
    return;
  if (TRLCustomSite *site = FindParentSite())
    site->RealignControls();
}

void TRLCustomControl::ExpandParentSite() {
  if (IsLoading() || ControlState.Contains(stRestoringBounds) ||
      ControlState.Contains(stExpandingParent))
    return;
  TRLControlStateGuard guard(ControlState, stExpandingParent);
  int dw = Width() - OldBoundsRect.Width();
  int dh = Height() - OldBoundsRect.Height();
  auto nearest = [this](bool (*free)(TRLControlAlign)) -> TRLCustomSite * {
    for (TRLCustomSite *s = FindParentSite(); s; s = s->FindParentSite())
      if (free(s->Align()))
        return s;
    return nullptr;
  };
  if (IsWidthFree(align_))
    if (TRLCustomSite *site = nearest(IsWidthFree);
        site && site->AutoSizeDir.Contains(asWidthDir)) {
      if (site->AutoSize())
        site->AdjustBounds();
      else if (site->AutoExpand() && Behavior.Contains(beSiteExpander))
        site->SetWidth(site->Width() + dw);
    }
  if (IsHeightFree(align_))
    if (TRLCustomSite *site = nearest(IsHeightFree);
        site && site->AutoSizeDir.Contains(asHeightDir)) {
      if (site->AutoSize())
        site->AdjustBounds();
      else if (site->AutoExpand() && Behavior.Contains(beSiteExpander))
        site->SetHeight(site->Height() + dh);
    }
}

void TRLCustomControl::AdjustHoldeds() {
  if (ControlState.Contains(stAdjustingHoldeds))
    return;
  TRLControlStateGuard guard(ControlState, stAdjustingHoldeds);
  for (TRLCustomControl *c : std::vector<TRLCustomControl *>(holdeds_))
    c->AdjustBounds();
}

void TRLCustomControl::AddHolded(TRLCustomControl *control, int which) {
  if (!control || control == this)
    return;
  if (std::find(holdeds_.begin(), holdeds_.end(), control) == holdeds_.end())
    holdeds_.push_back(control);
  TPoint a = RLReport::GetScreenPos(control), b = RLReport::GetScreenPos(this);
  TPoint offset{a.X - b.X, a.Y - b.Y};
  if (which == 0)
    control->HolderOffset = offset;
  else
    control->SecondHolderOffset = offset;
  control->AdjustBounds();
}

void TRLCustomControl::RemoveHolded(TRLCustomControl *control) {
  holdeds_.erase(std::remove(holdeds_.begin(), holdeds_.end(), control), holdeds_.end());
}

void TRLCustomControl::SetHolder(TRLCustomControl *value) {
  if (value == holder_.Get())
    return;
  TRLCustomControl *old = holder_.Get();
  holder_ = value;
  if (old && old != secondHolder_.Get())
    old->RemoveHolded(this);
  if (value)
    value->AddHolded(this, 0);
}

void TRLCustomControl::SetSecondHolder(TRLCustomControl *value) {
  if (value == secondHolder_.Get())
    return;
  TRLCustomControl *old = secondHolder_.Get();
  secondHolder_ = value;
  if (old && old != holder_.Get())
    old->RemoveHolded(this);
  if (value)
    value->AddHolded(this, 1);
}

void TRLCustomControl::SetHoldStyle(TRLHoldStyle value) {
  if (value == holdStyle_)
    return;
  holdStyle_ = value;
  if (TRLCustomControl *h = holder_.Get()) {
    h->RemoveHolded(this);
    h->AddHolded(this, 0);
  }
}

void TRLCustomControl::SetSecondHoldStyle(TRLHoldStyle value) {
  if (value == secondHoldStyle_)
    return;
  secondHoldStyle_ = value;
  if (TRLCustomControl *h = secondHolder_.Get()) {
    h->RemoveHolded(this);
    h->AddHolded(this, 1);
  }
}

void TRLCustomControl::SetParent(TComponent *parent) {
  if (parent) {
    // Bands sit on band sets, never on bands or panels.
    bool isBand = ClassCast<TRLCustomBand>(this) != nullptr;
    bool isPager = ClassCast<TRLCustomPager>(this) != nullptr;
    if (isBand && ClassCast<TRLCustomBand>(parent))
      parent = RLReport::ParentOf(parent);
    if (isBand || isPager)
      while (parent && ClassCast<TRLCustomPanel>(parent))
        parent = RLReport::ParentOf(parent);
  }
  TCustomControl::SetParent(parent);
  if (Parent()) {
    AdjustBounds();
    Realign();
  }
}

// -- rectangles

namespace {

struct TBorderSides {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

TBorderSides BorderSides(const TRLBorders &b, int width) {
  TBorderSides s;
  if (width <= 0)
    return s;
  s.Left = b.CanDrawLeft() ? width : 0;
  s.Top = b.CanDrawTop() ? width : 0;
  s.Right = b.CanDrawRight() ? width : 0;
  s.Bottom = b.CanDrawBottom() ? width : 0;
  return s;
}

} // namespace

TRect TRLCustomControl::CalcSizeRect() const { return Rect(0, 0, Width(), Height()); }
TRect TRLCustomControl::CalcPrintSizeRect() const { return Rect(0, 0, Width(), Height()); }

TRect TRLCustomControl::GetClientRect() const {
  TRect r = CalcSizeRect();
  TBorderSides s = BorderSides(*borders_, borders_->Width());
  // The design-time frame takes one pixel more than the border.
  r.Left += s.Left ? s.Left + 1 : 0;
  r.Top += s.Top ? s.Top + 1 : 0;
  r.Right -= s.Right ? s.Right + 1 : 0;
  r.Bottom -= s.Bottom ? s.Bottom + 1 : 0;
  return r;
}

TRect TRLCustomControl::GetClientMargins() const {
  TBorderSides s = BorderSides(*borders_, borders_->Width());
  return Rect(s.Left, s.Top, s.Right, s.Bottom);
}

TRect TRLCustomControl::CalcPrintBoundsRect() const {
  TRect r = BoundsRect();
  for (const TComponent *p = Parent(); p && !ClassCast<TRLCustomSite>(p);
       p = RLReport::ParentOf(p)) {
    TRect pb = RLReport::ControlBounds(p);
    r.Left += pb.Left;
    r.Right += pb.Left;
    r.Top += pb.Top;
    r.Bottom += pb.Top;
  }
  return r;
}

TRect TRLCustomControl::CalcPrintClientRect() const {
  TRect r = CalcPrintBoundsRect();
  TBorderSides s = BorderSides(*borders_, borders_->Width());
  return Rect(r.Left + s.Left, r.Top + s.Top, r.Right - s.Right, r.Bottom - s.Bottom);
}

void TRLCustomControl::SetClientRect(const TRect &rect) {
  TRect m = GetClientMargins();
  SetBoundsRect(
      Rect(rect.Left - m.Left, rect.Top - m.Top, rect.Right + m.Right, rect.Bottom + m.Bottom));
}

void TRLCustomControl::SetClientSize(int x, int y) {
  SetBounds(Left(), Top(), Width() - ClientWidth() + x, Height() - ClientHeight() + y);
}

// ---- TRLCustomDBControl

TRLCustomDBControl::TRLCustomDBControl(TComponent *owner) : TRLCustomControl(owner) {
  SetBounds(Left(), Top(), 65, 17);
}

void TRLCustomDBControl::SetDataSource(TDataSource *value) {
  if (value == dataSource_.Get())
    return;
  dataSource_ = value;
  Invalidate();
}

void TRLCustomDBControl::SetDataField(const std::string &value) {
  if (value == dataField_)
    return;
  dataField_ = value;
  MakeCaption();
}

TDataSet *TRLCustomDBControl::DataSet() const {
  return dataSource_ ? dataSource_->DataSet() : nullptr;
}

TField *TRLCustomDBControl::Field() const {
  TDataSet *ds = DataSet();
  if (!ds || dataField_.empty())
    return nullptr;
  if (TField *f = ds->FindField(dataField_))
    return f;
  NotFoundError(".DataField \"" + dataField_ + "\"");
}

std::string TRLCustomDBControl::BuildCaption() {
  if (IsPreparing()) {
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || ds->Eof())
      return std::string();
    TField *f = Field();
    if (!f)
      return std::string();
    return RLUtils::FieldDisplayText(*f);
  }
  if (!FriendlyName().empty())
    return FriendlyName();
  if (!dataField_.empty())
    return dataField_;
  return Name();
}
