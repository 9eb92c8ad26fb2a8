// Fuzzes report formulas: any text must parse and evaluate to a value or raise
// one of the system's exceptions, without crashing, overflowing the stack or
// looping. The text is also tried as a user function's declaration and body.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/RLParser.h"

namespace {

// A formula may legitimately double a text at every step or call a function
// that calls itself twice; the harness bounds work and text sizes so that
// such inputs end early instead of being reported as hangs.
bool TooBig(const Variant &v) {
  if (v.IsString())
    return v.AsString().size() > 65536;
  if (v.IsArray())
    for (const Variant &item : v.Items())
      if (TooBig(item))
        return true;
  return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  TComponent owner(nullptr);
  owner.SetName("Form1");
  auto *parser = new TRLExpressionParser(&owner);
  parser->SetName("Parser1");
  parser->CreateValue("n", Variant(3));
  parser->CreateFunction("twice(x)", "x * 2");
  parser->CreateFunction("down(x)", "if(x > 0, down(x - 1), 'done')");
  int steps = 0;
  parser->OnIdentifier.Handler = [&](TObject *, const std::string &, const Variant &params,
                                     Variant &) {
    if (++steps > 100000 || TooBig(params))
      throw EAbort("budget");
    for (auto *value : parser->ValueList.Items)
      if (TooBig(value->Value))
        throw EAbort("budget");
  };
  parser->OnResolveIdentifier.Handler = [](TObject *, const std::string &name,
                                           const Variant &params, Variant &result) {
    if (!name.empty() && name[0] == 'v')
      result = params.IsArray() ? params : Variant(1.5);
  };
  try {
    parser->Evaluate(text);
  } catch (const Exception &) {
  }
  try {
    parser->CreateFunction(text, text);
    steps = 0;
    parser->Evaluate(text);
  } catch (const Exception &) {
  }
  return 0;
}
