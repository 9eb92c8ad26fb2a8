// The container form that a report definition is read into: empty, with the
// stored settings of its design, and a close handler that closes the
// datasets of the definition.
#pragma once

#include "platform/web/Forms.h"

class TFormForma1 : public TForm {
  VLX_CLASS(TFormForma1, TForm)
public:
  explicit TFormForma1(TComponent *owner);
  ~TFormForma1() override;

  // Closes every dataset of the form.
  void FechaArquivos();
  void FormClose(TObject *Sender, TCloseAction &Action);
  void FormCreate(TObject *Sender);
  void FormShow(TObject *Sender);
};

namespace UFormForma {

// The form that the runner keeps between runs; nil while a loaded form runs.
// Cleared when the form it names goes.
extern TFormForma1 *FormForma1;

} // namespace UFormForma
