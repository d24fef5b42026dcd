// The journal's line assembler and its priority rules: shared between
// journal.cpp and its test only.
#pragma once

#include <cstddef>
#include <cstdio>
#include <sys/stat.h>

constexpr int PRIO_ERR = 3;
constexpr int PRIO_WARNING = 4;
constexpr int PRIO_INFO = 6;
constexpr int PRIO_DEBUG = 7;

constexpr size_t JOURNAL_LINHA_MAX = 4096; // longer lines are cut, keeping their priority
constexpr int JOURNAL_CHAVES = 16;          // kinds of line that every pass prints again
constexpr size_t JOURNAL_CHAVE_MAX = 160;   // how much of such a line is compared

// True when JOURNAL_STREAM's value ("device:inode", as systemd sets it) names
// the file that st describes.
bool ehJournal(const char *journalStream, const struct stat &st);

// The priority a line asks for by its text, before what came before it is
// known; *chave gets the kind of line a pass repeats (-1: none), whose
// priority holds only when its text changed.
int prioridadeTexto(const char *linha, size_t n, int *chave);

struct Journal;
// One of the two streams feeding the journal.
struct Canal {
  Journal *journal;
  bool deErro; // standard error: every line is an error
};

// The line assembler: its open line and its memory of the lines already sent.
struct Journal {
  int fd[2];                     // where stdout's and stderr's lines go
  Canal canal[2];
  char linha[JOURNAL_LINHA_MAX]; // the open line
  size_t n;
  bool linhaDeErro;              // the open line came from standard error
  int prioridadeCorte;           // the rest of a line cut for length keeps this; -1: none
  int anterior;                  // priority of the last line sent; -1 after an empty line
  char ultimo[JOURNAL_CHAVES][JOURNAL_CHAVE_MAX]; // each repeated kind's last text
};

// An assembler writing stdout's lines to fdSaida and stderr's to fdErro.
void iniciaJournal(Journal &j, int fdSaida, int fdErro);
// Bytes written to one of the streams; complete lines go out at once.
void journalEscreve(Journal &j, const char *dados, size_t n, bool deErro);
// The message is complete: its open line goes out.
void journalFechaLinha(Journal &j);
// An unbuffered stream writing into j as standard output or standard error.
FILE *abreCanal(Journal &j, bool deErro);
