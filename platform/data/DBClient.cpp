// The client dataset over the data-packet reader: a cursor over the rows in
// memory, loaded from the file when it opens by its file name.
#include "platform/data/DBClient.h"

#include "platform/system/Streams.h"

namespace {

// Rows of a packet in memory, read front to back.
class TPacketCursor : public DbDriver::TDbCursor {
public:
  explicit TPacketCursor(const DataPacket::TPacket &packet) : packet_(packet) {}
  const std::vector<DbDriver::TDbColumn> &Columns() const override { return packet_.Columns; }
  bool Fetch(std::vector<DbDriver::TDbValue> &row) override {
    if (next_ >= packet_.Rows.size())
      return false;
    row = packet_.Rows[next_++];
    return true;
  }

private:
  const DataPacket::TPacket &packet_;
  size_t next_ = 0;
};

} // namespace

const TClassInfo &TAggregate::StaticClass() {
  static const TClassInfo info = TClassBuilder<TAggregate>("TAggregate")
                                     .Boolean("Active", &TAggregate::Active)
                                     .Default(false)
                                     .String("AggregateName", &TAggregate::AggregateName)
                                     .String("Expression", &TAggregate::Expression)
                                     .Integer("GroupingLevel", &TAggregate::GroupingLevel)
                                     .Default(0)
                                     .String("IndexName", &TAggregate::IndexName)
                                     .Boolean("Visible", &TAggregate::Visible)
                                     .Default(true)
                                     .Build();
  return info;
}

const TClassInfo &TIndexDef::StaticClass() {
  static const TEnumInfo options("TIndexOptions",
                                 {"ixPrimary", "ixUnique", "ixDescending", "ixCaseInsensitive",
                                  "ixExpression", "ixNonMaintained"});
  static const TClassInfo info = TClassBuilder<TIndexDef>("TIndexDef")
                                     .String("Name", &TIndexDef::Name)
                                     .String("CaseInsFields", &TIndexDef::CaseInsFields)
                                     .String("DescFields", &TIndexDef::DescFields)
                                     .String("Fields", &TIndexDef::Fields)
                                     .Integer("GroupingLevel", &TIndexDef::GroupingLevel)
                                     .Default(0)
                                     .Set("Options", options, &TIndexDef::Options)
                                     .Build();
  return info;
}

const TClassInfo &TCustomClientDataSet::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TCustomClientDataSet>("TCustomClientDataSet")
          .Object<TCollection>("Aggregates",
                               [](const TCustomClientDataSet &d) { return &d.Aggregates; })
          .Boolean("AggregatesActive", &TCustomClientDataSet::AggregatesActive)
          .Default(false)
          .String("CommandText", &TCustomClientDataSet::CommandText)
          .Boolean("DisableStringTrim", &TCustomClientDataSet::DisableStringTrim)
          .Default(false)
          .Boolean("FetchOnDemand", &TCustomClientDataSet::FetchOnDemand)
          .Default(true)
          .String("FileName", &TCustomClientDataSet::FileName)
          .Object<TCollection>("IndexDefs",
                               [](const TCustomClientDataSet &d) { return &d.IndexDefs; })
          .String("IndexFieldNames", &TCustomClientDataSet::IndexFieldNames)
          .String("IndexName", &TCustomClientDataSet::IndexName)
          .String("MasterFields", &TCustomClientDataSet::MasterFields)
          .Component("MasterSource", &TCustomClientDataSet::MasterSource)
          .Integer("PacketRecords", &TCustomClientDataSet::PacketRecords)
          .Default(-1)
          .Object<TCollection>("Params", [](const TCustomClientDataSet &d) { return &d.Params; })
          .String("ProviderName", &TCustomClientDataSet::ProviderName)
          .Boolean("ReadOnly", &TCustomClientDataSet::ReadOnly)
          .Default(false)
          .Boolean("StoreDefs", &TCustomClientDataSet::StoreDefs)
          .Default(false)
          .Build();
  return info;
}

const TClassInfo &TClientDataSet::StaticClass() {
  static const TClassInfo info = TClassBuilder<TClientDataSet>("TClientDataSet").Build();
  return info;
}

TCustomClientDataSet::TCustomClientDataSet(TComponent *owner) : TDataSet(owner) {}

// The packet cursor reads this object's rows: close before they go.
TCustomClientDataSet::~TCustomClientDataSet() { Close(); }

void TCustomClientDataSet::LoadFromFile(const std::string &fileName) {
  TMemoryStream m;
  m.LoadFromFile(fileName);
  LoadFromStream(m);
}

void TCustomClientDataSet::LoadFromStream(TStream &stream) {
  Close();
  std::string bytes(static_cast<size_t>(stream.Remaining()), '\0');
  stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  packet_ = DataPacket::Read(bytes);
  loaded_ = true;
  Open();
}

std::unique_ptr<DbDriver::TDbCursor> TCustomClientDataSet::OpenCursor() {
  if (!loaded_ && !FileName.empty()) {
    TMemoryStream m;
    m.LoadFromFile(FileName);
    packet_ = DataPacket::Read(m.AsString());
    loaded_ = true;
  }
  if (!loaded_)
    throw EDatabaseError("Missing data provider or data packet");
  return std::make_unique<TPacketCursor>(packet_);
}

void TCustomClientDataSet::CloseCursor() {
  // A dataset that opens by its file name reads the file again next time.
  if (!FileName.empty()) {
    packet_ = DataPacket::TPacket();
    loaded_ = false;
  }
}
