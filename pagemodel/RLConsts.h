// The texts that the report engine and its writers show, print or raise, in
// six language tables; the table of the user's language is chosen once at
// start-up and every caller reads its texts from ActiveLocaleStrings.
#pragma once

#include <string>
#include <string_view>

// Texts in code page 1252, in the order that numbers them 0 to 88.
struct TRLLocaleStrings {
  std::string TextPrinting;           // 0
  std::string TextSaving;             // 1
  std::string TextPreparing;          // 2
  std::string TextPrinterNotFound;    // 3
  std::string TextInvalidPrinterPath; // 4
  std::string TextLoadDefaultConfig;  // 5
  std::string TextPrinterDriverError; // 6
  std::string TextPage;               // 7
  std::string TextPrepareError;       // 8
  std::string TextContinues;          // 9
  std::string TextContinuation;       // 10
  std::string TextEnd;                // 11
  std::string TextFileNotFound;       // 12
  std::string TextFileName;           // 13
  std::string TextAllFiles;           // 14
  std::string TextLoadReport;         // 15
  std::string TextNotFound;           // 16
  std::string TextWait;               // 17
  std::string TextFinished;           // 18
  std::string TextCancel;             // 19
  std::string TextClose;              // 20
  std::string TextSave;               // 21
  std::string TextSend;               // 22
  std::string TextPrint;              // 23
  std::string TextAbout;              // 24
  std::string TextPreview;            // 25
  std::string TextOf;                 // 26
  std::string TextZoom;               // 27
  std::string TextFirstPage;          // 28
  std::string TextPriorPage;          // 29
  std::string TextNextPage;           // 30
  std::string TextLastPage;           // 31
  std::string TextEntirePage;         // 32
  std::string TextEntireWidth;        // 33
  std::string TextMultiplePages;      // 34
  std::string TextConfigurePrinter;   // 35
  std::string TextSaveToFile;         // 36
  std::string TextSendTo;             // 37
  std::string TextPrinter;            // 38
  std::string TextName;               // 39
  std::string TextPrintToFile;        // 40
  std::string TextPrintInBackground;  // 41
  std::string TextOptions;            // 42
  std::string TextSaveInBackground;   // 43
  std::string TextPageRange;          // 44
  std::string TextCopyAsImage;        // 45
  std::string TextFrom;               // 46
  std::string TextTo;                 // 47
  std::string TextAll;                // 48
  std::string TextPages;              // 49
  std::string TextSelection;          // 50
  std::string TextCopies;             // 51
  std::string TextNumberOfCopies;     // 52
  std::string TextOk;                 // 53
  std::string TextDivideScreen;       // 54
  std::string TextInvalidName;        // 55
  std::string TextNameInUse;          // 56
  std::string TextUseFilter;          // 57
  std::string TextWebPage;            // 58
  std::string TextRichText;           // 59
  std::string TextPDFDocument;        // 60
  std::string TextSpreadsheet;        // 61
  std::string TextAt;                 // 62
  std::string TextForm;               // 63
  std::string TextDefault;            // 64
  std::string TextZoomIn;             // 65
  std::string TextZoomOut;            // 66
  std::string TextCopy;               // 67
  std::string TextEdit;               // 68
  std::string TextFind;               // 69
  std::string TextFindText;           // 70
  std::string TextFindNext;           // 71
  std::string TextWholeWords;         // 72
  std::string TextMatchCase;          // 73
  std::string TextUp;                 // 74
  std::string TextDown;               // 75
  std::string TextDirection;          // 76
  std::string TextColumns;            // 77
  std::string TextSetup;              // 78
  std::string TextFontSizeError;      // 79
  std::string TextOdd;                // 80
  std::string TextEven;               // 81
  std::string TextOddPagesOnly;       // 82
  std::string TextEvenPagesOnly;      // 83
  std::string TextAllPages;           // 84
  std::string TextPrintDialogError;   // 85
  std::string TextPageSelectionHint;  // 86
  std::string TextReportTitle;        // 87
  std::string TextSpare;              // 88

  static constexpr int FieldCount = 89;
  // The field of number index, 0 to 88.
  const std::string &Field(int index) const;
};

namespace RLConsts {

// The primary language identifiers that choose a table; others get English.
constexpr int LangEnglish = 9;
constexpr int LangSpanish = 10;
constexpr int LangFrench = 12;
constexpr int LangItalian = 16;
constexpr int LangPortuguese = 22;
// This identifier gets the table of German texts.
constexpr int LangGermanTable = 29;

// The primary language of a locale name such as "pt_BR.UTF-8": one of the
// identifiers above, or 0 for any other language and for "C" and "POSIX".
int PrimaryLanguageOfLocale(std::string_view locale);
// The language of the user's locale: LC_ALL, else LC_MESSAGES, else LANG
// (the first of them that is set and not empty).
int UserPrimaryLanguage();
// The table of a primary language identifier; English for unknown ones.
const TRLLocaleStrings &LocaleStringsOfLanguage(int primaryLanguage);

// Filled at start-up from the user's language; nothing changes it afterwards.
extern const TRLLocaleStrings &ActiveLocaleStrings;

} // namespace RLConsts
