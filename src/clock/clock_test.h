// Test seam: the clock that every reading of the time goes through.
#pragma once

#include <ctime>

// From now on the clock reads t (seconds since the epoch).
void setClockForTest(time_t t);
// Back to the system clock.
void useSystemClock();
