#include "Modbusfile.h"

uint16_t TModbusFileRecord::GetRegister(int32_t index) const {
  if (index < 0 || index >= kMaxRecordRegisters) throw feDataIndex;
  return FData[static_cast<size_t>(index)];
}

void TModbusFileRecord::SetRegister(int32_t index, uint16_t value) {
  if (index < 0 || index >= kMaxRecordRegisters) throw feDataIndex;
  FData[static_cast<size_t>(index)] = value;
}

TModbusFileRecord* TModbusFileRecordList::Record(int32_t index) const {
  if (index < 0 || index >= Count()) throw feRecordIndex;
  return FItems[static_cast<size_t>(index)].get();
}

TModbusFileRecord* TModbusFileRecordList::Add(uint16_t fileNo, uint16_t recordNo, const uint16_t* registers,
                                              int32_t count) {
  // The record joins the list before its fields are set, so a failing
  // register copy cannot leak it.
  FItems.push_back(std::make_unique<TModbusFileRecord>());
  TModbusFileRecord* record = FItems.back().get();
  record->FileNo = fileNo;
  record->SetRecordNo(recordNo);
  if (count > kMaxRecordRegisters || count < 0 || (count > 0 && registers == nullptr)) {
    record->SetLength(0);
    return record;
  }
  for (int32_t i = 0; i < count; ++i) record->SetRegister(i, registers[i]);
  record->SetLength(count);
  return record;
}

void TModbusFileRecordList::Clear() {
  // Records go in index order, first one first.
  for (auto& item : FItems) item.reset();
  FItems.clear();
}
