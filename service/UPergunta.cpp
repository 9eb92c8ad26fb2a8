// The question dialog and its script library.
#include "service/UPergunta.h"

#include "service/UErro.h"

// Asks a yes/no question in a modal dialog and returns mrYes or mrNo. The answer travels through
// resposta_ and not through the modal result: FormShow clears it, a button's click handler sets
// it, and MsgPergunta reads it once MostraMensagem has returned, while the box still exists. The
// constructor takes the common controls from UDialogos, adds the two buttons and binds the
// handlers, which StaticClass also publishes to scripts.
const TClassInfo &TBoxPergunta::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TBoxPergunta>("TBoxPergunta")
          .PublicMethod("FormShow", {Param<TObject *>("Sender")},
                        [](TBoxPergunta &t, TMemberCall &c) { t.FormShow(c.Arg<TObject *>(0)); })
          .PublicMethod("BSimClick", {Param<TObject *>("Sender")},
                        [](TBoxPergunta &t, TMemberCall &c) { t.BSimClick(c.Arg<TObject *>(0)); })
          .PublicMethod("BNaoClick", {Param<TObject *>("Sender")},
                        [](TBoxPergunta &t, TMemberCall &c) { t.BNaoClick(c.Arg<TObject *>(0)); })
          .Build();
  return info;
}

TBoxPergunta::TBoxPergunta(TComponent *owner) : TModalForm(owner) {
  Font.SetName("System");
  Font.SetHeight(-13);
  // Assigns the sign and memo pointers, so it precedes their styling.
  UDialogos::MontaMensagem(*this, Shape1, Label2, Bevel1, Memo1, clGreen);
  Shape1->Width = Shape1->Height = 73;
  Shape1->Brush.Color = clGreen;
  Label2->Caption = "S/N";
  Label2->Font.SetName("Times New Roman");
  Label2->Font.SetHeight(-37);
  Label2->Font.SetStyle(fsBold);
  Label2->Font.SetColor(clWhite);
  BSim = new TBitBtn(this);
  BSim->SetName("BSim");
  BSim->Caption = "&Sim";
  BSim->Default = true;
  BSim->ModalResult = mrYes;
  BSim->Hint = "Responde\n'Sim' a este\nDi\xE1logo";
  // Without this handler a click would leave resposta_ at 0, and MsgPergunta would answer no,
  // whatever ModalResult says.
  BSim->OnClick.Set("BSimClick", [this](TObject *sender) { BSimClick(sender); });
  BNao = new TBitBtn(this);
  BNao->SetName("BNao");
  BNao->Caption = "&N\xE3o";
  BNao->Cancel = true;
  BNao->ModalResult = mrNo;
  BNao->Hint = "Responde\n'N\xE3o' a este\nDi\xE1logo";
  BNao->OnClick.Set("BNaoClick", [this](TObject *sender) { BNaoClick(sender); });
  ActiveControl = BSim;
  OnShow.Set("FormShow", [this](TObject *sender) { FormShow(sender); });
}

// Zero means not answered yet, and differs from both mrYes and mrNo; it also wipes the answer of
// an earlier show.
void TBoxPergunta::FormShow(TObject *) { resposta_ = 0; }
void TBoxPergunta::BSimClick(TObject *) { resposta_ = mrYes; }
void TBoxPergunta::BNaoClick(TObject *) { resposta_ = mrNo; }

namespace UPergunta {

int (*pMsgPergunta)(const std::string &, const std::string &, bool) = nullptr;

// Makes a new box per question, so no answer carries over.
int MsgPergunta(const std::string &Titulo, const std::string &Texto, bool Beep) {
  TOwned<TBoxPergunta> box{new TBoxPergunta(&Forms::Application())};
  UDialogos::MostraMensagem(*box, *box->Memo1, Titulo, Texto, Beep);
  return box->Resposta() == 0 ? mrNo : box->Resposta();
}

const TScriptLibrary &Biblioteca() {
  static const TScriptLibrary biblioteca =
      TScriptLibrary("TatUPerguntaLibrary", "UPergunta")
          .Class(TBoxPergunta::StaticClass())
          .Function(
              "MsgPergunta",
              {Param<std::string>("Titulo"), Param<std::string>("Texto"), Param<bool>("Beep")},
              MemberType<int>(), [](TMemberCall &c) {
                // Shows the real dialog for a script, whereas the script procedure MsgErro has an
                // empty body.
                c.Return(MsgPergunta(c.Arg<std::string>(0), c.Arg<std::string>(1), c.Arg<bool>(2)));
              });
  return biblioteca;
}

// Until this has run, a call through pMsgPergunta meets a null pointer.
void InitializeUnit() {
  pMsgPergunta = &MsgPergunta;
  ScriptLibraries::RegisterLibrary(Biblioteca(), false);
}

} // namespace UPergunta
