// The paper table, finding a paper by its size in millimetres or pixels, and
// the paper code and orientation a printer is given for a size.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLTypes.h"

using namespace RLTypes;

TEST(PaperSizes, Table) {
  EXPECT_EQ(PaperTable.size(), 141u);
  EXPECT_EQ(fpCustom, 140);
  EXPECT_EQ(PaperTable[fpA4].Description, "A4 210 x 297 mm");
  EXPECT_EQ(PaperTable[fpA4].PaperCode, 9);
  EXPECT_FALSE(PaperTable[fpA4].UserSizeOnly);
  EXPECT_TRUE(PaperTable[fpA0].UserSizeOnly);
  EXPECT_EQ(PaperTable[fpA0].PaperCode, 0);
  EXPECT_EQ(PaperTable[fpCustom].PaperCode, UserPaperCode);
  EXPECT_FALSE(PaperTable[fpCustom].UserSizeOnly);
  EXPECT_EQ(PaperTable[fpEng_Imperial].Width, 761);
  EXPECT_EQ(PaperTable[fpA3_Extra].Width, 322.44);
  EXPECT_EQ(PaperTable[fpLetter].Description, "Letter 215.9 x 279.4 mm");
  EXPECT_EQ(PaperTable[fpA4].Name, "fpA4");
  EXPECT_EQ(PaperTable[fpLetter_Extra_Transverse].Name, "fpLetter_Extra_Transverse");
  EXPECT_EQ(PaperTable[fpCustom].Name, "fpCustom");
  int userOnly = 0;
  for (const TRLPaperInfo &p : PaperTable)
    userOnly += p.UserSizeOnly;
  EXPECT_EQ(userOnly, 60);
}

TEST(PaperSizes, BySize) {
  struct Case {
    double width, height;
    TRLPaperSize expected;
  } cases[] = {
      {210, 297, fpA4},     // before A4 Small and A4 Transverse of the same size
      {297, 210, fpCustom}, // landscape order is not listed
      {215.9, 279.4, fpLetter},  {215.9, 279.405, fpLetter}, // within the tolerance
      {215.9, 279.42, fpCustom},                             // outside it
      {841, 1189, fpCustom},                                 // A0 is a user size only
      {304.8, 279.4, fp12x11},                               // before Note and Letter Small
      {0, 0, fpCustom},          {148.004, 209.997, fpA5},
      {128, 182, fpB6_JIS},      {250, 354, fpCustom}, // B4 (JIS) is a user size only
  };
  for (const Case &c : cases)
    EXPECT_EQ(PaperSizeBySize(c.width, c.height), c.expected) << c.width << " x " << c.height;
}

TEST(PaperSizes, BySizeInPixels) {
  // Pixel sizes at 96 per inch turned back to millimetres miss by up to half
  // a pixel, far beyond the tolerance.
  EXPECT_EQ(PaperSizeBySize(794 * 25.4 / 96, 1123 * 25.4 / 96), fpCustom);
  EXPECT_EQ(PaperSizeBySize(816 * 25.4 / 96, 1056 * 25.4 / 96), fpLetter); // exact
}

TEST(PaperSizes, InPagePixels) {
  // No side of the table lies on a half pixel, so every way of rounding to
  // the nearest pixel gives the same page size.
  for (const TRLPaperInfo &p : PaperTable)
    for (double mm : {p.Width, p.Height}) {
      double pixels = mm * 96 / 25.4;
      EXPECT_GT(std::abs(pixels - std::floor(pixels) - 0.5), 1e-6) << p.Name;
      EXPECT_EQ(RLMetaFile::MMToPixels(mm), static_cast<int32_t>(std::floor(pixels + 0.5)))
          << p.Name;
    }
  EXPECT_EQ(RLMetaFile::MMToPixels(PaperTable[fpA4].Width), 794);
  EXPECT_EQ(RLMetaFile::MMToPixels(PaperTable[fpA4].Height), 1123);
  EXPECT_EQ(RLMetaFile::MMToPixels(PaperTable[fpLetter].Width), 816);
  EXPECT_EQ(RLMetaFile::MMToPixels(1e12), INT32_MAX); // clamped, as Round clamps
}

TEST(PaperSizes, Detect) {
  TRLDetectedPaper a4 = DetectPaperSize(true, 210, 297);
  EXPECT_EQ(a4.PaperCode, 9);
  EXPECT_EQ(a4.PaperWidth, 210);
  EXPECT_EQ(a4.PaperHeight, 297);
  EXPECT_EQ(a4.Orientation, 2);
  TRLDetectedPaper user = DetectPaperSize(false, 100, 150);
  EXPECT_EQ(user.PaperCode, 256);
  EXPECT_EQ(user.PaperWidth, 100);
  EXPECT_EQ(user.PaperHeight, 150);
  EXPECT_EQ(user.Orientation, 1);
  TRLDetectedPaper near = DetectPaperSize(false, 215.9, 279.405);
  EXPECT_EQ(near.PaperCode, 1);
  EXPECT_EQ(near.PaperHeight, 279.4); // the table's size, not the one asked
}
