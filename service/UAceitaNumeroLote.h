// The dialog that asks for a batch number, upper-cased as it is typed. It
// answers OK with the empty number without waiting.
#pragma once

#include <string>

#include "platform/controls/StdCtrls.h"
#include "platform/script/ScriptLibrary.h"

class TBoxAceitaNumeroLote : public TModalForm {
  VLX_CLASS(TBoxAceitaNumeroLote, TModalForm)
public:
  explicit TBoxAceitaNumeroLote(TComponent *owner);
  TBevel *Bevel1;
  TLabel *Label1;
  TEdit *ENumeroLote;
  TBitBtn *BCancela;
  TBitBtn *BOk;

  void FormShow(TObject *Sender);
};

namespace UAceitaNumeroLote {

// The modal result; Numero is the typed number (at most 255 characters) on
// OK, empty otherwise.
int AceitaNumeroLote(std::string &Numero);
extern int (*pAceitaNumeroLote)(std::string &Numero);

// The script library "UAceitaNumeroLote": the class with "FormShow" and
// "AceitaNumeroLote", which writes the number back.
const TScriptLibrary &Biblioteca();
// pAceitaNumeroLote set, the library registered explicit.
void InitializeUnit();

} // namespace UAceitaNumeroLote
