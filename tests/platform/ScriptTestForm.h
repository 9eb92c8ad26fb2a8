// A small form for script tests: widgets that declare published and public
// members of every kind, events with declared and undeclared parameter lists,
// a settings object scripts may create, and test libraries shaped like the
// service's (explicit, automatic, registered twice).
#pragma once

#include <string>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/graphics/Graphics.h"
#include "platform/script/ScriptLibrary.h"
#include "platform/script/Scripter.h"

enum TWidgetAlign { waNone, waLeft, waRight };
// Shares names with TWidgetAlign at other ordinals: context must pick.
enum TWidgetCorner { waTop, waBottom, waRightCorner, waLeftCorner };
enum TWidgetStyleItem { wsBold, wsItalic, wsUnderline };
using TWidgetStyle = TSet<TWidgetStyleItem>;

extern const TEnumInfo WidgetAlignInfo;
extern const TEnumInfo WidgetCornerInfo;
extern const TEnumInfo WidgetStyleInfo;
extern const TIntIdentMap WidgetColorIdents;
extern const TEventTypeInfo WidgetPrintEventType;

class TScriptWidget : public TComponent {
  VLX_CLASS(TScriptWidget, TComponent)
public:
  explicit TScriptWidget(TComponent *owner) : TComponent(owner) {}

  int Count = 0;
  std::string Caption;
  bool Enabled = true;
  TWidgetAlign Align = waNone;
  TWidgetCorner Corner = waTop;
  TWidgetStyle Style;
  double Ratio = 0;
  TStringList Lines;
  TComponentRef<TScriptWidget> Buddy;
  int Color = 0;
  std::string Password = "secret";
  TRect Bounds;
  std::vector<std::string> Items{"zero", "one", "two"};
  std::vector<std::string> Log;

  TNotifyEvent OnClick;
  TEvent<void(TObject *Sender, bool &PrintIt)> BeforePrint;
  TEvent<void(TObject *Sender, int &Value)> OnCount; // its type declares no parameters

  // Fires BeforePrint and answers PrintIt.
  bool Print() {
    bool printIt = true;
    if (BeforePrint)
      BeforePrint(this, printIt);
    return printIt;
  }
};

// A settings object scripts create without an owner.
class TScriptSettings : public TPersistent {
  VLX_CLASS(TScriptSettings, TPersistent)
public:
  int Margin = 5;
};

// A dialog class a library makes known, with one-argument methods.
class TScriptBox : public TPersistent {
  VLX_CLASS(TScriptBox, TPersistent)
public:
  std::string Shown;
};

// The libraries, registered by ScriptLibrariesFixture and removed after.
extern const TScriptLibrary TestExplicitLibrary; // "TestLib", explicit
extern const TScriptLibrary TestAutoLibrary;     // "AutoLib", automatic, registered twice
extern const TScriptLibrary TestBothLibrary;     // "BothLib", explicit and automatic

void RegisterScriptTestLibraries();
void UnRegisterScriptTestLibraries();

// A form named Form1 with widgets W1 and W2 (W1.Buddy = W2) and a form scripter S1.
struct TScriptTestForm {
  TScriptTestForm();
  ~TScriptTestForm();
  TComponent *Root;
  TScriptWidget *W1, *W2;
  TatPascalFormScripter *Scripter;

  // Sets the script text.
  void Script(const std::string &text);
};

// Compiles "function Test: Variant; begin" on line 1, body from line 2, then
// "end;" and calls Test. Answers "Type:value", "!line:column" for a compile
// error ("!decl line:column" in the declarations), "!line" for a run-time script error, or
// "#Class:message" for any other exception.
std::string RunTest(TScriptTestForm &form, const std::string &body,
                    const std::string &declarations = "");
