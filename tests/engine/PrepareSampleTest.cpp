// The shipped sample: its text-form definition, turned into the binary stream
// and read as the server reads definitions, prepares over the sample database
// into pages with the title, column header, groups and page footers.
#include <filesystem>

#include "platform/data/DataClasses.h"
#include "platform/streaming/ComponentReader.h"
#include "platform/streaming/FormText.h"
#include "platform/system/Streams.h"
#include "tests/TestTools.h"
#include "tests/engine/PrepareTestTools.h"

namespace {

using TestTools::ReadFile;

TEST(PrepareSample, TheSampleReportPreparesOverTheSampleDatabase) {
  RLReport::RegisterClasses();
  DataClasses::RegisterClasses();
  std::string source = std::string(VLX_SOURCE_DIR) + "/samples/";
  // The definition names its database relative to where it runs.
  TestTools::TTempFolder dir("vlx_sample");
  ASSERT_TRUE(std::filesystem::is_directory(dir.Path()));
  TestTools::WriteFile(dir / "sample.db", ReadFile(source + "sample.db"));
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  std::string bytes =
      FormData::WriteResource(FormText::Parse(ReadFile(source + "sample_report.txt")));
  TOwned<TComponent> root{new TComponent(nullptr)};
  TBytesStream stream(bytes);
  ComponentReader::ReadComponentRes(stream, root.get());
  auto *report = dynamic_cast<TRLReport *>(root->FindComponent("Report"));
  ASSERT_NE(report, nullptr);
  bool prepared = report->Prepare();
  EXPECT_EQ(chdir(cwd), 0);
  ASSERT_TRUE(prepared) << report->PrepareErrorText;
  auto pages = TPrepareHost::PageTexts(*report->Pages());
  ASSERT_EQ(pages.size(), 2u);
  int regions = 0, details = 0;
  for (const auto &page : pages) {
    EXPECT_EQ(page.back(), "Page " + std::to_string(&page - &pages[0] + 1) + " of 2");
    for (const std::string &t : page) {
      regions += t.rfind("Region: ", 0) == 0;
      details += t.size() > 3 && t[t.size() - 3] == '.';
    }
  }
  EXPECT_EQ(pages[0][0], "Orders by region");
  EXPECT_EQ(pages[0][1], "Customer");
  EXPECT_EQ(pages[0][4], "Region: North");
  EXPECT_GE(regions, 3);
  EXPECT_EQ(details, 60); // every order's amount, with two decimals
  root.reset();
}

} // namespace
