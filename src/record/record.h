// Record output: the ASCII consolidation record and its publication.
#pragma once

#include <cstddef>

// Room for the longest record: eight lanes whose every value has ten digits.
constexpr int RECORD_SIZE = 2304;

// The record's field layout, which the writer formats and the status tool's
// audit names: the header's fields, then each lane's, then FIM_REGISTRO after
// the last lane. Each field is one unsigned number; its printf format starts
// with the separator that precedes it.
struct CampoRegistro {
  const char *formato;
  const char *nome; // as the audit names it
};
constexpr int CAMPOS_CABECALHO = 9;
constexpr int CAMPOS_PISTA = 25;
extern const CampoRegistro CABECALHO_REGISTRO[CAMPOS_CABECALHO];
extern const CampoRegistro PISTA_REGISTRO[CAMPOS_PISTA];
constexpr const char *FIM_REGISTRO = "#";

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
// A file written under a hidden temporary name ("." name ".tmp") in its
// directory and renamed once synced, so that no reader (the senders, a
// technician) ever sees it half written.
struct ArquivoNovo {
  int fd;
  char dir[512], temp[1024], final_[1024];
  const char *etapa; // the step that failed: one of the ETAPA_ texts
  int erro;          // its errno
};
extern const char *const ETAPA_CRIAR, *const ETAPA_GRAVAR, *const ETAPA_SINCRONIZAR,
    *const ETAPA_FECHAR, *const ETAPA_RENOMEAR, *const ETAPA_DIRETORIO;
// Creates the temporary file of dir + name (dir with its final "/"). 1, or 0
// with etapa and erro set. The program's fixed temporary name replaces one a
// cut run left; with unico, for writers that may run side by side, each gets
// a name of its own ("." name ".XXXXXX.tmp", mode 0644).
int abreNovo(ArquivoNovo &a, const char *dir, const char *name, bool unico = false);
// Appends size bytes. 1, or 0 with etapa and erro set and the temporary file removed.
int gravaNovo(ArquivoNovo &a, const void *data, size_t size);
// Syncs and closes it, renames it to its name and syncs the directory. 1, or 0
// with etapa and erro set and the temporary file removed.
int concluiNovo(ArquivoNovo &a);
// Gives it up: closes and removes the temporary file.
void descartaNovo(ArquivoNovo &a);
// Queues a picture list copy for the FTP sender.
int ins_FTP_filename(const char *name, const char *dthr_create);
// Marks the passages of the last counted interval as consolidated; returns their number.
int marcaPassagens();
