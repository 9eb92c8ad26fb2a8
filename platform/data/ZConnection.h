// The database connection component: its stored settings choose the driver
// (Protocol), the server (HostName, Port), the database, the login and the
// driver's name=value Properties; datasets open their statements through it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/data/DbDriver.h"
#include "platform/system/StringList.h"

class TDataSet;

enum TZTransactIsolationLevel {
  tiNone,
  tiReadCommitted,
  tiReadUncommitted,
  tiRepeatableRead,
  tiSerializable
};

class TZConnection : public TComponent {
  VLX_CLASS(TZConnection, TComponent)
public:
  explicit TZConnection(TComponent *owner);
  ~TZConnection() override;

  std::string Protocol;
  std::string HostName;
  int Port = 0; // 0: the driver's default
  std::string Database;
  std::string User;
  std::string Password;
  // PostgreSQL's search path; a plain identifier. Other drivers leave it aside.
  std::string Catalog;
  TStringList Properties;
  bool AutoCommit = true;
  bool ReadOnly = false;
  bool LoginPrompt = false;
  bool SQLHourGlass = false;
  bool DesignConnection = false;
  bool AutoEncodeStrings = false;
  std::string ClientCodepage;
  TZTransactIsolationLevel TransactIsolationLevel = tiNone;

  TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect, BeforeReconnect,
      AfterReconnect, OnCommit, OnRollback, OnStartTransaction;

  bool Connected() const { return static_cast<bool>(driver_); }
  void SetConnected(bool value);
  // Raises EDatabaseError with the driver's text, which never holds the password.
  void Connect();
  // Closes the datasets open on this connection first.
  void Disconnect();
  void Loaded() override;

  // The open driver, connecting first when needed.
  DbDriver::TDbConnectionDriver &Driver();
  void RegisterDataSet(TDataSet *dataSet);
  void UnregisterDataSet(TDataSet *dataSet);

private:
  std::unique_ptr<DbDriver::TDbConnectionDriver> driver_;
  std::vector<TDataSet *> dataSets_;
  bool streamedConnected_ = false;
};
