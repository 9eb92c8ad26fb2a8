// The six message tables and the choice among them by the user's locale.
// Texts are kept in code page 1252; a table without a text of its own for a
// field carries the English one.
#include "pagemodel/RLConsts.h"

#include <cctype>
#include <cstdlib>

namespace {

using Texts = const char *const[TRLLocaleStrings::FieldCount];

// Fallback for the whole set: MakeTable takes an entry from here whenever another table has
// nullptr at the same index. So no entry here may be nullptr, since building a std::string from a
// null pointer is undefined; this is why TextSpare, the last entry, is an empty literal and not
// nullptr. Position alone ties a text to its field, and the trailing names are only comments. A
// comma lost between two literals would join them into one text and move every later text up by
// one, which still compiles and leaves a null at the end.
constexpr Texts EnglishTexts = {
    "Printing in progress...",      // TextPrinting
    "Saving report...",             // TextSaving
    "Preparing report...",          // TextPreparing
    "Printer not found",            // TextPrinterNotFound
    "Invalid printer path",         // TextInvalidPrinterPath
    "Load default configuration",   // TextLoadDefaultConfig
    "Printer driver error",         // TextPrinterDriverError
    "Page",                         // TextPage
    "Error while preparing report", // TextPrepareError
    "Continues...",                 // TextContinues
    "Continuation",                 // TextContinuation
    "End",                          // TextEnd
    "File not found",               // TextFileNotFound
    "File Name",                    // TextFileName
    "All files",                    // TextAllFiles
    "Load report",                  // TextLoadReport
    "Not found",                    // TextNotFound
    "Wait...",                      // TextWait
    "Finished",                     // TextFinished
    "Cancel",                       // TextCancel
    "Close",                        // TextClose
    "Save",                         // TextSave
    "Send",                         // TextSend
    "Print",                        // TextPrint
    "About",                        // TextAbout
    "Preview",                      // TextPreview
    "of",                           // TextOf
    "Zoom",                         // TextZoom
    "First page",                   // TextFirstPage
    "Prior page",                   // TextPriorPage
    "Next page",                    // TextNextPage
    "Last page",                    // TextLastPage
    "Entire page",                  // TextEntirePage
    "Entire width",                 // TextEntireWidth
    "Multiple pages",               // TextMultiplePages
    "Configure printer",            // TextConfigurePrinter
    "Save to file",                 // TextSaveToFile
    "Send to",                      // TextSendTo
    "Printer",                      // TextPrinter
    "Name",                         // TextName
    "Print to file",                // TextPrintToFile
    "Print in background",          // TextPrintInBackground
    "Options",                      // TextOptions
    "Save in background",           // TextSaveInBackground
    "Page range",                   // TextPageRange
    "Copy as image",                // TextCopyAsImage
    "from",                         // TextFrom
    "to",                           // TextTo
    "All",                          // TextAll
    "Pages",                        // TextPages
    "Selection",                    // TextSelection
    "Copies",                       // TextCopies
    "Number of copies",             // TextNumberOfCopies
    "Ok",                           // TextOk
    "Divide the screen",            // TextDivideScreen
    "Invalid name",                 // TextInvalidName
    "Name already in use",          // TextNameInUse
    "Use filter",                   // TextUseFilter
    "Web page",                     // TextWebPage
    "RichText Format",              // TextRichText
    "PDF Document",                 // TextPDFDocument
    "Excel spreadsheet",            // TextSpreadsheet
    "at",                           // TextAt
    "Form",                         // TextForm
    "Default",                      // TextDefault
    "Increase zoom",                // TextZoomIn
    "Decrease zoom",                // TextZoomOut
    "Copy",                         // TextCopy
    "Edit",                         // TextEdit
    "Find",                         // TextFind
    "Te&xt",                        // TextFindText
    "Find &Next",                   // TextFindNext
    "&Whole words only",            // TextWholeWords
    "&Match Case",                  // TextMatchCase
    "&Up",                          // TextUp
    "&Down",                        // TextDown
    "Direction",                    // TextDirection
    "Columns",                      // TextColumns
    "Setup...",                     // TextSetup
    "Font size error",              // TextFontSizeError
    "Odd",                          // TextOdd
    "Even",                         // TextEven
    "Odd pages only",               // TextOddPagesOnly
    "Even pages only",              // TextEvenPagesOnly
    "All",                          // TextAllPages
    "Problems with print dialog",   // TextPrintDialogError
    "Separate page numbers or page intervals with \";\". i.e.: 1;3;5-12;4", // TextPageSelectionHint
    "Report \"%s\"",                                                        // TextReportTitle
    "",                                                                     // TextSpare
};

// Holds 20 texts of its own, at the same 20 positions as the four tables below; the other 69 are
// nullptr and come out in English. A Portuguese user therefore sees a mix: index 7 gives "Página",
// while index 19, TextCancel, gives "Cancel". A nullptr must stay in its place as a position
// holder, because removing one would move all later texts onto the wrong fields. To translate a
// further field, replace its nullptr and leave the order alone.
constexpr Texts PortugueseTexts = {
    "Imprimindo o relat\363rio...",                    // TextPrinting
    "Salvando o relat\363rio...",                      // TextSaving
    "Preparando o relat\363rio...",                    // TextPreparing
    nullptr,                                           // TextPrinterNotFound
    nullptr,                                           // TextInvalidPrinterPath
    nullptr,                                           // TextLoadDefaultConfig
    nullptr,                                           // TextPrinterDriverError
    "P\341gina",                                       // TextPage
    "Erro durante a prepara\347\343o do relat\363rio", // TextPrepareError
    "Continua...",                                     // TextContinues
    "Continua\347\343o",                               // TextContinuation
    "Fim",                                             // TextEnd
    "Arquivo n\343o encontrado",                       // TextFileNotFound
    nullptr,                                           // TextFileName
    nullptr,                                           // TextAllFiles
    "Carregar relat\363rio",                           // TextLoadReport
    "N\343o encontrado",                               // TextNotFound
    nullptr,                                           // TextWait
    nullptr,                                           // TextFinished
    nullptr,                                           // TextCancel
    nullptr,                                           // TextClose
    nullptr,                                           // TextSave
    nullptr,                                           // TextSend
    nullptr,                                           // TextPrint
    nullptr,                                           // TextAbout
    "Pr\351-visualiza\347\343o",                       // TextPreview
    nullptr,                                           // TextOf
    nullptr,                                           // TextZoom
    nullptr,                                           // TextFirstPage
    nullptr,                                           // TextPriorPage
    nullptr,                                           // TextNextPage
    nullptr,                                           // TextLastPage
    nullptr,                                           // TextEntirePage
    nullptr,                                           // TextEntireWidth
    nullptr,                                           // TextMultiplePages
    nullptr,                                           // TextConfigurePrinter
    nullptr,                                           // TextSaveToFile
    nullptr,                                           // TextSendTo
    nullptr,                                           // TextPrinter
    nullptr,                                           // TextName
    nullptr,                                           // TextPrintToFile
    nullptr,                                           // TextPrintInBackground
    nullptr,                                           // TextOptions
    nullptr,                                           // TextSaveInBackground
    nullptr,                                           // TextPageRange
    nullptr,                                           // TextCopyAsImage
    nullptr,                                           // TextFrom
    nullptr,                                           // TextTo
    nullptr,                                           // TextAll
    nullptr,                                           // TextPages
    nullptr,                                           // TextSelection
    nullptr,                                           // TextCopies
    nullptr,                                           // TextNumberOfCopies
    nullptr,                                           // TextOk
    nullptr,                                           // TextDivideScreen
    "Nome inv\341lido",                                // TextInvalidName
    "Nome j\341 utilizado",                            // TextNameInUse
    nullptr,                                           // TextUseFilter
    "P\341gina da Web",                                // TextWebPage
    "Formato RichText",                                // TextRichText
    "Documento PDF",                                   // TextPDFDocument
    "Planilha Excel",                                  // TextSpreadsheet
    "em",                                              // TextAt
    nullptr,                                           // TextForm
    nullptr,                                           // TextDefault
    nullptr,                                           // TextZoomIn
    nullptr,                                           // TextZoomOut
    nullptr,                                           // TextCopy
    nullptr,                                           // TextEdit
    nullptr,                                           // TextFind
    nullptr,                                           // TextFindText
    nullptr,                                           // TextFindNext
    nullptr,                                           // TextWholeWords
    nullptr,                                           // TextMatchCase
    nullptr,                                           // TextUp
    nullptr,                                           // TextDown
    nullptr,                                           // TextDirection
    nullptr,                                           // TextColumns
    nullptr,                                           // TextSetup
    nullptr,                                           // TextFontSizeError
    nullptr,                                           // TextOdd
    nullptr,                                           // TextEven
    nullptr,                                           // TextOddPagesOnly
    nullptr,                                           // TextEvenPagesOnly
    nullptr,                                           // TextAllPages
    nullptr,                                           // TextPrintDialogError
    nullptr,                                           // TextPageSelectionHint
    "Relat\363rio \"%s\"",                             // TextReportTitle
    nullptr,                                           // TextSpare
};

// Accented letters are written as octal escapes of their single code page 1252 byte, which keeps
// the source in plain ASCII and independent of the compiler's character set. TextAt, for example,
// is "\340", one byte of value 224, the letter à; in UTF-8 the same letter takes two bytes. Code
// that passes these texts to something expecting UTF-8 has to convert them first. TextPage is
// spelled out although it equals the English word, and the result is the same as with nullptr.
constexpr Texts FrenchTexts = {
    "Impression du rapport...",                   // TextPrinting
    "Sauver le rapport...",                       // TextSaving
    "Pr\351paration du rapport...",               // TextPreparing
    nullptr,                                      // TextPrinterNotFound
    nullptr,                                      // TextInvalidPrinterPath
    nullptr,                                      // TextLoadDefaultConfig
    nullptr,                                      // TextPrinterDriverError
    "Page",                                       // TextPage
    "Erreur durant la pr\351partaion du rapport", // TextPrepareError
    "Saut de page...",                            // TextContinues
    "A suivre",                                   // TextContinuation
    "Fin",                                        // TextEnd
    "Fichier non trouv\351",                      // TextFileNotFound
    nullptr,                                      // TextFileName
    nullptr,                                      // TextAllFiles
    "Ouvrir rapport",                             // TextLoadReport
    "Non trouv\351",                              // TextNotFound
    nullptr,                                      // TextWait
    nullptr,                                      // TextFinished
    nullptr,                                      // TextCancel
    nullptr,                                      // TextClose
    nullptr,                                      // TextSave
    nullptr,                                      // TextSend
    nullptr,                                      // TextPrint
    nullptr,                                      // TextAbout
    "Aper\347u avant impression",                 // TextPreview
    nullptr,                                      // TextOf
    nullptr,                                      // TextZoom
    nullptr,                                      // TextFirstPage
    nullptr,                                      // TextPriorPage
    nullptr,                                      // TextNextPage
    nullptr,                                      // TextLastPage
    nullptr,                                      // TextEntirePage
    nullptr,                                      // TextEntireWidth
    nullptr,                                      // TextMultiplePages
    nullptr,                                      // TextConfigurePrinter
    nullptr,                                      // TextSaveToFile
    nullptr,                                      // TextSendTo
    nullptr,                                      // TextPrinter
    nullptr,                                      // TextName
    nullptr,                                      // TextPrintToFile
    nullptr,                                      // TextPrintInBackground
    nullptr,                                      // TextOptions
    nullptr,                                      // TextSaveInBackground
    nullptr,                                      // TextPageRange
    nullptr,                                      // TextCopyAsImage
    nullptr,                                      // TextFrom
    nullptr,                                      // TextTo
    nullptr,                                      // TextAll
    nullptr,                                      // TextPages
    nullptr,                                      // TextSelection
    nullptr,                                      // TextCopies
    nullptr,                                      // TextNumberOfCopies
    nullptr,                                      // TextOk
    nullptr,                                      // TextDivideScreen
    "Nom inadmissible",                           // TextInvalidName
    "Nom reproduit",                              // TextNameInUse
    nullptr,                                      // TextUseFilter
    "Page de Web",                                // TextWebPage
    "Formato RichText",                           // TextRichText
    "Documento PDF",                              // TextPDFDocument
    "Excel tableur",                              // TextSpreadsheet
    "\340",                                       // TextAt
    nullptr,                                      // TextForm
    nullptr,                                      // TextDefault
    nullptr,                                      // TextZoomIn
    nullptr,                                      // TextZoomOut
    nullptr,                                      // TextCopy
    nullptr,                                      // TextEdit
    nullptr,                                      // TextFind
    nullptr,                                      // TextFindText
    nullptr,                                      // TextFindNext
    nullptr,                                      // TextWholeWords
    nullptr,                                      // TextMatchCase
    nullptr,                                      // TextUp
    nullptr,                                      // TextDown
    nullptr,                                      // TextDirection
    nullptr,                                      // TextColumns
    nullptr,                                      // TextSetup
    nullptr,                                      // TextFontSizeError
    nullptr,                                      // TextOdd
    nullptr,                                      // TextEven
    nullptr,                                      // TextOddPagesOnly
    nullptr,                                      // TextEvenPagesOnly
    nullptr,                                      // TextAllPages
    nullptr,                                      // TextPrintDialogError
    nullptr,                                      // TextPageSelectionHint
    "Rapport \"%s\"",                             // TextReportTitle
    nullptr,                                      // TextSpare
};

// An octal escape ends after at most three digits, so the letter behind it stays a letter. This
// matters in "Contin\372a...": octal 372 is the byte 250, ú, and the "a" follows as text. A
// hexadecimal escape has no such limit and would take that "a" as another digit, giving a value
// too large for a char. Keep to three-digit octal when adding texts here or in the other tables.
constexpr Texts SpanishTexts = {
    "Impresi\363n en marcha...",                            // TextPrinting
    "Guardando el informe...",                              // TextSaving
    "Preparaci\363n del informe...",                        // TextPreparing
    nullptr,                                                // TextPrinterNotFound
    nullptr,                                                // TextInvalidPrinterPath
    nullptr,                                                // TextLoadDefaultConfig
    nullptr,                                                // TextPrinterDriverError
    "P\341gina",                                            // TextPage
    "Un error ocurri\363 mientras se preparaba el informe", // TextPrepareError
    "Contin\372a...",                                       // TextContinues
    "Continuaci\363n",                                      // TextContinuation
    "Extremo",                                              // TextEnd
    "Archivo no encontrado",                                // TextFileNotFound
    nullptr,                                                // TextFileName
    nullptr,                                                // TextAllFiles
    "Cargar el informe",                                    // TextLoadReport
    "No encontrado",                                        // TextNotFound
    nullptr,                                                // TextWait
    nullptr,                                                // TextFinished
    nullptr,                                                // TextCancel
    nullptr,                                                // TextClose
    nullptr,                                                // TextSave
    nullptr,                                                // TextSend
    nullptr,                                                // TextPrint
    nullptr,                                                // TextAbout
    "Ver",                                                  // TextPreview
    nullptr,                                                // TextOf
    nullptr,                                                // TextZoom
    nullptr,                                                // TextFirstPage
    nullptr,                                                // TextPriorPage
    nullptr,                                                // TextNextPage
    nullptr,                                                // TextLastPage
    nullptr,                                                // TextEntirePage
    nullptr,                                                // TextEntireWidth
    nullptr,                                                // TextMultiplePages
    nullptr,                                                // TextConfigurePrinter
    nullptr,                                                // TextSaveToFile
    nullptr,                                                // TextSendTo
    nullptr,                                                // TextPrinter
    nullptr,                                                // TextName
    nullptr,                                                // TextPrintToFile
    nullptr,                                                // TextPrintInBackground
    nullptr,                                                // TextOptions
    nullptr,                                                // TextSaveInBackground
    nullptr,                                                // TextPageRange
    nullptr,                                                // TextCopyAsImage
    nullptr,                                                // TextFrom
    nullptr,                                                // TextTo
    nullptr,                                                // TextAll
    nullptr,                                                // TextPages
    nullptr,                                                // TextSelection
    nullptr,                                                // TextCopies
    nullptr,                                                // TextNumberOfCopies
    nullptr,                                                // TextOk
    nullptr,                                                // TextDivideScreen
    "Nombre inv\341lido",                                   // TextInvalidName
    "Nombre ya en uso",                                     // TextNameInUse
    nullptr,                                                // TextUseFilter
    "P\341gina Web",                                        // TextWebPage
    "Formato RichText",                                     // TextRichText
    "Documento PDF",                                        // TextPDFDocument
    "Planilha Excel",                                       // TextSpreadsheet
    "en",                                                   // TextAt
    nullptr,                                                // TextForm
    nullptr,                                                // TextDefault
    nullptr,                                                // TextZoomIn
    nullptr,                                                // TextZoomOut
    nullptr,                                                // TextCopy
    nullptr,                                                // TextEdit
    nullptr,                                                // TextFind
    nullptr,                                                // TextFindText
    nullptr,                                                // TextFindNext
    nullptr,                                                // TextWholeWords
    nullptr,                                                // TextMatchCase
    nullptr,                                                // TextUp
    nullptr,                                                // TextDown
    nullptr,                                                // TextDirection
    nullptr,                                                // TextColumns
    nullptr,                                                // TextSetup
    nullptr,                                                // TextFontSizeError
    nullptr,                                                // TextOdd
    nullptr,                                                // TextEven
    nullptr,                                                // TextOddPagesOnly
    nullptr,                                                // TextEvenPagesOnly
    nullptr,                                                // TextAllPages
    nullptr,                                                // TextPrintDialogError
    nullptr,                                                // TextPageSelectionHint
    "Impresi\363n \"%s\"",                                  // TextReportTitle
    nullptr,                                                // TextSpare
};

// TextReportTitle keeps exactly one %s, as it does in each of the six tables. A text in this place
// has to carry the same placeholder as the English one, since a caller that fills in the report
// name cannot know which table the text came from. The quotation marks around it are part of the
// text and are escaped for the compiler only.
constexpr Texts ItalianTexts = {
    "Impression du rapport...",                   // TextPrinting
    "Sauver le rapport...",                       // TextSaving
    "Pr\351paration du rapport...",               // TextPreparing
    nullptr,                                      // TextPrinterNotFound
    nullptr,                                      // TextInvalidPrinterPath
    nullptr,                                      // TextLoadDefaultConfig
    nullptr,                                      // TextPrinterDriverError
    "Page",                                       // TextPage
    "Erreur durant la pr\351partaion du rapport", // TextPrepareError
    "Continua...",                                // TextContinues
    "Continuazione",                              // TextContinuation
    "Fine",                                       // TextEnd
    "Archivio non fond\362",                      // TextFileNotFound
    nullptr,                                      // TextFileName
    nullptr,                                      // TextAllFiles
    "Rapporto di carico",                         // TextLoadReport
    "Non fondato",                                // TextNotFound
    nullptr,                                      // TextWait
    nullptr,                                      // TextFinished
    nullptr,                                      // TextCancel
    nullptr,                                      // TextClose
    nullptr,                                      // TextSave
    nullptr,                                      // TextSend
    nullptr,                                      // TextPrint
    nullptr,                                      // TextAbout
    "Anteprima",                                  // TextPreview
    nullptr,                                      // TextOf
    nullptr,                                      // TextZoom
    nullptr,                                      // TextFirstPage
    nullptr,                                      // TextPriorPage
    nullptr,                                      // TextNextPage
    nullptr,                                      // TextLastPage
    nullptr,                                      // TextEntirePage
    nullptr,                                      // TextEntireWidth
    nullptr,                                      // TextMultiplePages
    nullptr,                                      // TextConfigurePrinter
    nullptr,                                      // TextSaveToFile
    nullptr,                                      // TextSendTo
    nullptr,                                      // TextPrinter
    nullptr,                                      // TextName
    nullptr,                                      // TextPrintToFile
    nullptr,                                      // TextPrintInBackground
    nullptr,                                      // TextOptions
    nullptr,                                      // TextSaveInBackground
    nullptr,                                      // TextPageRange
    nullptr,                                      // TextCopyAsImage
    nullptr,                                      // TextFrom
    nullptr,                                      // TextTo
    nullptr,                                      // TextAll
    nullptr,                                      // TextPages
    nullptr,                                      // TextSelection
    nullptr,                                      // TextCopies
    nullptr,                                      // TextNumberOfCopies
    nullptr,                                      // TextOk
    nullptr,                                      // TextDivideScreen
    "Nome nullo",                                 // TextInvalidName
    "Gi\340 chiami in uso",                       // TextNameInUse
    nullptr,                                      // TextUseFilter
    "Pagina di Web",                              // TextWebPage
    "RichText Format",                            // TextRichText
    "PDF Document",                               // TextPDFDocument
    "Eccella foglio di calcolo elettronico",      // TextSpreadsheet
    "a",                                          // TextAt
    nullptr,                                      // TextForm
    nullptr,                                      // TextDefault
    nullptr,                                      // TextZoomIn
    nullptr,                                      // TextZoomOut
    nullptr,                                      // TextCopy
    nullptr,                                      // TextEdit
    nullptr,                                      // TextFind
    nullptr,                                      // TextFindText
    nullptr,                                      // TextFindNext
    nullptr,                                      // TextWholeWords
    nullptr,                                      // TextMatchCase
    nullptr,                                      // TextUp
    nullptr,                                      // TextDown
    nullptr,                                      // TextDirection
    nullptr,                                      // TextColumns
    nullptr,                                      // TextSetup
    nullptr,                                      // TextFontSizeError
    nullptr,                                      // TextOdd
    nullptr,                                      // TextEven
    nullptr,                                      // TextOddPagesOnly
    nullptr,                                      // TextEvenPagesOnly
    nullptr,                                      // TextAllPages
    nullptr,                                      // TextPrintDialogError
    nullptr,                                      // TextPageSelectionHint
    "Rapporto \"%s\"",                            // TextReportTitle
    nullptr,                                      // TextSpare
};

// Follows the same index order as the English table, with nullptr where the English text is to be
// used. The array type fixes the length at FieldCount: an extra entry does not compile, but a
// missing one is accepted and the end is filled with nullptr. A dropped line is therefore not
// reported by the compiler; it shows only as texts sitting in the wrong fields.
constexpr Texts GermanTexts = {
    "Das Drucken im Gange...",                        // TextPrinting
    "Das Sparen von Bericht  ...",                    // TextSaving
    "Das Vorbereiten von Berich...",                  // TextPreparing
    nullptr,                                          // TextPrinterNotFound
    nullptr,                                          // TextInvalidPrinterPath
    nullptr,                                          // TextLoadDefaultConfig
    nullptr,                                          // TextPrinterDriverError
    "Seite",                                          // TextPage
    "Fehler, w\344hrend das Vorbereiten von Bericht", // TextPrepareError
    "Setzt fort...",                                  // TextContinues
    "Fortsetzung",                                    // TextContinuation
    "Ende",                                           // TextEnd
    "File fand nicht",                                // TextFileNotFound
    nullptr,                                          // TextFileName
    nullptr,                                          // TextAllFiles
    "Lastbericht",                                    // TextLoadReport
    "Finden Sie nicht",                               // TextNotFound
    nullptr,                                          // TextWait
    nullptr,                                          // TextFinished
    nullptr,                                          // TextCancel
    nullptr,                                          // TextClose
    nullptr,                                          // TextSave
    nullptr,                                          // TextSend
    nullptr,                                          // TextPrint
    nullptr,                                          // TextAbout
    "Vorschau",                                       // TextPreview
    nullptr,                                          // TextOf
    nullptr,                                          // TextZoom
    nullptr,                                          // TextFirstPage
    nullptr,                                          // TextPriorPage
    nullptr,                                          // TextNextPage
    nullptr,                                          // TextLastPage
    nullptr,                                          // TextEntirePage
    nullptr,                                          // TextEntireWidth
    nullptr,                                          // TextMultiplePages
    nullptr,                                          // TextConfigurePrinter
    nullptr,                                          // TextSaveToFile
    nullptr,                                          // TextSendTo
    nullptr,                                          // TextPrinter
    nullptr,                                          // TextName
    nullptr,                                          // TextPrintToFile
    nullptr,                                          // TextPrintInBackground
    nullptr,                                          // TextOptions
    nullptr,                                          // TextSaveInBackground
    nullptr,                                          // TextPageRange
    nullptr,                                          // TextCopyAsImage
    nullptr,                                          // TextFrom
    nullptr,                                          // TextTo
    nullptr,                                          // TextAll
    nullptr,                                          // TextPages
    nullptr,                                          // TextSelection
    nullptr,                                          // TextCopies
    nullptr,                                          // TextNumberOfCopies
    nullptr,                                          // TextOk
    nullptr,                                          // TextDivideScreen
    "Ung\374ltiger Name",                             // TextInvalidName
    "Nennen Sie schon im Gebrauch",                   // TextNameInUse
    nullptr,                                          // TextUseFilter
    "Webseite",                                       // TextWebPage
    "RichText Format",                                // TextRichText
    "PDF Document",                                   // TextPDFDocument
    "Zeichnen Sie Tabelle aus",                       // TextSpreadsheet
    "bei",                                            // TextAt
    nullptr,                                          // TextForm
    nullptr,                                          // TextDefault
    nullptr,                                          // TextZoomIn
    nullptr,                                          // TextZoomOut
    nullptr,                                          // TextCopy
    nullptr,                                          // TextEdit
    nullptr,                                          // TextFind
    nullptr,                                          // TextFindText
    nullptr,                                          // TextFindNext
    nullptr,                                          // TextWholeWords
    nullptr,                                          // TextMatchCase
    nullptr,                                          // TextUp
    nullptr,                                          // TextDown
    nullptr,                                          // TextDirection
    nullptr,                                          // TextColumns
    nullptr,                                          // TextSetup
    nullptr,                                          // TextFontSizeError
    nullptr,                                          // TextOdd
    nullptr,                                          // TextEven
    nullptr,                                          // TextOddPagesOnly
    nullptr,                                          // TextEvenPagesOnly
    nullptr,                                          // TextAllPages
    nullptr,                                          // TextPrintDialogError
    nullptr,                                          // TextPageSelectionHint
    "Das Drucken \"%s\"",                             // TextReportTitle
    nullptr,                                          // TextSpare
};

// Turns an index into a field, so that MakeTable and Field can treat the named string members as
// an array. Entry i has to name the field whose text stands at index i of the six text tables. All
// members have the same type, so two swapped lines compile and simply exchange two texts. A field
// listed twice would keep the later text, and the field left out would stay empty. A new field
// needs its member, a higher FieldCount, a line here and a line at the same position in every text
// table; with too few lines here the last pointers are null, and using one is undefined.
constexpr std::string TRLLocaleStrings::*FieldMembers[TRLLocaleStrings::FieldCount] = {
    &TRLLocaleStrings::TextPrinting,
    &TRLLocaleStrings::TextSaving,
    &TRLLocaleStrings::TextPreparing,
    &TRLLocaleStrings::TextPrinterNotFound,
    &TRLLocaleStrings::TextInvalidPrinterPath,
    &TRLLocaleStrings::TextLoadDefaultConfig,
    &TRLLocaleStrings::TextPrinterDriverError,
    &TRLLocaleStrings::TextPage,
    &TRLLocaleStrings::TextPrepareError,
    &TRLLocaleStrings::TextContinues,
    &TRLLocaleStrings::TextContinuation,
    &TRLLocaleStrings::TextEnd,
    &TRLLocaleStrings::TextFileNotFound,
    &TRLLocaleStrings::TextFileName,
    &TRLLocaleStrings::TextAllFiles,
    &TRLLocaleStrings::TextLoadReport,
    &TRLLocaleStrings::TextNotFound,
    &TRLLocaleStrings::TextWait,
    &TRLLocaleStrings::TextFinished,
    &TRLLocaleStrings::TextCancel,
    &TRLLocaleStrings::TextClose,
    &TRLLocaleStrings::TextSave,
    &TRLLocaleStrings::TextSend,
    &TRLLocaleStrings::TextPrint,
    &TRLLocaleStrings::TextAbout,
    &TRLLocaleStrings::TextPreview,
    &TRLLocaleStrings::TextOf,
    &TRLLocaleStrings::TextZoom,
    &TRLLocaleStrings::TextFirstPage,
    &TRLLocaleStrings::TextPriorPage,
    &TRLLocaleStrings::TextNextPage,
    &TRLLocaleStrings::TextLastPage,
    &TRLLocaleStrings::TextEntirePage,
    &TRLLocaleStrings::TextEntireWidth,
    &TRLLocaleStrings::TextMultiplePages,
    &TRLLocaleStrings::TextConfigurePrinter,
    &TRLLocaleStrings::TextSaveToFile,
    &TRLLocaleStrings::TextSendTo,
    &TRLLocaleStrings::TextPrinter,
    &TRLLocaleStrings::TextName,
    &TRLLocaleStrings::TextPrintToFile,
    &TRLLocaleStrings::TextPrintInBackground,
    &TRLLocaleStrings::TextOptions,
    &TRLLocaleStrings::TextSaveInBackground,
    &TRLLocaleStrings::TextPageRange,
    &TRLLocaleStrings::TextCopyAsImage,
    &TRLLocaleStrings::TextFrom,
    &TRLLocaleStrings::TextTo,
    &TRLLocaleStrings::TextAll,
    &TRLLocaleStrings::TextPages,
    &TRLLocaleStrings::TextSelection,
    &TRLLocaleStrings::TextCopies,
    &TRLLocaleStrings::TextNumberOfCopies,
    &TRLLocaleStrings::TextOk,
    &TRLLocaleStrings::TextDivideScreen,
    &TRLLocaleStrings::TextInvalidName,
    &TRLLocaleStrings::TextNameInUse,
    &TRLLocaleStrings::TextUseFilter,
    &TRLLocaleStrings::TextWebPage,
    &TRLLocaleStrings::TextRichText,
    &TRLLocaleStrings::TextPDFDocument,
    &TRLLocaleStrings::TextSpreadsheet,
    &TRLLocaleStrings::TextAt,
    &TRLLocaleStrings::TextForm,
    &TRLLocaleStrings::TextDefault,
    &TRLLocaleStrings::TextZoomIn,
    &TRLLocaleStrings::TextZoomOut,
    &TRLLocaleStrings::TextCopy,
    &TRLLocaleStrings::TextEdit,
    &TRLLocaleStrings::TextFind,
    &TRLLocaleStrings::TextFindText,
    &TRLLocaleStrings::TextFindNext,
    &TRLLocaleStrings::TextWholeWords,
    &TRLLocaleStrings::TextMatchCase,
    &TRLLocaleStrings::TextUp,
    &TRLLocaleStrings::TextDown,
    &TRLLocaleStrings::TextDirection,
    &TRLLocaleStrings::TextColumns,
    &TRLLocaleStrings::TextSetup,
    &TRLLocaleStrings::TextFontSizeError,
    &TRLLocaleStrings::TextOdd,
    &TRLLocaleStrings::TextEven,
    &TRLLocaleStrings::TextOddPagesOnly,
    &TRLLocaleStrings::TextEvenPagesOnly,
    &TRLLocaleStrings::TextAllPages,
    &TRLLocaleStrings::TextPrintDialogError,
    &TRLLocaleStrings::TextPageSelectionHint,
    &TRLLocaleStrings::TextReportTitle,
    &TRLLocaleStrings::TextSpare,
};

// Builds one complete table from a list of literals that may have gaps. The parameter is a
// reference to an array of exactly FieldCount pointers, so a list of another length is refused at
// compile time and the loop needs no separate size. The characters are copied into the strings of
// the result, which then owns its texts. It reads only constant data from this file, so it gives
// the same result however early in start-up it is called.
TRLLocaleStrings MakeTable(const Texts &texts) {
  // Starts with every string member default-constructed, that is empty; the loop then assigns each
  // field that FieldMembers names. A member missing from that list would keep whatever its
  // declaration gives it.
  TRLLocaleStrings table;
  // The index operator binds tighter than .*, so the member pointer is picked first and then
  // applied to the table, and the chosen text is assigned to that field. With PortugueseTexts, i =
  // 7 finds "P\341gina" and stores it in TextPage; i = 13 finds nullptr and stores the English
  // "File Name" in TextFileName. Only a null pointer falls back: an empty literal is a text like
  // any other and leaves the field empty. For EnglishTexts both branches read the same array, so
  // that table needs no special treatment.
  for (int i = 0; i < TRLLocaleStrings::FieldCount; ++i)
    table.*FieldMembers[i] = texts[i] != nullptr ? texts[i] : EnglishTexts[i];
  // Returned by value; the caller stores it in a static, so each table is built once and is not
  // copied for later users.
  return table;
}

} // namespace

// Reads a field by its position in FieldMembers, for example index 0 for TextPrinting and index 87
// for TextReportTitle. The index is not checked: it must be from 0 to FieldCount - 1, and a value
// outside that range reads past the array. The result refers to the member itself, so it lives as
// long as the table does and shows later changes to that member. The function is defined in this
// source because FieldMembers sits in the unnamed namespace and cannot be reached from elsewhere.
const std::string &TRLLocaleStrings::Field(int index) const { return this->*FieldMembers[index]; }

namespace RLConsts {

// Reduces a locale name to its language part and compares that with the codes it knows.
// "pt_BR.UTF-8" becomes "pt" and gives LangPortuguese; "fr-CA" becomes "fr" and gives LangFrench.
// Country, character set and modifier have no influence, so "es_MX" and "es_ES" get the same
// answer. An empty name, or one that starts with a separator, leaves an empty language and gives
// 0.
int PrimaryLanguageOfLocale(std::string_view locale) {
  // Collected in a string of its own because the letters are changed to lower case on the way,
  // which a view of the caller's text could not hold.
  std::string language;
  // Runs to the first separator or, when there is none, to the end, so a bare "it" is read the
  // same way as "it_IT".
  for (char ch : locale) {
    // POSIX names have the form language_COUNTRY.charset@modifier, where each later part may be
    // missing, so any of these marks can be the first one after the language: "fr_FR", "fr.UTF-8"
    // and "fr@euro" all stop after "fr". The hyphen covers names in the style of "pt-BR". Without
    // this stop the whole name would be compared, and none of the two-letter codes below would
    // match it.
    if (ch == '_' || ch == '.' || ch == '@' || ch == '-')
      break;
    // The cast to unsigned char is required: tolower accepts only values of an unsigned char or
    // EOF, and a byte above 127 is negative where char is signed. The result is an int and is cast
    // back before it is added. Lower case makes "PT_br" and "pt_BR" equal for the comparisons
    // below.
    language += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  // The comparisons are for the whole code, not for a prefix. A three-letter code such as "eng",
  // or a spelled-out name such as "English_United States.1252", which becomes "english", matches
  // none of them and falls through to the 0 at the end. English has its own result so that a
  // caller can tell a recognised English locale from an unknown one, although
  // LocaleStringsOfLanguage serves both with English texts.
  if (language == "en")
    return LangEnglish;
  // Reached for "es", "es_ES.UTF-8" or "es_AR" alike. The constant returned is the one
  // LocaleStringsOfLanguage has a case for, so a new language needs a line here as well as a table
  // and a case there; with only one of them done, the user still gets English.
  if (language == "es")
    return LangSpanish;
  // "fr_CA.UTF-8" ends here with "fr", and LocaleStringsOfLanguage then hands out the table made
  // from FrenchTexts.
  if (language == "fr")
    return LangFrench;
  // The order of these tests does not matter, as the codes differ and at most one of them can
  // equal the language.
  if (language == "it")
    return LangItalian;
  // Brazilian and European Portuguese share one table: "pt_BR" and "pt_PT" are both cut to "pt"
  // before they get here.
  if (language == "pt")
    return LangPortuguese;
  if (language == "sv")
    return LangGermanTable;
  // The answer for a language without an entry above. The names "C" and "POSIX" also end here, as
  // "c" and "posix", so a process started in the plain C locale shows English texts. There is no
  // error report, because an unusual locale name must not keep the program from starting.
  return 0;
}

// Finds the user's language from the environment, not from the C library's current locale, so it
// works before any call to setlocale and is not changed by one. Each call reads the environment
// anew, but ActiveLocaleStrings is bound from a single call at start-up; a variable changed
// afterwards does not switch the texts that come through that reference.
int UserPrimaryLanguage() {
  // The order is the POSIX one for message texts: LC_ALL overrides the single categories,
  // LC_MESSAGES is the category for messages, and LANG is the default for whatever is not set.
  // With LC_MESSAGES=it_IT and LANG=fr_FR the result is Italian. Putting LANG first would ignore a
  // user who has overridden it. Other categories such as LC_NUMERIC are not looked at, since they
  // say nothing about the language of messages.
  for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // The pointer belongs to the environment and may become invalid when the environment is
    // changed, so it is used at once and not kept. Another thread must not modify the environment
    // during this call.
    const char *value = std::getenv(name);
    // The null test has to come first, since the second test reads through the pointer. An empty
    // variable counts as not set, which is how POSIX treats it, so LC_ALL= with LANG=es_ES still
    // gives Spanish. The first variable with a value decides alone, even if its language is
    // unknown: LC_ALL=C with LANG=pt_BR gives 0 and so English texts, without a look at LANG.
    if (value != nullptr && *value != 0)
      return PrimaryLanguageOfLocale(value);
  }
  // Reached when all three variables are missing or empty, as can happen for a service started
  // with a bare environment. It is the same value as for an unknown language, so callers need only
  // one fallback.
  return 0;
}

// Gives the finished table for a language constant, as returned by PrimaryLanguageOfLocale or
// chosen by the caller. The result refers to one of six shared objects, so repeated calls with the
// same language give the same object and nothing has to be freed. The reference stays valid until
// the statics are destroyed at program exit; code that runs in later destructors must not rely on
// it.
const TRLLocaleStrings &LocaleStringsOfLanguage(int primaryLanguage) {
  // Being local statics, the tables are built on the first call, and the language makes sure that
  // threads arriving together wait for a single construction. The literal lists and FieldMembers
  // are constexpr and so are ready before any start-up code runs, which lets this first call come
  // from the initializer of a global in any source file.
  static const TRLLocaleStrings english = MakeTable(EnglishTexts);
  // All six tables are built on the first call, whichever language is asked for. That costs some
  // start-up time and memory for the unused ones, but later calls only pass the initialization
  // checks and the switch.
  static const TRLLocaleStrings portuguese = MakeTable(PortugueseTexts);
  // The gaps are filled here, once, and not at each lookup, so a reader of a field never meets a
  // missing text. In this table TextPreview is "Aperçu avant impression" in code page 1252, while
  // TextZoom has been filled with the English "Zoom".
  static const TRLLocaleStrings french = MakeTable(FrenchTexts);
  // Each table has its own copies of the English texts it borrows. A change to a string in the
  // English table at run time would therefore not reach this one.
  static const TRLLocaleStrings spanish = MakeTable(SpanishTexts);
  static const TRLLocaleStrings italian = MakeTable(ItalianTexts);
  static const TRLLocaleStrings german = MakeTable(GermanTexts);
  // Every path returns a reference to a static, never to a temporary, so ActiveLocaleStrings can
  // be bound to the result for the whole run. For LANG=fr_CA.UTF-8 the full way is:
  // UserPrimaryLanguage finds LANG, PrimaryLanguageOfLocale cuts it to "fr" and returns
  // LangFrench, and the case for it returns the French table.
  switch (primaryLanguage) {
  case LangSpanish: return spanish;
  case LangFrench: return french;
  case LangItalian: return italian;
  case LangPortuguese: return portuguese;
  case LangGermanTable: return german;
  // LangEnglish has no case of its own and is served here, together with any other value that has
  // no case. The function therefore accepts every int and always returns a filled table, so
  // callers need no check before they use it.
  default: return english;
  }
}

// A reference to a function-local table, so that callers in other start-up
// code never see it unfilled.
const TRLLocaleStrings &ActiveLocaleStrings = LocaleStringsOfLanguage(UserPrimaryLanguage());

} // namespace RLConsts
