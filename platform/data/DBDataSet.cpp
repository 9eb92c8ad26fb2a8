// Datasets and data sources: the forward walk of a dataset over its cursor,
// the fields it makes or binds when it opens, its filter, and the sources that
// tell the controls and the detail datasets of every move.
#include "platform/data/DB.h"

#include <algorithm>

#include "platform/data/SqlParams.h"
#include "platform/system/Format.h"

using DbDriver::TDbColumn;
using DbDriver::TDbValue;
using namespace DB;

namespace {

const TEnumInfo &FilterOptionInfo() {
  static const TEnumInfo info("TFilterOptions", {"foCaseInsensitive", "foNoPartialCompare"});
  return info;
}

} // namespace

// ---- TDataSet

const TEventTypeInfo &FieldNotifyEventType() {
  static const TEventTypeInfo info{"TFieldNotifyEvent", {EventParam<TField *>("Sender")}};
  return info;
}
const TEventTypeInfo &FieldGetTextEventType() {
  static const TEventTypeInfo info{"TFieldGetTextEvent",
                                   {EventParam<TField *>("Sender"),
                                    EventParam<std::string>("Text", true),
                                    EventParam<bool>("DisplayText")}};
  return info;
}
const TEventTypeInfo &FieldSetTextEventType() {
  static const TEventTypeInfo info{
      "TFieldSetTextEvent", {EventParam<TField *>("Sender"), EventParam<std::string>("Text")}};
  return info;
}
const TEventTypeInfo &DataSetNotifyEventType() {
  static const TEventTypeInfo info{"TDataSetNotifyEvent", {EventParam<TDataSet *>("DataSet")}};
  return info;
}
const TEventTypeInfo &FilterRecordEventType() {
  static const TEventTypeInfo info{
      "TFilterRecordEvent", {EventParam<TDataSet *>("DataSet"), EventParam<bool>("Accept", true)}};
  return info;
}
const TEventTypeInfo &DataSetErrorEventType() {
  static const TEventTypeInfo info{"TDataSetErrorEvent",
                                   {EventParam<TDataSet *>("DataSet"), EventParam<TObject *>("E"),
                                    EventParam<int>("Action", true)}};
  return info;
}
const TEventTypeInfo &DataChangeEventType() {
  static const TEventTypeInfo info{
      "TDataChangeEvent", {EventParam<TObject *>("Sender"), EventParam<TField *>("Field")}};
  return info;
}

const TClassInfo &TDataSet::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TDataSet>("TDataSet")
          .Boolean("Active", &TDataSet::Active, &TDataSet::SetActive)
          .Default(false)
          .Boolean("AutoCalcFields", &TDataSet::AutoCalcFields)
          .Default(true)
          .Object<TCollection>("FieldDefs", [](const TDataSet &d) { return &d.FieldDefs; })
          .String("Filter", &TDataSet::Filter)
          .Boolean("Filtered", &TDataSet::Filtered)
          .Default(false)
          .Set("FilterOptions", FilterOptionInfo(), &TDataSet::FilterOptions)
          .Boolean("ObjectView", &TDataSet::ObjectView)
          .Default(false)
          .Event("BeforeOpen", DataSetNotifyEventType(), &TDataSet::BeforeOpen)
          .Event("AfterOpen", DataSetNotifyEventType(), &TDataSet::AfterOpen)
          .Event("BeforeClose", DataSetNotifyEventType(), &TDataSet::BeforeClose)
          .Event("AfterClose", DataSetNotifyEventType(), &TDataSet::AfterClose)
          .Event("BeforeInsert", DataSetNotifyEventType(), &TDataSet::BeforeInsert)
          .Event("AfterInsert", DataSetNotifyEventType(), &TDataSet::AfterInsert)
          .Event("BeforeEdit", DataSetNotifyEventType(), &TDataSet::BeforeEdit)
          .Event("AfterEdit", DataSetNotifyEventType(), &TDataSet::AfterEdit)
          .Event("BeforePost", DataSetNotifyEventType(), &TDataSet::BeforePost)
          .Event("AfterPost", DataSetNotifyEventType(), &TDataSet::AfterPost)
          .Event("BeforeCancel", DataSetNotifyEventType(), &TDataSet::BeforeCancel)
          .Event("AfterCancel", DataSetNotifyEventType(), &TDataSet::AfterCancel)
          .Event("BeforeDelete", DataSetNotifyEventType(), &TDataSet::BeforeDelete)
          .Event("AfterDelete", DataSetNotifyEventType(), &TDataSet::AfterDelete)
          .Event("BeforeScroll", DataSetNotifyEventType(), &TDataSet::BeforeScroll)
          .Event("AfterScroll", DataSetNotifyEventType(), &TDataSet::AfterScroll)
          .Event("BeforeRefresh", DataSetNotifyEventType(), &TDataSet::BeforeRefresh)
          .Event("AfterRefresh", DataSetNotifyEventType(), &TDataSet::AfterRefresh)
          .Event("OnCalcFields", DataSetNotifyEventType(), &TDataSet::OnCalcFields)
          .Event("OnDeleteError", DataSetErrorEventType(), &TDataSet::OnDeleteError)
          .Event("OnEditError", DataSetErrorEventType(), &TDataSet::OnEditError)
          .Event("OnFilterRecord", FilterRecordEventType(), &TDataSet::OnFilterRecord)
          .Event("OnNewRecord", DataSetNotifyEventType(), &TDataSet::OnNewRecord)
          .Event("OnPostError", DataSetErrorEventType(), &TDataSet::OnPostError)
          // Report code may open what the runner leaves closed.
          .PublicMethod("Open", {}, [](TDataSet &d, TMemberCall &) { d.Open(); })
          .PublicMethod("Close", {}, [](TDataSet &d, TMemberCall &) { d.Close(); })
          .PublicFunction(
              "FieldByName", {Param<std::string>("FieldName")}, MemberType<TField *>(),
              [](TDataSet &d, TMemberCall &c) { c.Return(d.FieldByName(c.Arg<std::string>(0))); })
          .Build();
  return info;
}

TDataSet::TDataSet(TComponent *owner) : TComponent(owner) {}

TDataSet::~TDataSet() {
  cursor_.reset();
  hasRow_ = false;
  state_ = dsInactive;
  DestroyDynamicFields();
  for (TField *f : std::vector<TField *>(persistent_))
    f->SetDataSet(nullptr);
  for (TDataSource *s : std::vector<TDataSource *>(sources_))
    s->SetDataSet(nullptr);
  DestroyComponents();
}

void TDataSet::SetActive(bool value) {
  if (Loading()) {
    streamedActive_ = value;
    return;
  }
  if (value)
    Open();
  else
    Close();
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (streamedActive_) {
    streamedActive_ = false;
    Open();
  }
}

void TDataSet::Open() {
  if (Active())
    return;
  if (Loading()) {
    streamedActive_ = true;
    return;
  }
  if (BeforeOpen)
    BeforeOpen(this);
  try {
    // A filter that cannot be parsed fails the opening before anything runs.
    filter_.reset();
    if (Filtered && !Filter.empty())
      filter_ = std::make_unique<DbFilter::TFilter>(Filter);
    cursor_ = OpenCursor();
    CreateFields(cursor_->Columns());
    if (filter_)
      for (const std::string &name : filter_->FieldNames())
        FieldByName(name);
    state_ = dsBrowse;
    recNo_ = 0;
    fetched_ = 0;
    hasRow_ = FetchNext();
    if (hasRow_)
      recNo_ = fetched_ = 1;
    eof_ = bof_ = !hasRow_;
    atStart_ = true;
  } catch (...) {
    cursor_.reset();
    filter_.reset();
    hasRow_ = false;
    state_ = dsInactive;
    DestroyDynamicFields();
    fields_ = persistent_;
    CloseCursor();
    throw;
  }
  if (AfterOpen)
    AfterOpen(this);
  DataChanged();
}

void TDataSet::Close() {
  if (!Active())
    return;
  // A dataset that is being freed closes without calling handlers that may be gone.
  const bool quiet = ComponentState.Contains(csDestroying);
  if (BeforeClose && !quiet)
    BeforeClose(this);
  cursor_.reset();
  filter_.reset();
  hasRow_ = false;
  eof_ = bof_ = true;
  state_ = dsInactive;
  CloseCursor();
  DestroyDynamicFields();
  fields_ = persistent_;
  for (TField *f : persistent_)
    f->BindColumn(-1, TDbColumn());
  if (AfterClose && !quiet)
    AfterClose(this);
}

void TDataSet::First() {
  if (!Active())
    throw EDatabaseError("Cannot perform this operation on a closed dataset");
  if (BeforeScroll)
    BeforeScroll(this);
  if (!atStart_) {
    // The rows stream forward only: start the query again. When that fails
    // the dataset has no cursor left, so it closes before the error goes on.
    try {
      size_t columns = cursor_->Columns().size();
      cursor_.reset();
      cursor_ = OpenCursor();
      if (cursor_->Columns().size() != columns)
        throw EDatabaseError(Name() + ": the columns changed when the query ran again");
      fetched_ = 0;
      hasRow_ = FetchNext();
      recNo_ = fetched_ = hasRow_ ? 1 : 0;
      atStart_ = true;
    } catch (...) {
      Close();
      throw;
    }
  }
  eof_ = !hasRow_;
  bof_ = true;
  if (AfterScroll)
    AfterScroll(this);
  DataChanged();
}

void TDataSet::Next() {
  if (!Active())
    throw EDatabaseError("Cannot perform this operation on a closed dataset");
  if (eof_)
    return;
  if (BeforeScroll)
    BeforeScroll(this);
  atStart_ = false;
  bof_ = false;
  if (FetchNext()) {
    ++recNo_;
    if (recNo_ > fetched_)
      fetched_ = recNo_;
  } else {
    // The last record stays current, as formulas read it after the loop.
    eof_ = true;
  }
  if (AfterScroll)
    AfterScroll(this);
  DataChanged();
}

int TDataSet::RecordCount() const {
  if (!Active())
    return 0;
  return fetched_;
}

bool TDataSet::FetchNext() {
  // Candidates are read into next_ and become current once accepted, so
  // that a rejected or missing row never replaces the current one.
  for (;;) {
    if (!cursor_->Fetch(next_))
      return false;
    std::swap(row_, next_);
    bool hadRow = hasRow_;
    hasRow_ = true;
    bool accepted = false;
    try {
      accepted = Accept();
    } catch (...) {
      std::swap(row_, next_);
      hasRow_ = hadRow;
      throw;
    }
    if (accepted)
      return true;
    std::swap(row_, next_);
    hasRow_ = hadRow;
  }
}

bool TDataSet::Accept() {
  if (!Filtered)
    return true;
  if (filter_) {
    auto field = [&](int k) {
      DbFilter::TFilterValue v;
      TField *f = FieldByName(filter_->FieldNames()[static_cast<size_t>(k)]);
      if (f->IsNull())
        return v;
      switch (FamilyOf(f->DataType())) {
      case famInteger:
      case famFloat:
        v.Kind = DbFilter::TFilterValue::fvNumber;
        v.Number = f->AsFloat();
        break;
      case famDate:
        v.Kind = DbFilter::TFilterValue::fvDate;
        v.Number = f->AsDateTime();
        break;
      case famBoolean:
        v.Kind = DbFilter::TFilterValue::fvBoolean;
        v.Number = f->AsBoolean() ? 1 : 0;
        break;
      default: v.Kind = DbFilter::TFilterValue::fvText; v.Text = f->AsString();
      }
      return v;
    };
    auto date = [](const std::string &s) {
      TDateTime d = 0;
      if (!TryStrToDate(s, d) && !TryStrToDateTime(s, d))
        throw EDatabaseError("'" + s + "' is not a valid date");
      return d;
    };
    DbFilter::TFilterOptions options;
    options.CaseInsensitive = FilterOptions.Contains(foCaseInsensitive);
    options.NoPartialCompare = FilterOptions.Contains(foNoPartialCompare);
    if (!filter_->Matches(field, date, options))
      return false;
  }
  if (OnFilterRecord) {
    bool accept = true;
    OnFilterRecord(this, accept);
    return accept;
  }
  return true;
}

const TDbValue *TDataSet::RawValue(int column) const {
  if (!hasRow_ || column < 0 || static_cast<size_t>(column) >= row_.size())
    return nullptr;
  return &row_[static_cast<size_t>(column)];
}

TField *TDataSet::FindField(const std::string &name) const {
  std::string key = SqlParams::FoldName(name);
  for (TField *f : fields_)
    if (SqlParams::FoldName(f->FieldName) == key)
      return f;
  return nullptr;
}

TField *TDataSet::FieldByName(const std::string &name) const {
  if (TField *f = FindField(name))
    return f;
  throw EDatabaseError((Name().empty() ? "" : Name() + ": ") + "Field '" + name + "' not found");
}

void TDataSet::CreateFields(const std::vector<TDbColumn> &columns) {
  DestroyDynamicFields();
  if (!persistent_.empty()) {
    // Only the definition's fields exist; each finds its column by name.
    for (TField *f : persistent_) {
      int found = -1;
      for (size_t i = 0; i < columns.size(); ++i)
        if (SqlParams::FoldName(columns[i].Name) == SqlParams::FoldName(f->FieldName)) {
          found = static_cast<int>(i);
          break;
        }
      if (f->FieldKind != fkData) {
        f->BindColumn(-1, TDbColumn());
        continue;
      }
      if (found < 0)
        throw EDatabaseError(Name() + ": Field '" + f->FieldName + "' not found");
      const TDbColumn &c = columns[static_cast<size_t>(found)];
      if (!f->AcceptsColumn(c.Type))
        throw EDatabaseError("Type mismatch for field '" + f->FieldName +
                             "', expecting: " + DB::FieldTypeName(f->DataType()) +
                             " actual: " + DB::FieldTypeName(c.Type));
      f->BindColumn(found, c);
    }
    fields_ = persistent_;
    return;
  }
  fields_.clear();
  for (size_t i = 0; i < columns.size(); ++i) {
    const TDbColumn &c = columns[i];
    // The dataset frees its dynamic fields itself, when it closes or goes.
    auto *f = static_cast<TField *>(DB::DefaultFieldClass(c.Type).CreateComponent(nullptr));
    f->FieldName = c.Name;
    f->dataSetRef_ = this; // a field of the open dataset, not of the definition
    if (c.Size > 0 && (FamilyOf(c.Type) == famText))
      f->Size = c.Size;
    if (auto *s = dynamic_cast<TStringField *>(f))
      s->FixedChar = c.FixedChar;
    if (auto *b = dynamic_cast<TBCDField *>(f)) {
      b->Size = c.Scale;
      b->Precision = c.Size;
    }
    f->BindColumn(static_cast<int>(i), c);
    dynamic_.push_back(f);
    fields_.push_back(f);
  }
}

void TDataSet::DestroyDynamicFields() {
  std::vector<TField *> gone;
  gone.swap(dynamic_);
  fields_.clear();
  for (TField *f : gone)
    f->Free();
}

void TDataSet::AddField(TField *field) {
  if (std::find(persistent_.begin(), persistent_.end(), field) != persistent_.end())
    return;
  if (std::find(dynamic_.begin(), dynamic_.end(), field) != dynamic_.end())
    return;
  if (Active())
    throw EDatabaseError("Cannot perform this operation on an open dataset");
  persistent_.push_back(field);
  fields_ = persistent_;
}

void TDataSet::RemoveField(TField *field) {
  auto drop = [field](std::vector<TField *> &v) {
    v.erase(std::remove(v.begin(), v.end(), field), v.end());
  };
  drop(persistent_);
  drop(dynamic_);
  drop(fields_);
}

void TDataSet::AddDataSource(TDataSource *source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
    sources_.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource *source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void TDataSet::Notification(TComponent *component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove)
    if (auto *f = dynamic_cast<TField *>(component))
      RemoveField(f);
}

void TDataSet::DataChanged() {
  for (TDataSource *s : std::vector<TDataSource *>(sources_))
    s->NotifyDataChange();
}

// ---- TDataSource

const TClassInfo &TDataSource::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TDataSource>("TDataSource")
          .Boolean("AutoEdit", &TDataSource::AutoEdit)
          .Default(true)
          .ComponentBy<TDataSet>("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet)
          .Boolean("Enabled", &TDataSource::Enabled)
          .Default(true)
          .Event("OnDataChange", DataChangeEventType(), &TDataSource::OnDataChange)
          .Event("OnStateChange", "TNotifyEvent", &TDataSource::OnStateChange)
          .Event("OnUpdateData", "TNotifyEvent", &TDataSource::OnUpdateData)
          .Build();
  return info;
}

TDataSource::TDataSource(TComponent *owner) : TComponent(owner) {}

TDataSource::~TDataSource() { SetDataSet(nullptr); }

void TDataSource::SetDataSet(TDataSet *dataSet) {
  if (dataSet == dataSet_.Get())
    return;
  if (TDataSet *old = dataSet_.Get())
    old->RemoveDataSource(this);
  dataSet_ = dataSet;
  if (dataSet)
    dataSet->AddDataSource(this);
}

void TDataSource::AddListener(TDataSet *detail, std::function<void()> changed) {
  RemoveListener(detail);
  listeners_.push_back({detail, std::move(changed)});
}

void TDataSource::RemoveListener(TDataSet *detail) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                  [detail](const TListener &l) { return l.Detail == detail; }),
                   listeners_.end());
}

void TDataSource::NotifyDataChange() {
  if (!Enabled)
    return;
  std::vector<TListener> copy = listeners_;
  for (const TListener &l : copy)
    l.Changed();
  if (OnDataChange)
    OnDataChange(this, nullptr);
}
