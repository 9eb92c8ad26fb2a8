// The client dataset: records held in memory, read from an XML data packet
// file (FileName or LoadFromFile). It opens and closes by its file name and
// raises the missing-data error when it opens with nothing loaded.
#pragma once

#include <string>

#include "platform/data/DB.h"
#include "platform/data/DataPacket.h"

class TAggregate : public TCollectionItem {
  VLX_CLASS(TAggregate, TCollectionItem)
public:
  explicit TAggregate(TCollection *collection) : TCollectionItem(collection) {}
  bool Active = false;
  std::string AggregateName;
  std::string Expression;
  int GroupingLevel = 0;
  std::string IndexName;
  bool Visible = true;
};

class TIndexDef : public TCollectionItem {
  VLX_CLASS(TIndexDef, TCollectionItem)
public:
  explicit TIndexDef(TCollection *collection) : TCollectionItem(collection) {}
  std::string Name;
  std::string Fields;
  std::string DescFields;
  std::string CaseInsFields;
  int64_t Options = 0;
  int GroupingLevel = 0;
};

class TCustomClientDataSet : public TDataSet {
  VLX_CLASS(TCustomClientDataSet, TDataSet)
public:
  explicit TCustomClientDataSet(TComponent *owner);
  ~TCustomClientDataSet() override;

  std::string FileName;
  bool ReadOnly = false;
  bool AggregatesActive = false;
  std::string CommandText;
  bool DisableStringTrim = false;
  bool FetchOnDemand = true;
  std::string IndexFieldNames;
  std::string IndexName;
  std::string MasterFields;
  TComponentRef<TDataSource> MasterSource;
  int PacketRecords = -1;
  std::string ProviderName;
  bool StoreDefs = false;
  TCollection Aggregates{TAggregate::StaticClass(), this};
  TCollection IndexDefs{TIndexDef::StaticClass(), this};
  TParams Params{this, 0};

  // Reads the packet file and opens the dataset on it.
  void LoadFromFile(const std::string &fileName);
  void LoadFromStream(TStream &stream);
  bool HasData() const { return loaded_; }

protected:
  std::unique_ptr<DbDriver::TDbCursor> OpenCursor() override;
  void CloseCursor() override;

private:
  DataPacket::TPacket packet_;
  bool loaded_ = false;
};

class TClientDataSet : public TCustomClientDataSet {
  VLX_CLASS(TClientDataSet, TCustomClientDataSet)
public:
  explicit TClientDataSet(TComponent *owner) : TCustomClientDataSet(owner) {}
};
