// The built program under faketime against the private server: start-up, its
// messages and failure exits, and the whole job from passage rows to records.
#include "count_model.h"
#include "cycle/journal_internal.h"
#include "program.h"
#include "testdb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

VKR_USES_DATABASE();

namespace {

const char *const BANNER =
    "*************************************************************\n"
    "* Programa ViduzevazVKR versao 1.2 - 28/11/2017             *\n"
    "*                       versao 1.3 - 08/01/2018             *\n"
    "*                       versao 1.5 - 12/01/2018             *\n"
    "*                       versao 1.6 - 17/01/2018             *\n"
    "*                       versao 1.7 - 23/01/2018             *\n"
    "*                       versao 1.9 - 29/01/2018             *\n"
    "*                       versao 2.1 - 11/04/2018             *\n"
    "*                       versao 3.0 - 14/10/2019             *\n"
    "*                       versao 3.1 - 13/11/2019             *\n"
    "*                     versao 3.5.2 - 16/08/2021             *\n"
    "*                     versao 3.6.0 - 05/01/2025             *\n"
    "*                                                           *\n"
    "* Viduzevaz passagens - user: ruvendo                       *\n"
    "*                                                           *\n"
    "* Arquivo de consolidacao no formato ASCII                  *\n"
    "*                                                           *\n";

const char *const NO_DATA = "\n\nSem dados!!! Aguardando tempo da proxima consolidacao!\n\n";

struct CycleTest : ::testing::Test {
  void SetUp() override { freshDirs(); }
};

} // namespace

TEST_F(CycleTest, StartUpAndFirstPass) {
  loadConfig(Config{});
  addPassagem(9, 100, 2, 150, "", "2025-03-14 09:00:00"); // purged
  ::Run r = runProgram("2025-03-14 10:20:00", 50, 20, NO_DATA);
  const std::string expected =
      std::string(BANNER) +
      "* Responsavel: equipe de manutencao de campo                *\n"
      "* Contato: manutencao@example.com                           *\n"
      "*************************************************************\n"
      "\n"
      "\nLe configs..."
      "\n\nIDVK = 37"
      "\n\nNR Faixas/Pistas: 2"
      "\n\nVerificando presenca de cameras IP...nao presentes!!!"
      "\n\nLimpando erros e inconsistencias na tabela de passagens... pronto! ...1 linhas removidas!"
      "\n\nPeriodo das amostras (m): 15 30 45 60 "
      "\n\nConfiguracao das faixas lida com sucesso!!"
      "\n\nConfiguracao das categorias lida com sucesso!!"
      "\n\nTempo da amostra = 15"
      "\n\nQuantidade de amostras a consolidar = 54"
      "\n\nConfiguracao dos fatores lido com sucesso!!"
      "\nFatores (km/h):"
      "\n\t<40           -> 0"
      "\n\t>=40 e <60    -> 0"
      "\n\t>=60 e <80    -> 0"
      "\n\t>=80 e <100   -> 0"
      "\n\t>=100 e <120  -> 0"
      "\n\t>=120 e < 140 -> 0"
      "\n\t>=140         -> 0"
      "\n\nViduzevazndo passagens anteriores a partir de: " +
      NO_DATA;
  EXPECT_EQ(r.out, expected);
  // Every banner line is 61 characters wide.
  for (size_t p = 0, i = 0; i < 20; ++i) {
    size_t nl = r.out.find('\n', p);
    EXPECT_EQ(nl - p, 61u) << "banner line " << i + 1;
    p = nl + 1;
  }
  EXPECT_EQ(r.err, "");
}

TEST_F(CycleTest, StartUpVariants) {
  struct {
    const char *name;
    const char *sql;                  // run after the default configuration
    std::vector<std::string> present; // in this order
    std::vector<std::string> absent;
    int exitStatus;                   // -1: keeps running
    bool refused;                     // idles: the backlog passage stays unconsolidated
  } cases[] = {
      {"period 5", "update tempos set TEMPO_AMOSTRA=5",
       {"\n\nPeriodo das amostras (m): 5 10 15 20 25 30 35 40 45 50 55 60 \n\n", NO_DATA},
       {},
       -1, false},
      {"period 7 refused", "update tempos set TEMPO_AMOSTRA=7",
       {" pronto! ...0 linhas removidas!\nTempo da amostra de 7 minutos nao suportado (use 5, 6, "
        "10, 12, 15, 20, 30 ou 60)!!! Impossivel realizar consolidacoes!!!\n\n",
        "\nTempo da amostra de 7 minutos nao suportado"},
       {"Periodo das amostras", "Sem dados"},
       -1, true},
      {"period 3 refused", "update tempos set TEMPO_AMOSTRA=3",
       {"\nTempo da amostra de 3 minutos nao suportado", "\nTempo da amostra de 3 minutos"},
       {"Periodo das amostras"},
       -1, true},
      {"period 90 refused", "update tempos set TEMPO_AMOSTRA=90",
       {"\nTempo da amostra de 90 minutos nao suportado", "\nTempo da amostra de 90 minutos"},
       {"Periodo das amostras"},
       -1, true},
      {"period 0", "update tempos set TEMPO_AMOSTRA=0",
       {"\nTempo da amostra eh zero!!! Impossível realizar consolidacoes!!!\n\n",
        "\nTempo da amostra eh zero!!!"},
       {"Periodo das amostras", "Configuracao das faixas"},
       -1, true},
      {"no tempos row", "delete from tempos",
       {" pronto! ...0 linhas removidas!\n\nImpossivel ler tempo da amostra!!!!"},
       {"Periodo"},
       0, false},
      {"no faixas row", "delete from faixas",
       {"\n\nPeriodo das amostras (m): 15 30 45 60 \n\nImpossivel ler configuracao das faixas!!!!"},
       {"Configuracao das faixas lida"},
       0, false},
      {"no categorias row", "delete from categorias",
       {"\n\nConfiguracao das faixas lida com sucesso!!\n\nImpossivel ler configuracao das "
        "categorias!!!!"},
       {},
       0, false},
      {"identifier 0, no factors row", "update rede set IDVK=0; update configs set ID=2",
       {"\nLe configs...\n\nNR Faixas/Pistas: 2",
        "\n\nImpossivel ler configuracao dos fatores - Adotando zeros!!!!\nFatores (km/h):"
        "\n\t<40           -> 0"},
       {"IDVK"},
       -1, false},
      {"factors", "update configs set fator_me40=-3, fator_ma140=12",
       {"\n\t<40           -> -3", "\n\t>=140         -> 12"},
       {},
       -1, false},
      {"cameras", "update configs set campres=1; insert into IPcam (ATIVA) values (1), (0), (1)",
       {"\n\nVerificando presenca de cameras IP...presentes!!! Pistas: 1 ativa | 2 nao ativa |"
        "\n\nLimpando"},
       {},
       -1, false},
      {"cameras without IPcam rows", "update configs set campres=1",
       {"\n\nVerificando presenca de cameras IP...presentes!!!\n\nLimpando"},
       {},
       -1, false},
      {"negative camera flag", "update configs set campres=-1",
       {"cameras IP...nao presentes!!!"},
       {},
       -1, false},
      {"9 lanes used as 8",
       "update configs set NR_PISTAS=9, campres=1; insert into IPcam (ATIVA) values"
       " (1), (1), (1), (1), (1), (1), (1), (1), (1), (1)",
       {"\n\nNR Faixas/Pistas: 9\n\nNR Faixas/Pistas acima do maximo de 8 suportado pelo contador! "
        "Usando 8.",
        " 8 ativa |\n\n", NO_DATA},
       {" 9 ativa"},
       -1, false},
      {"0 lanes refused", "update configs set NR_PISTAS=0",
       {"\n\nNR Faixas/Pistas: 0\n\nNR Faixas/Pistas invalido (0)! Nenhuma passagem sera "
        "consolidada ate corrigir configs.NR_PISTAS e reiniciar o programa!!!",
        "\nNR Faixas/Pistas invalido (0)!!! Impossivel realizar consolidacoes!!!\n\n",
        "\nNR Faixas/Pistas invalido (0)!!!"},
       {"Periodo das amostras"},
       -1, true},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    loadConfig(Config{});
    sql(c.sql);
    // A backlog passage that a refused configuration must leave alone.
    addPassagem(1, 100, 2, 150, "", "2025-03-14 09:00:00");
    ::Run r = runProgram("2025-03-14 10:20:00", 100, c.exitStatus >= 0 ? 20 : 1.0);
    size_t pos = 0;
    for (auto &s : c.present) {
      size_t p = r.out.find(s, pos);
      EXPECT_NE(p, std::string::npos) << "missing, in order: " << s << "\n--- output:\n" << r.out;
      if (p != std::string::npos) pos = p + 1;
    }
    for (auto &s : c.absent) EXPECT_EQ(r.out.find(s), std::string::npos) << s;
    if (c.exitStatus >= 0) {
      EXPECT_TRUE(r.exited);
      EXPECT_EQ(r.status, c.exitStatus);
      EXPECT_EQ(r.out.back(), '!') << "ends right after its message";
    } else {
      EXPECT_FALSE(r.exited) << r.out << r.err;
    }
    if (c.refused) {
      EXPECT_EQ(sqlInt("select count(*) from passagens where consol=0"), 1);
    }
  }
}

TEST_F(CycleTest, UnreachableServerEndsWithItsMessage) {
  const std::string saved = std::getenv("MYSQL_UNIX_PORT");
  setenv("MYSQL_UNIX_PORT", (PrivateServer::dir() + "/nowhere.sock").c_str(), 1);
  ::Run r = runProgram("2025-03-14 10:20:00", 50, 20);
  setenv("MYSQL_UNIX_PORT", saved.c_str(), 1);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Can't connect to local server through socket"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\nsqlconecta: "), std::string::npos) << r.err;
  EXPECT_EQ(r.out.substr(r.out.size() - 14), "\nLe configs...");
}

namespace {

// The record the count model expects for the rows the test inserts.
struct Passage {
  int lane, tvel, tocup;
  std::string img, when;
};

std::string expectedRecord(const std::string &start, int lanes, const std::vector<Passage> &ps) {
  std::vector<ModelLane> l(lanes);
  for (auto &p : ps) l[p.lane - 1].add(p.tvel, p.tocup);
  char buf[64];
  // start is "2025-03-14 23:30:00"
  std::snprintf(buf, sizeof buf, "#0001#0037#%s/%s/%s#%s#15", start.substr(8, 2).c_str(),
                start.substr(5, 2).c_str(), start.substr(0, 4).c_str(), start.substr(11).c_str());
  std::string r = buf;
  for (int j = 0; j < lanes; ++j) {
    std::snprintf(buf, sizeof buf, "|%02d", j);
    r += buf;
    for (int k = 0; k < 10; ++k) {
      std::snprintf(buf, sizeof buf, "%c%04d", k ? ',' : '#', l[j].cat[k]);
      r += buf;
    }
    for (int k = 0; k < 10; ++k) {
      std::snprintf(buf, sizeof buf, "%c%04d", k ? ',' : '#', l[j].cls[k]);
      r += buf;
    }
    std::snprintf(buf, sizeof buf, "#%04d#%04d#%04d#0000", int(l[j].meanSpeed()),
                  int(l[j].meanLength()), l[j].n / 15);
    r += buf;
  }
  return r + "#";
}

std::string stem(const std::string &start) { // "2025-03-14 23:30:00" -> "250314233000"
  return start.substr(2, 2) + start.substr(5, 2) + start.substr(8, 2) + start.substr(11, 2) +
         start.substr(14, 2) + "00";
}

} // namespace

TEST_F(CycleTest, DrainsTheBacklogAcrossMidnightThenFollowsTheClock) {
  Config c;
  c.pistas = 3;
  c.campres = 1;
  c.cameras = {1, 0, 1};
  loadConfig(c);

  // Valid passages by interval start. Times stay distinct so that rows arrive in
  // insertion order.
  std::map<std::string, std::vector<Passage>> intervals = {
      {"2025-03-14 23:30:00",
       {{1, 100, 150, "a1.jpg", "2025-03-14 23:30:00"},
        {2, 200, 60, "a2.jpg", "2025-03-14 23:31:10"},
        {3, 150, 400, "a3.jpg", "2025-03-14 23:40:00"},
        {1, 300, 100, "a4.jpg", "2025-03-14 23:44:59"}}},
      {"2025-03-14 23:45:00", // the day's last interval: only the backlog reaches it
       {{2, 100, 250, "b1.jpg", "2025-03-14 23:50:00"},
        {3, 100, 150, "b2.jpg", "2025-03-14 23:59:59"}}},
      {"2025-03-15 00:00:00",
       {{1, 100, 150, "c1.jpg", "2025-03-15 00:00:00"},
        {1, 120, 480, "c2.jpg", "2025-03-15 00:05:00"},
        {1, 200, 100, "c3.jpg", "2025-03-15 00:06:00"}}},
      {"2025-03-15 00:15:00", {{3, 80, 2000, "d1.jpg", "2025-03-15 00:20:00"}}},
      // Stamped ahead of the program's clock: the detectors keep counting.
      {"2025-03-15 00:45:00", {{2, 100, 150, "e1.jpg", "2025-03-15 00:52:00"}}},
  };
  for (auto &iv : intervals) {
    for (auto &p : iv.second) addPassagem(p.lane, p.tvel, 2, p.tocup, p.img, p.when);
    if (iv.first == "2025-03-15 00:00:00") {
      // Rows the program must skip but mark with their interval.
      addPassagem(5, 100, 2, 150, "lane5.jpg", "2025-03-15 00:07:00");
      addPassagem(2, 100, -1, 150, "neg.jpg", "2025-03-15 00:08:00");
    }
  }
  addPassagem(0, 100, 2, 150, "lane0.jpg", "2025-03-14 23:35:00"); // purged at start-up
  addPassagem(5, 100, 2, 150, "only.jpg", "2025-03-15 00:31:00");  // an interval of invalid rows
  addPassagem(1, 100, 2, 150, "now.jpg", "2025-03-15 01:14:00");   // not over when it stops

  // Back to the backlog after a success in waiting mode (a cleared interval says
  // the same after its own message).
  ::Run r = runProgram("2025-03-15 00:50:00", 100, 90,
                       "Viduzevazcao OK...Verificando se existem passagens anteriores a "
                       "consolidar!\n\n");
  ASSERT_FALSE(r.exited) << r.out << r.err;
  EXPECT_EQ(r.err, "");

  // Mode changes, in order.
  const std::string ok = "\n\nViduzevazcao OK...";
  size_t pos = 0;
  for (const char *s :
       {"...1 linhas removidas!", "Aguardando tempo da proxima consolidacao anterior a data atual!",
        "Aguardando tempo da proxima consolidacao anterior a data atual!",
        "Aguardando tempo da proxima consolidacao anterior a data atual!",
        "Aguardando tempo da proxima consolidacao anterior a data atual!",
        "Intervalo sem passagens validas: 1 passagens invalidas marcadas como consolidadas!",
        // The hour's first boundary test holds waiting mode for up to 15 minutes,
        // so when it publishes depends on where its passes stand at 01:00.
        "Sem dados!!!", "Data Atual = 2025-03-15 01:",
        "Preparando para gravar arquivo 250315004500.txt",
        "Verificando se existem passagens anteriores a consolidar!"}) {
    size_t p = r.out.find(s, pos);
    ASSERT_NE(p, std::string::npos) << "missing, in order: " << s << "\n" << r.out;
    pos = p + 1;
  }
  EXPECT_EQ(countOf(r.out, ok), 5);

  // Records, byte for byte, and their registration.
  Rows amostras = sqlRows("select ARQUIVO, DATAHORA, ENVIADO from amostras order by id");
  Rows ftp = sqlRows("select name, dthr_create, dthr_send_ini, dthr_send_end from FTPfiles order by id");
  ASSERT_EQ(amostras.size(), intervals.size());
  ASSERT_EQ(ftp.size(), intervals.size());
  size_t i = 0;
  for (auto &iv : intervals) {
    SCOPED_TRACE(iv.first);
    const std::string name = stem(iv.first) + ".txt";
    EXPECT_EQ(amostras[i], (std::vector<std::string>{name, iv.first, "0"}));
    EXPECT_EQ(ftp[i], (std::vector<std::string>{"sndpct_" + name, iv.first, " ", " "}));
    EXPECT_EQ(readFile(VKR_CONS_DIR + name), expectedRecord(iv.first, 3, iv.second));
    std::string list;
    for (auto &p : iv.second)
      if (p.lane != 2) list += "\"" + p.img + "\"\n";
    EXPECT_EQ(readFile(VKR_FTP_DIR "sndpct_" + name), list);
    ++i;
  }

  // Every passage of an ended interval marked; the one still in progress not.
  EXPECT_EQ(sqlRows("select img_file from passagens where consol=0"), (Rows{{"now.jpg"}}));
  EXPECT_EQ(sqlInt("select count(*) from passagens where img_file='lane0.jpg'"), 0);
}

namespace {

const char *const CLEARED =
    "\n\nIntervalo sem nova amostra! Verificando se existem passagens anteriores a consolidar!";
const char *const BACKLOG_SEARCH = "\n\nViduzevazndo passagens anteriores a partir de: ";

// The needles appear in out in this order; the position after the last one.
size_t inOrder(const std::string &out, const std::vector<std::string> &needles) {
  size_t pos = 0;
  for (auto &s : needles) {
    const size_t p = out.find(s, pos);
    EXPECT_NE(p, std::string::npos) << "missing, in order: " << s << "\n--- output:\n" << out;
    if (p == std::string::npos) return std::string::npos;
    pos = p + s.size();
  }
  return pos;
}

// Whether the pass that begins after pos looks for the oldest backlog passage
// (backlog mode) rather than at the interval the clock has just ended.
bool nextPassIsBacklog(const std::string &out, size_t pos) {
  const std::string lastFactor = "\n\t>=140         -> ";
  const size_t p = out.find(lastFactor, pos);
  const size_t q = out.find('\n', p + 1);
  return p != std::string::npos && q != std::string::npos &&
         out.compare(q, std::string(BACKLOG_SEARCH).size(), BACKLOG_SEARCH) == 0;
}

} // namespace

// An interval cleared without a new record (already registered, or holding
// only invalid passages) keeps the cycle on the backlog: older intervals never
// wait for new traffic. The road is quiet: nothing in the current interval.
TEST_F(CycleTest, ClearedIntervalsKeepTheCycleInBacklogMode) {
  loadConfig(Config{});
  // Registered by an earlier run that stopped before marking its passages.
  sql("insert into amostras (ARQUIVO, DATAHORA, ENVIADO) values "
      "('250314090000.txt', '2025-03-14 09:00:00', 1)");
  addPassagem(1, 100, 2, 150, "", "2025-03-14 09:01:00");
  addPassagem(2, 100, 2, 150, "", "2025-03-14 09:02:00");
  addPassagem(5, 100, 2, 150, "", "2025-03-14 09:20:00"); // lane 5 of 2: invalid
  addPassagem(1, 100, 2, 150, "", "2025-03-14 09:35:00");

  ::Run r = runProgram("2025-03-14 10:20:00", 100, 90, NO_DATA);
  ASSERT_FALSE(r.exited) << r.out << r.err;
  const std::string afterPass = std::string(CLEARED) + "\n\n";
  const size_t registered = inOrder(
      r.out, {"\n\nImpossivel gravar arquivo 250314090000.txt como amostra. O mesmo ja existe!!!"
              "\n\nAmostra 250314090000.txt ja registrada: 2 passagens restantes do intervalo "
              "marcadas como consolidadas!" + afterPass});
  const size_t invalid = inOrder(
      r.out, {"\n\nIntervalo sem passagens validas: 1 passagens invalidas marcadas como "
              "consolidadas!" + afterPass});
  EXPECT_TRUE(nextPassIsBacklog(r.out, registered)) << r.out;
  EXPECT_TRUE(nextPassIsBacklog(r.out, invalid)) << r.out;
  inOrder(r.out, {afterPass, afterPass, "Preparando para gravar arquivo 250314093000.txt",
                  "\n\nViduzevazcao OK...Aguardando tempo da proxima consolidacao anterior a "
                  "data atual!",
                  NO_DATA});
  EXPECT_EQ(countOf(r.out, "Falha na consolidacao"), 0);
  EXPECT_EQ(sqlInt("select count(*) from passagens where consol=0"), 0);
  EXPECT_EQ(sqlRows("select ARQUIVO from amostras order by id"),
            (Rows{{"250314090000.txt"}, {"250314093000.txt"}}));
}

// A record file that cannot be written is a fault for a person to mend:
// waiting mode retries when the next interval has ended, not every 5 s.
TEST_F(CycleTest, FailedPublicationSwitchesToWaitingMode) {
  loadConfig(Config{});
  addPassagem(1, 100, 2, 150, "", "2025-03-14 10:05:00");
  ASSERT_EQ(std::system(("mkdir '" VKR_CONS_DIR "250314100000.txt'")), 0);
  Program p("2025-03-14 10:20:00", 100);
  ASSERT_TRUE(p.waitFor("\n\nFalha na consolidacao!\n\n", 60, 2)) << p.out();
  p.kill();
  const size_t first = p.out().find("\n\nFalha na consolidacao!\n\n");
  EXPECT_FALSE(nextPassIsBacklog(p.out(), first)) << p.out();
  EXPECT_EQ(countOf(p.out(), BACKLOG_SEARCH), 1) << "only the first pass looks for the backlog";
  EXPECT_EQ(sqlInt("select count(*) from amostras"), 0);
  EXPECT_EQ(sqlInt("select count(*) from passagens where consol=1"), 0);
}

// The lane, category and factor tables are read at every pass, so a change
// made while the program runs counts from the next pass on.
TEST_F(CycleTest, LaneCategoryAndFactorTablesAreReadAgainOnEveryPass) {
  loadConfig(Config{});
  const std::string factorsRead = "\n\nConfiguracao dos fatores lido com sucesso!!";
  Program p("2025-03-14 10:20:00", 20);
  ASSERT_TRUE(p.waitFor(NO_DATA, 60)) << p.out();
  // A detector spacing doubled, a factor for speeds from 140 km/h, and the
  // bound between categories 3 and 4 moved from 9 m to 8.5 m.
  sql("update faixas set DISTANCIA=600; update configs set fator_ma140=10;"
      "update categorias set COMPR_MAX=850 where COMPR_MIN=600;"
      "update categorias set COMPR_MIN=850 where COMPR_MIN=900");
  // The second pass to read them began after the change.
  const int passes = countOf(p.out(), factorsRead);
  ASSERT_TRUE(p.waitFor(factorsRead, 60, passes + 2)) << p.out();
  addPassagem(1, 100, 2, 150, "", "2025-03-14 10:05:00");
  ASSERT_TRUE(p.waitFor("Viduzevazcao OK", 60)) << p.out();
  p.kill();
  ASSERT_LT(p.fakeNow(), utcSeconds("2025-03-14 10:30:00")) << "the interval was not the last one";
  // 6 m over 100 ms: 216 km/h, +10 %; 150 ms of it: 9 m.
  EXPECT_NE(p.out().find("[Pista 1] [100]=[Velocidade 237.60km/h] [Nr Eixos 2] [150]=[Tamanho "
                         "9.00m] [Categoria 4] [Velocidade 7] \n"),
            std::string::npos)
      << p.out();
  EXPECT_NE(p.out().find("\n\t>=140         -> 10"), std::string::npos);
}

// A passage stored into an interval after its statement was answered is
// marked with it but counted in no record: the console names it. The
// interval's invalid rows were returned by the statement, so they are not among
// the late ones.
TEST_F(CycleTest, PassageStoredDuringThePublicationIsNamed) {
  loadConfig(Config{});
  addPassagem(1, 100, 2, 150, "", "2025-03-14 10:01:00");
  addPassagem(5, 100, 2, 150, "", "2025-03-14 10:02:00"); // invalid
  sql("create trigger late_passage after insert on amostras for each row "
      "insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA) "
      "values (2, 100, 2, 150, '', '2025-03-14 10:03:00')");
  ::Run r = runProgram("2025-03-14 10:20:00", 100, 60, NO_DATA);
  sql("drop trigger late_passage");
  inOrder(r.out, {"\n\n[Total passagens pista 2 = 0]",
                  "\nPreparando para marcar passagens como consolidadas...",
                  "... pronto!\n\nAtencao! 1 passagens chegaram durante a consolidacao e foram "
                  "marcadas sem contagem!\n\nViduzevazcao OK...",
                  NO_DATA});
  EXPECT_EQ(sqlInt("select count(*) from passagens where consol=0"), 0);
}

namespace {

// One line as the journal got it: its priority, its text.
struct LinhaJournal {
  int prioridade;
  std::string texto;
};

// The program's output on the journal's stream, line by line; a line without
// a priority the journal knows fails the test.
std::vector<LinhaJournal> linhasDoJournal(const std::string &saida) {
  std::vector<LinhaJournal> v;
  for (size_t p = 0, fim; p < saida.size(); p = fim + 1) {
    fim = saida.find('\n', p);
    if (fim == std::string::npos) fim = saida.size();
    const std::string l = saida.substr(p, fim - p);
    if (l.size() < 4 || l[0] != '<' || l[2] != '>' || !std::strchr("3467", l[1]) || !l[1]) {
      ADD_FAILURE() << "a line without its priority: \"" << l << "\"";
      continue;
    }
    v.push_back({l[1] - '0', l.substr(3)});
  }
  return v;
}

// The vez-th line (from 1) that holds texto went out at prioridade.
struct Esperada {
  const char *texto;
  int vez;
  int prioridade;
};

void confereJournal(const std::string &saida, const std::vector<Esperada> &esperadas,
                    const char *caso) {
  const std::vector<LinhaJournal> linhas = linhasDoJournal(saida);
  for (const Esperada &e : esperadas) {
    int vez = 0, prioridade = -1;
    for (const LinhaJournal &l : linhas)
      if (l.texto.find(e.texto) != std::string::npos && ++vez == e.vez) {
        prioridade = l.prioridade;
        break;
      }
    EXPECT_EQ(prioridade, e.prioridade)
        << caso << ": line " << e.vez << " with \"" << e.texto << "\" (-1: missing)\n" << saida;
  }
}

} // namespace

// The real program on the journal's stream, both its streams on one pipe as
// systemd gives them: each console text reaches the journal at the priority
// its meaning has, so that a message whose words drift from the journal's
// rules fails here. More lanes than the counter has and a period refused; then
// a start, a record, the wait and the database lost.
TEST_F(CycleTest, EachConsoleLineReachesTheJournalAtItsPriority) {
  Config recusada;
  recusada.periodo = 7;
  loadConfig(recusada);
  sql("update configs set NR_PISTAS = 9");
  {
    Program p("2025-03-14 10:20:00", 50, false, {}, true);
    EXPECT_TRUE(p.waitFor("realizar consolidacoes", 20, 2)) << p.out();
    p.kill();
    confereJournal(p.out(),
                   {{"NR Faixas/Pistas: 9", 1, PRIO_INFO},
                    {"NR Faixas/Pistas acima do maximo de 8", 1, PRIO_WARNING},
                    {"Limpando erros e inconsistencias", 1, PRIO_INFO},
                    {"Tempo da amostra de 7 minutos nao suportado", 1, PRIO_ERR},
                    // Every pass says it again: the journal has it once.
                    {"Tempo da amostra de 7 minutos nao suportado", 2, PRIO_DEBUG}},
                   "refused");
  }

  loadConfig(Config{});
  addPassagem(1, 100, 2, 150, "", "2025-03-14 09:50:00");
  // In an hour's first 15 minutes a waiting pass polls the clock until minute
  // 15, touching no table: the database goes then.
  Program p("2025-03-14 10:13:00", 50, false, {}, true);
  ASSERT_TRUE(p.waitFor("Sem dados!!!", 20)) << p.out();
  const std::string fator140 = "\t>=140 ";
  ASSERT_TRUE(p.waitFor(fator140, 20, countOf(p.out(), fator140) + 1)) << p.out();
  sql("drop database VKR");
  const bool terminou = p.waitExit(20);
  p.kill();
  const std::string schema = "mariadb --no-defaults --socket='" + PrivateServer::dir() +
                             "/mysqld.sock' -uroot -p" VKR_DB_PASSWORD " < '" VKR_SCHEMA_FILE "'";
  ASSERT_EQ(std::system(schema.c_str()), 0) << schema;
  ASSERT_TRUE(terminou) << "still running without its database\n" << p.out();
  EXPECT_EQ(p.status(), 1);
  // Standard error joins the journal's stream here: what reaches the journal as
  // an error is the server's words, and nothing else.
  std::string erros;
  for (const LinhaJournal &l : linhasDoJournal(p.out()))
    if (l.prioridade == PRIO_ERR) erros += l.texto + "\n";
  EXPECT_EQ(erros, "Unknown database 'VKR'\n") << p.out();
  confereJournal(p.out(),
                 {{"* Programa ViduzevazVKR versao 1.2", 1, PRIO_INFO},
                  {"Le configs...", 1, PRIO_INFO},
                  {"IDVK = 37", 1, PRIO_INFO},
                  {"NR Faixas/Pistas: 2", 1, PRIO_INFO},
                  {"Verificando presenca de cameras IP...nao presentes!!!", 1, PRIO_INFO},
                  {"Limpando erros e inconsistencias", 1, PRIO_INFO},
                  {"Periodo das amostras (m): 15 30 45 60", 1, PRIO_INFO},
                  {"Configuracao das faixas lida com sucesso", 1, PRIO_INFO},
                  {"Configuracao das categorias lida com sucesso", 1, PRIO_INFO},
                  {"Tempo da amostra = 15", 1, PRIO_INFO},
                  {"Quantidade de amostras a consolidar", 1, PRIO_DEBUG},
                  {"Configuracao dos fatores lido com sucesso", 1, PRIO_INFO},
                  {"Fatores (km/h):", 1, PRIO_INFO},
                  {"\t<40 ", 1, PRIO_INFO},
                  {"\t>=140 ", 1, PRIO_INFO},
                  {"Preparando para gravar arquivo 250314094500.txt", 1, PRIO_INFO},
                  {"#0001#0037#14/03/2025#09:45:00#15", 1, PRIO_DEBUG},
                  {"Viduzevazcao OK", 1, PRIO_INFO},
                  {"Sem dados!!!", 1, PRIO_DEBUG},
                  // The next passes' unchanged configuration is detail.
                  {"Periodo das amostras (m): 15 30 45 60", 2, PRIO_DEBUG},
                  {"Tempo da amostra = 15", 2, PRIO_DEBUG},
                  {"\t>=140 ", 2, PRIO_DEBUG},
                  // The server's own words, from standard error.
                  {"Unknown database 'VKR'", 1, PRIO_ERR}},
                 "started, published, database lost");
}
