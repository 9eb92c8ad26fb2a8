// The web module of the report server and its global instance.
#include "service/Unit1.h"

namespace Unit1 {

TWebModule1 *WebModule1 = nullptr;

} // namespace Unit1

const TClassInfo &TWebModule1::StaticClass() {
  static const TClassInfo info = TClassBuilder<TWebModule1>("TWebModule1").Build();
  return info;
}

TWebModule1::TWebModule1(TComponent *owner) : TWebModule(owner) {}

// The global must not outlive the module it names.
TWebModule1::~TWebModule1() {
  if (Unit1::WebModule1 == this)
    Unit1::WebModule1 = nullptr;
}
