// Queries, tables and stored procedures over TZConnection: the statement is
// scanned for :NAME placeholders, rewritten into the driver's own, and every
// value is bound; master links re-run the statement when the master moves.
#include "platform/data/ZDataset.h"

#include "platform/streaming/FormData.h"

namespace {

// Turns the stored properties of queries, tables and procedures into SQL text with bound values,
// and opens cursors for them. The StaticClass methods describe the published properties, helped by
// the enum tables and the reader for older parameter data. OpenCursor takes its text from the
// virtual StatementText, scans it, picks a value for each name from Params, ExtraParam or the
// master's current record, and then hands both to the driver. A move of the master leads to
// MasterChanged, which closes and reopens, so text and values are built afresh. registeredOn_
// remembers which connection holds the registration until CloseCursor gives it up.
const TEnumInfo &DatasetOptionInfo() {
  static const TEnumInfo info("TZDatasetOptions",
                              {"doOemTranslate", "doCalcDefaults", "doAlwaysDetailResync",
                               "doSmartOpen", "doPreferPrepared", "doDontSortOnPost",
                               "doUpdateMasterFirst"});
  return info;
}
const TEnumInfo &UpdateRecordTypeInfo() {
  static const TEnumInfo info("TZUpdateRecordTypes",
                              {"usUnmodified", "usModified", "usInserted", "usDeleted"});
  return info;
}
const TEnumInfo &WhereModeInfo() {
  static const TEnumInfo info("TZWhereMode", {"wmWhereKeyOnly", "wmWhereAll"});
  return info;
}
const TEnumInfo &UpdateModeInfo() {
  static const TEnumInfo info("TZUpdateMode", {"umUpdateChanged", "umUpdateAll"});
  return info;
}
const TEnumInfo &SortTypeInfo() {
  static const TEnumInfo info("TSortType", {"stAscending", "stDescending", "stIgnored"});
  return info;
}

using StringList::Lines;
using StringList::SetLines;

// Parameters as older definitions store them, a collection under "ParamData".
void ReadParamData(TZAbstractRODataset &d, const TFormValue &value) {
  if (value.Kind != vaCollection)
    FormData::InvalidPropertyValue();
  // The position found in this list is cast straight to TParamType, so the names must stay in the
  // order of its enumerators. An unknown name gives a negative value, and the casts below rely on
  // InvalidPropertyValue not returning.
  static const TEnumInfo paramTypes(
      "TParamType", {"ptUnknown", "ptInput", "ptOutput", "ptInputOutput", "ptResult"});
  // Stored parameters replace whatever a scan of the SQL put there. If the SQL is set after them
  // instead, SetSQLLines carries their kinds and values over to the names still in the statement,
  // so either order of the two properties works.
  d.Params.Clear();
  for (const TFormItem &item : value.Items) {
    // Added without a name because Name may stand anywhere among the item's properties. Properties
    // other than the five handled here are passed over.
    TParam *p = d.Params.AddParam("");
    for (const TFormProperty &prop : item.Properties) {
      if (SameName(prop.Name, "Name")) {
        p->Name = prop.Value.AsText();
      } else if (SameName(prop.Name, "DataType")) {
        int t = FieldTypeInfo().Value(prop.Value.AsIdent());
        if (t < 0)
          FormData::InvalidPropertyValue();
        p->DataType = static_cast<TFieldType>(t);
      } else if (SameName(prop.Name, "ParamType")) {
        int t = paramTypes.Value(prop.Value.AsIdent());
        if (t < 0)
          FormData::InvalidPropertyValue();
        p->ParamType = static_cast<TParamType>(t);
      } else if (SameName(prop.Name, "Value")) {
        p->Value = prop.Value.AsVariant();
      } else if (SameName(prop.Name, "Size")) {
        p->Size = static_cast<int>(prop.Value.AsInteger());
      }
    }
  }
}

// A field's current value as a bound parameter of the field's kind.
DbDriver::TDbParam FieldParam(const TField &f) {
  // A temporary parameter outside any collection, used so that field values go through the same
  // ToDriver conversion as the entries of Params.
  TParam p(nullptr);
  p.Name = f.FieldName;
  // Memo and fixed-width text are bound as plain strings; other kinds keep the field's own type.
  p.DataType = f.DataType() == ftMemo || f.DataType() == ftFixedChar ? ftString : f.DataType();
  p.Value = f.AsVariant();
  return p.ToDriver();
}

} // namespace

const TClassInfo &TZUpdateSQL::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TZUpdateSQL>("TZUpdateSQL")
          .Strings(
              "DeleteSQL", [](const TZUpdateSQL &u) { return Lines(u.DeleteSQL); },
              [](TZUpdateSQL &u, const std::vector<std::string> &l) { SetLines(u.DeleteSQL, l); })
          .Strings(
              "InsertSQL", [](const TZUpdateSQL &u) { return Lines(u.InsertSQL); },
              [](TZUpdateSQL &u, const std::vector<std::string> &l) { SetLines(u.InsertSQL, l); })
          .Strings(
              "ModifySQL", [](const TZUpdateSQL &u) { return Lines(u.ModifySQL); },
              [](TZUpdateSQL &u, const std::vector<std::string> &l) { SetLines(u.ModifySQL, l); })
          .Strings(
              "RefreshSQL", [](const TZUpdateSQL &u) { return Lines(u.RefreshSQL); },
              [](TZUpdateSQL &u, const std::vector<std::string> &l) { SetLines(u.RefreshSQL, l); })
          .Object<TCollection>("Params", [](const TZUpdateSQL &u) { return &u.Params; })
          .Boolean("ParamCheck", &TZUpdateSQL::ParamCheck)
          .Default(true)
          .Boolean("UseSequenceFieldForRefreshSQL", &TZUpdateSQL::UseSequenceFieldForRefreshSQL)
          .Default(false)
          .Build();
  return info;
}

// ---- TZAbstractRODataset

const TClassInfo &TZAbstractRODataset::StaticClass() {
  // The Default values repeat the initialisers in ZDataset.h, such as ParamCheck true, FetchRow 0
  // and SortType stAscending; change the two together. Connection, the two sources and SQL go
  // through setters rather than plain fields, since setting them must close the cursor or move a
  // listener.
  static const TClassInfo info =
      TClassBuilder<TZAbstractRODataset>("TZAbstractRODataset")
          .ComponentBy<TZConnection>("Connection", &TZAbstractRODataset::Connection,
                                     &TZAbstractRODataset::SetConnection)
          .ComponentBy<TDataSource>("DataSource", &TZAbstractRODataset::DataSource,
                                    &TZAbstractRODataset::SetDataSource)
          .Integer("FetchRow", &TZAbstractRODataset::FetchRow)
          .Default(0)
          .String("IndexFieldNames", &TZAbstractRODataset::IndexFieldNames)
          .String("LinkedFields", &TZAbstractRODataset::LinkedFields)
          .String("MasterFields", &TZAbstractRODataset::MasterFields)
          .ComponentBy<TDataSource>("MasterSource", &TZAbstractRODataset::MasterSource,
                                    &TZAbstractRODataset::SetMasterSource)
          .Set("Options", DatasetOptionInfo(), &TZAbstractRODataset::Options)
          .Boolean("ParamCheck", &TZAbstractRODataset::ParamCheck)
          .Default(true)
          .Object<TCollection>("Params", [](const TZAbstractRODataset &d) { return &d.Params; })
          .PublicFunction("ParamByName", {Param<std::string>("ParamName")}, MemberType<TParam *>(),
                          [](TZAbstractRODataset &d, TMemberCall &c) {
                            c.Return(d.ParamByName(c.Arg<std::string>(0)));
                          })
          .Strings(
              "Properties", [](const TZAbstractRODataset &d) { return Lines(d.Properties); },
              [](TZAbstractRODataset &d, const std::vector<std::string> &l) {
                SetLines(d.Properties, l);
              })
          .Boolean("ReadOnly", &TZAbstractRODataset::ReadOnly)
          .Default(false)
          .Boolean("RequestLive", &TZAbstractRODataset::RequestLive)
          .Default(false)
          .Set("ShowRecordTypes", UpdateRecordTypeInfo(), &TZAbstractRODataset::ShowRecordTypes)
          .String("SortedFields", &TZAbstractRODataset::SortedFields)
          .Enum("SortType", SortTypeInfo(), &TZAbstractRODataset::SortType)
          .Default(static_cast<int>(stAscending))
          .Strings("SQL", &TZAbstractRODataset::SQLLines, &TZAbstractRODataset::SetSQLLines)
          .Defined("ParamData", ReadParamData)
          .Build();
  return info;
}

TZAbstractRODataset::TZAbstractRODataset(TComponent *owner) : TDataSet(owner) {}

TZAbstractRODataset::~TZAbstractRODataset() {
  // The cursor reads through the connection: close while both are there.
  Close();
  // Both sources hold a callback that captures this object, so one that outlives the dataset would
  // call into freed memory if it were left registered.
  if (TDataSource *s = dataSource_.Get())
    s->RemoveListener(this);
  if (TDataSource *s = masterSource_.Get())
    s->RemoveListener(this);
  // CloseCursor clears this pointer, so this covers a registration that is still held after Close.
  if (registeredOn_)
    registeredOn_->UnregisterDataSet(this);
}

void TZAbstractRODataset::SetConnection(TZConnection *connection) {
  if (connection == connection_.Get())
    return;
  // The open cursor belongs to the old connection, so it is closed before the reference changes.
  // Setting the same connection again returns above and leaves the dataset open.
  Close();
  connection_ = connection;
}

std::vector<std::string> TZAbstractRODataset::SQLLines() const { return Lines(sql_); }

void TZAbstractRODataset::SetSQLLines(const std::vector<std::string> &lines) {
  // Closing first keeps an open cursor from standing beside a statement it did not come from.
  Close();
  SetLines(sql_, lines);
  // With ParamCheck off, Params stays exactly as it was, and the owner of the dataset keeps it in
  // step with the text by hand.
  if (!ParamCheck)
    return;
  SqlParams::TScan scan = SqlParams::Scan(StatementText());
  // Keep the kinds and values of parameters whose names stay.
  struct TKept {
    std::string Name;
    TFieldType DataType = ftUnknown;
    TParamType ParamType = ptUnknown;
    int Size = 0;
    Variant Value;
  };
  // The new list is built completely before Params is cleared, because FindParam points into the
  // entries that Clear removes. Going from ":A :B" to ":B :C" drops A, keeps B with its kind and
  // value, and adds C with ftUnknown and no value.
  std::vector<TKept> kept;
  for (const std::string &name : scan.Names) {
    TKept k;
    k.Name = name;
    if (TParam *old = Params.FindParam(name)) {
      k.DataType = old->DataType;
      k.ParamType = old->ParamType;
      k.Size = old->Size;
      k.Value = old->Value;
    }
    kept.push_back(k);
  }
  Params.Clear();
  for (const TKept &k : kept) {
    TParam *p = Params.AddParam(k.Name);
    p->DataType = k.DataType;
    p->ParamType = k.ParamType;
    p->Size = k.Size;
    p->Value = k.Value;
  }
}

// Splits the text into lines and takes the same path as SetSQLLines, so the dataset closes and its
// parameters are found again here too.
void TZAbstractRODataset::SetSQLText(const std::string &text) {
  TStringList l;
  l.SetText(text);
  SetSQLLines(Lines(l));
}

void TZAbstractRODataset::SetDataSource(TDataSource *source) {
  if (source == dataSource_.Get())
    return;
  // Listeners are keyed by this dataset, so the old source is left before the new one is joined;
  // otherwise moves of the former master would still rerun the statement. A null source just
  // detaches.
  if (TDataSource *old = dataSource_.Get())
    old->RemoveListener(this);
  dataSource_ = source;
  if (source)
    source->AddListener(this, [this] { MasterChanged(); });
}

void TZAbstractRODataset::SetMasterSource(TDataSource *source) {
  if (source == masterSource_.Get())
    return;
  if (TDataSource *old = masterSource_.Get())
    old->RemoveListener(this);
  masterSource_ = source;
  if (source)
    source->AddListener(this, [this] { MasterChanged(); });
}

void TZAbstractRODataset::MasterChanged() {
  // A closed dataset stays closed when the master moves. refreshing_ stops a notification that
  // arrives during the Close and Open below from starting a second refresh inside the first.
  if (!Active() || refreshing_ || Loading())
    return;
  refreshing_ = true;
  try {
    Close();
    Open();
  } catch (...) {
    // Without this reset, one failed reopening would make the dataset ignore every later move of
    // the master.
    refreshing_ = false;
    throw;
  }
  refreshing_ = false;
}

void TZAbstractRODataset::Loaded() { TDataSet::Loaded(); }

std::string TZAbstractRODataset::StatementText() const { return sql_.Text(); }

// The base class adds no parameters of its own. An override returns true once it has settled the
// value, even a null one, which ends the search in OpenCursor.
bool TZAbstractRODataset::ExtraParam(const std::string &, DbDriver::TDbParam &) const {
  return false;
}

std::vector<std::string> TZAbstractRODataset::PlainNames(const std::string &list,
                                                         const char *what) const {
  std::vector<std::string> names;
  size_t start = 0;
  // Equality is allowed so that the empty piece after a final semicolon is still visited. "A; B"
  // gives A and B, "A;" gives A alone, and an empty list gives no names.
  while (start <= list.size()) {
    size_t semi = list.find(';', start);
    std::string name =
        list.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    // Blanks around a name are no part of it.
    size_t b = name.find_first_not_of(' ');
    size_t e = name.find_last_not_of(' ');
    name = b == std::string::npos ? "" : name.substr(b, e - b + 1);
    // An empty last piece is dropped, but an empty piece before a semicolon, as in "A;;B", goes to
    // the identifier check like any other name.
    if (!name.empty() || semi != std::string::npos) {
      SqlParams::RequirePlainIdentifier(name, Name() + ": " + what);
      names.push_back(name);
    }
    if (semi == std::string::npos)
      break;
    start = semi + 1;
  }
  return names;
}

std::unique_ptr<DbDriver::TDbCursor> TZAbstractRODataset::OpenCursor() {
  TZConnection *conn = connection_.Get();
  if (!conn)
    throw EDatabaseError(Name() + ": Database connection component is not assigned");
  // The text is built before the driver is asked for, so a refused table or field name raises
  // without opening a connection.
  std::string text = StatementText();
  DbDriver::TDbConnectionDriver &driver = conn->Driver();
  SqlParams::TScan scan = SqlParams::Scan(text);
  // One value per name, bound at each of its places.
  std::vector<DbDriver::TDbParam> byName;
  TDataSet *master = dataSource_ ? dataSource_->DataSet() : nullptr;
  for (const std::string &name : scan.Names) {
    DbDriver::TDbParam value;
    TParam *p = Params.FindParam(name);
    // The first source with an answer wins: a parameter that has a value, then ExtraParam, then
    // the active master's field of the same name. A parameter left empty or null therefore lets
    // the master fill it, and its own null is bound when nothing else answers. A name found
    // nowhere keeps the default TDbParam.
    if (p && !p->Value.IsEmptyOrNull()) {
      value = p->ToDriver();
    } else if (ExtraParam(name, value)) {
    } else if (TField *f = master && master->Active() ? master->FindField(name) : nullptr) {
      value = FieldParam(*f);
    } else if (p) {
      value = p->ToDriver();
    }
    // Pushed for every name, found or not, because the occurrences below index this list by the
    // name's position in the scan.
    byName.push_back(value);
  }
  std::vector<DbDriver::TDbParam> bound;
  // Values are repeated in the order of their places in the text. For "A = :X OR B = :X" the scan
  // has one name and two occurrences, so the same value is bound twice.
  for (const SqlParams::TOccurrence &o : scan.Occurrences)
    bound.push_back(byName[static_cast<size_t>(o.Index)]);
  std::string sql = SqlParams::Rewrite(text, scan, [&](int k) { return driver.Placeholder(k); });
  auto cursor = driver.Open(sql, bound);
  // Registration follows a successful Open, so a statement that raises leaves nothing for
  // CloseCursor to undo. The connection uses the list to close its datasets before it disconnects.
  conn->RegisterDataSet(this);
  registeredOn_ = conn;
  return cursor;
}

void TZAbstractRODataset::CloseCursor() {
  // Uses the connection remembered at opening rather than connection_, and clears it so that a
  // second call does nothing.
  if (registeredOn_) {
    registeredOn_->UnregisterDataSet(this);
    registeredOn_ = nullptr;
  }
}

const TClassInfo &TZReadOnlyQuery::StaticClass() {
  static const TClassInfo info = TClassBuilder<TZReadOnlyQuery>("TZReadOnlyQuery").Build();
  return info;
}

const TClassInfo &TZAbstractDataset::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TZAbstractDataset>("TZAbstractDataset")
          .Boolean("CachedUpdates", &TZAbstractDataset::CachedUpdates)
          .Default(false)
          .String("SequenceField", &TZAbstractDataset::SequenceField)
          .Component("UpdateObject", &TZAbstractDataset::UpdateObject)
          .Enum("UpdateMode", UpdateModeInfo(), &TZAbstractDataset::UpdateMode)
          .Default(static_cast<int>(umUpdateChanged))
          .Enum("WhereMode", WhereModeInfo(), &TZAbstractDataset::WhereMode)
          .Default(static_cast<int>(wmWhereKeyOnly))
          .Event("OnApplyUpdateError", DataSetErrorEventType(),
                 &TZAbstractDataset::OnApplyUpdateError)
          .Build();
  return info;
}

const TClassInfo &TZQuery::StaticClass() {
  static const TClassInfo info = TClassBuilder<TZQuery>("TZQuery").Build();
  return info;
}

// ---- Tables

const TClassInfo &TZAbstractTable::StaticClass() {
  static const TClassInfo info = TClassBuilder<TZAbstractTable>("TZAbstractTable")
                                     .String("TableName", &TZAbstractTable::TableName)
                                     .Build();
  return info;
}

std::string TZAbstractTable::StatementText() const {
  // A table name cannot be bound as a value and goes into the text as it is, so it must pass the
  // plain identifier check first.
  SqlParams::RequirePlainIdentifier(TableName, Name() + ": the table name");
  std::string sql = "SELECT * FROM " + TableName;
  // With TableName ITEMS, MasterFields "ID" and LinkedFields "ORDER_ID" this gives SELECT * FROM
  // ITEMS WHERE ORDER_ID = :vlx_master_0. Empty LinkedFields means that both sides use the same
  // field names.
  if (MasterSource() && !MasterFields.empty()) {
    std::vector<std::string> master = PlainNames(MasterFields, "the master field");
    std::vector<std::string> detail =
        LinkedFields.empty() ? master : PlainNames(LinkedFields, "the linked field");
    // Fields pair up by position, so lists of different lengths have no meaning.
    if (detail.size() != master.size())
      throw EDatabaseError(Name() + ": MasterFields and LinkedFields name different counts");
    for (size_t i = 0; i < detail.size(); ++i)
      sql += (i ? " AND " : " WHERE ") + detail[i] + " = :vlx_master_" + std::to_string(i);
  }
  std::vector<std::string> order = PlainNames(IndexFieldNames, "the index field");
  for (size_t i = 0; i < order.size(); ++i)
    sql += (i ? ", " : " ORDER BY ") + order[i];
  return sql;
}

bool TZAbstractTable::ExtraParam(const std::string &name, DbDriver::TDbParam &value) const {
  const std::string prefix = "vlx_master_";
  // Answers for the placeholders that StatementText writes; the prefix here and there must stay
  // the same. The number after it is the position in MasterFields, so vlx_master_1 takes the
  // second field.
  if (name.rfind(prefix, 0) != 0 || !MasterSource())
    return false;
  size_t index = std::stoul(name.substr(prefix.size()));
  std::vector<std::string> master = PlainNames(MasterFields, "the master field");
  TDataSet *m = MasterSource()->DataSet();
  value = DbDriver::TDbParam();
  // With no open master the value stays a default TDbParam. The result is true all the same, so
  // OpenCursor does not go on to look for a field called vlx_master_0.
  if (m && m->Active() && index < master.size())
    value = FieldParam(*m->FieldByName(master[index]));
  return true;
}

const TClassInfo &TZTable::StaticClass() {
  static const TClassInfo info = TClassBuilder<TZTable>("TZTable").Build();
  return info;
}

// ---- Stored procedures

const TClassInfo &TZStoredProc::StaticClass() {
  static const TClassInfo info = TClassBuilder<TZStoredProc>("TZStoredProc")
                                     .String("StoredProcName", &TZStoredProc::StoredProcName)
                                     .Build();
  return info;
}

std::string TZStoredProc::StatementText() const {
  SqlParams::RequirePlainIdentifier(StoredProcName, Name() + ": the procedure name");
  std::string args;
  for (int i = 0; i < Params.Count(); ++i) {
    TParam *p = Params.Items(i);
    // Output and result parameters are not passed as arguments. ptUnknown counts as input, since a
    // parameter may never have been given a kind.
    if (p->ParamType != ptUnknown && p->ParamType != ptInput && p->ParamType != ptInputOutput)
      continue;
    SqlParams::RequirePlainIdentifier(p->Name, Name() + ": the parameter name");
    args += (args.empty() ? ":" : ", :") + p->Name;
  }
  // Inputs A and B give SELECT * FROM NAME(:A, :B); without inputs the parentheses are left out
  // too. The arguments are still placeholders, which OpenCursor scans and binds as in any query.
  return "SELECT * FROM " + StoredProcName + (args.empty() ? "" : "(" + args + ")");
}
