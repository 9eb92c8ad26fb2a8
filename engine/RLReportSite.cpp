// Sites and panels: the client geometry inside margins and borders, the
// alignment of children in 27 ways and by anchors, sizing to the children,
// and the surface protocol that prints children into the site's own surface.
#include <algorithm>
#include <cmath>

#include "engine/RLReport.h"
#include "pagemodel/RLMetaFile.h"
#include "platform/streaming/ComponentReader.h"

namespace {

// One child as the alignment sees it: the control that takes the place (a
// frame's first child) and where it is in the site's coordinates.
struct TAlignItem {
  TComponent *Child = nullptr;   // the site's direct child
  TComponent *Control = nullptr; // the control it stands for
  TRect Bounds;                  // in the site's coordinates
};

// The offset of a frame's control from the site: the frames it sits in.
TPoint FrameOffset(const TAlignItem &item) {
  TPoint p;
  for (TComponent *c = RLReport::ParentOf(item.Control); c && item.Control != item.Child;
       c = RLReport::ParentOf(c)) {
    TRect b = RLReport::ControlBounds(c);
    p.X += b.Left;
    p.Y += b.Top;
    if (c == item.Child)
      break;
  }
  return p;
}

TRect CurrentBounds(const TAlignItem &item) {
  TRect b = RLReport::ControlBounds(item.Control);
  TPoint o = FrameOffset(item);
  return Rect(b.Left + o.X, b.Top + o.Y, b.Right + o.X, b.Bottom + o.Y);
}

// Puts the item at r (site coordinates); answers where it ended up.
TRect Place(const TAlignItem &item, const TRect &r) {
  if (item.Control == item.Child || ClassCast<TRLCustomControl>(item.Control)) {
    TPoint o = FrameOffset(item);
    RLReport::SetControlBounds(item.Control,
                               Rect(r.Left - o.X, r.Top - o.Y, r.Right - o.X, r.Bottom - o.Y));
  } else {
    RLReport::SetControlBounds(item.Child, r);
  }
  return CurrentBounds(item);
}

int AlignWeight(const TComponent *c) {
  if (auto *band = ClassCast<TRLCustomBand>(c))
    return 10 * (band->BandType() + 1);
  if (auto *sub = ClassCast<TRLCustomSubDetail>(c))
    return 10 * (sub->Positioning + 1) + 1;
  if (ClassCast<TRLCustomGroup>(c))
    return 32;
  if (RLReport::IsStaticControl(c))
    return 0;
  return 100;
}

bool GoesFirst(const TAlignItem &child, const TAlignItem &member, TRLControlAlign align) {
  int wc = AlignWeight(child.Control), wm = AlignWeight(member.Control);
  if (wc != wm)
    return wc < wm;
  auto *bc = ClassCast<TRLCustomBand>(child.Control);
  auto *bm = ClassCast<TRLCustomBand>(member.Control);
  if (bc && bm && bc->GroupIndex() != bm->GroupIndex())
    return bc->GroupIndex() < bm->GroupIndex();
  const TRect &c = child.Bounds, &m = member.Bounds;
  switch (align) {
  case faLeft:
  case faLeftMost:
  case faClient:
  case faCenter:
  case faCenterTop:
  case faClientTop:
  case faWidth:
  case faLeftOnly: return c.Left < m.Left;
  case faTop:
  case faCenterLeft:
  case faCenterRight:
  case faClientLeft:
  case faClientRight:
  case faHeight:
  case faTopOnly: return c.Top < m.Top;
  case faRight:
  case faRightMost:
  case faCenterBottom:
  case faClientBottom:
  case faRightOnly: return c.Left > m.Left;
  case faBottom:
  case faBottomOnly: return c.Top > m.Top;
  case faLeftTop: return c.Left < m.Left && c.Top < m.Top;
  case faRightTop: return c.Left > m.Left && c.Top < m.Top;
  case faLeftBottom: return c.Left < m.Left && c.Top > m.Top;
  case faRightBottom: return c.Left > m.Left && c.Top > m.Top;
  default: return false;
  }
}

// The share of cell i of n across a span: the last cell takes what is left.
int Cell(int span, int n, int i) {
  int share = span / n;
  return i == n - 1 ? span - share * (n - 1) : share;
}

} // namespace

TRLCustomSite::TRLCustomSite(TComponent *owner)
    : TRLCustomControl(owner), background_(std::make_unique<TRLBackground>(this)),
      degrade_(std::make_unique<TRLDegradeEffect>(this)),
      insideMargins_(std::make_unique<TRLMargins>(this)),
      margins_(std::make_unique<TRLMargins>(this)),
      surface_(std::make_unique<TRLGraphicSurface>()) {}

TRLCustomSite::~TRLCustomSite() {
  // The children call back into the site while they go.
  DestroyComponents();
}

void TRLCustomSite::SetBackground(TRLBackground *value) {
  if (value && value != background_.get())
    RLReport::CopyPublishedProperties(*background_, *value);
  Invalidate();
}

void TRLCustomSite::SetDegrade(TRLDegradeEffect *value) {
  if (value && value != degrade_.get())
    RLReport::CopyPublishedProperties(*degrade_, *value);
  Invalidate();
}

void TRLCustomSite::SetInsideMargins(TRLMargins *value) {
  if (value && value != insideMargins_.get())
    insideMargins_->Assign(*value);
  Invalidate();
}

void TRLCustomSite::SetMargins(TRLMargins *value) {
  if (value && value != margins_.get())
    margins_->Assign(*value);
  Invalidate();
}

void TRLCustomSite::Loaded() {
  TRLCustomControl::Loaded();
  // Children come with their places for the stored size: anchors follow only
  // changes of size from there on.
  alignedWidth_ = Width();
  alignedHeight_ = Height();
  AdjustBounds();
  DoAlignControls(GetClientRect());
}

void TRLCustomSite::SetBounds(int left, int top, int width, int height) {
  TRLCustomControl::SetBounds(left, top, width, height);
  PrintWidth = Width();
  PrintHeight = Height();
}

// -- geometry

TRect TRLCustomSite::CalcFrameRect() const { return CalcSizeRect(); }

TRect TRLCustomSite::CalcMarginsRect() const { return RLReport::MarginsPixels(*margins_); }

TRect TRLCustomSite::BorderRectOf(const TRect &frame) const {
  TRect m = CalcMarginsRect();
  return Rect(frame.Left + m.Left, frame.Top + m.Top, frame.Right - m.Right,
              frame.Bottom - m.Bottom);
}

TRect TRLCustomSite::ClientOfFrame(const TRect &frame) const {
  TRect r = BorderRectOf(frame);
  TRect b = TRLCustomControl::GetClientMargins();
  TRect in = RLReport::MarginsPixels(*insideMargins_);
  return Rect(r.Left + b.Left + in.Left, r.Top + b.Top + in.Top, r.Right - b.Right - in.Right,
              r.Bottom - b.Bottom - in.Bottom);
}

TRect TRLCustomSite::GetClientRect() const { return ClientOfFrame(CalcFrameRect()); }

TRect TRLCustomSite::GetClientMargins() const {
  TRect s = CalcSizeRect(), c = GetClientRect();
  return Rect(c.Left - s.Left, c.Top - s.Top, s.Right - c.Right, s.Bottom - c.Bottom);
}

void TRLCustomSite::SetClientRect(const TRect &rect) { TRLCustomControl::SetClientRect(rect); }

void TRLCustomSite::MarkPrintPosition() {
  PrintLeft = Left();
  PrintTop = Top();
  for (const TComponent *p = Parent(); p && !ClassCast<TRLCustomSite>(p);
       p = RLReport::ParentOf(p)) {
    TRect b = RLReport::ControlBounds(p);
    PrintLeft += b.Left;
    PrintTop += b.Top;
  }
  PrintWidth = Width();
  PrintHeight = Height();
}

TRect TRLCustomSite::CalcPrintBoundsRect() const {
  return Bounds(PrintLeft, PrintTop, PrintWidth, PrintHeight);
}

TRect TRLCustomSite::CalcPrintSizeRect() const { return Rect(0, 0, PrintWidth, PrintHeight); }

TRect TRLCustomSite::CalcPrintClientRect() const { return ClientOfFrame(CalcPrintSizeRect()); }

TRect TRLCustomSite::PrintInsets() const {
  TRect s = CalcPrintSizeRect(), c = CalcPrintClientRect();
  return Rect(c.Left - s.Left, c.Top - s.Top, s.Right - c.Right, s.Bottom - c.Bottom);
}

TRect TRLCustomSite::TotalPrintInsets() const {
  TRect total = PrintInsets();
  for (TRLCustomPager *p = FindParentPager(); p; p = p->FindParentPager()) {
    TRect r = p->PrintInsets();
    total = Rect(total.Left + r.Left, total.Top + r.Top, total.Right + r.Right,
                 total.Bottom + r.Bottom);
  }
  return total;
}

TPoint TRLCustomSite::AbsolutePrintPosition() const {
  TPoint p{PrintLeft, PrintTop};
  if (TRLCustomSite *site = FindParentSite()) {
    TPoint q = site->AbsolutePrintPosition();
    p.X += q.X;
    p.Y += q.Y;
  }
  return p;
}

void TRLCustomSite::ComputeSize(int &width, int &height) {
  width = Width();
  height = Height();
  if (!AutoSize())
    return;
  int right = 0, bottom = 0, widthSum = 0, heightSum = 0, maxWidth = 0, maxHeight = 0;
  TRect client = GetClientRect();
  for (TComponent *child : RLReport::ChildrenOf(this)) {
    if (!RLReport::ControlVisible(child))
      continue;
    TRLControlAlign a = RLReport::GetControlAlign(child);
    TRect b = RLReport::ControlBounds(child);
    if (a == faNone) {
      right = std::max(right, b.Right);
      bottom = std::max(bottom, b.Bottom);
    }
    if (!RLReport::ImposesWidth(a)) {
      if (a == faCenterLeft || a == faCenterRight || a == faClientLeft || a == faClientRight ||
          a == faLeftOnly || a == faRightOnly)
        maxWidth = std::max(maxWidth, b.Width());
      else
        widthSum += b.Width();
    }
    if (!RLReport::ImposesHeight(a)) {
      if (a == faCenterTop || a == faCenterBottom || a == faClientTop || a == faClientBottom ||
          a == faTopOnly || a == faBottomOnly)
        maxHeight = std::max(maxHeight, b.Height());
      else
        heightSum += b.Height();
    }
  }
  int cw = std::max({right - client.Left, widthSum, maxWidth});
  int ch = std::max({bottom - client.Top, heightSum, maxHeight});
  if (RLReport::ImposesWidth(Align()) || cw == 0)
    cw = client.Width();
  if (RLReport::ImposesHeight(Align()) || ch == 0)
    ch = client.Height();
  width = Width() + cw - client.Width();
  height = Height() + ch - client.Height();
}

void TRLCustomSite::RealignControls() {
  if (IsLoading() || ControlState.Contains(stAligningControls))
    return;
  TRLControlStateGuard guard(ControlState, stAligningControls);
  DoAlignControls(GetClientRect());
  for (TComponent *child : RLReport::ChildrenOf(this))
    if (auto *site = ClassCast<TRLCustomSite>(child))
      site->RealignControls();
}

void TRLCustomSite::DoAlignControls(TRect rect) {
  // Children without an alignment move only by their anchors, and only when
  // the site's size changed since the last alignment: with neither, nothing
  // moves. Bands realign here every time a child's size changes.
  if (Width() == alignedWidth_ && Height() == alignedHeight_) {
    bool aligned = false;
    for (TComponent *child : RLReport::ChildrenOf(this))
      if ((IsDesigning() || RLReport::ControlVisible(child)) &&
          RLReport::GetControlAlign(child) != faNone) {
        aligned = true;
        break;
      }
    if (!aligned)
      return;
  }
  std::vector<TAlignItem> classes[RLControlAlignCount];
  for (TComponent *child : RLReport::ChildrenOf(this)) {
    if (!IsDesigning() && !RLReport::ControlVisible(child))
      continue;
    TAlignItem item;
    item.Child = child;
    item.Control = RLReport::GetFrameControl(child);
    item.Bounds = CurrentBounds(item);
    TRLControlAlign a = RLReport::GetControlAlign(child);
    auto &list = classes[a];
    auto it = list.end();
    if (a != faNone)
      it = std::find_if(list.begin(), list.end(),
                        [&](const TAlignItem &m) { return GoesFirst(item, m, a); });
    list.insert(it, item);
  }

  int L = rect.Left, T = rect.Top, Rt = rect.Right, B = rect.Bottom;
  auto W = [](const TAlignItem &i) { return i.Bounds.Width(); };
  auto H = [](const TAlignItem &i) { return i.Bounds.Height(); };

  for (auto &i : classes[faLeftMost]) {
    Place(i, Rect(L, T, L + W(i), B));
    L += W(i);
  }
  for (auto &i : classes[faRightMost]) {
    Place(i, Rect(Rt - W(i), T, Rt, B));
    Rt -= W(i);
  }
  for (auto &i : classes[faTop]) {
    Place(i, Rect(L, T, Rt, T + H(i)));
    T += H(i);
  }
  for (auto &i : classes[faBottom]) {
    Place(i, Rect(L, B - H(i), Rt, B));
    B -= H(i);
  }
  for (auto &i : classes[faLeft]) {
    Place(i, Rect(L, T, L + W(i), B));
    L += W(i);
  }
  for (auto &i : classes[faRight]) {
    Place(i, Rect(Rt - W(i), T, Rt, B));
    Rt -= W(i);
  }
  const TRect r1 = Rect(L, T, Rt, B);
  TRect cl = r1, cr = r1;

  {
    auto &list = classes[faClient];
    int n = static_cast<int>(list.size()), x = L;
    for (int k = 0; k < n; ++k)
      x += Place(list[k], Rect(x, T, x + Cell(Rt - L, n, k), B)).Width();
  }
  {
    int x = L, x2 = Rt;
    for (auto &i : classes[faLeftTop]) {
      TRect a = Place(i, Rect(x, T, x + W(i), T + H(i)));
      cl.Top = std::max(cl.Top, a.Bottom);
      x += W(i);
    }
    for (auto &i : classes[faRightTop]) {
      TRect a = Place(i, Rect(x2 - W(i), T, x2, T + H(i)));
      cr.Top = std::max(cr.Top, a.Bottom);
      x2 -= W(i);
    }
    auto &list = classes[faClientTop];
    int n = static_cast<int>(list.size()), span = x2 - x;
    for (int k = 0; k < n; ++k)
      x += Place(list[k], Rect(x, T, x + Cell(span, n, k), T + H(list[k]))).Width();
  }
  {
    int x = L, x2 = Rt;
    for (auto &i : classes[faLeftBottom]) {
      TRect a = Place(i, Rect(x, B - H(i), x + W(i), B));
      cl.Bottom = std::min(cl.Bottom, a.Top);
      x += W(i);
    }
    for (auto &i : classes[faRightBottom]) {
      TRect a = Place(i, Rect(x2 - W(i), B - H(i), x2, B));
      cr.Bottom = std::min(cr.Bottom, a.Top);
      x2 -= W(i);
    }
    auto &list = classes[faClientBottom];
    int n = static_cast<int>(list.size()), span = x2 - x;
    for (int k = 0; k < n; ++k)
      x += Place(list[k], Rect(x, B - H(list[k]), x + Cell(span, n, k), B)).Width();
  }
  {
    auto &list = classes[faClientLeft];
    int n = static_cast<int>(list.size()), y = cl.Top;
    for (int k = 0; k < n; ++k) {
      int cell = Cell(cl.Height(), n, k);
      Place(list[k], Rect(cl.Left, y, cl.Left + W(list[k]), y + cell));
      y += cell;
    }
  }
  {
    auto &list = classes[faClientRight];
    int n = static_cast<int>(list.size()), y = cr.Top;
    for (int k = 0; k < n; ++k) {
      int cell = Cell(cr.Height(), n, k);
      y += Place(list[k], Rect(cr.Right - W(list[k]), y, cr.Right, y + cell)).Height();
    }
  }
  for (auto &i : classes[faLeftOnly])
    Place(i, Rect(r1.Left, i.Bounds.Top, r1.Left + W(i), i.Bounds.Top + H(i)));
  for (auto &i : classes[faRightOnly])
    Place(i, Rect(r1.Right - W(i), i.Bounds.Top, r1.Right, i.Bounds.Top + H(i)));
  for (auto &i : classes[faTopOnly])
    Place(i, Rect(i.Bounds.Left, r1.Top, i.Bounds.Left + W(i), r1.Top + H(i)));
  for (auto &i : classes[faBottomOnly])
    Place(i, Rect(i.Bounds.Left, r1.Bottom - H(i), i.Bounds.Left + W(i), r1.Bottom));
  for (auto &i : classes[faHeight])
    Place(i, Rect(i.Bounds.Left, r1.Top, i.Bounds.Left + W(i), r1.Bottom));
  for (auto &i : classes[faWidth])
    Place(i, Rect(r1.Left, i.Bounds.Top, r1.Right, i.Bounds.Top + H(i)));

  auto vertical = [&](TRLControlAlign a, bool right) {
    auto &list = classes[a];
    int n = static_cast<int>(list.size()), y = r1.Top;
    for (int k = 0; k < n; ++k) {
      int cell = Cell(r1.Height(), n, k), h = H(list[k]), w = W(list[k]);
      int off = (cell - h) / 2;
      int x = right ? r1.Right - w : r1.Left;
      Place(list[k], Rect(x, y + off, x + w, y + off + h));
      y += cell;
    }
  };
  auto horizontal = [&](TRLControlAlign a, bool bottom) {
    auto &list = classes[a];
    int n = static_cast<int>(list.size()), x = r1.Left;
    for (int k = 0; k < n; ++k) {
      int cell = Cell(r1.Width(), n, k), h = H(list[k]), w = W(list[k]);
      int off = (cell - w) / 2;
      int y = bottom ? r1.Bottom - h : r1.Top;
      Place(list[k], Rect(x + off, y, x + off + w, y + h));
      x += cell;
    }
  };
  vertical(faCenterLeft, false);
  horizontal(faCenterTop, false);
  vertical(faCenterRight, true);
  horizontal(faCenterBottom, true);
  {
    auto &list = classes[faCenter];
    int sw = 0, sh = 0;
    for (auto &i : list) {
      sw += W(i);
      sh += H(i);
    }
    int y = (r1.Top + r1.Bottom - sh) / 2, x = (r1.Left + r1.Right - sw) / 2;
    for (auto &i : list) {
      Place(i, Rect(x, y, x + W(i), y + H(i)));
      x += W(i);
    }
  }

  // Anchors follow the change of size since the last alignment, so that a
  // realignment without a change of size moves nothing.
  int oldW = alignedWidth_, oldH = alignedHeight_, newW = Width(), newH = Height();
  alignedWidth_ = newW;
  alignedHeight_ = newH;
  int dw = newW - oldW, dh = newH - oldH;
  if (dw == 0 && dh == 0)
    return;
  for (auto &i : classes[faNone]) {
    TRLControlAnchors k = RLReport::GetControlAnchors(i.Control);
    TRect b = i.Bounds;
    if (k.Contains(fkRight)) {
      if (!k.Contains(fkLeft))
        b.Left += dw;
      b.Right += dw;
    } else if (k.Contains(fkLeft) && !k.Contains(fkTop) && !k.Contains(fkBottom) && oldH != 0) {
      int h = b.Height();
      b.Top = static_cast<int>(std::nearbyint(double(b.Top) * newH / oldH));
      b.Bottom = b.Top + h;
    }
    if (k.Contains(fkBottom)) {
      if (!k.Contains(fkTop))
        b.Top += dh;
      b.Bottom += dh;
    } else if (k.Contains(fkTop) && !k.Contains(fkLeft) && !k.Contains(fkRight) && oldW != 0) {
      int w = b.Width();
      b.Left = static_cast<int>(std::nearbyint(double(b.Left) * newW / oldW));
      b.Right = b.Left + w;
    }
    if (!(b == i.Bounds))
      Place(i, b);
  }
}

// -- print steps

bool TRLCustomSite::CanPrint() {
  PrintIt = Visible() && !ControlState.Contains(stPrinting);
  if (PrintIt && BeforePrint)
    BeforePrint(this, PrintIt);
  return PrintIt;
}

void TRLCustomSite::Initialize() {
  std::function<void(const TComponent *)> walk = [&](const TComponent *c) {
    for (TComponent *child : RLReport::ChildrenOf(c)) {
      if (RLReport::IsFrame(child))
        walk(child);
      else if (auto *rc = ClassCast<TRLCustomControl>(child))
        rc->Initialize();
    }
  };
  walk(this);
}

void TRLCustomSite::ComputeDetail(TRLCustomControl *caller) {
  std::function<void(const TComponent *)> walk = [&](const TComponent *c) {
    for (TComponent *child : RLReport::ChildrenOf(c)) {
      if (RLReport::IsFrame(child)) {
        walk(child);
        continue;
      }
      if (child == caller)
        continue;
      if (RLReport::IsStaticControl(child) || ClassCast<TRLCustomBand>(child))
        static_cast<TRLCustomControl *>(child)->ComputeDetail(caller);
    }
  };
  walk(this);
}

void TRLCustomSite::InternalMeasureHeight() {
  for (TComponent *child : RLReport::ChildrenOf(this))
    if (auto *rc = ClassCast<TRLCustomControl>(RLReport::GetFrameControl(child)))
      rc->MeasureHeight();
  TRLCustomControl::InternalMeasureHeight();
}

void TRLCustomSite::OpenSurface() {
  if (surface_->Opened())
    return;
  if (TRLCustomSite *site = FindParentSite(); site && !site->Surface().Opened())
    site->OpenSurface();
  SurfaceOpening();
  MarkPrintPosition();
  surface_->Open();
  surface_->Clear();
  surface_->Width = PrintWidth;
  surface_->Height = PrintHeight;
  surface_->Margins = GetClientRect();
  if (Enabled())
    SurfaceOpened();
  SurfaceBeginDraw();
}

void TRLCustomSite::CloseSurface() {
  if (!surface_->Opened())
    return;
  if (Enabled())
    SurfaceClosing();
  TruncateSurface();
  WriteSurface();
  surface_->Close();
  SurfaceClosed();
}

void TRLCustomSite::PerformPrint() {
  OpenSurface();
  PrintSurface();
  CloseSurface();
}

void TRLCustomSite::SurfaceOpened() { PrintControls(); }

void TRLCustomSite::WriteSurface() {
  TRLGraphicSurface &parent = RequestParentSurface();
  TRect r = CalcPrintBoundsRect();
  if (Enabled())
    DrawFrame(parent, r);
  parent.DrawSurface(r.Left, r.Top, *surface_);
}

void TRLCustomSite::DrawFrame(TRLGraphicSurface &s, const TRect &r) {
  s.GeneratorId = reinterpret_cast<intptr_t>(this);
  RLMetaFile::NewGroupId();
  if (degrade_->Direction() != ddNone && degrade_->OppositeColor() != Color()) {
    degrade_->PrintTo(s, r);
  } else if (!Transparent()) {
    RLReport::FillSolid(s, r, Color());
  }
  background_->PrintTo(s, r);
  TRect border = BorderRectOf(CalcPrintSizeRect());
  border =
      Rect(border.Left + r.Left, border.Top + r.Top, border.Right + r.Left, border.Bottom + r.Top);
  if (OnDraw) {
    TRect c = GetClientRect();
    OnDraw(this, &s,
           Rect(c.Left + border.Left, c.Top + border.Top, c.Right + border.Left,
                c.Bottom + border.Top));
  }
  Borders()->PrintTo(s, border);
}

// ---- TRLCustomPanel

TRLCustomPanel::TRLCustomPanel(TComponent *owner) : TRLCustomSite(owner) {
  AutoSizeDir = {asWidthDir, asHeightDir};
  SetBounds(Left(), Top(), 64, 32);
}
