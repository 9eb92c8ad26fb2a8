// Modules and their creation: the data module with its creation handler, the
// form without a window that report definitions are read into, and the
// application object whose form creation makes a module, stores it in the
// caller's variable before the module's OnCreate runs and owns it until the
// process ends.
#pragma once

#include "platform/core/Classes.h"
#include "platform/graphics/Graphics.h"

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

enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = TEvent<void(TObject *Sender, TCloseAction &Action)>;

// A form. There is no window here: its window settings are only stored, and
// showing or closing it changes Visible alone.
class TForm : public TComponent {
  VLX_CLASS(TForm, TComponent)
public:
  explicit TForm(TComponent *owner);
  ~TForm() override { DestroyComponents(); }

  std::string Caption;
  int ClientWidth = 0;
  int ClientHeight = 0;
  TPosition Position = poDesigned;
  TFormStyle FormStyle = fsNormal;
  TColor Color = clBtnFace;
  TFont Font;
  bool OldCreateOrder = false;
  bool Visible = false;

  TCloseEvent OnClose;
  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;

  // Runs OnCreate, as TDataModule does.
  virtual void AfterConstruction();
  // Runs OnClose with the action caHide and hides the form unless the handler
  // answers caNone. A caFree asks for a release that only a message loop
  // performs; there is none, so the form stays with its owner.
  void Close();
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

// The value names of TPosition and TFormStyle, as definitions store them.
const TEnumInfo &PositionInfo();
const TEnumInfo &FormStyleInfo();

// The application object of the program; its modules live until the process ends.
TApplication &Application();

} // namespace Forms
