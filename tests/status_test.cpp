// The status tool against the private server: the report's figures, each state
// of the check, and the audit of records that the real program published.
#include "program.h"
#include "record/record.h"
#include "record_text.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <atomic>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Runs the status tool end to end against the test database server and compares what it prints or
// writes with exact expected text. Each test seeds passages, amostras and FTPfiles rows and files,
// then runs the tool at a fixed board time in one of its modes: the report, the one-line check
// with its exit status and perfdata, the audit of published records, the day's traffic as text,
// CSV or SVG, and the Prometheus metrics. StatusTest and the fixtures derived from it call
// freshDirs and load a default Config before each test. AuditTest and TrafficTest also run the
// real program, so that genuine records exist to compare against. The helpers in the anonymous
// namespaces insert passages in bulk, set file times and snapshot every table and file, so that a
// read-only mode can be shown to have changed nothing.
VKR_USES_DATABASE();

namespace {

// The board clock for most runs; the lags and ages below are worked from it. For example, an
// interval from 08:00 to 08:15 is 2 h 05 min late at this time.
const char *const NOW = "2025-03-14 10:20:00";

// n passages on one lane, every step seconds from first on; 108 km/h, 4.5 m.
void passagens(int pista, int n, const std::string &first, int step, int consol) {
  // With no rows, the statement would end in "values " with nothing after it, and the server would
  // reject it.
  if (n == 0) return;
  std::ostringstream q;
  // All n rows go in one insert, so a call costs one statement whatever n is. Only the lane, the
  // times and consol vary between calls; the other fields are the same in every row.
  q << "insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, consol) values ";
  // Each stamp is first + i·step seconds, with i widened to time_t before the product so the
  // multiplication is not done in int. For example, first 09:30:00, step 60 and n 3 give 09:30:00,
  // 09:31:00 and 09:32:00.
  for (int i = 0; i < n; ++i)
    q << (i ? ", " : "") << "(" << pista << ", 100, 2, 150, 'p.jpg', '"
      << utcStamp(utcSeconds(first) + static_cast<time_t>(i) * step) << "', " << consol << ")";
  sql(q.str());
}

// The names in a directory, hidden ones left out, in order.
std::set<std::string> names(const std::string &dir) {
  // A set keeps the names sorted and unique, so two listings compare byte for byte whatever order
  // readdir returns them in.
  std::set<std::string> v;
  // A missing or unopenable directory yields an empty set, not a failure.
  if (DIR *d = opendir(dir.c_str())) {
    while (struct dirent *e = readdir(d))
      if (e->d_name[0] != '.') v.insert(e->d_name);
    closedir(d);
  }
  return v;
}

// Gives one "name=contents" line per visible file, in name order. dir must end with a slash,
// because the name is appended to it directly.
std::string listing(const std::string &dir) {
  std::string s;
  for (const std::string &n : names(dir)) s += n + "=" + readFile(dir + n) + "\n";
  return s;
}

// Every row and every file the tool could touch.
std::string everything() {
  std::string s;
  // The server's extended checksum reads every row of each listed table. Each result row is the
  // table's name and its checksum, so any insert, update or delete in these tables changes the
  // string.
  for (const auto &r : sqlRows("checksum table passagens, amostras, FTPfiles, configs, rede, "
                               "tempos, faixas, categorias, IPcam extended"))
    s += r[0] + "=" + r[1] + "\n";
  // Adds the listings of both directories with their contents. Two equal snapshots, one before and
  // one after a run, show that the tool changed no row and no file.
  return s + listing(VKR_CONS_DIR) + listing(VKR_FTP_DIR);
}

void touch(const std::string &path, const std::string &content = "x") {
  // Creates or truncates the file and writes content. A fatal assertion inside a void helper
  // returns only from the helper, so the calling test goes on after a failure here.
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f) << path;
  std::fputs(content.c_str(), f);
  std::fclose(f);
}

// A file last written at a board time.
void writtenAt(const std::string &path, const char *stamp) {
  touch(path);
  // The stamp is turned into seconds as utcSeconds gives them. The tests then treat that moment as
  // when the file was written.
  const time_t t = utcSeconds(stamp);
  // Two timevals, access time first and modification time second, both set to the same whole
  // second as utimes expects.
  struct timeval tv[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimes(path.c_str(), tv), 0) << path;
}

struct StatusTest : ::testing::Test {
  // Every test starts from freshDirs and the default Config, so a case that edits the
  // configuration or plants files cannot leak into the next test.
  void SetUp() override {
    freshDirs();
    loadConfig(Config{});
  }
};

} // namespace

TEST_F(StatusTest, ReportFiguresOnAKnownScenarioAndNothingChanged) {
  Config c;
  // Three lanes with cameras present, camera 2 inactive; this gives the report line "1 ativa 2 nao
  // ativa 3 ativa".
  c.pistas = 3;
  c.campres = 1;
  c.cameras = {1, 0, 1};
  loadConfig(c);
  // A zero distance on lane 3 is what raises the DISTANCIA warning line.
  sql("update faixas set DISTANCIA=0 where id=3");
  // Backlog: two ended intervals and one still running, plus a purge candidate.
  passagens(1, 2, "2025-03-14 08:01:00", 60, 0);
  passagens(2, 1, "2025-03-14 09:31:00", 60, 0);
  passagens(1, 1, "2025-03-14 10:16:00", 60, 0);
  addPassagem(9, 100, 2, 150, "", "2025-03-14 10:16:00");
  // Consolidated traffic: lane 1 within the last hour, lane 2 earlier today.
  passagens(1, 5, "2025-03-14 09:30:00", 60, 1);
  passagens(2, 4, "2025-03-13 12:00:00", 60, 1);
  // The 07:00 record is unsent and the 07:15 one is sent. Of the two lists, only the 07:00 one is
  // still queued: its send times are blank and no copy of it is written, so it shows as "sem
  // copia".
  sql("insert into amostras (ARQUIVO, DATAHORA, ENVIADO) values"
      " ('250314070000.txt', '2025-03-14 07:00:00', 0), ('250314071500.txt', '2025-03-14 07:15:00', 1);"
      "insert into FTPfiles (name, dthr_create, dthr_send_ini, dthr_send_end) values"
      " ('sndpct_250314070000.txt', '2025-03-14 07:00:00', ' ', ' '),"
      " ('sndpct_250314071500.txt', '2025-03-14 07:15:00', '2025-03-14 07:31:00', '2025-03-14 07:31:02')");
  // Only 07:15 has both a row and a file. 07:00 has a row but no file, and 06:30 has a file but no
  // row, so there is one of each mismatch.
  touch(std::string(VKR_CONS_DIR) + "250314071500.txt");
  touch(std::string(VKR_CONS_DIR) + "250314063000.txt");
  const std::string before = everything();

  ::Run r = runStatusTool(NOW, {"--no-service-check"});
  // The report mode exits 0 even though it lists a critical problem; in these tests, only --check
  // turns problems into a status.
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string &o = r.out;
  // Each expected line is searched for anywhere in the output. The order of the sections is
  // checked separately below.
  for (const char *line : {
           "viduzevazVKR-status: contador 37 em 2025-03-14 10:20:00\n",
           "  Pistas                      : 3\n",
           "  Cameras IP                  : presentes: 1 ativa 2 nao ativa 3 ativa\n",
           "  Periodo das amostras        : 15 min\n",
           "  Distancia pista 2           : 300 cm\n",
           "  Categorias                  : 10\n",
           "  Categoria 2                 : 250 < comprimento <= 600 cm, mascara de eixos 0\n",
           "AVISO: pista 3 com DISTANCIA 0 cm: velocidades e comprimentos zero\n",
           "  Passagens nao consolidadas  : 5\n",
           "  Mais antiga                 : 2025-03-14 08:01:00 (ha 2 h 19 min)\n",
           "  Mais recente                : 2025-03-14 10:16:00 (ha 4 min)\n",
           "  Intervalos encerrados       : 2\n",
           // Late since its interval, 08:00 to 08:15, ended.
           "  Atraso da consolidacao      : 2 h 05 min (7500 s)\n",
           "  Atraso: aviso / critico     : limite 16 min / limite 1 h 00 min\n",
           "  Tempo para esvaziar         : ~10 s (2 ciclos de 5 s, um intervalo por ciclo)\n",
           "  Invalidas (purga na partida): 1\n",
           "CRITICO: atraso da consolidacao de 2 h 05 min (limite 1 h 00 min)\n",
           "  250314071500.txt            : 2025-03-14 07:15:00 enviado\n",
           "  250314070000.txt            : 2025-03-14 07:00:00 nao enviado\n",
           "  Nao enviados                : 1\n",
           // No file: waiting since its interval ended.
           "  Espera mais longa           : 250314070000.txt (2025-03-14 07:00:00), ha 3 h 05 min\n",
           "AVISO: registro 250314070000.txt (2025-03-14 07:00:00) nao enviado ha 3 h 05 min "
           "(limite 1 h 00 min)\n",
           "  Na fila, nao enviadas       : 1\n",
           "    sem copia                 : sndpct_250314070000.txt\n",
           "  Pista 1                     : 6 / 8\n",
           "  Pista 2                     : 1 / 5\n",
           "  Pista 3                     : 0 / 0\n",
           "  Registros sem arquivo       : 1\n",
           "    sem arquivo               : 250314070000.txt\n",
           "  Arquivos sem registro       : 1\n",
           "    sem registro              : 250314063000.txt\n",
           "AVISO: 1 registros nao enviados sem arquivo: o remetente nao os pode enviar\n",
       })
    EXPECT_NE(o.find(line), std::string::npos) << "missing line: " << line;
  // On failure, the whole report is printed once, after every missing line has been named.
  if (HasFailure()) ADD_FAILURE() << "the report:\n" << o;
  // The sections in their order.
  size_t at = 0;
  // Each heading is searched for from where the previous one was found, so a heading out of order
  // is not found. When a heading is missing, the position stays put, so the headings after it are
  // still checked.
  for (const char *s : {"Configuracao", "\nPendencias\n", "\nRegistros\n", "\nListas de imagens\n",
                        "\nPistas", "\nArquivos", "\nResumo: 1 problemas criticos"}) {
    const size_t p = o.find(s, at);
    EXPECT_NE(p, std::string::npos) << s;
    at = p == std::string::npos ? at : p;
  }
  // The report is read-only: rows and files are the same as before the run.
  EXPECT_EQ(everything(), before);
}

TEST_F(StatusTest, ConfigurationProblemsTheProgramWouldRefuseOrMishandle) {
  // Each case applies one SQL edit to the default configuration and names the line it must raise.
  // For example, COMPR_MIN 550 on category 3 against category 2's upper bound of 600 gives an
  // overlap from 550 to 600, and COMPR_MIN 650 leaves a gap from 600 to 650.
  struct Case {
    const char *setup;
    const char *line;
  } cases[] = {
      {"update tempos set TEMPO_AMOSTRA=0", "CRITICO: periodo das amostras zero"},
      {"update tempos set TEMPO_AMOSTRA=7", "CRITICO: periodo das amostras de 7 min nao suportado"},
      {"delete from tempos", "CRITICO: tabela tempos vazia"},
      {"delete from faixas", "CRITICO: tabela faixas vazia"},
      {"delete from categorias", "CRITICO: tabela categorias vazia"},
      {"delete from configs", "CRITICO: tabela configs vazia"},
      {"update configs set NR_PISTAS=0", "CRITICO: NR_PISTAS invalido (0)"},
      {"update configs set NR_PISTAS=9", "AVISO: NR_PISTAS 9 acima do maximo de 8: usadas 8"},
      {"delete from rede", "AVISO: tabela rede vazia"},
      {"update configs set NR_PISTAS=9; delete from faixas where id=8",
       "AVISO: pista 8 sem linha em faixas"},
      {"update faixas set DISTANCIA=-5 where id=2", "AVISO: pista 2 com DISTANCIA -5 cm"},
      {"delete from categorias where id>8", "AVISO: apenas 8 categorias (10 esperadas)"},
      {"update categorias set COMPR_MIN=550 where id=3",
       "AVISO: categorias 2 e 3 se sobrepoem de 550 a 600 cm"},
      {"update categorias set COMPR_MIN=650 where id=3",
       "AVISO: lacuna entre as categorias 2 e 3: de 600 a 650 cm"},
      {"update categorias set COMPR_MAX=700 where id=2",
       "AVISO: categorias 2 e 3 se sobrepoem de 600 a 700 cm"},
      {"update configs set piezo=1; update categorias set COMPR_MIN=1000 where id=4",
       "AVISO: lacuna entre as categorias 3 e 4: de 900 a 1000 cm (mascara de eixos 3)"},
      {"update configs set piezo=1; update categorias set COMPR_MAX=500 where id=1",
       "AVISO: categorias 1 e 2 se sobrepoem de 250 a 500 cm (2 eixos)"},
      // Categories 1 and 2 take two axles only: a single-axle category beside them is no overlap.
      {"update configs set piezo=1; update categorias set COMPR_MIN=0, EIXOS=0 where id=3",
       "Resumo: 0 problemas criticos, 0 avisos"},
      {"update configs set campres=1; insert into IPcam (ATIVA) values (1)",
       "AVISO: cameras presentes mas so 1 linhas em IPcam para 2 pistas"},
      {"update configs set fator_me40=-101", "AVISO: fator <40 km/h = -101% fora de -100..100"},
      {"update configs set ID=2", "AVISO: configs sem a linha ID=1"},
  };
  for (const Case &c : cases) {
    // The default configuration is reloaded for each case, so the edits never add up. A delete in
    // one case does not carry into the next.
    loadConfig(Config{});
    sql(c.setup);
    ::Run r = runStatusTool(NOW, {"--no-service-check"});
    // The line is searched for anywhere in the report. On failure, the setup, the report and
    // standard error are printed together.
    EXPECT_NE(r.out.find(c.line), std::string::npos) << c.setup << "\n" << r.out << r.err;
  }
  // The sane configuration flags nothing.
  loadConfig(Config{});
  ::Run r = runStatusTool(NOW, {"--no-service-check"});
  // Both severities are searched for as bare words, so neither may appear anywhere in the report,
  // not only in its summary.
  EXPECT_EQ(r.out.find("AVISO"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("CRITICO"), std::string::npos) << r.out;
}

// Default thresholds, as the perfdata shows them: warning 960 s (one 15 min period plus 1 min) and
// critical 3600 s. A passage at 09:48 lies in 09:45–10:00 and is 1200 s late at 10:20, a warning.
// One at 10:00 lies in 10:00–10:15 and is only 300 s late. One at 09:14 lies in 09:00–09:15 and is
// 65 min late, critical unless --lag-critical=90 raises the limit.
TEST_F(StatusTest, CheckStatesAndExitStatuses) {
  // Captured by value in the lambdas that need it. The expected messages show the path ending in a
  // slash.
  const std::string ftp = VKR_FTP_DIR;
  struct Case {
    const char *name;
    std::function<void()> setup;
    // Ranges use the monitoring-plugin form. "@20:40" alerts from 20 to 40 min inclusive, so a 20
    // min lag warns and "@21:40" does not. A plain "15:60" alerts outside the range, so 5 min is
    // critical. "20:10" has its start above its end and is rejected with status 3.
    std::vector<std::string> args;
    // The prefixes pair 0 with OK, 1 with WARNING, 2 with CRITICAL and 3 with UNKNOWN.
    int status;
    // Silent-lane trace: 50 passages from 08:21 to 09:10 on lane 1 and none on lane 2, within the
    // 120 min window that starts at 08:20. With 49 passages, lane 1 falls short of the others'
    // threshold, so a quiet road is not flagged.
    std::string prefix;
  } cases[] = {
      {"healthy", [] { passagens(1, 30, "2025-03-14 09:30:00", 60, 1); }, {}, 0,
       "VKR OK - consolidacao em dia: 0 passagens pendentes, 0 registros e 0 listas por enviar | "
       "'atraso'=0s;960;3600;0 'pendentes'=0;;;0 'intervalos_encerrados'=0;;;0 "
       "'registros_nao_enviados'=0;;;0 'listas_na_fila'=0;;;0 'pista1_1h'=30;;;0 "
       "'pista2_1h'=0;;;0 'disco_livre'="},
      {"interval still running", [] { passagens(1, 1, "2025-03-14 10:15:00", 60, 0); }, {}, 0,
       "VKR OK - consolidacao em dia: 1 passagens pendentes"},
      // Late since the interval ended: 09:45 to 10:00 is 20 min late at 10:20.
      {"lag over 1 period + 1 min", [] { passagens(1, 1, "2025-03-14 09:48:00", 60, 0); }, {}, 1,
       "VKR WARNING - atraso da consolidacao de 20 min (limite 16 min) | 'atraso'=1200s;960;3600;0 "
       "'pendentes'=1;;;0 'intervalos_encerrados'=1;;;0"},
      {"lag under 1 period + 1 min", [] { passagens(1, 1, "2025-03-14 10:00:00", 60, 0); }, {}, 0,
       "VKR OK - consolidacao em dia: 1 passagens pendentes, 0 registros e 0 listas por enviar | "
       "'atraso'=300s;960;3600;0 'pendentes'=1;;;0 'intervalos_encerrados'=1;;;0"},
      {"lag with its option", [] { passagens(1, 1, "2025-03-14 09:48:00", 60, 0); },
       {"--lag-warning", "40"}, 0, "VKR OK"},
      {"lag over 60 min", [] { passagens(1, 1, "2025-03-14 09:14:00", 60, 0); }, {}, 2,
       "VKR CRITICAL - atraso da consolidacao de 1 h 05 min (limite 1 h 00 min)"},
      {"lag with its critical option", [] { passagens(1, 1, "2025-03-14 09:14:00", 60, 0); },
       {"--lag-critical=90"}, 1, "VKR WARNING - atraso da consolidacao de 1 h 05 min"},
      {"zero period", [] { sql("update tempos set TEMPO_AMOSTRA=0"); }, {}, 2,
       "VKR CRITICAL - periodo das amostras zero"},
      {"empty table", [] { sql("delete from faixas"); }, {}, 2,
       "VKR CRITICAL - tabela faixas vazia"},
      {"no lanes", [] { sql("update configs set NR_PISTAS=0"); }, {}, 2,
       "VKR CRITICAL - NR_PISTAS invalido (0)"},
      {"record unsent",
       [] { sql("insert into amostras (ARQUIVO, DATAHORA, ENVIADO) values ('250314090000.txt', '2025-03-14 09:00:00', 0)"); },
       {}, 1,
       "VKR WARNING - registro 250314090000.txt (2025-03-14 09:00:00) nao enviado ha 1 h 05 min "
       "(limite 1 h 00 min)"},
      // Database text never splits the line nor forges perfdata: "r|", a line
      // end, both quotes, a slash and a backslash, each written as \xHH or \\.
      {"record unsent, a name that would forge the line",
       [] { sql("insert into amostras (ARQUIVO, DATAHORA, ENVIADO) values (concat('r|', char(10), "
                "'VKR OK - x | ', char(39), char(34), '/', char(92)), '2025-03-14 09:00:00', 0)"); },
       {}, 1,
       "VKR WARNING - registro r\\x7c\\x0aVKR OK - x \\x7c \\x27\\x22\\x2f\\\\ (2025-03-14 09:00:00) "
       "nao enviado ha 1 h 05 min (limite 1 h 00 min) | 'atraso'=0s"},
      {"record waiting since written",
       [] {
         // The record's interval ended at 07:15, but its file was written at 09:10. At 10:20 it
         // has waited 1 h 10 min from the write, which is over the 60 min default.
         sql("insert into amostras (ARQUIVO, DATAHORA, ENVIADO) values ('250314070000.txt', '2025-03-14 07:00:00', 0)");
         writtenAt(std::string(VKR_CONS_DIR) + "250314070000.txt", "2025-03-14 09:10:00");
       },
       {}, 1, "VKR WARNING - registro 250314070000.txt (2025-03-14 07:00:00) nao enviado ha 1 h 10 min"},
      {"old record just written, after a backlog",
       [] {
         sql("insert into amostras (ARQUIVO, DATAHORA, ENVIADO) values ('250314070000.txt', '2025-03-14 07:00:00', 0)");
         // A file written at 10:19 has waited one minute, so an old interval published late after
         // a backlog is not flagged.
         writtenAt(std::string(VKR_CONS_DIR) + "250314070000.txt", "2025-03-14 10:19:00");
       },
       {}, 0, "VKR OK"},
      // A name that leaves the directory is no record file: a root run does
      // not look it up (here, through the directory's own name, the file
      // just written, which would read as a fresh record).
      {"record unsent, a name that leaves the directory",
       [] {
         std::string cons = VKR_CONS_DIR;
         // The trailing slash is dropped so that rfind('/') finds the separator before the
         // directory's own name.
         cons.pop_back();
         // The name climbs out of the directory and back into it, so it reaches the very file
         // written at 10:19 below.
         const std::string nome = "../" + cons.substr(cons.rfind('/') + 1) + "/250314070000.txt";
         sql("insert into amostras (ARQUIVO, DATAHORA, ENVIADO) values ('" + nome +
             "', '2025-03-14 07:00:00', 0)");
         // Had the tool followed the name, it would see a one-minute wait and report OK. The
         // expected warning counts from 07:15 instead and prints the slash as \x2f.
         writtenAt(std::string(VKR_CONS_DIR) + "250314070000.txt", "2025-03-14 10:19:00");
       },
       {}, 1, "VKR WARNING - registro ..\\x2f"},
      {"record unsent, option",
       [] { sql("insert into amostras (ARQUIVO, DATAHORA, ENVIADO) values ('250314090000.txt', '2025-03-14 09:00:00', 0)"); },
       {"--unsent-warning", "70"}, 0, "VKR OK - consolidacao em dia: 0 passagens pendentes, 1 registros"},
      {"list queued",
       [ftp] {
         // Two lists are queued, the 09:00 one copied at 09:16 and the 09:15 one copied at
         // 09:15:30, plus one sent at 09:01. The earliest copy, at 09:15:30, has waited 1 h 04 min
         // 30 s at 10:20, printed as 1 h 04 min, and the queue counts 2.
         sql("insert into FTPfiles (name, dthr_create, dthr_send_ini, dthr_send_end) values"
             " ('sndpct_250314090000.txt', '2025-03-14 09:00:00', ' ', ' '),"
             " ('sndpct_250314091500.txt', '2025-03-14 09:15:00', ' ', ' '),"
             " ('sndpct_250314084500.txt', '2025-03-14 08:45:00', '2025-03-14 09:01:00', '2025-03-14 09:01:05')");
         writtenAt(ftp + "sndpct_250314090000.txt", "2025-03-14 09:16:00");
         writtenAt(ftp + "sndpct_250314091500.txt", "2025-03-14 09:15:30");
       },
       {}, 1,
       "VKR WARNING - lista sndpct_250314091500.txt (2025-03-14 09:15:00) na fila ha 1 h 04 min "
       "(limite 1 h 00 min) | 'atraso'=0s;960;3600;0 'pendentes'=0;;;0 'intervalos_encerrados'=0;;;0 "
       "'registros_nao_enviados'=0;;;0 'listas_na_fila'=2;;;0"},
      {"list queued, a name that would forge the line",
       [] { sql("insert into FTPfiles (name, dthr_create, dthr_send_ini, dthr_send_end) values "
                "(concat('sndpct|', char(10), '<3>x'), '2025-03-14 09:00:00', ' ', ' ')"); },
       {}, 1,
       "VKR WARNING - lista sndpct\\x7c\\x0a<3>x (2025-03-14 09:00:00) na fila ha 1 h 05 min "
       "(limite 1 h 00 min); 1 listas na fila sem copia em " + ftp + " | 'atraso'=0s"},
      {"list copy missing",
       [] { sql("insert into FTPfiles (name, dthr_create, dthr_send_ini, dthr_send_end) values ('sndpct_250314100000.txt', '2025-03-14 10:00:00', ' ', ' ')"); },
       {}, 1, "VKR WARNING - 1 listas na fila sem copia em " + ftp},
      {"silent lane", [] { passagens(1, 50, "2025-03-14 08:21:00", 60, 1); }, {}, 1,
       "VKR WARNING - pista 2 sem passagens ha 120 min enquanto as outras contaram 50: detector "
       "provavelmente parado"},
      {"quiet road", [] { passagens(1, 49, "2025-03-14 08:21:00", 60, 1); }, {}, 0, "VKR OK"},
      {"silent lane, options", [] { passagens(1, 20, "2025-03-14 09:21:00", 60, 1); },
       {"--silent-minutes", "60", "--silent-others", "20"}, 1,
       "VKR WARNING - pista 2 sem passagens ha 60 min enquanto as outras contaram 20"},
      {"disk", [] {}, {"--disk-warning", "101"}, 1, "VKR WARNING - disco com "},
      {"configuration problem", [] { sql("update configs set fator_ma140=150"); }, {}, 1,
       "VKR WARNING - fator >=140 km/h = 150% fora de -100..100"},
      {"worst first",
       [] {
         // This gives one warning and one critical. The critical lag comes first: the 09:00
         // interval ended at 09:15 and is 65 min late. The warning follows after "; ".
         sql("update configs set fator_ma140=150");
         passagens(1, 1, "2025-03-14 09:00:00", 60, 0);
       },
       {}, 2, "VKR CRITICAL - atraso da consolidacao de 1 h 05 min (limite 1 h 00 min); fator >=140"},
      // Ranges: "@a:b" alerts inside, ends included; the perfdata carries the range in seconds.
      {"lag range, inside", [] { passagens(1, 1, "2025-03-14 09:48:00", 60, 0); },
       {"--lag-warning", "@20:40"}, 1,
       "VKR WARNING - atraso da consolidacao de 20 min (faixa @20:40 min) | "
       "'atraso'=1200s;@1200:2400;3600;0"},
      {"lag range, outside", [] { passagens(1, 1, "2025-03-14 09:48:00", 60, 0); },
       {"--lag-warning", "@21:40"}, 0, "VKR OK"},
      {"lag range, below its start", [] { passagens(1, 1, "2025-03-14 10:10:00", 60, 0); },
       {"--lag-critical", "15:60"}, 2, "VKR CRITICAL - atraso da consolidacao de 5 min (faixa 15:60 min)"},
      {"disk range", [] {}, {"--disk-warning", "@0:100"}, 1, "VKR WARNING - disco com "},
      {"disk, plain number above the free share", [] {}, {"--disk-warning", "0"}, 0, "VKR OK"},
      {"malformed range", [] {}, {"--disk-warning", "20:10"}, 3,
       "VKR UNKNOWN - valor invalido para --disk-warning: '20:10'"},
      {"malformed range, another option", [] {}, {"--unsent-warning=~10"}, 3,
       "VKR UNKNOWN - valor invalido para --unsent-warning: '~10'"},
      {"bad option", [] {}, {"--check", "--nope"}, 3, "VKR UNKNOWN - opcao desconhecida: --nope"},
      {"bad threshold", [] {}, {"--lag-warning", "x"}, 3,
       "VKR UNKNOWN - valor invalido para --lag-warning"},
      {"two modes", [] {}, {"--audit", "2025-03-14"}, 3, "VKR UNKNOWN - use um so modo"},
      {"no car length", [] {}, {"--car-length", "0"}, 3,
       "VKR UNKNOWN - valor invalido para --car-length: use um comprimento em cm maior que 0"},
  };
  for (const Case &c : cases) {
    // Each case gets fresh directories and the default configuration, so rows and files from the
    // previous case cannot alter its figures.
    freshDirs();
    loadConfig(Config{});
    c.setup();
    // --no-service-check is always passed, so the outcome does not depend on whether the program
    // happens to run on the machine.
    std::vector<std::string> args = {"--check", "--no-service-check"};
    // A case's own --check is skipped because it is already first; "bad option" lists it only to
    // place --nope after it.
    for (const std::string &a : c.args)
      if (a != "--check") args.push_back(a);
    const std::string before = everything();
    ::Run r = runStatusTool(NOW, args);
    // Every check must be read-only, whatever its status.
    EXPECT_EQ(everything(), before) << c.name << ": the check changed something";
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out << r.err;
    // compare(0, size, prefix) == 0 is a prefix test. Most prefixes stop before disco_livre, whose
    // value depends on the machine.
    EXPECT_EQ(r.out.compare(0, c.prefix.size(), c.prefix), 0) << c.name << "\n" << r.out;
    // Exactly one newline. This is why database text containing a line end must come out escaped,
    // as the forging cases require.
    EXPECT_EQ(countOf(r.out, "\n"), 1) << c.name << ": one line\n" << r.out;
  }
}

// At a period of an hour, the seconds after an interval ends, before the
// program's poll and pause have published it, are no lag to speak of; an
// interval unpublished for two periods is one missed, a warning.
TEST_F(StatusTest, TheLagAtAnHourPeriodIsHowLatePublicationIs) {
  Config hora;
  // With a 60 min period, the default warning is 61 min = 3660 s. The default critical is the
  // larger of 60 and 2·60+1 = 121 min, that is 7260 s.
  hora.periodo = 60;
  hora.pistas = 1; // no other lane to call it silent
  const struct {
    const char *name;
    const char *at;
    const char *waiting; // the oldest passage still waiting
    int status;
    std::string prefix;
  } cases[] = {
      {"healthy, 1 s after the end", "2025-03-14 11:00:01", "2025-03-14 10:00:30", 0,
       "VKR OK - consolidacao em dia: 120 passagens pendentes, 0 registros e 0 listas por enviar | "
       "'atraso'=1s;3660;7260;0 'pendentes'=120;;;0 'intervalos_encerrados'=1;;;0"},
      {"healthy, 25 s after the end", "2025-03-14 11:00:25", "2025-03-14 10:00:30", 0,
       "VKR OK - consolidacao em dia: 120 passagens pendentes, 0 registros e 0 listas por enviar | "
       "'atraso'=25s;3660;7260;0"},
      {"ended two periods ago", "2025-03-14 11:00:25", "2025-03-14 08:59:30", 1,
       "VKR WARNING - atraso da consolidacao de 2 h 00 min (limite 1 h 01 min) | "
       "'atraso'=7225s;3660;7260;0 'pendentes'=120;;;0 'intervalos_encerrados'=2;;;0"},
  };
  // 120 passages every 30 s from 10:00:30 end at 11:00:00, which is in the next interval, so only
  // 10:00–11:00 has ended: 1 s late at 11:00:01 and 25 s late at 11:00:25. From 08:59:30, the
  // first passage falls in 08:00–09:00, which ended at 09:00:00. That gives 7225 s at 11:00:25,
  // between 3660 and 7260, so a warning with 2 ended intervals.
  for (const auto &c : cases) {
    // Fresh directories and the hour configuration for each case, so one case's passages never
    // count in the next.
    freshDirs();
    loadConfig(hora);
    // An hour's traffic, a passage every 30 s, none of it published yet.
    passagens(1, 120, c.waiting, 30, 0);
    // Earlier intervals published.
    passagens(1, 60, "2025-03-14 08:00:00", 60, 1);
    ::Run r = runStatusTool(c.at, {"--check", "--no-service-check"});
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out << r.err;
    // A prefix test, as in the check cases; the expected prefixes stop before the disk figures.
    EXPECT_EQ(r.out.compare(0, c.prefix.size(), c.prefix), 0) << c.name << "\n" << r.out;
  }
}

TEST_F(StatusTest, PerfdataCarriesTheRangesInForce) {
  // This record has no file, so its wait counts from the end of its interval, 09:15, which gives
  // 65 min = 3900 s at 10:20.
  sql("insert into amostras (ARQUIVO, DATAHORA, ENVIADO) values ('250314090000.txt', '2025-03-14 09:00:00', 0)");
  // Option values in minutes reach the perfdata in seconds: "10:90" becomes 600:5400 and "@0.5:1"
  // becomes @30:60. The disk's plain "5" becomes "5:", because free space alerts below its limit.
  struct Case {
    std::vector<std::string> args;
    std::string perf; // from the disk's thresholds on
  } cases[] = {
      // Free disk warns below: "10:", not "10" (which would warn above 10 %).
      {{}, "%;10:;;0;100 'espera_registro'=3900s;3600;;0 'espera_lista'=0s;3600;;0 "},
      {{"--disk-warning", "5", "--unsent-warning", "10:90", "--queued-warning", "@0.5:1"},
       "%;5:;;0;100 'espera_registro'=3900s;600:5400;;0 'espera_lista'=0s;@30:60;;0 "},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = {"--check", "--no-service-check"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ::Run r = runStatusTool(NOW, args);
    // The machine's free share varies, so the comparison starts at the '%' that ends it, not at
    // the value.
    const size_t p = r.out.find("'disco_livre'=");
    ASSERT_NE(p, std::string::npos) << r.out;
    const size_t pct = r.out.find('%', p);
    // substr compares exactly as many characters as the expected text holds; whatever follows it
    // is not checked.
    EXPECT_EQ(r.out.substr(pct, c.perf.size()), c.perf) << r.out;
  }
}

TEST_F(StatusTest, AStoppedProgramIsCritical) {
  // Only consolidated traffic: 30 passages on lane 1 are below the silent-lane threshold, so the
  // missing process is the only problem left.
  passagens(1, 30, "2025-03-14 09:30:00", 60, 1);
  ::Run stopped = runStatusTool(NOW, {"--check"});
  // Without --no-service-check, the tool looks for the program's process and turns its absence
  // into status 2.
  EXPECT_EQ(stopped.status, 2) << stopped.out;
  EXPECT_EQ(stopped.out.rfind("VKR CRITICAL - viduzevazVKR parado: nenhum processo viduzevazVKR | ", 0),
            0u) << stopped.out;
  ::Run report = runStatusTool(NOW, {});
  EXPECT_NE(report.out.find("\nPendencias\n  Programa                    : parado (nenhum processo "
                            "viduzevazVKR)\n"),
            std::string::npos) << report.out;
  EXPECT_NE(report.out.find("\nCRITICO: viduzevazVKR parado: nenhum processo viduzevazVKR\n"),
            std::string::npos) << report.out;

  // The program waiting for its next interval.
  Program program(NOW, 1);
  ASSERT_TRUE(program.waitFor("Configuracao das categorias lida com sucesso", 30)) << program.out();
  ::Run running = runStatusTool(NOW, {"--check"});
  EXPECT_EQ(running.status, 0) << running.out;
  EXPECT_EQ(running.out.rfind("VKR OK - ", 0), 0u) << running.out;
  report = runStatusTool(NOW, {});
  // The report names the running program by the pid of the process started above.
  EXPECT_NE(report.out.find("  Programa                    : rodando (processo " +
                            std::to_string(program.pid()) + ")\n"),
            std::string::npos) << report.out;
  // Killed here, so the runs below see no process. They pass --no-service-check, which skips the
  // lookup: status 0 and no Programa line.
  program.kill();

  // Where the check runs apart from the program, it is not asked for.
  ::Run apart = runStatusTool(NOW, {"--check", "--no-service-check"});
  EXPECT_EQ(apart.status, 0) << apart.out;
  EXPECT_EQ(runStatusTool(NOW, {"--no-service-check"}).out.find("Programa"), std::string::npos);
}

TEST_F(StatusTest, UnreadableDirectoriesAreNamedNotMissing) {
  // The tool is run as nobody, which only root can arrange; other accounts skip the test.
  if (geteuid() != 0) GTEST_SKIP() << "runs the tool as nobody, which needs root";
  const std::string cons = VKR_CONS_DIR, ftp = VKR_FTP_DIR;
  // The record and the list both belong to 10:00, and their files are written at 10:15:30. They
  // are fresh enough that their ages raise nothing, so the only warnings are about the
  // directories.
  sql("insert into amostras (ARQUIVO, DATAHORA, ENVIADO) values ('250314100000.txt', '2025-03-14 10:00:00', 0);"
      "insert into FTPfiles (name, dthr_create, dthr_send_ini, dthr_send_end) values"
      " ('sndpct_250314100000.txt', '2025-03-14 10:00:00', ' ', ' ')");
  writtenAt(cons + "250314100000.txt", "2025-03-14 10:15:30");
  writtenAt(ftp + "sndpct_250314100000.txt", "2025-03-14 10:15:30");
  // With 0700, other accounts can neither list the directories nor reach names inside them, so
  // nobody cannot check either file.
  ASSERT_EQ(chmod(cons.c_str(), 0700), 0);
  ASSERT_EQ(chmod(ftp.c_str(), 0700), 0);
  ::Run check = runStatusTool(NOW, {"--check", "--no-service-check"}, {}, "nobody");
  ::Run report = runStatusTool(NOW, {"--no-service-check"}, {}, "nobody");
  // The modes are restored right after the two runs, before any expectation, so the directories
  // are usable again whatever the outcome.
  chmod(cons.c_str(), 0755);
  chmod(ftp.c_str(), 0755);

  EXPECT_EQ(check.status, 1) << check.out << check.err;
  // Both directories are named in one line, the FTP directory first.
  EXPECT_EQ(check.out.rfind("VKR WARNING - sem permissao para ler " + ftp +
                                ": copias das listas nao verificadas; sem permissao para ler " +
                                cons + ": arquivos dos registros nao verificados | ",
                            0),
            0u) << check.out;
  // An unreadable directory must not report its lists as lacking a copy.
  EXPECT_EQ(check.out.find("sem copia"), std::string::npos) << check.out;
  // The free space needs no reading of the directory.
  EXPECT_NE(check.out.find("'disco_livre'="), std::string::npos) << check.out;
  for (const std::string &line : std::vector<std::string>{
           "  Sem copia para envio        : - (nao verificado)\n",
           "AVISO: sem permissao para ler " + ftp + ": copias das listas nao verificadas\n",
           "  Arquivos                    : - (nao verificados)\n",
           "AVISO: sem permissao para ler " + cons + ": arquivos dos registros nao verificados\n",
           "  Espaco livre                : ",
       })
    EXPECT_NE(report.out.find(line), std::string::npos) << line << "\nin:\n" << report.out;
  // Nor may records be reported as lacking a file when their directory could not be read.
  EXPECT_EQ(report.out.find("sem arquivo"), std::string::npos) << report.out;
}

TEST_F(StatusTest, HelpListsEveryModeAndOption) {
  ::Run r = runStatusTool(NOW, {"--help"});
  EXPECT_EQ(r.status, 0);
  // The last two strings hold the lag defaults. The second includes the help's own line break and
  // indentation, so it also pins the help's wrapping.
  for (const char *o : {"--check", "--audit AAAA-MM-DD", "--prometheus [ARQUIVO]",
                        "--no-service-check", "--lag-critical MIN", "--lag-warning MIN",
                        "--unsent-warning MIN", "--queued-warning MIN", "--silent-minutes MIN",
                        "--silent-others N", "--disk-warning PCT", "--trafego AAAA-MM-DD",
                        "--csv", "--svg ARQUIVO", "--help", "--dia AAAA-MM-DD", "--zero-hours N",
                        "--zero-others N", "--constant-run N", "--implausible-pct PCT",
                        "--max-speed KMH", "--max-length CM", "--invalid-pct PCT",
                        "--night-min N", "--volume-pct PCT", "--volume-weeks N",
                        "--calibration-pct PCT", "--calibration-alone-pct PCT",
                        "--calibration-min N", "--car-length CM", "--future-minutes MIN",
                        "--clock-warning", "--disk-days N", "--only-day-health",
                        "--no-day-health",
                        // The lag's defaults as the rules they are, not one period's figures.
                        "(padrao 1 periodo + 1)", "(padrao o maior\n                        de 60 e 2 periodos + 1)"})
    EXPECT_NE(r.out.find(o), std::string::npos) << o << "\n" << r.out;
}

TEST_F(StatusTest, UnreachableServer) {
  // MYSQL_UNIX_PORT points the MySQL client at a socket that does not exist, so every mode fails
  // to connect.
  const std::vector<std::string> away = {"MYSQL_UNIX_PORT=" + std::string(VKR_TEST_TMP) + "/none.sock"};
  ::Run check = runStatusTool(NOW, {"--check"}, away);
  // The check gives status 2 and a single line, so the server's error text cannot split the
  // check's output.
  EXPECT_EQ(check.status, 2);
  EXPECT_EQ(check.out.rfind("VKR CRITICAL - banco de dados: Can't connect", 0), 0u) << check.out;
  EXPECT_EQ(countOf(check.out, "\n"), 1) << check.out;
  ::Run audit = runStatusTool(NOW, {"--audit", "2025-03-14"}, away);
  // The audit and the report also exit 2 when the server cannot be reached.
  EXPECT_EQ(audit.status, 2);
  EXPECT_EQ(audit.out.rfind("Auditoria impossivel: banco de dados: Can't connect", 0), 0u)
      << audit.out;
  ::Run report = runStatusTool(NOW, {}, away);
  EXPECT_EQ(report.status, 2);
  EXPECT_NE(report.out.find("CRITICO: banco de dados: Can't connect"), std::string::npos)
      << report.out;
}

namespace {

const char *const NO_DATA = "\n\nSem dados!!! Aguardando tempo da proxima consolidacao!";

// Three intervals published by the real program: 10:00 (lane 1: 3 passages of
// category 2), 10:15 (both lanes), 10:30 (lane 2).
struct AuditTest : StatusTest {
  // The path of a record file inside the consolidation directory.
  std::string rec(const char *name) { return std::string(VKR_CONS_DIR) + name; }

  void SetUp() override {
    StatusTest::SetUp();
    // Lane 1 at 10:01–10:03 falls in 10:00. Lane 1 at 10:20–10:21 and lane 2 at 10:16–10:17:30
    // fall in 10:15.
    passagens(1, 3, "2025-03-14 10:01:00", 60, 0);
    passagens(1, 2, "2025-03-14 10:20:00", 60, 0);
    passagens(2, 4, "2025-03-14 10:16:00", 30, 0);
    // 10:44:59 is the last second of 10:30–10:45. The program runs at 10:50, while 10:45 is still
    // open, so three intervals are published.
    addPassagem(2, 50, 3, 400, "", "2025-03-14 10:44:59");
    addPassagem(3, 100, 2, 150, "", "2025-03-14 10:40:00"); // not a lane of this counter
    ::Run r = runProgram("2025-03-14 10:50:00", 10, 60, NO_DATA);
    // The ASSERT stops the test unless the program published three intervals and left no passage
    // pending, since otherwise the audit would compare against the wrong records.
    ASSERT_EQ(countOf(r.out, "Viduzevazcao OK..."), 3) << r.out << r.err;
    ASSERT_EQ(sqlInt("select count(*) from passagens where consol=0"), 0);
  }
};

} // namespace

TEST_F(AuditTest, RecordsOfTheRealProgramAreIdentical) {
  // Snapshot taken so that the audit can be shown to have changed nothing.
  const std::string before = everything();
  ::Run r = runStatusTool("2025-03-14 11:00:00", {"--audit", "2025-03-14"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The whole output is compared, so any extra line or changed figure fails the test.
  EXPECT_EQ(r.out,
            "Auditoria de 2025-03-14: 3 registros em amostras; recontagem com a configuracao "
            "atual (periodo 15 min, 2 pistas)\n\n"
            "2025-03-14 10:00:00 250314100000.txt: identico\n"
            "2025-03-14 10:15:00 250314101500.txt: identico\n"
            "2025-03-14 10:30:00 250314103000.txt: identico\n"
            "\nResumo: 3 registros: 3 identicos, 0 diferem, 0 sem arquivo; 0 intervalos com "
            "passagens sem registro\n"
            "Lembrete: uma configuracao alterada desde a publicacao (pistas, distancias, "
            "categorias, fatores, periodo, identificador) tambem explica diferencas.\n");
  EXPECT_EQ(everything(), before);
  // Another day holds nothing.
  ::Run other = runStatusTool("2025-03-14 11:00:00", {"--audit", "2025-03-13"});
  EXPECT_EQ(other.status, 0) << other.out;
  EXPECT_NE(other.out.find("Resumo: 0 registros"), std::string::npos) << other.out;
}

TEST_F(AuditTest, EditedMissingAndUncountedRecordsDiffer) {
  // One digit of lane 1's category 2 counter: 3 became 4.
  std::string a = readFile(rec("250314100000.txt"));
  // In "|00#0000,0003,", the digits "0003" start at p+9, so p+12 is the last of them: 3 becomes 4.
  const size_t p = a.find("|00#0000,0003,");
  ASSERT_NE(p, std::string::npos) << a;
  a[p + 12] = '4';
  // The file is rewritten at the same size, so only this counter differs.
  touch(rec("250314100000.txt"), a);
  // A missing file is reported as AUSENTE with its full path.
  std::remove(rec("250314101500.txt").c_str());
  // A passage marked without being counted, and an interval marked without a record.
  addPassagem(2, 100, 2, 150, "", "2025-03-14 10:31:00", 1);
  // Two lane 1 passages in 12:00, marked consolidated with no amostras row: they give the SEM
  // REGISTRO line.
  passagens(1, 2, "2025-03-14 12:00:00", 60, 1);
  addPassagem(9, 100, 2, 150, "", "2025-03-14 13:00:00", 1); // invalid only: rightly no record

  ::Run r = runStatusTool("2025-03-14 14:00:00", {"--audit", "2025-03-14"});
  // Status 1 once any record differs or is missing.
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  for (const std::string &line : std::vector<std::string>{
           "2025-03-14 10:00:00 250314100000.txt: DIFERE: pista 1 categoria 2: arquivo 0004, "
           "recontagem 0003\n",
           "2025-03-14 10:15:00 250314101500.txt: AUSENTE: arquivo " + rec("250314101500.txt") +
               " nao encontrado\n",
           "2025-03-14 10:30:00 250314103000.txt: DIFERE: pista 2 categoria 2: arquivo 0000, "
           "recontagem 0001; pista 2 classe de velocidade 5: arquivo 0000, recontagem 0001",
           "\nIntervalos com passagens consolidadas sem registro:\n"
           "2025-03-14 12:00:00: SEM REGISTRO: 2 passagens contadas, nenhuma linha em amostras\n",
           "\nResumo: 3 registros: 0 identicos, 2 diferem, 1 sem arquivo; 1 intervalos com "
           "passagens sem registro\n",
       })
    EXPECT_NE(r.out.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << r.out;
  // 13:00 must not appear: its only passage is on lane 9, outside the counter.
  EXPECT_EQ(r.out.find("13:00:00"), std::string::npos) << r.out;
}

// A record's bytes belong to the account that owns the directory; the audit,
// run as root, shows a differing field escaped, so it can neither end the
// line nor reach the terminal.
TEST_F(AuditTest, ADifferingFieldIsShownEscaped) {
  // Same field as the previous test: lane 1's category 2 counter of the 10:00 record.
  std::string a = readFile(rec("250314100000.txt"));
  const size_t p = a.find("|00#0000,0003,");
  ASSERT_NE(p, std::string::npos) << a;
  // The four digits at p+9 are replaced by four bytes, a line end followed by an escape sequence
  // start. The record keeps its size, and only this field changes.
  a.replace(p + 9, 4, "0\n\x1b[");
  touch(rec("250314100000.txt"), a);
  ::Run r = runStatusTool("2025-03-14 14:00:00", {"--audit", "2025-03-14"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("2025-03-14 10:00:00 250314100000.txt: DIFERE: pista 1 categoria 2: "
                       "arquivo 0\\x0a\\x1b[, recontagem 0003\n"),
            std::string::npos)
      << r.out;
  // The raw ESC byte must not reach the output anywhere.
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
}

// Whoever can write the consolidation directory or amostras can plant these;
// the audit, run as root, must read none of them and still end. Each planted
// file holds the genuine record of its interval, so one that were read would
// show as identical.
TEST_F(AuditTest, FilesThatAreNotRecordsAreNamedNeverRead) {
  std::string cons = VKR_CONS_DIR;
  // The trailing slash is dropped so that a sibling name can be built from the directory's own
  // name.
  cons.pop_back();
  const std::string foraNome = cons.substr(cons.rfind('/') + 1) + "-fora";
  // fora is a sibling of the consolidation directory, outside it, named after it with "-fora"
  // added.
  const std::string fora = cons + "-fora/";
  // The directory is recreated empty, so nothing from an earlier run is found there.
  ASSERT_EQ(std::system(("rm -rf '" + fora + "' && mkdir '" + fora + "'").c_str()), 0);
  // The 10:00 record's bytes, kept before any of them is moved, for planting outside later.
  const std::string genuine = readFile(rec("250314100000.txt"));
  // The record moved outside; its name left free for what is planted.
  auto copyOutside = [&](const char *name) -> std::string {
    touch(fora + name, readFile(rec(name)));
    EXPECT_EQ(std::remove(rec(name).c_str()), 0) << name;
    return fora + name;
  };
  const struct {
    const char *datahora, *arquivo;
    std::function<void()> plant;
    const char *printed;
    std::string says;
  } cases[] = {
      {"2025-03-14 10:00:00", "250314100000.txt",
       [&] { ASSERT_EQ(symlink(copyOutside("250314100000.txt").c_str(),
                               rec("250314100000.txt").c_str()), 0); },
       "250314100000.txt", "NAO LIDO: nao e um arquivo comum\n"},
      {"2025-03-14 10:15:00", "250314101500.txt",
       [&] {
         ASSERT_EQ(std::remove(rec("250314101500.txt").c_str()), 0);
         ASSERT_EQ(mkfifo(rec("250314101500.txt").c_str(), 0644), 0);
       },
       "250314101500.txt", "NAO LIDO: nao e um arquivo comum\n"},
      {"2025-03-14 10:30:00", "250314103000.txt",
       [&] { ASSERT_EQ(link(copyOutside("250314103000.txt").c_str(),
                            rec("250314103000.txt").c_str()), 0); },
       "250314103000.txt", "NAO LIDO: nao e um arquivo comum: tem 2 nomes\n"},
      {"2025-03-14 10:00:00", nullptr, [&] { touch(fora + "250314100000.txt", genuine); }, nullptr,
       "NAO LIDO: nome que o programa nao da a um registro, arquivo nao aberto\n"},
      {"2025-03-14 10:45:00", "250314104500.txt",
       [&] { touch(rec("250314104500.txt"), genuine + std::string(RECORD_SIZE + 1 - genuine.size(), '#')); },
       "250314104500.txt",
       "NAO LIDO: maior que um registro: " + std::to_string(RECORD_SIZE + 1) + " bytes\n"},
  };
  // How the name of the case without an arquivo must be printed: the slashes come out as \x2f.
  const std::string escaping = "..\\x2f" + foraNome + "\\x2f250314100000.txt";
  // Every case is planted first. A row is added only where amostras has none: 10:00, 10:15 and
  // 10:30 already exist, while 10:45 and the escaping name are new, which gives the 5 rows of the
  // summary.
  for (const auto &c : cases) {
    c.plant();
    if (!c.arquivo)
      sql("insert into amostras (ARQUIVO, DATAHORA) values ('../" + foraNome +
          "/250314100000.txt', '" + c.datahora + "')");
    else if (!sqlInt(std::string("select count(*) from amostras where ARQUIVO='") + c.arquivo + "'"))
      sql(std::string("insert into amostras (ARQUIVO, DATAHORA) values ('") + c.arquivo + "', '" +
          c.datahora + "')");
  }

  // Should the audit ever block on the FIFO, a writer that comes and goes ends it.
  std::atomic<bool> done{false};
  // Waits up to 600 × 50 ms = 30 s, then opens the FIFO for writing without blocking. Under POSIX,
  // that open fails when no reader has the FIFO open, so it acts only if the audit is stuck
  // opening it. The close then gives the audit end of file.
  std::thread unblock([&] {
    for (int i = 0; i < 600 && !done; ++i) usleep(50000);
    const int w = open(rec("250314101500.txt").c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) close(w);
  });
  ::Run r = runStatusTool("2025-03-14 14:00:00", {"--audit", "2025-03-14"});
  // Set as soon as the run returns, so the thread stops polling early.
  done = true;
  unblock.join();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  for (const auto &c : cases) {
    // The four cases with a name are printed under that name; the escaping one is printed as
    // escaping.
    const std::string line = std::string(c.datahora) + " " +
                             (c.printed ? std::string(c.printed) : escaping) + ": " + c.says;
    EXPECT_NE(r.out.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << r.out;
  }
  // Unread files are counted apart from identical, differing and missing ones.
  EXPECT_NE(r.out.find("\nResumo: 5 registros: 0 identicos, 0 diferem, 0 sem arquivo, 5 nao "
                       "lidos; 0 intervalos com passagens sem registro\n"),
            std::string::npos)
      << r.out;
  // The sibling directory is removed so that it outlives no run.
  EXPECT_EQ(std::system(("rm -rf '" + fora + "'").c_str()), 0);
}

TEST_F(StatusTest, AuditCannotRun) {
  struct Case {
    const char *setup;
    const char *day;
    const char *line;
  } cases[] = {
      {"", "2025-02-30", "Auditoria impossivel: data invalida '2025-02-30' (use AAAA-MM-DD)\n"},
      {"", "14/03/2025", "Auditoria impossivel: data invalida '14/03/2025'"},
      {"delete from tempos", "2025-03-14",
       "Auditoria impossivel: configuracao: tabela tempos vazia"},
      {"update configs set NR_PISTAS=0", "2025-03-14",
       "Auditoria impossivel: configuracao: NR_PISTAS invalido (0)"},
  };
  for (const Case &c : cases) {
    loadConfig(Config{});
    // An empty setup means the date alone must fail.
    if (*c.setup) sql(c.setup);
    ::Run r = runStatusTool(NOW, {"--audit", c.day});
    EXPECT_EQ(r.status, 2) << c.day << " " << c.setup;
    // rfind(line, 0) == 0 tests that the output starts with the line.
    EXPECT_EQ(r.out.rfind(c.line, 0), 0u) << r.out;
  }
  ::Run r = runStatusTool(NOW, {"--audit"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--audit sem data"), std::string::npos) << r.err;
}

namespace {

// One day of two lanes: 10:00 to 10:34, 15 passages a lane of every speed and
// length, published by the real program; two passages at 11:05 not yet
// consolidated; rows it does not count; the day before, published without its
// record.
struct TrafficTest : StatusTest {
  // The picture's path under the temporary tree; SetUp empties its directory.
  std::string svg = std::string(VKR_TEST_TMP) + "/trafego/dia.svg";

  void SetUp() override {
    StatusTest::SetUp();
    // i runs from 0 to 29, lane 1 for even i, 70 s apart from 10:00:00 up to 10:33:50. Speeds
    // 80+7i and lengths 120+31i spread the passages over speed classes and categories.
    for (int i = 0; i < 30; ++i)
      addPassagem(1 + i % 2, 80 + 7 * i, 2, 120 + 31 * i, "",
                  utcStamp(utcSeconds("2025-03-14 10:00:00") + 70 * i));
    addPassagem(3, 100, 2, 150, "", "2025-03-14 10:40:00"); // not a lane of this counter
    addPassagem(1, 0, 2, 150, "", "2025-03-14 10:41:00");   // no speed time
    ::Run r = runProgram("2025-03-14 10:50:00", 10, 60, NO_DATA);
    ASSERT_EQ(countOf(r.out, "Viduzevazcao OK..."), 3) << r.out << r.err;
    // Two pending passages at 11:05 and 11:06; they give hour 11 its 2.
    passagens(1, 2, "2025-03-14 11:05:00", 60, 0);
    // Not counted, and not what the start-up purge removes: 1 of lane 1's 18 rows.
    addPassagem(1, 100, -1, 150, "", "2025-03-14 11:07:00");
    // Five passages of the 13th from 18:00, consolidated with no record, for the calendar cell of
    // that day.
    passagens(2, 5, "2025-03-13 18:00:00", 60, 1);
    // The directory is emptied so the SVG test sees only what the tool writes there.
    std::system(("rm -rf " + std::string(VKR_TEST_TMP) + "/trafego && mkdir -p " +
                 std::string(VKR_TEST_TMP) + "/trafego").c_str());
  }

  // Volumes of the CSV's (or the picture's) lane and interval, "1 10:15".
  static std::map<std::string, long long> volumes(const std::vector<std::vector<std::string>> &csv) {
    std::map<std::string, long long> v;
    for (const auto &c : csv) v[c[1] + " " + c[0].substr(11, 5)] = std::stoll(c[2]);
    return v;
  }
};

std::vector<std::string> split(const std::string &s, char sep) {
  std::vector<std::string> v;
  std::stringstream in(s);
  // getline drops the end after a trailing separator, so output ending in a newline adds no empty
  // element.
  for (std::string x; std::getline(in, x, sep);) v.push_back(x);
  return v;
}

} // namespace

// i·70 < 900 holds for i up to 12, so 10:00 takes i 0–12: 7 on lane 1 and 6 on lane 2. 10:15 takes
// i 13–25: 6 and 7. 10:30 takes i 26–29: 2 and 2. The road gets 13, 13 and 4, a peak of 30 and FHP
// 30/(4·13) = 0.58.
TEST_F(TrafficTest, TextBlocksOfEachLaneAndTheRoad) {
  ::Run r = runStatusTool("2025-03-14 12:00:00", {"--trafego", "2025-03-14"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // Lane 1: 7, 6 and 2 in the intervals of 10:00, 10:15 and 10:30: 15 / (4 x 7). The
  // hour from 09:45 holds them too, and is the earliest.
  for (const char *line : {"Pista 1: volume 17, pico 09:45-10:45 15, FHP 0.54, V15 ",
                           "Pista 2: volume 15, pico 09:45-10:45 15, FHP 0.54, V15 ",
                           "Todas as pistas: volume 32, pico 09:45-10:45 30, FHP 0.58, V15 ",
                           "  Volume por hora, 00h-11h    :      0     0     0     0     0"
                           "     0     0     0     0     0    15     2\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // One direction only: no direction blocks.
  EXPECT_EQ(r.out.find("Sentido"), std::string::npos) << r.out;
}

TEST_F(TrafficTest, CsvLinesOfPublishedIntervalsEqualTheirRecords) {
  ::Run r = runStatusTool("2025-03-14 12:00:00", {"--trafego", "2025-03-14", "--csv"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> lines = split(r.out, '\n');
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "data_hora,pista,volume,cat1,cat2,cat3,cat4,cat5,cat6,cat7,cat8,cat9,cat10,"
                      "vel1,vel2,vel3,vel4,vel5,vel6,vel7,velocidade_media,comprimento_medio");
  std::vector<std::vector<std::string>> csv;
  for (size_t i = 1; i < lines.size(); ++i) csv.push_back(split(lines[i], ','));
  int published = 0;
  long long total = 0;
  for (const auto &c : csv) {
    // 22 fields: time, lane, volume, ten categories, seven speed classes, mean speed and mean
    // length.
    ASSERT_EQ(c.size(), 22u) << lines.size();
    total += std::stoll(c[2]);
    // The 11:00 row still counts toward the total of 32, but it has no record yet to compare
    // against.
    if (c[0] == "2025-03-14 11:00:00") continue; // not consolidated yet
    // Its record: "2025-03-14 10:15:00" -> 250314101500.txt.
    const std::string name = c[0].substr(2, 2) + c[0].substr(5, 2) + c[0].substr(8, 2) +
                             c[0].substr(11, 2) + c[0].substr(14, 2) + "00.txt";
    Record rec;
    std::string why;
    ASSERT_TRUE(parseRecord(readFile(std::string(VKR_CONS_DIR) + name), rec, why)) << name << why;
    const int lane = std::stoi(c[1]);
    ASSERT_LE(lane, static_cast<int>(rec.lanes.size())) << name;
    const RecordLane &l = rec.lanes[lane - 1];
    // The expected row: the volume is the sum of the ten categories, followed by the categories,
    // the seven classes, the mean speed and the mean length.
    std::vector<long long> expected = {0};
    for (int k = 0; k < 10; ++k) expected[0] += l.cat[k], expected.push_back(l.cat[k]);
    for (int k = 0; k < 7; ++k) expected.push_back(l.cls[k]);
    expected.push_back(l.vm);
    expected.push_back(l.cm);
    for (size_t k = 0; k < expected.size(); ++k)
      EXPECT_EQ(std::stoll(c[2 + k]), expected[k]) << name << " lane " << lane << " column "
                                                   << split(lines[0], ',')[2 + k];
    ++published;
  }
  // Three records, two lanes each; the loop skipped only the unconsolidated rows.
  EXPECT_EQ(published, 6); // three records, two lanes each
  EXPECT_EQ(total, 32);
}

TEST_F(TrafficTest, SvgIsValidItsTitlesReadBackAndItRenders) {
  // Snapshot taken so that writing the picture can be shown to touch no row and no record file.
  const std::string before = everything();
  ::Run r = runStatusTool("2025-03-14 12:00:00", {"--trafego", "2025-03-14", "--svg", svg});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(everything(), before);
  // Written whole: nothing left beside it, hidden temporary files included.
  std::set<std::string> names;
  if (DIR *dir = opendir((std::string(VKR_TEST_TMP) + "/trafego").c_str())) {
    while (struct dirent *e = readdir(dir))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.insert(e->d_name);
    closedir(dir);
  }
  EXPECT_EQ(names, std::set<std::string>{"dia.svg"});
  const std::string text = readFile(svg);
  EXPECT_LT(text.size(), 300u * 1024);
  // xmllint --noout checks that the file is well-formed XML and prints nothing when it is.
  EXPECT_EQ(std::system(("xmllint --noout " + svg).c_str()), 0);

  // Every bar's title against the counts of the CSV.
  ::Run c = runStatusTool("2025-03-14 12:00:00", {"--trafego", "2025-03-14", "--csv"});
  std::vector<std::vector<std::string>> csv;
  std::map<std::string, long long> categories;
  for (const std::string &line : split(c.out, '\n'))
    if (line.compare(0, 4, "data") != 0) {
      csv.push_back(split(line, ','));
      for (int k = 1; k <= 10; ++k)
        categories["pista " + csv.back()[1] + " categoria " + std::to_string(k)] +=
            std::stoll(csv.back()[2 + k]);
    }
  std::map<std::string, long long> bars, categoryBars;
  long long speedBars = 0;
  // Group 1 is the lane, group 3 an HH:MM interval, group 2 also matches category and speed-band
  // titles, and group 4 is the count.
  const std::regex title("<title>pista ([0-9]) (([0-9]{2}:[0-9]{2})|categoria [0-9]+|"
                         "[0-9]+[-+][0-9]* km/h) ([0-9]+)</title>");
  for (std::sregex_iterator m(text.begin(), text.end(), title), end; m != end; ++m) {
    const long long v = std::stoll((*m)[4]);
    // Interval bars must equal the CSV volumes exactly; category bars are compared only where the
    // day's sum is nonzero.
    if ((*m)[3].matched) {
      bars[(*m)[1].str() + " " + (*m)[3].str()] = v;
    } else if ((*m)[2].str().compare(0, 9, "categoria") == 0) {
      categoryBars["pista " + (*m)[1].str() + " " + (*m)[2].str()] = v;
    } else {
      speedBars += v;
    }
  }
  EXPECT_EQ(bars, volumes(csv));
  for (const auto &k : categories) {
    if (!k.second) continue;
    EXPECT_EQ(categoryBars[k.first], k.second) << k.first;
  }
  // The speed bands together hold every passage of the day exactly once.
  EXPECT_EQ(speedBars, 32);
  // The calendar. The day shown gets every rule of the day health, those that
  // hourly counts cannot decide too; the day before published an interval
  // without its record.
  for (const char *cell :
       {"<title>2025-03-14 sexta-feira: pista 1 leituras invalidas: 1 de 18 passagens (5.6 %) nao "
        "contadas pelo programa; volume 32</title>",
        "<title>2025-03-13 quinta-feira: 1 intervalos com passagens sem registro (18:00); volume "
        "5</title>",
        "<title>2025-02-12 quarta-feira: sem passagens; volume 0</title>"})
    EXPECT_NE(text.find(cell), std::string::npos) << cell;

  // It renders, and not to a blank page.
  const std::string png = svg + ".png";
  // rsvg-convert must accept the file and write a PNG.
  ASSERT_EQ(std::system(("rsvg-convert " + svg + " -o " + png).c_str()), 0);
  // libpng's simplified API needs the struct zeroed and its version set before begin_read.
  png_image img = {};
  img.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&img, png.c_str()));
  // RGB gives three bytes per pixel; stride 0 and a null colormap take the defaults.
  img.format = PNG_FORMAT_RGB;
  std::vector<png_byte> px(PNG_IMAGE_SIZE(img));
  ASSERT_TRUE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr));
  EXPECT_EQ(img.width, 800u);
  std::set<unsigned> colours;
  size_t inked = 0;
  // Each pixel is packed into 24 bits to count distinct colours. A pixel is inked when any channel
  // is below 200.
  for (size_t i = 0; i + 2 < px.size(); i += 3) {
    colours.insert(px[i] << 16 | px[i + 1] << 8 | px[i + 2]);
    if (px[i] < 200 || px[i + 1] < 200 || px[i + 2] < 200) ++inked;
  }
  // px.size()/3 is the pixel count, and /50 of it is 2 %.
  EXPECT_GT(inked, px.size() / 3 / 50) << "under 2 % of the picture drawn";
  EXPECT_GT(colours.size(), 20u);
}

TEST_F(StatusTest, TrafficCannotRun) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char *err;
  } cases[] = {
      {{"--trafego", "2025-02-30"}, 2, "trafego impossivel: data invalida '2025-02-30'"},
      {{"--trafego"}, 2, "--trafego sem data"},
      {{"--trafego", "2025-03-14", "--csv", "--svg", "x.svg"}, 2, "use --csv ou --svg"},
      {{"--csv"}, 3, "--csv so com --trafego"},
      {{"--trafego", "2025-03-14", "--svg", "/nonexistent/dir/x.svg"}, 2,
       "trafego impossivel: falha ao criar um arquivo temporario em /nonexistent/dir/: No such "
       "file or directory"},
  };
  // Each case checks only its status and a fragment of standard error.
  for (const Case &c : cases) {
    ::Run r = runStatusTool(NOW, c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

// The example configuration the package ships replaces the whole configuration,
// so loading it twice leaves one copy, and it is one the program runs on.
TEST_F(StatusTest, TheShippedExampleConfigurationFlagsNothing) {
  const std::string example = readFile(VKR_EXAMPLE_CONFIG);
  // Loaded twice on purpose: the counts below show that the second load replaced the first instead
  // of adding to it.
  sql(example);
  sql(example);
  EXPECT_EQ(sqlRows("select (select count(*) from configs), (select count(*) from rede), "
                    "(select count(*) from tempos), (select count(*) from faixas), "
                    "(select count(*) from categorias), (select count(*) from IPcam)"),
            (Rows{{"1", "1", "1", "4", "10", "4"}}));
  ::Run r = runStatusTool(NOW, {"--disk-warning", "0", "--no-service-check"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char *line : {"Pistas                      : 4",
                           "Periodo das amostras        : 5 min",
                           "Resumo: 0 problemas criticos, 0 avisos"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// The exit statuses a bad option gives, as the help and the manual page state them.
TEST_F(StatusTest, ABadOptionEndsEachModeWithItsStatus) {
  // A bad option exits 3 in the report and check, and 2 in the audit, traffic and metrics modes.
  struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"--nope"}, 3},                            // report
      {{"--lag-warning", "x"}, 3},                // report
      {{"--audit", "2025-03-14", "--nope"}, 2},   // audit: it cannot run
      {{"--trafego", "2025-03-14", "--nope"}, 2}, // the day's traffic, likewise
      {{"--prometheus", "--nope"}, 2},            // metrics: nothing written
      {{"--prometheus", "--disk-warning", "9:1"}, 2},
      {{"--livro", ""}, 3},                         // the book's place must be named
      {{"--if-dir-exists"}, 3},                     // only with --prometheus FILE
  };
  for (auto &c : cases) {
    ::Run r = runStatusTool(NOW, c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << "\n" << r.out << r.err;
    // Every mode points to --help on standard error.
    EXPECT_NE(r.err.find("(veja --help)"), std::string::npos) << r.err;
  }
}

namespace {

// Ends in a slash, so file names are appended directly.
const std::string PROM_DIR = std::string(VKR_TEST_TMP) + "/prometheus/";

// The names in a directory, hidden ones (a temporary file) included, one a
// line, in order.
std::string entries(const std::string &dir) {
  // Unlike names(), only "." and ".." are skipped, so a hidden temporary file is listed.
  std::set<std::string> v;
  if (DIR *d = opendir(dir.c_str())) {
    while (struct dirent *e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) v.insert(e->d_name);
    closedir(d);
  }
  std::string s;
  for (const std::string &n : v) s += n + "\n";
  return s;
}

// The metrics without the values of the build machine: its free disk, its
// clock's synchronization and the time its disk has left (the last metric,
// absent where the database does not grow).
std::string semHost(std::string s) {
  // erase(p+1, q-p), with q the line's newline, removes from just after the leading newline
  // through q. The HELP and TYPE lines stay.
  for (const char *nome : {"\nvkr_disk_free_ratio ", "\nvkr_clock_synchronized "}) {
    const size_t p = s.find(nome);
    if (p != std::string::npos) s.erase(p + 1, s.find('\n', p + 1) - p);
  }
  // Everything from the disk time-left HELP onward is cut, since that metric is the last one when
  // present.
  const size_t dias = s.find("# HELP vkr_db_disk_time_left_seconds ");
  if (dias != std::string::npos) s.erase(dias);
  return s;
}

// The day health lines of lanes 1 to n, each in state estado[lane - 1].
std::string saude(const std::vector<std::string> &estado) {
  // Nine states per lane, in a fixed order; for each lane, only the named state reads 1.
  static const char *const NOMES[] = {"ok", "parada", "lacuna", "valor constante", "fora da faixa",
                                      "leituras invalidas", "noite maior que dia",
                                      "volume anormal", "calibracao"};
  std::string s;
  for (size_t p = 1; p <= estado.size(); ++p)
    for (const char *n : NOMES)
      s += "vkr_lane_health{lane=\"" + std::to_string(p) + "\",state=\"" + n + "\"} " +
           (estado[p - 1] == n ? "1" : "0") + "\n";
  return s;
}

struct PrometheusTest : StatusTest {
  void SetUp() override {
    StatusTest::SetUp();
    // The metrics directory is emptied, so each test sees only the files its own runs leave.
    std::system(("rm -rf '" + PROM_DIR + "' && mkdir -p '" + PROM_DIR + "'").c_str());
  }
};

} // namespace

TEST_F(PrometheusTest, MetricsOfAKnownScenario) {
  Config c;
  c.pistas = 3;
  loadConfig(c);
  // 09:31 and 09:32 fall in 09:30–09:45, which ended at 09:45: 35 min = 2100 s at 10:20.
  passagens(1, 2, "2025-03-14 09:31:00", 60, 0); // an interval that ended 35 min ago waits
  passagens(1, 5, "2025-03-14 09:40:00", 60, 1);
  passagens(2, 3, "2025-03-14 10:01:00", 60, 1);
  passagens(3, 4, "2025-03-14 08:00:00", 60, 1); // lane 3: nothing in the last hour
  // Yesterday, lane 2: 2 of its 12 passages not counted; and one passage 10 min ahead.
  passagens(2, 10, "2025-03-13 12:00:00", 60, 1);
  addPassagem(2, 0, 2, 150, "", "2025-03-13 13:00:00", 1);
  addPassagem(2, 100, 2, 0, "", "2025-03-13 13:01:00", 1);
  // 10 min past NOW, it is the one future passage and the third pending one. It is left out of the
  // last hour: lane 1 has 09:31, 09:32 and 09:40–09:44, which makes 7.
  addPassagem(1, 100, 2, 150, "", "2025-03-14 10:30:00");
  sql("insert into amostras (ARQUIVO, DATAHORA, ENVIADO) values"
      " ('250314090000.txt', '2025-03-14 09:00:00', 1), ('250314091500.txt', '2025-03-14 09:15:00', 0);"
      "insert into FTPfiles (name, dthr_create, dthr_send_ini, dthr_send_end) values"
      " ('sndpct_250314090000.txt', '2025-03-14 09:00:00', ' ', ' '),"
      " ('sndpct_250314091500.txt', '2025-03-14 09:15:00', ' ', ' ')");
  // Written at 09:30:10, it has waited 49 min 50 s = 2990 s at 10:20.
  writtenAt(std::string(VKR_CONS_DIR) + "250314091500.txt", "2025-03-14 09:30:10");
  // The 09:00 list has no copy, so it waits from its interval's end, 09:15: 3900 s, the oldest,
  // and it counts as the one without a copy.
  writtenAt(std::string(VKR_FTP_DIR) + "sndpct_250314091500.txt", "2025-03-14 09:30:20");
  const std::string before = everything();

  const std::string file = PROM_DIR + "vkr.prom";
  ::Run r = runStatusTool(NOW, {"--prometheus", file, "--no-service-check"});
  EXPECT_EQ(r.status, 0) << r.err;
  // With a file named, the metrics go to the file and standard output stays empty.
  EXPECT_EQ(r.out, "");
  const std::string m = readFile(file);
  // The machine-dependent values are checked only loosely here; semHost removes them before the
  // exact comparison.
  EXPECT_NE(m.find("\nvkr_disk_free_ratio 0."), std::string::npos) << m;
  EXPECT_TRUE(m.find("\nvkr_clock_synchronized 0\n") != std::string::npos ||
              m.find("\nvkr_clock_synchronized 1\n") != std::string::npos) << m;
  EXPECT_EQ(semHost(m),
            "# HELP vkr_up 1 quando o banco de dados respondeu e a configuracao foi lida; com 0 "
            "nenhuma outra metrica e escrita\n"
            "# TYPE vkr_up gauge\n"
            "vkr_up 1\n"
            "# HELP vkr_config_ok 1 quando a configuracao nao tem problema que o viduzevazVKR "
            "recuse ou trate mal\n"
            "# TYPE vkr_config_ok gauge\n"
            "vkr_config_ok 1\n"
            "# HELP vkr_info Identidade do contador: estacao (rede.IDVK), pistas e periodo das "
            "amostras em minutos; sempre 1\n"
            "# TYPE vkr_info gauge\n"
            "vkr_info{station=\"37\",lanes=\"3\",period_minutes=\"15\"} 1\n"
            "# HELP vkr_problems Problemas que viduzevazVKR-status --check aponta, por gravidade\n"
            "# TYPE vkr_problems gauge\n"
            "vkr_problems{severity=\"warning\"} 5\n"
            "vkr_problems{severity=\"critical\"} 0\n"
            "# HELP vkr_lag_seconds Atraso da consolidacao: ha quanto tempo terminou o intervalo "
            "encerrado mais antigo com passagens por consolidar; 0 sem nenhum\n"
            "# TYPE vkr_lag_seconds gauge\n"
            "vkr_lag_seconds 2100\n"
            "# HELP vkr_pending_passages Passagens ainda nao consolidadas\n"
            "# TYPE vkr_pending_passages gauge\n"
            "vkr_pending_passages 3\n"
            "# HELP vkr_ended_intervals_waiting Intervalos encerrados com passagens por consolidar\n"
            "# TYPE vkr_ended_intervals_waiting gauge\n"
            "vkr_ended_intervals_waiting 1\n"
            "# HELP vkr_records_unsent Registros em amostras ainda nao enviados (ENVIADO=0)\n"
            "# TYPE vkr_records_unsent gauge\n"
            "vkr_records_unsent 1\n"
            "# HELP vkr_oldest_unsent_record_age_seconds Espera do registro nao enviado mais "
            "antigo, desde que seu arquivo foi escrito; 0 sem nenhum\n"
            "# TYPE vkr_oldest_unsent_record_age_seconds gauge\n"
            "vkr_oldest_unsent_record_age_seconds 2990\n"
            "# HELP vkr_last_record_timestamp_seconds Inicio do intervalo mais recente em "
            "amostras, tempo Unix\n"
            "# TYPE vkr_last_record_timestamp_seconds gauge\n"
            "vkr_last_record_timestamp_seconds " +
                std::to_string(utcSeconds("2025-03-14 09:15:00")) +
                "\n"
                "# HELP vkr_picture_lists_queued Listas de imagens na fila do envio, ainda nao "
                "enviadas\n"
                "# TYPE vkr_picture_lists_queued gauge\n"
                "vkr_picture_lists_queued 2\n"
                "# HELP vkr_oldest_queued_picture_list_age_seconds Espera da lista de imagens na "
                "fila mais antiga, desde a sua copia; 0 sem nenhuma\n"
                "# TYPE vkr_oldest_queued_picture_list_age_seconds gauge\n"
                "vkr_oldest_queued_picture_list_age_seconds 3900\n"
                "# HELP vkr_picture_lists_without_copy Listas de imagens na fila sem a copia no "
                "diretorio de envio\n"
                "# TYPE vkr_picture_lists_without_copy gauge\n"
                "vkr_picture_lists_without_copy 1\n"
                "# HELP vkr_lane_passages_last_hour Passagens da pista na ultima hora\n"
                "# TYPE vkr_lane_passages_last_hour gauge\n"
                "vkr_lane_passages_last_hour{lane=\"1\"} 7\n"
                "vkr_lane_passages_last_hour{lane=\"2\"} 3\n"
                "vkr_lane_passages_last_hour{lane=\"3\"} 0\n"
                "# HELP vkr_lane_health Saude da pista no dia julgado (ontem depois das 00:15, ou "
                "--dia): 1 no seu estado, o primeiro que falha, ou ok\n"
                "# TYPE vkr_lane_health gauge\n" +
                saude({"ok", "leituras invalidas", "ok"}) +
                "# HELP vkr_book_missing Dias que a saude do dia e a projecao do disco precisam e "
                "que nem o livro dos dias tinha nem esta execucao leu; as regras que os usam nao "
                "julgam\n"
                "# TYPE vkr_book_missing gauge\n"
                "vkr_book_missing 10\n"
                "# HELP vkr_future_passages Passagens com data futura, alem do limite a frente do "
                "relogio: o programa as deixa esperando\n"
                "# TYPE vkr_future_passages gauge\n"
                "vkr_future_passages 1\n"
                "# HELP vkr_clock_synchronized 1 quando o kernel diz que o relogio esta "
                "sincronizado\n"
                "# TYPE vkr_clock_synchronized gauge\n"
                "# HELP vkr_disk_free_ratio Fracao livre do sistema de arquivos do diretorio dos "
                "registros (0 a 1)\n"
                "# TYPE vkr_disk_free_ratio gauge\n"
                "# HELP vkr_period_seconds Periodo das amostras (tempos.TEMPO_AMOSTRA) em segundos\n"
                "# TYPE vkr_period_seconds gauge\n"
                "vkr_period_seconds 900\n");
  EXPECT_EQ(everything(), before);

  // Standard output gets the same; the program's state, when asked, comes first.
  ::Run out = runStatusTool(NOW, {"--prometheus", "--no-service-check"});
  EXPECT_EQ(out.status, 0);
  // Without a file, standard output carries the same metrics.
  EXPECT_EQ(semHost(out.out), semHost(m));
  ::Run asked = runStatusTool(NOW, {"--prometheus"});
  // Without --no-service-check, the running metric follows vkr_config_ok, and its 0 adds a
  // critical problem.
  EXPECT_NE(asked.out.find("vkr_config_ok 1\n"
                           "# HELP vkr_program_running 1 quando o viduzevazVKR esta rodando (o "
                           "estado do servico sob o systemd)\n"
                           "# TYPE vkr_program_running gauge\n"
                           "vkr_program_running 0\n"),
            std::string::npos) << asked.out;
  EXPECT_NE(asked.out.find("vkr_problems{severity=\"critical\"} 1\n"), std::string::npos);
}

// The metrics service's own command line takes the administrator's options
// from VKR_STATUS_OPTIONS, as `systemctl edit` sets it: systemd splits an
// unbraced $VAR at blanks into words, and drops it when unset or empty.
TEST_F(PrometheusTest, TheServiceTakesItsOptionsFromItsEnvironment) {
  const std::string unit = readFile(VKR_STATUS_UNIT);
  const size_t at = unit.find("\nExecStart=");
  ASSERT_NE(at, std::string::npos) << unit;
  // at + 11 skips "\nExecStart="; the substring runs to the end of that line.
  std::istringstream execStart(unit.substr(at + 11, unit.find('\n', at + 1) - at - 11));
  std::vector<std::string> words;
  for (std::string w; execStart >> w;) words.push_back(w);
  ASSERT_GT(words.size(), 1u);
  const std::string file = PROM_DIR + "viduzevazvkr.prom";
  // An empty option string yields no words, and the double blank still yields exactly four words,
  // as systemd's splitting would.
  for (const char *options : {"", "--disk-warning 101  --max-speed 180"}) {
    std::vector<std::string> args = {"--no-service-check"};
    for (size_t i = 1; i < words.size(); ++i) { // words[0]: the tool
      // The variable's words go in where it stands on the unit's command line.
      if (words[i] == "$VKR_STATUS_OPTIONS") {
        std::istringstream o(options);
        for (std::string w; o >> w;) args.push_back(w);
      } else {
        const size_t slash = words[i].rfind('/');
        // The collector's file, moved into the build tree.
        args.push_back(slash != std::string::npos && words[i].substr(slash) == "/viduzevazvkr.prom"
                           ? file
                           : words[i]);
      }
    }
    ::Run r = runStatusTool(NOW, args);
    EXPECT_EQ(r.status, 0) << options << "\n" << r.err;
    // --disk-warning 101: every disk is below it.
    EXPECT_NE(readFile(file).find(std::string("\nvkr_problems{severity=\"warning\"} ") +
                                  (*options ? "1" : "0") + "\n"),
              std::string::npos)
        << options << "\n" << readFile(file);
  }
}

TEST_F(PrometheusTest, WrittenEvenWithoutTheDatabaseNotWithoutItsDirectory) {
  const std::string file = PROM_DIR + "vkr.prom";
  const std::vector<std::string> away = {"MYSQL_UNIX_PORT=" + std::string(VKR_TEST_TMP) + "/none.sock"};
  ::Run down = runStatusTool(NOW, {"--prometheus", file}, away);
  // With no database, the file is still written, holding vkr_up 0 alone; the run exits 0 and the
  // error goes to standard error.
  EXPECT_EQ(down.status, 0) << down.err;
  EXPECT_EQ(readFile(file),
            "# HELP vkr_up 1 quando o banco de dados respondeu e a configuracao foi lida; com 0 "
            "nenhuma outra metrica e escrita\n"
            "# TYPE vkr_up gauge\n"
            "vkr_up 0\n");
  EXPECT_NE(down.err.find("Can't connect"), std::string::npos) << down.err;

  const std::string nowhere = PROM_DIR + "none/vkr.prom";
  ::Run cannot = runStatusTool(NOW, {"--prometheus", nowhere});
  // A missing directory for the file is a failure: status 2 with a message naming the path.
  EXPECT_EQ(cannot.status, 2);
  EXPECT_EQ(cannot.err.rfind("viduzevazVKR-status: nao foi possivel escrever " + nowhere, 0), 0u)
      << cannot.err;

  // Where node_exporter is absent the minutely run keeps the day book alone,
  // silently; a failure still says why.
  const std::string book = std::string(VKR_TEST_TMP) + "/livro-prom/";
  std::system(("rm -rf '" + book + "' && mkdir -p '" + book + "'").c_str());
  ::Run kept = runStatusTool(NOW, {"--if-dir-exists", "--livro", book, "--prometheus", nowhere});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.out + kept.err, "");
  // One folder for the run's key, holding the key and the judged day.
  const std::string pasta = entries(book);
  // The book holds a single "chave-" folder.
  ASSERT_EQ(pasta.rfind("chave-", 0), 0u) << pasta;
  EXPECT_EQ(pasta.find('\n'), pasta.size() - 1) << pasta;
  // Inside it: the judged day, 2025-03-13, the day before NOW, and the key.
  EXPECT_EQ(entries(book + pasta.substr(0, pasta.size() - 1)), "2025-03-13.txt\nchave\n");
  ::Run gone = runStatusTool(NOW, {"--if-dir-exists", "--prometheus", nowhere}, away);
  EXPECT_EQ(gone.status, 2);
  EXPECT_EQ(gone.out, "");
  EXPECT_NE(gone.err.find("Can't connect"), std::string::npos) << gone.err;

  ::Run bad = runStatusTool(NOW, {"--prometheus", file, "--lag-critical", "9:1"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("valor invalido para --lag-critical"), std::string::npos) << bad.err;
  // Only the file itself is left: no temporary file beside it.
  EXPECT_EQ(entries(PROM_DIR), "vkr.prom\n");
}

// The temporary file appears only once the metrics are made: a run killed
// while the database keeps it waiting leaves nothing beside the file.
TEST_F(PrometheusTest, NoTemporaryFileWhileTheDatabaseIsRead) {
  const std::string file = PROM_DIR + "vkr.prom";
  const std::string sock = std::string(VKR_TEST_TMP) + "/mudo.sock";
  // A socket file left by an earlier run would make bind fail.
  std::remove(sock.c_str());
  // A server that takes the connection and never answers.
  const int l = socket(AF_UNIX, SOCK_STREAM, 0);
  // The struct is zeroed and the assertion leaves room for the terminating byte, so the path ends
  // properly.
  struct sockaddr_un a = {};
  a.sun_family = AF_UNIX;
  ASSERT_LT(sock.size(), sizeof a.sun_path);
  std::memcpy(a.sun_path, sock.c_str(), sock.size());
  ASSERT_EQ(bind(l, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  ASSERT_EQ(listen(l, 4), 0);
  ::Run r;
  // The tool runs in a thread, because it blocks waiting for the greeting this server never sends.
  std::thread run([&] { r = runStatusTool(NOW, {"--prometheus", file}, {"MYSQL_UNIX_PORT=" + sock}); });
  // Once the tool has connected it waits for the server's greeting.
  const int c = accept(l, nullptr, nullptr);
  EXPECT_GE(c, 0);
  usleep(200000);
  // After 200 ms of waiting on the server, the directory must still be empty.
  const std::string seen = entries(PROM_DIR);
  // Closing the connection makes the tool's read fail, so it goes on to write vkr_up 0.
  close(c);
  close(l);
  run.join();
  std::remove(sock.c_str());
  EXPECT_EQ(seen, "") << "while the database was being read";
  // The run still exits 0, and only the finished file remains.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(entries(PROM_DIR), "vkr.prom\n");
  EXPECT_NE(readFile(file).find("\nvkr_up 0\n"), std::string::npos) << readFile(file);
}

TEST_F(PrometheusTest, AReaderNeverSeesAPartialFile) {
  passagens(1, 30, "2025-03-14 09:30:00", 60, 1);
  const std::string file = PROM_DIR + "vkr.prom";
  ::Run first = runStatusTool(NOW, {"--prometheus", file, "--no-service-check"});
  ASSERT_EQ(first.status, 0) << first.err;
  // The reference content, without its machine-dependent values.
  const std::string whole = semHost(readFile(file));
  // A sanity check that the reference is a whole file: semHost keeps this TYPE line.
  ASSERT_NE(whole.find("# TYPE vkr_disk_free_ratio gauge\n"), std::string::npos);

  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, partial{0};
  std::string seen;
  std::thread reader([&] {
    while (!done) {
      const std::string m = readFile(file);
      ++reads;
      // Each read that differs from the reference counts as partial; the first such content is
      // kept to print.
      if (semHost(m) != whole && partial++ == 0) seen = m;
    }
  });
  int runs = 0;
  // 40 rewrites while the reader loops; the loop stops at the first failing run.
  for (; runs < 40; ++runs)
    if (runStatusTool(NOW, {"--prometheus", file, "--no-service-check"}).status != 0) break;
  done = true;
  reader.join();
  EXPECT_EQ(runs, 40);
  // More reads than runs shows that the reader really overlapped the writes.
  EXPECT_GT(reads.load(), runs);
  EXPECT_EQ(partial.load(), 0) << "of " << reads.load() << " reads, e.g.:\n" << seen;
  EXPECT_EQ(entries(PROM_DIR), "vkr.prom\n");
}
