// Reading: the facts of the report and the check, read with statements whose
// conditions an index can serve, so that their cost does not grow with the
// history: the backlog, the records, the picture lists, the lanes, the files.
#include "status/facts.h"

#include "clock/clock.h"
#include "status/board.h"
#include "status/dates.h"
#include "status/query.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

const char *const CONS_DIR = VKR_CONS_DIR;
const char *const FTP_DIR = VKR_FTP_DIR;
const size_t MAX_NOMES = 5; // names listed per problem; the count says the rest

// The file nome of directory dir, as the database names it. A name that
// leaves the directory (a "/", ".", "..") is no file of it and is not looked
// up, nor is a link followed: a root run must tell nothing of other files.
bool statNoDiretorio(const char *dir, const std::string &nome, struct stat *st) {
  if (nome.empty() || nome == "." || nome == ".." || nome.find('/') != std::string::npos)
    return false;
  return lstat((dir + nome).c_str(), st) == 0;
}

bool existe(const char *dir, const std::string &nome) {
  struct stat st;
  return statNoDiretorio(dir, nome, &st);
}

// False only when the directory is there but this user may not read it: what
// lies in it is then unknown, not missing.
bool legivel(const char *dir) {
  if (DIR *d = opendir(dir)) {
    closedir(d);
    return true;
  }
  return errno != EACCES;
}

void lePendencias(Fatos &f, int T) {
  consulta("select count(*), min(DATAHORA), max(DATAHORA) from passagens where consol=0",
           [&](MYSQL_ROW r) {
             f.pendentes = numeroDaColuna(r, 0);
             f.maisAntiga = textoDaColuna(r, 1);
             f.maisRecente = textoDaColuna(r, 2);
           });
  // The passages of ended intervals: those before the first interval that the
  // program's rule does not call ended, in the program's own bounds. Intervals
  // tile the day: that is the one holding the clock's second, or the next once
  // the rule says that one is over too.
  char limite[32] = "";
  const bool ladrilha = periodoSuportado(T);
  if (ladrilha) {
    char fim[TS_SIZE];
    limitesDoIntervalo(T, f.agora, limite, fim);
    if (intervaloEncerrado(fim, f.agora))
      std::snprintf(limite, sizeof limite, "%s", textoHora(horaDe(fim) + 1).c_str());
  } else {
    std::snprintf(limite, sizeof limite, "%s", f.agora);
  }
  char stmt[512];
  std::snprintf(stmt, sizeof stmt,
                "select count(distinct date_format(DATAHORA, '%%Y%%m%%d%%H'), minute(DATAHORA) "
                "div %d), min(DATAHORA) from passagens where consol=0 and DATAHORA<'%s'",
                ladrilha ? T : 60, limite);
  consulta(stmt, [&](MYSQL_ROW r) {
    f.intervalosVencidos = ladrilha ? numeroDaColuna(r, 0) : -1;
    f.antigaVencida = textoDaColuna(r, 1);
  });
  // How late publication is: since the end of the oldest ended interval that
  // still waits, so a healthy program reads its poll and pause, whatever the
  // period. Without intervals that tile the day, since the passage itself.
  f.atrasoS = 0;
  if (!f.antigaVencida.empty()) {
    time_t t = horaDe(f.antigaVencida);
    if (ladrilha && t >= 0) {
      char inicio[TS_SIZE], fim[TS_SIZE];
      limitesDoIntervalo(T, f.antigaVencida.c_str(), inicio, fim);
      t = horaDe(fim);
      if (t >= 0) ++t; // the end is the interval's last second
    }
    if (t >= 0) f.atrasoS = std::max<long long>(0, f.agoraT - t);
  }
  consulta("select count(*) from passagens where consol=0 and " PASSAGEM_INVALIDA,
           [&](MYSQL_ROW r) { f.invalidas = numeroDaColuna(r, 0); });
}

// How long a queued file has been waiting: since it was written (the record)
// or copied (the list), or, with the file gone, since its interval ended, the
// first moment it could have been queued.
long long idadeNaFila(const Fatos &f, int T, const char *dir, const std::string &nome,
                      const std::string &inicio) {
  struct stat st;
  if (statNoDiretorio(dir, nome, &st)) return std::max<long long>(0, f.agoraT - st.st_mtime);
  const time_t t = horaDe(inicio);
  if (t < 0) return 0;
  const int periodo = T > 0 ? T : 0;
  return std::max<long long>(0, f.agoraT - (t + periodo * 60));
}

void leRegistros(Fatos &f, int T) {
  consulta(
      "select ARQUIVO, DATAHORA, ENVIADO from amostras order by DATAHORA desc limit 5",
      [&](MYSQL_ROW r) {
        f.ultimos.push_back({textoDaColuna(r, 0), textoDaColuna(r, 1), (int)numeroDaColuna(r, 2)});
      });
  consulta("select max(DATAHORA) from amostras",
           [&](MYSQL_ROW r) { f.ultimoIntervalo = textoDaColuna(r, 0); });
  consulta("select ARQUIVO, DATAHORA from amostras where ENVIADO=0", [&](MYSQL_ROW r) {
    const long long idade = idadeNaFila(f, T, CONS_DIR, textoDaColuna(r, 0), textoDaColuna(r, 1));
    if (f.naoEnviados++ == 0 || idade > f.registroIdadeS) {
      f.registroIdadeS = idade;
      f.naoEnviadoAntigo = textoDaColuna(r, 1);
      f.naoEnviadoArquivo = textoDaColuna(r, 0);
    }
  });
}

void leListas(Fatos &f, int T) {
  // The FTP sender fills dthr_send_end once the copy has left; the program
  // queues it as a single blank. Compared as written, a blank and an empty
  // text are equal, and an index on the column serves both conditions.
  consulta("select name, dthr_create from FTPfiles where dthr_send_end is null or "
           "dthr_send_end = ''",
           [&](MYSQL_ROW r) {
             const std::string nome = textoDaColuna(r, 0);
             const long long idade = idadeNaFila(f, T, FTP_DIR, nome, textoDaColuna(r, 1));
             if (f.listasFila++ == 0 || idade > f.listaIdadeS) {
               f.listaIdadeS = idade;
               f.listaAntiga = textoDaColuna(r, 1);
               f.listaNome = nome;
             }
             if (f.ftpLegivel && !existe(FTP_DIR, nome)) {
               if (f.copiasFaltando.size() < MAX_NOMES) f.copiasFaltando.push_back(nome);
               ++f.copiasFaltandoN;
             }
           });
}

// The lanes' counts over the last hour and the silence window, and over 24 h
// only when asked: the monitoring runs need no more of the table. On a young
// table the server would rather scan it whole: the index is named to it.
void lePistas(Fatos &f, const Limites &lim, bool dia24h) {
  const std::string h1 = textoHora(f.agoraT - 3600);
  const std::string hs = textoHora(f.agoraT - 60LL * lim.silencioMin);
  const std::string h24 = textoHora(f.agoraT - 86400);
  const std::string desde = std::min(dia24h ? h24 : h1, std::min(h1, hs));
  char stmt[512];
  std::snprintf(stmt, sizeof stmt,
                "select NR_PISTA, sum(DATAHORA>='%s'), sum(DATAHORA>='%s'), "
                "sum(DATAHORA>='%s') from %s where consol in (0, 1) and DATAHORA>='%s' "
                "and DATAHORA<='%s' group by NR_PISTA",
                h1.c_str(), hs.c_str(), h24.c_str(), passagensComIndice(f.placa.indice).c_str(),
                desde.c_str(), f.agora);
  f.leu24h = dia24h;
  consulta(stmt, [&](MYSQL_ROW r) {
    const long long pista = numeroDaColuna(r, 0);
    if (pista < 1 || pista > MAX_PISTAS) return;
    f.pista1h[pista - 1] = numeroDaColuna(r, 1);
    f.pistaSilencio[pista - 1] = numeroDaColuna(r, 2);
    f.pista24h[pista - 1] = numeroDaColuna(r, 3);
  });
}

void leArquivos(Fatos &f) {
  if (!f.consLegivel) return;
  f.arquivosLidos = true;
  std::set<std::string> registrados;
  consulta("select ARQUIVO, ENVIADO from amostras", [&](MYSQL_ROW r) {
    const std::string nome = textoDaColuna(r, 0);
    registrados.insert(nome);
    if (!existe(CONS_DIR, nome)) {
      if (f.semArquivoNomes.size() < MAX_NOMES) f.semArquivoNomes.push_back(nome);
      ++f.semArquivo;
      if (numeroDaColuna(r, 1) == 0) ++f.semArquivoNaoEnviados;
    }
  });
  if (DIR *d = opendir(CONS_DIR)) {
    std::vector<std::string> soltos;
    while (struct dirent *e = readdir(d))
      if (nomeDeRegistro(e->d_name) && !registrados.count(e->d_name)) soltos.push_back(e->d_name);
    closedir(d);
    std::sort(soltos.begin(), soltos.end());
    f.semLinha = static_cast<long long>(soltos.size());
    for (size_t i = 0; i < soltos.size() && i < MAX_NOMES; ++i)
      f.semLinhaNomes.push_back(soltos[i]);
  }
}

void leDisco(Fatos &f) {
  struct statvfs sv;
  if (statvfs(CONS_DIR, &sv) != 0 || sv.f_blocks == 0) {
    f.discoErro = std::string(CONS_DIR) + ": " + std::strerror(errno ? errno : EIO);
    return;
  }
  f.discoLido = true;
  f.discoLivrePct = 100.0 * static_cast<double>(sv.f_bavail) / static_cast<double>(sv.f_blocks);
}

} // namespace

bool nomeDeRegistro(const char *n) {
  if (std::strlen(n) != 16 || std::strcmp(n + 12, ".txt") != 0) return false;
  for (int i = 0; i < 12; ++i)
    if (n[i] < '0' || n[i] > '9') return false;
  return true;
}

void leFatos(Fatos &f, const Configuracao &c, const Limites &lim, const Leitura &o) {
  getRelOlimex(f.agora);
  f.agoraT = horaDe(f.agora);
  f.consLegivel = legivel(CONS_DIR);
  f.ftpLegivel = legivel(FTP_DIR);
  f.placa.indice = indiceConsolDatahora();
  lePendencias(f, c.T);
  leRegistros(f, c.T);
  leListas(f, c.T);
  lePistas(f, lim, o.dia24h);
  if (o.arquivos) leArquivos(f);
  leDisco(f);
  leSaude(f, c, lim, o);
}
