// The message tables: the language of a locale, the locale variables in order,
// each language's texts, and the table chosen when the program starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pagemodel/RLConsts.h"
#include "tests/ChildProcess.h"

using namespace RLConsts;

namespace {

// Known texts of each language's table; languages without a table of their
// own get the English one.
struct TLanguageTexts {
  int language;
  const char *page, *webPage, *at, *reportTitle;
};
const TLanguageTexts LanguageTexts[] = {
    {9, "Page", "Web page", "at", "Report \"%s\""},
    {22, "P\xe1gina", "P\xe1gina da Web", "em", "Relat\xf3rio \"%s\""},
    {12, "Page", "Page de Web", "\xe0", "Rapport \"%s\""},
    {10, "P\xe1gina", "P\xe1gina Web", "en", "Impresi\xf3n \"%s\""},
    {16, "Page", "Pagina di Web", "a", "Rapporto \"%s\""},
    {29, "Seite", "Webseite", "bei", "Das Drucken \"%s\""},
    {7, "Page", "Web page", "at", "Report \"%s\""}, // German systems get English
    {0, "Page", "Web page", "at", "Report \"%s\""},
};

} // namespace

TEST(MessageTables, LanguageOfLocale) {
  struct Case {
    const char *locale;
    int language;
  } cases[] = {{"en_US.UTF-8", 9}, {"es_ES", 10},       {"fr_CA.UTF-8", 12},
               {"it_IT@euro", 16}, {"pt_BR.UTF-8", 22}, {"pt_PT", 22},
               {"sv_SE", 29},      {"de_DE.UTF-8", 0},  {"C", 0},
               {"POSIX", 0},       {"C.UTF-8", 0},      {"", 0},
               {"PT_br", 22},      {"english", 0}};
  for (const Case &c : cases)
    EXPECT_EQ(PrimaryLanguageOfLocale(c.locale), c.language) << c.locale;
}

TEST(MessageTables, LocaleVariablesInOrder) {
  struct Case {
    const char *all, *messages, *lang;
    int language;
  } cases[] = {{"fr_FR", "es_ES", "it_IT", 12},
               {nullptr, "es_ES", "it_IT", 10},
               {nullptr, nullptr, "it_IT", 16},
               {"", "", "pt_BR", 22},
               {nullptr, nullptr, nullptr, 0}};
  std::string saved[3];
  bool had[3];
  const char *names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (int i = 0; i < 3; ++i) {
    const char *v = std::getenv(names[i]);
    had[i] = v != nullptr;
    saved[i] = v ? v : "";
  }
  auto set = [](const char *name, const char *value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  for (const Case &c : cases) {
    set("LC_ALL", c.all);
    set("LC_MESSAGES", c.messages);
    set("LANG", c.lang);
    EXPECT_EQ(UserPrimaryLanguage(), c.language);
  }
  for (int i = 0; i < 3; ++i)
    set(names[i], had[i] ? saved[i].c_str() : nullptr);
}

TEST(MessageTables, Tables) {
  for (const TLanguageTexts &c : LanguageTexts) {
    const TRLLocaleStrings &t = LocaleStringsOfLanguage(c.language);
    EXPECT_EQ(t.TextPage, c.page) << c.language;
    EXPECT_EQ(t.TextWebPage, c.webPage) << c.language;
    EXPECT_EQ(t.TextAt, c.at) << c.language;
    EXPECT_EQ(t.TextReportTitle, c.reportTitle) << c.language;
    EXPECT_EQ(t.Field(88), "") << c.language;
    EXPECT_EQ(t.TextSpare, "");
    // Dialog texts that a language has none of come from English.
    EXPECT_EQ(t.TextFindText, "Te&xt");
    for (int i = 0; i < 88; ++i)
      EXPECT_FALSE(t.Field(i).empty()) << c.language << " field " << i;
  }
  const TRLLocaleStrings &de = LocaleStringsOfLanguage(29);
  EXPECT_EQ(de.TextSaving, "Das Sparen von Bericht  ...");
  EXPECT_EQ(LocaleStringsOfLanguage(9).TextPageSelectionHint,
            "Separate page numbers or page intervals with \";\". i.e.: 1;3;5-12;4");
  EXPECT_EQ(LocaleStringsOfLanguage(9).Field(0), "Printing in progress...");
  EXPECT_EQ(LocaleStringsOfLanguage(9).Field(87), "Report \"%s\"");
  EXPECT_EQ(LocaleStringsOfLanguage(12).TextPrepareError,
            "Erreur durant la pr\xe9partaion du rapport");
}

TEST(MessageTables, ActiveTableFollowsStartUpLocale) {
  // The test binary was started with whatever locale the caller had; the
  // active table holds the texts of that language, fixed since start-up.
  const int language = UserPrimaryLanguage();
  const TLanguageTexts *expected = nullptr;
  for (const TLanguageTexts &c : LanguageTexts)
    if (c.language == language)
      expected = &c;
  ASSERT_NE(expected, nullptr) << "no known texts of language " << language;
  EXPECT_EQ(ActiveLocaleStrings.TextPage, expected->page) << language;
  EXPECT_EQ(ActiveLocaleStrings.TextWebPage, expected->webPage) << language;
  EXPECT_EQ(ActiveLocaleStrings.TextAt, expected->at) << language;
  EXPECT_EQ(ActiveLocaleStrings.TextReportTitle, expected->reportTitle) << language;
}

// Run in a child process by StartUpChoice: the table chosen when the program
// started holds the expected word for "Page".
CHILD_TEST(MessageTables, ActiveTableInChild) {
  const char *expected = std::getenv("VLX_EXPECTED_TEXT_PAGE");
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(ActiveLocaleStrings.TextPage, expected);
}

TEST(MessageTables, StartUpChoice) {
  struct Case {
    std::vector<std::string> env;
    const char *page;
  } cases[] = {
      {{"LANG=pt_BR.UTF-8"}, "P\xe1gina"},
      {{"LANG=en_US.UTF-8", "LC_MESSAGES=es_ES"}, "P\xe1gina"},
      {{"LANG=fr_FR", "LC_ALL=sv_SE"}, "Seite"},
      {{"LANG=de_DE.UTF-8"}, "Page"},
      {{"LC_ALL=C"}, "Page"},
      {{}, "Page"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> env = c.env;
    env.push_back(std::string("VLX_EXPECTED_TEXT_PAGE=") + c.page);
    EXPECT_TRUE(RunTestInChild("MessageTables.ActiveTableInChild", env)) << c.page;
  }
}
