#include "Layertexts.h"

#include <QCoreApplication>

#include "Imageresult.h"
#include "Modbusclient.h"

QString ImageResultText(int result) { return QCoreApplication::translate("ImageResult", DescribeImageResult(result)); }

QString ExceptionText(uint8_t code) { return ExceptionText(TCustomModbusClient::ExceptionCodeToStr(code)); }

QString ExceptionText(const std::string& description) {
  return QCoreApplication::translate("ModbusException", description.c_str());
}

QString AdapterStatusText(FT_STATUS status) {
  const char* text = FT_StatusText(status);
  return text ? QCoreApplication::translate("AdapterStatus", text) : QString();
}
