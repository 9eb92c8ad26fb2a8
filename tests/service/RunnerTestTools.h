// Helpers of the runner tests: a folder that is the program's folder and the
// current directory for as long as a test runs, definitions written from
// their text form, the classes a definition may hold registered, the PDF
// writer live as in the server, and the texts of a native page file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/RLReport.h"
#include "pagemodel/RLMetaFile.h"
#include "platform/data/DataClasses.h"
#include "platform/script/Scripter.h"
#include "platform/streaming/FormData.h"
#include "platform/streaming/FormText.h"
#include "platform/system/FormatSettings.h"
#include "platform/system/Random.h"
#include "service/UFormForma.h"
#include "service/run_time_arquivos.h"
#include "tests/service/ServiceTestTools.h"
#include "writers/RLPDFFilter.h"

namespace RunnerTestTools {

class TRunnerFolder : public testing::Test {
public:
  ServiceTestTools::TScratchDir scratch{"vlx-runner"};
  std::string bin = scratch.Make("bin");
  std::string work = scratch.Make("work");
  ServiceTestTools::TProgramDir program{bin};
  TOwned<TRLPDFFilter> pdf;

  void SetUp() override {
    DataClasses::RegisterClasses();
    RLReport::RegisterClasses();
    Scripting::RegisterClasses();
    pdf.reset(new TRLPDFFilter(nullptr));
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    savedDir_ = cwd;
    ASSERT_EQ(chdir(work.c_str()), 0);
    savedSettings_ = FormatSettings;
    run_time_arquivos::ArquivoSaida.clear();
    run_time_arquivos::ExtensaoSaida = ".pdf";
  }
  void TearDown() override {
    // A failed run leaves its form with the application object.
    for (int i = Forms::Application().ComponentCount() - 1; i >= 0; --i)
      if (auto *form = ClassCast<TFormForma1>(Forms::Application().Components(i)))
        form->Free();
    pdf.reset();
    FormatSettings = savedSettings_;
    run_time_arquivos::SorteiaNumeroSaida = [] { return Random(2147483647); };
    EXPECT_EQ(chdir(savedDir_.c_str()), 0);
  }

  // Writes the binary definition of text under name in the current directory.
  static std::string Definition(const std::string &name, const std::string &text) {
    ServiceTestTools::WriteFile(name, FormData::WriteResource(FormText::Parse(text)));
    return name;
  }
  void SetType(const std::string &type) {
    ServiceTestTools::WriteFile(bin + "/vlx.ini", "[Lang]\ntype=" + type + "\n");
  }
  static TStringList Lines(const std::vector<std::string> &lines) {
    TStringList list;
    for (const std::string &line : lines)
      list.Add(line);
    return list;
  }
  // The forms a failed run left with the application object.
  static TFormForma1 *LeftForm() {
    for (int i = Forms::Application().ComponentCount() - 1; i >= 0; --i)
      if (auto *form = ClassCast<TFormForma1>(Forms::Application().Components(i)))
        return form;
    return nullptr;
  }

  // The texts of every page of a native page file.
  static std::vector<std::string> PageFileTexts(const std::string &fileName) {
    TOwned<TRLGraphicStorage> pages{new TRLGraphicStorage(nullptr)};
    pages->LoadFromFile(fileName);
    std::vector<std::string> texts;
    for (int i = 0; i < pages->PageCount(); ++i) {
      TRLGraphicSurface *page = pages->Pages(i);
      for (int j = 0; j < page->ObjectCount(); ++j)
        if (auto *t = dynamic_cast<TRLTextObject *>(page->Objects(j)))
          texts.push_back(t->DisplayText());
    }
    return texts;
  }

private:
  std::string savedDir_;
  TFormatSettings savedSettings_;
};

// A report over DataSource printing Field in its detail band, with a marked
// label that must never print.
inline std::string ReportText(const std::string &dataSource, const std::string &field,
                              const std::string &extra = "") {
  return "  object Report: TRLReport\n"
         "    DataSource = " +
         dataSource +
         "\n"
         "    ShowProgress = False\n" +
         extra +
         "    object Detail: TRLBand\n"
         "      Height = 20\n"
         "      object Value: TRLDBText\n"
         "        DataSource = " +
         dataSource +
         "\n"
         "        DataField = '" +
         field +
         "'\n"
         "      end\n"
         "      object Marked: TRLLabel\n"
         "        Left = 300\n"
         "        Tag = 65000\n"
         "        Caption = 'marked'\n"
         "      end\n"
         "    end\n"
         "  end\n";
}

} // namespace RunnerTestTools
