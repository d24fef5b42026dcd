// Record output: the ASCII consolidation record and its publication.
#pragma once

#include <cstddef>

// Room for the longest record: eight lanes whose every value has ten digits.
constexpr int RECORD_SIZE = 2304;

// Builds the record of the last counted interval into out (size bytes, at least
// RECORD_SIZE) and returns its length. The record has no line end.
int formataAmostra(char *out, size_t size);

// Publishes the last counted interval: record file, amostras row, picture list
// queue, marking of its passages. 1 when published, 0 when refused or not written.
int putAmostra();
// 1 when no amostras row has this file name, 0 (after a message) when one has.
int nexistViduzevazcao(const char *name);
// Writes count bytes of data as the record file name in the consolidation
// directory, synced to disk. 1 when complete, 0 otherwise (nothing left behind).
int grava_cons(const char *name, const char *data, int count);
// Queues a picture list copy for the FTP sender.
int ins_FTP_filename(const char *name, const char *dthr_create);
// Marks the passages of the last counted interval as consolidated.
int marcaPassagens();
