#pragma once
// The JSON form of what the check of the whole firmware file found: the
// report's "unwritten" list, one entry per range of data no memory of the
// device takes and one for the records after the end record.

#include <QJsonArray>

#include "Filecheck.h"

QJsonArray UnwrittenJson(const TFileCheck& check);
