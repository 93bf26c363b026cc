#pragma once
// What the tool saw when it shows a message: the texts behind the boxes'
// fixed words (the port, the request and its attempts, the identification
// words that differ, the reader's reason). One line per fact, "Name: value",
// so that the window's details area and the command line read the same.

#include <QString>
#include <cstdint>

#include "Modbustransaction.h"
#include "Profilebridge.h"

// "/dev/ttyUSB0 (serial A10K3JQ2)" for an adapter of the list, "adapter 3"
// when the list does not know it.
QString AdapterText(int32_t adapterIndex);

// The request a frame asks for: "Read Holding Registers (function 3),
// registers 4112-4127", "Write File Record (function 21), file 0, record
// 242, 121 registers", "Read Device Identification (function 43/14), code 2,
// object 0". Empty for no frame.
QString RequestText(const uint8_t* frame, int length);
inline QString RequestText(const TModbusTransaction* t) {
  return t ? RequestText(t->Request, t->RequestLength) : QString();
}

// A request that failed: port, request, attempts made of `maxAttempts`, and
// what came back (no reply, a bad frame, or the exception with its text).
QString TransactionDetails(const QString& port, const QString& request, const TTransactionInfo& info, int maxAttempts);

// A device that does not match the profile: the port, the profile's file,
// and one line for each word set in `mask` with its register, the profile's
// value and the bits compared, and the device's value. While a release
// package is being written, a word its product refuses says so in a line
// of its own (ProductWordLine).
QString MismatchDetails(const QString& port, const TIdentificationWords& device, const TIdentificationWords& profile,
                        uint16_t mask);
// "VendorId (register 4096): release package 0x5154 (mask 0xffff), device 0x1234".
QString ProductWordLine(size_t word, const TProduct& product, uint16_t device);

// A board whose identification read again differs from the one the search
// found: the port, both boards' sixteen words, and whether anything had been
// written (`written`: the pages of the run went to whichever board answered).
QString BoardChangedDetails(const QString& port, const TIdentificationWords& found, const TIdentificationWords& now,
                            bool written);

// Where a reader stopped and why, as the command line says it: "error -11
// at line 3 of FILE (reason)"; ELF gives the file offset, raw binary the file.
struct TReaderRefusal {
  int Error = 0;
  int Line = 0;
  uint64_t Offset = 0;
  enum class Where { Line, Offset, File } At = Where::Line;
};
QString ReaderRefusalText(const TReaderRefusal& refusal, const QString& path);

// What came back for a request that failed: "no reply after 10 attempts",
// "a bad frame ...", "exception 2 (...)".
QString FailedAnswerText(const TTransactionInfo& info, int maxAttempts);

// The port search's details when it found nothing: the profile it read (or
// that there is none), each adapter tried with what it answered, and when no
// adapter was listed at all, what to check.
QString NotFoundDetails(const QStringList& journal);

// A firmware file that could not be opened: which file, and why (none
// chosen, missing, a directory, not readable).
QString UnopenedFileDetails(const QString& path);
