// The batch number dialog and its script library.
#include "service/UAceitaNumeroLote.h"

// The class information is built on the first call and kept in a static, so later calls return the
// same object. Scripts reach FormShow through the lambda, which passes argument 0 as the sender.
const TClassInfo &TBoxAceitaNumeroLote::StaticClass() {
  static const TClassInfo info = TClassBuilder<TBoxAceitaNumeroLote>("TBoxAceitaNumeroLote")
                                     .PublicMethod("FormShow", {Param<TObject *>("Sender")},
                                                   [](TBoxAceitaNumeroLote &t, TMemberCall &c) {
                                                     t.FormShow(c.Arg<TObject *>(0));
                                                   })
                                     .Build();
  return info;
}

// Each control gets the form as its owner, which is why the raw pointers have no delete here.
TBoxAceitaNumeroLote::TBoxAceitaNumeroLote(TComponent *owner) : TModalForm(owner) {
  Caption = "N\xFAmero do Lote";
  Position = poScreenCenter;
  ClientWidth = 236;
  ClientHeight = 103;
  Bevel1 = new TBevel(this);
  Bevel1->SetName("Bevel1");
  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->Caption = "Informe o N\xFAmero do Lote";
  Label1->Font.SetStyle(fsBold);
  ENumeroLote = new TEdit(this);
  ENumeroLote->SetName("ENumeroLote");
  ENumeroLote->CharCase = ecUpperCase;
  ENumeroLote->Hint = "Informe o N\xFAmero\ndo Lote";
  BCancela = new TBitBtn(this);
  BCancela->SetName("BCancela");
  BCancela->Caption = "&Cancela";
  BCancela->Cancel = true;
  // ShowModal hands back the modal result of the button that was pressed; AceitaNumeroLote tests
  // for mrOk alone.
  BCancela->ModalResult = mrCancel;
  BCancela->Hint = "Cancela\nesta Opera\xE7\xE3o";
  BOk = new TBitBtn(this);
  BOk->SetName("BOk");
  BOk->Caption = "&Ok";
  BOk->Default = true;
  BOk->ModalResult = mrOk;
  BOk->Hint = "Confirma\nesta Opera\xE7\xE3o";
  OnShow.Set("FormShow", [this](TObject *sender) { FormShow(sender); });
}

// Clears whatever the edit held, so text set before the box is shown is lost.
void TBoxAceitaNumeroLote::FormShow(TObject *) {
  ENumeroLote->SetText("");
  ENumeroLote->SetFocus();
  ENumeroLote->SelectAll();
}

namespace UAceitaNumeroLote {

int (*pAceitaNumeroLote)(std::string &) = nullptr;

int AceitaNumeroLote(std::string &Numero) {
  // Emptied before the box exists, so a cancel or an exception leaves no old number with the
  // caller.
  Numero.clear();
  TOwned<TBoxAceitaNumeroLote> box{new TBoxAceitaNumeroLote(&Forms::Application())};
  int resultado = box->ShowModal();
  // The text is read while the box is still in scope. Of 300 characters the first 255 are kept; a
  // shorter text stays whole.
  if (resultado == mrOk)
    Numero = box->ENumeroLote->Text().substr(0, 255);
  return resultado;
}

const TScriptLibrary &Biblioteca() {
  static const TScriptLibrary biblioteca =
      TScriptLibrary("TatUAceitaNumeroLoteLibrary", "UAceitaNumeroLote")
          .Class(TBoxAceitaNumeroLote::StaticClass())
          .Function("AceitaNumeroLote", {VarParam<std::string>("Numero")}, MemberType<int>(),
                    [](TMemberCall &c) {
                      // The call needs a string it can write to, so a local copy goes in and is
                      // written back below, empty after a cancel.
                      std::string numero = c.Arg<std::string>(0);
                      int resultado = AceitaNumeroLote(numero);
                      c.SetArg(0, numero);
                      c.Return(resultado);
                    });
  return biblioteca;
}

void InitializeUnit() {
  pAceitaNumeroLote = &AceitaNumeroLote;
  ScriptLibraries::RegisterLibrary(Biblioteca(), false);
}

} // namespace UAceitaNumeroLote
