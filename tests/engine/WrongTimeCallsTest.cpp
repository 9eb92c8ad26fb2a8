// Engine operations that report code may call at any moment: called at a time
// they cannot work (before the preparation, while it runs, without the state
// they need) they raise, and the report still prepares afterwards.
#include <gmock/gmock.h>

#include <functional>

#include "platform/system/Streams.h"
#include "tests/engine/PrepareTestTools.h"

namespace {

// A report of three records on one detail band, with the band's AfterPrint
// free for the case to use.
struct TWrongTimeHost : TPrepareHost {
  TWrongTimeHost() {
    TDataSource *src = Rows(3);
    report->SetDataSource(src);
    detail = Band(report, btDetail, 20, "D", src);
    label = new TRLLabel(form.get());
    label->SetName("Label1");
    label->SetParent(detail);
    label->SetCaption("x");
  }
  TRLBand *detail = nullptr;
  TRLLabel *label = nullptr;
};

struct TWrongTimeCase {
  const char *Name;
  // From the detail band's AfterPrint of the first record, or before preparing.
  bool WhilePreparing;
  std::function<void(TWrongTimeHost &)> Call;
  const char *Message;
};

// Runs call from the detail band's AfterPrint of the first record and answers
// the preparation's error text.
std::string RunWhilePreparing(TWrongTimeHost &h,
                              const std::function<void(TWrongTimeHost &)> &call) {
  bool done = false;
  auto previous = h.detail->AfterPrint.Handler;
  h.detail->AfterPrint.Set("", [&, previous](TObject *sender) {
    previous(sender);
    if (!done) {
      done = true;
      call(h);
    }
  });
  EXPECT_FALSE(h.report->Prepare());
  h.detail->AfterPrint.Set("", previous);
  return h.report->PrepareErrorText;
}

TEST(WrongTimeCalls, RaiseAndLeaveTheReportPreparable) {
  std::string file = testing::TempDir() + "vlx_wrongtime_" + std::to_string(getpid()) + ".rpf";
  const TWrongTimeCase cases[] = {
      {"NewPage before Prepare", false, [](TWrongTimeHost &h) { h.report->NewPage(); },
       "Report1.NewPage: the report is not being prepared"},
      {"PopBoundsRect without a push", false, [](TWrongTimeHost &h) { h.label->PopBoundsRect(); },
       "Label1.PopBoundsRect: no bounds were saved"},
      {"Surface of a closed site", false, [](TWrongTimeHost &h) { h.detail->OpenedSurface(); },
       "D.Surface: the surface is closed"},
      {"Prepare while preparing", true, [](TWrongTimeHost &h) { h.report->Prepare(); },
       "Report1.Prepare: the report is being prepared"},
      {"SaveToFile while preparing", true,
       [file](TWrongTimeHost &h) { h.report->SaveToFile(file); },
       "Report1.SaveToFile: the report is being prepared"},
      {"SaveToStream while preparing", true,
       [](TWrongTimeHost &h) {
         TMemoryStream stream;
         h.report->SaveToStream(stream);
       },
       "Report1.SaveToStream: the report is being prepared"},
      {"Clear while preparing", true, [](TWrongTimeHost &h) { h.report->Clear(); },
       "Report1.Clear: the report is being prepared"},
  };
  for (const TWrongTimeCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TWrongTimeHost h;
    if (c.WhilePreparing) {
      EXPECT_THAT(RunWhilePreparing(h, c.Call),
                  testing::HasSubstr(std::string("ERLReportError(") + c.Message + ")"));
    } else {
      try {
        c.Call(h);
        ADD_FAILURE() << "no error";
      } catch (const ERLReportError &e) {
        EXPECT_EQ(e.Message, c.Message);
      }
    }
    h.Log.clear();
    ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
    EXPECT_EQ(h.LogText(), "1: D1 D2 D3");
  }
  unlink(file.c_str());
}

TEST(WrongTimeCalls, TheSameCallsWorkAtTheirTime) {
  TWrongTimeHost h;
  std::vector<int> opened;
  int printed = 0;
  h.label->AfterPrint.Set("", [&](TObject *) {
    opened.push_back(h.detail->OpenedSurface().Opened());
    h.label->PushBoundsRect();
    h.label->PopBoundsRect();
  });
  // A page break asked for by report code while it prepares.
  h.detail->AfterPrint.Set("", [&, previous = h.detail->AfterPrint.Handler](TObject *sender) {
    previous(sender);
    if (++printed == 1)
      h.report->NewPage();
  });
  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  EXPECT_EQ(h.LogText(), "1: D1 / 2: D2 D3");
  EXPECT_EQ(opened, (std::vector<int>{1, 1, 1}));
}

} // namespace
