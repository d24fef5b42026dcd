// Shared between the clock's own files only.
#pragma once

#include <cstddef>
#include <ctime>

// The current local time, from the system clock or the test clock.
struct tm clockNow();
// The two decimal digits at pos of a text of length len, or -1 when they are not
// there or not digits.
int twoDigits(const char *text, size_t len, size_t pos);
