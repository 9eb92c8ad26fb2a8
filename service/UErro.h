// The error message dialog that report scripts may show: a red sign, the
// text on dark red, and an OK button. It answers without waiting.
#pragma once

#include <string>

#include "platform/controls/StdCtrls.h"
#include "platform/script/ScriptLibrary.h"

class TBoxErro : public TModalForm {
  VLX_CLASS(TBoxErro, TModalForm)
public:
  explicit TBoxErro(TComponent *owner);
  TShape *Shape1;
  TLabel *Label2;
  TBevel *Bevel1;
  TMemo *Memo1;
  TBitBtn *BOk;
};

namespace UDialogos {

// The longest title kept; a longer one is cut.
inline constexpr size_t MaxTitulo = 255;

// The frame that both message dialogs share: caption, size, the sign, the
// memo in the given colour, the memo's lines from Texto with the scroll-bar
// rule, and the modal show with the optional beep. Answers the modal result.
void MontaMensagem(TModalForm &form, TShape *&shape, TLabel *&sinal, TBevel *&bevel, TMemo *&memo,
                   TColor cor);
int MostraMensagem(TModalForm &form, TMemo &memo, const std::string &Titulo,
                   const std::string &Texto, bool Beep);

} // namespace UDialogos

namespace UErro {

void MsgErro(const std::string &Titulo, const std::string &Texto, bool Beep);
extern void (*pMsgErro)(const std::string &Titulo, const std::string &Texto, bool Beep);

// The script library "UErro": the class TBoxErro and "MsgErro", which does
// nothing in scripts.
const TScriptLibrary &Biblioteca();
// pMsgErro set, the library registered explicit.
void InitializeUnit();

} // namespace UErro
