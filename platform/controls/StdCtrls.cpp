// The standard controls' behaviour and the modal show without a window.
#include "platform/controls/StdCtrls.h"

#include "platform/system/Strings.h"

namespace StdCtrls {

// Runs a modal show without a window. ShowModal clears the result, fires OnShow, then lets this
// function, when set, or the first default button decide the outcome. Click passes the button's
// result to its form, where ShowModal reads it back.
std::function<void(TModalForm &form)> ModalAnswer;

void Beep() {}

} // namespace StdCtrls

#define VLX_STD_CLASS(T)                                                                           \
  const TClassInfo &T::StaticClass() {                                                             \
    static const TClassInfo info = TClassBuilder<T>(#T).Build();                                   \
    return info;                                                                                   \
  }
VLX_STD_CLASS(TStdControl)
VLX_STD_CLASS(TLabel)
VLX_STD_CLASS(TShape)
VLX_STD_CLASS(TBevel)
VLX_STD_CLASS(TMemo)
VLX_STD_CLASS(TEdit)
VLX_STD_CLASS(TBitBtn)
VLX_STD_CLASS(TModalForm)
#undef VLX_STD_CLASS

void TEdit::SetText(const std::string &text) {
  text_ = CharCase == ecUpperCase   ? AnsiUpperCase(text)
          : CharCase == ecLowerCase ? AnsiLowerCase(text)
                                    : text;
}

void TBitBtn::Click() {
  if (OnClick)
    OnClick(this);
  // The search goes up the owners and stops at the nearest modal form; without one, only OnClick
  // has run.
  for (TComponent *c = Owner(); c; c = c->Owner())
    if (auto *form = dynamic_cast<TModalForm *>(c)) {
      // A button without a result of its own leaves whatever OnClick stored in the form.
      if (ModalResult != mrNone)
        form->ModalResult = ModalResult;
      return;
    }
}

int TModalForm::ShowModal() {
  ModalResult = mrNone;
  Visible = true;
  if (OnShow)
    OnShow(this);
  if (StdCtrls::ModalAnswer) {
    StdCtrls::ModalAnswer(*this);
  } else {
    // Looks only at components the form owns directly, in list order, and presses one button at
    // most.
    for (int i = 0; i < ComponentCount(); ++i)
      if (auto *button = dynamic_cast<TBitBtn *>(Components(i)); button && button->Default) {
        button->Click();
        break;
      }
  }
  Visible = false;
  if (ModalResult == mrNone)
    ModalResult = mrCancel;
  return ModalResult;
}
