// Mode --audit: its pipeline. One day's records read, each interval recounted
// from its consolidated passages by the program's own counting and
// formatting, compared byte for byte with the record file.
#include "status/audit.h"

#include "clock/clock.h"
#include "cycle/text.h"
#include "engine/engine.h"
#include "record/record.h"
#include "status/config_value.h"
#include "status/dates.h"
#include "status/facts.h"
#include "status/modes.h"
#include "status/query.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Recontagem {
  std::string registro;
  int contadas = 0; // valid passages counted
  bool comRegistro = false;
};

// The record as the program builds it from the counts now in its state and
// the interval start its bounds set (getTimeOldCons): the program's own
// functions keep both, and no call of the tool writes them.
std::string registroAtual() {
  char r[RECORD_SIZE];
  const int n = formataAmostra(r, sizeof r);
  return std::string(r, static_cast<size_t>(n));
}

// The separators of the record's fields (record.h).
std::string separadores() {
  std::string v = FIM_REGISTRO;
  for (const CampoRegistro &c : CABECALHO_REGISTRO) v += c.formato[0];
  for (const CampoRegistro &c : PISTA_REGISTRO) v += c.formato[0];
  return v;
}

// The numbers of a record in order, without its separators.
std::vector<std::string> campos(const std::string &r) {
  const std::string sep = separadores();
  std::vector<std::string> v;
  std::string atual;
  bool dentro = false;
  for (char c : r) {
    if (sep.find(c) != std::string::npos) {
      if (dentro) v.push_back(atual);
      atual.clear();
      dentro = true;
    } else {
      atual += c;
    }
  }
  // The final separator closes the record: nothing follows it.
  if (dentro && !atual.empty()) v.push_back(atual);
  return v;
}

std::string nomeDoCampo(size_t i) {
  if (i < CAMPOS_CABECALHO) return std::string("cabecalho ") + CABECALHO_REGISTRO[i].nome;
  const size_t k = (i - CAMPOS_CABECALHO) % CAMPOS_PISTA;
  return "pista " + std::to_string((i - CAMPOS_CABECALHO) / CAMPOS_PISTA + 1) + " " +
         PISTA_REGISTRO[k].nome;
}

// Which fields differ, with both values; the file's first, escaped: its bytes
// are another account's.
std::string diferencas(const std::string &arquivo, const std::string &recontado) {
  const std::vector<std::string> a = campos(arquivo), b = campos(recontado);
  if (a.size() != b.size())
    return "estrutura diferente: " + std::to_string(a.size()) + " campos no arquivo, " +
           std::to_string(b.size()) + " na recontagem";
  std::string s;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (++n <= 4)
      s += (n > 1 ? "; " : "") + nomeDoCampo(i) + ": arquivo " + textoSeguro(a[i]) + ", recontagem " + b[i];
  }
  if (n > 4) s += "; e mais " + std::to_string(n - 4) + " campos";
  if (n == 0)
    s = "mesmos numeros com outros bytes (" + std::to_string(arquivo.size()) +
        " bytes no arquivo, " + std::to_string(recontado.size()) + " na recontagem)";
  return s;
}

enum Lido { LIDO, AUSENTE, NAO_LIDO };

// A file the audit may read: a regular file of one name, no longer than a
// record. Anything else is named, never read: a FIFO would hang the run, a
// device or a link would show another file's bytes to whoever runs it.
bool arquivoComum(const struct stat &st, std::string *motivo) {
  if (!S_ISREG(st.st_mode))
    *motivo = "nao e um arquivo comum";
  else if (st.st_nlink != 1)
    *motivo = "nao e um arquivo comum: tem " + std::to_string(st.st_nlink) + " nomes";
  else if (st.st_size > RECORD_SIZE)
    *motivo = "maior que um registro: " + std::to_string(st.st_size) + " bytes";
  else
    return true;
  return false;
}

// Reads the record nome of the consolidation directory (its descriptor dir,
// or -1 and the reason erroDir) into *conteudo; otherwise *motivo says why,
// when it is not just missing.
Lido leRegistro(int dir, int erroDir, const std::string &nome, std::string *conteudo,
                std::string *motivo) {
  if (!nomeDeRegistro(nome.c_str())) {
    *motivo = "nome que o programa nao da a um registro, arquivo nao aberto";
    return NAO_LIDO;
  }
  struct stat st;
  int fd = -1, erro = erroDir;
  if (dir >= 0) {
    if (fstatat(dir, nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      erro = errno;
    } else {
      if (!arquivoComum(st, motivo)) return NAO_LIDO;
      fd = openat(dir, nome.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      erro = errno;
    }
  }
  if (fd < 0) {
    if (erro == ENOENT) return AUSENTE;
    // A link put in place since it was looked at.
    *motivo = erro == ELOOP ? "nao e um arquivo comum" : std::strerror(erro);
    return NAO_LIDO;
  }
  // What was opened may not be what was looked at: looked at again.
  bool ok = fstat(fd, &st) == 0;
  if (!ok) *motivo = std::strerror(errno);
  ok = ok && arquivoComum(st, motivo);
  char buf[RECORD_SIZE + 1];
  size_t n = 0;
  while (ok && n < sizeof buf) {
    const ssize_t k = read(fd, buf + n, sizeof buf - n);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) *motivo = std::strerror(errno);
    if (k <= 0) {
      ok = k == 0;
      break;
    }
    n += static_cast<size_t>(k);
  }
  close(fd);
  if (ok && n > RECORD_SIZE) {
    *motivo = "maior que um registro";
    ok = false;
  }
  if (!ok) return NAO_LIDO;
  conteudo->assign(buf, n);
  return LIDO;
}

} // namespace

int auditoria(const char *dia) {
  if (!diaValido(dia)) {
    std::printf("Auditoria impossivel: data invalida '%s' (use AAAA-MM-DD)\n", dia);
    return STATUS_IMPOSSIVEL;
  }
  Configuracao c;
  configuracaoDoPrograma(&c);
  const std::string recusa = recusaDaConfiguracao(c);
  if (!recusa.empty()) {
    std::printf("Auditoria impossivel: configuracao: %s\n", recusa.c_str());
    return STATUS_IMPOSSIVEL;
  }

  char stmt[512];
  std::snprintf(stmt, sizeof stmt,
                "select ARQUIVO, DATAHORA from amostras where DATAHORA>='%s 00:00:00' and "
                "DATAHORA<='%s 23:59:59' order by DATAHORA",
                dia, dia);
  std::vector<Registro> registros;
  consulta(stmt, [&](MYSQL_ROW r) {
    registros.push_back({textoDaColuna(r, 0), textoDaColuna(r, 1), 0});
  });

  // The whole day in one streamed statement, in time order (the index gives
  // it), counted interval by interval.
  std::map<std::string, Recontagem> intervalos;
  SomaPista somas[MAX_PISTAS];
  char inicio[TS_SIZE] = "", fim[TS_SIZE] = "";
  Recontagem *atual = nullptr;
  auto fecha = [&]() {
    if (!atual) return;
    atual->contadas = mediasPistas(somas);
    atual->registro = registroAtual();
  };
  std::snprintf(stmt, sizeof stmt,
                "select NR_PISTA, TVEL, NR_EIXOS, TOCUP, DATAHORA from passagens where consol=1 "
                "and DATAHORA>='%s 00:00:00' and DATAHORA<='%s 23:59:59' order by DATAHORA",
                dia, dia);
  const ParametrosContagem k = contagemDe(c);
  consulta(stmt, [&](MYSQL_ROW r) {
    const char *quando = r[4] ? r[4] : "";
    if (!atual || std::strcmp(quando, fim) > 0) {
      fecha();
      getTimeOldCons(c.T, quando, inicio, fim);
      zeraContagem(somas);
      atual = &intervalos[inicio];
    }
    PassagemContada p;
    contaPassagem(k, r[0], r[1], r[2], r[3], somas, &p);
  });
  fecha();

  std::printf("Auditoria de %s: %zu registros em amostras; recontagem com a configuracao atual "
              "(periodo %d min, %d pistas)\n\n",
              dia, registros.size(), c.T, c.pistas);
  int identicos = 0, diferem = 0, ausentes = 0, naoLidos = 0, semRegistro = 0;
  // Every record is opened from here, by its name alone.
  const int dir = open(VKR_CONS_DIR, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int erroDir = dir < 0 ? errno : 0;
  for (const Registro &reg : registros) {
    auto it = intervalos.find(reg.datahora);
    std::string recontado;
    if (it != intervalos.end()) {
      it->second.comRegistro = true;
      recontado = it->second.registro;
    } else {
      // No consolidated passage left in the interval: the record of zero counts.
      char fimZero[TS_SIZE];
      getTimeOldCons(c.T, reg.datahora.c_str(), inicio, fimZero);
      zeraContagem(somas);
      mediasPistas(somas);
      recontado = registroAtual();
    }
    std::string conteudo, motivo;
    std::printf("%s %s: ", reg.datahora.c_str(), textoSeguro(reg.arquivo).c_str());
    const Lido lido = leRegistro(dir, erroDir, reg.arquivo, &conteudo, &motivo);
    if (lido == AUSENTE) {
      std::printf("AUSENTE: arquivo %s%s nao encontrado\n", VKR_CONS_DIR, reg.arquivo.c_str());
      ++ausentes;
    } else if (lido == NAO_LIDO) {
      std::printf("NAO LIDO: %s\n", motivo.c_str());
      ++naoLidos;
    } else if (conteudo == recontado) {
      std::printf("identico\n");
      ++identicos;
    } else {
      std::printf("DIFERE: %s\n", diferencas(conteudo, recontado).c_str());
      ++diferem;
    }
  }

  bool titulo = false;
  for (const auto &i : intervalos) {
    // An interval of invalid passages only is marked without a record, rightly.
    if (i.second.comRegistro || i.second.contadas == 0) continue;
    if (!titulo) std::printf("\nIntervalos com passagens consolidadas sem registro:\n");
    titulo = true;
    std::printf("%s: SEM REGISTRO: %d passagens contadas, nenhuma linha em amostras\n",
                i.first.c_str(), i.second.contadas);
    ++semRegistro;
  }

  if (dir >= 0) close(dir);

  const std::string recusados = naoLidos ? ", " + std::to_string(naoLidos) + " nao lidos" : "";
  std::printf("\nResumo: %zu registros: %d identicos, %d diferem, %d sem arquivo%s; %d intervalos "
              "com passagens sem registro\n",
              registros.size(), identicos, diferem, ausentes, recusados.c_str(), semRegistro);
  std::printf("Lembrete: uma configuracao alterada desde a publicacao (pistas, distancias, "
              "categorias, fatores, periodo, identificador) tambem explica diferencas.\n");
  return (diferem || ausentes || naoLidos || semRegistro) ? 1 : 0;
}
