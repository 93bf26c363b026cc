#include "Serialoptions.h"

#include "Quotedtext.h"

int PrepareSerialNumbering(const SerialOptions& options, FlashOptions* flash, std::string* error) {
  TPreparedSerial prepared;
  const int status = PrepareSerialNumbering(options, &prepared, error);
  if (status != 0) return status;
  flash->Serial = prepared.Placement;
  flash->TakeSerial = prepared.Take;
  flash->SerialOverData = options.OverData;
  return 0;
}

QString SerialOverDataError(const FlashOptions& flash, const TFileContents& contents, const TImageReader& reader,
                            const QString& hexFile) {
  if (!flash.Serial || flash.SerialOverData) return {};
  const std::optional<TAddressRange> data = SerialOverFileData(*flash.Serial, contents, reader);
  if (!data) return {};
  return QString::fromStdString(SerialOverDataText(*flash.Serial, *data, QuotedText(hexFile).toStdString()));
}
