// Record output: the ASCII consolidation record and its publication.
#pragma once

#include <cstddef>

// Room for the longest record: eight lanes whose every value has ten digits.
constexpr int RECORD_SIZE = 2304;

// Builds the record of the last counted interval into out (size bytes, at least
// RECORD_SIZE) and returns its length. The record has no line end.
int formataAmostra(char *out, size_t size);

// What putAmostra did with the last counted interval.
constexpr int AMOSTRA_FALHOU = 0;    // record file not written: nothing registered or marked
constexpr int AMOSTRA_PUBLICADA = 1; // record file, amostras row, picture list, passages marked
constexpr int AMOSTRA_EXISTENTE = 2; // already registered: the list a cut publication left
                                     // behind queued, the passages left over marked

// Publishes the last counted interval: record file, amostras row, picture list
// queue, marking of its passages. Returns one of the AMOSTRA_ results.
int putAmostra();
// Clears the last counted interval when it held rows but no valid one: marks
// them, so that the backlog moves past it, and says how many. Returns that number.
int marcaInvalidas();
// 1 when no amostras row has this file name, 0 (after a message) when one has.
int nexistViduzevazcao(const char *name);
// Writes count bytes of data as the record file name in the consolidation
// directory, synced to disk. 1 when complete, 0 otherwise (nothing left behind).
int grava_cons(const char *name, const char *data, int count);
// Queues a picture list copy for the FTP sender.
int ins_FTP_filename(const char *name, const char *dthr_create);
// Marks the passages of the last counted interval as consolidated; returns their number.
int marcaPassagens();
