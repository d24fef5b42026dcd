// Consolidation engine: passage classification and the counting of one interval.
#pragma once

// Measured speed (km/h) corrected by the factor of its speed band.
float calcFactor(float x);
// Speed class 1 to 7 of a speed in whole km/h; 0 for 0 or less.
int classVel(int v);
// Category 1 to 10 of a length (whole cm) and an axle count.
int classCat(int comprimento, int eixos);

// Float to int, cut toward zero; out-of-range values are clamped, NaN gives 0.
int cutToInt(float f);

// Counts one ended interval into the process-wide results: the one that has just
// ended (wait nonzero) or the one holding the oldest unconsolidated passage
// (wait 0). Returns the number of passages counted; 0 when there is nothing to
// publish.
int consPass(int wait);
