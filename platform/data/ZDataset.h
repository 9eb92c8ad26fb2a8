// The datasets that definitions hold over a connection: read-only and
// ordinary queries written with :NAME parameters, tables named by TableName,
// stored procedures, and the update-statement component queries may name.
// Every value reaches the server as a bound parameter; the names that must
// reach SQL (table, index fields) are refused unless they are plain.
#pragma once

#include <string>
#include <vector>

#include "platform/data/DB.h"
#include "platform/data/SqlParams.h"
#include "platform/data/ZConnection.h"
#include "platform/system/StringList.h"

enum TZDatasetOption {
  doOemTranslate,
  doCalcDefaults,
  doAlwaysDetailResync,
  doSmartOpen,
  doPreferPrepared,
  doDontSortOnPost,
  doUpdateMasterFirst
};
using TZDatasetOptions = TSet<TZDatasetOption>;
enum TZUpdateRecordType { usUnmodified, usModified, usInserted, usDeleted };
using TZUpdateRecordTypes = TSet<TZUpdateRecordType>;
enum TZWhereMode { wmWhereKeyOnly, wmWhereAll };
enum TZUpdateMode { umUpdateChanged, umUpdateAll };
enum TSortType { stAscending, stDescending, stIgnored };

class TZUpdateSQL : public TComponent {
  VLX_CLASS(TZUpdateSQL, TComponent)
public:
  explicit TZUpdateSQL(TComponent *owner) : TComponent(owner) {}
  TStringList DeleteSQL, InsertSQL, ModifySQL, RefreshSQL;
  TParams Params{this, 0};
  bool ParamCheck = true;
  bool UseSequenceFieldForRefreshSQL = false;
};

class TZAbstractRODataset : public TDataSet {
  VLX_CLASS(TZAbstractRODataset, TDataSet)
public:
  explicit TZAbstractRODataset(TComponent *owner);
  ~TZAbstractRODataset() override;

  TZConnection *Connection() const { return connection_.Get(); }
  void SetConnection(TZConnection *connection);
  // The statement; setting it finds its parameters again, keeping those
  // whose names stay.
  TStringList &SQL() { return sql_; }
  std::vector<std::string> SQLLines() const;
  void SetSQLLines(const std::vector<std::string> &lines);
  void SetSQLText(const std::string &text);
  TParams Params{this, 0};
  TParam *ParamByName(const std::string &name) const { return Params.ParamByName(name); }
  bool ParamCheck = true;
  // A query whose DataSource is set takes its unbound parameters from the
  // master's fields of the same name and runs again when the master moves.
  TDataSource *DataSource() const { return dataSource_.Get(); }
  void SetDataSource(TDataSource *source);
  TDataSource *MasterSource() const { return masterSource_.Get(); }
  void SetMasterSource(TDataSource *source);
  std::string MasterFields;
  std::string LinkedFields;
  std::string IndexFieldNames;
  std::string SortedFields;
  TSortType SortType = stAscending;
  TZDatasetOptions Options{doCalcDefaults};
  TZUpdateRecordTypes ShowRecordTypes{usUnmodified, usModified, usInserted};
  TStringList Properties;
  bool ReadOnly = false;
  bool RequestLive = false;
  int FetchRow = 0;

  void Loaded() override;

protected:
  std::unique_ptr<DbDriver::TDbCursor> OpenCursor() override;
  void CloseCursor() override;
  // The statement text with :NAME placeholders, and the values of parameters
  // that the dataset adds itself (master links), by name.
  virtual std::string StatementText() const;
  virtual bool ExtraParam(const std::string &name, DbDriver::TDbParam &value) const;
  // ";"-separated plain names; raises on anything else.
  std::vector<std::string> PlainNames(const std::string &list, const char *what) const;
  void MasterChanged();

private:
  TComponentRef<TZConnection> connection_;
  TComponentRef<TDataSource> dataSource_;
  TComponentRef<TDataSource> masterSource_;
  TZConnection *registeredOn_ = nullptr;
  TStringList sql_;
  bool refreshing_ = false;
};

class TZReadOnlyQuery : public TZAbstractRODataset {
  VLX_CLASS(TZReadOnlyQuery, TZAbstractRODataset)
public:
  explicit TZReadOnlyQuery(TComponent *owner) : TZAbstractRODataset(owner) {}
};

class TZAbstractDataset : public TZAbstractRODataset {
  VLX_CLASS(TZAbstractDataset, TZAbstractRODataset)
public:
  explicit TZAbstractDataset(TComponent *owner) : TZAbstractRODataset(owner) {}
  bool CachedUpdates = false;
  TComponentRef<TZUpdateSQL> UpdateObject;
  TZWhereMode WhereMode = wmWhereKeyOnly;
  TZUpdateMode UpdateMode = umUpdateChanged;
  std::string SequenceField;
  TEvent<void(TDataSet *, TObject *, int &)> OnApplyUpdateError;
};

class TZQuery : public TZAbstractDataset {
  VLX_CLASS(TZQuery, TZAbstractDataset)
public:
  explicit TZQuery(TComponent *owner) : TZAbstractDataset(owner) {}
};

class TZAbstractTable : public TZAbstractDataset {
  VLX_CLASS(TZAbstractTable, TZAbstractDataset)
public:
  explicit TZAbstractTable(TComponent *owner) : TZAbstractDataset(owner) {}
  std::string TableName;

protected:
  // SELECT * FROM the table, following the master's key and ordered by
  // IndexFieldNames.
  std::string StatementText() const override;
  bool ExtraParam(const std::string &name, DbDriver::TDbParam &value) const override;
};

class TZTable : public TZAbstractTable {
  VLX_CLASS(TZTable, TZAbstractTable)
public:
  explicit TZTable(TComponent *owner) : TZAbstractTable(owner) {}
};

class TZStoredProc : public TZAbstractDataset {
  VLX_CLASS(TZStoredProc, TZAbstractDataset)
public:
  explicit TZStoredProc(TComponent *owner) : TZAbstractDataset(owner) {}
  std::string StoredProcName;

protected:
  // The procedure's rows: SELECT * FROM name(:each input parameter).
  std::string StatementText() const override;
};
