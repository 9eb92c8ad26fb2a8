// Settings objects' rules: how border sides and their flags keep each other
// consistent, which setting tells the owner what, margins' defaults and
// assignment, paper sizes and orientation, and the background's auto size.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/RLReport.h"
#include "engine/RLReportSettings.h"
#include "pagemodel/RLMetaFile.h"
#include "tests/engine/SettingsTestHost.h"

using SettingsTest::THost;

namespace {

// Puts the whole state into one string: the drawn sides, then the fixed ones, each as left, top,
// right, bottom, then the name of Sides. "D-DD ---- sdCustom" is every side but the top drawn and
// none fixed.
std::string Flags(const TRLBorders &b) {
  std::string s;
  for (bool f : {b.DrawLeft(), b.DrawTop(), b.DrawRight(), b.DrawBottom()})
    s += f ? 'D' : '-';
  s += ' ';
  for (bool f : {b.FixedLeft(), b.FixedTop(), b.FixedRight(), b.FixedBottom()})
    s += f ? 'F' : '-';
  s += ' ';
  s += RLReportSettings::BorderSidesInfo().Name(b.Sides());
  return s;
}

TEST(SettingsRulesTest, BorderSidesAndFlagsFollowEachOther) {
  struct Case {
    const char *What;
    // Kept as a function because each case runs twice, on borders with an owner and on borders
    // without one.
    std::function<void(TRLBorders &)> Steps;
    const char *Flags;
    // What the owner was told, in order. A change of layout gives the pair AdjustBounds Repaint, a
    // change of looks gives Repaint alone, and an empty string means silence.
    const char *Log;
  } cases[] = {
      {"sdAll draws every side", [](TRLBorders &b) { b.SetSides(sdAll); }, "DDDD ---- sdAll",
       "AdjustBounds Repaint"},
      {"clearing a side of sdAll makes it custom",
       [](TRLBorders &b) {
         // Two changes, two pairs: SetSides notifies once for all four sides, and clearing the top
         // notifies again.
         b.SetSides(sdAll);
         b.SetDrawTop(false);
       },
       "D-DD ---- sdCustom", "AdjustBounds Repaint AdjustBounds Repaint"},
      {"clearing the last custom side stays custom",
       [](TRLBorders &b) {
         b.SetDrawLeft(true);
         b.SetDrawLeft(false);
       },
       "---- ---- sdCustom", "AdjustBounds Repaint AdjustBounds Repaint"},
      {"setting all four sides one by one stays custom",
       [](TRLBorders &b) {
         // Sides is not worked back from the flags: with all four on it still reads sdCustom, and
         // each setter notifies by itself.
         b.SetDrawLeft(true);
         b.SetDrawTop(true);
         b.SetDrawRight(true);
         b.SetDrawBottom(true);
       },
       "DDDD ---- sdCustom",
       "AdjustBounds Repaint AdjustBounds Repaint AdjustBounds Repaint AdjustBounds Repaint"},
      {"a fixed side turns its side on", [](TRLBorders &b) { b.SetFixedLeft(true); },
       "D--- F--- sdCustom", "AdjustBounds Repaint"},
      {"clearing a side clears its fixed flag",
       [](TRLBorders &b) {
         // A fixed side must also be a drawn one. Fixing turns the side on, so clearing the side
         // has to drop the fixed flag with it.
         b.SetFixedRight(true);
         b.SetDrawRight(false);
       },
       "---- ---- sdCustom", "AdjustBounds Repaint AdjustBounds Repaint"},
      {"fixing a side already drawn tells no one",
       [](TRLBorders &b) {
         // The top is already drawn, so fixing it changes neither layout nor looks. The single
         // pair comes from SetSides.
         b.SetSides(sdAll);
         b.SetFixedTop(true);
       },
       "DDDD -F-- sdAll", "AdjustBounds Repaint"},
      {"sdNone clears draw and fixed flags",
       [](TRLBorders &b) {
         b.SetSides(sdAll);
         b.SetFixedBottom(true);
         b.SetSides(sdNone);
       },
       "---- ---- sdNone", "AdjustBounds Repaint AdjustBounds Repaint"},
      {"sdCustom changes nothing and tells no one",
       [](TRLBorders &b) {
         // Choosing sdCustom changes the name alone; the four flags set by sdAll stay as they
         // were.
         b.SetSides(sdAll);
         b.SetSides(sdCustom);
       },
       "DDDD ---- sdCustom", "AdjustBounds Repaint"},
      {"an unchanged value does nothing",
       [](TRLBorders &b) {
         // These are the values new borders start with, so each setter finds nothing to change and
         // returns without telling the owner.
         b.SetSides(sdNone);
         b.SetDrawLeft(false);
         b.SetFixedLeft(false);
         b.SetWidth(1);
         b.SetColor(clBlack);
         b.SetStyle(bsSolid);
       },
       "---- ---- sdNone", ""},
      {"colour and style only repaint",
       [](TRLBorders &b) {
         b.SetColor(clRed);
         b.SetStyle(bsClear);
       },
       "---- ---- sdNone", "Repaint Repaint"},
      {"width re-lays out; a negative width is ignored",
       [](TRLBorders &b) {
         // The second call is dropped without a notice, so the width stays 4 and the log holds one
         // pair.
         b.SetWidth(4);
         b.SetWidth(-1);
       },
       "---- ---- sdNone", "AdjustBounds Repaint"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    // A fresh host for each case, so that flags start from their defaults and the log starts
    // empty.
    THost host(nullptr);
    c.Steps(host.Borders);
    EXPECT_EQ(Flags(host.Borders), c.Flags);
    EXPECT_EQ(host.TakeLog(), c.Log);
    // Without an owner the same steps give the same flags and fail nowhere.
    TRLBorders alone(nullptr);
    c.Steps(alone);
    EXPECT_EQ(Flags(alone), c.Flags);
  }
  THost host(nullptr);
  // The limit lies between -1 and 0: a negative width leaves the initial 1 in place, while 0 is
  // accepted and stored.
  host.Borders.SetWidth(-5);
  EXPECT_EQ(host.Borders.Width(), 1);
  host.Borders.SetWidth(0);
  EXPECT_EQ(host.Borders.Width(), 0);
}

TEST(SettingsRulesTest, SidesAreDrawnWhenFixedOrWhenTheReportPrintsInFull) {
  struct Case {
    bool Owner, FullFeature;
    // Top is fixed, so it shows in every row. Left and bottom are drawn but not fixed and need a
    // report printing in full; right was not turned on.
    const char *CanDraw; // left, top, right, bottom
  } cases[] = {
      {true, true, "DD-D"},
      {true, false, "-D--"},
      {false, false, "-D--"},
  };
  for (const auto &c : cases) {
    THost host(nullptr);
    host.FullFeature = c.FullFeature;
    // Without an owner there is no report to ask, and the borders behave as if it did not print in
    // full.
    TRLBorders borders(c.Owner ? &host : nullptr);
    borders.SetDrawLeft(true);
    borders.SetFixedTop(true);
    borders.SetDrawBottom(true);
    // One string is built from the four single questions, the other from bits 0 to 3 of
    // DrawableSides in the same side order. The two must agree.
    std::string got, gotAtOnce;
    for (bool f : {borders.CanDrawLeft(), borders.CanDrawTop(), borders.CanDrawRight(),
                   borders.CanDrawBottom()})
      got += f ? 'D' : '-';
    // The sides asked all at once, as printing and the client rectangle ask.
    for (int side = 0; side < 4; ++side)
      gotAtOnce += borders.DrawableSides() & (1u << side) ? 'D' : '-';
    EXPECT_EQ(got, c.CanDraw) << c.Owner << c.FullFeature;
    EXPECT_EQ(gotAtOnce, c.CanDraw) << c.Owner << c.FullFeature;
  }
}

TEST(SettingsRulesTest, BordersTellANewParentControl) {
  THost first(nullptr), second(nullptr);
  TRLBorders borders(&first);
  EXPECT_EQ(borders.ParentControl(), &first);
  EXPECT_EQ(borders.GetOwner(), &first);
  // The new parent is told at once, since its client area may change with the borders it receives.
  // Setting the same parent again is no change and stays silent.
  borders.SetParentControl(&second);
  EXPECT_EQ(borders.ParentControl(), &second);
  EXPECT_EQ(second.TakeLog(), "AdjustBounds Repaint");
  borders.SetParentControl(&second);
  EXPECT_EQ(second.TakeLog(), "");
  // With no parent, later changes reach no control, not even the owner given at construction.
  borders.SetParentControl(nullptr);
  borders.SetSides(sdAll);
  EXPECT_EQ(first.TakeLog() + second.TakeLog(), "");
}

TEST(SettingsRulesTest, MarginsInPixelsFollowEveryChange) {
  using RLMetaFile::MMToPixels;
  THost host(nullptr);
  EXPECT_EQ(host.Margins.Pixels(), Rect(0, 0, 0, 0));
  // SetDefaults sets the current margins along with the defaults, so the pixel values must follow
  // it as they follow the single setters.
  host.Margins.SetDefaults(10, 11, 12, 13);
  EXPECT_EQ(host.Margins.Pixels(),
            Rect(MMToPixels(10), MMToPixels(11), MMToPixels(12), MMToPixels(13)));
  host.Margins.SetLeftMargin(5);
  host.Margins.SetBottomMargin(0);
  EXPECT_EQ(host.Margins.Pixels(), Rect(MMToPixels(5), MMToPixels(11), MMToPixels(12), 0));
  TRLMargins other(nullptr);
  other.SetDefaults(1, 2, 3, 4);
  // Assignment is one more way for the margins to change, and the pixels must not keep the values
  // from before it.
  host.Margins.Assign(other);
  EXPECT_EQ(host.Margins.Pixels(),
            Rect(MMToPixels(1), MMToPixels(2), MMToPixels(3), MMToPixels(4)));
  EXPECT_EQ(RLReport::MarginsPixels(host.Margins), host.Margins.Pixels());
}

TEST(SettingsRulesTest, MarginsDefaultsAndAssignment) {
  THost host(nullptr);
  // Setting defaults is silent, unlike the setters: the log is still empty although all four
  // margins changed.
  host.Margins.SetDefaults(10, 11, 12, 13);
  EXPECT_EQ(host.TakeLog(), "");
  EXPECT_EQ(host.Margins.LeftMargin(), 10);
  EXPECT_EQ(host.Margins.BottomMargin(), 13);
  EXPECT_EQ(host.Margins.DefaultTopMargin(), 11);
  EXPECT_EQ(host.Margins.DefaultRightMargin(), 12);

  host.Margins.SetRightMargin(12);
  EXPECT_EQ(host.TakeLog(), "");
  host.Margins.SetRightMargin(5);
  EXPECT_EQ(host.TakeLog(), "AdjustBounds Repaint");

  // Values go across through the setters, defaults stay behind.
  TRLMargins other(nullptr);
  other.SetDefaults(1, 2, 3, 4);
  // Left now differs from its default of 1, so the 7 found after the assignment shows that current
  // values are copied, not defaults.
  other.SetLeftMargin(7);
  host.Margins.Assign(other);
  EXPECT_EQ(host.Margins.LeftMargin(), 7);
  EXPECT_EQ(host.Margins.TopMargin(), 2);
  EXPECT_EQ(host.Margins.RightMargin(), 3);
  EXPECT_EQ(host.Margins.BottomMargin(), 4);
  EXPECT_EQ(host.Margins.DefaultLeftMargin(), 10);
  // One pair for each margin, because all four differ from what the host held: 10 to 7, 11 to 2, 5
  // to 3 and 13 to 4.
  EXPECT_EQ(host.TakeLog(), "AdjustBounds Repaint AdjustBounds Repaint AdjustBounds Repaint "
                            "AdjustBounds Repaint");

  TRLBorders borders(nullptr);
  try {
    // Margins accept other margins; another class raises, with both class names in the message.
    host.Margins.Assign(borders);
    FAIL() << "assigned borders to margins";
  } catch (const EConvertError &e) {
    EXPECT_EQ(e.Message, "Cannot assign a TRLBorders to a TRLMargins");
  }
}

TEST(SettingsRulesTest, PaperSizeDecidesWhetherDimensionsAreTaken) {
  THost host(nullptr);
  TRLPageSetup &setup = host.PageSetup;
  EXPECT_EQ(setup.ParentReport(), &host);

  setup.SetPaperSize(fpLetter);
  EXPECT_EQ(host.TakeLog(), "LoadMetrics AdjustBounds Repaint");
  double letterWidth = RLTypes::PaperTable[fpLetter].Width;
  EXPECT_EQ(setup.PaperWidth(), letterWidth);
  EXPECT_EQ(setup.PaperHeight(), RLTypes::PaperTable[fpLetter].Height);
  // While a named paper is chosen its table dimensions hold, so the width is ignored and no one is
  // told.
  setup.SetPaperWidth(100);
  EXPECT_EQ(setup.PaperWidth(), letterWidth);
  EXPECT_EQ(host.TakeLog(), "");

  setup.SetPaperSize(fpCustom);
  // Switching to custom keeps the last dimensions as a starting point, and from here on the
  // setters take effect.
  EXPECT_EQ(setup.PaperWidth(), letterWidth);
  setup.SetPaperWidth(100);
  EXPECT_EQ(setup.PaperWidth(), 100);
  setup.SetPaperWidth(0);
  setup.SetPaperHeight(0);
  EXPECT_EQ(setup.PaperWidth(), 100);
  EXPECT_EQ(setup.PaperHeight(), RLTypes::PaperTable[fpLetter].Height);
  // The two groups come from choosing fpCustom and from the width of 100; the zero dimensions were
  // ignored.
  EXPECT_EQ(host.TakeLog(), "LoadMetrics AdjustBounds Repaint LoadMetrics AdjustBounds Repaint");

  setup.SetPaperSize(fpA4);
  setup.SetOrientation(poLandscape);
  // Landscape swaps the sides when they are read: A4 stays 210 x 297 as paper and answers 297 x
  // 210 oriented.
  EXPECT_EQ(setup.OrientedWidth(), 297);
  EXPECT_EQ(setup.OrientedHeight(), 210);
  // Oriented dimensions are written straight into the paper's, unchecked.
  host.TakeLog();
  // In landscape the oriented width is the paper's height, so 300 lands in PaperHeight and 200 in
  // PaperWidth. The paper size still reads fpA4 and the owner hears nothing.
  setup.SetOrientedWidth(300);
  setup.SetOrientedHeight(200);
  EXPECT_EQ(setup.PaperHeight(), 300);
  EXPECT_EQ(setup.PaperWidth(), 200);
  EXPECT_EQ(setup.PaperSize(), fpA4);
  EXPECT_EQ(host.TakeLog(), "");
}

TEST(SettingsRulesTest, PageSetupOwnerMustBeAReportAndAssignCopiesThroughSetters) {
  // The owner is a component but not a report, so ParentReport answers null and the setters below
  // work without anyone to notify.
  TComponent notAReport(nullptr);
  TRLPageSetup orphan(&notAReport);
  EXPECT_EQ(orphan.ParentReport(), nullptr);
  orphan.SetPaperSize(fpCustom);
  orphan.SetPaperWidth(123);
  orphan.SetPaperHeight(45);
  orphan.SetOrientation(poLandscape);
  orphan.ForceEmulation = true;

  THost host(nullptr);
  // The paper size has to go across before the dimensions: under a named paper, 123 and 45 would
  // be ignored.
  host.PageSetup.Assign(orphan);
  EXPECT_EQ(host.PageSetup.PaperSize(), fpCustom);
  EXPECT_EQ(host.PageSetup.PaperWidth(), 123);
  EXPECT_EQ(host.PageSetup.PaperHeight(), 45);
  EXPECT_EQ(host.PageSetup.Orientation(), poLandscape);
  EXPECT_TRUE(host.PageSetup.ForceEmulation);
  // Four groups for paper size, width, height and orientation. ForceEmulation is copied too but is
  // a plain field and notifies no one.
  EXPECT_EQ(host.TakeLog(), "LoadMetrics AdjustBounds Repaint LoadMetrics AdjustBounds Repaint "
                            "LoadMetrics AdjustBounds Repaint LoadMetrics AdjustBounds Repaint");

  // A named paper given after custom dimensions takes its own dimensions.
  TRLPageSetup letter(nullptr);
  letter.SetPaperSize(fpLetter);
  host.PageSetup.Assign(letter);
  EXPECT_EQ(host.PageSetup.PaperWidth(), RLTypes::PaperTable[fpLetter].Width);
  EXPECT_EQ(host.PageSetup.Orientation(), poPortrait);
  EXPECT_FALSE(host.PageSetup.ForceEmulation);
}

TEST(SettingsRulesTest, BackgroundTakesThePictureSizeWhenAutoSized) {
  THost host(nullptr);
  TRLBackground &background = host.Background;
  TPicture picture;
  picture.SetGraphic(std::make_unique<TBitmap>(30, 20));

  background.SetPicture(picture);
  EXPECT_EQ(background.Width(), 30);
  EXPECT_EQ(background.Height(), 20);
  // The background keeps its own copy of the graphic, so the caller may change or drop its picture
  // afterwards.
  EXPECT_NE(background.Picture().Graphic(), picture.Graphic());
  EXPECT_EQ(background.Picture().Width(), 30);
  // Taking the picture changed width and height as well, yet the owner is told once.
  EXPECT_EQ(host.TakeLog(), "Repaint");

  // Without AutoSize the size stays; turning it on adjusts at once.
  background.SetAutoSize(false);
  background.SetWidth(5);
  picture.SetGraphic(std::make_unique<TBitmap>(8, 9));
  background.SetPicture(picture);
  EXPECT_EQ(background.Width(), 5);
  EXPECT_EQ(background.Height(), 20);
  background.SetAutoSize(true);
  EXPECT_EQ(background.Width(), 8);
  EXPECT_EQ(background.Height(), 9);
  // One Repaint each for turning AutoSize off, the width, the second picture and turning AutoSize
  // on.
  EXPECT_EQ(host.TakeLog(), "Repaint Repaint Repaint Repaint");

  // An empty picture or none leaves the size alone.
  picture.SetGraphic(std::make_unique<TBitmap>());
  background.SetPicture(picture);
  EXPECT_EQ(background.Width(), 8);
  picture.SetGraphic(nullptr);
  background.SetPicture(picture);
  EXPECT_EQ(background.Picture().Graphic(), nullptr);
  EXPECT_EQ(background.Height(), 9);

  host.TakeLog();
  background.SetAlign(faTop);
  background.SetArrange(baCenter);
  background.SetStretch(true);
  background.SetHeight(3);
  background.SetAlign(faTop);
  // Five calls but four notices: the second faTop changes nothing.
  EXPECT_EQ(host.TakeLog(), "Repaint Repaint Repaint Repaint");

  host.Degrade.SetDirection(ddHorizontal);
  host.Degrade.SetOppositeColor(clRed);
  host.Degrade.SetGranularity(0);
  host.Degrade.SetGranularity(0);
  // The granularity is stored as given. Counting values below 1 as 1 is left to drawing and
  // printing, so 0 reads back as 0.
  EXPECT_EQ(host.Degrade.Granularity(), 0);
  // Three notices for four calls, as repeating the granularity is no change.
  EXPECT_EQ(host.TakeLog(), "Repaint Repaint Repaint");
}

} // namespace
