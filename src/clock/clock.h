// Board clock, timestamp texts and sample intervals.
#pragma once

constexpr int TS_SIZE = 20;      // timestamp text "2025-03-14 10:07:03" with terminator
constexpr int COMPACT_SIZE = 13; // compact timestamp "250314100703" with terminator

// Writes the local time as a timestamp text into buf (TS_SIZE bytes) and sets DtAtual.
void getRelOlimex(char *buf);
// Writes the compact timestamp of a timestamp text into compact (COMPACT_SIZE bytes)
// and sets data2. A field that is missing or not two digits is taken as 00.
void cleanStringData(const char *text, char *compact);
// 1 when the clock in DtAtual is past the interval end in data2, otherwise 0.
int checkEndCons();
// The same rule on timestamp texts, touching no state: true when the clock
// agora is past the interval end fim (not in its last second any more).
bool intervaloEncerrado(const char *fim, const char *agora);

// True for the periods that tile the hour: 5, 6, 10, 12, 15, 20, 30, 60 minutes.
bool periodoSuportado(int T);
// Those periods as text: "5, 6, 10, 12, 15, 20, 30 ou 60".
const char *periodosSuportados();
// Bounds of the interval that has most recently ended by the clock; sets g_*.
void showTimeCons(int T, char *start, char *end);
// Bounds of the interval holding the passage time text; sets g_*.
void getTimeOldCons(int T, const char *passage, char *start, char *end);
// The same bounds, touching no state.
void limitesDoIntervalo(int T, const char *passage, char *start, char *end);
// 1 when waiting mode may consolidate: an interval boundary of the hour has passed.
int WaitNextCons();
// Whole periods of T minutes left until midnight.
int calcQuantCons(int T);
