// The process's random numbers: one generator seeded from the operating
// system's entropy (never from the clock), shared by everything that draws
// file names or other values that must not repeat between processes.
#pragma once

#include <cstdint>

// Seeds the generator afresh from the operating system.
void Randomize();
// A whole number from 0 to range - 1 (0 when range is 0 or less).
int32_t Random(int32_t range);
// A number from 0 up to, not including, 1.
double Random();
