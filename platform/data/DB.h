// The data-access base classes of the class library: fields and their kinds,
// parameters, field definitions, datasets walked by a forward cursor, and data
// sources. Concrete datasets (queries, tables, client datasets) supply the
// cursor; this unit gives them records, fields, filters and master links.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Variant.h"
#include "platform/data/DbDriver.h"
#include "platform/data/DbFilter.h"

class TDataSet;
class TDataSource;
class TField;

// The names of the field kinds, as streams store them.
const TEnumInfo &FieldTypeInfo();

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
enum TFilterOption { foCaseInsensitive, foNoPartialCompare };
using TFilterOptions = TSet<TFilterOption>;
enum TProviderFlag { pfInUpdate, pfInWhere, pfInKey, pfHidden };
using TProviderFlags = TSet<TProviderFlag>;
enum TFieldAttribute { faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed };
using TFieldAttributes = TSet<TFieldAttribute>;

using TFieldNotifyEvent = TEvent<void(TField *Sender)>;
using TFieldGetTextEvent = TEvent<void(TField *Sender, std::string &Text, bool DisplayText)>;
using TFieldSetTextEvent = TEvent<void(TField *Sender, const std::string &Text)>;
using TDataSetNotifyEvent = TEvent<void(TDataSet *DataSet)>;
using TFilterRecordEvent = TEvent<void(TDataSet *DataSet, bool &Accept)>;

// The parameter lists of the data events, declared once each.
const TEventTypeInfo &FieldNotifyEventType();
const TEventTypeInfo &FieldGetTextEventType();
const TEventTypeInfo &FieldSetTextEventType();
const TEventTypeInfo &DataSetNotifyEventType();
const TEventTypeInfo &FilterRecordEventType();
const TEventTypeInfo &DataSetErrorEventType();
const TEventTypeInfo &DataChangeEventType();

// ---- Fields

class TField : public TComponent {
  VLX_CLASS(TField, TComponent)
public:
  explicit TField(TComponent *owner);
  ~TField() override;

  // The dataset a field belongs to; a stream sets it through its parent.
  TDataSet *DataSet() const { return dataSetRef_.Get(); }
  void SetDataSet(TDataSet *dataSet);
  void SetParentComponent(TComponent *parent) override;
  TComponent *GetParentComponent() const override;
  bool HasParent() const override { return true; }

  TFieldType DataType() const { return dataType_; }
  std::string FieldName;
  std::string DisplayLabel() const { return displayLabel_.empty() ? FieldName : displayLabel_; }
  void SetDisplayLabel(const std::string &v) { displayLabel_ = v; }
  const std::string &StoredDisplayLabel() const { return displayLabel_; }
  int Size = 0;
  int DisplayWidth = 0;
  bool Required = false;
  bool ReadOnly = false;
  bool Visible = true;
  int Index = 0;
  TAlignment Alignment = taLeftJustify;
  TFieldKind FieldKind = fkData;
  std::string Origin;
  std::string EditMask;
  std::string DefaultExpression;
  std::string KeyFields;
  std::string LookupKeyFields;
  std::string LookupResultField;
  std::string CustomConstraint;
  std::string ConstraintErrorMessage;
  std::string ImportedConstraint;
  bool LookupCache = false;
  TProviderFlags ProviderFlags{pfInUpdate, pfInWhere};
  TComponentRef<TDataSet> LookupDataSet;

  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;
  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;

  // Values of the current record.
  bool IsNull() const;
  virtual std::string AsString() const;
  virtual Variant AsVariant() const;
  Variant Value() const { return AsVariant(); }
  int32_t AsInteger() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  // The text shown: the OnGetText handler's, else the kind's display text.
  std::string DisplayText() const;
  std::string Text() const; // the editing text

  // Binding to the dataset's columns when it opens.
  int ColumnIndex() const { return column_; }
  void BindColumn(int column, const DbDriver::TDbColumn &info);
  // Whether this field class can show a column of that kind.
  virtual bool AcceptsColumn(TFieldType columnType) const;

protected:
  TField(TComponent *owner, TFieldType type) : TField(owner) { dataType_ = type; }
  // The kind's own texts; display is true for DisplayText, false for Text.
  virtual std::string GetText(bool /*display*/) const { return AsString(); }
  const DbDriver::TDbValue *Raw() const;
  TFieldType ColumnType() const { return columnType_; }
  int ColumnScale() const { return columnScale_; }

private:
  friend class TDataSet;
  TComponentRef<TDataSet> dataSetRef_;
  TFieldType dataType_ = ftUnknown;
  TFieldType columnType_ = ftUnknown;
  int columnScale_ = 0;
  int column_ = -1;
  std::string displayLabel_;
};

class TStringField : public TField {
  VLX_CLASS(TStringField, TField)
public:
  explicit TStringField(TComponent *owner) : TField(owner, ftString) { Size = 20; }
  bool FixedChar = false;
  bool Transliterate = true;

protected:
  TStringField(TComponent *owner, TFieldType type) : TField(owner, type) { Size = 20; }
};

class TWideStringField : public TStringField {
  VLX_CLASS(TWideStringField, TStringField)
public:
  explicit TWideStringField(TComponent *owner) : TStringField(owner, ftWideString) {}
};

class TNumericField : public TField {
  VLX_CLASS(TNumericField, TField)
public:
  std::string DisplayFormat;
  std::string EditFormat;

protected:
  TNumericField(TComponent *owner, TFieldType type) : TField(owner, type) {
    Alignment = taRightJustify;
  }
  std::string GetText(bool display) const override;
};

class TIntegerField : public TNumericField {
  VLX_CLASS(TIntegerField, TNumericField)
public:
  explicit TIntegerField(TComponent *owner) : TNumericField(owner, ftInteger) {}
  int32_t MaxValue = 0;
  int32_t MinValue = 0;

protected:
  TIntegerField(TComponent *owner, TFieldType type) : TNumericField(owner, type) {}
};

class TSmallintField : public TIntegerField {
  VLX_CLASS(TSmallintField, TIntegerField)
public:
  explicit TSmallintField(TComponent *owner) : TIntegerField(owner, ftSmallint) {}
};

class TWordField : public TIntegerField {
  VLX_CLASS(TWordField, TIntegerField)
public:
  explicit TWordField(TComponent *owner) : TIntegerField(owner, ftWord) {}
};

class TAutoIncField : public TIntegerField {
  VLX_CLASS(TAutoIncField, TIntegerField)
public:
  explicit TAutoIncField(TComponent *owner) : TIntegerField(owner, ftAutoInc) {}
};

class TLargeintField : public TNumericField {
  VLX_CLASS(TLargeintField, TNumericField)
public:
  explicit TLargeintField(TComponent *owner) : TNumericField(owner, ftLargeint) {}
  int64_t MaxValue = 0;
  int64_t MinValue = 0;
};

class TFloatField : public TNumericField {
  VLX_CLASS(TFloatField, TNumericField)
public:
  explicit TFloatField(TComponent *owner) : TNumericField(owner, ftFloat) {}
  bool Currency = false;
  int Precision = 15;
  double MaxValue = 0;
  double MinValue = 0;

protected:
  TFloatField(TComponent *owner, TFieldType type) : TNumericField(owner, type) {}
  std::string GetText(bool display) const override;
};

class TCurrencyField : public TFloatField {
  VLX_CLASS(TCurrencyField, TFloatField)
public:
  explicit TCurrencyField(TComponent *owner) : TFloatField(owner, ftCurrency) { Currency = true; }
};

class TBCDField : public TNumericField {
  VLX_CLASS(TBCDField, TNumericField)
public:
  explicit TBCDField(TComponent *owner) : TNumericField(owner, ftBCD) { Size = 4; }
  bool Currency = false;
  int Precision = 0;
  ::Currency MaxValue;
  ::Currency MinValue;

protected:
  std::string GetText(bool display) const override;
};

class TBooleanField : public TField {
  VLX_CLASS(TBooleanField, TField)
public:
  explicit TBooleanField(TComponent *owner) : TField(owner, ftBoolean) {}
  // "True;False": the texts of the two values.
  std::string DisplayValues;
};

class TDateTimeField : public TField {
  VLX_CLASS(TDateTimeField, TField)
public:
  explicit TDateTimeField(TComponent *owner) : TField(owner, ftDateTime) {}
  std::string DisplayFormat;

protected:
  TDateTimeField(TComponent *owner, TFieldType type) : TField(owner, type) {}
  std::string GetText(bool display) const override;
};

class TDateField : public TDateTimeField {
  VLX_CLASS(TDateField, TDateTimeField)
public:
  explicit TDateField(TComponent *owner) : TDateTimeField(owner, ftDate) {}
};

class TTimeField : public TDateTimeField {
  VLX_CLASS(TTimeField, TDateTimeField)
public:
  explicit TTimeField(TComponent *owner) : TDateTimeField(owner, ftTime) {}
};

class TBinaryField : public TField {
  VLX_CLASS(TBinaryField, TField)
protected:
  TBinaryField(TComponent *owner, TFieldType type) : TField(owner, type) { Size = 16; }
  std::string GetText(bool display) const override;
};

class TBytesField : public TBinaryField {
  VLX_CLASS(TBytesField, TBinaryField)
public:
  explicit TBytesField(TComponent *owner) : TBinaryField(owner, ftBytes) {}

protected:
  TBytesField(TComponent *owner, TFieldType type) : TBinaryField(owner, type) {}
};

class TVarBytesField : public TBytesField {
  VLX_CLASS(TVarBytesField, TBytesField)
public:
  explicit TVarBytesField(TComponent *owner) : TBytesField(owner, ftVarBytes) {}
};

class TBlobField : public TField {
  VLX_CLASS(TBlobField, TField)
public:
  explicit TBlobField(TComponent *owner) : TField(owner, ftBlob) {}
  TFieldType BlobType() const { return DataType(); }
  int GraphicHeader = 0;
  bool Transliterate = false;

protected:
  TBlobField(TComponent *owner, TFieldType type) : TField(owner, type) {}
  // "(MEMO)", "(BLOB)", "(GRAPHIC)"; small letters when the field is null.
  std::string GetText(bool display) const override;
};

class TMemoField : public TBlobField {
  VLX_CLASS(TMemoField, TBlobField)
public:
  explicit TMemoField(TComponent *owner) : TBlobField(owner, ftMemo) { Transliterate = true; }
};

class TGraphicField : public TBlobField {
  VLX_CLASS(TGraphicField, TBlobField)
public:
  explicit TGraphicField(TComponent *owner) : TBlobField(owner, ftGraphic) {}
};

class TObjectField : public TField {
  VLX_CLASS(TObjectField, TField)
protected:
  TObjectField(TComponent *owner, TFieldType type) : TField(owner, type) {}
};

class TArrayField : public TObjectField {
  VLX_CLASS(TArrayField, TObjectField)
public:
  explicit TArrayField(TComponent *owner) : TObjectField(owner, ftArray) {}
};

class TVariantField : public TField {
  VLX_CLASS(TVariantField, TField)
public:
  explicit TVariantField(TComponent *owner) : TField(owner, ftVariant) {}
};

class TInterfaceField : public TField {
  VLX_CLASS(TInterfaceField, TField)
public:
  explicit TInterfaceField(TComponent *owner) : TField(owner, ftInterface) {}
};

// ---- Field definitions and parameters

class TFieldDef : public TCollectionItem {
  VLX_CLASS(TFieldDef, TCollectionItem)
public:
  explicit TFieldDef(TCollection *collection) : TCollectionItem(collection) {}
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  int Precision = 0;
  TFieldAttributes Attributes;
};

class TParam : public TCollectionItem {
  VLX_CLASS(TParam, TCollectionItem)
public:
  explicit TParam(TCollection *collection) : TCollectionItem(collection) {}
  std::string Name;
  TFieldType DataType = ftUnknown;
  TParamType ParamType = ptUnknown;
  int Size = 0;
  int Precision = 0;
  int NumericScale = 0;
  Variant Value;

  void SetValue(const Variant &v);
  // AsDate sets a date value of kind ftDate, AsString a text of kind ftString.
  void SetAsDate(TDateTime v);
  void SetAsDateTime(TDateTime v);
  void SetAsString(const std::string &v);
  void SetAsInteger(int32_t v);
  void SetAsFloat(double v);
  void Clear() { Value = Variant::Null(); }
  bool IsNull() const { return Value.IsEmptyOrNull(); }
  std::string AsString() const;

  // The value as the driver binds it: converted to DataType first, raising
  // EDatabaseError when the value cannot be.
  DbDriver::TDbParam ToDriver() const;
};

class TParams : public TCollection {
  VLX_CLASS(TParams, TCollection)
public:
  // Two arguments, so that no component factory is made for a collection.
  TParams(TPersistent *owner, int) : TCollection(TParam::StaticClass(), owner) {}
  TParam *Items(int index) const { return static_cast<TParam *>(TCollection::Items(index)); }
  TParam *AddParam(const std::string &name);
  // Names compare without regard to case; ParamByName raises when there is none.
  TParam *FindParam(const std::string &name) const;
  TParam *ParamByName(const std::string &name) const;
};

// ---- Datasets

enum TDataSetState { dsInactive, dsBrowse };

class TDataSet : public TComponent {
  VLX_CLASS(TDataSet, TComponent)
public:
  explicit TDataSet(TComponent *owner);
  ~TDataSet() override;

  bool Active() const { return state_ != dsInactive; }
  void SetActive(bool value);
  TDataSetState State() const { return state_; }
  void Open();
  void Close();
  // No edit is ever pending here: nothing to cancel.
  void Cancel() {}
  // To the first record; after the start the query runs again.
  void First();
  void Next();
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const { return Active() && !hasRow_; }
  // The records fetched so far.
  int RecordCount() const;
  int RecNo() const { return hasRow_ ? recNo_ : 0; }
  // These datasets are read-only: nothing is ever pending.
  bool UpdatesPending() const { return false; }

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField *Fields(int index) const { return fields_.at(static_cast<size_t>(index)); }
  // Names compare without regard to case; FieldByName raises when there is none.
  TField *FindField(const std::string &name) const;
  TField *FieldByName(const std::string &name) const;
  // Persistent fields are the ones a definition holds; when there are any,
  // only those exist.
  bool HasPersistentFields() const { return !persistent_.empty(); }
  // Field definitions a definition may store; the columns decide the fields.
  TCollection FieldDefs{TFieldDef::StaticClass(), this};

  std::string Filter;
  bool Filtered = false;
  TFilterOptions FilterOptions;
  bool AutoCalcFields = true;
  bool ObjectView = false;

  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeScroll, AfterScroll,
      BeforeInsert, AfterInsert, BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel,
      AfterCancel, BeforeDelete, AfterDelete, BeforeRefresh, AfterRefresh, OnCalcFields,
      OnNewRecord;
  TFilterRecordEvent OnFilterRecord;
  TEvent<void(TDataSet *, TObject *, int &)> OnDeleteError, OnEditError, OnPostError;

  void Loaded() override;
  void Notification(TComponent *component, TOperation operation) override;

  // Fields and data sources register themselves.
  void AddField(TField *field);
  void RemoveField(TField *field);
  void AddDataSource(TDataSource *source);
  void RemoveDataSource(TDataSource *source);

  // The current record's values, for the fields.
  const DbDriver::TDbValue *RawValue(int column) const;
  bool HasRecord() const { return hasRow_; }

protected:
  // The concrete dataset's rows; called by Open and by First to start again.
  virtual std::unique_ptr<DbDriver::TDbCursor> OpenCursor() = 0;
  // Called after the cursor is closed.
  virtual void CloseCursor() {}
  // Tells the data sources that the current record changed.
  void DataChanged();
  bool Loading() const { return ComponentState.Contains(csLoading); }
  bool StreamedActive() const { return streamedActive_; }

private:
  void CreateFields(const std::vector<DbDriver::TDbColumn> &columns);
  void DestroyDynamicFields();
  // Fetches until a record passes the filter; false at the end.
  bool FetchNext();
  bool Accept();

  TDataSetState state_ = dsInactive;
  bool streamedActive_ = false;
  std::unique_ptr<DbDriver::TDbCursor> cursor_;
  std::unique_ptr<DbFilter::TFilter> filter_;
  std::vector<DbDriver::TDbValue> row_, next_;
  bool hasRow_ = false;
  bool eof_ = true;
  bool bof_ = true;
  bool atStart_ = true;
  int recNo_ = 0;
  int fetched_ = 0;
  std::vector<TField *> fields_;     // the fields of the open dataset
  std::vector<TField *> persistent_; // the definition's fields
  std::vector<TField *> dynamic_;    // made when the dataset opened
  std::vector<TDataSource *> sources_;
};

// ---- Data sources

class TDataSource : public TComponent {
  VLX_CLASS(TDataSource, TComponent)
public:
  explicit TDataSource(TComponent *owner);
  ~TDataSource() override;

  TDataSet *DataSet() const { return dataSet_.Get(); }
  void SetDataSet(TDataSet *dataSet);
  bool AutoEdit = true;
  bool Enabled = true;
  TNotifyEvent OnStateChange, OnUpdateData;
  TEvent<void(TObject *Sender, TField *Field)> OnDataChange;

  // Datasets that follow this source (details) hear of every move.
  void AddListener(TDataSet *detail, std::function<void()> changed);
  void RemoveListener(TDataSet *detail);
  void NotifyDataChange();

private:
  struct TListener {
    TDataSet *Detail;
    std::function<void()> Changed;
  };
  TComponentRef<TDataSet> dataSet_;
  std::vector<TListener> listeners_;
};

namespace DB {

// The kinds that hold and convert their values alike.
enum TFieldFamily { famNone, famInteger, famFloat, famText, famDate, famBoolean, famBlob };
TFieldFamily FamilyOf(TFieldType type);
// Whether x lies in the range of an integer kind; any x does for the other kinds.
bool FitsIntegerKind(TFieldType kind, int64_t x);
// The field class of a column kind.
const TClassInfo &DefaultFieldClass(TFieldType type);
// The name of a field kind ("String", "Integer", ...), as errors show it.
std::string FieldTypeName(TFieldType type);

} // namespace DB
