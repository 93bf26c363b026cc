#include "Devicelink.h"

TModbusConnection* NewDeviceLink(TComponent* owner, const std::string& name, uint16_t maxRetries) {
  auto* link = new TModbusConnection(owner);
  link->Name = name;
  link->BeginLoading();
  ApplyDeviceLineSettings(link, maxRetries);
  return link;
}

TModbusClientExt* NewDeviceClient(TComponent* owner, const std::string& name, TModbusConnection* link) {
  auto* client = new TModbusClientExt(owner);
  client->Name = name;
  client->BeginLoading();
  client->SetLinkedConnection(link);
  client->SetServerAddress(kDeviceAddress);
  return client;
}
