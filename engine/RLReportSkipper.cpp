// The skipper's data loop (record ranges, record actions, the record event),
// sub-details that run a loop of their own for each record of their pager,
// and groups that print the runs of records sharing one break key.
#include "engine/RLReport.h"
#include "pagemodel/RLConsts.h"

// ---- TRLCustomSkipper

TRLCustomSkipper::TRLCustomSkipper(TComponent *owner) : TRLCustomPager(owner) {}

void TRLCustomSkipper::SetDataSource(TDataSource *value) {
  if (value == dataSource_.Get())
    return;
  dataSource_ = value;
}

// When the data source is removed, the reference to it is cleared, so the skipper does not go on
// reading through a component that is going away.
void TRLCustomSkipper::Notification(TComponent *component, TOperation operation) {
  TRLCustomPager::Notification(component, operation);
  if (operation == opRemove && component == dataSource_.Get())
    dataSource_ = nullptr;
}

// A handler of OnDataCount decides alone, even when a data source is set, and one that leaves the
// count untouched answers 0. Without a handler only an active data set is counted.
int TRLCustomSkipper::DataCount() {
  int count = 0;
  if (OnDataCount) {
    OnDataCount(this, count);
    return count;
  }
  if (TDataSource *ds = DataSource())
    if (TDataSet *set = ds->DataSet(); set && set->Active())
      return set->RecordCount();
  return 0;
}

// Moves on and tells whether there is a record to use. A data source with no active set answers
// false and still keeps OnNeedData from being asked. The event is not told about "first": it is
// simply asked once for each record wanted.
bool TRLCustomSkipper::Fetch(bool first) {
  bool more = false;
  if (TDataSource *ds = DataSource()) {
    TDataSet *set = ds->DataSet();
    if (set && set->Active()) {
      if (first)
        set->First();
      else
        set->Next();
      more = !set->Eof();
    }
  } else if (OnNeedData) {
    OnNeedData(this, more);
  }
  return more;
}

// The action goes back to raUseIt before the event, so what a handler chose for one record does
// not carry over to the next. The event also fires at the end of the data, with DataEof true.
void TRLCustomSkipper::FireRecord(bool more) {
  DataEof = !more;
  RecordAction = raUseIt;
  if (OnDataRecord)
    OnDataRecord(this, RecNo, CopyNo, DataEof, RecordAction);
}

void TRLCustomSkipper::DataFirst() {
  RecNo = 1;
  CopyNo = 1;
  // Ranges other than all records start at the current record.
  bool more;
  if (RecordRange == rrAllRecords)
    more = Fetch(true);
  else if (TDataSource *ds = DataSource()) {
    TDataSet *set = ds->DataSet();
    // The set is not moved here: the record it stands on becomes record 1, and a set already at
    // its end gives no data.
    more = set && set->Active() && !set->Eof();
  } else
    more = Fetch(false);
  // RecNo is 1 at this point, so this catches a RangeCount of 0 or less, which prints nothing.
  if (RecordRange == rrNextN && RangeCount < RecNo)
    more = false;
  FireRecord(more);
  // Ignored records are passed over without raising RecNo, so they do not use up RangeCount.
  while (!DataEof && RecordAction == raIgnoreIt) {
    more = Fetch(false);
    if (RecordRange == rrCurrentOnly || (RecordRange == rrNextN && RangeCount < RecNo))
      more = false;
    FireRecord(more);
  }
  RecordMoved = false;
}

void TRLCustomSkipper::DataNext() {
  // The action is saved first because FireRecord resets it. A record used with raUseAndRetain and
  // then with raUseIt is seen as RecNo 1, CopyNo 1, then RecNo 1, CopyNo 2, and the record after
  // it as RecNo 2, CopyNo 1.
  TRLRecordAction last = RecordAction;
  CopyNo = last == raUseAndRetain ? CopyNo + 1 : 1;
  if (last == raUseIt)
    ++RecNo;
  bool more;
  // A retained record is offered again, so the data must not be moved.
  if (last == raUseAndRetain || last == raBlankAndRetain)
    more = true;
  else
    more = Fetch(false);
  while (true) {
    // RecNo has already been raised here: with RangeCount 2, the call after the second used record
    // has RecNo 3 and ends the data.
    if (RecordRange == rrCurrentOnly || (RecordRange == rrNextN && RangeCount < RecNo))
      more = false;
    FireRecord(more);
    if (DataEof || RecordAction != raIgnoreIt)
      break;
    more = Fetch(false);
  }
  RecordMoved = true;
}

// Prints the details once for each record. A group among the details moves the skipper itself and
// stops on a record it has not printed; RecordMoved then tells this loop not to call DataNext,
// which would lose that record.
void TRLCustomSkipper::RunDataLoop() {
  TRLCustomReport &report = RequestParentReport();
  DataFirst();
  while (!DataEof && !report.Canceled) {
    RecordMoved = false;
    PrintDetails();
    if (!RecordMoved)
      DataNext();
  }
}

void TRLCustomSkipper::PerformPrint() {
  TRLCustomReport &report = RequestParentReport();
  TRLCustomPager &pager = RequestParentPager();
  // The break is made only once some data band has been printed, so a report does not begin with a
  // page broken off before its data.
  if (PageBreaking == pbBeforePrint && report.DataBandPrinted > 0) {
    pager.BreakPage(this, !pager.CanBreakPage());
    MarkPrintPosition();
  }
  BeginDoc();
  RunDataLoop();
  EndDoc();
  if (PageBreaking == pbAfterPrint)
    report.InvalidatePage();
}

// ---- TRLCustomSubDetail

TRLCustomSubDetail::TRLCustomSubDetail(TComponent *owner) : TRLCustomSkipper(owner) {
  SetAutoTrunc(true);
  SetHeight(64);
}

void TRLCustomSubDetail::SetPositioning(TRLBandType value) {
  if (value == Positioning)
    return;
  Positioning = value;
  Realign();
  Invalidate();
}

// ---- TRLCustomGroup

TRLCustomGroup::TRLCustomGroup(TComponent *owner) : TRLCustomPager(owner) {
  SetAutoTrunc(true);
  SetHeight(64);
}

// Fields and formula exclude each other: a value given to one clears the other. An empty value
// clears nothing else, so resetting the unused one keeps the one in use.
void TRLCustomGroup::SetDataFields(const std::string &value) {
  dataFields_ = value;
  if (!value.empty())
    dataFormula_.clear();
}

void TRLCustomGroup::SetDataFormula(const std::string &value) {
  dataFormula_ = value;
  if (!value.empty())
    dataFields_.clear();
}

// The parts stay separate so that they can be compared exactly: fields "ab", "c" and fields "a",
// "bc" differ here, though both join to "abc". Without an active set there are no parts.
std::vector<std::string> TRLCustomGroup::GetBreakKeyParts() {
  TRLCustomSkipper &skipper = RequestParentSkipper();
  TDataSource *ds = skipper.DataSource();
  TDataSet *set = ds ? ds->DataSet() : nullptr;
  if (!set || !set->Active())
    return {};
  if (!dataFormula_.empty())
    return {Variants::VarToStr(RequestParentReport().Parse(this, dataFormula_))};
  std::vector<std::string> parts;
  if (!dataFields_.empty()) {
    size_t pos = 0;
    // "A;B" gives "A" from position 0 and "B" from position 2, then position 4 ends the loop.
    // Empty names, as after a closing semicolon, are skipped.
    while (pos <= dataFields_.size()) {
      size_t end = dataFields_.find(';', pos);
      if (end == std::string::npos)
        end = dataFields_.size();
      std::string name = dataFields_.substr(pos, end - pos);
      pos = end + 1;
      if (name.empty())
        continue;
      TField *f = set->FindField(name);
      if (!f)
        throw ERLReportError(RLConsts::ActiveLocaleStrings.TextNotFound + ": " + Name() +
                             ".DataField \"" + name + "\"");
      parts.push_back(f->AsString());
    }
  }
  return parts;
}

std::string TRLCustomGroup::GetBreakKey() {
  std::string key;
  for (const std::string &part : GetBreakKeyParts())
    key += part;
  return key;
}

// A disabled group passes the question to the group around it. Comparing also stores the new key,
// so a second call on the same record finds no change; the answer is therefore kept in Broken.
bool TRLCustomGroup::CheckBreak() {
  bool result;
  if (!Enabled()) {
    TRLCustomGroup *outer = FindParentGroup();
    result = outer ? outer->CheckBreak() : false;
  } else if (OnGetBreak) {
    result = false;
    OnGetBreak(this, result);
  } else {
    std::vector<std::string> parts = GetBreakKeyParts();
    result = parts != lastKeyParts_;
    lastKeyParts_ = parts;
    LastBreakKey.clear();
    for (const std::string &part : parts)
      LastBreakKey += part;
  }
  Broken = result;
  return result;
}

// Expects the skipper to stand on a record already. With keys A, A, B it prints two records, moves
// to B, finds the break and leaves with B current and RecordMoved true, so the skipper's loop
// starts the next run with B.
void TRLCustomGroup::PerformPrint() {
  TRLCustomReport &report = RequestParentReport();
  TRLCustomPager &pager = RequestParentPager();
  TRLCustomSkipper &skipper = RequestParentSkipper();
  if (PageBreaking == pbBeforePrint && report.DataBandPrinted > 0) {
    pager.BreakPage(this, !pager.CanBreakPage());
    MarkPrintPosition();
  }
  BeginDoc();
  lastKeyParts_ = GetBreakKeyParts();
  LastBreakKey.clear();
  for (const std::string &part : lastKeyParts_)
    LastBreakKey += part;
  bool first = true;
  while (!skipper.DataEof && !report.Canceled) {
    Broken = false;
    // The first record is printed without a check, so each run takes at least one record and the
    // outer loop moves on even when OnGetBreak reports a break every time.
    if (!first && CheckBreak())
      break;
    first = false;
    skipper.RecordMoved = false;
    PrintDetails();
    // A disabled group inside this one may have called this group's CheckBreak during
    // PrintDetails. That stored the new key, so asking again would miss the break; Broken still
    // holds it.
    if (Broken)
      break;
    if (!skipper.RecordMoved)
      skipper.DataNext();
  }
  EndDoc();
  if (PageBreaking == pbAfterPrint)
    report.InvalidatePage();
}

// The call goes on to the pager around the group, so outer pagers also learn of a detail printed
// inside it.
void TRLCustomGroup::ComputeDetail(TRLCustomControl *caller) {
  TRLCustomPager::ComputeDetail(caller);
  if (TRLCustomPager *p = ParentPagerOrNone())
    p->ComputeDetail(caller);
}
