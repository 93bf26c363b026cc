#pragma once
// Records every event a client raises as one line of text, so that a test
// compares what happened, in order, with a table row.

#include <cstdio>
#include <string>
#include <vector>

#include "Modbusclientext.h"
#include "Modbuscrc.h"

namespace client_test {

using Bytes = std::vector<uint8_t>;

inline std::string Hex16(uint16_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", v);
  return text;
}

inline std::string Hex8(uint8_t v) {
  char text[4];
  std::snprintf(text, sizeof text, "%02x", v);
  return text;
}

inline std::string Status(const TTransactionInfo& info) {
  std::string s = "st=" + std::to_string(info.Status);
  if (info.Status == tsException) s += " ex=" + std::to_string(info.ExceptionCode);
  return s;
}

inline std::string Registers(uint16_t count, const TRegValues& values) {
  std::string s;
  for (unsigned i = 0; i < count && i < values.size(); ++i) s += " " + Hex16(values[i]);
  return s;
}

inline std::string Records(const TModbusFileRecordList* list) {
  std::string s;
  for (int32_t i = 0; i < list->Count(); ++i) {
    const TModbusFileRecord* r = list->Record(i);
    s += " [" + std::to_string(r->FileNo) + "/" + std::to_string(r->GetRecordNo()) + ":";
    for (int32_t k = 0; k < r->GetLength(); ++k) s += " " + Hex16(r->GetRegister(k));
    s += "]";
  }
  return s;
}

struct EventLog {
  std::vector<std::string> lines;
  std::vector<TTransactionInfo> infos;

  void Bind(TCustomModbusClient& c) {
    c.OnTranslateExceptionCode = [this](TComponent*, uint8_t code, const std::string& text) {
      lines.push_back("translate " + std::to_string(code) + " " + text);
    };
    c.OnHoldingRegistersRead = [this](TComponent*, const TTransactionInfo& info, uint16_t start, uint16_t count,
                                      const TRegValues& values) {
      infos.push_back(info);
      lines.push_back("read " + Status(info) + " @" + Hex16(start) + " n=" + std::to_string(count) +
                      (info.Status == tsOk ? Registers(count, values) : ""));
    };
    c.OnMultipleRegistersWrite = [this](TComponent*, const TTransactionInfo& info, uint16_t start, uint16_t count,
                                        const TRegValues& values) {
      infos.push_back(info);
      lines.push_back("write " + Status(info) + " @" + Hex16(start) + " n=" + std::to_string(count) +
                      Registers(count, values));
    };
    c.OnFileRecordRead = [this](TComponent*, const TTransactionInfo& info, TModbusFileRecordList* list) {
      infos.push_back(info);
      lines.push_back("fread " + Status(info) + Records(list));
    };
    c.OnFileRecordWrite = [this](TComponent*, const TTransactionInfo& info, TModbusFileRecordList* list) {
      infos.push_back(info);
      lines.push_back("fwrite " + Status(info) + Records(list));
    };
    c.OnReadDeviceIdentification = [this](TComponent*, const TTransactionInfo& info, const TDeviceIdObjectList& objects,
                                          TObjectResponseInfo& r) {
      infos.push_back(info);
      std::string s = "devid " + Status(info);
      if (info.Status == tsOk) {
        s += " " + Hex8(r.MeiType) + " " + Hex8(r.ReadDevIdCode) + " " + Hex8(r.ConformityLevel) + " " +
             Hex8(r.MoreFollows) + " " + Hex8(r.NextObjectId) + " " + Hex8(r.NumberOfObjects);
      }
      for (const TDeviceIdObject* o : objects)
        s += " [" + std::to_string(o->ObjectId) + ":" + std::to_string(o->Length) + ":" + o->Value + "]";
      lines.push_back(s);
    };
  }
};

}  // namespace client_test
