// The platform's controls: the font that reports its changes, the parent and
// child links kept apart from ownership, bounds, visibility, and colour and
// font that follow the parent's while the parent flags are set.
#include "platform/controls/Controls.h"

#include <algorithm>

#include "platform/streaming/ComponentReader.h"

namespace {

// Keeps parent and child links in step in both directions and publishes the controls' properties.
// SetParent leaves the old parent's list, stores the new parent and joins its list, which AddChild
// keeps in creation order. A change of colour or font runs down the tree: the control stores it,
// clears its parent flag unless the value is being taken from the parent, and passes it to
// children whose flag is still set. The class tables at the end tie property names to getters and
// setters.
const TEnumInfo &FontPitchInfo() {
  static const TEnumInfo info("TFontPitch", {"fpDefault", "fpVariable", "fpFixed"});
  return info;
}
const TEnumInfo &FontStyleInfo() {
  static const TEnumInfo info("TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
  return info;
}

} // namespace

namespace Controls {

const TEnumInfo &AlignInfo() {
  // The list holds names alone, so a name's place is its value: alNone is 0, alClient is 5. A name
  // added in the middle would shift those after it.
  static const TEnumInfo info(
      "TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"});
  return info;
}

const TEnumInfo &AnchorKindInfo() {
  static const TEnumInfo info("TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"});
  return info;
}

const TEnumInfo &PenStyleInfo() {
  static const TEnumInfo info("TPenStyle",
                              {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear",
                               "psInsideFrame", "psUserStyle", "psAlternate"});
  return info;
}

const TEnumInfo &PenModeInfo() {
  static const TEnumInfo info("TPenMode", {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy",
                                           "pmNotCopy", "pmMergePenNot", "pmMaskPenNot",
                                           "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge",
                                           "pmMask", "pmNotMask", "pmXor", "pmNotXor"});
  return info;
}

const TEnumInfo &BrushStyleInfo() {
  static const TEnumInfo info("TBrushStyle",
                              {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                               "bsBDiagonal", "bsCross", "bsDiagCross"});
  return info;
}

} // namespace Controls

// ---- TControlPen and TControlBrush

void TControlPen::Assign(const TPersistent &source) {
  auto *other = dynamic_cast<const TControlPen *>(&source);
  if (!other) {
    // A source of another class is left to the base to accept or refuse.
    TPersistent::Assign(source);
    return;
  }
  SetColor(other->Color());
  SetMode(other->Mode());
  SetStyle(other->Style());
  SetWidth(other->Width());
}

void TControlBrush::Assign(const TPersistent &source) {
  auto *other = dynamic_cast<const TControlBrush *>(&source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  SetColor(other->Color());
  SetStyle(other->Style());
}

// ---- TControlFont

void TControlFont::SetCharset(int value) {
  // Nothing is reported when nothing changes, as in the other setters: a report would reach
  // FontEdited and clear the control's parent font flag.
  if (value == Font.Charset())
    return;
  Font.SetCharset(static_cast<TFontCharset>(value));
  Changed();
}
void TControlFont::SetColor(int value) {
  if (value == Font.Color())
    return;
  Font.SetColor(value);
  Changed();
}
void TControlFont::SetHeight(int value) {
  if (value == Font.Height())
    return;
  Font.SetHeight(value);
  Changed();
}
void TControlFont::SetName(const std::string &value) {
  if (value == Font.Name())
    return;
  Font.SetName(value);
  Changed();
}
void TControlFont::SetPitch(int value) {
  if (value == Font.Pitch())
    return;
  Font.SetPitch(static_cast<TFontPitch>(value));
  Changed();
}
void TControlFont::SetSize(int value) {
  if (value == Font.Size())
    return;
  Font.SetSize(value);
  Changed();
}
void TControlFont::SetStyle(int value) {
  if (value == Font.Style())
    return;
  Font.SetStyle(static_cast<TFontStyles>(value));
  Changed();
}

// Size isn't compared because it follows from Height and PixelsPerInch, which are.
bool TControlFont::SameAs(const TFont &f) const {
  return f.Name() == Font.Name() && f.Height() == Font.Height() && f.Style() == Font.Style() &&
         f.Pitch() == Font.Pitch() && f.Charset() == Font.Charset() && f.Color() == Font.Color() &&
         f.PixelsPerInch() == Font.PixelsPerInch();
}

// Gives one report for the whole font instead of one per property. An equal font gives none, which
// also stops the passing down at controls that already match.
void TControlFont::AssignFont(const TFont &font) {
  if (SameAs(font))
    return;
  Font.Assign(font);
  Changed();
}

// ---- TCustomControl

TCustomControl::TCustomControl(TComponent *owner) : TComponent(owner) {
  // Edits made directly on the font object reach the control this way, without going through a
  // setter of the control.
  font_.OnChange = [this] { FontEdited(); };
}

TCustomControl::~TCustomControl() {
  // Called while the links are still whole, as in SetParent.
  ParentLinksChanged();
  // Children outlive their parent's list only as long as it takes to unlink them.
  for (auto &ref : children_)
    if (auto *c = ClassCast<TCustomControl>(ref->Get()))
      if (c->parent_.Get() == this)
        c->parent_ = nullptr;
  if (auto *p = ParentControl())
    p->RemoveChild(this);
}

// Also null when the parent is of another class, such as an inert component, so null here doesn't
// mean that parent_ is empty.
TCustomControl *TCustomControl::ParentControl() const {
  return ClassCast<TCustomControl>(parent_.Get());
}

void TCustomControl::AddChild(TComponent *child) {
  for (auto &ref : children_)
    if (ref->Get() == child)
      return;
  // Children keep the order in which their owner created them.
  auto at = children_.end();
  // Goes in before the first child of the same owner with a higher index: index 3 joining 2 and 5
  // lands between them. Without an owner there is no index to compare, and the child goes last.
  if (child->Owner())
    at = std::find_if(children_.begin(), children_.end(), [child](const auto &ref) {
      TComponent *c = ref->Get();
      return c && c->Owner() == child->Owner() && c->ComponentIndex() > child->ComponentIndex();
    });
  // Each reference has its own heap block, so its address holds while the vector shifts or is
  // sorted.
  children_.insert(at, std::make_unique<TComponentRef<TComponent>>(child));
  LayoutChanged();
}

void TCustomControl::RemoveChild(TComponent *child) {
  children_.erase(std::remove_if(children_.begin(), children_.end(),
                                 [child](const auto &ref) { return ref->Get() == child; }),
                  children_.end());
  LayoutChanged();
}

// Returns a copy, so NotifyChildrenColor and NotifyChildrenFont can walk it even if a child's
// handlers change children_.
std::vector<TComponent *> TCustomControl::Controls() const {
  TChildList children = ChildList();
  return std::vector<TComponent *>(children.begin(), children.end());
}

// Null references are passed over, so callers needn't test for them.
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
  // Must come before parent_ changes, since ParentControl reads parent_ to find the list to leave.
  if (auto *old = ParentControl())
    old->RemoveChild(this);
  parent_ = parent;
  if (auto *p = ParentControl())
    p->AddChild(this);
  else if (auto *inert = ClassCast<TInertComponent>(parent))
    inert->AddChild(this);
  // Flags set while there was no parent take effect here; a parent that isn't a control has no
  // colour or font to give.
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
      // AddChild ignores a child already listed, so this adds no duplicates.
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
  // Repeats the step from SetParent, so a control whose flags are still set when reading ends
  // takes the parent's values of that moment, not those from when the link was made.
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

// Reports nothing: neither this nor SetBounds calls LayoutChanged or Invalidate.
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
  LayoutChanged();
  Invalidate();
}

void TCustomControl::SetColor(TColor value) {
  // Setting the colour the control already has leaves parentColor_ as it was.
  if (color_ == value)
    return;
  color_ = value;
  // A colour set from outside ends the following of the parent. One brought by SetParentColor must
  // not, or the first change handed down would also be the last.
  if (!takingParentColor_)
    parentColor_ = false;
  ColorChanged();
  NotifyChildrenColor();
  Invalidate();
}

// The flag is kept even without a parent control, and SetParent applies it later.
void TCustomControl::SetParentColor(bool value) {
  parentColor_ = value;
  if (value)
    if (auto *p = ParentControl()) {
      takingParentColor_ = true;
      try {
        SetColor(p->Color());
      } catch (...) {
        // If this stayed set after an exception, later explicit colours would no longer clear
        // parentColor_.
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
        // A differing font is reported through OnChange, so FontEdited runs inside this call and
        // must find takingParentFont_ set.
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

// ---- published information

const TClassInfo &TControlFont::StaticClass() {
  // Idents and Stored qualify the property named just before them. Size can be read but isn't
  // stored, as Height already carries the same measure.
  static const TClassInfo info =
      TClassBuilder<TControlFont>("TFont")
          .Integer("Charset", &TControlFont::Charset, &TControlFont::SetCharset)
          .Integer("Color", &TControlFont::Color, &TControlFont::SetColor)
          .Idents(::ColorIdents())
          .Integer("Height", &TControlFont::Height, &TControlFont::SetHeight)
          .String("Name", &TControlFont::Name, &TControlFont::SetName)
          .Enum("Pitch", FontPitchInfo(), &TControlFont::Pitch, &TControlFont::SetPitch)
          .Integer("Size", &TControlFont::Size, &TControlFont::SetSize)
          .Stored(false)
          .Set("Style", FontStyleInfo(), &TControlFont::Style, &TControlFont::SetStyle)
          .Build();
  return info;
}

const TClassInfo &TControlPen::StaticClass() {
  // Default declares the value that needs no storing and sets nothing itself, so it has to match
  // what a new pen starts with.
  static const TClassInfo info =
      TClassBuilder<TControlPen>("TPen")
          .Integer("Color", &TControlPen::Color, &TControlPen::SetColor)
          .Idents(::ColorIdents())
          .Default(static_cast<int>(clBlack))
          .Enum("Mode", Controls::PenModeInfo(), &TControlPen::Mode, &TControlPen::SetMode)
          .Default(static_cast<int>(pmCopy))
          .Enum("Style", Controls::PenStyleInfo(), &TControlPen::Style, &TControlPen::SetStyle)
          .Default(static_cast<int>(psSolid))
          .Integer("Width", &TControlPen::Width, &TControlPen::SetWidth)
          .Default(1)
          .Build();
  return info;
}

const TClassInfo &TControlBrush::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TControlBrush>("TBrush")
          .Integer("Color", &TControlBrush::Color, &TControlBrush::SetColor)
          .Idents(::ColorIdents())
          .Default(static_cast<int>(clWhite))
          .Enum("Style", Controls::BrushStyleInfo(), &TControlBrush::Style,
                &TControlBrush::SetStyle)
          .Default(static_cast<int>(bsSolid))
          .Build();
  return info;
}

const TClassInfo &TCustomControl::StaticClass() {
  // Left, Top, Width and Height declare no default, unlike the other properties here.
  static const TClassInfo info =
      TClassBuilder<TCustomControl>("TCustomControl")
          .Boolean("AlignWithMargins", &TCustomControl::AlignWithMargins)
          .Default(false)
          .Integer("Left", &TCustomControl::Left, &TCustomControl::SetLeft)
          .Integer("Top", &TCustomControl::Top, &TCustomControl::SetTop)
          .Integer("Width", &TCustomControl::Width, &TCustomControl::SetWidth)
          .Integer("Height", &TCustomControl::Height, &TCustomControl::SetHeight)
          .Integer("Cursor", &TCustomControl::Cursor)
          .Default(0)
          .String("Hint", &TCustomControl::Hint)
          .Default(std::string())
          .Integer("HelpType", &TCustomControl::HelpType)
          .Default(0)
          .String("HelpKeyword", &TCustomControl::HelpKeyword)
          .Default(std::string())
          .Integer("HelpContext", &TCustomControl::HelpContext)
          .Default(0)
          .Build();
  return info;
}
