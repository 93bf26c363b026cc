#pragma once
// What is wrong with an adapter port, said so that the user knows the next
// step: permissions, a port held by another program, a slow latency timer.

#include <QString>
#include <cstdint>
#include <vector>

#include "Ftd2xx.h"

struct PortSurvey {
  int32_t Index = 0;
  FT_PortInfo Info;
  FT_STATUS InfoStatus = FT_OK;
  FT_STATUS OpenStatus = FT_OK;  // of a trial open, when asked for
};

// Every entry of the adapter list; with `tryOpen` each port is opened and
// closed again to learn whether the run will be able to use it.
std::vector<PortSurvey> SurveyPorts(bool tryOpen, FT_STATUS* listStatus);

// The cause and the next step for a port that cannot be opened.
QString OpenFailureAdvice(const std::string& path, FT_STATUS status);

// A warning with the fix when the latency timer is above 1 ms, else empty.
QString LatencyAdvice(const FT_PortInfo& info);

extern const char* const kLatencyUdevRule;
