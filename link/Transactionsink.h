#pragma once
// What the link needs of a registered client: somewhere to offer every
// completed transaction. The link knows nothing else of clients, so it does
// not depend on the client layer.

#include "Modbustransaction.h"

class TModbusTransactionSink {
 public:
  virtual void DoneTransaction(TModbusTransaction transaction) = 0;

 protected:
  ~TModbusTransactionSink() = default;
};
