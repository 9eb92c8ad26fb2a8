// The geometry of report controls: alignment and anchors, the size a control
// computes for itself, the SetBounds pipeline (fixed size, frames, holders),
// parent expansion, holders and holdeds, and the rectangles of borders.
#include <algorithm>

#include "engine/RLReport.h"

namespace RLReport {

// CanSetWidth refuses a width imposed this way, and ExpandParentSite does not pass its changes on
// to the parent. faClient appears here and in ImposesHeight because it fixes both measures.
bool ImposesWidth(TRLControlAlign a) {
  switch (a) {
  case faTop:
  case faBottom:
  case faClient:
  case faClientTop:
  case faClientBottom:
  case faWidth: return true;
  default: return false;
  }
}

bool ImposesHeight(TRLControlAlign a) {
  switch (a) {
  case faLeft:
  case faRight:
  case faLeftMost:
  case faRightMost:
  case faClient:
  case faClientLeft:
  case faClientRight:
  case faHeight: return true;
  default: return false;
  }
}

} // namespace RLReport

using RLReport::ImposesHeight;
using RLReport::ImposesWidth;

// -- alignment and anchors

void TRLCustomControl::SetAlign(TRLControlAlign value) {
  if (align_ == value)
    return;
  if (value != faNone)
    anchors_ = TRLControlAnchors();
  TRLControlAlign old = align_;
  // Going from faTop to faLeft frees the width that faTop had imposed, so the size is computed
  // afresh; going from faTop to faBottom passes neither test and keeps the size.
  if ((!ImposesHeight(old) && !ImposesWidth(value)) ||
      (!ImposesWidth(old) && !ImposesHeight(value))) {
    // The alignment is faNone during this call so that CanSetWidth, CanSetHeight and
    // ExpandParentSite see a free control instead of one still ruled by the old alignment.
    align_ = faNone;
    AdjustBounds();
  }
  align_ = value;
  LayoutChanged();
  Realign();
}

void TRLCustomControl::SetAnchors(TRLControlAnchors value) {
  if (!value.Empty() && align_ != faNone) {
    align_ = faNone;
    LayoutChanged();
  }
  anchors_ = value;
}

// -- size, bounds and holders

bool TRLCustomControl::CanSetWidth() const {
  return !ImposesWidth(align_) && !(AutoSizeDir.Contains(asWidthDir) && autoSize_);
}

bool TRLCustomControl::CanSetHeight() const {
  return !ImposesHeight(align_) && !(AutoSizeDir.Contains(asHeightDir) && autoSize_);
}

void TRLCustomControl::ComputeSize(int &width, int &height) {
  width = Width();
  height = Height();
}

void TRLCustomControl::AdjustBounds() {
  // SetBounds can lead back here through the parent site or a holder, and the state set below
  // stops that recursion.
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

// Places the new size against the current bounds so that the edge or centre named by alignment_
// and layout_ stays put. With Left 10 and Width 50, a new width of 30 runs from 30 to 60 when
// right-justified.
void TRLCustomControl::AlignSizedRect(TRect &rect) const {
  int w = rect.Width(), h = rect.Height();
  switch (alignment_) {
  case taRightJustify:
    rect.Right = Left() + Width();
    rect.Left = rect.Right - w;
    break;
  case taCenter:
    // An odd size is raised to even before centring: at Left 10 and Width 50, a width of 31
    // becomes 32 and spans 19 to 51.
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

// Rewrites the proposed bounds from the holder's present place and size. Positions are worked out
// in screen coordinates because holder and control may have different parents, then converted to
// this control's parent.
void TRLCustomControl::ApplyHolder(TRLCustomControl *holder, TRLHoldStyle style, TPoint offset,
                                   int &left, int &top, int &width, int &height) const {
  if (!holder)
    return;
  int dx = 0, dy = 0;
  // For a width of 40 under a holder 100 wide, dx is 60 when right-justified, 30 when centred and
  // 0 otherwise; dy follows the same way from layout_.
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
  // The fixed size replaces the requested one before the holders are applied, so a copy style can
  // still override it.
  if (UseFixedSize) {
    width = FixedWidth;
    height = FixedHeight;
  }
  if (TComponent *p = Parent(); p && RLReport::IsFrame(p)) {
    // A frame carries its single control: the frame moves instead.
    TRect fr = RLReport::ControlBounds(p);
    // With the frame at 100,50 a request for 5,3 moves the frame to 105,53 and puts the control at
    // 0,0 inside it.
    RLReport::SetControlBounds(p, Bounds(fr.Left + left, fr.Top + top, width, height));
    left = 0;
    top = 0;
  }
  // Few controls have holders; the bounds of every control pass here.
  if (holder_)
    ApplyHolder(holder_.Get(), holdStyle_, HolderOffset, left, top, width, height);
  // The second holder works on what the first one left, so it wins where both set the same
  // measure.
  if (secondHolder_)
    ApplyHolder(secondHolder_.Get(), secondHoldStyle_, SecondHolderOffset, left, top, width,
                height);
  // Unchanged bounds stop here without touching the parent, which also ends chains of controls
  // adjusting one another. Children and held controls are still refreshed.
  if (Bounds(left, top, width, height) == old) {
    RealignControls();
    AdjustHoldeds();
    return;
  }
  TCustomControl::SetBounds(left, top, width, height);
  // Stored again because a nested SetBounds on this control may have replaced it, and
  // ExpandParentSite takes its growth from it.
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
  // The nearest enclosing site whose own alignment leaves it that size.
  auto nearest = [this](bool (*imposes)(TRLControlAlign)) -> TRLCustomSite * {
    // Sites whose alignment imposes the measure are passed over, since their size is decided from
    // outside. The first free site ends the search even if its AutoSizeDir then rules out a
    // change.
    for (TRLCustomSite *s = FindParentSite(); s; s = s->FindParentSite())
      if (!imposes(s->Align()))
        return s;
    return nullptr;
  };
  if (!ImposesWidth(align_))
    if (TRLCustomSite *site = nearest(ImposesWidth);
        site && site->AutoSizeDir.Contains(asWidthDir)) {
      // Auto-sizing recomputes the site's size and takes precedence; expansion only adds the
      // difference, so growth from 80 to 100 takes a site of 200 to 220.
      if (site->AutoSize())
        site->AdjustBounds();
      else if (site->AutoExpand() && Behavior.Contains(beSiteExpander))
        site->SetWidth(site->Width() + dw);
    }
  if (!ImposesHeight(align_))
    if (TRLCustomSite *site = nearest(ImposesHeight);
        site && site->AutoSizeDir.Contains(asHeightDir)) {
      if (site->AutoSize())
        site->AdjustBounds();
      else if (site->AutoExpand() && Behavior.Contains(beSiteExpander))
        site->SetHeight(site->Height() + dh);
    }
}

void TRLCustomControl::AdjustHoldeds() {
  if (holdeds_.empty() || ControlState.Contains(stAdjustingHoldeds))
    return;
  TRLControlStateGuard guard(ControlState, stAdjustingHoldeds);
  // The loop runs over a copy because AdjustBounds can change holdeds_ on the way. The state set
  // above ends the recursion when two controls hold each other.
  for (TRLCustomControl *c : std::vector<TRLCustomControl *>(holdeds_))
    c->AdjustBounds();
}

void TRLCustomControl::AddHolded(TRLCustomControl *control, int which) {
  if (!control || control == this)
    return;
  if (std::find(holdeds_.begin(), holdeds_.end(), control) == holdeds_.end())
    holdeds_.push_back(control);
  // The offset is the present screen distance, taken before AdjustBounds moves anything: a control
  // at 130,40 and a holder at 100,30 give 30,10.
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
  // Set before AddHolded, whose call to AdjustBounds reads it on the way to ApplyHolder.
  holder_ = value;
  // The old holder keeps its entry while it still serves as the second holder, because one list
  // covers both roles.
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
    // Joining the holder again records a fresh offset from the present position and applies the
    // new style at once.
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
  unsigned sides = b.DrawableSides();
  s.Left = sides & 1u ? width : 0;
  s.Top = sides & 2u ? width : 0;
  s.Right = sides & 4u ? width : 0;
  s.Bottom = sides & 8u ? width : 0;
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

// The result holds four thicknesses rather than a place, without the extra pixel that
// GetClientRect takes.
TRect TRLCustomControl::GetClientMargins() const {
  TBorderSides s = BorderSides(*borders_, borders_->Width());
  return Rect(s.Left, s.Top, s.Right, s.Bottom);
}

// Walks up through frames and other plain parents, adding their positions, until it meets a site;
// the result is relative to that site. A control at Left 5 in a frame at 20 gives 25.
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
  // Width minus ClientWidth is what the frame takes: from a width of 100 with 96 inside, asking
  // for 50 gives 54.
  SetBounds(Left(), Top(), Width() - ClientWidth() + x, Height() - ClientHeight() + y);
}
