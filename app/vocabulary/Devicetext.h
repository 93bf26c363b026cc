#pragma once
// Texts that come from a device (identification objects, an adapter's serial
// number) as the operator reads them. Devices built today send UTF-8; older
// ones send single-byte text. A text that is valid UTF-8 is read as UTF-8,
// any other is read byte for byte as Latin-1, so no byte is lost or replaced.
// The window's labels, the command line's text and JSON all use this one
// reading.

#include <QByteArrayView>
#include <QString>

QString DecodeDeviceText(QByteArrayView bytes);
