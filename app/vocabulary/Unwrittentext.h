#pragma once
// The operator's words for what the check of the whole firmware file found:
// the data no memory of the device takes, the records after the end record,
// the addresses given twice, and the question that asks whether to write the
// rest.

#include <QString>

#include "Filecheck.h"
#include "Operatormessages.h"

// "0x00010000-0x000117FF": the first and the last address.
QString AddressRangeText(const TAddressRange& range);

// "The firmware file P holds N bytes that no memory of the device takes
// (R1, R2, R3 and K more). They cannot be written."; empty when none.
QString UnwrittenSentence(const QString& path, const TFileCheck& check);
// "The firmware file P goes on after its end record at line L: R more
// records (B bytes) are not read."; empty when nothing follows it.
QString AfterEndSentence(const QString& path, const TFileCheck& check);
// Both that apply, in that order.
QString UnwrittenAccount(const QString& path, const TFileCheck& check);
// "N bytes of the firmware file P are given more than once; the later record
// wins."; empty when none is.
QString WrittenTwiceSentence(const QString& path, const TFileCheck& check);

// The account and "Write the rest?".
TFormMessage UnwrittenDataQuestion(const QString& path, const TFileCheck& check);
