#include "Layertexts.h"

#include <QCoreApplication>

#include "Imageresult.h"
#include "Modbusclient.h"

QString ImageResultText(int result) { return QCoreApplication::translate("ImageResult", DescribeImageResult(result)); }

QString ExceptionText(uint8_t code) { return ExceptionText(TCustomModbusClient::ExceptionCodeToStr(code)); }

QString ExceptionText(const std::string& description) {
  return QCoreApplication::translate("ModbusException", description.c_str());
}

QString ProfileSentence(const TProfileText& sentence) {
  if (sentence.Literal) return QString::fromStdString(sentence.Format);
  std::vector<std::string> values;
  values.reserve(sentence.Args.size());
  for (const TProfileText& arg : sentence.Args) values.push_back(ProfileSentence(arg).toStdString());
  // Filled in one pass, as the English is: a name that holds "%1" stays as it is.
  const std::string format = QCoreApplication::translate("Profile", sentence.Format.c_str()).toStdString();
  return QString::fromStdString(FillProfileFormat(format, values));
}

QString AdapterStatusText(FT_STATUS status) {
  const char* text = FT_StatusText(status);
  return text ? QCoreApplication::translate("AdapterStatus", text) : QString();
}
