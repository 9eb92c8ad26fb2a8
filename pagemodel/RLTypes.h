// Paper sizes a report may choose: their table of names, millimetre sizes,
// descriptions and printer paper codes, and the look-ups from a size back to a
// named paper and to what a printer is told.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Turns a size in millimetres into what a printer driver is told, by way of one macro list that
// yields both the paper enumeration and a constant table indexed by it. A size goes to
// DetectPaperSize, which asks PaperSizeBySize for a listed paper and then returns either that
// paper's code and measures or the user code with the caller's own. Orientation travels beside the
// size and never swaps width and height. The table is the only shared state and is constant, so
// calls need no order; the order of the list itself matters, both for ties and for fpCustom at its
// end.
enum TRLPageOrientation : uint8_t { poPortrait, poLandscape };

// Every paper in the order of its enumerator: the enumerator, the portrait
// width and height in millimetres, the description, whether it goes to a
// printer only as a user size, and the printer paper code. The enumeration,
// the paper table and the names that report definitions store all come from
// this one list.
#define VLX_PAPER_SIZES(X)                                                                         \
  X(fpA0, 841, 1189, "A0 841 x 1189 mm", true, 0)                                                  \
  X(fpA1, 594, 841, "A1 594 x 841 mm", true, 0)                                                    \
  X(fpA2, 420, 594, "A2 420 x 594 mm", false, 66)                                                  \
  X(fpA3, 297, 420, "A3 297 x 420 mm", false, 8)                                                   \
  X(fpA4, 210, 297, "A4 210 x 297 mm", false, 9)                                                   \
  X(fpA5, 148, 210, "A5 148 x 210 mm", false, 11)                                                  \
  X(fpA6, 105, 148, "A6 105 x 148 mm", false, 70)                                                  \
  X(fpA7, 74, 105, "A7 74 x 105 mm", true, 0)                                                      \
  X(fpA8, 52, 74, "A8 52 x 74 mm", true, 0)                                                        \
  X(fpA9, 37, 52, "A9 37 x 52 mm", true, 0)                                                        \
  X(fpA10, 26, 37, "A10 26 x 37 mm", true, 0)                                                      \
  X(fpB0, 1000, 1414, "B0 1000 x 1414 mm", true, 0)                                                \
  X(fpB1, 707, 1000, "B1 707 x 1000 mm", true, 0)                                                  \
  X(fpB2, 500, 707, "B2 500 x 707 mm", true, 0)                                                    \
  X(fpB3, 353, 500, "B3 353 x 500 mm", true, 0)                                                    \
  X(fpB4, 250, 353, "B4 250 x 353 mm", false, 12)                                                  \
  X(fpB5, 176, 250, "B5 176 x 250 mm", false, 13)                                                  \
  X(fpB6, 125, 176, "B6 125 x 176 mm", false, 88)                                                  \
  X(fpB7, 88, 125, "B7 88 x 125 mm", true, 0)                                                      \
  X(fpB8, 62, 88, "B8 62 x 88 mm", true, 0)                                                        \
  X(fpB9, 44, 62, "B9 44 x 62 mm", true, 0)                                                        \
  X(fpB10, 31, 44, "B10 31 x 44 mm", true, 0)                                                      \
  X(fpSRA0, 900, 1280, "SRA0 900 x 1280 mm", true, 0)                                              \
  X(fpSRA1, 640, 900, "SRA1 640 x 900 mm", true, 0)                                                \
  X(fpSRA2, 450, 640, "SRA2 450 x 640 mm", true, 0)                                                \
  X(fpSRA3, 320, 450, "SRA3 320 x 450 mm", true, 0)                                                \
  X(fpSRA4, 225, 320, "SRA4 225 x 320 mm", true, 0)                                                \
  X(fpRA0, 860, 1220, "RA0 860 x 1220 mm", true, 0)                                                \
  X(fpRA1, 610, 860, "RA1 610 x 860 mm", true, 0)                                                  \
  X(fpRA2, 430, 610, "RA2 430 x 610 mm", true, 0)                                                  \
  X(fpRA3, 305, 430, "RA3 305 x 430 mm", true, 0)                                                  \
  X(fpRA4, 215, 305, "RA4 215 x 305 mm", true, 0)                                                  \
  X(fp2A, 1189, 1682, "2A 1189 x 1682 mm", true, 0)                                                \
  X(fp2B, 1414, 2000, "2B 1414 x 2000 mm", true, 0)                                                \
  X(fp4A, 1682, 2378, "4A 1682 x 2378 mm", true, 0)                                                \
  X(fp4B, 2000, 2828, "4B 2000 x 2828 mm", true, 0)                                                \
  X(fp9x11, 228.6, 279.4, "9x11 228.6 x 279.4 mm", false, 44)                                      \
  X(fp10x11, 254, 279.4, "10x11 254 x 279.4 mm", false, 45)                                        \
  X(fp10x14, 254, 355.6, "10x14 254 x 355.6 mm", false, 16)                                        \
  X(fp11x17, 279.4, 431.8, "11x17 279.4 x 431.8 mm", false, 17)                                    \
  X(fp12x11, 304.8, 279.4, "12x11 304.8 x 279.4 mm", false, 90)                                    \
  X(fp15x11, 381, 279.4, "15x11 381 x 279.4 mm", false, 46)                                        \
  X(fpA3_Extra, 322.44, 445.2, "A3 Extra 322.44 x 445.2 mm", false, 63)                            \
  X(fpA3_Extra_Transverse, 322, 445, "A3 Extra Transverse 322 x 445 mm", false, 68)                \
  X(fpA3_Transverse, 297, 420, "A3 Transverse 297 x 420 mm", false, 67)                            \
  X(fpA4_Small, 210, 297, "A4 Small 210 x 297 mm", false, 10)                                      \
  X(fpA4_Extra, 235.3, 322.44, "A4 Extra 235.3 x 322.44 mm", false, 53)                            \
  X(fpA4_Plus, 210, 330, "A4 Plus 210 x 330 mm", false, 60)                                        \
  X(fpA4_Transverse, 210, 297, "A4 Transverse 210 x 297 mm", false, 55)                            \
  X(fpA5_Extra, 174, 235, "A5 Extra 174 x 235 mm", false, 64)                                      \
  X(fpA5_Transverse, 148, 210, "A5 Transverse 148 x 210 mm", false, 61)                            \
  X(fpA_Plus, 227, 356, "SuperA/SuperA/A4 227 x 356 mm", false, 57)                                \
  X(fpB4_JIS, 250, 354, "B4 (JIS) 250 x 354", true, 0)                                             \
  X(fpB5_Extra, 201, 276, "B5 (ISO) Extra 201 x 276 mm", false, 65)                                \
  X(fpB5_Transverse, 182, 257, "B5 (JIS) Transverse 182 x 257 mm", false, 62)                      \
  X(fpB6_JIS, 128, 182, "B6 (JIS) 128 x 182 mm", false, 88)                                        \
  X(fpB_Plus, 305, 487, "SuperB/SuperB/A3 305 x 487 mm", false, 58)                                \
  X(fpEnv_9, 76.2, 203.2, "Envelope #9 76.2 x 203.2 mm", false, 19)                                \
  X(fpEnv_10, 101.6, 228.6, "Envelope #10 101.6 x 228.6 mm", false, 20)                            \
  X(fpEnv_11, 101.6, 254, "Envelope #11 101.6 x 254 mm", false, 21)                                \
  X(fpEnv_12, 101.6, 279.4, "Envelope #12 101.6 x 279.4 mm", false, 22)                            \
  X(fpEnv_14, 127, 279.4, "Envelope #14 127 x 279.4 mm", false, 23)                                \
  X(fpEnv_B4, 250, 353, "Envelope B4 250 x 353 mm", false, 33)                                     \
  X(fpEnv_B5, 176, 250, "Envelope B5 176 x 250 mm", false, 34)                                     \
  X(fpEnv_B6, 176, 125, "Envelope B6 176 x 125 mm", false, 35)                                     \
  X(fpEnv_C0, 917, 1297, "Envelope C0 917 x 1297 mm", true, 0)                                     \
  X(fpEnv_C1, 648, 917, "Envelope C1 648 x 917 mm", true, 0)                                       \
  X(fpEnv_C2, 458, 648, "Envelope C2 458 x 648 mm", true, 0)                                       \
  X(fpEnv_C3, 324, 458, "Envelope C3 324 x 458 mm", false, 29)                                     \
  X(fpEnv_C4, 229, 324, "Envelope C4 229 x 324 mm", false, 30)                                     \
  X(fpEnv_C5, 162, 229, "Envelope C5 162 x 229 mm", false, 28)                                     \
  X(fpEnv_C5E, 163, 229, "Envelope C5E 163 x 229 mm", true, 0)                                     \
  X(fpEnv_C6, 114, 162, "Envelope C6 114 x 162 mm", false, 31)                                     \
  X(fpEnv_C65, 114, 229, "Envelope C65 114 x 229 mm", false, 32)                                   \
  X(fpEnv_C7, 81, 114, "Envelope C7 81 x 114 mm", true, 0)                                         \
  X(fpEnv_C8, 57, 81, "Envelope C8 57 x 81 mm", true, 0)                                           \
  X(fpEnv_C9, 40, 57, "Envelope C9 40 x 57 mm", true, 0)                                           \
  X(fpEnv_C10, 28, 40, "Envelope C10 28 x 40 mm", true, 0)                                         \
  X(fpEnv_DL, 110, 220, "Envelope DL 110 x 220 mm", false, 27)                                     \
  X(fpEnv_Invite, 220, 220, "Envelope Invite 220 x 220 mm", false, 47)                             \
  X(fpEnv_Italy, 110, 230, "Envelope 110 x 230 mm", false, 36)                                     \
  X(fpEnv_Monarch, 98.43, 190.5, "Envelope Monarch 98.43 x 190.5 mm", false, 37)                   \
  X(fpEnv_Personal, 76.2, 152.4, "Envelope 76.2 x 152.4 mm", false, 38)                            \
  X(fpLetter, 215.9, 279.4, "Letter 215.9 x 279.4 mm", false, 1)                                   \
  X(fpLegal, 215.9, 355.6, "Legal 215.9 x 355.6 mm", false, 5)                                     \
  X(fpLedger, 431.8, 279, "Ledger 431.8 x 279 mm", false, 4)                                       \
  X(fpTabloid, 279, 431.8, "Tabloid 279 x 431.8 mm", false, 3)                                     \
  X(fpExecutive, 190.5, 254, "Executive 190.5 x 254 mm", false, 7)                                 \
  X(fpFanfold_US, 355.6, 279.4, "US Std Fanfold 355.6 x 279.4 mm", false, 39)                      \
  X(fpComm10E, 105, 241, "Comm10E 105 x 241 mm", true, 0)                                          \
  X(fpDLE, 110, 220, "DLE 110 x 220 mm", true, 0)                                                  \
  X(fpFolio, 215.9, 330.2, "Folio 215.9 x 330.2 mm", false, 14)                                    \
  X(fpNote, 304.8, 279.4, "Note 8 304.8 x 279.4 mm", false, 18)                                    \
  X(fpPostcard, 100, 148, "Postcard 100 x 148 mm", true, 0)                                        \
  X(fpQuarto, 215, 275, "Quarto 215 x 275 mm", false, 15)                                          \
  X(fpStatement, 139.7, 215.9, "Statement 139.7 x 215.9 mm", false, 6)                             \
  X(fpLegal_Extra, 241.3, 381, "Legal Extra 241.3 x 381 mm", false, 51)                            \
  X(fpLegal3, 215.9, 330.2, "Legal 3 215.9 x 330.2 mm", true, 0)                                   \
  X(fpLetter_Small, 304.8, 279.4, "Letter Small 8 304.8 x 279.4 mm", false, 2)                     \
  X(fpLetter_Extra, 241.3, 304.8, "Letter Extra 241.3 x 304.8 mm", false, 50)                      \
  X(fpLetter_Extra_Transverse, 241.3, 304.8, "Letter Extra Transverse 241.3 x 304.8 mm", false,    \
    56)                                                                                            \
  X(fpLetter_Plus, 215.9, 322.33, "Letter Plus 215.9 x 322.33 mm", false, 59)                      \
  X(fpLetter_Transverse, 215.9, 279.4, "Letter Transverse 215.9 x 279.4 mm", false, 54)            \
  X(fpP16K, 146, 215, "PRC 16K 146 x 215 mm", false, 93)                                           \
  X(fpP32K, 97, 151, "PRC 32K 97 x 151 mm", false, 94)                                             \
  X(fpP32KBig, 97, 151, "PRC 32K(Big) 97 x 151 mm", false, 95)                                     \
  X(fpPEnv_1, 102, 165, "PRC Envelope #1 102 x 165 mm", false, 96)                                 \
  X(fpPEnv_2, 102, 176, "PRC Envelope #2 102 x 176 mm", false, 97)                                 \
  X(fpPEnv_3, 125, 176, "PRC Envelope #3 125 x 176 mm", false, 98)                                 \
  X(fpPEnv_4, 110, 208, "PRC Envelope #4 110 x 208 mm", false, 99)                                 \
  X(fpPEnv_5, 110, 220, "PRC Envelope #5 110 x 220 mm", false, 100)                                \
  X(fpPEnv_6, 120, 230, "PRC Envelope #6 120 x 230 mm", false, 101)                                \
  X(fpPEnv_7, 160, 230, "PRC Envelope #7 160 x 230 mm", false, 102)                                \
  X(fpPEnv_8, 120, 309, "PRC Envelope #8 120 x 309 mm", false, 103)                                \
  X(fpPEnv_9, 229, 324, "PRC Envelope #9 229 x 324 mm", false, 104)                                \
  X(fpPEnv_10, 324, 458, "PRC Envelope #10 324 x 458 mm", false, 105)                              \
  X(fpTabloid_Extra, 296.93, 457.2, "Tabloid Extra 296.93 x 457.2 mm", false, 52)                  \
  X(fpGerman_Legal_Fanfold, 203.2, 330.2, "German Legal Fanfold 203.2 x 330.2 mm", false, 41)      \
  X(fpGerman_Std_Fanfold, 203.2, 304.8, "German Std Fanfold 203.2 x 304.8 mm", false, 40)          \
  X(fpJap_DblPostcard, 200, 148, "Japanese Double Postcard 200 x 148 mm", false, 69)               \
  X(fpJap_Postcard, 100, 148, "Japanese Postcard 100 x 148 mm", false, 43)                         \
  X(fpEng_Foolscap, 419, 336, "Foolscap 419 x 336 mm", true, 0)                                    \
  X(fpEng_DoubleFoolscap, 685.8, 431.8, "Double Foolscap 685.8 x 431.8 mm", true, 0)               \
  X(fpEng_QuadFoolscap, 863.6, 685.8, "Quad Foolscap 863.6 x 685.8 mm", true, 0)                   \
  X(fpEng_Crown, 508, 381, "Crown 508 x 381 mm", true, 0)                                          \
  X(fpEng_DoubleCrown, 762, 508, "Double Crown 762 x 508 mm", true, 0)                             \
  X(fpEng_QuadCrown, 1016, 762, "Quad Crown 1016 x 762 mm", true, 0)                               \
  X(fpEng_DoubleQuad, 1524, 1016, "Double Quad Crown 1524 x 1016 mm", true, 0)                     \
  X(fpEng_Post, 488.95, 393.7, "Post 488.95 x 393.7 mm", true, 0)                                  \
  X(fpEng_DoublePost, 800.1, 495.3, "Double Post 800.1 x 495.3 mm", true, 0)                       \
  X(fpEng_DoubleLarge, 838.2, 533.4, "Double Large Post 838.2 x 533.4 mm", true, 0)                \
  X(fpEng_Demy, 571.5, 444.5, "Demy 571.5 x 444.5 mm", true, 0)                                    \
  X(fpEng_DoubleDemy, 889, 571.5, "Double Demy 889 x 571.5 mm", true, 0)                           \
  X(fpEng_QuadDemy, 1143, 889, "Quad Demy 1143 x 889 mm", true, 0)                                 \
  X(fpEng_MusicDemy, 508, 393.7, "Music Demy 508 x 393.7 mm", true, 0)                             \
  X(fpEng_Medium, 584.2, 457.2, "Medium 584.2 x 457.2 mm", true, 0)                                \
  X(fpEng_Royal, 634, 507, "Royal 634 x 507 mm", true, 0)                                          \
  X(fpEng_SuperRoyal, 698.5, 520.7, "Super Royal 698.5 x 520.7 mm", true, 0)                       \
  X(fpEng_Elephant, 711.2, 584.2, "Elephant 711.2 x 584.2 mm", true, 0)                            \
  X(fpEng_Imperial, 761, 559, "Imperial 761 x 559 mm", true, 0)                                    \
  X(fpCustom, 0, 0, "User Defined", false, 256)

// Keeps the first argument of each list entry and lets the variadic part swallow the other five.
// It is undefined straight after its single use, so the name is free again for whoever includes
// this header.
#define VLX_PAPER_ENUMERATOR(name, ...) name,
// Values run from 0 without gaps in list order: fpA0 is 0, fpA4 is 4 and fpB0 is 11. Inserting or
// moving an entry shifts the values after it, so a number kept outside the program would then mean
// another paper, while a name would not. New papers go before fpCustom, since the search stops
// there and the table's size is counted from it. The one-byte base type leaves room for 256
// values.
enum TRLPaperSize : uint8_t { VLX_PAPER_SIZES(VLX_PAPER_ENUMERATOR) };
#undef VLX_PAPER_ENUMERATOR

// One row of the table, filled by position: the members must stand in the same order as the
// arguments of the list macro, or values land in the wrong member. The two text members are views
// of string literals, which live as long as the program, so a row owns nothing and can be copied
// freely.
struct TRLPaperInfo {
  // Made by turning the enumerator into text, as in "fpA4". Renaming an enumerator therefore
  // changes this text too, and definitions stored under the old name would no longer match it.
  std::string_view Name; // the enumerator's, as report definitions store it
  // Compared with the requested width only, never with the height. Some entries are listed wider
  // than high, such as fpLedger at 431.8 x 279, and are found only when asked for that way round;
  // 279 x 431.8 finds fpTabloid instead.
  double Width;          // millimetres, portrait
  // Its difference is added to that of the width, so both share the one tolerance: 0.006 mm off in
  // each makes 0.012 and is no match. The height alone can separate two papers, as with fpB4 at
  // 353 and fpB4_JIS at 354, both 250 wide. For fpCustom both measures are 0, meaning that no size
  // is given.
  double Height;         // millimetres
  // Written out by hand in the list and not built from Width and Height, so a corrected measure
  // has to be changed in both places.
  std::string_view Description;
  // Papers without a printer paper code go to the printer as a user size.
  bool UserSizeOnly;
  // It is 0 exactly where UserSizeOnly is true; the search skips those rows, so 0 is never sent to
  // a printer. Codes are not unique: fpB6 and fpB6_JIS both have 88, so a code cannot be turned
  // back into one paper. Each listed code fits the 16-bit field that the printer wrapper narrows
  // it to.
  int32_t PaperCode;
};

namespace RLTypes {

// Correct only while fpCustom is the last enumerator. An entry put after it would give the table
// more initialisers than it has room for, and the build would fail.
constexpr int PaperSizeCount = fpCustom + 1;
// Tells the driver to take the measures sent along instead of a paper it knows. The same number
// stands as fpCustom's code in the list and as a literal in TRLPrinterWrapper::SetPaperSize, so
// the three must change together.
constexpr int32_t UserPaperCode = 256;

// Indexed directly by a TRLPaperSize, without a search. The extern is needed because a
// namespace-scope const is otherwise local to its source file. Its definition is initialised at
// compile time, so other static initialisers may read it whatever order they run in.
extern const std::array<TRLPaperInfo, PaperSizeCount> PaperTable;

// The first printable paper of that size (narrower side first) within a total
// difference of 0.01 mm; fpCustom when none is.
TRLPaperSize PaperSizeBySize(double width, double height);

// What SetPaperSize copies into the driver's settings. DetectPaperSize fills it by position, so
// the order of the members matters: code, width, height, orientation. Code and measures always
// belong together, either all from one table row or the user code with the caller's size.
struct TRLDetectedPaper {
  // Either a listed paper's code or 256, and the value that decides whether the two measures below
  // are used: SetPaperSize passes them on only for 256.
  int32_t PaperCode;
  // In millimetres. For a listed paper it is the table's figure, which removes small differences
  // in the request: 210.004 becomes 210. For a user size it is the caller's value unchanged, and 0
  // means that the driver keeps its own width.
  double PaperWidth;
  // Sent as the driver's paper length in tenths of a millimetre, rounded to a whole number: 150.37
  // becomes 1504. That field has 16 bits; the longest listed paper, fp4B at 2828 mm, gives 28280
  // and fits.
  double PaperHeight;
  // Follows the landscape flag alone and is not worked out from the measures, so a size wider than
  // high still gives 1 when the flag is false.
  int32_t Orientation; // the printer's codes: 1 portrait, 2 landscape
};
// The size is expected the way the table lists it, with landscape told by the flag: true with 210
// x 297 gives code 9, 210 x 297 and orientation 2. Turning the measures instead, false with 297 x
// 210, matches no row and gives code 256 with 297 x 210 and orientation 1. A paper without a code,
// such as 841 x 1189, also comes back as 256 with its own measures. No input is refused: zero or
// negative sizes simply pass through as a user size.
TRLDetectedPaper DetectPaperSize(bool landscape, double width, double height);

} // namespace RLTypes
