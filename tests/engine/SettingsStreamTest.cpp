// Settings objects in definitions: the value of every published property after
// construction against its declared default, which properties a definition
// holds, and definitions written and read back through the real stream reader.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/RLReportSettings.h"
#include "pagemodel/RLMetaFile.h"
#include "platform/streaming/ComponentReader.h"
#include "platform/streaming/FormText.h"
#include "platform/system/Streams.h"
#include "tests/engine/SettingsTestHost.h"

using SettingsTest::StoredNames;
using SettingsTest::THost;
using Names = std::vector<std::string>;

namespace {

// Every value is held as a double so that one table can serve enumerations, Booleans and floats;
// ValueOf brings a live property to the same form before the two are compared.
struct TExpected {
  const char *Name;
  double Value; // ordinals, Booleans and floats alike
};

// The published properties of each class in declaration order, with the value
// a new object has.
const std::vector<std::pair<const char *, std::vector<TExpected>>> Defaults = {
    {"TRLBorders",
     {{"Sides", sdNone},
      {"DrawLeft", 0},
      {"DrawTop", 0},
      {"DrawRight", 0},
      {"DrawBottom", 0},
      {"Width", 1},
      {"Color", 0},
      {"Style", bsSolid},
      {"FixedLeft", 0},
      {"FixedTop", 0},
      {"FixedRight", 0},
      {"FixedBottom", 0}}},
    {"TRLMargins", {{"LeftMargin", 0}, {"TopMargin", 0}, {"RightMargin", 0}, {"BottomMargin", 0}}},
    {"TRLPageSetup",
     {{"PaperSize", fpA4},
      {"Orientation", poPortrait},
      {"PaperWidth", 210},
      {"PaperHeight", 297},
      {"ForceEmulation", 0}}},
    {"TRLRealBounds", {{"UsedUnit", buNone}, {"Left", 0}, {"Top", 0}, {"Width", 0}, {"Height", 0}}},
    {"TRLBackground",
     {{"Align", faClient},
      {"Arrange", baAligned},
      {"AutoSize", 1},
      {"Height", 40},
      {"Stretch", 0},
      {"Width", 40},
      {"Picture", 0}}},
    {"TRLDegradeEffect", {{"Direction", ddNone}, {"OppositeColor", 0}, {"Granularity", 1}}},
};

// An object property has no number to compare, so it yields 0, which is what the Picture row of
// the table holds. Booleans go through GetOrd with the enumerations and come out as 0 or 1.
double ValueOf(const TPersistent &object, const TPropInfo &p) {
  switch (p.Kind) {
  case pkFloat: return p.GetFloat(object);
  case pkClass: return 0;
  default: return double(p.GetOrd(object));
  }
}

// The order here must be that of Defaults, because the test below pairs the two lists by index
// alone. A new settings class needs an entry at the same place in both.
std::vector<std::unique_ptr<TPersistent>> NewObjects(TPersistent *owner) {
  std::vector<std::unique_ptr<TPersistent>> objects;
  objects.push_back(std::make_unique<TRLBorders>(owner));
  objects.push_back(std::make_unique<TRLMargins>(owner));
  objects.push_back(std::make_unique<TRLPageSetup>(owner));
  objects.push_back(std::make_unique<TRLRealBounds>(owner));
  objects.push_back(std::make_unique<TRLBackground>(owner));
  objects.push_back(std::make_unique<TRLDegradeEffect>(owner));
  return objects;
}

// Runs the whole table twice, once for objects without an owner and once for objects owned by a
// host, since the starting values must not depend on having an owner.
TEST(SettingsStreamTest, ConstructedValuesAreTheDeclaredDefaults) {
  THost host(nullptr);
  // The casts give both list elements one type, without which the loop's initializer list could
  // not be deduced.
  for (TPersistent *owner :
       {static_cast<TPersistent *>(nullptr), static_cast<TPersistent *>(&host)}) {
    auto objects = NewObjects(owner);
    // Asserted rather than expected, because Defaults[i] is indexed by the object count right
    // after.
    ASSERT_EQ(objects.size(), Defaults.size());
    for (size_t i = 0; i < objects.size(); ++i) {
      const TPersistent &object = *objects[i];
      const auto &[className, expected] = Defaults[i];
      EXPECT_EQ(object.ClassName(), className);
      EXPECT_EQ(object.ClassType().Parent(), &TPersistent::StaticClass());
      auto props = object.ClassType().Properties();
      // A property published without a row in the table stops the test here, before expected[k]
      // could be read past its end.
      ASSERT_EQ(props.size(), expected.size()) << className;
      for (size_t k = 0; k < props.size(); ++k) {
        const TPropInfo &p = *props[k];
        SCOPED_TRACE(std::string(className) + "." + p.Name);
        EXPECT_EQ(p.Name, expected[k].Name);
        EXPECT_TRUE(p.Writable());
        EXPECT_DOUBLE_EQ(ValueOf(object, p), expected[k].Value);
        if (p.Kind == pkClass)
          continue;
        // A value equal to the default is left out of a definition, so the
        // declared default must be what the constructor sets; only a
        // property the writer never takes may go without one.
        if (p.Default.IsEmpty()) {
          EXPECT_FALSE(p.Stored(object));
          continue;
        }
        // A Boolean default is read as a Boolean and then widened, so that True compares as 1, the
        // way ValueOf reports it.
        double declared =
            p.Kind == pkBoolean ? double(p.Default.AsBoolean()) : p.Default.AsDouble();
        EXPECT_DOUBLE_EQ(declared, expected[k].Value);
      }
      // StoredNames also descends into object properties that are stored, so this covers an empty
      // picture too: it must not add a Data entry to the definition of a new background.
      EXPECT_TRUE(StoredNames(object).empty()) << className;
    }
  }
  EXPECT_EQ(host.Background.Picture().Graphic(), nullptr);
  // Neither the host's own six objects nor those NewObjects builds on it may notify the owner
  // while they are being constructed; a single notice would leave an entry in the log.
  EXPECT_EQ(host.TakeLog(), "");
}

// With sdAll the draw flags are on and so differ from their default of False, yet Sides alone is
// listed: the flags follow from it. Once one flag is cleared by hand, Sides no longer describes
// them and the flags have to be stored themselves.
TEST(SettingsStreamTest, BordersStoreDrawFlagsOnlyForCustomSides) {
  TRLBorders borders(nullptr);
  borders.SetSides(sdAll);
  EXPECT_EQ(StoredNames(borders), Names{"Sides"});
  borders.SetDrawTop(false);
  EXPECT_EQ(borders.Sides(), sdCustom);
  // sdCustom is the first value, not the default: Sides goes too.
  EXPECT_EQ(StoredNames(borders), (Names{"Sides", "DrawLeft", "DrawRight", "DrawBottom"}));
  borders.SetFixedLeft(true);
  borders.SetColor(clRed);
  borders.SetWidth(2);
  // Names come in declaration order, not in the order of the setter calls: FixedLeft was set first
  // and is listed last. DrawTop is missing because it is False, its default.
  EXPECT_EQ(StoredNames(borders),
            (Names{"Sides", "DrawLeft", "DrawRight", "DrawBottom", "Width", "Color", "FixedLeft"}));
}

// The count ties the enumerator table to PaperSizeCount, so the two must grow together. Looking up
// a name ignores case, as FPLETTER shows, while Name returns the spelling of the enumerator.
TEST(SettingsStreamTest, PaperSizesGoByTheirEnumeratorNames) {
  const TEnumInfo &papers = RLReportSettings::PaperSizeInfo();
  EXPECT_EQ(papers.Count(), RLTypes::PaperSizeCount);
  EXPECT_EQ(papers.Name(fpEng_Imperial), "fpEng_Imperial");
  EXPECT_EQ(papers.Value("FPLETTER"), fpLetter);
}

TEST(SettingsStreamTest, PaperDimensionsAreStoredOnlyForCustomPaper) {
  TRLPageSetup setup(nullptr);
  setup.SetPaperSize(fpLetter);
  setup.SetOrientation(poLandscape);
  EXPECT_EQ(StoredNames(setup), (Names{"PaperSize", "Orientation"}));
  // Only the paper size changes here, and that alone brings both dimensions into the definition,
  // after the size they depend on.
  setup.SetPaperSize(fpCustom);
  EXPECT_EQ(StoredNames(setup), (Names{"PaperSize", "Orientation", "PaperWidth", "PaperHeight"}));
}

// What counts is the difference from the defaults given by the owner, not from zero. The cleared
// margin shows it: 0 against a default of 10 must be written. StoredProperties drops a published
// float of 0, so that name can only come from the defined properties of the class, which it asks
// last.
TEST(SettingsStreamTest, MarginsAreWrittenWhereTheyDifferFromTheOwnersDefaults) {
  struct Case {
    const char *What;
    double Default;
    double Left, Top;
    Names Written;
  } cases[] = {
      {"report margins at their 10 mm", 10, 10, 10, {}},
      {"site margins of 10 mm", 0, 10, 0, {"LeftMargin"}},
      {"report margin cleared", 10, 0, 10, {"LeftMargin"}},
      {"site margins untouched", 0, 0, 0, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TRLMargins margins(nullptr);
    // This moves the margins themselves to the defaults as well, so it has to come before the
    // setters. It is also why the right and bottom margins, which no case sets, are not written in
    // any row.
    margins.SetDefaults(c.Default, c.Default, c.Default, c.Default);
    margins.SetLeftMargin(c.Left);
    margins.SetTopMargin(c.Top);
    EXPECT_EQ(StoredNames(margins), c.Written);
  }
}

// A definition of the host written with the real binary writer and read back
// with the real reader into a new host.
void RoundTrip(const THost &from, THost &into) {
  // The class name is the one THost gives its class builder, which differs from the name of the
  // C++ class.
  TFormObject root;
  root.ClassName = "TSettingsHost";
  root.Name = "Host";
  // With an empty prefix the nested settings come out as paths such as Borders.Sides, in
  // declaration order, so PaperSize reaches the reader before PaperWidth and PaperHeight.
  SettingsTest::StoredProperties(from, "", root.Properties);
  std::string bytes = FormData::WriteResource(root);
  TReader reader(bytes.data(), bytes.size());
  reader.ReadRootComponent(&into);
}

// Gives the settings values away from their defaults, since a property left at its default is not
// written and would prove nothing about the stream.
TEST(SettingsStreamTest, ChangedSettingsSurviveWritingAndReading) {
  THost from(nullptr);
  from.Borders.SetSides(sdAll);
  // Clearing one flag after sdAll turns Sides into sdCustom, so the individual flags have to
  // travel through the stream.
  from.Borders.SetDrawTop(false);
  from.Borders.SetFixedBottom(true);
  from.Borders.SetWidth(3);
  from.Borders.SetColor(clBtnFace);
  from.Borders.SetStyle(bsCross);
  from.Margins.SetDefaults(10, 10, 10, 10);
  from.Margins.SetLeftMargin(12.5);
  // A zero margin against a default of 10 checks that zero is carried over and not taken for an
  // absent value.
  from.Margins.SetBottomMargin(0);
  from.PageSetup.SetPaperSize(fpCustom);
  from.PageSetup.SetPaperWidth(100.25);
  from.PageSetup.SetPaperHeight(150);
  from.PageSetup.SetOrientation(poLandscape);
  from.PageSetup.ForceEmulation = true;
  from.RealBounds.UsedUnit = buInches;
  from.RealBounds.Left = 1.5;
  from.RealBounds.Height = -2.25;
  from.Background.SetAlign(faCenterBottom);
  from.Background.SetArrange(baDistributed);
  from.Background.SetAutoSize(false);
  from.Background.SetWidth(7);
  from.Background.SetHeight(9);
  from.Background.SetStretch(true);
  from.Degrade.SetDirection(ddVertical);
  // A number that no colour identifier stands for is written as an integer, whereas a colour such
  // as clBtnFace can go by its name.
  from.Degrade.SetOppositeColor(0x123456);
  from.Degrade.SetGranularity(4);

  THost into(nullptr);
  // The reader's margins keep the defaults the owner set; only the changed
  // ones arrive.
  into.Margins.SetDefaults(10, 10, 10, 10);
  // Taken after the defaults are set and before reading, so that the top and right sides can be
  // checked for having stayed as they were.
  const TRect before = into.Margins.Pixels();
  RoundTrip(from, into);
  // Margins read from the stream are measured anew.
  EXPECT_EQ(into.Margins.Pixels(), Rect(RLMetaFile::MMToPixels(12.5), before.Top, before.Right, 0));

  EXPECT_EQ(into.Borders.Sides(), sdCustom);
  EXPECT_TRUE(into.Borders.DrawLeft() && into.Borders.DrawRight() && into.Borders.DrawBottom());
  EXPECT_FALSE(into.Borders.DrawTop());
  EXPECT_TRUE(into.Borders.FixedBottom());
  EXPECT_EQ(into.Borders.Width(), 3);
  EXPECT_EQ(into.Borders.Color(), clBtnFace);
  EXPECT_EQ(into.Borders.Style(), bsCross);
  // Exact comparison works for the fractions used here, because 12.5, 100.25, 1.5 and -2.25 are
  // all represented exactly in binary.
  EXPECT_EQ(into.Margins.LeftMargin(), 12.5);
  // The top and right margins are not in the stream, as they equal the defaults in the source
  // host. The 10 found here comes from the defaults set on the receiving host.
  EXPECT_EQ(into.Margins.TopMargin(), 10);
  EXPECT_EQ(into.Margins.RightMargin(), 10);
  EXPECT_EQ(into.Margins.BottomMargin(), 0);
  EXPECT_EQ(into.PageSetup.PaperSize(), fpCustom);
  EXPECT_EQ(into.PageSetup.PaperWidth(), 100.25);
  EXPECT_EQ(into.PageSetup.PaperHeight(), 150);
  EXPECT_EQ(into.PageSetup.Orientation(), poLandscape);
  EXPECT_TRUE(into.PageSetup.ForceEmulation);
  EXPECT_EQ(into.RealBounds.UsedUnit, buInches);
  EXPECT_EQ(into.RealBounds.Left, 1.5);
  EXPECT_EQ(into.RealBounds.Height, -2.25);
  EXPECT_EQ(into.Background.Align(), faCenterBottom);
  EXPECT_EQ(into.Background.Arrange(), baDistributed);
  EXPECT_FALSE(into.Background.AutoSize());
  EXPECT_EQ(into.Background.Width(), 7);
  EXPECT_EQ(into.Background.Height(), 9);
  EXPECT_TRUE(into.Background.Stretch());
  EXPECT_EQ(into.Degrade.Direction(), ddVertical);
  EXPECT_EQ(into.Degrade.OppositeColor(), 0x123456);
  EXPECT_EQ(into.Degrade.Granularity(), 4);
}

// Parses the text into a form object, turns that into the binary resource form and reads it into
// the host passed in, which is returned. Properties the text does not mention keep the values the
// host had.
THost &ReadText(THost &host, const std::string &text) {
  std::string bytes = FormData::WriteResource(FormText::Parse(text));
  TReader reader(bytes.data(), bytes.size());
  reader.ReadRootComponent(&host);
  return host;
}

TEST(SettingsStreamTest, DefinitionTextLoadsWithNamesAndColourIdentifiers) {
  THost host(nullptr);
  ReadText(host, "object Host: TSettingsHost\n"
                 "  Borders.Sides = sdCustom\n"
                 "  Borders.DrawLeft = True\n"
                 "  Borders.Color = clRed\n"
                 "  Margins.LeftMargin = 10.0\n"
                 "  Margins.TopMargin = 3\n"
                 "  PageSetup.PaperSize = fpCustom\n"
                 "  PageSetup.PaperWidth = 100.0\n"
                 "  PageSetup.PaperHeight = 80.0\n"
                 "  Degrade.OppositeColor = clWindow\n"
                 "end\n");
  EXPECT_EQ(host.Borders.Sides(), sdCustom);
  EXPECT_TRUE(host.Borders.DrawLeft());
  EXPECT_EQ(host.Borders.Color(), clRed);
  EXPECT_EQ(host.Margins.LeftMargin(), 10);
  // The text gives this margin as the integer 3, so a float property must accept a whole number as
  // well as 10.0.
  EXPECT_EQ(host.Margins.TopMargin(), 3);
  // A custom size loads because the size comes before its dimensions.
  EXPECT_EQ(host.PageSetup.PaperWidth(), 100);
  EXPECT_EQ(host.PageSetup.PaperHeight(), 80);
  EXPECT_EQ(host.Degrade.OppositeColor(), clWindow);
  // Margins read from a definition are stored without a notice; the rest
  // went through their setters.
  EXPECT_EQ(host.TakeLog(), "AdjustBounds Repaint Repaint "
                            "LoadMetrics AdjustBounds Repaint LoadMetrics AdjustBounds Repaint "
                            "LoadMetrics AdjustBounds Repaint Repaint");
}

TEST(SettingsStreamTest, BackgroundPictureLoadsFromItsDataProperty) {
  TPicture picture;
  auto bitmap = std::make_unique<TBitmap>(3, 2);
  // Marks the last pixel of the last row, so that a picture loaded with its rows or columns
  // swapped round would not pass.
  bitmap->Canvas().SetPixel(2, 1, clRed);
  picture.SetGraphic(std::move(bitmap));
  TMemoryStream data;
  picture.WriteData(data);

  TFormObject root;
  root.ClassName = "TSettingsHost";
  root.Name = "Host";
  root.Properties.push_back({"Background.Width", TFormValue::Integer(3)});
  root.Properties.push_back({"Background.Height", TFormValue::Integer(2)});
  // Data is reached through two object properties, Background and then Picture, and carries
  // exactly the bytes that WriteData produced.
  root.Properties.push_back({"Background.Picture.Data", TFormValue::Binary(data.AsString())});
  std::string bytes = FormData::WriteResource(root);
  THost host(nullptr);
  TReader reader(bytes.data(), bytes.size());
  reader.ReadRootComponent(&host);

  // The cast gives null both for a picture without a graphic and for a graphic of another kind, so
  // the assertion below covers the two cases.
  const auto *loaded = dynamic_cast<const TBitmap *>(host.Background.Picture().Graphic());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Width(), 3);
  EXPECT_EQ(loaded->Height(), 2);
  EXPECT_EQ(PixelToColor(loaded->ScanLine(1)[2]), clRed);
  EXPECT_EQ(host.Background.Width(), 3);

  // Data that is not binary is refused as the reader refuses bad values.
  root.Properties = {{"Background.Picture.Data", TFormValue::Integer(5)}};
  // The property list was replaced, not extended, so the bad value is the only one in the new
  // bytes. A fresh host and reader are used, as the first reader was built on the old contents.
  bytes = FormData::WriteResource(root);
  THost other(nullptr);
  TReader bad(bytes.data(), bytes.size());
  EXPECT_THROW(bad.ReadRootComponent(&other), EReadError);
}

} // namespace
