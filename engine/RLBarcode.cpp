// The symbologies: every encoder and its tables, turning a text into a
// string of element codes (spaces, bars and short bars in four widths).
#include "engine/RLBarcode.h"

#include <algorithm>
#include <cmath>

#include "platform/system/Strings.h"

namespace RLBarcode {

// Turns a text into element codes that carry no sizes: '0' to '3' are spaces, '5' to '8' bars and
// 'A' to 'D' short bars, each from narrowest to widest. MakeBarPattern resets the error flag,
// computes the four widths, cleans the text of digit-only types and calls the encoder for the
// type. GetModuleSize and PatternWidth later turn codes into sizes, so they depend on the widths
// computed last. Encoders keep bars and spaces alternating, which decides how guards, gaps and
// characters may be joined. The table below is indexed by barcode type and must keep the order of
// that enumeration.
const TRLBarcodeTypeInfo BarcodeTypeInfo[23] = {{"2OF5 Interleaved", true},
                                                {"2OF5 Industrial", true},
                                                {"2OF5 Matrix", true},
                                                {"Code 39", false},
                                                {"Code 39 Extended", false},
                                                {"Code 128A", false},
                                                {"Code 128B", false},
                                                {"Code 128C", true},
                                                {"Code 93", false},
                                                {"Code 93 Extended", false},
                                                {"MSI", true},
                                                {"PostNet", true},
                                                {"CodaBar", false},
                                                {"EAN8", true},
                                                {"EAN13", true},
                                                {"UPC A", true},
                                                {"UPC E0", true},
                                                {"UPC E1", true},
                                                {"UPC Supp2", true},
                                                {"UPC Supp5", true},
                                                {"EAN 128A", false},
                                                {"EAN 128B", false},
                                                {"EAN 128C", true}};

// Only pads and never cuts: "7" with n = 3 gives "007", while a longer text comes back whole, so
// callers that need an exact length must cut or check it themselves.
std::string ZeroPad(const std::string &s, size_t n) {
  return s.size() >= n ? s : std::string(n - s.size(), '0') + s;
}

namespace {

int DigitValue(char c) { return StrToInt(std::string(1, c)); }

} // namespace

// Weights run 3, 1, 3, 1 from the right, whatever the length. For "1234567" the sum is 21 + 6 + 15
// + 4 + 9 + 2 + 3 = 60, so '0' is appended. The outer % 10 is what turns 10 into 0 there.
std::string AddModulo10(const std::string &s) {
  int sum = 0;
  int weight = 3;
  for (size_t i = s.size(); i-- > 0;) {
    sum += DigitValue(s[i]) * weight;
    weight = 4 - weight;
  }
  return s + static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Built once, on the first call. The names stand in the same order as the rows of BarcodeTypeInfo,
// so a new type must be added at the same place in both.
const TEnumInfo &BarcodeTypeEnumInfo() {
  static const TEnumInfo info("TRLBarcodeType", {"bcCode2OF5Interleaved",
                                                 "bcCode2OF5Industry",
                                                 "bcCode2OF5Matrix",
                                                 "bcCode39",
                                                 "bcCode39Extended",
                                                 "bcCode128A",
                                                 "bcCode128B",
                                                 "bcCode128C",
                                                 "bcCode93",
                                                 "bcCode93Extended",
                                                 "bcMSI",
                                                 "bcPostNet",
                                                 "bcCodaBar",
                                                 "bcEAN8",
                                                 "bcEAN13",
                                                 "bcUPC_A",
                                                 "bcUPC_E0",
                                                 "bcUPC_E1",
                                                 "bcUPC_Supp2",
                                                 "bcUPC_Supp5",
                                                 "bcEAN128A",
                                                 "bcEAN128B",
                                                 "bcEAN128C"});
  return info;
}

} // namespace RLBarcode

namespace {

using RLBarcode::ZeroPad;

// Wide ("1") and narrow bits of each digit.
const char *const Table2of5[10] = {"00110", "10001", "01001", "11000", "00101",
                                   "10100", "01100", "00011", "10010", "01010"};

// Bits of alternating bars and spaces, starting with a bar, as codes.
std::string BitsToCodes(const std::string &bits) {
  // "00110" becomes "50615": odd positions are spaces, and a set bit moves a code up to the next
  // width. A pattern with an odd number of bits ends in a bar, which is why callers add a "0"
  // space before the next character.
  std::string codes;
  for (size_t i = 0; i < bits.size(); ++i)
    codes += static_cast<char>((i % 2 == 0 ? '5' : '0') + (bits[i] == '1'));
  return codes;
}

// Width digits ("1" to "4", alternately bar and space) as codes.
std::string WidthsToCodes(const std::string &widths) {
  // "212222" becomes "606161". The parity of the position decides between bar and space, so pieces
  // with an even number of widths can be joined first and converted in one go.
  std::string codes;
  for (size_t i = 0; i < widths.size(); ++i)
    codes += static_cast<char>(i % 2 == 0 ? widths[i] + 4 : widths[i] - 1);
  return codes;
}

// Bits holds nine elements, bar first, and Value is what the character adds to the modulo 43 sum.
struct Code39Row {
  char Char;
  const char *Bits;
  int Value;
};

// The check character is looked up by Value and the first match wins, so '0' must stay ahead of
// '*', which also holds 0.
const Code39Row Code39Table[44] = {
    {'0', "000110100", 0},  {'1', "100100001", 1},  {'2', "001100001", 2},  {'3', "101100000", 3},
    {'4', "000110001", 4},  {'5', "100110000", 5},  {'6', "001110000", 6},  {'7', "000100101", 7},
    {'8', "100100100", 8},  {'9', "001100100", 9},  {'A', "100001001", 10}, {'B', "001001001", 11},
    {'C', "101001000", 12}, {'D', "000011001", 13}, {'E', "100011000", 14}, {'F', "001011000", 15},
    {'G', "000001101", 16}, {'H', "100001100", 17}, {'I', "001001100", 18}, {'J', "000011100", 19},
    {'K', "100000011", 20}, {'L', "001000011", 21}, {'M', "101000010", 22}, {'N', "000010011", 23},
    {'O', "100010010", 24}, {'P', "001010010", 25}, {'Q', "000000111", 26}, {'R', "100000110", 27},
    {'S', "001000110", 28}, {'T', "000010110", 29}, {'U', "110000001", 30}, {'V', "011000001", 31},
    {'W', "111000000", 32}, {'X', "010010001", 33}, {'Y', "110010000", 34}, {'Z', "011010000", 35},
    {'-', "010000101", 36}, {'.', "110000100", 37}, {' ', "011000100", 38}, {'*', "010010100", 0},
    {'$', "010101000", 39}, {'/', "010100010", 40}, {'+', "010001010", 41}, {'%', "000101010", 42}};

// Returns null for a character the symbology lacks; callers passing text must test for it.
const Code39Row *FindCode39(char c) {
  for (const Code39Row &r : Code39Table)
    if (r.Char == c)
      return &r;
  return nullptr;
}

// The full-ASCII sequence of every character code below 128, written with the
// given four shift characters for $, %, / and +.
std::string FullAscii(int c, char dollar, char percent, char slash, char plus) {
  // With the shifts "$%/+", code 1 becomes "$A" and 'a' becomes "+A". The ranges together cover 0
  // to 127, with 127 left for the last line.
  auto two = [](char shift, char letter) { return std::string{shift, letter}; };
  if (c == 0)
    return two(percent, 'U');
  if (c >= 1 && c <= 26)
    return two(dollar, static_cast<char>('A' + c - 1));
  if (c >= 27 && c <= 31)
    return two(percent, static_cast<char>('A' + c - 27));
  // These characters stand for themselves and take no shift.
  if (c == ' ' || c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
    return std::string(1, static_cast<char>(c));
  // '$', '%' and '+' fall in this range, so a shift character in the text is itself written as a
  // pair, '$' as "/D", and cannot be mistaken for a shift.
  if (c >= '!' && c <= ',')
    return two(slash, static_cast<char>('A' + c - '!'));
  if (c == '/')
    return two(slash, 'O');
  if (c == ':')
    return two(slash, 'Z');
  if (c >= ';' && c <= '?')
    return two(percent, static_cast<char>('F' + c - ';'));
  if (c == '@')
    return two(percent, 'V');
  if (c >= '[' && c <= '_')
    return two(percent, static_cast<char>('K' + c - '['));
  if (c == '`')
    return two(percent, 'W');
  if (c >= 'a' && c <= 'z')
    return two(plus, static_cast<char>('A' + c - 'a'));
  if (c >= '{' && c <= '~')
    return two(percent, static_cast<char>('P' + c - '{'));
  return two(percent, 'T'); // 127
}

// The index is the symbol value: up to 102 for data and functions, then 103, 104 and 105 for the
// starts of A, B and C. Each entry has six widths, so the next symbol begins with a bar again. The
// stop pattern has seven and is added by the encoder.
const char *const Code128Widths[106] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232"};

// The A column holds " " to "_" (values 0 to 63), the B column " " to "~"
// (0 to 94); every other value stands for a space there.
char Code128Char(int value, bool columnA) {
  if (columnA)
    return value <= 63 ? static_cast<char>(' ' + value) : ' ';
  return value <= 94 ? static_cast<char>(' ' + value) : ' ';
}

// The search must go upwards, because values past the end of the column also read as a space and '
// ' has to find 0. 'A' gives 33 in both columns. A character outside the column gives 0 as well
// and so prints as a space.
int Code128Value(char c, bool columnA) {
  for (int v = 0; v <= 102; ++v)
    if (Code128Char(v, columnA) == c)
      return v;
  return 0;
}

// The position of a character is its value and its index in Code93Widths. The last four, "[]{}",
// stand for the shifts $, %, / and +, in the order in which EncodeCode93Extended passes them.
const char Code93Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%[]{}";
const char *const Code93Widths[47] = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114",
    "131211", "141111", "211113", "211212", "211311", "221112", "221211", "231111",
    "112113", "112212", "112311", "122112", "132111", "111123", "111222", "111321",
    "121122", "131121", "212112", "212211", "211122", "211221", "221121", "222111",
    "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
    "112131", "113121", "211131", "121221", "312111", "311121", "122211"};

// Gives -1 for an unknown character, which must be tested before the result is used as an index.
int Code93Value(char c) {
  for (int v = 0; v < 47; ++v)
    if (Code93Chars[v] == c)
      return v;
  return -1;
}

// Five bars to a digit, two of them tall ("1") and three short ("0").
const char *const PostNetBits[10] = {"11000", "00011", "00101", "00110", "01001",
                                     "01010", "01100", "10001", "10010", "10100"};

// Bits holds seven elements, four bars and three spaces, starting and ending with a bar.
struct CodaBarRow {
  char Char;
  const char *Bits;
};
const CodaBarRow CodaBarTable[20] = {
    {'1', "0000110"}, {'2', "0001001"}, {'3', "1100000"}, {'4', "0010010"}, {'5', "1000010"},
    {'6', "0100001"}, {'7', "0100100"}, {'8', "0110000"}, {'9', "1001000"}, {'0', "0000011"},
    {'-', "0001100"}, {'$', "0011000"}, {':', "1000101"}, {'/', "1010001"}, {'.', "1010100"},
    {'+', "0010101"}, {'A', "0011010"}, {'B', "0101001"}, {'C', "0001011"}, {'D', "0001110"}};

// Returns null when the character has no row.
const char *FindCodaBar(char c) {
  for (const CodaBarRow &r : CodaBarTable)
    if (r.Char == c)
      return r.Bits;
  return nullptr;
}

// Element widths of the odd-parity digits, starting with a space.
const char *const EANWidths[10] = {"3211", "2221", "2122", "1411", "1132",
                                   "1231", "1114", "1312", "1213", "3112"};

// Table L: space first; table R: the same widths bar first; table G: R read
// backwards.
std::string EANCodes(char digit, char table) {
  // The digit must be '0' to '9', as it indexes the table unchecked. For '0' with widths "3211", L
  // gives "2605", R gives "7150" and G gives "0517". L and G start with a space and end with a
  // bar, R the other way round, so the guards around them have to fit.
  const char *w = EANWidths[digit - '0'];
  std::string r;
  for (int i = 0; i < 4; ++i)
    r += static_cast<char>(i % 2 == 0 ? '5' + w[i] - '1' : '0' + w[i] - '1');
  if (table == 'R')
    return r;
  if (table == 'G')
    return std::string(r.rbegin(), r.rend());
  std::string l;
  for (int i = 0; i < 4; ++i)
    l += static_cast<char>(i % 2 == 0 ? '0' + w[i] - '1' : '5' + w[i] - '1');
  return l;
}

// The row is chosen by the first digit of the code, which is not drawn itself; 'A' selects table L
// and 'B' table G for the six digits of the left half.
const char *const EAN13Parity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                     "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
// The row is chosen by the check digit. EncodeUPC_Supp5 uses the same rows without their first
// letter, which is 'E' in all ten.
const char *const UPCEParity[10] = {"EEEooo", "EEoEoo", "EEooEo", "EEoooE", "EoEEoo",
                                    "EooEEo", "EoooEE", "EoEoEo", "EoEooE", "EooEoE"};

bool AllDigits(const std::string &s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The 11 digits that a zero-suppressed code expands to behind its number
// system, for the published check digit.
std::string ExpandUPCE(const std::string &d, char numberSystem) {
  // The sixth digit tells where the zeros were dropped, so d must hold six digits. "123456" in
  // system '0' becomes "01234500006", whose modulo 10 digit is 5; "123450" becomes "01200000345".
  std::string x;
  switch (d[5]) {
  case '0':
  case '1':
  case '2': x = d.substr(0, 2) + d[5] + "0000" + d.substr(2, 3); break;
  case '3': x = d.substr(0, 3) + "00000" + d.substr(3, 2); break;
  case '4': x = d.substr(0, 4) + "00000" + d[4]; break;
  default: x = d.substr(0, 5) + "0000" + d[5]; break;
  }
  return std::string(1, numberSystem) + x;
}

// EAN-8 and UPC-A: the guards, the left half from table L, the centre guard
// and the right half from table R.
std::string GuardedHalves(const std::string &digits) {
  // The length must be even. A left half ends in a bar, so the centre guard starts with a space;
  // it also ends with one, because table R starts with a bar.
  size_t half = digits.size() / 2;
  std::string p = "505";
  for (size_t i = 0; i < half; ++i)
    p += EANCodes(digits[i], 'L');
  p += "05050";
  for (size_t i = half; i < digits.size(); ++i)
    p += EANCodes(digits[i], 'R');
  return p + "505";
}

} // namespace

// ---- widths and elements

void TRLCustomBarcode::ComputeWidths() {
  // A high of 0 marks the types whose ratio is taken as set, without limits.
  double low = 0, high = 0;
  switch (barcodeType_) {
  case bcCode2OF5Matrix:
    low = 2.25;
    high = 3;
    break;
  case bcCode2OF5Interleaved:
  case bcCode2OF5Industry:
  case bcCode39:
  case bcCode39Extended:
  case bcCodaBar:
  case bcEAN8:
  case bcEAN13:
  case bcUPC_A:
  case bcUPC_E0:
  case bcUPC_E1:
  case bcUPC_Supp2:
  case bcUPC_Supp5:
    low = 2;
    high = 3;
    break;
  default: break;
  }
  // The limited value is written back, so it stays in force when the type is changed afterwards.
  if (high > 0)
    ratio_ = std::clamp(ratio_, low, high);
  // Held in a byte: settings far outside the useful range stop at its ends.
  auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); };
  // A module of 2 and a ratio of 2.5 give the widths 2, 5, 7 and 10, as 5 * 3 / 2 is cut to 7. A
  // ratio of 2 yields the plain steps of one to four modules.
  int w2 = static_cast<int>(std::nearbyint(module_ * ratio_));
  widths_[0] = byte(module_);
  widths_[1] = byte(w2);
  widths_[2] = byte(static_cast<double>(std::clamp(w2, 0, 255) * 3 / 2));
  widths_[3] = byte(static_cast<double>(std::clamp(w2, 0, 255) * 2));
}

// Sets kind to 0 for a space, 1 for a full bar and 2 for a short bar. A code outside the three
// ranges counts as a narrow full bar.
void TRLCustomBarcode::GetModuleSize(char code, int &width, int &kind) const {
  if (code >= '0' && code <= '3') {
    width = widths_[code - '0'];
    kind = 0;
  } else if (code >= '5' && code <= '8') {
    width = widths_[code - '5'];
    kind = 1;
  } else if (code >= 'A' && code <= 'D') {
    width = widths_[code - 'A'];
    kind = 2;
  } else {
    width = widths_[0];
    kind = 1;
  }
}

// Adds up the sizes under the current widths_: with 2, 5, 7 and 10, "605" measures 5 + 2 + 2 = 9.
// An empty pattern gives 0.
int TRLCustomBarcode::PatternWidth(const std::string &pattern) const {
  int total = 0;
  for (char c : pattern) {
    int w, kind;
    GetModuleSize(c, w, kind);
    total += w;
  }
  return total;
}

// Needs both the switch and the modulo 10 method. With another method the text comes back
// unchanged, and the EAN-8, EAN-13 and UPC-A encoders then find it one digit short and return an
// empty pattern.
std::string TRLCustomBarcode::ApplyCheckSum(const std::string &s) const {
  return checkSum_ && checkSumMethod_ == cmModule10 ? RLBarcode::AddModulo10(s) : s;
}

// The flag describes the latest call only. Widths are computed before encoding, so the pattern
// returned can be measured straight away.
std::string TRLCustomBarcode::MakeBarPattern(const std::string &text) {
  invalidCodeFound_ = false;
  ComputeWidths();
  std::string t = text;
  // Encoders of digit-only types index their tables with c - '0' and rely on this step. "12X4" is
  // encoded as "1204" and flagged. Other types are not trimmed, since a space can be a character
  // of theirs.
  if (RLBarcode::BarcodeTypeInfo[barcodeType_].DigitsOnly) {
    t = Trim(t);
    for (char &c : t)
      if (c < '0' || c > '9') {
        c = '0';
        invalidCodeFound_ = true;
      }
  }
  switch (barcodeType_) {
  case bcCode2OF5Interleaved: return Encode2of5Interleaved(t);
  case bcCode2OF5Industry: return Encode2of5Industry(t);
  case bcCode2OF5Matrix: return Encode2of5Matrix(t);
  case bcCode39: return EncodeCode39(t);
  case bcCode39Extended: return EncodeCode39Extended(t);
  case bcCode128A:
  case bcCode128B:
  case bcCode128C:
  case bcEAN128A:
  case bcEAN128B:
  case bcEAN128C: return EncodeCode128(t);
  case bcCode93: return EncodeCode93(t);
  case bcCode93Extended: return EncodeCode93Extended(t);
  case bcMSI: return EncodeMSI(t);
  case bcPostNet: return EncodePostNet(t);
  case bcCodaBar: return EncodeCodaBar(t);
  case bcEAN8: return EncodeEAN8(t);
  case bcEAN13: return EncodeEAN13(t);
  case bcUPC_A: return EncodeUPC_A(t);
  case bcUPC_E0:
  case bcUPC_E1: return EncodeUPC_E(t);
  case bcUPC_Supp2: return EncodeUPC_Supp2(t);
  case bcUPC_Supp5: return EncodeUPC_Supp5(t);
  }
  return "";
}

// ---- encoders

std::string TRLCustomBarcode::Encode2of5Interleaved(const std::string &t) const {
  // Digits go in pairs, the first in the bars and the second in the spaces between them: "12"
  // gives "6051505061".
  std::string p = "5050";
  for (size_t i = 0; i + 1 < t.size(); i += 2) {
    const char *a = Table2of5[t[i] - '0'];
    const char *b = Table2of5[t[i + 1] - '0'];
    for (int j = 0; j < 5; ++j) {
      p += a[j] == '1' ? '6' : '5';
      p += b[j] == '1' ? '1' : '0';
    }
  }
  return p + "605";
}

// Only the bars carry data here and each space is narrow, so the digit 0, "00110", becomes
// "5050606050".
std::string TRLCustomBarcode::Encode2of5Industry(const std::string &t) const {
  std::string p = "606050";
  for (char c : t)
    for (int j = 0; j < 5; ++j)
      p += Table2of5[c - '0'][j] == '1' ? "60" : "50";
  return p + "605060";
}

// Bars and spaces both carry data. Five elements end in a bar, hence the added "0" after each
// digit. The guards use '7', the third width.
std::string TRLCustomBarcode::Encode2of5Matrix(const std::string &t) const {
  std::string p = "705050";
  for (char c : t)
    p += BitsToCodes(Table2of5[c - '0']) + "0";
  return p + "70505";
}

// '*' frames the text as start and stop. An unknown character is flagged and left out of both the
// pattern and the sum, and the final '*' gets no gap behind it.
std::string TRLCustomBarcode::EncodeCode39(const std::string &t) {
  std::string p = BitsToCodes(FindCode39('*')->Bits) + "0";
  int sum = 0;
  for (char c : t) {
    const Code39Row *r = FindCode39(c);
    if (!r) {
      invalidCodeFound_ = true;
      continue;
    }
    p += BitsToCodes(r->Bits) + "0";
    sum += r->Value;
  }
  if (checkSum_) {
    // "AB" sums to 10 + 11 = 21, which selects 'L'.
    for (const Code39Row &r : Code39Table)
      if (r.Value == sum % 43) {
        p += BitsToCodes(r.Bits) + "0";
        break;
      }
  }
  return p + BitsToCodes(FindCode39('*')->Bits);
}

// shifts must hold four characters, in the order $, %, / and +. With "$%/+", "aB" becomes "+AB".
std::string TRLCustomBarcode::FullAsciiText(const std::string &t, const char *shifts) {
  std::string x;
  for (char c : t) {
    // Where char is signed, a byte above 127 would be negative and slip past the test below
    // without this cast.
    int code = static_cast<unsigned char>(c);
    if (code > 127)
      invalidCodeFound_ = true;
    else
      x += FullAscii(code, shifts[0], shifts[1], shifts[2], shifts[3]);
  }
  return x;
}

// What FullAscii writes with these shifts has a row in Code39Table, so only bytes above 127 can
// raise the flag. The check sum covers the expanded pairs, not the original characters.
std::string TRLCustomBarcode::EncodeCode39Extended(const std::string &t) {
  return EncodeCode39(FullAsciiText(t, "$%/+"));
}

// The start value enters the sum once, then each symbol is multiplied by its position. In 128B,
// "A" gives 104 + 33 * 1 = 137, and 137 % 103 = 34 is the check symbol.
std::string TRLCustomBarcode::EncodeCode128(const std::string &text) const {
  bool ean = barcodeType_ == bcEAN128A || barcodeType_ == bcEAN128B || barcodeType_ == bcEAN128C;
  bool c = barcodeType_ == bcCode128C || barcodeType_ == bcEAN128C;
  bool a = barcodeType_ == bcCode128A || barcodeType_ == bcEAN128A;
  int start = c ? 105 : a ? 103 : 104;
  std::string widths = Code128Widths[start];
  int sum = start;
  int weight = 1;
  std::string t = text;
  // The function symbol 102 takes position 1, so the data starts at weight 2. The check digit must
  // be added before the padding below, as it changes whether the length is odd.
  if (ean) {
    widths += Code128Widths[102];
    sum += 102;
    weight = 2;
    t = ApplyCheckSum(t);
  }
  auto add = [&](int value) {
    widths += Code128Widths[value];
    sum += value * weight;
    ++weight;
  };
  // Each symbol holds two digits, so an odd count gets a leading zero: "123" becomes the values 1
  // and 23.
  if (c) {
    if (t.size() % 2)
      t = "0" + t;
    for (size_t i = 0; i < t.size(); i += 2) {
      int value = 0;
      if (t[i] >= '0' && t[i] <= '9' && t[i + 1] >= '0' && t[i + 1] <= '9')
        value = (t[i] - '0') * 10 + (t[i + 1] - '0');
      add(value);
    }
  } else {
    for (char ch : t)
      add(Code128Value(ch, a));
  }
  widths += Code128Widths[sum % 103];
  // The stop has seven widths and therefore ends in a bar; it must come last, or the alternation
  // in WidthsToCodes would shift.
  widths += "2331112";
  return WidthsToCodes(widths);
}

// Unknown characters are dropped before the sums, so the weights count only what is drawn.
std::string TRLCustomBarcode::EncodeCode93(const std::string &t) {
  std::vector<int> values;
  for (char ch : t) {
    int v = Code93Value(ch);
    if (v < 0)
      invalidCodeFound_ = true;
    else
      values.push_back(v);
  }
  std::string widths = "111141";
  for (int v : values)
    widths += Code93Widths[v];
  int sumC = 0, sumK = 0;
  int n = static_cast<int>(values.size());
  // Weights grow from the right, 1 to 20 for C and up to 15 for K, and then start over at 1. K
  // begins at 2 because C will stand to the right of the text with weight 1. For "AB", C is 11 +
  // 20 = 31 and K is (22 + 30 + 31) % 47 = 36.
  for (int i = 0; i < n; ++i) {
    int fromRight = n - 1 - i; // 0 for the rightmost
    sumC += values[i] * (fromRight % 20 + 1);
    sumK += values[i] * ((fromRight + 1) % 15 + 1);
  }
  int checkC = sumC % 47;
  int checkK = (sumK + checkC) % 47;
  widths += Code93Widths[checkC];
  widths += Code93Widths[checkK];
  widths += "1111411";
  return WidthsToCodes(widths);
}

std::string TRLCustomBarcode::EncodeCode93Extended(const std::string &t) {
  // Code 93 writes the four shifts as characters of its own.
  return EncodeCode93(FullAsciiText(t, "[]{}"));
}

// Four bits to a digit, highest first: a 1 is a wide bar with a narrow space, a 0 the reverse. The
// check digit is added whatever the check sum setting says.
std::string TRLCustomBarcode::EncodeMSI(const std::string &t) const {
  auto digit = [](char d) {
    std::string p;
    int v = d - '0';
    for (int bit = 3; bit >= 0; --bit)
      p += (v >> bit) & 1 ? "60" : "51";
    return p;
  };
  std::string p = "60";
  for (char c : t)
    p += digit(c);
  // Every second digit from the right, starting with the last, forms one number that is doubled.
  // "1234" gives 24 * 2 = 48, and 4 + 8 + 3 + 1 = 16 makes the check digit 4.
  std::string odd;
  int total = 0;
  int n = static_cast<int>(t.size());
  for (int i = n - 1, pos = 1; i >= 0; --i, ++pos) {
    if (pos % 2)
      odd = t[i] + odd;
    else
      total += t[i] - '0';
  }
  std::string doubled = std::to_string(odd.empty() ? 0 : std::stoll(odd) * 2);
  for (char d : doubled)
    total += d - '0';
  p += digit(static_cast<char>('0' + (10 - total % 10) % 10));
  return p + "515";
}

// The data is in the height, not the width: '5' is a tall bar and 'A' a short one, both narrow and
// followed by a space of the second width. A tall bar frames each end.
std::string TRLCustomBarcode::EncodePostNet(const std::string &t) const {
  std::string p = "51";
  for (char c : t)
    for (int j = 0; j < 5; ++j)
      p += std::string(1, PostNetBits[c - '0'][j] == '1' ? '5' : 'A') + "1";
  return p + "5";
}

// The guard characters 'A' and 'B' are added here. A character without a row is flagged and
// skipped, and the rest is still encoded.
std::string TRLCustomBarcode::EncodeCodaBar(const std::string &t) {
  std::string p = BitsToCodes(FindCodaBar('A')) + "0";
  for (char c : t) {
    const char *bits = FindCodaBar(c);
    if (!bits) {
      invalidCodeFound_ = true;
      continue;
    }
    p += BitsToCodes(bits) + "0";
  }
  return p + BitsToCodes(FindCodaBar('B'));
}

// With the check sum on, the last seven digits are kept and the eighth is computed. With it off,
// the text must already include its check digit, and more than eight digits give an empty pattern.
std::string TRLCustomBarcode::EncodeEAN8(const std::string &t) {
  std::string s;
  if (checkSum_) {
    s = ZeroPad(t, 7);
    s = ApplyCheckSum(s.substr(s.size() - 7));
  } else
    s = ZeroPad(t, 8);
  if (s.size() != 8 || !AllDigits(s)) {
    invalidCodeFound_ = true;
    return "";
  }
  return GuardedHalves(s);
}

// Unlike EAN-8, a text that is too long is not cut but refused, with or without a check sum.
std::string TRLCustomBarcode::EncodeEAN13(const std::string &t) {
  std::string s = checkSum_ ? ApplyCheckSum(ZeroPad(t, 12)) : ZeroPad(t, 13);
  if (s.size() != 13 || !AllDigits(s)) {
    invalidCodeFound_ = true;
    return "";
  }
  // A first digit of 4 picks "ABAABB", so digits 2 to 7 use the tables L, G, L, L, G, G.
  const char *parity = EAN13Parity[s[0] - '0'];
  std::string p = "505";
  for (int i = 1; i <= 6; ++i)
    p += EANCodes(s[i], parity[i - 1] == 'A' ? 'L' : 'G');
  p += "05050";
  for (int i = 7; i < 13; ++i)
    p += EANCodes(s[i], 'R');
  return p + "505";
}

std::string TRLCustomBarcode::EncodeUPC_A(const std::string &t) {
  // Padded to the data length before the data is taken, so that a short
  // text keeps all its digits.
  std::string s = checkSum_ ? ApplyCheckSum(ZeroPad(t, 11).substr(0, 11)) : ZeroPad(t, 12);
  if (s.size() < 12) {
    invalidCodeFound_ = true;
    return "";
  }
  // Without a check sum, digits beyond the twelfth are ignored.
  return GuardedHalves(s.substr(0, 12));
}

// Only six digits are drawn; the seventh, computed or given in the text, just selects their parity
// row.
std::string TRLCustomBarcode::EncodeUPC_E(const std::string &t) {
  char numberSystem = barcodeType_ == bcUPC_E1 ? '1' : '0';
  std::string s;
  if (checkSum_) {
    s = ZeroPad(t, 6).substr(0, 6);
    // The published check digit is that of the code the six digits expand to.
    if (checkSumMethod_ == cmModule10)
      s += RLBarcode::AddModulo10(ExpandUPCE(s, numberSystem)).back();
  } else
    s = ZeroPad(t, 7);
  if (s.size() < 7) {
    invalidCodeFound_ = true;
    return "";
  }
  // For "123456" the check digit 5 picks "EooEEo", so UPC E0 uses G, L, L, G, G, L. UPC E1 swaps
  // the two tables. The end guard starts with a space because both tables end in a bar.
  const char *parity = UPCEParity[s[6] - '0'];
  bool evenIsE = barcodeType_ == bcUPC_E0;
  std::string p = "505";
  for (int i = 0; i < 6; ++i)
    p += EANCodes(s[i], (parity[i] == 'E') == evenIsE ? 'G' : 'L');
  return p + "050505";
}

// The check value is not drawn and shows only in the choice of tables. For "12345" it is (3 * 9 +
// 9 * 6) % 10 = 1, whose row without its first letter is "EoEoo": G, L, G, L, L. "05" separates
// the digits, and there is no end guard.
std::string TRLCustomBarcode::EncodeUPC_Supp5(const std::string &t) const {
  std::string s = ZeroPad(t, 5).substr(0, 5);
  int d[5];
  for (int i = 0; i < 5; ++i)
    d[i] = s[i] - '0';
  int check = (3 * (d[0] + d[2] + d[4]) + 9 * (d[1] + d[3])) % 10;
  const char *parity = UPCEParity[check] + 1;
  std::string p = "506";
  for (int i = 0; i < 5; ++i) {
    if (i)
      p += "05";
    p += EANCodes(s[i], parity[i] == 'E' ? 'G' : 'L');
  }
  return p;
}

// The number modulo 4 selects the tables: "12" gives 0 and L, L, while "05" gives 1 and L, G. A
// longer text keeps its first two digits.
std::string TRLCustomBarcode::EncodeUPC_Supp2(const std::string &t) const {
  std::string s = ZeroPad(t, 2).substr(0, 2);
  static const char *const parities[4] = {"oo", "oE", "Eo", "EE"};
  const char *parity = parities[((s[0] - '0') * 10 + (s[1] - '0')) % 4];
  return "506" + EANCodes(s[0], parity[0] == 'E' ? 'G' : 'L') + "05" +
         EANCodes(s[1], parity[1] == 'E' ? 'G' : 'L');
}
