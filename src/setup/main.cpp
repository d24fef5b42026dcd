// The database's set-up, run as root by the package: the schema where it is
// missing, the counter's logins through the socket with least privilege, and
// the indexes the programs read through. It never changes a column, a row, an
// existing index or an existing login's authentication.
#include "db/db.h"
#include "status/query.h"

#include <pwd.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The schema file, compiled in: the set-up needs no file at run time.
const char *const ESQUEMA =
#include "setup_schema.inc"
    ;

// Exit statuses: the maintainer script tells "no server yet" from a failure.
const int SAIDA_FALHA = 1;
const int SAIDA_USO = 2;
const int SAIDA_SEM_SERVIDOR = 75; // EX_TEMPFAIL

const DbOp PASSO = {nullptr, nullptr, false};

// An account name the logins' statements can quote as they are.
bool nomeAceito(const std::string &nome) {
  if (nome.empty() || nome.size() > 80 || nome[0] == '-' || nome[0] == '.') return false;
  for (char c : nome)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '-' || c == '.'))
      return false;
  return true;
}

void executa(const std::string &stmt, const char *banco = "VKR") {
  DbSession s(PASSO, banco);
  s.exec(stmt.c_str());
}

std::vector<std::string> tabelasDoVkr() {
  std::vector<std::string> t;
  consulta("select table_name from information_schema.tables where table_schema = 'VKR' "
           "order by table_name",
           [&](MYSQL_ROW r) { t.push_back(textoDaColuna(r, 0)); });
  return t;
}

// The schema's statements, each ended by ";" at the end of a line, sent in
// order on one connection (its USE holds for the rest). CREATE ... IF NOT EXISTS
// leaves what exists as it is.
void esquema() {
  DbSession s(PASSO, nullptr);
  const std::vector<std::string> antes = [&] {
    std::vector<std::string> t;
    s.fetchRows("select table_name from information_schema.tables where table_schema = 'VKR'",
                1000, [&](int, MYSQL_ROW r) { t.push_back(textoDaColuna(r, 0)); });
    return t;
  }();
  std::string texto = ESQUEMA;
  size_t inicio = 0;
  for (size_t fim; (fim = texto.find(";\n", inicio)) != std::string::npos; inicio = fim + 2)
    s.exec(texto.substr(inicio, fim - inicio).c_str());
  size_t criadas = 0;
  for (const std::string &t : tabelasDoVkr())
    if (std::find(antes.begin(), antes.end(), t) == antes.end()) ++criadas;
  if (criadas)
    std::printf("Esquema: %zu tabela(s) criada(s) no banco VKR\n", criadas);
  else
    std::printf("Esquema: banco VKR completo, nada criado\n");
}

bool loginExiste(const std::string &conta) {
  long long n = 0;
  consulta(("select count(*) from mysql.global_priv where User = '" + conta +
            "' and Host = 'localhost'")
               .c_str(),
           [&](MYSQL_ROW r) { n = numeroDaColuna(r, 0); });
  return n > 0;
}

// A login through the socket, with no password, made only where missing; the
// grants add what the counter needs to what the login may already have.
void login(const std::string &conta, const std::vector<std::string> &grants, const char *papel) {
  const std::string quem = "'" + conta + "'@'localhost'";
  const bool existia = loginExiste(conta);
  if (!existia) executa("CREATE USER " + quem + " IDENTIFIED VIA unix_socket");
  for (const std::string &g : grants) executa("GRANT " + g + " TO " + quem);
  std::printf("Login %s@localhost (%s): %s\n", conta.c_str(), papel,
              existia ? "ja existia, privilegios conferidos" : "criado, pelo socket");
}

struct Indice {
  const char *tabela, *nome;
  std::vector<const char *> colunas;
};

std::string colunasEmTexto(const Indice &i) {
  std::string t;
  for (const char *c : i.colunas) t += std::string(t.empty() ? "" : ", ") + c;
  return t;
}

std::string motor(const char *tabela) {
  std::string m;
  consulta((std::string("select engine from information_schema.tables where table_schema = 'VKR' "
                        "and table_name = '") +
            tabela + "'")
               .c_str(),
           [&](MYSQL_ROW r) { m = textoDaColuna(r, 0); });
  return m;
}

// The indexes that the programs' reads need, judged by their first columns
// as the status tool judges them, so that an index the detectors' software
// made under another name is not made twice.
int indices() {
  static const Indice INDICES[] = {
      {"passagens", "consol_datahora", {"consol", "DATAHORA"}},
      {"amostras", "arquivo", {"ARQUIVO"}},
      {"amostras", "datahora", {"DATAHORA"}},
      {"amostras", "enviado", {"ENVIADO"}},
      {"FTPfiles", "send_end", {"dthr_send_end"}},
  };
  int pendentes = 0;
  for (const Indice &i : INDICES) {
    const std::string existente = indiceDasColunas(i.tabela, i.colunas);
    if (!existente.empty()) {
      std::printf("Indice de VKR.%s (%s): ja existe (%s)\n", i.tabela, colunasEmTexto(i).c_str(),
                  existente.c_str());
      continue;
    }
    const std::string criar = std::string("CREATE INDEX ") + i.nome + " ON VKR." + i.tabela + " (" +
                              colunasEmTexto(i) + ")";
    if (strcasecmp(motor(i.tabela).c_str(), "InnoDB") != 0) {
      // Any other engine locks the table for the whole build: the detectors'
      // inserts would wait for minutes. Left for a quiet hour.
      std::printf("Indice de VKR.%s (%s): falta; a tabela nao e InnoDB e o indice a bloquearia "
                  "enquanto e construido. Numa hora calma, como root:\n"
                  "    mariadb -e \"%s\"\n",
                  i.tabela, colunasEmTexto(i).c_str(), criar.c_str());
      ++pendentes;
      continue;
    }
    std::printf("Indice de VKR.%s (%s): construindo %s sem bloquear as insercoes "
                "(com anos de passagens, leva minutos)...\n",
                i.tabela, colunasEmTexto(i).c_str(), i.nome);
    std::fflush(stdout);
    executa(std::string("ALTER TABLE VKR.") + i.tabela + " ADD INDEX " + i.nome + " (" +
            colunasEmTexto(i) + "), ALGORITHM=INPLACE, LOCK=NONE");
    std::printf("Indice %s de VKR.%s pronto\n", i.nome, i.tabela);
  }
  return pendentes;
}

void uso(FILE *f) {
  std::fprintf(f,
               "Uso: viduzevazVKR-setup [--reader CONTA]...\n"
               "Prepara o banco VKR do contador, como root: o esquema onde falta, os logins pelo\n"
               "socket (o do servico, " VKR_USER ", e os leitores da ferramenta de estado,\n"
               VKR_STATUS_USER " e cada CONTA) e os indices. Nao muda coluna, linha, indice\n"
               "ou login existente.\n"
               "  --reader CONTA  da a CONTA do sistema (por exemplo nagios) um login so de\n"
               "                  leitura (SELECT em VKR.*); repetivel\n"
               "  --help          este texto\n"
               "Saida: 0 feito, 1 falha, 2 uso, 75 servidor fora do ar.\n");
}

} // namespace

int main(int argc, char **argv) {
  std::vector<std::string> leitores = {VKR_STATUS_USER};
  for (int a = 1; a < argc; ++a) {
    if (!std::strcmp(argv[a], "--help")) {
      uso(stdout);
      return 0;
    }
    if (!std::strcmp(argv[a], "--reader") && a + 1 < argc) {
      const std::string conta = argv[++a];
      if (!nomeAceito(conta) || !getpwnam(conta.c_str())) {
        std::fprintf(stderr, "viduzevazVKR-setup: conta do sistema inexistente: %s\n",
                     conta.c_str());
        return SAIDA_USO;
      }
      leitores.push_back(conta);
      continue;
    }
    uso(stderr);
    return SAIDA_USO;
  }

  // A server that is down or not there yet is not a failure of the set-up:
  // the package finishes it when the server starts.
  unsigned err = 0;
  char mensagem[512];
  if (MYSQL *h = dbConnect(nullptr, &err, mensagem, sizeof mensagem)) {
    mysql_close(h);
  } else {
    std::fprintf(stderr, "viduzevazVKR-setup: %s\n", mensagem);
    return err >= 2000 ? SAIDA_SEM_SERVIDOR : SAIDA_FALHA;
  }
  setvbuf(stdout, nullptr, _IOLBF, 0);
  // A refused statement, a full disk or an interrupted build ends the set-up
  // after the server's message; what was done stays done.
  setDbFailureHook(
      [](const char *, void *) {
        std::fprintf(stderr, "viduzevazVKR-setup: set-up interrompido; repita com "
                             "dpkg-reconfigure viduzevazvkr\n");
      },
      nullptr);

  esquema();
  login(VKR_USER,
        {"SELECT ON VKR.*", "INSERT ON VKR.amostras", "INSERT ON VKR.FTPfiles",
         "UPDATE, DELETE ON VKR.passagens"},
        "o servico");
  for (const std::string &l : leitores) login(l, {"SELECT ON VKR.*"}, "leitura");
  const int pendentes = indices();
  std::printf("Banco VKR preparado%s\n",
              pendentes ? "; falta(m) indice(s): veja os comandos acima" : "");
  return 0;
}
