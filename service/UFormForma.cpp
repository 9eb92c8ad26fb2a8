// The container form of report definitions: its stored settings and handlers.
#include "service/UFormForma.h"

#include "service/UArquivos1.h"

namespace UFormForma {

TFormForma1 *FormForma1 = nullptr;

} // namespace UFormForma

const TClassInfo &TFormForma1::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TFormForma1>("TFormForma1")
          .Method("FormClose",
                  [](TFormForma1 &f, TEventArgs &args) {
                    f.FormClose(args.at(0).Object, *static_cast<TCloseAction *>(args.at(1).Ptr));
                  })
          .Method("FormCreate",
                  [](TFormForma1 &f, TEventArgs &args) { f.FormCreate(args.at(0).Object); })
          .Method("FormShow",
                  [](TFormForma1 &f, TEventArgs &args) { f.FormShow(args.at(0).Object); })
          .Build();
  return info;
}

TFormForma1::TFormForma1(TComponent *owner) : TForm(owner) {
  // Another form of the owner may keep the name: this one takes the next free one.
  std::string name = "FormForma1";
  for (int i = 1; owner && owner->FindComponent(name) && owner->FindComponent(name) != this; ++i)
    name = "FormForma1_" + std::to_string(i);
  SetName(name);
  Caption = "FormForma1";
  ClientWidth = 487;
  ClientHeight = 294;
  Position = poScreenCenter;
  Visible = true;
  Color = clBtnFace;
  Font.SetName("MS Sans Serif");
  Font.SetHeight(-11);
  OldCreateOrder = false;
  OnClose.Set("FormClose",
              [this](TObject *sender, TCloseAction &action) { FormClose(sender, action); });
  OnCreate.Set("FormCreate", [this](TObject *sender) { FormCreate(sender); });
  OnShow.Set("FormShow", [this](TObject *sender) { FormShow(sender); });
}

// The global must not outlive the form it names.
TFormForma1::~TFormForma1() {
  if (UFormForma::FormForma1 == this)
    UFormForma::FormForma1 = nullptr;
}

void TFormForma1::FechaArquivos() { UArquivos1::FechaTodos(this); }

void TFormForma1::FormClose(TObject * /*Sender*/, TCloseAction &Action) {
  FechaArquivos();
  if (FormStyle == fsMDIChild)
    Action = caFree;
  // The kept form goes, unless it is this one: the runner frees each form once.
  if (UFormForma::FormForma1 && UFormForma::FormForma1 != this)
    UFormForma::FormForma1->Free();
  UFormForma::FormForma1 = nullptr;
}

void TFormForma1::FormCreate(TObject * /*Sender*/) {}

void TFormForma1::FormShow(TObject * /*Sender*/) {}
