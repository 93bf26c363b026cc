#pragma once
// A time limit in seconds as a timer's interval in milliseconds. Qt's timers
// and the adapter library's connect time-out take an int's worth of them, so
// a longer limit waits about 23 days.

#include <algorithm>

constexpr int TimeLimitMilliseconds(double seconds) { return static_cast<int>(std::min(seconds * 1000.0, 2.0e9)); }
