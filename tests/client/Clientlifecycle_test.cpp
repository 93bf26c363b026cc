// How a client joins and leaves its link as components come and go.
#include <gtest/gtest.h>

#include "Modbusclientext.h"
#include "Modbusconnection.h"
#include "Modbusflash.h"

namespace {

template <typename Client>
class ClientLifecycle : public ::testing::Test {};

using ClientKinds = ::testing::Types<TModbusClient, TModbusClientExt, TModbusFlash>;
TYPED_TEST_SUITE(ClientLifecycle, ClientKinds);

TYPED_TEST(ClientLifecycle, ConstructedUnboundWithAddressOne) {
  TypeParam client(nullptr);
  EXPECT_EQ(client.LinkedConnection(), nullptr);
  EXPECT_EQ(client.ServerAddress(), 1);
  EXPECT_FALSE(client.OnHoldingRegistersRead);
  EXPECT_FALSE(client.OnTranslateExceptionCode);
}

TYPED_TEST(ClientLifecycle, RegistersInLoadedOnlyAndLeavesWhenDestroyed) {
  TComponent form(nullptr);
  auto* link = new TModbusConnection(&form);
  auto* client = new TypeParam(&form);
  client->SetLinkedConnection(link);
  // Setting the property alone does not register.
  EXPECT_EQ(link->ClientCount(), 0);
  client->Loaded();
  EXPECT_EQ(link->ClientCount(), 1);
  delete client;
  EXPECT_EQ(link->ClientCount(), 0);
}

TYPED_TEST(ClientLifecycle, WithoutALinkLoadedRegistersNowhere) {
  TComponent form(nullptr);
  auto* link = new TModbusConnection(&form);
  auto* client = new TypeParam(&form);
  client->Loaded();
  // Assigned after loading: never registered, never offered a completion.
  client->SetLinkedConnection(link);
  EXPECT_EQ(link->ClientCount(), 0);
}

TYPED_TEST(ClientLifecycle, ADestroyedLinkIsDroppedAndRequestsRefuseWithMinusOne) {
  TComponent form(nullptr);
  auto* link = new TModbusConnection(&form);
  auto* client = new TypeParam(&form);
  client->SetLinkedConnection(link);
  client->Loaded();
  delete link;
  EXPECT_EQ(client->LinkedConnection(), nullptr);
  EXPECT_EQ(client->ReadHoldingRegisters(0, 1, nullptr), -1);
  // The client's own destruction must not touch the link that is gone (the
  // address sanitizer would report it).
  delete client;
}

TYPED_TEST(ClientLifecycle, LinkOwnedElsewhereIsDroppedToo) {
  // The link is not a sibling: only the free notification tells the client.
  auto* link = new TModbusConnection(nullptr);
  TComponent form(nullptr);
  auto* client = new TypeParam(&form);
  client->SetLinkedConnection(link);
  client->Loaded();
  EXPECT_EQ(link->ClientCount(), 1);
  delete link;
  EXPECT_EQ(client->LinkedConnection(), nullptr);
}

TYPED_TEST(ClientLifecycle, ReassignedAfterLoadingStillLeavesTheLinkItJoined) {
  auto* first = new TModbusConnection(nullptr);
  auto* second = new TModbusConnection(nullptr);
  {
    TypeParam client(nullptr);
    client.SetLinkedConnection(first);
    client.Loaded();
    client.SetLinkedConnection(second);
    EXPECT_EQ(second->ClientCount(), 0);
    EXPECT_EQ(first->ClientCount(), 1);
  }
  EXPECT_EQ(first->ClientCount(), 0);
  delete second;
  delete first;
}

TEST(ClientIds, TheClientCounterIsNotTheLinks) {
  // Request ids come from the link's counter; taking one must not move the
  // client's own.
  const int32_t a = TCustomModbusClient::GetNextUniqueID();
  (void)TModbusConnection::GetNextUniqueID();
  EXPECT_EQ(TCustomModbusClient::GetNextUniqueID(), a + 1);
}

}  // namespace
