// System information: a label whose text is what the engine knows while the
// report prepares (dates, page numbers, counts, the title, the notes that a
// listing continues), placed into the "#" places of its template.
#include "engine/RLReport.h"
#include "engine/RLReportPublish.h"
#include "pagemodel/RLConsts.h"
#include "platform/system/Format.h"
#include "platform/system/FormatSettings.h"

namespace {

// Indexed by the info type in BuildCaption, so the order must stay that of TRLInfoType.
const char *const DesignNames[] = {
    "CarbonCopy", "Date", "DetailCount", "FullDate",    "Hour",  "Junction", "LastPageNumber",
    "Mend",       "Now",  "PageNumber",  "PagePreview", "Title", "RecNo",    "CopyNo"};

// An info text that contains this mark empties the whole caption, the template's own words
// included.
const std::string ClearMark = "^CLEAR";

// The time comes from the master report and not from the clock, so the date and hour labels of one
// report agree. Without a master it is 0.
double ReportMoment(const TRLCustomControl &c) {
  TRLCustomReport *master = c.MasterReport();
  return master ? master->ReportDateTime : 0;
}

} // namespace

TRLCustomSystemInfo::TRLCustomSystemInfo(TComponent *owner) : TRLCustomLabel(owner) {
  MakeCaption();
}

void TRLCustomSystemInfo::SetInfo(TRLInfoType value) {
  if (value == info_)
    return;
  info_ = value;
  MakeCaption();
}

void TRLCustomSystemInfo::SetText(const std::string &value) {
  if (value == text_)
    return;
  text_ = value;
  MakeCaption();
}

std::string TRLCustomSystemInfo::GetLastPageMacro() const {
  return RequestParentReport().LastPageMacroName();
}

// The first or the second note after the first "|" of Text, split at the
// first ";"; an empty note is its default.
std::string TRLCustomSystemInfo::Note(const std::string &firstDefault,
                                      const std::string &secondDefault, bool second) const {
  // With the text "#|more;end|x" the notes are "more;end": the first is "more" and the second
  // "end". A further "|" closes the notes, and what follows it is not used.
  std::string notes;
  size_t bar = text_.find('|');
  if (bar != std::string::npos) {
    notes = text_.substr(bar + 1);
    notes = notes.substr(0, notes.find('|'));
  }
  size_t semi = notes.find(';');
  // Without a semicolon the whole of the notes is the first one, and the second falls back to its
  // default.
  std::string note = second ? (semi == std::string::npos ? std::string() : notes.substr(semi + 1))
                            : notes.substr(0, semi);
  if (note.empty())
    note = second ? secondDefault : firstDefault;
  return note;
}

// The first note says that the listing goes on, the second that it ends. The second is chosen only
// when the last report is found and is closing.
std::string TRLCustomSystemInfo::GetJunctionText() const {
  TRLCustomReport *last = FindLastReport();
  return Note(RLConsts::ActiveLocaleStrings.TextContinues, RLConsts::ActiveLocaleStrings.TextEnd,
              last && last->ReportState == rsClosing);
}

// While the pager has counted no details there is nothing to continue, so the second note applies.
// Its default is the clear mark, which leaves the label blank; a second note in the text prints
// instead.
std::string TRLCustomSystemInfo::GetMendText() const {
  return Note(RLConsts::ActiveLocaleStrings.TextContinuation, ClearMark,
              RequestParentPager().DetailCount <= 0);
}

std::string TRLCustomSystemInfo::InfoText() const {
  // Without the band, pager or skipper a value comes from, the text is empty.
  switch (info_) {
  case itCarbonCopy: {
    // CarbonIndex counts from 0 and the printed copy number from 1.
    TRLCustomBand *band = FindParentBand();
    return band ? std::to_string(band->CarbonIndex + 1) : std::string();
  }
  case itDate: return FormatDateTime(FormatSettings.ShortDateFormat, ReportMoment(*this));
  case itDetailCount: {
    TRLCustomPager *pager = FindParentPager();
    return pager ? std::to_string(pager->DetailCount) : std::string();
  }
  case itFullDate: return FormatDateTime(FormatSettings.LongDateFormat, ReportMoment(*this));
  case itHour: return FormatDateTime(FormatSettings.LongTimeFormat, ReportMoment(*this));
  case itJunction: return GetJunctionText();
  // The last page goes in as a macro name in braces, not as a number.
  case itLastPageNumber: return "{" + GetLastPageMacro() + "}";
  case itMend: return GetMendText();
  case itNow: return DateTimeToStr(ReportMoment(*this));
  case itPageNumber: {
    TRLCustomReport *master = MasterReport();
    return master ? std::to_string(master->PageNumber()) : std::string();
  }
  case itPagePreview: {
    TRLCustomReport *master = MasterReport();
    std::string page = master ? std::to_string(master->PageNumber()) : std::string();
    // The tab makes two pieces, so a template "Page # of #" on page 3 becomes "Page 3 of "
    // followed by the macro in braces.
    return page + "\t{" + GetLastPageMacro() + "}";
  }
  case itTitle: return RequestParentReport().Title();
  case itRecNo: {
    TRLCustomSkipper *skipper = FindParentSkipper();
    return skipper ? std::to_string(skipper->RecNo) : std::string();
  }
  case itCopyNo: {
    TRLCustomSkipper *skipper = FindParentSkipper();
    return skipper ? std::to_string(skipper->CopyNo) : std::string();
  }
  }
  return std::string();
}

// While the report prepares, the real value is used. At other times the label shows its friendly
// name or a name in parentheses, so that it can be recognised in a layout.
std::string TRLCustomSystemInfo::BuildCaption() {
  std::string info;
  if (IsPreparing())
    info = InfoText();
  else if (!FriendlyName().empty())
    info = FriendlyName();
  else if (info_ == itPagePreview)
    info = "(PageNumber)\t(LastPageNumber)";
  else
    info = "(" + std::string(DesignNames[info_]) + ")";
  // Tested before the template is added, since the mark has to remove the template's words as
  // well.
  if (info.find(ClearMark) != std::string::npos)
    return std::string();
  // Only the part before the first "|" is printed; the notes after it are read by Note.
  std::string result = text_.substr(0, text_.find('|'));
  // Every tab-separated piece goes into the next "#", or after the text.
  do {
    // The loop body runs at least once, so an empty info still takes the "#" out: "No. #" becomes
    // "No. " and not a bare sign.
    size_t tab = info.find('\t');
    std::string piece = info.substr(0, tab);
    info = tab == std::string::npos ? std::string() : info.substr(tab + 1);
    // A piece with no "#" left for it is appended, so a label with an empty text shows just the
    // value.
    size_t place = result.find('#');
    if (place == std::string::npos)
      result += piece;
    else
      result.replace(place, 1, piece);
  } while (!info.empty());
  return result;
}

// ---- class information

namespace {

using RLReportPublish::As;
using RLReportPublish::PublishControls;

// The names must keep the order of TRLInfoType, because the Info property turns the position of a
// name straight into the enum value.
const TEnumInfo &InfoTypeInfo() {
  static const TEnumInfo info("TRLInfoType",
                              {"itCarbonCopy", "itDate", "itDetailCount", "itFullDate", "itHour",
                               "itJunction", "itLastPageNumber", "itMend", "itNow", "itPageNumber",
                               "itPagePreview", "itTitle", "itRecNo", "itCopyNo"});
  return info;
}

} // namespace

VLX_PLAIN_CLASS(TRLCustomSystemInfo)

const TClassInfo &TRLSystemInfo::StaticClass() {
  // Built on the first call and shared by the later ones; the lambda allows the builder's several
  // steps inside one static initialiser.
  static const TClassInfo info = [] {
    using T = TRLSystemInfo;
    TClassBuilder<T> b("TRLSystemInfo");
    PublishControls(b, {"Align", "Alignment", "Anchors"});
    b.Boolean("AutoSize", &T::AutoSize, &T::SetAutoSize).Default(true);
    PublishControls(
        b, {"Behavior", "Borders", "Color", "Font", "FriendlyName", "Holder", "HoldStyle"});
    // The setter goes through SetInfo, so a change made by property name rebuilds the caption just
    // as one made in code does.
    b.Enum("Info", InfoTypeInfo(), &T::Info, [](T &c, int v) {
       c.SetInfo(static_cast<TRLInfoType>(v));
     }).Default(static_cast<int>(itDate));
    PublishControls(b, {"Layout", "ParentColor", "ParentFont", "RealBounds", "SecondHolder",
                        "SecondHoldStyle"});
    b.String("Text", &T::Text, &T::SetText).Default(std::string());
    PublishControls(b, {"Transparent", "Visible", "AfterPrint"});
    // The published BeforePrint event is bound to the BeforeText member and has the type of a text
    // event.
    b.Event("BeforePrint", BeforeTextEventType(), As<T>(&TRLCustomControl::BeforeText));
    PublishControls(b, {"OnMeasureHeight"});
    return b.Build();
  }();
  return info;
}
