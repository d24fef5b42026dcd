// Publication of a counted interval, in the order the outside senders rely on:
// record file, amostras row, FTPfiles row, list copy, marking of the passages.
#include "clock/clock.h"
#include "cycle/config.h"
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
#include <sys/stat.h>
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

// Copies the picture list into the transfer directory under its copy name, by
// the program itself: a failed step is named, and the copy is seen whole or
// not at all. 0 after a failed step (the list then waits for a later pass).
int copiaLista(const char *copia) {
  std::printf("\nGravando arquivo para envio das imagens...");
  FILE *lista = std::fopen(LISTA_IMAGENS, "rb");
  if (!lista) {
    std::printf("Erro!!!\nImpossivel continuar sem arquivo com lista das imagens! Adeus!!! \n");
    std::printf("%s", CONTATO);
    return 1;
  }
  std::printf("pronto!!!\nTransferindo arquivo para envio das imagens...");
  ArquivoNovo novo;
  bool ok = abreNovo(novo, FTP_DIR, copia) != 0;
  char buf[8192];
  size_t n;
  while (ok && (n = std::fread(buf, 1, sizeof buf, lista)) > 0) ok = gravaNovo(novo, buf, n) != 0;
  const int erroLeitura = std::ferror(lista) ? (errno ? errno : EIO) : 0;
  std::fclose(lista);
  if (ok && erroLeitura) {
    descartaNovo(novo);
    std::printf("Erro!!! Impossivel ler %s: %s! Passagens mantidas para nova tentativa!",
                LISTA_IMAGENS, std::strerror(erroLeitura));
    return 0;
  }
  if (ok) ok = concluiNovo(novo) != 0;
  if (!ok) {
    char onde[2 * sizeof novo.temp + 8];
    if (novo.etapa == ETAPA_RENOMEAR)
      std::snprintf(onde, sizeof onde, "%s para %s", novo.temp, novo.final_);
    else
      std::snprintf(onde, sizeof onde, "%s", novo.etapa == ETAPA_DIRETORIO ? FTP_DIR : novo.temp);
    std::printf("Erro!!! Impossivel %s %s: %s! Passagens mantidas para nova tentativa!",
                novo.etapa, onde, std::strerror(novo.erro));
    return 0;
  }
  std::printf("pronto!!!");
  return 1;
}

// Queues the picture list for the FTP sender: its FTPfiles row, then its copy.
// 0 when the copy failed.
int enfileiraLista(const char *copia, const char *dthr) {
  std::printf("\nGravando registro para envio de imagens...");
  ins_FTP_filename(copia, dthr);
  std::printf("pronto!!");
  return copiaLista(copia);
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
  // Only a file can be sent: anything else under the copy's name is no copy.
  struct stat st;
  if (pendente && (stat(caminho, &st) != 0 || !S_ISREG(st.st_mode))) return Fila::SemCopia;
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

// Verbs of the console's failure line: "Impossivel <etapa> <arquivo>: <motivo>".
const char *const ETAPA_CRIAR = "criar";
const char *const ETAPA_GRAVAR = "gravar";
const char *const ETAPA_SINCRONIZAR = "sincronizar";
const char *const ETAPA_FECHAR = "fechar";
const char *const ETAPA_RENOMEAR = "renomear";
const char *const ETAPA_DIRETORIO = "sincronizar o diretorio";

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

int abreNovo(ArquivoNovo &a, const char *dir, const char *name, bool unico) {
  a.fd = -1;
  a.etapa = nullptr;
  a.erro = 0;
  const int t = std::snprintf(a.temp, sizeof a.temp, unico ? "%s.%s.XXXXXX.tmp" : "%s.%s.tmp",
                              dir, name);
  const int f = std::snprintf(a.final_, sizeof a.final_, "%s%s", dir, name);
  std::snprintf(a.dir, sizeof a.dir, "%s", dir);
  if (t < 0 || t >= static_cast<int>(sizeof a.temp) || f < 0 ||
      f >= static_cast<int>(sizeof a.final_)) {
    a.etapa = ETAPA_CRIAR;
    a.erro = ENAMETOOLONG;
    return 0;
  }
  if (unico) {
    a.fd = mkstemps(a.temp, 4);
    // Private as mkstemps makes it, a reader running as another user could not read it.
    if (a.fd >= 0 && fchmod(a.fd, 0644) != 0) {
      a.etapa = ETAPA_CRIAR;
      a.erro = errno;
      descartaNovo(a);
      return 0;
    }
  } else {
    // A temporary file left by a run that was cut is replaced, never followed.
    unlink(a.temp);
    a.fd = open(a.temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  }
  if (a.fd < 0) {
    a.etapa = ETAPA_CRIAR;
    a.erro = errno;
    return 0;
  }
  return 1;
}

int gravaNovo(ArquivoNovo &a, const void *data, size_t size) {
  const char *p = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t n = write(a.fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A short write is a full disk: the next write says so.
      a.etapa = ETAPA_GRAVAR;
      a.erro = n < 0 ? errno : ENOSPC;
      descartaNovo(a);
      return 0;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 1;
}

int concluiNovo(ArquivoNovo &a) {
  if (fsync(a.fd) != 0) {
    a.etapa = ETAPA_SINCRONIZAR;
    a.erro = errno;
    descartaNovo(a);
    return 0;
  }
  const int fd = a.fd;
  a.fd = -1;
  if (close(fd) != 0) {
    a.etapa = ETAPA_FECHAR;
    a.erro = errno;
    unlink(a.temp);
    return 0;
  }
  if (rename(a.temp, a.final_) != 0) {
    a.etapa = ETAPA_RENOMEAR;
    a.erro = errno;
    unlink(a.temp);
    return 0;
  }
  // The new directory entry must survive a power loss as well.
  const int d = open(a.dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0 || fsync(d) != 0) {
    a.etapa = ETAPA_DIRETORIO;
    a.erro = errno;
    if (d >= 0) close(d);
    return 0;
  }
  close(d);
  return 1;
}

void descartaNovo(ArquivoNovo &a) {
  if (a.fd >= 0) close(a.fd);
  a.fd = -1;
  unlink(a.temp);
}

int grava_cons(const char *name, const char *data, int count) {
  ArquivoNovo novo;
  // A record file that cannot be created is refused without a message.
  if (!abreNovo(novo, CONS_DIR, name)) return 0;
  const size_t tamanho = count > 0 ? static_cast<size_t>(count) : 0;
  if (gravaNovo(novo, data, tamanho) && concluiNovo(novo)) return 1;
  // A cut record must never be registered, nor left for a sender to find.
  std::printf("\n\nErro ao gravar arquivo %s%s: %s", CONS_DIR, name, std::strerror(novo.erro));
  return 0;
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
  const bool imagens = camerasPresentes(work_w_imgfile) && imgfile_created;
  std::snprintf(copia, sizeof copia, "sndpct_%s.txt", stem);
  std::snprintf(nome, sizeof nome, "%s.txt", stem);

  if (!nexistViduzevazcao(nome)) {
    // A publication cut between its registration and its marking left all of
    // the interval's passages unmarked, so the list this pass wrote holds the
    // whole interval: queue it now, or nothing ever sends its pictures.
    if (camerasPresentes(work_w_imgfile) && imgfile_fresh) {
      int copiada = 1;
      switch (filaDaLista(copia)) {
      case Fila::SemRegistro:
        copiada = enfileiraLista(copia, dthr);
        break;
      case Fila::SemCopia:
        copiada = copiaLista(copia);
        break;
      case Fila::Completa:
        break;
      }
      // Marked, the interval would never be visited again to send its pictures.
      if (!copiada) return AMOSTRA_FALHOU;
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
  } else if (imagens && !enfileiraLista(copia, dthr)) {
    // Unmarked, the interval is visited again, found registered, and copied then.
    return AMOSTRA_FALHOU;
  }

  std::printf("\nPreparando para marcar passagens como consolidadas...");
  const int marcadas = marcaPassagens();
  std::printf("... pronto!");
  avisaTardias(marcadas);
  return AMOSTRA_PUBLICADA;
}
