// The shared control routines (frames, alignments and anchors of any control,
// screen and parent coordinates), the one view over report controls and inert
// ones, the sorted band lists, and the registration of the published classes.
#include <algorithm>
#include <iterator>

#include "engine/RLReport.h"
#include "pagemodel/RLMetaFile.h"
#include "platform/streaming/ComponentReader.h"

namespace {

// A band type that report code passes as an index: one of the seven.
TRLBandType BandTypeArg(const TMemberCall &call) {
  // The check is made on the 64-bit value before the cast, since the result is used as an array
  // index. Cast to 32 bits first, 4294967296 would turn into 0 and pass.
  int64_t v = call.Args.at(0).Value.AsInt64();
  if (v < 0 || v >= RLBandTypeCount)
    throw ERangeError("Band type out of range (" + std::to_string(v) + ")");
  return static_cast<TRLBandType>(v);
}

// Null means either that the component is not inert or that it has no such property; the callers
// choose their own defaults.
const TFormValue *InertValue(const TComponent *c, std::string_view name) {
  auto *inert = ClassCast<TInertComponent>(c);
  return inert ? inert->Property(name) : nullptr;
}

// A missing or non-integer value reads as 0, and one beyond 32 bits is held at the nearest limit
// instead of wrapping round.
int InertInt(const TComponent *c, std::string_view name) {
  const TFormValue *v = InertValue(c, name);
  if (!v || !v->IsInteger())
    return 0;
  int64_t i = v->AsInteger();
  return static_cast<int>(std::clamp<int64_t>(i, INT32_MIN, INT32_MAX));
}

void SetInertInt(TComponent *c, const std::string &name, int value) {
  auto *inert = ClassCast<TInertComponent>(c);
  if (!inert)
    return;
  // Searched from the end, so that of several entries with the same name the latest is changed. A
  // name not found is added as a new property.
  for (auto it = inert->Properties.rbegin(); it != inert->Properties.rend(); ++it)
    if (SameName(it->Name, name)) {
      it->Value = TFormValue::Integer(value);
      return;
    }
  inert->Properties.push_back({name, TFormValue::Integer(value)});
}

} // namespace

namespace RLReport {

// Controls answer with their parent, inert components with theirs.
TComponent *ParentOf(const TComponent *control) {
  return control ? control->GetParentComponent() : nullptr;
}

// Inert children are copied into a new list. A component that is neither a control nor inert has
// none.
TChildList ChildrenOf(const TComponent *control) {
  if (auto *c = ClassCast<TCustomControl>(control))
    return c->ChildList();
  TChildList list;
  if (auto *inert = ClassCast<TInertComponent>(control))
    for (TComponent *child : inert->Children())
      list.push_back(child);
  return list;
}

// An inert component has no live bounds, so they are put together from its stored properties, each
// 0 when absent.
TRect ControlBounds(const TComponent *control) {
  if (auto *c = ClassCast<TCustomControl>(control))
    return c->BoundsRect();
  return Bounds(InertInt(control, "Left"), InertInt(control, "Top"), InertInt(control, "Width"),
                InertInt(control, "Height"));
}

void SetControlBounds(TComponent *control, const TRect &r) {
  if (auto *c = ClassCast<TCustomControl>(control)) {
    c->SetBoundsRect(r);
    return;
  }
  SetInertInt(control, "Left", r.Left);
  SetInertInt(control, "Top", r.Top);
  SetInertInt(control, "Width", r.Width());
  SetInertInt(control, "Height", r.Height());
}

bool ControlVisible(const TComponent *control) {
  if (auto *c = ClassCast<TCustomControl>(control))
    return c->Visible();
  const TFormValue *v = InertValue(control, "Visible");
  // A component is hidden only by a stored false; without the property it counts as visible.
  return !v || v->Kind != vaFalse;
}

bool IsFrame(const TComponent *control) {
  // The state test is cheap and rules out almost every control first.
  return control && control->ComponentState.Contains(csInline) &&
         ClassCast<TInertComponent>(control);
}

// A frame is stood for by its first child, and a frame within a frame is followed further down. A
// frame without children is returned itself, so the result may still be a frame.
TComponent *GetFrameControl(TComponent *control) {
  while (IsFrame(control)) {
    TChildList children = ChildrenOf(control);
    if (children.empty())
      break;
    control = children.front();
  }
  return control;
}

bool IsStaticControl(const TComponent *control) {
  // Every walk of printable children asks this of each child: one look at
  // the class answers all three questions.
  if (!control)
    return false;
  const TClassInfo &c = control->ClassType();
  if (!c.InheritsFrom(ClassInfoOf<TRLCustomControl>()))
    return false;
  // Static are the report controls that are not sites, and the panels, which are sites but count
  // as static all the same.
  return !c.InheritsFrom(ClassInfoOf<TRLCustomSite>()) ||
         c.InheritsFrom(ClassInfoOf<TRLCustomPanel>());
}

bool IsTransparentControl(const TRLCustomControl *control) { return control->Transparent(); }

TRLControlAlign GetControlAlign(TComponent *control) {
  // Report controls are never frames: most children answer at once.
  if (auto *c = ClassCast<TRLCustomControl>(control))
    return c->Align();
  // A frame takes the alignment of the control it stands for, not one stored on the frame itself.
  control = GetFrameControl(control);
  if (!control)
    return faNone;
  if (auto *c = ClassCast<TRLCustomControl>(control))
    return c->Align();
  const TFormValue *v = InertValue(control, "Align");
  if (!v || v->Kind != vaIdent)
    return faNone;
  // The platform's alignments in the order of TAlign; a custom one is none here.
  static const TRLControlAlign byAlign[] = {faNone,  faTop,    faBottom, faLeft,
                                            faRight, faClient, faNone};
  // The table is indexed by the platform's alignment, so a value added there must stop the build
  // rather than read past the end.
  static_assert(std::size(byAlign) == alCustom + 1);
  int a = Controls::AlignInfo().Value(v->Bytes);
  // A name the platform does not know gives a negative index and means no alignment.
  return a < 0 ? faNone : byAlign[a];
}

// Unlike GetControlAlign, this does not look inside a frame: the frame's own anchors count.
TRLControlAnchors GetControlAnchors(TComponent *control) {
  if (!control)
    return {};
  if (auto *c = ClassCast<TRLCustomControl>(control))
    return c->Anchors();
  const TFormValue *v = InertValue(control, "Anchors");
  // An absent property differs from a stored empty set: the first gives left and top, the second
  // no anchors at all.
  if (!v) // the platform's default anchors
    return ClassCast<TInertComponent>(control) ? TRLControlAnchors{fkLeft, fkTop}
                                               : TRLControlAnchors{};
  // The platform's anchors in the order of TAnchorKind.
  static const TRLControlAnchorsType byKind[] = {fkLeft, fkTop, fkRight, fkBottom};
  static_assert(std::size(byKind) == akBottom + 1);
  TRLControlAnchors set;
  // Unknown anchor names are passed over and the others still count.
  for (const std::string &n : v->Names)
    if (int k = Controls::AnchorKindInfo().Value(n); k >= 0)
      set.Include(byKind[k]);
  return set;
}

// Adds up the left edges through all parents, the outermost included: a control at 10 in a panel
// at 20 on a form at 100 is at 130.
int GetScreenLeft(const TComponent *control) {
  int x = 0;
  for (const TComponent *c = control; c; c = ParentOf(c))
    x += ControlBounds(c).Left;
  return x;
}

int GetScreenTop(const TComponent *control) {
  int y = 0;
  for (const TComponent *c = control; c; c = ParentOf(c))
    y += ControlBounds(c).Top;
  return y;
}

TPoint GetScreenPos(const TComponent *control) {
  return Point(GetScreenLeft(control), GetScreenTop(control));
}

// Left minus screen left is the parent's screen position negated. For the control at 10 whose
// screen left is 130, the parent starts at 120, so screen x 150 becomes 150 + 10 - 130 = 30.
int ScreenToParentX(const TComponent *control, int x) {
  return x + ControlBounds(control).Left - GetScreenLeft(control);
}

int ScreenToParentY(const TComponent *control, int y) {
  return y + ControlBounds(control).Top - GetScreenTop(control);
}

TPoint ScreenToParentPos(const TComponent *control, TPoint p) {
  return Point(ScreenToParentX(control, p.X), ScreenToParentY(control, p.Y));
}

// Null when the object is null or no report.
TRLCustomReport *AsReport(TObject *object) { return dynamic_cast<TRLCustomReport *>(object); }

// The surface keeps this brush afterwards; a caller that needs its former brush must set it again.
void FillSolid(TRLGraphicSurface &surface, const TRect &r, TColor color) {
  surface.Brush.Color = color;
  surface.Brush.Style = bsSolid;
  surface.FillRect(r);
}

// Copies between objects of different classes by matching names. A property that the source lacks,
// or has with another kind, keeps its value in the destination.
void CopyPublishedProperties(TPersistent &dest, const TPersistent &source) {
  for (const TPropInfo *p : dest.ClassType().Properties()) {
    const TPropInfo *sp = source.ClassType().FindProperty(p->Name);
    if (!sp || sp->Kind != p->Kind)
      continue;
    switch (p->Kind) {
    case pkInteger:
    case pkInt64:
    case pkBoolean:
    case pkEnumeration:
    case pkSet:
      // Both the setter and the getter are needed, so a property that cannot be written is passed
      // over.
      if (p->SetOrd && sp->GetOrd)
        p->SetOrd(dest, sp->GetOrd(source));
      break;
    case pkFloat:
      if (p->SetFloat && sp->GetFloat)
        p->SetFloat(dest, sp->GetFloat(source));
      break;
    case pkString:
      if (p->SetStr && sp->GetStr)
        p->SetStr(dest, sp->GetStr(source));
      break;
    case pkClass:
      // A class property with a setter is given the source's object. One without a setter keeps
      // its own object, and the contents are copied into it property by property.
      if (p->SetObject && sp->GetObject)
        p->SetObject(dest, sp->GetObject(source));
      else if (p->GetObject && sp->GetObject) {
        TPersistent *d = p->GetObject(dest), *s = sp->GetObject(source);
        // When both sides share one object there is nothing to copy, and going down into it would
        // be wasted work.
        if (d && s && d != s)
          CopyPublishedProperties(*d, *s);
      }
      break;
    default: break;
    }
  }
}

} // namespace RLReport

// ---- TRLSortedBands

const TClassInfo &TRLSortedBands::StaticClass() {
  using T = TRLSortedBands;
  // One parameter description serves both indexed properties. Their accessors pass the index
  // through BandTypeArg, so a wrong band type raises an error before a list or flag is touched.
  static const TMemberParam bandType = Param<TRLBandType>("BandType", &RLReport::BandTypeInfo());
  static const TClassInfo info =
      TClassBuilder<T>("TRLSortedBands")
          .Constructor()
          .Public()
          .PublicMethod("Add", {Param<TRLCustomControl *>("Control")},
                        [](T &t, TMemberCall &c) {
                          if (auto *control = c.Arg<TRLCustomControl *>(0))
                            t.Add(control);
                        })
          .PublicMethod("Clear", {}, [](T &t, TMemberCall &) { t.Clear(); })
          .PublicMethod("ResetPage", {}, [](T &t, TMemberCall &) { t.ResetPage(); })
          .PublicMethod("ResetAll", {}, [](T &t, TMemberCall &) { t.ResetAll(); })
          .IndexedProperty("List", {bandType}, MemberType<TRLControlList *>(),
                           [](T &t, TMemberCall &c) { c.Return(&t.ListView(BandTypeArg(c))); })
          .IndexedProperty(
              "Printed", {bandType}, MemberType<bool>(),
              [](T &t, TMemberCall &c) { c.Return(t.Printed(BandTypeArg(c))); },
              [](T &t, TMemberCall &c) { t.SetPrinted(BandTypeArg(c), c.Value<bool>()); })
          .Build();
  return info;
}

// Bands are filed by their band type and sub-details by their Positioning; other controls are
// ignored. The lists hold plain pointers and own nothing.
void TRLSortedBands::Add(TRLCustomControl *control) {
  TRLBandType type;
  if (auto *band = ClassCast<TRLCustomBand>(control))
    type = band->BandType();
  else if (auto *sub = ClassCast<TRLCustomSubDetail>(control))
    type = sub->Positioning;
  else
    return;
  auto &list = lists_[type];
  // The new control goes before the first one with a greater Top, so equal ones keep the order in
  // which they were added. With Tops 0, 40, 40, a new 20 goes in second and a new 40 last. Top is
  // read only now: a control moved later is not sorted again.
  auto it = std::find_if(list.begin(), list.end(),
                         [control](TRLCustomControl *c) { return c->Top() > control->Top(); });
  list.insert(it, control);
}

// Empties the lists only; the printed flags have their own resets.
void TRLSortedBands::Clear() {
  for (auto &list : lists_)
    list.clear();
}

void TRLSortedBands::ResetAll() {
  for (bool &p : printed_)
    p = false;
}

// The title's flag is kept, so a title marked as printed stays so on the following pages. Only
// ResetAll clears it along with the others.
void TRLSortedBands::ResetPage() {
  for (int i = 0; i < RLBandTypeCount; ++i)
    if (i != btTitle)
      printed_[i] = false;
}
