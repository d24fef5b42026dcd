// Bad rows and bad configuration: whatever the database holds, the program gives
// its defined outcome, a clear message or the specified result, and never
// crashes, writes past a table (the sanitizer build reports that) or loses a
// passage.
//
// Every case starts from one sane configuration and one interval of passages
// whose category and speed class are known, changes what the case is about,
// runs the built program, and checks what became of every row: counted in the
// record of its interval with the category and class given here, skipped (left
// out of the counts but marked with its interval), or removed by the start-up
// purge.
#include "program.h"
#include "record_text.h"
#include "testdb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

VKR_USES_DATABASE();

namespace {

const std::string CONS = VKR_CONS_DIR;
const std::string FTP = VKR_FTP_DIR;

enum Fate { COUNTED, SKIPPED, PURGED };

// A passage row: its columns as SQL literals, and what must become of it. A
// counted row has a category and a speed class (class 0 has no column).
struct Row {
  std::string lane, tvel, eixos, tocup, img;
  Fate fate;
  int cat = 0, cls = 0;
};

// Two lanes, 300 cm apart, axle sensors, cameras on both lanes, every speed
// band corrected by +25 % except 140 km/h and above by -35 %, 15-minute period.
const char *const BASELINE =
    "insert into configs values (1, 2, 1, 1, 25, 25, 25, 25, 25, 25, -35);"
    "insert into rede values (37);"
    "insert into tempos values (15);"
    "insert into faixas (ATIVA, DISTANCIA, VIRTUAL_FX, SENTIDO) values (1,300,0,1), (1,300,0,2);"
    "insert into categorias (COMPR_MIN, COMPR_MAX, EIXOS) values (100,250,0), (250,600,0),"
    " (600,900,3), (900,1300,3), (1300,1800,7), (1800,2500,7), (2500,3000,7), (3000,4000,7),"
    " (4000,5000,7), (5000,9999,7);"
    "insert into IPcam (ATIVA) values (1), (1);";

// The interval 10:00 to 10:14: one passage per speed band, lengths in the
// middle of a category. Speed before and after correction, length:
//   36 -> 45 km/h 1.5 m;   50 -> 62.5 km/h 4.5 m;    72 -> 90 km/h 7.5 m;
//   90 -> 112.5 km/h 11 m; 108 -> 135 km/h 15.5 m;   130 -> 162.7 km/h 21 m;
//   200 -> 130 km/h 27.5 m; 36 -> 45 km/h 0.5 m (no category holds it);
//   50 -> 62.5 km/h 4.5 m with 3 axles (categories 1 and 2 need exactly 2).
std::vector<Row> baseRows() {
  return {
      {"1", "300", "2", "150", "'b0.jpg'", COUNTED, 1, 2},
      {"2", "216", "2", "324", "'b1.jpg'", COUNTED, 2, 3},
      {"1", "150", "2", "375", "'b2.jpg'", COUNTED, 3, 4},
      {"2", "120", "2", "440", "'b3.jpg'", COUNTED, 4, 5},
      {"1", "100", "2", "517", "'b4.jpg'", COUNTED, 5, 6},
      {"2", "83", "2", "581", "'b5.jpg'", COUNTED, 6, 7},
      {"1", "54", "2", "495", "'b6.jpg'", COUNTED, 7, 6},
      {"2", "300", "2", "50", "'b7.jpg'", COUNTED, 10, 2},
      {"1", "216", "3", "324", "'b8.jpg'", COUNTED, 10, 3},
  };
}
const char *const BASE_TIMES[] = {"10:00:00", "10:01:00", "10:03:00", "10:05:00", "10:07:00",
                                  "10:09:00", "10:11:00", "10:13:00", "10:14:59"};

// A plain passage of 72 km/h (90 after correction) and 7.5 m on lane 1.
Row valid(const std::string &img = "'v.jpg'") { return {"1", "150", "2", "375", img, COUNTED, 3, 4}; }

struct Outcome {
  std::vector<Row> base = baseRows();
  int lanes = 2;                 // lane blocks of a record
  unsigned id = 37;
  bool cameras = true;
  int active[8] = {1, 1};        // cameras per lane
  int exitStatus = -1;           // 0 or more: the program ends by itself with it
  std::string refusal;           // printed on every pass; nothing is consolidated
  std::vector<std::string> says, never;
};

struct Case {
  std::string name;
  std::string setup;             // SQL on top of the baseline, before rows are added
  std::string restore;           // SQL that puts the schema back
  std::vector<Row> rows;         // passages of the interval 10:15 to 10:29
  std::vector<Row> late;         // passages of 10:15 to 10:29 stored after the start-up purge
  std::function<void(Outcome &)> change;
};

// The value a literal stands for: quotes removed, the server's escapes \n, \t
// and \<c> read; NULL gives nothing.
bool value(const std::string &literal, std::string &v) {
  if (literal == "NULL") return false;
  if (literal.size() < 2 || literal.front() != '\'') {
    v = literal;
    return true;
  }
  v.clear();
  for (size_t i = 1; i + 1 < literal.size(); ++i) {
    char c = literal[i];
    if (c == '\\' && i + 2 < literal.size()) {
      c = literal[++i];
      c = c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    v += c;
  }
  return true;
}

// A picture name the list holds: no control character and no double quote.
bool listable(const std::string &img) {
  for (unsigned char c : img)
    if (c < ' ' || c == 0x7f || c == '"') return false;
  return true;
}
int laneOf(const Row &r) {
  std::string v;
  return value(r.lane, v) ? std::atoi(v.c_str()) : 0;
}

std::string insert(int id, const Row &r, const std::string &at) {
  std::ostringstream q;
  q << "insert into passagens (id, NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA) values ("
    << id << ", " << r.lane << ", " << r.tvel << ", " << r.eixos << ", " << r.tocup << ", "
    << r.img << ", '2025-03-14 " << at << "');";
  return q.str();
}

std::string at(int k) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "10:%02d:%02d", 16 + k / 60 % 10, k % 60);
  return buf;
}

// Column cases: a NULL, or a text without leading digits, read as 0.
struct Column {
  const char *table, *column, *where;
  std::function<void(Outcome &)> effect;
};

void refuses(Outcome &o, const std::string &message) { o.refusal = message; }

// Lane 2 measures no speed: class 0, and a length of 0, category 10.
void laneTwoMeasuresNothing(Outcome &o) {
  for (Row &r : o.base)
    if (r.lane == "2") r.cat = 10, r.cls = 0;
}

std::vector<Column> columns() {
  auto cls = [](std::vector<int> rows, int c) {
    return [rows, c](Outcome &o) {
      for (int r : rows) o.base[r].cls = c;
    };
  };
  auto none = [](Outcome &) {};
  return {
      {"configs", "NR_PISTAS", "",
       [](Outcome &o) { refuses(o, "NR Faixas/Pistas invalido (0)!!! Impossivel realizar"); }},
      {"configs", "piezo", "", [](Outcome &o) { o.base[8].cat = 2; }},
      {"configs", "campres", "",
       [](Outcome &o) {
         o.cameras = false;
         o.says.push_back("cameras IP...nao presentes!!!");
       }},
      {"configs", "fator_me40", "", cls({0, 7}, 1)},
      {"configs", "fator_40_60", "", cls({1, 8}, 2)},
      {"configs", "fator_60_80", "", cls({2}, 3)},
      {"configs", "fator_80_100", "", cls({3}, 4)},
      {"configs", "fator_100_120", "", cls({4}, 5)},
      {"configs", "fator_120_140", "", cls({5}, 6)},
      {"configs", "fator_ma140", "", cls({6}, 7)},
      {"rede", "IDVK", "",
       [](Outcome &o) {
         o.id = 0;
         o.never.push_back("IDVK =");
       }},
      {"tempos", "TEMPO_AMOSTRA", "",
       [](Outcome &o) { refuses(o, "Tempo da amostra eh zero!!!"); }},
      {"faixas", "ATIVA", " where id=1", none},
      {"faixas", "DISTANCIA", " where id=2", laneTwoMeasuresNothing},
      {"faixas", "VIRTUAL_FX", " where id=1", none},
      {"faixas", "SENTIDO", " where id=1", none},
      // 0.5 m falls into category 1 once its lower bound is 0.
      {"categorias", "COMPR_MIN", " where id=1", [](Outcome &o) { o.base[7].cat = 1; }},
      {"categorias", "COMPR_MAX", " where id=3", [](Outcome &o) { o.base[2].cat = 10; }},
      {"categorias", "EIXOS", " where id=3", [](Outcome &o) { o.base[2].cat = 10; }},
      {"IPcam", "ATIVA", " where id=1", [](Outcome &o) { o.active[0] = 0; }},
  };
}

std::vector<Case> cases() {
  std::vector<Case> v;
  auto add = [&](std::string name, std::string setup, std::vector<Row> rows,
                 std::function<void(Outcome &)> change = nullptr, std::string restore = "",
                 std::vector<Row> late = {}) {
    v.push_back({name, setup, restore, rows, late, change});
  };
  auto text = [](const std::string &table, const std::string &column) {
    return "alter table " + table + " modify " + column + " varchar(32);";
  };
  auto restore = [](const std::string &table, const std::string &column) {
    return "truncate " + table + "; alter table " + table + " modify " + column + " int;";
  };

  for (const Column &c : columns()) {
    const std::string upd = std::string("update ") + c.table + " set " + c.column + "=";
    add(std::string(c.table) + "." + c.column + " NULL", upd + "NULL" + c.where, {}, c.effect);
    add(std::string(c.table) + "." + c.column + " 'abc'",
        text(c.table, c.column) + upd + "'abc'" + c.where, {}, c.effect,
        restore(c.table, c.column));
  }
  // Text with leading digits reads as its number.
  add("configs.NR_PISTAS '2 pistas'", text("configs", "NR_PISTAS") +
      "update configs set NR_PISTAS='2 pistas'", {}, nullptr, restore("configs", "NR_PISTAS"));
  add("tempos.TEMPO_AMOSTRA '15 min'", text("tempos", "TEMPO_AMOSTRA") +
      "update tempos set TEMPO_AMOSTRA='15 min'", {}, nullptr, restore("tempos", "TEMPO_AMOSTRA"));
  add("faixas.DISTANCIA '300.7'", text("faixas", "DISTANCIA") +
      "update faixas set DISTANCIA='300.7'", {}, nullptr, restore("faixas", "DISTANCIA"));

  // Passage columns. A row of its own in an interval fails the validity test
  // alone: the interval is marked without a record.
  add("passagens.NR_PISTA NULL", "", {{"NULL", "150", "2", "375", "'n.jpg'", SKIPPED}});
  add("passagens.TVEL NULL", "", {{"1", "NULL", "2", "375", "'n.jpg'", SKIPPED}});
  add("passagens.NR_EIXOS NULL", "", {{"1", "150", "NULL", "375", "'n.jpg'", COUNTED, 10, 4}});
  add("passagens.TOCUP NULL", "", {{"1", "150", "2", "NULL", "'n.jpg'", SKIPPED}, valid()});
  add("passagens.img_file NULL", "", {{"1", "150", "2", "375", "NULL", COUNTED, 3, 4}, valid()});
  // The purge compares text as a number: no leading digits is 0, so the row goes.
  add("passagens.NR_PISTA text", text("passagens", "NR_PISTA"),
      {{"'abc'", "150", "2", "375", "'t.jpg'", PURGED},
       {"'2x'", "150", "2", "375", "'u.jpg'", COUNTED, 3, 4}},
      nullptr, restore("passagens", "NR_PISTA"));
  // A text that would end the console's line is printed in its safe form.
  add("passagens.TVEL text", text("passagens", "TVEL"),
      {{"1", "'abc'", "2", "375", "'t.jpg'", PURGED},
       {"1", "'150ms'", "2", "375", "'u.jpg'", COUNTED, 3, 4},
       {"1", "'150\\nImpossivel'", "2", "375", "'w.jpg'", COUNTED, 3, 4}},
      [](Outcome &o) {
        o.says = {"\n[Pista 1] [150\\x0aImpossivel]=[Velocidade 90.00km/h]"};
        o.never = {"150\nImpossivel"};
      },
      restore("passagens", "TVEL"));
  add("passagens.NR_EIXOS text", text("passagens", "NR_EIXOS"),
      {{"1", "150", "'abc'", "375", "'t.jpg'", COUNTED, 10, 4},
       {"1", "150", "'2 eixos'", "375", "'u.jpg'", COUNTED, 3, 4}},
      nullptr, restore("passagens", "NR_EIXOS"));
  add("passagens.TOCUP text", text("passagens", "TOCUP"),
      {{"1", "150", "2", "'abc'", "'t.jpg'", PURGED},
       {"1", "150", "2", "'375x'", "'u.jpg'", COUNTED, 3, 4}},
      nullptr, restore("passagens", "TOCUP"));

  // Values outside what a passage can be. TVEL 1 is 10800 km/h, TOCUP 1 at
  // 72 km/h is 2 cm: valid for counting, but the purge removes both.
  add("lanes 0, -1, 9 and one above nr_pistas", "",
      {{"0", "150", "2", "375", "'l0.jpg'", PURGED},
       {"-1", "150", "2", "375", "'l1.jpg'", PURGED},
       {"9", "150", "2", "375", "'l9.jpg'", PURGED},
       {"3", "150", "2", "375", "'l3.jpg'", SKIPPED},
       valid()});
  add("TVEL 0, 1 and 2", "",
      {{"1", "0", "2", "375", "'t0.jpg'", PURGED},
       {"1", "1", "2", "100", "'t1.jpg'", PURGED},
       {"1", "2", "2", "100", "'t2.jpg'", COUNTED, 10, 7}});
  add("TOCUP 0, 1 and 2", "",
      {{"1", "150", "2", "0", "'o0.jpg'", PURGED},
       {"1", "150", "2", "1", "'o1.jpg'", PURGED},
       {"1", "150", "2", "2", "'o2.jpg'", COUNTED, 10, 4}});
  add("negative NR_EIXOS", "",
      {{"1", "150", "-1", "375", "'e1.jpg'", SKIPPED},
       {"1", "150", "0", "375", "'e0.jpg'", COUNTED, 10, 4}});
  add("the same values stored after the start-up purge", "", {}, nullptr, "",
      {{"0", "150", "2", "375", "'l0.jpg'", SKIPPED},
       {"-1", "150", "2", "375", "'l1.jpg'", SKIPPED},
       {"9", "150", "2", "375", "'l9.jpg'", SKIPPED},
       {"3", "150", "2", "375", "'l3.jpg'", SKIPPED},
       {"NULL", "150", "2", "375", "'ln.jpg'", SKIPPED},
       {"1", "0", "2", "375", "'t0.jpg'", SKIPPED},
       {"1", "1", "2", "100", "'t1.jpg'", COUNTED, 10, 7},
       {"1", "150", "2", "0", "'o0.jpg'", SKIPPED},
       {"1", "150", "2", "1", "'o1.jpg'", COUNTED, 10, 4},
       {"1", "150", "-1", "375", "'e1.jpg'", SKIPPED},
       valid()});
  add("a lane with DISTANCIA 0", "update faixas set DISTANCIA=0 where id=2", {},
      laneTwoMeasuresNothing);
  add("a picture name of 400 characters", "",
      {valid("'" + std::string(396, 'p') + ".jpg'"), valid()});
  // A name that would split the list's line or the console's: counted, left
  // out of the list, and said once in its safe form. Any other name as ever.
  add("picture names with a line end, a quote, a tab and a bar", "",
      {valid("'a\\nImpossivel gravar.jpg'"), valid("'q\\\"uote.jpg'"), valid("'t\\tab.jpg'"),
       valid("'x|y/z.jpg'")},
      [](Outcome &o) {
        const std::string passage = "\n[Pista 1] [150]=[Velocidade 90.00km/h] [Nr Eixos 2] "
                                    "[375]=[Tamanho 7.50m] [Categoria 3] [Velocidade 4] \n";
        o.says = {passage + "Imagem fora da lista: pista 1 \"a\\x0aImpossivel gravar.jpg\"\n",
                  passage + "Imagem fora da lista: pista 1 \"q\\x22uote.jpg\"\n",
                  passage + "Imagem fora da lista: pista 1 \"t\\x09ab.jpg\"\n",
                  "[Categoria 3] [Velocidade 4]\n[Arquivo x|y/z.jpg] \n"};
        o.never = {"a\nImpossivel", "q\"uote", "t\tab", "[Arquivo a", "[Arquivo q", "[Arquivo t"};
      });

  // Configuration tables.
  add("no row in configs", "delete from configs", {}, [](Outcome &o) {
    o.exitStatus = 0;
    o.says = {"NR Faixas/Pistas: 4", "nao presentes!!!",
              "Impossivel ler configuracao das categorias!!!!"};
  });
  add("two rows in configs",
      "update configs set piezo=0;"
      "insert into configs values (2, 2, 0, 1, 25, 25, 25, 25, 25, 25, -35)",
      {}, [](Outcome &o) {
        // Each category comes once per configs row, in the server's order of
        // the pairs; the first ten pairs fill the table. No axles: length only.
        Rows pairs = sqlRows("select categorias.COMPR_MIN, categorias.COMPR_MAX from "
                             "VKR.categorias, VKR.configs");
        for (Row &r : o.base) {
          const int cm = std::atoi(r.tocup.c_str()) * 300 / std::atoi(r.tvel.c_str());
          r.cat = 10;
          for (size_t k = 0; k < 10 && k < pairs.size(); ++k)
            if (std::atoi(pairs[k][0].c_str()) < cm && cm <= std::atoi(pairs[k][1].c_str())) {
              r.cat = static_cast<int>(k) + 1;
              break;
            }
        }
      });
  add("12 category rows",
      "insert into categorias (COMPR_MIN, COMPR_MAX, EIXOS) values (9999,12000,7), (12000,15000,7)",
      {{"1", "150", "2", "5500", "'c.jpg'", COUNTED, 10, 4}}); // 110 m: only row 11 holds it
  add("10 lane rows",
      "update configs set NR_PISTAS=8; insert into faixas (ATIVA, DISTANCIA, VIRTUAL_FX, SENTIDO)"
      " values (1,300,0,1), (1,300,0,1), (1,300,0,1), (1,300,0,1), (1,300,0,1), (1,300,0,1),"
      " (1,50,0,1), (1,50,0,1)",
      {{"8", "150", "2", "375", "'f.jpg'", COUNTED, 3, 4}}, [](Outcome &o) { o.lanes = 8; });
  add("10 camera rows", "insert into IPcam (ATIVA) values (1), (1), (1), (1), (1), (1), (1), (1)",
      {valid()}, [](Outcome &o) {
        o.says.push_back("Pistas: 1 ativa | 2 ativa |\n");
      });
  add("nr_pistas 0", "update configs set NR_PISTAS=0", {valid()}, [](Outcome &o) {
    o.says.push_back("NR Faixas/Pistas invalido (0)! Nenhuma passagem sera consolidada");
    refuses(o, "NR Faixas/Pistas invalido (0)!!! Impossivel realizar consolidacoes!!!");
  });
  add("nr_pistas 9",
      "update configs set NR_PISTAS=9; insert into faixas (ATIVA, DISTANCIA, VIRTUAL_FX, SENTIDO)"
      " values (1,300,0,1), (1,300,0,1), (1,300,0,1), (1,300,0,1), (1,300,0,1), (1,300,0,1)",
      {{"8", "150", "2", "375", "'f8.jpg'", COUNTED, 3, 4},
       {"9", "150", "2", "375", "'f9.jpg'", PURGED}},
      [](Outcome &o) {
        o.lanes = 8;
        o.says.push_back("NR Faixas/Pistas acima do maximo de 8 suportado pelo contador! Usando 8.");
      },
      "", {{"9", "150", "2", "375", "'g9.jpg'", SKIPPED}, valid()});
  return v;
}

std::string stem(const std::string &start) { return "250314" + start + "00"; }

} // namespace

TEST(Reliability, BadRowsAndConfigurationGiveTheirDefinedOutcome) {
  const std::vector<Case> all = cases();
  int rowsTried = 0;
  long lost = 0, twice = 0;
  for (const Case &c : all) {
    SCOPED_TRACE(c.name);
    resetDb();
    freshDirs();
    sql(BASELINE);
    if (!c.setup.empty()) sql(c.setup);
    Outcome o;
    std::string rows;
    for (size_t i = 0; i < o.base.size(); ++i)
      rows += insert(1 + static_cast<int>(i), o.base[i], BASE_TIMES[i]);
    for (size_t i = 0; i < c.rows.size(); ++i)
      rows += insert(101 + static_cast<int>(i), c.rows[i], at(static_cast<int>(i)));
    sql(rows);
    if (c.change) c.change(o);
    rowsTried += static_cast<int>(c.rows.size() + c.late.size());

    // Rows by id, with the interval they belong to ("0000" or "1500").
    std::map<int, std::pair<Row, std::string>> byId;
    for (size_t i = 0; i < o.base.size(); ++i) byId[1 + int(i)] = {o.base[i], "1000"};
    for (size_t i = 0; i < c.rows.size(); ++i) byId[101 + int(i)] = {c.rows[i], "1015"};
    for (size_t i = 0; i < c.late.size(); ++i) byId[201 + int(i)] = {c.late[i], "1015"};

    // The run: from well after both intervals, or, with late rows, from just
    // before the second one ends, storing them once the purge is over.
    std::string out, err;
    {
      const bool late = !c.late.empty();
      Program p(late ? "2025-03-14 10:29:00" : "2025-03-14 10:40:00", late ? 40 : 1000);
      if (o.exitStatus >= 0) {
        EXPECT_TRUE(p.waitExit(20)) << "still running";
        EXPECT_TRUE(p.exited());
        EXPECT_EQ(p.status(), o.exitStatus);
      } else if (!o.refusal.empty()) {
        EXPECT_TRUE(p.waitFor(o.refusal, 20, 2)) << p.out();
      } else if (!late) {
        EXPECT_TRUE(p.waitFor("Sem dados!!!", 20)) << p.out();
      } else {
        ASSERT_TRUE(p.waitFor("Sem dados!!!", 20)) << p.out();
        std::string q;
        for (size_t i = 0; i < c.late.size(); ++i)
          q += insert(201 + static_cast<int>(i), c.late[i], at(static_cast<int>(i)));
        sql(q);
        ASSERT_LT(p.fakeNow(), utcSeconds("2025-03-14 10:29:59"))
            << "the interval ended before its late rows were stored; the machine is too slow";
        EXPECT_TRUE(p.waitFor("Viduzevazcao OK", 20, 2)) << p.out();
      }
      EXPECT_TRUE(p.running() || p.exited()) << "ended on signal " << p.signal();
      p.kill();
      out = p.out();
      err = p.err();
    }
    EXPECT_EQ(err, "") << "no database failure expected";
    for (auto &s : o.says) EXPECT_NE(out.find(s), std::string::npos) << "missing: " << s;
    for (auto &s : o.never) EXPECT_EQ(out.find(s), std::string::npos) << "unexpected: " << s;

    // The purge: exactly the rows it is for.
    int purged = 0;
    for (auto &kv : byId) purged += kv.second.first.fate == PURGED && kv.first < 200;
    EXPECT_NE(out.find(" pronto! ..." + std::to_string(purged) + " linhas removidas!"),
              std::string::npos);

    // Every row: gone, or kept and marked as its interval was (or not at all
    // when nothing may be consolidated).
    const bool consolidates = o.exitStatus < 0 && o.refusal.empty();
    std::map<int, int> consol;
    for (auto &r : sqlRows("select id, consol from passagens"))
      consol[std::atoi(r[0].c_str())] = std::atoi(r[1].c_str());
    for (auto &[id, rowAt] : byId) {
      const Row &r = rowAt.first;
      SCOPED_TRACE("row " + std::to_string(id) + " (" + r.lane + ", " + r.tvel + ", " + r.eixos +
                   ", " + r.tocup + ")");
      if (r.fate == PURGED) {
        EXPECT_EQ(consol.count(id), 0u) << "not removed";
      } else {
        ASSERT_EQ(consol.count(id), 1u) << "removed";
        EXPECT_EQ(consol[id], consolidates ? 1 : 0);
      }
    }

    // Records: one per interval with counted rows, counting exactly them.
    std::map<std::string, std::vector<Row>> counted, skipped;
    for (auto &[id, rowAt] : byId) {
      if (rowAt.first.fate == COUNTED) counted[rowAt.second].push_back(rowAt.first);
      if (rowAt.first.fate == SKIPPED) skipped[rowAt.second].push_back(rowAt.first);
    }
    size_t records = 0;
    for (const std::string start : {"1000", "1015"}) {
      SCOPED_TRACE("interval from " + start);
      const std::string name = stem(start) + ".txt";
      const long registered = sqlInt("select count(*) from amostras where ARQUIVO='" + name + "'");
      if (!consolidates || counted[start].empty()) {
        EXPECT_EQ(registered, 0);
        if (consolidates && !skipped[start].empty()) {
          EXPECT_NE(out.find("Intervalo sem passagens validas: " +
                             std::to_string(skipped[start].size()) + " passagens invalidas"),
                    std::string::npos);
        }
        continue;
      }
      ++records;
      EXPECT_EQ(registered, 1);
      Record rec;
      std::string why;
      ASSERT_TRUE(parseRecord(readFile(CONS + name), rec, why)) << why;
      EXPECT_EQ(rec.id, o.id);
      ASSERT_EQ(rec.lanes.size(), size_t(o.lanes));
      RecordLane want[8];
      for (const Row &r : counted[start]) {
        const int lane = laneOf(r);
        ASSERT_TRUE(lane >= 1 && lane <= o.lanes);
        want[lane - 1].cat[r.cat - 1] += 1;
        if (r.cls > 0) want[lane - 1].cls[r.cls - 1] += 1;
      }
      for (int j = 0; j < o.lanes; ++j) {
        for (int k = 0; k < 10; ++k) {
          lost += std::max(0, want[j].cat[k] - rec.lanes[j].cat[k]);
          twice += std::max(0, rec.lanes[j].cat[k] - want[j].cat[k]);
          EXPECT_EQ(rec.lanes[j].cat[k], want[j].cat[k]) << "lane " << j + 1 << " category " << k + 1;
          EXPECT_EQ(rec.lanes[j].cls[k], want[j].cls[k]) << "lane " << j + 1 << " class " << k + 1;
        }
      }
      // The picture list sent with it: the counted pictures of active cameras.
      const std::string copy = FTP + "sndpct_" + stem(start) + ".txt";
      if (!o.cameras) {
        EXPECT_EQ(readFile(copy), "<missing>");
        continue;
      }
      std::vector<std::string> wantLines, gotLines;
      for (const Row &r : counted[start]) {
        std::string img;
        if (o.active[laneOf(r) - 1] && value(r.img, img) && listable(img))
          wantLines.push_back("\"" + img + "\"");
      }
      std::istringstream list(readFile(copy));
      for (std::string line; std::getline(list, line);) gotLines.push_back(line);
      std::sort(wantLines.begin(), wantLines.end());
      std::sort(gotLines.begin(), gotLines.end());
      EXPECT_EQ(gotLines, wantLines);
    }
    EXPECT_EQ(sqlInt("select count(*) from amostras"), long(records));
    if (!o.cameras) {
      EXPECT_EQ(sqlInt("select count(*) from FTPfiles"), 0);
    }

    if (!c.restore.empty()) sql(c.restore);
    if (HasFatalFailure()) {
      std::printf("%s\n%s\n", out.c_str(), err.c_str());
      return;
    }
  }
  std::printf("[ figures  ] bad inputs tried: %zu cases, %d rows of their own; passages lost: "
              "%ld; counted twice: %ld\n",
              all.size(), rowsTried, lost, twice);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(twice, 0);
}
