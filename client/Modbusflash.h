#pragma once
// A published transfer client with page and file events. Nothing raises them
// yet: the application drives pages itself with TModbusClientExt.

#include <cstdint>
#include <functional>
#include <string>

#include "Modbusclientext.h"

struct TFlashTransactionInfo {
  TTransactionInfo Info;
  uint16_t Page = 0;
};

using TPageEvent = std::function<void(TComponent* Sender, const TFlashTransactionInfo& Info, uint16_t Page,
                                      const uint8_t* Buffer, int32_t Size)>;
using TFlashFileEvent = std::function<void(TComponent* Sender, const TFlashTransactionInfo& Info,
                                           const std::string& FileName, const uint8_t* Buffer, int32_t Size)>;

class TModbusFlash : public TCustomModbusClientExt {
 public:
  using TCustomModbusClientExt::TCustomModbusClientExt;
  void Loaded() override { TCustomModbusClientExt::Loaded(); }
  void Notification(TComponent* component, TOperation operation) override {
    TCustomModbusClientExt::Notification(component, operation);
  }

  TPageEvent OnPageWrite;
  TPageEvent OnPageRead;
  TPageEvent OnPageCompare;
  TFlashFileEvent OnFileWrite;
  TFlashFileEvent OnFileRead;
  TFlashFileEvent OnFileCompare;
};
