// The class library's visual controls that report controls and inert
// controls build on: parent and children apart from ownership, bounds,
// alignment and anchors, visibility, colour and font with their parent flags.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/graphics/Graphics.h"

// The alignment and anchors of the platform's controls, as definitions store
// them for controls that are not report controls.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;

namespace Controls {

// The value names of TAlign and TAnchorKind as definitions store them.
const TEnumInfo &AlignInfo();
const TEnumInfo &AnchorKindInfo();
// The value names of the pen's and the brush's styles and of the pen's modes.
const TEnumInfo &PenStyleInfo();
const TEnumInfo &PenModeInfo();
const TEnumInfo &BrushStyleInfo();

// Stores a pen's or a brush's attribute and reports a change to its owner.
template <class V> void ChangeAttribute(V &field, V value, const std::function<void()> &onChange) {
  if (field == value)
    return;
  field = value;
  if (onChange)
    onChange();
}

} // namespace Controls

// A control's font as definitions stream it ("Font.Name", "Font.Height", ...);
// every change is reported to the control that owns it.
class TControlFont : public TPersistent {
  VLX_CLASS(TControlFont, TPersistent)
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

// A control's pen and brush as definitions stream them ("Pen.Width",
// "Brush.Color", ...), with the platform's defaults; every change is reported
// to the control that owns them.
class TControlPen : public TPersistent {
  VLX_CLASS(TControlPen, TPersistent)
public:
  TPen Pen;
  std::function<void()> OnChange;
  int Color() const { return Pen.Color; }
  void SetColor(int value) { Change(Pen.Color, static_cast<TColor>(value)); }
  int Mode() const { return Pen.Mode; }
  void SetMode(int value) { Change(Pen.Mode, static_cast<TPenMode>(value)); }
  int Style() const { return Pen.Style; }
  void SetStyle(int value) { Change(Pen.Style, static_cast<TPenStyle>(value)); }
  int Width() const { return Pen.Width; }
  void SetWidth(int value) { Change(Pen.Width, value); }
  void Assign(const TPersistent &source) override;

private:
  template <class V> void Change(V &field, V value) {
    Controls::ChangeAttribute(field, value, OnChange);
  }
};

class TControlBrush : public TPersistent {
  VLX_CLASS(TControlBrush, TPersistent)
public:
  TBrush Brush;
  std::function<void()> OnChange;
  int Color() const { return Brush.Color; }
  void SetColor(int value) { Change(Brush.Color, static_cast<TColor>(value)); }
  int Style() const { return Brush.Style; }
  void SetStyle(int value) { Change(Brush.Style, static_cast<TBrushStyle>(value)); }
  void Assign(const TPersistent &source) override;

private:
  template <class V> void Change(V &field, V value) {
    Controls::ChangeAttribute(field, value, OnChange);
  }
};

// A snapshot of a control's children, taken before a walk so that the walk
// may change the tree. Most controls have a handful of children, held here
// without allocating.
class TChildList {
public:
  void push_back(TComponent *child) {
    if (heap_.empty() && size_ < inline_.size()) {
      inline_[size_++] = child;
      return;
    }
    if (heap_.empty())
      heap_.assign(inline_.begin(), inline_.begin() + size_);
    heap_.push_back(child);
    ++size_;
  }
  TComponent *const *begin() const { return heap_.empty() ? inline_.data() : heap_.data(); }
  TComponent *const *end() const { return begin() + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  TComponent *front() const { return *begin(); }
  TComponent *operator[](size_t i) const { return begin()[i]; }

private:
  std::array<TComponent *, 8> inline_{};
  std::vector<TComponent *> heap_;
  size_t size_ = 0;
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
  TChildList ChildList() const;
  // False only when no child was ever added or all were taken away: a walk
  // of a leaf then need not list its children.
  bool MayHaveChildren() const { return !children_.empty(); }
  int ControlCount() const { return static_cast<int>(ChildList().size()); }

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
  TControlFont &FontObject() { return font_; }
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

  // Changes whenever the children or the visibility of any control may have
  // changed, and whenever a derived class reports a change of its alignment,
  // so that answers drawn from them may be kept until then.
  static uint64_t LayoutGeneration() { return layoutGeneration_ + ParentLinksGeneration(); }
  static void LayoutChanged() { ++layoutGeneration_; }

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
  TControlFont font_;
  bool parentFont_ = true;
  bool takingParentFont_ = false;
  bool takingParentColor_ = false;
  static inline uint64_t layoutGeneration_ = 0;
};
