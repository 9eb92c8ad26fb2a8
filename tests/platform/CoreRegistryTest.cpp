// The class registry: ancestors registered with a class, class information and
// property access by kind.
#include <gtest/gtest.h>

#include "platform/core/Classes.h"

namespace {

// Declares a small family of classes with published properties and checks how they are registered,
// described and accessed by name. Each StaticClass builds its description once through
// TClassBuilder; the tests then reach the members through TPropInfo instead of touching them
// directly. TWidget derives from TBase, so inherited properties and ancestor registration are
// covered too. Registered classes stay in the shared registry after a test ends.
enum TAlign { taLeft, taRight, taCenter };
// Names stand in the order of the enum's values, so the position is the ordinal: taRight is 1 and
// the second name. Change both lists together.
const TEnumInfo AlignInfo("TAlign", {"taLeft", "taRight", "taCenter"});
enum TStyle { fsBold, fsItalic, fsUnderline };
const TEnumInfo StyleInfo("TStyle", {"fsBold", "fsItalic", "fsUnderline"});
// Gives names to single values of an integer property, with the value first and the name second.
const TIntIdentMap ColorIdents("TColor", {{0x000000, "clBlack"}, {0xFFFFFF, "clWhite"}});

// A persistent object that is not a component: it can be held as a property but cannot be created
// through CreateComponent. Its FaceName is published as "Name".
class TSubFont : public TPersistent {
  VLX_CLASS(TSubFont, TPersistent)
public:
  std::string FaceName = "Arial";
  void Assign(const TPersistent &source) override {
    if (auto *f = dynamic_cast<const TSubFont *>(&source)) {
      FaceName = f->FaceName;
      return;
    }
    TPersistent::Assign(source);
  }
};

class TBase : public TComponent {
  VLX_CLASS(TBase, TComponent)
public:
  explicit TBase(TComponent *owner) : TComponent(owner) {}
  int Width() const { return width_; }
  void SetWidth(int w) {
    width_ = w;
    ++widthWrites;
  }
  // Counts setter calls, so a test can tell a write through SetWidth from one that went straight
  // to the field.
  int widthWrites = 0;

private:
  // Must match the Default(65) given in StaticClass, which describes the same initial value.
  int width_ = 65;
};

// Carries members of many property kinds, so one object can serve the access tests.
class TWidget : public TBase {
  VLX_CLASS(TWidget, TBase)
public:
  explicit TWidget(TComponent *owner) : TBase(owner) {}
  int64_t Big = 0;
  double Ratio = 1.5;
  std::string Caption;
  bool Visible = true;
  TAlign Alignment = taLeft;
  TSet<TStyle> Style;
  // The same flags as Style, but held as plain bits in an integer; both are published with
  // StyleInfo.
  uint32_t RawStyle = 0;
  Variant Value;
  std::vector<std::string> Lines;
  TStringList SQL;
  TSubFont Font;
  // Typed to TBase, so a component of another class cannot be held.
  TComponentRef<TBase> Buddy;
  TNotifyEvent OnClick;
  int Color = 0;
  // Published without a setter as "Count", which makes that property read-only.
  int ReadOnlyCount() const { return 42; }
};

} // namespace

const TClassInfo &TSubFont::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TSubFont>("TSubFont").String("Name", &TSubFont::FaceName).Build();
  return info;
}

const TClassInfo &TBase::StaticClass() {
  // Default qualifies the property added just before it, here Width. Reads and writes go through
  // the getter and setter, not the private field.
  static const TClassInfo info = TClassBuilder<TBase>("TBase")
                                     .Integer("Width", &TBase::Width, &TBase::SetWidth)
                                     .Default(65)
                                     .Build();
  return info;
}

// The order of the chain matters: Default, StoredIf and Idents each apply to the property named
// just before them, so moving a line can attach them to another property. Caption, for example, is
// stored only while it is not empty. Method adds code that can be found by name and run on a given
// widget.
const TClassInfo &TWidget::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TWidget>("TWidget")
          .Int64("Big", &TWidget::Big)
          .Float("Ratio", &TWidget::Ratio)
          .String("Caption", &TWidget::Caption)
          .StoredIf([](const TWidget &w) { return !w.Caption.empty(); })
          .Boolean("Visible", &TWidget::Visible)
          .Default(true)
          .Enum("Alignment", AlignInfo, &TWidget::Alignment)
          .Default(0)
          .Set("Style", StyleInfo, &TWidget::Style)
          .Set("RawStyle", StyleInfo, &TWidget::RawStyle)
          .VariantProp("Value", &TWidget::Value)
          .Strings("Lines", &TWidget::Lines)
          .Strings("SQL", &TWidget::SQL)
          .Object<TSubFont>("Font", &TWidget::Font)
          .Component("Buddy", &TWidget::Buddy)
          .Event("OnClick", "TNotifyEvent", &TWidget::OnClick)
          .Integer("Color", &TWidget::Color)
          .Idents(ColorIdents)
          .Integer("Count", &TWidget::ReadOnlyCount)
          .Method("DoClick", [](TWidget &w, TEventArgs &) { w.Caption = "clicked"; })
          .Build();
  return info;
}

namespace {

TEST(CoreRegistry, RegisteringAClassRegistersItsAncestors) {
  Classes::RegisterClass(TWidget::StaticClass());
  Classes::RegisterClass(TWidget::StaticClass()); // repeats do nothing
  for (const char *name : {"TWidget", "twidget", "TBase", "TComponent", "TPersistent"})
    EXPECT_NE(Classes::GetClass(name), nullptr) << name;
  // Compares addresses: the registry hands back the very object that StaticClass returns, found
  // without regard to case.
  EXPECT_EQ(&Classes::FindClass("TBASE"), &TBase::StaticClass());
  // TSubFont is only the class of a property of TWidget, not an ancestor, so registering TWidget
  // does not bring it in.
  EXPECT_EQ(Classes::GetClass("TSubFont"), nullptr);
  try {
    // FindClass throws for an unknown name, where GetClass returns null.
    Classes::FindClass("TNothing");
    FAIL();
  } catch (const EClassNotFound &e) {
    EXPECT_EQ(e.Message, "Class TNothing not found");
  }
  // Another class of a taken name is refused.
  static const TClassInfo impostor("TWidget", &TComponent::StaticClass());
  // Registering the same info again is harmless, but a different info object under the name
  // TWidget must be rejected.
  EXPECT_THROW(Classes::RegisterClass(impostor), EFilerError);
}

TEST(CoreRegistry, ClassInformation) {
  const TClassInfo &w = TWidget::StaticClass();
  EXPECT_EQ(w.Name(), "TWidget");
  EXPECT_EQ(w.Parent(), &TBase::StaticClass());
  EXPECT_TRUE(w.InheritsFrom(TComponent::StaticClass()));
  EXPECT_TRUE(w.InheritsFrom("tbase"));
  EXPECT_FALSE(TBase::StaticClass().InheritsFrom(w));
  EXPECT_TRUE(w.IsComponent());
  EXPECT_FALSE(TSubFont::StaticClass().IsComponent());
  EXPECT_TRUE(w.CanCreateComponent());
  EXPECT_FALSE(TComponent::StaticClass().Inert());

  TOwned<TComponent> root(new TComponent(nullptr));
  // The class description stands in for the constructor call; the result belongs to root and is
  // freed with it.
  TComponent *made = w.CreateComponent(root.get());
  EXPECT_EQ(made->ClassName(), "TWidget");
  EXPECT_EQ(made->Owner(), root.get());
  EXPECT_THROW(TSubFont::StaticClass().CreateComponent(root.get()), EInvalidOperation);

  // Ancestors' properties come first; look-ups ignore case.
  std::vector<std::string> names;
  for (const TPropInfo *p : w.Properties())
    names.push_back(p->Name);
  // Stops the test before the fixed indexes below could run past the end of the list.
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], "Name");
  EXPECT_EQ(names[1], "Tag");
  EXPECT_EQ(names[2], "Width");
  // Both look-ups give the same pointer, so TWidget shares TBase's property record instead of
  // holding its own.
  EXPECT_EQ(w.FindProperty("width"), TBase::StaticClass().FindProperty("Width"));
  EXPECT_EQ(w.FindProperty("Nope"), nullptr);
  EXPECT_NE(w.FindMethod("doclick"), nullptr);
  EXPECT_EQ(w.FindMethod("Other"), nullptr);
}

TEST(CoreRegistry, PropertyAccessByKind) {
  TOwned<TComponent> root(new TComponent(nullptr));
  // The cast holds because TWidget's own description created the object.
  auto *w = static_cast<TWidget *>(TWidget::StaticClass().CreateComponent(root.get()));
  auto *other = new TBase(root.get());
  const TClassInfo &c = w->ClassType();
  // Looks up names in the widget's full class description, so inherited ones such as Width and Tag
  // work as well.
  auto prop = [&](const char *name) -> const TPropInfo & {
    const TPropInfo *p = c.FindProperty(name);
    EXPECT_NE(p, nullptr) << name;
    return *p;
  };

  // Ordinal kinds all travel as int64_t, whatever the member's type. Sets travel as bit masks:
  // bold is bit 0 and underline bit 2, so the value written to Style is 1 + 4 = 5.
  struct OrdCase {
    const char *name;
    TPropKind kind;
    int64_t before, write;
  } ords[] = {
      {"Width", pkInteger, 65, 100},
      {"Tag", pkInteger, 0, -3},
      {"Big", pkInt64, 0, int64_t(1) << 40},
      {"Visible", pkBoolean, 1, 0},
      {"Alignment", pkEnumeration, taLeft, taCenter},
      {"Style", pkSet, 0, (1 << fsBold) | (1 << fsUnderline)},
      {"RawStyle", pkSet, 0, 1 << fsItalic},
  };
  for (const auto &o : ords) {
    SCOPED_TRACE(o.name);
    const TPropInfo &p = prop(o.name);
    EXPECT_EQ(p.Kind, o.kind);
    EXPECT_TRUE(p.Readable());
    EXPECT_TRUE(p.Writable());
    // The initial value is checked before the write, so this also verifies how each member starts
    // out.
    EXPECT_EQ(p.GetOrd(*w), o.before);
    p.SetOrd(*w, o.write);
    EXPECT_EQ(p.GetOrd(*w), o.write);
  }
  EXPECT_EQ(w->widthWrites, 1); // the setter ran
  EXPECT_EQ(w->Alignment, taCenter);
  EXPECT_TRUE(w->Style.Contains(fsUnderline));
  EXPECT_FALSE(w->Visible);
  EXPECT_EQ(prop("Alignment").EnumType->Name(taRight), "taRight");
  EXPECT_EQ(prop("Style").EnumType->Value("FSITALIC"), fsItalic);
  EXPECT_EQ(prop("Style").EnumType->Value("taLeft"), -1); // names belong to their type

  prop("Ratio").SetFloat(*w, 0.25);
  EXPECT_EQ(w->Ratio, 0.25);
  prop("Caption").SetStr(*w, "Hello");
  EXPECT_EQ(prop("Caption").GetStr(*w), "Hello");
  prop("Value").SetVariant(*w, Variant("x"));
  EXPECT_EQ(w->Value, Variant("x"));
  prop("Lines").SetLines(*w, {"select 1", "from t"});
  EXPECT_EQ(prop("Lines").GetLines(*w).size(), 2u);
  w->SQL.Add("old");
  prop("SQL").SetLines(*w, {"select 1", "from t"}); // replaces the lines of a held string list
  EXPECT_EQ(w->SQL.Text(), "select 1\r\nfrom t\r\n");
  EXPECT_EQ(prop("SQL").GetLines(*w), (std::vector<std::string>{"select 1", "from t"}));
  // The property yields the address of the embedded font, not a copy, so changes made through it
  // reach the widget.
  EXPECT_EQ(prop("Font").GetObject(*w), &w->Font);
  EXPECT_EQ(prop("Font").ObjectClass(), &TSubFont::StaticClass());
  prop("Buddy").SetObject(*w, other);
  EXPECT_EQ(w->Buddy.Get(), other);
  prop("Buddy").SetObject(*w, root.get()); // not a TBase: cleared
  EXPECT_EQ(w->Buddy.Get(), nullptr);
  TEventBase *ev = prop("OnClick").GetEvent(*w);
  ASSERT_NE(ev, nullptr);
  EXPECT_EQ(prop("OnClick").MethodType, "TNotifyEvent");
  // Connects the event to the published method by name. The handler passes on its own copy of the
  // arguments, and the method then runs on w, which must outlive the binding.
  ev->Bind("DoClick", [&](TEventArgs &args) {
    TEventArgs copy = args;
    c.FindMethod("DoClick")->Code(*w, copy);
  });
  w->OnClick(w);
  EXPECT_EQ(w->Caption, "clicked");
  int64_t white;
  // The look-up ignores case, reports success by its result and delivers the value through the
  // second argument.
  EXPECT_TRUE(prop("Color").Idents->IdentToInt("CLWHITE", white));
  EXPECT_EQ(white, 0xFFFFFF);

  const TPropInfo &count = prop("Count");
  EXPECT_TRUE(count.Readable());
  EXPECT_FALSE(count.Writable());
  EXPECT_EQ(count.GetOrd(*w), 42);

  // Defaults and stored.
  EXPECT_EQ(prop("Width").Default, Variant(65));
  // A property declared without a default holds an empty Variant, which differs from a default of
  // zero.
  EXPECT_TRUE(prop("Ratio").Default.IsEmpty());
  EXPECT_FALSE(prop("Name").Stored(*w));
  // Caption is "clicked" after the event, so its StoredIf condition holds; clearing it below turns
  // the answer around.
  EXPECT_TRUE(prop("Caption").Stored(*w));
  w->Caption.clear();
  EXPECT_FALSE(prop("Caption").Stored(*w));
  EXPECT_TRUE(prop("Width").Stored(*w));
}

} // namespace
