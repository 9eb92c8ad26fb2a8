// Modules and their creation: the data module with its creation handler, and
// the application object whose form creation makes a module, stores it in the
// caller's variable before the module's OnCreate runs and owns it until the
// process ends.
#pragma once

#include "platform/core/Classes.h"

// A non-visual container of components with a creation handler.
class TDataModule : public TComponent {
  VLX_CLASS(TDataModule, TComponent)
public:
  explicit TDataModule(TComponent *owner) : TComponent(owner) {}

  TNotifyEvent OnCreate;

  // Runs OnCreate once the constructors are done, so that the handler sees the
  // module's components; whoever creates a module calls it.
  virtual void AfterConstruction();
};

class TApplication : public TComponent {
  VLX_CLASS(TApplication, TComponent)
public:
  TApplication() : TComponent(nullptr) {}

  // Creates a module owned by the application, stores it in reference and
  // then runs its creation handler. An exception from either frees the
  // module, clears reference and reaches the caller.
  template <class T> void CreateForm(T *&reference) {
    static_assert(std::is_base_of_v<TComponent, T>);
    reference = nullptr;
    T *instance = new T(this);
    try {
      reference = instance;
      if constexpr (requires { instance->AfterConstruction(); })
        instance->AfterConstruction();
    } catch (...) {
      reference = nullptr;
      instance->Free();
      throw;
    }
  }
};

namespace Forms {

// The application object of the program; its modules live until the process ends.
TApplication &Application();

} // namespace Forms
