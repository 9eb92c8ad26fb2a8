// The error message dialog and the frame it shares with the question dialog.
#include "service/UErro.h"

namespace UDialogos {

// Builds and shows a small modal message dialog in two steps. A dialog's constructor calls
// MontaMensagem, which creates the common controls with the form as owner and hands them back
// through the reference parameters, so that the constructor can style them. MostraMensagem comes
// afterwards, puts in title and text and shows the form modally. MsgErro runs both steps for the
// error dialog on a fresh box per call; pMsgErro leads to it, but stays null until InitializeUnit
// has run.
void MontaMensagem(TModalForm &form, TShape *&shape, TLabel *&sinal, TBevel *&bevel, TMemo *&memo,
                   TColor cor) {
  form.Position = poScreenCenter;
  form.FormStyle = fsStayOnTop;
  form.ClientWidth = 541;
  form.ClientHeight = 145;
  shape = new TShape(&form);
  shape->SetName("Shape1");
  shape->Shape = stEllipse;
  sinal = new TLabel(&form);
  sinal->SetName("Label2");
  sinal->Transparent = true;
  bevel = new TBevel(&form);
  bevel->SetName("Bevel1");
  memo = new TMemo(&form);
  memo->SetName("Memo1");
  memo->ReadOnly = true;
  memo->Alignment = taCenter;
  memo->BorderNone = true;
  memo->TabStop = false;
  memo->Font.SetName("MS Sans Serif");
  memo->Font.SetHeight(-13);
  memo->Font.SetStyle(fsBold);
  memo->Font.SetColor(clWhite);
  memo->Color = cor;
  memo->ScrollBars = ssVertical;
  memo->Tag = -1;
}

int MostraMensagem(TModalForm &form, TMemo &memo, const std::string &Titulo,
                   const std::string &Texto, bool Beep) {
  form.Caption = Titulo.substr(0, MaxTitulo);
  memo.Lines.SetText(Texto);
  // Decided after the text is set, since it counts the memo's lines: five go without a bar, six
  // bring the vertical one.
  memo.ScrollBars = memo.Lines.Count() < 6 ? ssNone : ssVertical;
  if (Beep)
    StdCtrls::Beep();
  return form.ShowModal();
}

} // namespace UDialogos

const TClassInfo &TBoxErro::StaticClass() {
  static const TClassInfo info = TClassBuilder<TBoxErro>("TBoxErro").Build();
  return info;
}

TBoxErro::TBoxErro(TComponent *owner) : TModalForm(owner) {
  Font.SetName("Zurich Ex BT");
  Font.SetHeight(-15);
  Font.SetStyle(fsBold);
  // Has to come before the lines below: it assigns Shape1, Label2, Bevel1 and Memo1, which hold no
  // control until then.
  UDialogos::MontaMensagem(*this, Shape1, Label2, Bevel1, Memo1, TColor(187));
  // Equal sides turn the ellipse set by MontaMensagem into a circle.
  Shape1->Width = Shape1->Height = 65;
  Shape1->Brush.Color = clRed;
  Label2->Caption = "e";
  Label2->Font.SetName("Geometr231 Hv BT");
  Label2->Font.SetHeight(-48);
  Label2->Font.SetStyle(fsBold);
  BOk = new TBitBtn(this);
  BOk->SetName("BOk");
  BOk->Caption = "OK";
  BOk->Default = true;
  BOk->ModalResult = mrOk;
  BOk->Hint = "Fecha\nDi\xE1logo";
  ActiveControl = BOk;
}

namespace UErro {

void (*pMsgErro)(const std::string &, const std::string &, bool) = nullptr;

// Drops the modal result, as OK is the one answer offered.
void MsgErro(const std::string &Titulo, const std::string &Texto, bool Beep) {
  TOwned<TBoxErro> box{new TBoxErro(&Forms::Application())};
  UDialogos::MostraMensagem(*box, *box->Memo1, Titulo, Texto, Beep);
}

const TScriptLibrary &Biblioteca() {
  static const TScriptLibrary biblioteca =
      TScriptLibrary("TatUErroLibrary", "UErro")
          .Class(TBoxErro::StaticClass())
          .Procedure(
              "MsgErro",
              {Param<std::string>("Titulo"), Param<std::string>("Texto"), Param<bool>("Beep")},
              [](TMemberCall &) {});
  return biblioteca;
}

void InitializeUnit() {
  pMsgErro = &MsgErro;
  ScriptLibraries::RegisterLibrary(Biblioteca(), false);
}

} // namespace UErro
