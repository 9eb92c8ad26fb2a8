// The connection component over the driver layer: connecting with the stored
// settings, and closing the datasets that use it before it disconnects.
#include "platform/data/ZConnection.h"

#include <algorithm>

#include "platform/data/DB.h"
#include "platform/data/SqlParams.h"

namespace {

// Publishes the connection's settings as properties and holds the driver object, which exists only
// while connected. Connect copies the settings into a parameter record and obtains the driver from
// it; Driver connects on demand, so its callers need not do so first. Disconnect closes the
// registered datasets before it drops the driver. While the component is loading, a change of
// Connected is only noted, and Loaded acts on it afterwards.
const TEnumInfo &IsolationInfo() {
  static const TEnumInfo info(
      "TZTransactIsolationLevel",
      {"tiNone", "tiReadCommitted", "tiReadUncommitted", "tiRepeatableRead", "tiSerializable"});
  return info;
}

using StringList::Lines;
using StringList::SetLines;

} // namespace

// Built on the first call and kept from then on. Connected is written through SetConnected,
// because a change has to open or close the connection and not just store a flag.
const TClassInfo &TZConnection::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TZConnection>("TZConnection")
          .Boolean("AutoCommit", &TZConnection::AutoCommit)
          .Default(true)
          .Boolean("AutoEncodeStrings", &TZConnection::AutoEncodeStrings)
          .Default(false)
          .String("Catalog", &TZConnection::Catalog)
          .String("ClientCodepage", &TZConnection::ClientCodepage)
          .Boolean("Connected", &TZConnection::Connected, &TZConnection::SetConnected)
          .Default(false)
          .String("Database", &TZConnection::Database)
          .Boolean("DesignConnection", &TZConnection::DesignConnection)
          .Default(false)
          .String("HostName", &TZConnection::HostName)
          .Boolean("LoginPrompt", &TZConnection::LoginPrompt)
          .Default(false)
          .String("Password", &TZConnection::Password)
          .HiddenFromScripts()
          .Integer("Port", &TZConnection::Port)
          .Default(0)
          .Strings(
              "Properties", [](const TZConnection &c) { return Lines(c.Properties); },
              [](TZConnection &c, const std::vector<std::string> &l) { SetLines(c.Properties, l); })
          .HiddenFromScripts()
          .String("Protocol", &TZConnection::Protocol)
          .Boolean("ReadOnly", &TZConnection::ReadOnly)
          .Default(false)
          .Boolean("SQLHourGlass", &TZConnection::SQLHourGlass)
          .Default(false)
          .Enum("TransactIsolationLevel", IsolationInfo(), &TZConnection::TransactIsolationLevel)
          .Default(static_cast<int>(tiNone))
          .String("User", &TZConnection::User)
          .Event("AfterConnect", "TNotifyEvent", &TZConnection::AfterConnect)
          .Event("AfterDisconnect", "TNotifyEvent", &TZConnection::AfterDisconnect)
          .Event("AfterReconnect", "TNotifyEvent", &TZConnection::AfterReconnect)
          .Event("BeforeConnect", "TNotifyEvent", &TZConnection::BeforeConnect)
          .Event("BeforeDisconnect", "TNotifyEvent", &TZConnection::BeforeDisconnect)
          .Event("BeforeReconnect", "TNotifyEvent", &TZConnection::BeforeReconnect)
          .Event("OnCommit", "TNotifyEvent", &TZConnection::OnCommit)
          .Event("OnRollback", "TNotifyEvent", &TZConnection::OnRollback)
          .Event("OnStartTransaction", "TNotifyEvent", &TZConnection::OnStartTransaction)
          .Build();
  return info;
}

TZConnection::TZConnection(TComponent *owner) : TComponent(owner) {}

// Disconnects here, while the dataset list and the driver are still alive.
TZConnection::~TZConnection() { Disconnect(); }

void TZConnection::SetConnected(bool value) {
  if (ComponentState.Contains(csLoading)) {
    // During loading, settings such as HostName or Database may not have been read yet, so
    // connecting has to wait for Loaded.
    streamedConnected_ = value;
    return;
  }
  if (value)
    Connect();
  else
    Disconnect();
}

void TZConnection::Loaded() {
  TComponent::Loaded();
  if (streamedConnected_) {
    // Cleared before connecting, so that the request is used up even if Connect raises.
    streamedConnected_ = false;
    Connect();
  }
}

void TZConnection::Connect() {
  // An open connection is left alone; changed settings take effect at the next connect.
  if (driver_)
    return;
  // An empty catalog is allowed. Any other that is not a plain name is refused before an event
  // fires or a driver is created.
  if (!Catalog.empty())
    SqlParams::RequirePlainIdentifier(Catalog, "The catalog");
  if (BeforeConnect)
    BeforeConnect(this);
  // Filled after BeforeConnect has run, so a handler can still supply a setting such as the
  // password.
  DbDriver::TDbConnectParams p;
  p.Protocol = Protocol;
  p.HostName = HostName;
  p.Port = Port;
  p.Database = Database;
  p.User = User;
  p.Password = Password;
  p.Catalog = Catalog;
  p.Properties = Lines(Properties);
  // If this raises, driver_ stays empty, AfterConnect does not fire and a later call tries again.
  driver_ = DbDriver::Connect(p);
  if (AfterConnect)
    AfterConnect(this);
}

void TZConnection::Disconnect() {
  if (!driver_)
    return;
  // The events are held back during destruction, when a handler would be given a half-destroyed
  // component.
  if (BeforeDisconnect && !ComponentState.Contains(csDestroying))
    BeforeDisconnect(this);
  // Walks a copy, since closing a dataset may unregister it and so change dataSets_ during the
  // loop. The driver must outlive this loop, as open datasets may still use it.
  for (TDataSet *d : std::vector<TDataSet *>(dataSets_))
    d->Close();
  dataSets_.clear();
  driver_.reset();
  if (AfterDisconnect && !ComponentState.Contains(csDestroying))
    AfterDisconnect(this);
}

// The reference is valid only until Disconnect, which destroys the driver.
DbDriver::TDbConnectionDriver &TZConnection::Driver() {
  Connect();
  return *driver_;
}

void TZConnection::RegisterDataSet(TDataSet *dataSet) {
  // A dataset that registers again is not added twice, so one UnregisterDataSet is enough to
  // remove it.
  if (std::find(dataSets_.begin(), dataSets_.end(), dataSet) == dataSets_.end())
    dataSets_.push_back(dataSet);
}

void TZConnection::UnregisterDataSet(TDataSet *dataSet) {
  // Does nothing for a dataset that is not in the list, for example after Disconnect has emptied
  // it.
  dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), dataSet), dataSets_.end());
}
