// Publication of a counted interval, in the order the outside senders rely on:
// record file, amostras row, FTPfiles row, list copy, marking of the passages.
#include "clock/clock.h"
#include "cycle/state.h"
#include "db/db.h"
#include "engine/engine.h"
#include "record/record.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char *const CONS_DIR = VKR_CONS_DIR;
const char *const FTP_DIR = VKR_FTP_DIR;
// Failure output of the publication's statements.
const DbOp CONSULTA_AMOSTRAS = {nullptr, "sqlquery SELECT Amostras", false};
const DbOp REGISTRO_AMOSTRA = {nullptr, "sqlquery INSERT Amostras", true};
const DbOp REGISTRO_LISTA = {nullptr, nullptr, false};
const DbOp CONSULTA_LISTA = {nullptr, nullptr, false};

const char *const CONTATO = "Contate a equipe de manutencao de campo: manutencao@example.com\n";

// The directory entry of a new file must survive a power loss as well.
void syncDir(const char *dir) {
  int fd = open(dir, O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// Copies the picture list into the transfer directory under its copy name.
void copiaLista(const char *copia) {
  std::printf("\nGravando arquivo para envio das imagens...");
  FILE *lista = std::fopen(LISTA_IMAGENS, "r");
  if (!lista) {
    std::printf("Erro!!!\nImpossivel continuar sem arquivo com lista das imagens! Adeus!!! \n");
    std::printf("%s", CONTATO);
    return;
  }
  std::printf("pronto!!!\nTransferindo arquivo para envio das imagens...");
  std::fclose(lista);
  char cmd[512];
  std::snprintf(cmd, sizeof cmd, "cp %s %s%s", LISTA_IMAGENS, FTP_DIR, copia);
  std::fflush(stdout);
  int rc = std::system(cmd);
  (void)rc; // a failed copy is left to the FTP sender's own checks
  std::printf("pronto!!!");
}

// Queues the picture list for the FTP sender: its FTPfiles row, then its copy.
void enfileiraLista(const char *copia, const char *dthr) {
  std::printf("\nGravando registro para envio de imagens...");
  ins_FTP_filename(copia, dthr);
  std::printf("pronto!!");
  copiaLista(copia);
}

// How far a list copy got on its way to the FTP sender.
enum class Fila {
  SemRegistro, // no FTPfiles row
  SemCopia,    // a row the sender has not started on, but no copy to send
  Completa,    // queued and copied, or already taken by the sender
};

Fila filaDaLista(const char *copia) {
  char stmt[256];
  std::snprintf(stmt, sizeof stmt, "select dthr_send_ini from FTPfiles where name = '%s' limit 1;",
                copia);
  bool pendente = false;
  DbSession s(CONSULTA_LISTA);
  const int registrada = s.fetchOne(stmt, [&](MYSQL_ROW row) {
    // The single blank this program inserts, until the sender starts on it.
    pendente = row[0] && std::strcmp(row[0], " ") == 0;
  });
  if (!registrada) return Fila::SemRegistro;
  char caminho[512];
  std::snprintf(caminho, sizeof caminho, "%s%s", FTP_DIR, copia);
  if (pendente && access(caminho, F_OK) != 0) return Fila::SemCopia;
  return Fila::Completa;
}

// Passages marked beyond the rows the interval's statement gave were stored
// into the interval after it was read: no record counts them, so say so.
void avisaTardias(int marcadas) {
  if (marcadas > passagensLidas)
    std::printf("\n\nAtencao! %d passagens chegaram durante a consolidacao e foram marcadas sem "
                "contagem!",
                marcadas - passagensLidas);
}

} // namespace

int nexistViduzevazcao(const char *name) {
  char stmt[256];
  std::snprintf(stmt, sizeof stmt, "select * from amostras where ARQUIVO = '%s' limit 1;", name);
  DbSession s(CONSULTA_AMOSTRAS);
  s.exec(stmt);
  DbResult res(s.useResult());
  if (!res) {
    // No answer is no proof the name is free: stop rather than register twice.
    std::fprintf(stderr, "%s\n", "select amostras: no result set");
    die(CONSULTA_AMOSTRAS.failLabel);
  }
  if (res.next()) {
    std::printf("\n\nImpossivel gravar arquivo %s como amostra. O mesmo ja existe!!!", name);
    return 0;
  }
  // Nor is a row cut off on its way.
  s.checkRowsEnded();
  return 1;
}

int grava_cons(const char *name, const char *data, int count) {
  char path[512];
  int n = std::snprintf(path, sizeof path, "%s%s", CONS_DIR, name);
  if (n < 0 || n >= static_cast<int>(sizeof path)) return 0;
  FILE *f = std::fopen(path, "wb");
  if (!f) return 0;
  // Keep the first error: later calls may overwrite errno.
  int erro = 0;
  const size_t tamanho = count > 0 ? static_cast<size_t>(count) : 0;
  if (std::fwrite(data, 1, tamanho, f) != tamanho || std::fflush(f) != 0) erro = errno ? errno : EIO;
  if (!erro && fsync(fileno(f)) != 0) erro = errno;
  if (std::fclose(f) != 0 && !erro) erro = errno ? errno : EIO;
  if (erro) {
    // A cut record must never be registered, nor left for a sender to find.
    std::printf("\n\nErro ao gravar arquivo %s: %s", path, std::strerror(erro));
    std::remove(path);
    return 0;
  }
  syncDir(CONS_DIR);
  return 1;
}

int ins_FTP_filename(const char *name, const char *dthr_create) {
  DbSession s(REGISTRO_LISTA);
  char stmt[256];
  std::snprintf(stmt, sizeof stmt,
                "insert into FTPfiles (name, dthr_create, dthr_send_ini, dthr_send_end) "
                "values('%s', '%s', ' ', ' ');",
                name, dthr_create);
  s.exec(stmt);
  return 1;
}

int marcaPassagens() { return marcaConsolidadas(myGlobalFiltro, true); }

int marcaInvalidas() {
  const int marcadas = marcaConsolidadas(myGlobalFiltro, false);
  std::printf("\n\nIntervalo sem passagens validas: %d passagens invalidas marcadas como "
              "consolidadas!",
              std::min(marcadas, passagensLidas));
  avisaTardias(marcadas);
  return marcadas;
}

int putAmostra() {
  char registro[RECORD_SIZE];
  const int tamanho = formataAmostra(registro, sizeof registro);

  // Interval start, always with zero seconds.
  char dthr[32], stem[32], nome[48], copia[64];
  std::snprintf(dthr, sizeof dthr, "20%02d-%02d-%02d %02d:%02d:00", g_year, g_month, g_day,
                g_hour, g_min);
  std::snprintf(stem, sizeof stem, "%02d%02d%02d%02d%02d00", g_year, g_month, g_day, g_hour,
                g_min);
  const bool imagens = work_w_imgfile && imgfile_created;
  std::snprintf(copia, sizeof copia, "sndpct_%s.txt", stem);
  std::snprintf(nome, sizeof nome, "%s.txt", stem);

  if (!nexistViduzevazcao(nome)) {
    // A publication cut between its registration and its marking left all of
    // the interval's passages unmarked, so the list this pass wrote holds the
    // whole interval: queue it now, or nothing ever sends its pictures.
    if (work_w_imgfile && imgfile_fresh) {
      switch (filaDaLista(copia)) {
      case Fila::SemRegistro:
        enfileiraLista(copia, dthr);
        break;
      case Fila::SemCopia:
        copiaLista(copia);
        break;
      case Fila::Completa:
        break;
      }
    }
    // What is left of the interval would otherwise block the backlog.
    const int marcadas = marcaConsolidadas(myGlobalFiltro, false);
    std::printf("\n\nAmostra %s ja registrada: %d passagens restantes do intervalo marcadas como "
                "consolidadas!",
                nome, marcadas);
    return AMOSTRA_EXISTENTE;
  }

  std::printf("\n\nPreparando para gravar arquivo %s", nome);
  if (!grava_cons(nome, registro, tamanho)) return AMOSTRA_FALHOU;
  std::printf("\n\nBytes a enviar - consolidacao:\n");
  std::fwrite(registro, 1, static_cast<size_t>(tamanho), stdout);

  {
    DbSession s(REGISTRO_AMOSTRA);
    char stmt[256];
    std::snprintf(stmt, sizeof stmt,
                  "insert into amostras (ARQUIVO, DATAHORA, ENVIADO) values ('%s', '%s', 0)", nome,
                  dthr);
    s.exec(stmt);
  }

  if (imagens && !imgfile_fresh) {
    // The list on disk belongs to an earlier interval.
    std::printf("\nLista de imagens nao criada para este intervalo: nenhuma imagem enviada!");
  } else if (imagens) {
    enfileiraLista(copia, dthr);
  }

  std::printf("\nPreparando para marcar passagens como consolidadas...");
  const int marcadas = marcaPassagens();
  std::printf("... pronto!");
  avisaTardias(marcadas);
  return AMOSTRA_PUBLICADA;
}
