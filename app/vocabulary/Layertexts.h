#pragma once
// The texts of the Qt-free layers (the reader's reasons, the Modbus
// exceptions, the adapter's statuses, the profile check's sentences) as the
// windows show them: in the
// operator's language when a translation is installed, else as the layer
// words them (the command line installs none). The layers mark each text
// with QUARNEL_TRANSLATABLE, which lupdate reads.

#include <QString>
#include <cstdint>
#include <string>

#include "Ftd2xx.h"
#include "Profiletext.h"

// "a record's checksum is wrong ...", for a reader's result code.
QString ImageResultText(int result);
// "ILLEGAL DATA ADDRESS", for a Modbus exception code.
QString ExceptionText(uint8_t code);
// The same for a description a client's event carries.
QString ExceptionText(const std::string& description);
// "permission denied", for an adapter status.
QString AdapterStatusText(FT_STATUS status);
// A sentence of the profile check, its format translated and its values as
// they stand (names from the file, numbers).
QString ProfileSentence(const TProfileText& sentence);
