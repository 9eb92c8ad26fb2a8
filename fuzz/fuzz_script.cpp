// Fuzzes report scripts: any text must compile and run its main block
// against a small form, or raise one of the system's exceptions, without
// crashing, overflowing the stack or running on (the statement bound is low).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/controls/Controls.h"
#include "platform/script/Scripter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool registered = [] {
    Scripting::RegisterClasses();
    Classes::RegisterClass(TCustomControl::StaticClass());
    return true;
  }();
  (void)registered;
  TOwned<TComponent> form(new TComponent(nullptr));
  form->SetName("Form1");
  auto *panel = new TCustomControl(form.get());
  panel->SetName("Panel1");
  auto *inner = new TCustomControl(form.get());
  inner->SetName("Panel2");
  inner->SetParent(panel);
  auto *scripter = new TatPascalFormScripter(form.get());
  scripter->SetName("S1");
  scripter->StatementLimit = 20000;
  scripter->SourceCode.SetText(std::string(reinterpret_cast<const char *>(data), size));
  try {
    scripter->RunMainBlock();
    std::vector<Variant> args;
    if (scripter->RoutineParamCount("Run") == 0)
      scripter->CallRoutine("Run", args);
  } catch (const Exception &) {
  }
  return 0;
}
