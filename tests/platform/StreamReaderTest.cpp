// Reading components from definition streams: properties, order, prefix flags,
// events, references across modules, errors and truncated or deep streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/streaming/ComponentReader.h"
#include "platform/streaming/FormText.h"
#include "platform/system/Streams.h"

namespace {

// Written by the Loaded and SetChildOrder overrides below, so its order is the order in which the
// reader made those calls. SetUp empties it before each test; a test that reads into several roots
// has to clear it itself between them.
std::vector<std::string> g_log;

// Two enumerations whose names repeat with other values.
enum TAlignA { taLeft, taRight, taCenter };
// The names stand in the order of the enumerators, because a name's position gives its value:
// "taLeft" is 0 here.
const TEnumInfo AlignAInfo("TAlignA", {"taLeft", "taRight", "taCenter"});
enum TAlignB { tbCenter, tbRight, tbLeft };
// The strings keep the ta prefix although the enumerators start with tb, so "taLeft" is 2 here and
// 0 in AlignAInfo. A lookup by name alone, without the property's own type, would mix up the two.
const TEnumInfo AlignBInfo("TAlignB", {"taCenter", "taRight", "taLeft"});
enum TStyleItem { fsBold, fsItalic, fsUnderline };
const TEnumInfo StyleInfo("TStyleItem", {"fsBold", "fsItalic", "fsUnderline"});
enum TDataType { ftUnknown, ftString, ftInteger };
const TEnumInfo DataTypeInfo("TDataType", {"ftUnknown", "ftString", "ftInteger"});
// A property given these names still takes plain numbers: clRed reads as 0xFF and 16777215 as
// 0xFFFFFF. A name not in the list, such as clNone, is an invalid property value.
const TIntIdentMap ColorIdents("TColor", {{0xFFFFFF, "clWhite"}, {0xFF, "clRed"}});

// A nested object held by value in its owner. The stream reaches its properties through dotted
// names such as Font.Color, so the reader fills the existing object and never has to create one.
class TTestFont : public TPersistent {
  VLX_CLASS(TTestFont, TPersistent)
public:
  std::string Name = "Arial";
  TSet<TStyleItem> Style;
  int Color = 0;
};

// Neither field is a property of its own. Both are filled together from the one binary property
// Data that StaticClass defines.
class TTestPicture : public TPersistent {
  VLX_CLASS(TTestPicture, TPersistent)
public:
  std::string GraphicClass;
  std::string Data;
};

// The item type of TTestControl::Params. It has a nested object and a component reference so that
// both are also tested inside a collection, where the item can be freed before its reference is
// resolved.
class TTestParam : public TCollectionItem {
  VLX_CLASS(TTestParam, TCollectionItem)
public:
  explicit TTestParam(TCollection *c) : TCollectionItem(c) {}
  std::string Name;
  TDataType DataType = ftUnknown;
  Variant Value;
  TTestFont Font;
  // Resolved after the item has been read, since the component it names may come later in the
  // stream. CollectionReadTwiceDropsPendingReferences depends on this.
  TComponentRef<TComponent> Link;
};

class TTestControl;

// The root form: publishes one method that events may name.
class TTestForm : public TComponent {
  VLX_CLASS(TTestForm, TComponent)
public:
  explicit TTestForm(TComponent *owner) : TComponent(owner) {}
  void Loaded() override {
    TComponent::Loaded();
    // Logged under the name taken from the stream, so "loaded Form1" also shows that the name was
    // set before this call.
    g_log.push_back("loaded " + Name());
  }
  // Raised by the published FormClick, which lets a test see that an event bound by name really
  // reaches this form.
  int clicks = 0;
};

// Has a property of nearly every kind and notes what it could see at three moments: in its
// constructor, in the Width setter and in Loaded. The tests compare these notes with the order
// that the reader has to keep.
class TTestControl : public TComponent {
  VLX_CLASS(TTestControl, TComponent)
public:
  explicit TTestControl(TComponent *owner)
      : TComponent(owner), Params(TTestParam::StaticClass(), this) {
    // Taken in the constructor body, when only the base class and the members exist, so it is true
    // only if the loading state was set before or during the base constructor. Setting it after
    // creation would be too late.
    loadingAtCreation = ComponentState.Contains(csLoading);
    // A component the constructor makes in turn is not being read.
    TComponent helper(nullptr);
    // Expected false: the loading state is meant for the one component the reader is creating, not
    // for others constructed meanwhile.
    helperLoadingAtCreation = helper.ComponentState.Contains(csLoading);
  }
  // Only a parent that is itself a TTestControl collects the name. With the root form or an inert
  // component as parent the cast gives null, and just Parent is set.
  void SetParentComponent(TComponent *parent) override {
    Parent = parent;
    if (auto *p = dynamic_cast<TTestControl *>(parent))
      p->children.push_back(Name());
  }
  TComponent *GetParentComponent() const override { return Parent.Get(); }
  bool HasParent() const override { return true; }
  // Records the call without reordering anything. It comes for a child with a position in
  // brackets: "object Inner: TTestControl [1]" logs "order Inner 1", while a child without one
  // logs nothing.
  void SetChildOrder(TComponent *child, int order) override {
    g_log.push_back("order " + child->Name() + " " + std::to_string(order));
  }
  void Loaded() override {
    // References are resolved before any Loaded.
    g_log.push_back("loaded " + Name() + (Buddy ? " buddy " + Buddy->Name() : ""));
    TComponent::Loaded();
  }
  int Width() const { return width_; }
  // Stores the surroundings before the value, so a test can tell whether the reader attached the
  // parent first. If properties were applied before the parent was set, parentAtWidth would stay
  // null.
  void SetWidth(int w) {
    // A setter that needs its parent, as a control's geometry does.
    parentAtWidth = Parent.Get();
    loadingAtWidth = ComponentState.Contains(csLoading);
    width_ = w;
  }

  TComponentRef<TComponent> Parent;
  std::vector<std::string> children;
  TComponent *parentAtWidth = nullptr;
  bool loadingAtWidth = false;
  bool loadingAtCreation = false;
  bool helperLoadingAtCreation = false;
  int64_t Big = 0;
  double Ratio = 0;
  std::string Caption;
  bool Visible = true;
  TAlignA AlignA = taLeft;
  TAlignB AlignB = tbCenter;
  int Color = 0;
  Variant Value;
  std::vector<std::string> Lines;
  TTestFont Font;
  TTestPicture Picture;
  TCollection Params;
  TComponentRef<TTestControl> Buddy;
  TComponentRef<TComponent> Connection;
  TNotifyEvent OnClick;
  // The second argument is a reference, so a handler can change the caller's variable. Handlers
  // taking TEventArgs reach it through the pointer in args[1].
  TEvent<void(TObject *, int &)> OnCount;

private:
  // Private, so outside code has to go through SetWidth and the reader cannot store a width
  // without the setter's notes being taken.
  int width_ = 0;
};

// A child that is not a control: it takes the enclosing object as its DataSet. It does not
// override Loaded, which is why it leaves no entry in g_log.
class TTestField : public TComponent {
  VLX_CLASS(TTestField, TComponent)
public:
  explicit TTestField(TComponent *owner) : TComponent(owner) {}
  void SetParentComponent(TComponent *parent) override { DataSet = parent; }
  TComponentRef<TComponent> DataSet;
  std::string FieldName;
};

} // namespace

const TClassInfo &TTestFont::StaticClass() {
  // Built on the first call and kept for the rest of the program, so every caller gets a reference
  // to the same object. Idents applies to the property declared just before it, here Color.
  static const TClassInfo info = TClassBuilder<TTestFont>("TTestFont")
                                     .String("Name", &TTestFont::Name)
                                     .Set("Style", StyleInfo, &TTestFont::Style)
                                     .Integer("Color", &TTestFont::Color)
                                     .Idents(ColorIdents)
                                     .Build();
  return info;
}

const TClassInfo &TTestPicture::StaticClass() {
  // The picture's stored form: the graphic's class name as a short string, then its data.
  static const TClassInfo info =
      TClassBuilder<TTestPicture>("TTestPicture")
          .Defined("Data",
                   [](TTestPicture &p, const TFormValue &v) {
                     // Emptiness is tested first because the next test reads byte 0. The cast to
                     // unsigned keeps lengths of 128 and more from turning negative. The length
                     // byte plus the name must fit: with a length of 7 at least 8 bytes are
                     // needed.
                     if (v.Kind != vaBinary || v.Bytes.empty() ||
                         static_cast<unsigned char>(v.Bytes[0]) + 1u > v.Bytes.size())
                       throw EReadError("Invalid property value");
                     size_t n = static_cast<unsigned char>(v.Bytes[0]);
                     p.GraphicClass = v.Bytes.substr(1, n);
                     // What follows the name, possibly nothing: when the name ends the bytes, 1 +
                     // n equals the size and substr gives an empty string. In
                     // PropertiesOfEveryKind 11 bytes with length 7 leave a name of 7 and 3 bytes
                     // of data.
                     p.Data = v.Bytes.substr(1 + n);
                   })
          .Build();
  return info;
}

const TClassInfo &TTestParam::StaticClass() {
  // Link and Font are declared in the same way as on a component, so the reader treats an item's
  // properties like those of a control.
  static const TClassInfo info = TClassBuilder<TTestParam>("TTestParam")
                                     .String("Name", &TTestParam::Name)
                                     .Enum("DataType", DataTypeInfo, &TTestParam::DataType)
                                     .VariantProp("Value", &TTestParam::Value)
                                     .Object<TTestFont>("Font", &TTestParam::Font)
                                     .Component("Link", &TTestParam::Link)
                                     .Build();
  return info;
}

const TClassInfo &TTestForm::StaticClass() {
  // FormClick is the name that a stream writes as an event's value. The arguments are ignored, so
  // it fits events of different signatures.
  static const TClassInfo info =
      TClassBuilder<TTestForm>("TTestForm")
          .Method("FormClick", [](TTestForm &f, TEventArgs &) { ++f.clicks; })
          .Build();
  return info;
}

const TClassInfo &TTestControl::StaticClass() {
  // Width alone goes through a getter and a setter; the other values are stored straight into
  // their fields. Left, Top and Tag are missing here because they belong to the base component,
  // where a test finds them as DesignLeft, DesignTop and Tag.
  static const TClassInfo info =
      TClassBuilder<TTestControl>("TTestControl")
          .Integer("Width", &TTestControl::Width, &TTestControl::SetWidth)
          .Int64("Big", &TTestControl::Big)
          .Float("Ratio", &TTestControl::Ratio)
          .String("Caption", &TTestControl::Caption)
          .Boolean("Visible", &TTestControl::Visible)
          .Enum("AlignA", AlignAInfo, &TTestControl::AlignA)
          .Enum("AlignB", AlignBInfo, &TTestControl::AlignB)
          .Integer("Color", &TTestControl::Color)
          .Idents(ColorIdents)
          .VariantProp("Value", &TTestControl::Value)
          .Strings("Lines", &TTestControl::Lines)
          .Object<TTestFont>("Font", &TTestControl::Font)
          .Object<TTestPicture>("Picture", &TTestControl::Picture)
          .Object<TCollection>("Params", &TTestControl::Params)
          .Component("Buddy", &TTestControl::Buddy)
          .Component("Connection", &TTestControl::Connection)
          .Event("OnClick", "TNotifyEvent", &TTestControl::OnClick)
          .Event("OnCount", "TCountEvent", &TTestControl::OnCount)
          .Build();
  return info;
}

const TClassInfo &TTestField::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TTestField>("TTestField").String("FieldName", &TTestField::FieldName).Build();
  return info;
}

namespace {

// Each test gets an empty log and a fresh, unnamed root form, fills the root from text written in
// the test, and then looks at the components the root owns.
class StreamReader : public ::testing::Test {
protected:
  // Runs before every test while the registrations last for the whole process, so registering the
  // same class again has to be accepted. Fonts, pictures and collection items are not registered,
  // as no stream object names them as its class.
  void SetUp() override {
    Classes::RegisterClass(TTestForm::StaticClass());
    Classes::RegisterClass(TTestControl::StaticClass());
    Classes::RegisterClass(TTestField::StaticClass());
    ComponentReader::RegisterInertClass("TChartInert");
    g_log.clear();
    root.reset(new TTestForm(nullptr));
  }

  // Goes through the text parser and the binary writer, so a test reads real stream bytes, with
  // the resource header that ReadComponentRes expects.
  static std::string Binary(const std::string &text) {
    return FormData::WriteResource(FormText::Parse(text));
  }

  // An exception from the reader passes through to the test, and whatever was read until then
  // stays in root. Without a hook, event names can be found only among the root's published
  // methods.
  void Read(const std::string &text, TReader::TFindMethodEvent hook = nullptr) {
    std::string bytes = Binary(text);
    TBytesStream stream(bytes);
    ComponentReader::ReadComponentRes(stream, root.get(), std::move(hook));
  }

  // The message of the read error that text raises.
  std::string ErrorOf(const std::string &text) {
    // Catches the common base, so the message is kept but the class of the error is lost. Tests
    // that care about the class use EXPECT_THROW on Read instead.
    try {
      Read(text);
    } catch (const Exception &e) {
      return e.Message;
    }
    return "no error";
  }

  // Null means either that no component has this name or that it is not a T, so a null result
  // alone does not prove that the name is free.
  template <class T = TTestControl> T *Find(const char *name) {
    return dynamic_cast<T *>(root->FindComponent(name));
  }

  // Resetting it frees the old form together with the components it owns. Pointers got from Find
  // are dangling after that.
  TOwned<TTestForm> root;
};

TEST_F(StreamReader, PropertiesOfEveryKind) {
  // The form's own entries, such as PixelsPerInch and Font.Name, are not declared by TTestForm and
  // still must not stop the reading. An arbitrary unknown name on the root does, as the Bogus case
  // in Errors shows.
  Read(R"(object Form1: TSomeOtherName
  PixelsPerInch = 96
  TextHeight = 13
  ClientHeight = 480
  Font.Name = 'Tahoma'
  OldCreateOrder = False
  object Label1: TTestControl
    Left = 10
    Width = 120
    Tag = 5
    Big = 5000000000
    Ratio = 2
    Caption = 'Pre'#231'o'#8364
    Visible = False
    AlignA = taRight
    AlignB = taRight
    Color = clRed
    Value = 'v'
    Lines.Strings = (
      'select *'
      'from t')
    Font.Name = 'Courier New'
    Font.Style = [fsBold, fsUnderline]
    Font.Color = 16777215
    Picture.Data = {
      07544269746D6170010203}
    Params = <
      item
        DataType = ftInteger
        Name = 'code'
        Value = 7
      end
      item [1]
        Name = 'when'
        Value = 45000.5d
        Font.Name = 'Arial'
      end>
  end
  object Query1: TTestControl
    Left = 300
    Top = 12
    Ratio = 1.5
  end
end
)");
  EXPECT_EQ(root->Name(), "Form1"); // the stored class name is not compared
  auto *l = Find("Label1");
  ASSERT_NE(l, nullptr);
  // Left has no property in TTestControl's class information; the base component keeps it as a
  // design position.
  EXPECT_EQ(l->DesignLeft, 10);
  EXPECT_EQ(l->Width(), 120);
  EXPECT_EQ(l->Tag, 5);
  // Beyond the 32-bit range, so it checks that the value is not narrowed on the way. The same
  // number given to Width is an error.
  EXPECT_EQ(l->Big, 5000000000);
  EXPECT_EQ(l->Ratio, 2.0); // an integer read into a float property
  // Characters end up as single bytes of the Windows-1252 code page: #231 is E7, and #8364, the
  // euro sign, becomes 80.
  EXPECT_EQ(l->Caption, "Pre\xE7o\x80");
  EXPECT_FALSE(l->Visible);
  EXPECT_EQ(l->AlignA, taRight);
  EXPECT_EQ(l->AlignB, tbRight); // the same name, its own type's value
  EXPECT_EQ(l->Color, 0xFF);
  EXPECT_EQ(l->Value, Variant("v"));
  EXPECT_EQ(l->Lines, (std::vector<std::string>{"select *", "from t"}));
  EXPECT_EQ(l->Font.Name, "Courier New");
  EXPECT_EQ(l->Font.Style, (TSet<TStyleItem>{fsBold, fsUnderline}));
  // Written as a number in the stream, while the control's Color above was written as clRed; the
  // properties take both forms.
  EXPECT_EQ(l->Font.Color, 0xFFFFFF);
  // The first byte of the data, 07, is the length of this name. The three bytes after the name are
  // the picture's data.
  EXPECT_EQ(l->Picture.GraphicClass, "TBitmap");
  EXPECT_EQ(l->Picture.Data, "\x01\x02\x03");
  // The second item is written as "item [1]"; the index in brackets adds no extra item.
  ASSERT_EQ(l->Params.Count(), 2);
  auto *p0 = static_cast<TTestParam *>(l->Params.Items(0));
  auto *p1 = static_cast<TTestParam *>(l->Params.Items(1));
  EXPECT_EQ(p0->DataType, ftInteger);
  EXPECT_EQ(p0->Name, "code");
  EXPECT_EQ(p0->Value, Variant(7));
  // The d at the end of 45000.5d marks a date, so the variant must not arrive as a plain
  // floating-point number with the same value.
  EXPECT_EQ(p1->Value.Type(), varDate);
  EXPECT_EQ(p1->Font.Name, "Arial");
  auto *q = Find("Query1");
  EXPECT_EQ(q->DesignLeft, 300);
  EXPECT_EQ(q->DesignTop, 12);
  EXPECT_EQ(q->Ratio, 1.5);
}

TEST_F(StreamReader, OrderOfReading) {
  // Panel refers forward to Later and Later back to Panel, so no order of creation could satisfy
  // both references at once. Inner has an explicit position, Field1 has none.
  Read(R"(object Form1: TTestForm
  object Panel: TTestControl
    Buddy = Later
    object Inner: TTestControl [1]
      Width = 10
    end
    object Field1: TTestField
      FieldName = 'ID'
    end
  end
  object Later: TTestControl
    Buddy = Panel
  end
end
)");
  auto *panel = Find("Panel");
  auto *inner = Find("Inner");
  auto *field = Find<TTestField>("Field1");
  // Stops the test here if one is missing, since the lines below dereference all three.
  ASSERT_TRUE(panel && inner && field);
  // Everything is owned by the root; parents are the enclosing objects.
  EXPECT_EQ(inner->Owner(), root.get());
  // The root is both owner and parent of Panel, while Inner has the root as owner and Panel as
  // parent. The two relations must not be confused.
  EXPECT_EQ(panel->Parent.Get(), root.get());
  EXPECT_EQ(inner->Parent.Get(), panel);
  EXPECT_EQ(field->DataSet.Get(), panel);
  // The setter saw its parent and the loading state; the constructor of what
  // the reader creates already sees the loading state, one it makes does not.
  EXPECT_EQ(inner->parentAtWidth, panel);
  EXPECT_TRUE(inner->loadingAtWidth);
  EXPECT_TRUE(inner->loadingAtCreation);
  EXPECT_FALSE(inner->helperLoadingAtCreation);
  // Created directly after a finished reading, so it shows that the loading state given to new
  // components does not outlast the reading.
  TTestControl made(nullptr);
  EXPECT_FALSE(made.loadingAtCreation);
  // A reference to a component read later.
  EXPECT_EQ(panel->Buddy.Get(), Find("Later"));
  // The position is applied while reading, before any Loaded. The Loaded calls then follow the
  // order of creation, root first: Form1, Panel, Inner, Later. Field1 was read too, but its class
  // logs nothing.
  EXPECT_EQ(g_log,
            (std::vector<std::string>{"order Inner 1", "loaded Form1", "loaded Panel buddy Later",
                                      "loaded Inner", "loaded Later buddy Panel"}));
  // Looks at the states directly, which also covers Field1, absent from the log.
  for (int i = 0; i < root->ComponentCount(); ++i)
    EXPECT_FALSE(root->Components(i)->ComponentState.Contains(csLoading));
  EXPECT_FALSE(root->ComponentState.Contains(csLoading));
}

TEST_F(StreamReader, PrefixFlags) {
  // Owned by the root, so it needs no delete here. It must carry its name before the reading,
  // because "inherited" looks up an existing component by name instead of creating one.
  auto *existing = new TTestControl(root.get());
  existing->SetName("Inh");
  Read(R"(object Form1: TTestForm
  inherited Inh: TTestControl
    Caption = 'changed'
  end
  inline Frame1: TTestControl
    object InFrame: TTestControl
    end
  end
end
)");
  EXPECT_EQ(existing->Caption, "changed");
  // Inh and Frame1. A third would mean that the inherited entry had created a second component, or
  // that InFrame had gone to the root.
  EXPECT_EQ(root->ComponentCount(), 2);
  auto *frame = Find("Frame1");
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->ComponentState.Contains(csInline));
  // Components inside an inline one belong to it.
  ASSERT_EQ(frame->ComponentCount(), 1);
  EXPECT_EQ(frame->Components(0)->Name(), "InFrame");
  // Nothing called Nope exists in the root, so there is no component to continue with, and none is
  // created in its place.
  EXPECT_EQ(ErrorOf("object F: TTestForm\n  inherited Nope: TTestControl\n  end\nend\n"),
            "Ancestor for 'Nope' not found");
}

TEST_F(StreamReader, EventsBindToRootMethodsThenTheHook) {
  // Holds what the hook was asked, to check not only the outcome but also which names reach it.
  std::vector<std::string> asked;
  Read(R"(object Form1: TTestForm
  object B: TTestControl
    OnClick = FormClick
    OnCount = ScriptCount
  end
end
)",
       [&](TComponent *r, const std::string &name, const TPropInfo &event) -> TMethodCode {
         // The hook is given the root being read, not the component whose event is bound.
         EXPECT_EQ(r, root.get());
         asked.push_back(name + " " + event.MethodType);
         if (name != "ScriptCount")
           return nullptr;
         // Adds 10 to the integer that the event passes by reference, so a caller's 1 becomes 11.
         // Index 0 is the sender.
         return [](TEventArgs &args) { *static_cast<int *>(args[1].Ptr) += 10; };
       });
  auto *b = Find("B");
  // FormClick is missing from the list because the root publishes it, and a method found there is
  // never offered to the hook.
  EXPECT_EQ(asked, std::vector<std::string>{"ScriptCount TCountEvent"});
  EXPECT_EQ(b->OnClick.MethodName, "FormClick");
  b->OnClick(b);
  EXPECT_EQ(root->clicks, 1);
  int n = 1;
  b->OnCount(b, n);
  EXPECT_EQ(n, 11);
}

TEST_F(StreamReader, ReferencesAcrossModules) {
  TOwned<TComponent> dados(new TComponent(nullptr));
  dados->SetName("FormDados");
  // Owned by the module, so freeing dados frees this one too. The pointer may be compared only
  // until then.
  auto *conn = new TComponent(dados.get());
  conn->SetName("VConnection");
  // From here on the part of a reference before the dot can be looked up. Without this the same
  // text raises "Invalid property value", as in the unknown module case of Errors.
  ComponentReader::AddModule(dados.get());
  Read(R"(object Form1: TTestForm
  object Q: TTestControl
    Connection = FormDados.VConnection
  end
end
)");
  EXPECT_EQ(Find("Q")->Connection.Get(), conn);
  // Found although the case differs; module names are compared without regard to case.
  EXPECT_EQ(ComponentReader::FindModule("formdados"), dados.get());
  dados.reset(); // a freed module leaves the table and clears references to its components
  EXPECT_EQ(ComponentReader::FindModule("FormDados"), nullptr);
  EXPECT_EQ(Find("Q")->Connection.Get(), nullptr);
}

// The message names the part of a dotted path that failed: Font.Size complains about Size, as Font
// exists, but Caption.Name complains about Caption, as a string has no properties. Component names
// clash without regard to case, so x after X is a duplicate, reported in the spelling of the
// second.
TEST_F(StreamReader, Errors) {
  struct Case {
    const char *what;
    const char *text;
    const char *message;
  } cases[] = {
      {"unregistered class", "object F: TTestForm\n  object X: TNoSuchClass\n  end\nend\n",
       "Class TNoSuchClass not found"},
      {"not a component class", "object F: TTestForm\n  object X: TPersistent\n  end\nend\n",
       "Class TPersistent not found"},
      {"unknown property",
       "object F: TTestForm\n  object X: TTestControl\n    Nope = 1\n  end\nend\n",
       "Property Nope does not exist"},
      {"unknown sub-property",
       "object F: TTestForm\n  object X: TTestControl\n    Font.Size = 1\n  end\nend\n",
       "Property Size does not exist"},
      {"dotted through a non-object",
       "object F: TTestForm\n  object X: TTestControl\n    Caption.Name = 1\n  end\nend\n",
       "Property Caption does not exist"},
      {"string list sub-property",
       "object F: TTestForm\n  object X: TTestControl\n    Lines.Text = 'a'\n  end\nend\n",
       "Property Text does not exist"},
      {"unknown root property", "object F: TTestForm\n  Bogus = 1\nend\n",
       "Property Bogus does not exist"},
      {"duplicate name",
       "object F: TTestForm\n  object X: TTestControl\n  end\n  object x: TTestControl\n  "
       "end\nend\n",
       "A component named x already exists"},
      {"unknown event method",
       "object F: TTestForm\n  object X: TTestControl\n    OnClick = Missing\n  end\nend\n",
       "Invalid property value"},
      {"unknown component",
       "object F: TTestForm\n  object X: TTestControl\n    Buddy = Nobody\n  end\nend\n",
       "Invalid property value"},
      {"unknown module",
       "object F: TTestForm\n  object X: TTestControl\n    Connection = NoModule.C\n  end\nend\n",
       "Invalid property value"},
      {"reference of the wrong class",
       "object F: TTestForm\n  object X: TTestControl\n    Buddy = Fld\n  end\n  object Fld: "
       "TTestField\n  end\nend\n",
       "Invalid property value"},
      {"unknown enumeration name",
       "object F: TTestForm\n  object X: TTestControl\n    AlignA = alNone\n  end\nend\n",
       "Invalid property value"},
      {"unknown set element",
       "object F: TTestForm\n  object X: TTestControl\n    Font.Style = [taLeft]\n  end\nend\n",
       "Invalid property value"},
      {"string into an integer",
       "object F: TTestForm\n  object X: TTestControl\n    Width = 'wide'\n  end\nend\n",
       "Invalid property value"},
      {"integer too big",
       "object F: TTestForm\n  object X: TTestControl\n    Width = 5000000000\n  end\nend\n",
       "Invalid property value"},
      {"unknown colour",
       "object F: TTestForm\n  object X: TTestControl\n    Color = clNone\n  end\nend\n",
       "Invalid property value"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Components read completely before an error stay in the root. Many cases use the name X, so a
    // shared root could report a name clash instead of the error under test.
    root.reset(new TTestForm(nullptr));
    EXPECT_EQ(ErrorOf(c.text), c.message);
  }
  // Unnamed components are no clash.
  root.reset(new TTestForm(nullptr));
  EXPECT_EQ(
      ErrorOf(
          "object F: TTestForm\n  object TTestControl\n  end\n  object TTestControl\n  end\nend\n"),
      "no error");
}

TEST_F(StreamReader, ErrorClassesAndHeader) {
  std::string good = Binary("object F: TTestForm\nend\n");
  std::string bad = good;
  // Damages the resource header in front of the definition, which is a different class of error
  // from a damaged definition.
  bad[0] = 'X';
  TBytesStream s1(bad);
  EXPECT_THROW(ComponentReader::ReadComponentRes(s1, root.get()), EInvalidImage);
  bad = good;
  // Leaves the resource header whole and breaks the signature behind it, so the failure comes from
  // the definition reader.
  bad[bad.find("TPF0")] = 'X';
  TBytesStream s2(bad);
  try {
    ComponentReader::ReadComponentRes(s2, root.get());
    FAIL();
  } catch (const EReadError &e) {
    EXPECT_EQ(e.Message, "Invalid stream format");
  }
  EXPECT_THROW(Read("object F: TTestForm\n  object X: TNoSuch\n  end\nend\n"), EClassNotFound);
  // The failed reading above used this root, so it is replaced before the next one.
  root.reset(new TTestForm(nullptr));
  EXPECT_THROW(Read("object F: TTestForm\n  object X: TTestControl\n  end\n  object X: "
                    "TTestControl\n  end\nend\n"),
               EComponentError);
}

TEST_F(StreamReader, WhatWasReadBeforeAnErrorStays) {
  EXPECT_EQ(ErrorOf(R"(object Form1: TTestForm
  object First: TTestControl
    Caption = 'kept'
  end
  object Broken: TTestControl
    Caption = 'gone'
    Nope = 1
  end
  object Never: TTestControl
  end
end
)"),
            "Property Nope does not exist");
  // Only First counts: Broken was under way when the error came, and Never was not reached.
  ASSERT_EQ(root->ComponentCount(), 1);
  EXPECT_EQ(Find("First")->Caption, "kept");
  EXPECT_EQ(Find("Broken"), nullptr);                             // the one being read is freed
  EXPECT_TRUE(Find("First")->ComponentState.Contains(csLoading)); // no Loaded after a failure
  EXPECT_TRUE(g_log.empty());
}

// A reading stopped by an unknown class tells what it was inside, and may be
// finished: references among what was read resolve, then Loaded runs.
TEST_F(StreamReader, StoppedReadingTellsWhereAndCanBeFinished) {
  struct Case {
    const char *tail; // components after First
    std::vector<std::string> inside;
    const char *finishError; // "" when finishing succeeds
  } cases[] = {
      {"  object Stop: TNoSuch\n  end\n", {}, ""},
      {"  object Outer: TTestControl\n    object Inner: TTestControl\n      object Stop: TNoSuch\n"
       "      end\n    end\n  end\n",
       {"TTestControl Outer", "TTestControl Inner"},
       ""},
      {"  object Stop: TNoSuch\n  end\n  object Later: TTestControl\n  end\n", {}, ""},
  };
  for (const Case &c : cases) {
    // Each tail is tried with a reference to something already read and with one to Later. Later
    // stands after the stop in the third tail and nowhere in the other two, so it never exists
    // when the reading is finished.
    for (bool referenceLater : {false, true}) {
      SCOPED_TRACE(std::string(c.tail) + (referenceLater ? " (reference after the stop)" : ""));
      root.reset(new TTestForm(nullptr));
      // SetUp cleared the log only once; this loop reads several times and checks that the log is
      // empty after each stop.
      g_log.clear();
      std::string text = std::string("object Form1: TTestForm\n  object First: TTestControl\n") +
                         "    Buddy = " + (referenceLater ? "Later" : "Second") + "\n  end\n" +
                         "  object Second: TTestControl\n  end\n" + c.tail + "end\n";
      std::string bytes = Binary(text);
      // A TReader is used directly because its state after the failure is what matters here, and
      // ReadComponentRes does not hand its reader out. It is given only a pointer and a size, so
      // bytes is kept until the reader is finished with.
      TReader reader(bytes.data(), bytes.size());
      EXPECT_THROW(reader.ReadRootComponent(root.get()), EClassNotFound);
      ASSERT_TRUE(reader.Stopped());
      std::vector<std::string> inside;
      // The list runs from the outermost object inwards. It leaves out the root and objects
      // already complete, such as First, so a stop directly under the root gives an empty list.
      for (const auto &e : reader.StoppedInside())
        inside.push_back(e.Class->Name() + " " + e.Name);
      EXPECT_EQ(inside, c.inside);
      EXPECT_EQ(Find("Outer"), nullptr); // what was being read is freed
      EXPECT_TRUE(g_log.empty());
      if (referenceLater) {
        try {
          reader.FinishReading();
          ADD_FAILURE() << "finished";
        } catch (const EReadError &e) {
          EXPECT_EQ(e.Message, "Invalid property value");
        }
        continue;
      }
      // Makes up for the two steps that the exception skipped. The order matters, since Loaded may
      // use references: First must point to Second before the first log entry is written.
      reader.FinishReading();
      EXPECT_EQ(Find("First")->Buddy.Get(), Find("Second"));
      EXPECT_FALSE(Find("Second")->ComponentState.Contains(csLoading));
      EXPECT_EQ(g_log.front(), "loaded Form1");
    }
  }
  // A bad header stops nothing that could be finished.
  std::string bad = Binary("object F: TTestForm\nend\n");
  bad[bad.find("TPF0")] = 'X';
  TReader reader(bad.data(), bad.size());
  EXPECT_THROW(reader.ReadRootComponent(root.get()), EReadError);
  // The reading failed before any component was begun, so this must not look like a stop that
  // FinishReading could complete.
  EXPECT_FALSE(reader.Stopped());
}

TEST_F(StreamReader, InertClassesKeepEverything) {
  Read(R"(object Form1: TTestForm
  object Chart1: TChartInert
    Title.Text.Strings = (
      'Sales')
    Series = <
      item
        Color = clRed
      end>
    Data = {0102}
    Link = Somewhere.Unknown
    OnClick = NoSuchMethod
    object Inside: TTestControl
      Width = 3
    end
    object Deeper: TChartInert
      Any = 1.5
    end
  end
end
)");
  // The name is registered only as an inert class, so the reader creates a TInertComponent that
  // stores properties instead of checking them.
  auto *chart = Find<TInertComponent>("Chart1");
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->ClassName(), "TChartInert");
  EXPECT_TRUE(chart->ClassType().Inert());
  // Title.Text.Strings, Series, Data, Link and OnClick. The two nested objects are children and do
  // not count as properties.
  ASSERT_EQ(chart->Properties.size(), 5u);
  // A dotted name stays in one piece, as there is no nested object to follow it into.
  EXPECT_EQ(chart->Properties[0].Name, "Title.Text.Strings");
  // Found under "series" although the stream has "Series": the lookup ignores case.
  EXPECT_EQ(chart->Property("series")->Kind, vaCollection);
  EXPECT_EQ(chart->Property("Data")->Bytes, "\x01\x02");
  EXPECT_EQ(chart->Property("Link")->Bytes, "Somewhere.Unknown"); // kept as text
  EXPECT_EQ(chart->Property("OnClick")->Bytes, "NoSuchMethod");
  auto children = chart->Children();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0]->Name(), "Inside");
  // A real class inside an inert one is still read in the ordinary way, through its own properties
  // and setters.
  EXPECT_EQ(Find("Inside")->Width(), 3);
  EXPECT_EQ(Find("Inside")->Parent.Get(), chart);
  EXPECT_EQ(Find<TInertComponent>("Deeper")->Property("Any")->Float, 1.5);
  // Registering the inert class again answers the same class; a real class's name is refused.
  EXPECT_EQ(&ComponentReader::RegisterInertClass("TChartInert"), &chart->ClassType());
  EXPECT_THROW(ComponentReader::RegisterInertClass("TTestControl"), EFilerError);
}

TEST_F(StreamReader, RootTakesAFreeNameAmongModules) {
  TOwned<TComponent> other(new TComponent(nullptr));
  other->SetName("Form1");
  ComponentReader::AddModule(other.get());
  // The stream asks for a name that a module in the table already has, so the root gets the suffix
  // _1 instead of raising an error.
  Read("object Form1: TTestForm\nend\n");
  EXPECT_EQ(root->Name(), "Form1_1");
  ComponentReader::RemoveModule(other.get());
  // A sibling of the same owner keeps its name too.
  TOwned<TComponent> owner(new TComponent(nullptr));
  (new TComponent(owner.get()))->SetName("Form2");
  // Now the root has an owner, and the clash comes from a component beside it rather than from the
  // table of modules.
  root.reset(new TTestForm(owner.get()));
  Read("object Form2: TTestForm\nend\n");
  EXPECT_EQ(root->Name(), "Form2_1");
  // The form belongs to both the fixture and the local owner. It is freed while the owner still
  // lives; otherwise the owner would free it at the end of the test and the fixture's root would
  // free it again.
  root.reset();
}

// Every cut of a good definition raises a read error; none crashes or leaks.
TEST_F(StreamReader, TruncatedStreamsRaise) {
  std::string good = Binary(R"(object Form1: TTestForm
  object A: TTestControl
    Caption = 'x'
    Lines.Strings = (
      'l')
    Params = <
      item
        Name = 'p'
      end>
    Buddy = B
    object B: TTestControl [0]
      Ratio = 0.5
    end
  end
end
)");
  // Goes through every length from 0 to one byte short of the whole. Each round needs a new root,
  // because a cut reading leaves behind what it had completed.
  for (size_t n = 0; n < good.size(); ++n) {
    SCOPED_TRACE(n);
    root.reset(new TTestForm(nullptr));
    TBytesStream s(good.data(), static_cast<int64_t>(n));
    // The base class is expected because the kind of error depends on where the cut falls, in the
    // header or in the definition.
    EXPECT_THROW(ComponentReader::ReadComponentRes(s, root.get()), EFilerError);
  }
  root.reset(new TTestForm(nullptr));
  TBytesStream whole(good);
  // The complete bytes must be read without error, or the loop above would have proved nothing
  // about the cuts.
  EXPECT_NO_THROW(ComponentReader::ReadComponentRes(whole, root.get()));
}

TEST_F(StreamReader, NestingBeyondTheLimitRaises) {
  // Builds a chain with one child per level, where levels counts the objects below the root. The
  // class is inert so that the depth is the only thing that can fail.
  auto nested = [](int levels) {
    TFormObject root;
    root.ClassName = "TTestForm";
    TFormObject *at = &root;
    for (int i = 0; i < levels; ++i) {
      at->Children.emplace_back();
      // The pointer stays valid because each object gets a single child, so a list is never
      // extended after a pointer into it was taken.
      at = &at->Children.back();
      at->ClassName = "TChartInert";
    }
    return FormData::WriteResource(root);
  };
  // One chain exactly at the limit and one a single level deeper, to fix on which side of the
  // limit the error begins.
  std::string ok = nested(FormData::MaxDepth), deep = nested(FormData::MaxDepth + 1);
  TBytesStream s1(ok);
  EXPECT_NO_THROW(ComponentReader::ReadComponentRes(s1, root.get()));
  // Nested deep, yet all owned by the root, so its count equals the number of levels.
  EXPECT_EQ(root->ComponentCount(), FormData::MaxDepth);
  root.reset(new TTestForm(nullptr));
  TBytesStream s2(deep);
  EXPECT_THROW(ComponentReader::ReadComponentRes(s2, root.get()), EReadError);
}

TEST_F(StreamReader, CollectionReadTwiceDropsPendingReferences) {
  // The first collection's items go when the second is read; their pending
  // references must not be resolved into freed items.
  Read(R"(object Form1: TTestForm
  object A: TTestControl
    Params = <
      item
        Name = 'first'
        Link = B
      end>
    Params = <
      item
        Name = 'second'
        Link = A
      end>
  end
  object B: TTestControl
  end
end
)");
  // The second Params replaces the items of the first instead of adding to them.
  ASSERT_EQ(Find("A")->Params.Count(), 1);
  auto *item = static_cast<TTestParam *>(Find("A")->Params.Items(0));
  EXPECT_EQ(item->Name, "second");
  // The surviving item's reference must still resolve, so only those of the freed items may be
  // dropped. B comes after A in the stream, so the first item's reference was still pending when
  // that item was freed.
  EXPECT_EQ(item->Link.Get(), Find("A"));
}

} // namespace
