// The standard controls that dialogs are built of, and the modal form. There
// is no window: the controls keep their settings, and a modal show runs the
// form's OnShow and then presses its default button, so that nothing waits
// for input that never comes. A test may answer in the default's place.
#pragma once

#include <functional>
#include <string>

#include "platform/data/DB.h"
#include "platform/system/StringList.h"
#include "platform/web/Forms.h"

// Modal results.
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7;

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// What every control here keeps: its place and its help text.
class TStdControl : public TComponent {
  VLX_CLASS(TStdControl, TComponent)
public:
  explicit TStdControl(TComponent *owner) : TComponent(owner) {}
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::string Hint;
  bool TabStop = true;
  TFont Font;
  TColor Color = clBtnFace;
};

class TLabel : public TStdControl {
  VLX_CLASS(TLabel, TStdControl)
public:
  explicit TLabel(TComponent *owner) : TStdControl(owner) { TabStop = false; }
  std::string Caption;
  bool Transparent = false;
};

class TShape : public TStdControl {
  VLX_CLASS(TShape, TStdControl)
public:
  explicit TShape(TComponent *owner) : TStdControl(owner) { TabStop = false; }
  TShapeType Shape = stRectangle;
  TBrush Brush;
};

class TBevel : public TStdControl {
  VLX_CLASS(TBevel, TStdControl)
public:
  explicit TBevel(TComponent *owner) : TStdControl(owner) { TabStop = false; }
};

class TMemo : public TStdControl {
  VLX_CLASS(TMemo, TStdControl)
public:
  explicit TMemo(TComponent *owner) : TStdControl(owner) {}
  TStringList Lines;
  bool ReadOnly = false;
  bool BorderNone = false;
  TAlignment Alignment = taLeftJustify;
  TScrollStyle ScrollBars = ssNone;
};

class TEdit : public TStdControl {
  VLX_CLASS(TEdit, TStdControl)
public:
  explicit TEdit(TComponent *owner) : TStdControl(owner) {}
  TEditCharCase CharCase = ecNormal;
  const std::string &Text() const { return text_; }
  // As typed: the character case applies.
  void SetText(const std::string &text);
  bool Focused() const { return focused_; }
  void SetFocus() { focused_ = true; }
  // The selection, whole text after SelectAll.
  int SelStart = 0, SelLength = 0;
  void SelectAll() {
    SelStart = 0;
    SelLength = static_cast<int>(text_.size());
  }

private:
  std::string text_;
  bool focused_ = false;
};

class TModalForm;

// A bitmap button: pressing it runs OnClick and gives its form its modal result.
class TBitBtn : public TStdControl {
  VLX_CLASS(TBitBtn, TStdControl)
public:
  explicit TBitBtn(TComponent *owner) : TStdControl(owner) {}
  std::string Caption;
  bool Default = false;
  bool Cancel = false;
  int ModalResult = mrNone;
  TNotifyEvent OnClick;
  virtual void Click();
};

// A form shown modally. ShowModal runs OnShow, then the test seam when one is
// set, otherwise presses the default button; a form left without a result was
// closed with its close box and answers mrCancel.
class TModalForm : public TForm {
  VLX_CLASS(TModalForm, TForm)
public:
  explicit TModalForm(TComponent *owner) : TForm(owner) {}
  int ModalResult = mrNone;
  TComponentRef<TStdControl> ActiveControl;
  int ShowModal();
};

namespace StdCtrls {

// The seam of modal shows: while set, it answers in place of the default
// button (pressing a button, typing, or leaving the form closed).
extern std::function<void(TModalForm &form)> ModalAnswer;

// The system's default beep: nothing, since no one hears it, and nothing may
// reach standard output, which is the CGI response.
void Beep();

} // namespace StdCtrls
