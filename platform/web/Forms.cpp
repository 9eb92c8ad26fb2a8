// The data module's creation handler and the program's application object.
#include "platform/web/Forms.h"

const TClassInfo &TDataModule::StaticClass() {
  static const TClassInfo info = TClassBuilder<TDataModule>("TDataModule").Build();
  return info;
}

void TDataModule::AfterConstruction() {
  if (OnCreate)
    OnCreate(this);
}

const TClassInfo &TApplication::StaticClass() {
  static const TClassInfo info = TClassBuilder<TApplication>("TApplication").Build();
  return info;
}

namespace Forms {

TApplication &Application() {
  static TApplication application;
  return application;
}

} // namespace Forms
