// The symbologies: the patterns, flags, widths and clamped ratios of texts in
// every barcode type, the published check digits, and the conversion error of
// a non-digit in the modulo-10 digit.
#include <gtest/gtest.h>

#include <optional>

#include "engine/RLBarcode.h"
#include "platform/core/Exceptions.h"
#include "tests/engine/ControlTestTools.h"

namespace {

// Tests the encoder at the level of its pattern string, in which a character stands for one bar or
// space and its width class. Most texts are checked by equivalence: a text that needs padding,
// cutting or a check digit must give the pattern of the finished text encoded plainly, and literal
// patterns anchor a number of symbologies. Settings carries the options of one encoding, and the
// fixture's Pattern applies them to a shared barcode and encodes. The invalid flag, ratio, widths
// and type name are then read from that barcode, so they describe its latest encoding.
struct Settings {
  TRLBarcodeType Type;
  bool CheckSum = false;
  TRLBarcodeCheckSumMethod Method = cmModule10;
  int Module = 1;
  double Ratio = 2;
};

class BarcodePattern : public ::testing::Test {
protected:
  BarcodePattern() : form(new TControlTestForm(nullptr)), code(new TRLBarcode(form.get())) {}

  // Sets all five options on every call, so nothing is left over from the case before.
  std::string Pattern(const Settings &s, const std::string &text) {
    code->SetBarcodeType(s.Type);
    code->SetCheckSum(s.CheckSum);
    code->SetCheckSumMethod(s.Method);
    code->SetModule(s.Module);
    code->SetRatio(s.Ratio);
    return code->MakeBarPattern(text);
  }

  TOwned<TControlTestForm> form;
  TRLBarcode *code;
};

// The expectations are tried in order: SameSettings, then Exact, then Length. The first one given
// decides, while Invalid is compared in every case.
struct PatternCase {
  const char *Label;
  Settings Given;
  std::string Text;
  // The pattern expected: that of Same encoded with SameSettings, or the
  // literal Exact, or only its length.
  std::optional<Settings> SameSettings;
  std::string Same = "";
  // Compared as a prefix, so a case may spell out just the start of a longer pattern.
  std::string Exact = "";
  // -1 means that the length is not checked, while 0 asks for an empty pattern.
  int Length = -1;
  bool Invalid = false;
};

TEST_F(BarcodePattern, TextsEncodeAsTheirEquivalents) {
  // The UPC-E digit is that of the expanded UPC-A number. 425261 expands to 04210000526, whose
  // weighted sum is 46, so the digit is 4. Number system 1 adds 3, giving 49 and the digit 1.
  const Settings ean13{bcEAN13}, ean8{bcEAN8}, upcA{bcUPC_A}, e0{bcUPC_E0}, e1{bcUPC_E1};
  // An empty brace in the place of SameSettings leaves the optional unset, so the row falls
  // through to Exact or Length. Code 39 adds its character even with cmNone: the values of CODE39
  // sum to 75, and 75 - 43 = 32 is W. MSI carries its digit with CheckSum off, the fifth group
  // being 4 for 1234. PostNet uses 2 + 5 * 10 + 1 = 53 elements for five digits.
  const PatternCase cases[] = {
      {"EAN-13 gets the published digit", {bcEAN13, true}, "590123412345", ean13, "5901234123457"},
      {"EAN-13 with cmNone stays short",
       {bcEAN13, true, cmNone},
       "590123412345",
       {},
       "",
       "",
       0,
       true},
      {"EAN-13 of 13 digits with CheckSum", {bcEAN13, true}, "5901234123457", {}, "", "", 0, true},
      {"EAN-8 keeps the last 7 of 11", {bcEAN8, true}, "12349638507", ean8, "96385074"},
      {"UPC-A pads a short text", {bcUPC_A}, "123", upcA, "000000000123"},
      {"UPC-A keeps all 11 digits", {bcUPC_A, true}, "03600029145", upcA, "036000291452"},
      {"UPC-A with cmNone is short", {bcUPC_A, true, cmNone}, "03600029145", {}, "", "", 0, true},
      {"UPC-A takes the first 12", {bcUPC_A}, "0360002914521", upcA, "036000291452"},
      {"UPC-E0 of 425261", {bcUPC_E0, true}, "425261", e0, "4252614"},
      {"UPC-E1 of 425261", {bcUPC_E1, true}, "425261", e1, "4252611"},
      {"UPC-E0 of 654321", {bcUPC_E0, true}, "654321", e0, "6543217"},
      {"UPC-E1 of 654321", {bcUPC_E1, true}, "654321", e1, "6543214"},
      {"Code 39 leaves out small letters", {bcCode39}, "abc", Settings{bcCode39}, "", "", -1, true},
      {"Code 39 extended", {bcCode39Extended}, "abc", Settings{bcCode39}, "+A+B+C"},
      {"Code 39 modulo 43", {bcCode39, true, cmNone}, "CODE39", Settings{bcCode39}, "CODE39W"},
      {"Code 128C pads an odd text", {bcCode128C}, "12345", Settings{bcCode128C}, "012345"},
      {"Code 128B outside its column", {bcCode128B}, "\x7f", Settings{bcCode128B}, " "},
      {"Code 128A has no small letters", {bcCode128A}, "a", Settings{bcCode128A}, " "},
      {"2 of 5 interleaved drops an odd digit",
       {bcCode2OF5Interleaved},
       "12345",
       Settings{bcCode2OF5Interleaved},
       "1234"},
      {"digits only",
       {bcCode2OF5Industry},
       "12a4",
       Settings{bcCode2OF5Industry},
       "1204",
       "",
       -1,
       true},
      {"digits only trims", {bcCode2OF5Matrix}, " 12 ", Settings{bcCode2OF5Matrix}, "12"},
      {"Code 128 start A",
       {bcCode128A},
       "",
       {},
       "",
       "605351"
       "606161"
       "6270506"},
      {"MSI of 1234",
       {bcMSI},
       "1234",
       {},
       "",
       "60"
       "51515160"
       "51516051"
       "51516060"
       "51605151"
       "51605151"
       "515"},
      {"PostNet of 12345", {bcPostNet}, "12345", {}, "", "", 53},
      {"PostNet digit 0",
       {bcPostNet},
       "0",
       {},
       "",
       "51"
       "5151A1A1A1"
       "5"},
      {"Codabar",
       {bcCodaBar},
       "10",
       {},
       "",
       "5061515"
       "0"
       "5050615"
       "0"
       "5050516"
       "0"
       "5151506"},
      {"Codabar leaves out letters", {bcCodaBar}, "x", Settings{bcCodaBar}, "", "", -1, true},
      {"2 of 5 industrial",
       {bcCode2OF5Industry},
       "0",
       {},
       "",
       "606050"
       "50506060"
       "50"
       "605060"},
      {"2 of 5 matrix",
       {bcCode2OF5Matrix},
       "0",
       {},
       "",
       "705050"
       "50615"
       "0"
       "70505"},
      {"EAN-8 sample",
       {bcEAN8},
       "00000000",
       {},
       "",
       "505"
       "2605260526052605"
       "05050"
       "7150715071507150"
       "505"},
  };
  for (const PatternCase &c : cases) {
    SCOPED_TRACE(c.Label);
    std::string p = Pattern(c.Given, c.Text);
    // The flag is read before the shared barcode encodes anything else.
    EXPECT_EQ(code->InvalidCodeFound(), c.Invalid);
    if (c.SameSettings) {
      // A second barcode encodes the equivalent text, which leaves the state of the first alone.
      // Module and Ratio stay at their defaults here.
      TRLBarcode other(nullptr);
      other.SetBarcodeType(c.SameSettings->Type);
      other.SetCheckSum(c.SameSettings->CheckSum);
      other.SetCheckSumMethod(c.SameSettings->Method);
      EXPECT_EQ(p, other.MakeBarPattern(c.Same));
    } else if (!c.Exact.empty()) {
      EXPECT_EQ(p.substr(0, c.Exact.size()), c.Exact);
    } else if (c.Length >= 0) {
      EXPECT_EQ(static_cast<int>(p.size()), c.Length) << p;
    }
    if (c.Invalid && c.Length == 0) {
      EXPECT_EQ(p, "");
    }
  }
}

// The second width is module times ratio, with halves rounded to even: 3.5 gives 4, and 2 * 2.25 =
// 4.5 gives 4. The third is one and a half times that rounded width without its fraction, the
// fourth is twice it, and both stay within 0 to 255: 147 gives 220 and, instead of 294, 255. Code
// 39 and 2 of 5 Matrix limit the ratio, with a higher minimum at module 2, while Code 128 takes it
// unchanged, even when negative.
TEST_F(BarcodePattern, WidthsFollowModuleAndClampedRatio) {
  struct Case {
    Settings Given;
    double Ratio;
    int W[4];
  } cases[] = {
      {{bcCode39, false, cmModule10, 1, 1.5}, 2, {1, 2, 3, 4}},
      {{bcCode2OF5Matrix, false, cmModule10, 1, 3.5}, 3, {1, 3, 4, 6}},
      {{bcCode2OF5Matrix, false, cmModule10, 2, 2}, 2.25, {2, 4, 6, 8}},
      {{bcCode128A, false, cmModule10, 1, 3.5}, 3.5, {1, 4, 6, 8}},
      {{bcCode128A, false, cmModule10, 3, 2}, 2, {3, 6, 9, 12}},
      {{bcCode128A, false, cmModule10, 49, 3}, 3, {49, 147, 220, 255}},
      {{bcCode128A, false, cmModule10, 1, -2}, -2, {1, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Ratio);
    std::string p = Pattern(c.Given, "1");
    EXPECT_EQ(code->Ratio(), c.Ratio);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(code->W(i), c.W[i]) << i;
  }
  // Returns to module 1 and ratio 2, as the last case left a ratio of -2. The widths below are
  // then 1, 2, 3 and 4.
  Pattern({bcCode128A}, "");
  // The characters 6, 0, 5, 3, 5 and 1 count 2 + 1 + 1 + 4 + 1 + 2 = 11.
  EXPECT_EQ(code->PatternWidth("605351"), 11);
  // Start, character, check character and the longer stop.
  EXPECT_EQ(code->PatternWidth(Pattern({bcCode128B}, "A")), 11 + 11 + 11 + 13);
  int w, kind;
  // 0 to 3 are spaces, 5 to 8 bars, and A to D a third kind that PostNet uses, each group running
  // through the four widths. An unknown character falls back to a bar of one module.
  for (auto [c, width, k] : {std::tuple{'0', 1, 0},
                             {'3', 4, 0},
                             {'5', 1, 1},
                             {'8', 4, 1},
                             {'A', 1, 2},
                             {'D', 4, 2},
                             {'x', 1, 1}}) {
    code->GetModuleSize(c, w, kind);
    EXPECT_EQ(w, width) << c;
    EXPECT_EQ(kind, k) << c;
  }
}

TEST_F(BarcodePattern, Code93WeightsRestartFromTheRight) {
  // The code of one character sits after the 6-element start.
  auto charCode = [&](char c) { return Pattern({bcCode93}, std::string(1, c)).substr(6, 6); };
  // Cuts the two check characters, 6 elements each, from in front of the 7-element stop.
  auto checks = [&](const std::string &text) {
    std::string p = Pattern({bcCode93}, text);
    return p.substr(p.size() - 7 - 12, 12);
  };
  // One 1 at the 15th place from the right: C = 15, K = 1 + 15; at the 16th:
  // C = 16, K = 2 + 16.
  EXPECT_EQ(checks("1" + std::string(14, '0')), charCode('F') + charCode('G'));
  EXPECT_EQ(checks("1" + std::string(15, '0')), charCode('G') + charCode('I'));
  // At the 21st place the C weight is 1 again (K weight 7), and characters
  // outside the table are left out before counting.
  EXPECT_EQ(checks("1" + std::string(20, '0')), charCode('1') + charCode('8'));
  EXPECT_EQ(Pattern({bcCode93}, "a1"), Pattern({bcCode93}, "1"));
  EXPECT_TRUE(code->InvalidCodeFound());
  // The extended form writes a small letter as a shift character, here }, followed by the capital.
  EXPECT_EQ(Pattern({bcCode93Extended}, "a"), Pattern({bcCode93}, "}A"));
  EXPECT_EQ(Pattern({bcCode93Extended}, "\xe9"), Pattern({bcCode93}, ""));
  EXPECT_TRUE(code->InvalidCodeFound());
}

TEST_F(BarcodePattern, PublishedCheckDigitsAndConversionError) {
  // From the right the digits weigh 3 and 1 in turn: 3 * 22 + 17 = 83, so 7 completes the next
  // ten.
  EXPECT_EQ(RLBarcode::AddModulo10("590123412345"), "5901234123457");
  EXPECT_EQ(RLBarcode::AddModulo10("9638507"), "96385074");
  EXPECT_EQ(RLBarcode::AddModulo10("03600029145"), "036000291452");
  EXPECT_EQ(RLBarcode::ZeroPad("12", 4), "0012");
  // A text longer than the width is returned whole, not cut.
  EXPECT_EQ(RLBarcode::ZeroPad("12345", 4), "12345");
  try {
    // The modulo-10 digit needs numbers, so a letter that Code 128B itself could encode still
    // raises the conversion error.
    Pattern({bcEAN128B, true}, "A1");
    FAIL() << "no conversion error";
  } catch (const EConvertError &e) {
    EXPECT_STREQ(e.what(), "'A' is not a valid integer value");
  }
  // The EAN forms put FNC1 behind the start and the data digit behind the text.
  EXPECT_EQ(Pattern({bcEAN128C, true}, "1234").substr(0, 12), "605171"
                                                              "805070");
  // 3 * 3 + 2 + 1 * 3 = 14 gives the digit 6, which also makes the length even, as Code 128C packs
  // digits in pairs.
  EXPECT_EQ(Pattern({bcEAN128C, true}, "123"), Pattern({bcEAN128C}, "1236"));
  EXPECT_EQ(code->TypeName(), "EAN 128C");
}

} // namespace
