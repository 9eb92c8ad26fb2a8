// The yes/no question dialog that report scripts may show: a green sign, the
// text on green, and the buttons Sim and Não. It answers Sim without waiting.
#pragma once

#include <string>

#include "platform/controls/StdCtrls.h"
#include "platform/script/ScriptLibrary.h"

class TBoxPergunta : public TModalForm {
  VLX_CLASS(TBoxPergunta, TModalForm)
public:
  explicit TBoxPergunta(TComponent *owner);
  TShape *Shape1;
  TLabel *Label2;
  TBevel *Bevel1;
  TMemo *Memo1;
  TBitBtn *BSim;
  TBitBtn *BNao;

  void FormShow(TObject *Sender);
  void BSimClick(TObject *Sender);
  void BNaoClick(TObject *Sender);
  int Resposta() const { return resposta_; }

private:
  int resposta_ = 0;
};

namespace UPergunta {

// 6 for yes, 7 for no (also when the dialog was closed without a button).
int MsgPergunta(const std::string &Titulo, const std::string &Texto, bool Beep);
extern int (*pMsgPergunta)(const std::string &Titulo, const std::string &Texto, bool Beep);

// The script library "UPergunta": TBoxPergunta with its three handlers and
// "MsgPergunta".
const TScriptLibrary &Biblioteca();
// pMsgPergunta set, the library registered explicit.
void InitializeUnit();

} // namespace UPergunta
