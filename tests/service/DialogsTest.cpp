// The script dialogs without a window: their defaults, the answers through
// the modal seam, the memo's scroll-bar rule, and their script libraries.
#include <gtest/gtest.h>

#include "service/UAceitaNumeroLote.h"
#include "service/UErro.h"
#include "service/UPergunta.h"
#include "tests/service/ServiceTestTools.h"

namespace {

// Answers every modal show with answer while it lives, and notes the forms.
class TSeam {
public:
  // The handler holds a pointer to this object, so the seam has to outlive the shows it answers.
  // The scroll bars and caption are noted before answer runs, as the form stands when shown.
  explicit TSeam(std::function<void(TModalForm &)> answer) {
    StdCtrls::ModalAnswer = [this, answer](TModalForm &form) {
      if (auto *memo = dynamic_cast<TMemo *>(form.FindComponent("Memo1")))
        ScrollBars.push_back(memo->ScrollBars);
      Captions.push_back(form.Caption);
      answer(form);
    };
  }
  // Clears the handler instead of restoring an earlier one, so seams cannot be nested.
  ~TSeam() { StdCtrls::ModalAnswer = nullptr; }
  std::vector<TScrollStyle> ScrollBars;
  std::vector<std::string> Captions;
};

// Casting to a reference makes a component of another kind throw at once instead of the click
// being lost.
void Press(TModalForm &form, const char *button) {
  dynamic_cast<TBitBtn &>(*form.FindComponent(button)).Click();
}

// With no handler set, the dialogs answer by themselves: yes to a question, OK for the lot number.
// The number is emptied even so, and no form is left behind in the application.
TEST(Dialogs, DefaultsAnswerWithoutWaiting) {
  UErro::MsgErro("Erro", "falhou", true);
  EXPECT_EQ(UPergunta::MsgPergunta("Pergunta", "Continua?", false), mrYes);
  std::string numero = "old";
  EXPECT_EQ(UAceitaNumeroLote::AceitaNumeroLote(numero), mrOk);
  EXPECT_EQ(numero, "");
  EXPECT_EQ(Forms::Application().ComponentCount(), 0);
}

TEST(Dialogs, AnswersThroughTheSeam) {
  {
    // The handler presses nothing, which has to count as no.
    TSeam seam([](TModalForm &) {}); // the close box
    EXPECT_EQ(UPergunta::MsgPergunta("T", "x", false), mrNo);
  }
  {
    TSeam seam([](TModalForm &f) { Press(f, "BNao"); });
    EXPECT_EQ(UPergunta::MsgPergunta("T", "x", false), mrNo);
  }
  {
    TSeam seam([](TModalForm &f) { Press(f, "BSim"); });
    EXPECT_EQ(UPergunta::MsgPergunta(std::string(300, 'a'), "x", false), mrYes);
    EXPECT_EQ(seam.Captions[0].size(), 255u);
  }
  std::string numero;
  {
    TSeam seam([](TModalForm &f) {
      dynamic_cast<TEdit &>(*f.FindComponent("ENumeroLote")).SetText("ab12");
      Press(f, "BOk");
    });
    // The typed text comes back in capitals. Cancelling in the next block empties the variable,
    // which still holds AB12 from here, so callers cannot take an old number for a new one.
    EXPECT_EQ(UAceitaNumeroLote::AceitaNumeroLote(numero), mrOk);
    EXPECT_EQ(numero, "AB12");
  }
  {
    TSeam seam([](TModalForm &f) {
      dynamic_cast<TEdit &>(*f.FindComponent("ENumeroLote")).SetText("ab12");
      Press(f, "BCancela");
    });
    EXPECT_EQ(UAceitaNumeroLote::AceitaNumeroLote(numero), mrCancel);
    EXPECT_EQ(numero, "");
  }
}

TEST(Dialogs, ScrollBarFromSixLines) {
  TSeam seam([](TModalForm &) {});
  // Five lines need no scroll bar and the sixth brings one. The two kinds of line end count alike:
  // plain line feeds here, carriage return pairs in the questions below.
  UErro::MsgErro("T", "1\n2\n3\n4\n5", false);
  UErro::MsgErro("T", "1\n2\n3\n4\n5\n6", false);
  UPergunta::MsgPergunta("T", "1\r\n2\r\n3\r\n4\r\n5", false);
  UPergunta::MsgPergunta("T", "1\r\n2\r\n3\r\n4\r\n5\r\n6", false);
  EXPECT_EQ(seam.ScrollBars, (std::vector<TScrollStyle>{ssNone, ssVertical, ssNone, ssVertical}));
}

// Registers the two message libraries as automatic, so scripts can call them without a uses entry.
// The lot number library is not registered here as automatic, and a script has to name it.
class DialogLibraries : public ::testing::Test {
protected:
  void SetUp() override {
    UErro::InitializeUnit();
    UPergunta::InitializeUnit();
    UAceitaNumeroLote::InitializeUnit();
    ScriptLibraries::RegisterLibrary(UErro::Biblioteca(), true);
    ScriptLibraries::RegisterLibrary(UPergunta::Biblioteca(), true);
  }
  void TearDown() override {
    ScriptLibraries::UnRegisterLibrary(UErro::Biblioteca());
    ScriptLibraries::UnRegisterLibrary(UPergunta::Biblioteca());
    ScriptLibraries::UnRegisterLibrary(UAceitaNumeroLote::Biblioteca());
  }
  std::string Run(const std::string &script) { return ServiceTestTools::RunScript(script); }
};

TEST_F(DialogLibraries, FromScripts) {
  int shows = 0;
  StdCtrls::ModalAnswer = [&](TModalForm &f) {
    ++shows;
    if (auto *e = dynamic_cast<TEdit *>(f.FindComponent("ENumeroLote")))
      e->SetText("lote7");
    // A form with a BSim button is the question and gets no; other forms get OK.
    Press(f, f.FindComponent("BSim") ? "BNao" : "BOk");
  };
  // No uses entry: both message libraries are automatic.
  EXPECT_EQ(Run("function Test: Variant; begin MsgErro('a', 'b', True); "
                "Result := MsgPergunta('T', 'x', False) end;"),
            "Integer:7");
  // One show for two calls: the question was shown, while MsgErro stayed silent although its last
  // argument was True. The 7 above is the value of mrNo.
  EXPECT_EQ(shows, 1); // MsgErro shows nothing from a script
  EXPECT_EQ(Run("uses UAceitaNumeroLote;\nvar n: string;\nfunction Test: Variant; begin "
                "Result := 'no'; if AceitaNumeroLote(n) = 1 then Result := 'ok ' + n end;"),
            "String:ok LOTE7");
  // The same call without the uses entry has to fail; a result starting with an exclamation mark
  // stands for a script error.
  EXPECT_EQ(Run("var n: string;\nfunction Test: Variant; begin "
                "Result := AceitaNumeroLote(n) end;")
                .substr(0, 1),
            "!");
  // The handler refers to the local counter, so it must be gone before the test returns.
  StdCtrls::ModalAnswer = nullptr;
}

} // namespace
