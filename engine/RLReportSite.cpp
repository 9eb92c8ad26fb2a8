// Sites and panels: the client geometry inside margins and borders, the
// alignment of children in 27 ways and by anchors, sizing to the children,
// and the surface protocol that prints children into the site's own surface.
#include <algorithm>
#include <array>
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

// The children by alignment, each list in the order its alignment places them.
using TAlignGroups = std::array<std::vector<TAlignItem>, RLControlAlignCount>;

int W(const TAlignItem &i) { return i.Bounds.Width(); }
int H(const TAlignItem &i) { return i.Bounds.Height(); }

// Hidden children take no place, except at design time.
bool TakesPlace(const TRLCustomSite &site, TComponent *child) {
  return site.IsDesigning() || RLReport::ControlVisible(child);
}

bool HasAlignedChild(const TRLCustomSite &site, const TChildList &children) {
  for (TComponent *child : children)
    if (RLReport::GetControlAlign(child) != faNone && TakesPlace(site, child))
      return true;
  return false;
}

TAlignGroups GroupChildren(const TRLCustomSite &site) {
  TAlignGroups groups;
  for (TComponent *child : RLReport::ChildrenOf(&site)) {
    if (!TakesPlace(site, child))
      continue;
    TAlignItem item;
    item.Child = child;
    item.Control = RLReport::GetFrameControl(child);
    item.Bounds = CurrentBounds(item);
    TRLControlAlign a = RLReport::GetControlAlign(child);
    auto &list = groups[a];
    auto it = list.end();
    if (a != faNone)
      it = std::find_if(list.begin(), list.end(),
                        [&](const TAlignItem &m) { return GoesFirst(item, m, a); });
    list.insert(it, item);
  }
  return groups;
}

// Full-height columns from the left edge inwards; r loses their width.
void PlaceAtLeft(const std::vector<TAlignItem> &list, TRect &r) {
  for (auto &i : list) {
    Place(i, Rect(r.Left, r.Top, r.Left + W(i), r.Bottom));
    r.Left += W(i);
  }
}

void PlaceAtRight(const std::vector<TAlignItem> &list, TRect &r) {
  for (auto &i : list) {
    Place(i, Rect(r.Right - W(i), r.Top, r.Right, r.Bottom));
    r.Right -= W(i);
  }
}

// The outermost columns, the top and bottom rows, then the inner columns;
// answers what is left inside them.
TRect PlaceEdges(const TAlignGroups &g, TRect r) {
  PlaceAtLeft(g[faLeftMost], r);
  PlaceAtRight(g[faRightMost], r);
  for (auto &i : g[faTop]) {
    Place(i, Rect(r.Left, r.Top, r.Right, r.Top + H(i)));
    r.Top += H(i);
  }
  for (auto &i : g[faBottom]) {
    Place(i, Rect(r.Left, r.Bottom - H(i), r.Right, r.Bottom));
    r.Bottom -= H(i);
  }
  PlaceAtLeft(g[faLeft], r);
  PlaceAtRight(g[faRight], r);
  return r;
}

// Client controls share the width of r in columns of its full height.
void PlaceClient(const std::vector<TAlignItem> &list, const TRect &r) {
  int n = static_cast<int>(list.size()), x = r.Left;
  for (int k = 0; k < n; ++k)
    x += Place(list[k], Rect(x, r.Top, x + Cell(r.Width(), n, k), r.Bottom)).Width();
}

// The row along the top (or the bottom) of r: corner controls from both ends
// inwards, the client ones sharing what is left between them. The corners
// shorten the side columns, left and right, by what they take.
void PlaceCornerRow(const TAlignGroups &g, const TRect &r, bool bottom, TRect &left, TRect &right) {
  auto cell = [&](const TAlignItem &i, int x, int w) {
    return bottom ? Rect(x, r.Bottom - H(i), x + w, r.Bottom) : Rect(x, r.Top, x + w, r.Top + H(i));
  };
  auto shorten = [bottom](TRect &side, const TRect &placed) {
    if (bottom)
      side.Bottom = std::min(side.Bottom, placed.Top);
    else
      side.Top = std::max(side.Top, placed.Bottom);
  };
  int x = r.Left, x2 = r.Right;
  for (auto &i : g[bottom ? faLeftBottom : faLeftTop]) {
    shorten(left, Place(i, cell(i, x, W(i))));
    x += W(i);
  }
  for (auto &i : g[bottom ? faRightBottom : faRightTop]) {
    shorten(right, Place(i, cell(i, x2 - W(i), W(i))));
    x2 -= W(i);
  }
  auto &list = g[bottom ? faClientBottom : faClientTop];
  int n = static_cast<int>(list.size()), span = x2 - x;
  for (int k = 0; k < n; ++k)
    x += Place(list[k], cell(list[k], x, Cell(span, n, k))).Width();
}

// Client-left controls share the height of the left column, client-right ones
// that of the right column.
void PlaceClientColumns(const TAlignGroups &g, const TRect &left, const TRect &right) {
  {
    auto &list = g[faClientLeft];
    int n = static_cast<int>(list.size()), y = left.Top;
    for (int k = 0; k < n; ++k) {
      int cell = Cell(left.Height(), n, k);
      Place(list[k], Rect(left.Left, y, left.Left + W(list[k]), y + cell));
      y += cell;
    }
  }
  auto &list = g[faClientRight];
  int n = static_cast<int>(list.size()), y = right.Top;
  for (int k = 0; k < n; ++k) {
    int cell = Cell(right.Height(), n, k);
    y += Place(list[k], Rect(right.Right - W(list[k]), y, right.Right, y + cell)).Height();
  }
}

// Controls pulled to one side of r, or stretched across it one way, keeping
// their place the other way.
void PlaceOneSided(const TAlignGroups &g, const TRect &r) {
  for (auto &i : g[faLeftOnly])
    Place(i, Rect(r.Left, i.Bounds.Top, r.Left + W(i), i.Bounds.Top + H(i)));
  for (auto &i : g[faRightOnly])
    Place(i, Rect(r.Right - W(i), i.Bounds.Top, r.Right, i.Bounds.Top + H(i)));
  for (auto &i : g[faTopOnly])
    Place(i, Rect(i.Bounds.Left, r.Top, i.Bounds.Left + W(i), r.Top + H(i)));
  for (auto &i : g[faBottomOnly])
    Place(i, Rect(i.Bounds.Left, r.Bottom - H(i), i.Bounds.Left + W(i), r.Bottom));
  for (auto &i : g[faHeight])
    Place(i, Rect(i.Bounds.Left, r.Top, i.Bounds.Left + W(i), r.Bottom));
  for (auto &i : g[faWidth])
    Place(i, Rect(r.Left, i.Bounds.Top, r.Right, i.Bounds.Top + H(i)));
}

// Controls on the left (or right) side of r, each centred in its share of the height.
void PlaceCentredColumn(const std::vector<TAlignItem> &list, const TRect &r, bool right) {
  int n = static_cast<int>(list.size()), y = r.Top;
  for (int k = 0; k < n; ++k) {
    int cell = Cell(r.Height(), n, k), h = H(list[k]), w = W(list[k]);
    int off = (cell - h) / 2;
    int x = right ? r.Right - w : r.Left;
    Place(list[k], Rect(x, y + off, x + w, y + off + h));
    y += cell;
  }
}

// Controls on the top (or bottom) side of r, each centred in its share of the width.
void PlaceCentredRow(const std::vector<TAlignItem> &list, const TRect &r, bool bottom) {
  int n = static_cast<int>(list.size()), x = r.Left;
  for (int k = 0; k < n; ++k) {
    int cell = Cell(r.Width(), n, k), h = H(list[k]), w = W(list[k]);
    int off = (cell - w) / 2;
    int y = bottom ? r.Bottom - h : r.Top;
    Place(list[k], Rect(x + off, y, x + off + w, y + h));
    x += cell;
  }
}

void PlaceCentred(const TAlignGroups &g, const TRect &r) {
  PlaceCentredColumn(g[faCenterLeft], r, false);
  PlaceCentredRow(g[faCenterTop], r, false);
  PlaceCentredColumn(g[faCenterRight], r, true);
  PlaceCentredRow(g[faCenterBottom], r, true);
  // Centred controls stand side by side in the middle of r.
  auto &list = g[faCenter];
  int sw = 0, sh = 0;
  for (auto &i : list) {
    sw += W(i);
    sh += H(i);
  }
  int y = (r.Top + r.Bottom - sh) / 2, x = (r.Left + r.Right - sw) / 2;
  for (auto &i : list) {
    Place(i, Rect(x, y, x + W(i), y + H(i)));
    x += W(i);
  }
}

// Children without an alignment follow the site's change of size by their
// anchors: an anchored side moves with its edge; a control anchored only to
// the left (or the top) keeps its share of the height (or the width).
void FollowAnchors(const std::vector<TAlignItem> &list, int oldW, int oldH, int newW, int newH) {
  int dw = newW - oldW, dh = newH - oldH;
  for (auto &i : list) {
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
  // Bands come here several times a record. Children that are plain report
  // controls, none aligned and none a site, leave nothing to do until the
  // size or a child changes.
  uint64_t generation = TCustomControl::LayoutGeneration();
  if (plainChildren_ == generation && !ResizedSinceAligned() && !IsDesigning())
    return;
  TRLControlStateGuard guard(ControlState, stAligningControls);
  // The client rectangle is only worth working out when something is to be
  // placed in it, and one list of the children serves unless placing ran.
  TChildList children = RLReport::ChildrenOf(this);
  bool aligned = HasAlignedChild(*this, children);
  if (aligned || ResizedSinceAligned()) {
    PlaceChildren(GetClientRect());
    children = RLReport::ChildrenOf(this);
  }
  bool plain = !aligned && !IsDesigning();
  for (TComponent *child : children) {
    if (auto *site = ClassCast<TRLCustomSite>(child)) {
      plain = false;
      site->RealignControls();
    } else if (!ClassCast<TRLCustomControl>(child)) {
      plain = false;
    }
  }
  plainChildren_ = plain ? generation : 0;
}

void TRLCustomSite::DoAlignControls(TRect rect) {
  // Children without an alignment move only by their anchors, and only when
  // the site's size changed since the last alignment: with neither, nothing
  // moves. Bands realign here every time a child's size changes.
  if (ResizedSinceAligned() || HasAlignedChild(*this, RLReport::ChildrenOf(this)))
    PlaceChildren(rect);
}

void TRLCustomSite::PlaceChildren(const TRect &rect) {
  TAlignGroups groups = GroupChildren(*this);
  TRect inner = PlaceEdges(groups, rect);
  PlaceClient(groups[faClient], inner);
  TRect left = inner, right = inner;
  PlaceCornerRow(groups, inner, false, left, right);
  PlaceCornerRow(groups, inner, true, left, right);
  PlaceClientColumns(groups, left, right);
  PlaceOneSided(groups, inner);
  PlaceCentred(groups, inner);

  // Anchors follow the change of size since the last alignment, so that a
  // realignment without a change of size moves nothing.
  int oldW = alignedWidth_, oldH = alignedHeight_;
  alignedWidth_ = Width();
  alignedHeight_ = Height();
  if (alignedWidth_ != oldW || alignedHeight_ != oldH)
    FollowAnchors(groups[faNone], oldW, oldH, alignedWidth_, alignedHeight_);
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

TRLGraphicSurface &TRLCustomSite::OpenedSurface() const {
  if (!surface_->Opened())
    throw ERLReportError(Name() + ".Surface: the surface is closed");
  return *surface_;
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
