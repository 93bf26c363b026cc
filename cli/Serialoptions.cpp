#include "Serialoptions.h"

int PrepareSerialNumbering(const SerialOptions& options, FlashOptions* flash, std::string* error) {
  TPreparedSerial prepared;
  const int status = PrepareSerialNumbering(options, &prepared, error);
  if (status != 0) return status;
  flash->Serial = prepared.Placement;
  flash->TakeSerial = prepared.Take;
  return 0;
}
