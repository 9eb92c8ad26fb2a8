// The data module's creation handler, the window-less form and the program's
// application object.
#include "platform/web/Forms.h"

const TClassInfo &TDataModule::StaticClass() {
  static const TClassInfo info = TClassBuilder<TDataModule>("TDataModule").Build();
  return info;
}

// Not called by the constructor: OnCreate would then run before the derived constructors had
// finished. Without a handler it does nothing.
void TDataModule::AfterConstruction() {
  if (OnCreate)
    OnCreate(this);
}

const TClassInfo &TForm::StaticClass() {
  // The description is built on the first call and shared by later ones. Color is exposed as an
  // integer, so its two lambdas convert between int and TColor.
  static const TClassInfo info =
      TClassBuilder<TForm>("TForm")
          .String("Caption", &TForm::Caption)
          .Integer("ClientHeight", &TForm::ClientHeight)
          .Integer("ClientWidth", &TForm::ClientWidth)
          .Integer(
              "Color", [](const TForm &f) { return static_cast<int>(f.Color); },
              [](TForm &f, int v) { f.Color = static_cast<TColor>(v); })
          .Idents(ColorIdents())
          .Default(static_cast<int>(clBtnFace))
          .Enum("FormStyle", Forms::FormStyleInfo(), &TForm::FormStyle)
          .Default(static_cast<int>(fsNormal))
          .Boolean("OldCreateOrder", &TForm::OldCreateOrder)
          .Enum("Position", Forms::PositionInfo(), &TForm::Position)
          .Default(static_cast<int>(poDesigned))
          .Boolean("Visible", &TForm::Visible)
          .Default(false)
          .Event("OnClose", "TCloseEvent", &TForm::OnClose)
          .Event("OnCreate", "TNotifyEvent", &TForm::OnCreate)
          .Event("OnShow", "TNotifyEvent", &TForm::OnShow)
          .Build();
  return info;
}

TForm::TForm(TComponent *owner) : TComponent(owner) {}

// TForm does not derive from TDataModule, so it needs its own copy of this step.
void TForm::AfterConstruction() {
  if (OnCreate)
    OnCreate(this);
}

// The handler receives action by reference and may change it. Without a handler caHide stands and
// the form is hidden; caFree and caMinimize also do no more than clear Visible.
void TForm::Close() {
  TCloseAction action = caHide;
  if (OnClose)
    OnClose(this, action);
  if (action != caNone)
    Visible = false;
}

const TClassInfo &TApplication::StaticClass() {
  static const TClassInfo info = TClassBuilder<TApplication>("TApplication").Build();
  return info;
}

namespace Forms {

// The names follow the order of the TPosition enumerators, which count from 0: poScreenCenter has
// the value 4 and stands fifth. A change to the enumeration must be made here as well.
const TEnumInfo &PositionInfo() {
  static const TEnumInfo info(
      "TPosition", {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                    "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"});
  return info;
}

// Keeps the order of TFormStyle, from fsNormal as 0 to fsStayOnTop as 3.
const TEnumInfo &FormStyleInfo() {
  static const TEnumInfo info("TFormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"});
  return info;
}

TApplication &Application() {
  static TApplication application;
  return application;
}

} // namespace Forms
