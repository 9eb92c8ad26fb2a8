// Fuzzes the report definition reader: the checked binary form, and reading it
// into components of a few registered classes (with an inert one).
#include <cstddef>
#include <cstdint>

#include "platform/streaming/ComponentReader.h"

namespace {

// Feeds the same bytes to two readers of report definitions, one after the other. The first pass
// parses them into a plain object tree and checks that writing the tree is stable. The second
// builds live components from them, using a control class whose property table mixes scalars,
// lists, a collection, a component reference and an event. Each pass catches its own exceptions,
// so input refused by the first still reaches the second.
enum TFuzzKind { fkOne, fkTwo };
const TEnumInfo FuzzKindInfo("TFuzzKind", {"fkOne", "fkTwo"});

class TFuzzItem : public TCollectionItem {
  VLX_CLASS(TFuzzItem, TCollectionItem)
public:
  explicit TFuzzItem(TCollection *c) : TCollectionItem(c) {}
  std::string Name;
  Variant Value;
};

class TFuzzControl : public TComponent {
  VLX_CLASS(TFuzzControl, TComponent)
public:
  explicit TFuzzControl(TComponent *owner)
      : TComponent(owner), Items(TFuzzItem::StaticClass(), this) {}
  // Parent is set only here; it is not in the property table, whereas Buddy is.
  void SetParentComponent(TComponent *parent) override { Parent = parent; }
  int Width = 0;
  double Ratio = 0;
  std::string Caption;
  bool Visible = false;
  TFuzzKind Kind = fkOne;
  uint32_t Style = 0;
  std::vector<std::string> Lines;
  TCollection Items;
  TComponentRef<TComponent> Parent;
  TComponentRef<TFuzzControl> Buddy;
  TNotifyEvent OnClick;
};

} // namespace

const TClassInfo &TFuzzItem::StaticClass() {
  static const TClassInfo info = TClassBuilder<TFuzzItem>("TFuzzItem")
                                     .String("Name", &TFuzzItem::Name)
                                     .VariantProp("Value", &TFuzzItem::Value)
                                     .Build();
  return info;
}

const TClassInfo &TFuzzControl::StaticClass() {
  // Built on the first call and shared afterwards. A field missing from this chain is not a
  // published property.
  static const TClassInfo info = TClassBuilder<TFuzzControl>("TFuzzControl")
                                     .Integer("Width", &TFuzzControl::Width)
                                     .Float("Ratio", &TFuzzControl::Ratio)
                                     .String("Caption", &TFuzzControl::Caption)
                                     .Boolean("Visible", &TFuzzControl::Visible)
                                     .Enum("Kind", FuzzKindInfo, &TFuzzControl::Kind)
                                     .Set("Style", FuzzKindInfo, &TFuzzControl::Style)
                                     .Strings("Lines", &TFuzzControl::Lines)
                                     .Object<TCollection>("Items", &TFuzzControl::Items)
                                     .Component("Buddy", &TFuzzControl::Buddy)
                                     .Event("OnClick", "TNotifyEvent", &TFuzzControl::OnClick)
                                     .Build();
  return info;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The entry point runs once per input in one process, so the static initializer keeps
  // registration to a single time.
  static bool registered = [] {
    Classes::RegisterClass(TFuzzControl::StaticClass());
    ComponentReader::RegisterInertClass("TFuzzInert");
    return true;
  }();
  (void)registered;

  // The plain form: what is read writes back, and reads back the same.
  try {
    TFormBinaryReader r(data, size);
    r.ReadResourceHeader();
    r.ReadSignature();
    TFormObject first = r.ReadObject();
    std::string written = FormData::WriteStream(first);
    TFormBinaryReader again(written.data(), written.size());
    again.ReadSignature();
    // Compares two written forms, not the input, which may begin with a resource header that the
    // second read does not expect. A trap is not an exception, so the catch below cannot hide a
    // mismatch.
    if (FormData::WriteStream(again.ReadObject()) != written)
      __builtin_trap();
  } catch (const Exception &) {
  }

  // Into components.
  TOwned<TComponent> root(new TComponent(nullptr));
  try {
    TReader reader(data, size);
    // Covers both outcomes of a handler lookup: "Known" gives an empty handler, and other names
    // give none.
    reader.OnFindMethod = [](TComponent *, const std::string &name,
                             const TPropInfo &) -> TMethodCode {
      if (name == "Known")
        return [](TEventArgs &) {};
      return nullptr;
    };
    reader.ReadRootComponent(root.get());
  } catch (const Exception &) {
  }
  return 0;
}
