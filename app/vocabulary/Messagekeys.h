#pragma once
// The identifiers of the operator messages as reports and logs write them
// ("device_not_respond", ...): stable words for programs that read a log.

#include <QString>

#include "Operatormessages.h"

QString MessageIdKey(TMessageId id);
