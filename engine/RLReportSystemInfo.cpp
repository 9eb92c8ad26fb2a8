// System information: a label whose text is what the engine knows while the
// report prepares (dates, page numbers, counts, the title, the notes that a
// listing continues), placed into the "#" places of its template.
#include "engine/RLReport.h"
#include "engine/RLReportPublish.h"
#include "pagemodel/RLConsts.h"
#include "platform/system/Format.h"
#include "platform/system/FormatSettings.h"

namespace {

const char *const DesignNames[] = {
    "CarbonCopy", "Date", "DetailCount", "FullDate",    "Hour",  "Junction", "LastPageNumber",
    "Mend",       "Now",  "PageNumber",  "PagePreview", "Title", "RecNo",    "CopyNo"};

const std::string ClearMark = "^CLEAR";

// The two notes after the first "|" of text, split at the first ";".
void SplitNotes(const std::string &text, std::string &first, std::string &second) {
  first.clear();
  second.clear();
  size_t bar = text.find('|');
  if (bar == std::string::npos)
    return;
  std::string notes = text.substr(bar + 1);
  notes = notes.substr(0, notes.find('|'));
  size_t semi = notes.find(';');
  first = notes.substr(0, semi);
  if (semi != std::string::npos)
    second = notes.substr(semi + 1);
}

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
  int index = RequestParentReport().CompositeIndex();
  return index == 0 ? "LastPageNumber" : "LastPageNumber_" + std::to_string(index);
}

std::string TRLCustomSystemInfo::GetJunctionText() const {
  std::string first, second;
  SplitNotes(text_, first, second);
  if (first.empty())
    first = RLConsts::ActiveLocaleStrings.TextContinues;
  if (second.empty())
    second = RLConsts::ActiveLocaleStrings.TextEnd;
  TRLCustomReport *last = FindLastReport();
  return last && last->ReportState == rsClosing ? second : first;
}

std::string TRLCustomSystemInfo::GetMendText() const {
  std::string first, second;
  SplitNotes(text_, first, second);
  if (first.empty())
    first = RLConsts::ActiveLocaleStrings.TextContinuation;
  if (second.empty())
    second = ClearMark;
  return RequestParentPager().DetailCount <= 0 ? second : first;
}

std::string TRLCustomSystemInfo::InfoText() const {
  // Without the band, pager or skipper a value comes from, the text is empty.
  switch (info_) {
  case itCarbonCopy: {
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
  if (info.find(ClearMark) != std::string::npos)
    return std::string();
  std::string result = text_.substr(0, text_.find('|'));
  // Every tab-separated piece goes into the next "#", or after the text.
  do {
    size_t tab = info.find('\t');
    std::string piece = info.substr(0, tab);
    info = tab == std::string::npos ? std::string() : info.substr(tab + 1);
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

const TEnumInfo &InfoTypeInfo() {
  static const TEnumInfo info("TRLInfoType",
                              {"itCarbonCopy", "itDate", "itDetailCount", "itFullDate", "itHour",
                               "itJunction", "itLastPageNumber", "itMend", "itNow", "itPageNumber",
                               "itPagePreview", "itTitle", "itRecNo", "itCopyNo"});
  return info;
}

void PublishShared(TClassBuilder<TRLSystemInfo> &b, std::initializer_list<const char *> names) {
  for (const char *n : names)
    if (!RLReportPublish::PublishControl(b, n))
      throw EPropertyError(std::string("Property ") + n + " is not known to system information");
}

} // namespace

VLX_PLAIN_CLASS(TRLCustomSystemInfo)

const TClassInfo &TRLSystemInfo::StaticClass() {
  static const TClassInfo info = [] {
    using T = TRLSystemInfo;
    TClassBuilder<T> b("TRLSystemInfo");
    PublishShared(b, {"Align", "Alignment", "Anchors"});
    b.Boolean("AutoSize", &T::AutoSize, &T::SetAutoSize).Default(true);
    PublishShared(b,
                  {"Behavior", "Borders", "Color", "Font", "FriendlyName", "Holder", "HoldStyle"});
    b.Enum("Info", InfoTypeInfo(), &T::Info, [](T &c, int v) {
       c.SetInfo(static_cast<TRLInfoType>(v));
     }).Default(static_cast<int>(itDate));
    PublishShared(b, {"Layout", "ParentColor", "ParentFont", "RealBounds", "SecondHolder",
                      "SecondHoldStyle"});
    b.String("Text", &T::Text, &T::SetText).Default(std::string());
    PublishShared(b, {"Transparent", "Visible", "AfterPrint"});
    b.Event("BeforePrint", "TRLBeforeTextEvent", As<T>(&TRLCustomControl::BeforeText));
    PublishShared(b, {"OnMeasureHeight"});
    return b.Build();
  }();
  return info;
}
