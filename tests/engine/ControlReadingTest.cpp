// Control trees read from definitions: what relies on the reader's order
// (parents before properties, references after the stream, Loaded in creation
// order): carbon copies of a band block, holder offsets, friendly-name checks,
// fonts taken from the parent, and controls of other kinds laid out in a band.
#include <gtest/gtest.h>

#include <map>

#include "pagemodel/RLConsts.h"
#include "pagemodel/RLMetaVCL.h"
#include "platform/streaming/ComponentReader.h"
#include "platform/streaming/FormText.h"
#include "platform/system/Streams.h"
#include "tests/engine/ControlTestTools.h"

namespace {

class ControlReading : public ::testing::Test {
protected:
  void SetUp() override {
    RLReport::RegisterClasses();
    Classes::RegisterClass(TControlTestForm::StaticClass());
    Classes::RegisterClass(TTestPager::StaticClass());
    ComponentReader::RegisterInertClass("TChartStandIn");
  }
  void Read(const std::string &body) {
    std::string text = "object Form1: TControlTestForm\n"
                       "  object Report1: TTestPager\n"
                       "    Left = 0\n    Top = 0\n    Width = 200\n    Height = 300\n" +
                       body + "  end\nend\n";
    std::string bytes = FormData::WriteResource(FormText::Parse(text));
    TBytesStream stream(bytes);
    ComponentReader::ReadComponentRes(stream, form.get());
  }
  template <class T> T *Find(const char *name) {
    return dynamic_cast<T *>(form->FindComponent(name));
  }
  TOwned<TControlTestForm> form{new TControlTestForm(nullptr)};
};

TEST_F(ControlReading, ABandBlockTakesItsCarbonCopiesFromTheBandsReadBefore) {
  Read("    object Band1: TRLBand\n      Height = 20\n      CarbonCopies = 3\n"
       "      GroupIndex = 2\n    end\n"
       "    object Band2: TRLBand\n      Height = 20\n      GroupIndex = 2\n    end\n"
       "    object Band3: TRLBand\n      Height = 20\n      GroupIndex = 1\n    end\n");
  EXPECT_EQ(Find<TRLBand>("Band2")->CarbonCopies(), 3);
  EXPECT_EQ(Find<TRLBand>("Band3")->CarbonCopies(), 1);
  // The bands stack from the top of the report once it is loaded, the lower
  // group first.
  EXPECT_EQ(Find<TRLBand>("Band3")->BoundsRect(), Rect(0, 0, 200, 20));
  EXPECT_EQ(Find<TRLBand>("Band1")->Top(), 20);
  EXPECT_EQ(Find<TRLBand>("Band2")->Top(), 40);
}

TEST_F(ControlReading, HolderOffsetsAreTakenFromTheBoundsAsRead) {
  Read("    object Band1: TRLBand\n      Height = 60\n"
       "      object Held: TRLPanel\n        Left = 70\n        Top = 30\n"
       "        Width = 10\n        Height = 10\n        Holder = Holder1\n"
       "        HoldStyle = hsRelatively\n      end\n"
       "      object Holder1: TRLPanel\n        Left = 20\n        Top = 5\n"
       "        Width = 40\n        Height = 10\n      end\n    end\n");
  auto *held = Find<TRLPanel>("Held");
  auto *holder = Find<TRLPanel>("Holder1");
  ASSERT_EQ(held->Holder(), holder);
  EXPECT_EQ(held->HolderOffset, Point(50, 25));
  holder->SetBounds(30, 10, 40, 10);
  EXPECT_EQ(held->BoundsRect(), Rect(80, 35, 90, 45));
}

TEST_F(ControlReading, FriendlyNamesAreCheckedAsTheyAreRead) {
  Read("    object Band1: TRLBand\n      FriendlyName = 'bad name'\n    end\n"
       "    object Band2: TRLBand\n      FriendlyName = 'Detail'\n    end\n");
  EXPECT_EQ(Find<TRLBand>("Band1")->FriendlyName(), "");
  EXPECT_EQ(Find<TRLBand>("Band2")->FriendlyName(), "Detail");
  form.reset(new TControlTestForm(nullptr));
  try {
    Read("    object Band2: TRLBand\n      FriendlyName = 'Detail'\n    end\n"
         "    object Band3: TRLBand\n      FriendlyName = 'DETAIL'\n    end\n");
    FAIL() << "no error";
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message, RLConsts::ActiveLocaleStrings.TextNameInUse + " \"DETAIL\"");
  }
}

TEST_F(ControlReading, ChildrenTakeTheFontOfTheirParentWhenLoaded) {
  Read("    object Band1: TRLBand\n      Font.Name = 'Arial'\n      Font.Height = -16\n"
       "      ParentFont = False\n"
       "      object Panel1: TRLPanel\n      end\n"
       "      object Panel2: TRLPanel\n        Font.Name = 'Courier New'\n"
       "        ParentFont = False\n      end\n    end\n");
  EXPECT_EQ(Find<TRLPanel>("Panel1")->Font().Name(), "Arial");
  EXPECT_EQ(Find<TRLPanel>("Panel1")->Font().Height(), -16);
  EXPECT_EQ(Find<TRLPanel>("Panel2")->Font().Name(), "Courier New");
}

// A control read from a definition is in the loading state from its
// constructor on: a label is not measured in the platform's default font
// before its stored values come, so one stored without its size keeps the
// constructor's.
TEST_F(ControlReading, ReadLabelsAreNotMeasuredBeforeTheirValues) {
  Read("    object Band1: TRLBand\n      Height = 40\n"
       "      object Label1: TRLLabel\n        AutoSize = False\n      end\n"
       "      object Label2: TRLLabel\n        Left = 8\n        Top = 4\n"
       "        AutoSize = False\n        Width = 30\n      end\n    end\n");
  EXPECT_EQ(Find<TRLLabel>("Label1")->BoundsRect(), Rect(0, 0, 65, 17));
  EXPECT_EQ(Find<TRLLabel>("Label2")->BoundsRect(), Rect(8, 4, 38, 21));
  // Made in code, the label is measured at once, as before it has values.
  TRLLabel made(nullptr);
  EXPECT_NE(made.BoundsRect(), Rect(0, 0, 65, 17));
}

TEST_F(ControlReading, ControlsOfOtherKindsKeepTheirPlaceInTheLayout) {
  Read("    object Band1: TRLBand\n      Height = 80\n"
       "      object Chart1: TChartStandIn\n        Left = 4\n        Top = 4\n"
       "        Width = 50\n        Height = 30\n        Align = alBottom\n      end\n"
       "      object Panel1: TRLPanel\n        Align = faClient\n      end\n    end\n");
  auto *chart = form->FindComponent("Chart1");
  EXPECT_EQ(RLReport::ControlBounds(chart), Rect(0, 50, 200, 80));
  EXPECT_EQ(Find<TRLPanel>("Panel1")->BoundsRect(), Rect(0, 0, 200, 50));
}

} // namespace

namespace {

// A definition stores each control where it was laid out for the band's
// stored size; loading must not move it by its anchors.
TEST_F(ControlReading, AnchoredControlsKeepTheirStoredPlaces) {
  const char *anchorSets[] = {
      "[fkLeft, fkTop]", "[fkLeft, fkBottom]", "[fkRight]",         "[fkLeft, fkRight]", "[fkLeft]",
      "[fkTop]",         "[fkBottom]",         "[fkTop, fkBottom]",
  };
  std::string labels;
  for (size_t i = 0; i < std::size(anchorSets); ++i)
    labels += "      object Label" + std::to_string(i) +
              ": TRLLabel\n        Left = " + std::to_string(4 + 24 * i) +
              "\n        Top = 30\n        Width = 20\n" +
              "        Height = 16\n        Anchors = " + anchorSets[i] +
              "\n        AutoSize = False\n        Caption = 'L" + std::to_string(i) +
              "'\n      end\n";
  Read("    object Band1: TRLBand\n      Left = 0\n      Top = 0\n      Width = 200\n"
       "      Height = 56\n" +
       labels + "    end\n");
  auto *pager = Find<TTestPager>("Report1");
  auto *band = Find<TRLBand>("Band1");
  ASSERT_EQ(band->Height(), 56);
  for (size_t i = 0; i < std::size(anchorSets); ++i) {
    SCOPED_TRACE(anchorSets[i]);
    auto *label = Find<TRLLabel>(("Label" + std::to_string(i)).c_str());
    EXPECT_EQ(label->BoundsRect(), Bounds(4 + 24 * i, 30, 20, 16));
  }
  pager->BeginPage();
  pager->PrintBand(*band);
  pager->EndPage();
  ASSERT_EQ(pager->Pages.size(), 1u);
  const TRLGraphicSurface &page = *pager->Pages[0];
  std::map<std::string, TRect> printed;
  for (int i = 0; i < page.ObjectCount(); ++i)
    if (auto *t = dynamic_cast<const TRLTextObject *>(page.Objects(i)))
      printed[t->DisplayText()] = RLMetaVCL::MetaRectToRect(t->BoundsRect);
  for (size_t i = 0; i < std::size(anchorSets); ++i) {
    SCOPED_TRACE(anchorSets[i]);
    auto it = printed.find("L" + std::to_string(i));
    ASSERT_NE(it, printed.end());
    EXPECT_EQ(it->second, Bounds(4 + 24 * i, 30, 20, 16));
  }
}

} // namespace
