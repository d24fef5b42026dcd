// The station's year on years built here, each figure worked by hand: every
// case states the CSV lines it must hold and not hold, and text of its sheet.
#include "status/dates.h"
#include "status/year.h"
#include "status/year_svg.h"
#include "status/year_text.h"

#include "zone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const long long POR_HORA = 40; // each lane, each clock hour: 960 a day

// A lane's day of v passages spread over the hours, three quarters in category 1.
void volume(DiaDoAno &d, int pista, long long v) {
  PistaDoAno &l = d.pista[pista - 1];
  for (int h = 0; h < 24; ++h) l.hora[h] = v / 24 + (h < v % 24 ? 1 : 0);
  l.cat[0] = v * 3 / 4;
  l.cat[1] = v - l.cat[0];
}

// The day's hours de to ate (exclusive) on a lane at n passages, categories kept in step.
void horas(DiaDoAno &d, int pista, int de, int ate, long long n) {
  PistaDoAno &l = d.pista[pista - 1];
  for (int h = de; h < ate; ++h) {
    l.cat[0] += n - l.hora[h];
    l.hora[h] = n;
  }
}

// 2025 with every day final and ok, each lane counting POR_HORA an hour.
EntradaAno ano2025(const std::vector<int> &sentidos) {
  EntradaAno e;
  e.ano = 2025;
  e.pistas = static_cast<int>(sentidos.size());
  for (int p = 0; p < e.pistas; ++p) e.sentido[p] = sentidos[p];
  for (std::string d = "2025-01-01"; d < "2026"; d = diaDeslocado(d, 1)) {
    DiaDoAno x{};
    x.dia = d;
    x.final = true;
    for (int p = 1; p <= e.pistas; ++p) volume(x, p, 24 * POR_HORA);
    e.dias.push_back(x);
  }
  return e;
}

DiaDoAno &dia(EntradaAno &e, const std::string &d) {
  for (DiaDoAno &x : e.dias)
    if (x.dia == d) return x;
  ADD_FAILURE() << "no day " << d;
  return e.dias.front();
}

// Every day of the year for which quer(day) holds.
void cada(EntradaAno &e, const std::function<bool(const std::string &)> &quer,
          const std::function<void(DiaDoAno &)> &faz) {
  for (DiaDoAno &x : e.dias)
    if (quer(x.dia)) faz(x);
}

bool emMarco(const std::string &d) { return d.compare(0, 7, "2025-03") == 0; }

// The year's busiest hours: 100 at 17:00 on the first 40 days, except 06:00 on
// 2025-01-31, so that the 30th of the tie (2025-01-30 17:00) is an earlier time
// but a later clock hour than the 31st. Each day keeps its volume.
void picos(EntradaAno &e, long long p1, long long p2) {
  for (int i = 0; i < 40; ++i) {
    DiaDoAno &d = dia(e, diaDeslocado("2025-01-01", i));
    const int h = d.dia == "2025-01-31" ? 6 : 17;
    horas(d, 1, h, h + 1, p1);
    if (e.pistas > 1) horas(d, 2, h, h + 1, p2);
  }
}

std::vector<std::string> linhas(const std::string &s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

} // namespace

TEST(Year, Figures) {
  struct Case {
    const char *name;
    const char *tz;
    std::vector<int> sentidos; // each lane's direction
    std::function<void(EntradaAno &)> monta;
    std::vector<std::string> csv;    // lines the CSV holds
    std::vector<std::string> semCsv; // starts of lines it must not hold
    std::vector<std::string> texto;  // text of the sheet
  } cases[] = {
      // 960 a day, but 4800 on Monday 2025-01-06 and 240 on June's 4 Saturdays.
      // MADW(jan, seg) = (4800 + 3 x 960) / 4 = 1920; MADW(jun, sab) = 240.
      // DOW(seg) = (1920 + 11 x 960) / 12 = 1040; DOW(sab) = (240 + 11 x 960) / 12 = 900.
      // AADT = (5 x 960 + 1040 + 900) / 7 = 962.857.
      // Mean of days = (365 x 960 + 3840 - 2880) / 365 = 962.630.
      // VMDm jan = 33600 / 31 = 1083.871, jun = 25920 / 30 = 864: mean of months = 962.323.
      // MADT jan = 7680 / 7, jun = 6000 / 7: factors 0.878 and 1.123.
      // The 24 hours of 2025-01-06 lead the ranking; the 30th is the 6th hour of 40.
      {"AASHTO worked by hand", "UTC0", {1},
       [](EntradaAno &e) {
         volume(dia(e, "2025-01-06"), 1, 4800);
         cada(e, [](const std::string &d) { return d.compare(0, 7, "2025-06") == 0 && diaDaSemana(d) == 6; },
              [](DiaDoAno &d) { volume(d, 1, 240); });
       },
       {"via,vmd_mes_dia_semana,1,seg,4,1920.0", "via,vmd_mes_dia_semana,6,sab,4,240.0",
        "via,vmd_dia_semana,,seg,52,1040.0", "via,vmd_dia_semana,,sab,52,900.0",
        "via,vmda_aashto,,,365,962.9", "via,celulas,,,365,84", "via,vmda_media,,,365,962.6",
        "via,vmda_media_mensal,,,365,962.3", "via,vmdm,1,,31,1083.9", "via,vmdm,6,,30,864.0",
        "via,madt_mes,1,,31,1097.1", "via,fator_mensal,1,,31,0.878", "via,fator_mensal,6,,30,1.123",
        "via,fator_mensal,2,,28,1.003", "via,fator_dia_semana,,seg,52,0.926",
        "via,fator_dia_semana,,sab,52,1.070", "via,k30,,,365,4.15",
        "via,hora_k30,,,365,2025-01-01 05:00:00", "via,vmda_categoria_1,,,365,722.1",
        "via,pct_categoria_1,,,365,75.00", "pista 1,vmda_aashto,,,365,962.9"},
       {"sentido", "via,d30", "via,vmda_estimada", "via,dia_rejeitado"},
       {"  VMDA AASHTO                 : 962.9 (84 de 84 celulas, 365 dias validos)\n",
        "\njan     960.0  1920.0   960.0   960.0   960.0   960.0   960.0  1083.9   31 0.878\n"}},

      // March's weekends without a passage: 2 cells empty, 10 days rejected.
      {"whole weekdays missing in a month", "UTC0", {1, 1},
       [](EntradaAno &e) {
         cada(e, [](const std::string &d) { return emMarco(d) && diaDaSemana(d) % 6 == 0; },
              [](DiaDoAno &d) { volume(d, 1, 0), volume(d, 2, 0); });
       },
       {"via,vmda_estimada,,,355,1920.0", "via,celulas,,,355,82", "via,dias_rejeitados,,,,10",
        "via,dia_rejeitado,,,,2025-03-01 sem dados", "pista 2,dia_rejeitado,,,,2025-03-30 sem dados",
        "via,madt_mes,4,,30,1920.0", "via,vmda_categoria_2,,,355,480.0"},
       {"via,vmda_aashto", "via,k30", "via,fator_mensal", "via,fator_dia_semana", "via,madt_mes,3,"},
       {"VMDA estimada (nao AASHTO)  : 1920.0 (82 de 84 celulas, 355 dias validos)",
        "Sem dia valido              : mar: dom sab", "K30                         : - (so com a VMDA AASHTO)",
        "Categorias estimadas        : 82 de 84 celulas, 355 dias validos\n"}},

      {"a year without one day of week", "UTC0", {1},
       [](EntradaAno &e) {
         cada(e, [](const std::string &d) { return diaDaSemana(d) == 3; },
              [](DiaDoAno &d) { volume(d, 1, 0); });
       },
       {"via,celulas,,,312,72", "via,vmda_media,,,312,960.0", "via,dias_rejeitados,,,,53"},
       {"via,vmda_aashto", "via,vmda_estimada", "via,vmda_categoria", "via,k30", "via,vmd_dia_semana,,qua"},
       {"VMDA                        : - (sem qua; 72 de 84 celulas)\n"}},

      // Forty hours of 100 (one on 2025-01-31 at 06:00), each day still 960.
      // K100: after them, hours of 40 in time order, 20 a day on the peak days
      // (00:00-02:00 gave the peak its passages): the 60th is 2025-01-03 23:00.
      {"a tie at the 30th hour", "UTC0", {1},
       [](EntradaAno &e) {
         picos(e, 100, 0);
         for (int i = 0; i < 40; ++i) {
           DiaDoAno &d = dia(e, diaDeslocado("2025-01-01", i));
           horas(d, 1, 0, 3, 20);
         }
       },
       {"via,vmda_aashto,,,365,960.0", "via,k30,,,365,10.42", "via,hora_k30,,,365,2025-01-30 17:00:00",
        "via,k100,,,365,4.17", "via,hora_k100,,,365,2025-01-03 23:00:00"},
       {},
       {"K30                         : 10.42 % (100 na hora 2025-01-30 17:00-17:59)"}},

      // Lane 2 with each state that rejects; lane 1 kept with volume anormal,
      // and with calibracao on a day whose categories would move the figure.
      {"rejected and kept states", "UTC0", {1, 1},
       [](EntradaAno &e) {
         const char *const d[] = {"2025-03-04", "2025-03-05", "2025-03-06", "2025-03-07", "2025-03-10"};
         const EstadoPista s[] = {EST_PARADA, EST_CONSTANTE, EST_IMPLAUSIVEL, EST_INVALIDAS, EST_NOITE};
         for (int i = 0; i < 5; ++i) dia(e, d[i]).estado[1] = s[i];
         dia(e, "2025-12-25").estado[0] = EST_VOLUME;
         DiaDoAno &c = dia(e, "2025-06-10");
         c.estado[0] = EST_CALIBRACAO;
         c.pista[0].cat[0] = 0;
         c.pista[0].cat[1] = 960;
       },
       {"via,dias_validos,,,360,360", "via,dias_rejeitados,,,,5",
        "via,dia_rejeitado,,,,2025-03-04 pista 2 parada",
        "via,dia_rejeitado,,,,2025-03-05 pista 2 valor constante",
        "via,dia_rejeitado,,,,2025-03-06 pista 2 fora da faixa",
        "via,dia_rejeitado,,,,2025-03-07 pista 2 leituras invalidas",
        "via,dia_rejeitado,,,,2025-03-10 pista 2 noite maior que dia", "via,vmda_aashto,,,360,1920.0",
        "via,vmda_categoria_1,,,359,1440.0", "via,pct_categoria_1,,,359,75.00",
        "pista 1,dias_validos,,,365,365", "pista 1,dias_rejeitados,,,,0",
        "pista 2,vmda_categoria_1,,,360,720.0"},
       {"pista 1,dia_rejeitado", "via,dia_rejeitado,,,,2025-12-25", "via,dia_rejeitado,,,,2025-06-10"},
       {"Mantido                     : 2025-06-10 pista 1 calibracao\n",
        "Mantido                     : 2025-12-25 pista 1 volume anormal\n",
        "Categorias AASHTO           : 84 de 84 celulas, 359 dias sem calibracao\n"}},

      // In the road's 40 hours of 100, direction 2 carries 70. Alone, direction
      // 1 (30 in them) has its 30th hour at 40 in time order: 2025-01-02 06:00.
      {"D30 with two directions", "UTC0", {1, 2}, [](EntradaAno &e) { picos(e, 30, 70); },
       {"via,hora_k30,,,365,2025-01-30 17:00:00", "via,d30,,,365,70.00",
        "sentido 2,hora_k30,,,365,2025-01-30 17:00:00", "sentido 1,hora_k30,,,365,2025-01-02 06:00:00"},
       {"sentido 1,d30", "sentido 2,d30", "pista 1,d30"},
       {"D30                         : 70.00 % (sentido 2)", "\nSentido 2 (pista 2)\n"}},

      // 04:00 twice on Sunday 2025-02-16 (500 passages, the year's most in a
      // clock hour), 05:00 skipped on Sunday 2025-11-02.
      // MADW(fev, dom) = (3 x 960 + 23 x 40 + 500) / 4 = 1075: the day is all its passages.
      // 2025-11-02 silent 06:00-09:00, three hours after the skipped one: valid, 800.
      // 2025-11-09 silent 06:00-10:00: sem dados. MADW(nov, dom) = (3 x 960 + 800) / 4 = 920.
      // The 30th hour is 2025-01-02 05:00; with the repeated hour ranked it would be 04:00.
      {"days of 25 and 23 hours", "<-03>3<-02>,M11.1.0/5,M2.3.0/5", {1},
       [](EntradaAno &e) {
         horas(dia(e, "2025-02-16"), 1, 4, 5, 500);
         horas(dia(e, "2025-11-02"), 1, 5, 9, 0);
         horas(dia(e, "2025-11-09"), 1, 6, 10, 0);
       },
       {"via,vmd_mes_dia_semana,2,dom,4,1075.0", "via,vmd_mes_dia_semana,11,dom,4,920.0",
        "via,dias_rejeitados,,,,1", "via,dia_rejeitado,,,,2025-11-09 sem dados",
        "via,hora_k30,,,364,2025-01-02 05:00:00"},
       {"via,dia_rejeitado,,,,2025-11-02"},
       {}},

      // 2025-05-05 without a passage, 2025-05-07 missing, and lane 1 silent
      // 09:00-13:00 on 2025-05-06 while lane 2 counts.
      {"days without data", "UTC0", {1, 2},
       [](EntradaAno &e) {
         DiaDoAno &d = dia(e, "2025-05-05");
         volume(d, 1, 0), volume(d, 2, 0);
         horas(dia(e, "2025-05-06"), 1, 9, 13, 0);
         e.dias.erase(e.dias.begin() + 126); // 2025-05-07
       },
       {"via,dias_rejeitados,,,,2", "via,dia_rejeitado,,,,2025-05-05 sem dados",
        "via,dia_rejeitado,,,,2025-05-07 sem dados", "sentido 1,dias_rejeitados,,,,3",
        "sentido 1,dia_rejeitado,,,,2025-05-06 sem dados", "pista 1,dia_rejeitado,,,,2025-05-06 sem dados",
        "sentido 2,dias_rejeitados,,,,2", "pista 2,dia_rejeitado,,,,2025-05-05 sem dados"},
       {"via,dia_rejeitado,,,,2025-05-06", "sentido 2,dia_rejeitado,,,,2025-05-06"},
       {}},

      // The current year on 2025-07-01: July not final, the rest to come.
      {"a partial year", "UTC0", {1},
       [](EntradaAno &e) {
         e.parcial = true;
         e.dias.resize(182);
         e.dias.back().final = false;
       },
       {"via,dias_validos,,,181,181", "via,dias_rejeitados,,,,0", "via,celulas,,,181,42",
        "via,vmda_estimada,,,181,960.0"},
       {"via,dia_rejeitado"},
       {"Ano de 2025 (parcial, ate 2025-06-30): contador 7, 1 pistas\n",
        "Dias ainda nao encerrados: 1\n", "Sem dia valido              : jul: todos os dias\n"}},
  };
  for (const Case &c : cases) {
    Zona z(c.tz);
    EntradaAno e = ano2025(c.sentidos);
    c.monta(e);
    const AnoEstacao a = calculaAno(e);
    const std::vector<std::string> csv = linhas(csvDoAno(a, 7, "--zero-hours 4"));
    ASSERT_FALSE(csv.empty()) << c.name;
    EXPECT_EQ(csv[0], "estacao,ano,escopo,indicador,mes,dia_semana,dias,valor") << c.name;
    // Every line names the station and the year before its figure.
    for (const std::string &l : c.csv)
      EXPECT_NE(std::find(csv.begin(), csv.end(), "7,2025," + l), csv.end())
          << c.name << ": no line " << l;
    for (const std::string &s : c.semCsv)
      for (const std::string &l : csv)
        EXPECT_NE(l.compare(0, s.size() + 7, "7,2025," + s), 0) << c.name << ": " << l;
    for (size_t i = 1; i < csv.size(); ++i)
      EXPECT_EQ(csv[i].compare(0, 7, "7,2025,"), 0) << c.name << ": " << csv[i];
    const std::string texto = textoDoAno(a, 7, "pistas 1 periodo 5", "--zero-hours 4");
    for (const std::string &t : c.texto)
      EXPECT_NE(texto.find(t), std::string::npos) << c.name << ": no text " << t << "\n" << texto;
    for (const std::string &l : linhas(texto))
      EXPECT_LE(l.size(), 80u) << c.name << ": " << l;
  }
}

// The picture is valid XML, renders, and its titles read back the CSV's figures.
TEST(Year, Picture) {
  Zona z("UTC0");
  EntradaAno e = ano2025({1, 2});
  picos(e, 30, 70);
  dia(e, "2025-03-04").estado[1] = EST_PARADA;
  dia(e, "2025-12-25").estado[0] = EST_VOLUME;
  volume(dia(e, "2025-06-10"), 1, 1000);
  e.dias.erase(e.dias.begin() + 126); // 2025-05-07
  const AnoEstacao a = calculaAno(e);
  const std::string svg = svgDoAno(a, 7);

  const std::string dir = std::string(VKR_TEST_TMP) + "/ano";
  ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
  const std::string arquivo = dir + "/ano.svg";
  std::ofstream(arquivo) << svg;
  EXPECT_EQ(std::system(("xmllint --noout " + arquivo).c_str()), 0);
  EXPECT_EQ(std::system(("rsvg-convert " + arquivo + " -o " + arquivo + ".png").c_str()), 0);

  std::map<std::string, std::string> csv; // "indicador mes dia_semana" -> "dias valor"
  for (const std::string &l : linhas(csvDoAno(a, 7, ""))) {
    std::smatch m;
    if (std::regex_match(l, m, std::regex("7,2025,via,([a-z_0-9]+),([0-9]*),([a-z]*),([0-9]*),(.*)")))
      csv[m[1].str() + " " + m[2].str() + " " + m[3].str()] = m[4].str() + " " + m[5].str();
  }
  std::map<std::string, std::string> titulos;
  const std::regex barra("<title>([a-z]{3}) (VMDm|DOW) \\(([0-9]+) dias validos\\) ([0-9.]+)</title>");
  for (std::sregex_iterator m(svg.begin(), svg.end(), barra), fim; m != fim; ++m) {
    const std::string nome = (*m)[1].str();
    std::string chave;
    for (int i = 0; i < 12; ++i)
      if (nome == SIGLA_MES[i]) chave = "vmdm " + std::to_string(i + 1) + " ";
    if ((*m)[2].str() == "DOW") chave = "vmd_dia_semana  " + nome;
    titulos[chave] = (*m)[3].str() + " " + (*m)[4].str();
  }
  EXPECT_EQ(titulos.size(), 19u);
  for (const auto &t : titulos) EXPECT_EQ(t.second, csv[t.first]) << t.first;

  size_t dias = 0;
  for (size_t p = svg.find("<title>2025-"); p != std::string::npos; p = svg.find("<title>2025-", p + 1))
    ++dias;
  EXPECT_EQ(dias, 365u);
  for (const std::string &t : std::vector<std::string>{
           "<title>2025-03-04: rejeitado por estado de pista ou lacuna (pista 2 parada); volume 1920</title>",
        "<title>2025-05-07: sem dados; volume 0</title>",
        "<title>2025-12-25: valido com volume anormal ou calibracao (pista 1 volume anormal); "
        "volume 1920</title>",
        "<title>2025-06-10: valido; volume 1960</title>",
        "<title>hora 30: 2025-01-30 17:00, " + csv["k30  "].substr(4) + " % da VMDA, 100</title>",
        "<title>K30 " + csv["k30  "].substr(4) + " %: 2025-01-30 17:00, 100</title>",
        "<title>" + std::string("VMDA AASHTO ") + csv["vmda_aashto  "].substr(4) + "</title>"})
    EXPECT_NE(svg.find(t), std::string::npos) << t;
  std::remove((arquivo + ".png").c_str());
  std::remove(arquivo.c_str());
}

namespace {

// Each day of e judged as the year's run judges it: against the same weekday
// of the 4 weeks before that e holds.
void julgaComSemanas(EntradaAno &e) {
  std::map<std::string, const DiaDoAno *> porDia;
  for (const DiaDoAno &d : e.dias) porDia[d.dia] = &d;
  std::vector<DiaDoAno> julgados;
  std::unique_ptr<SaudeDia> s(new SaudeDia);
  for (const DiaDoAno &d : e.dias) {
    *s = SaudeDia{};
    s->resumo.dia = d.dia;
    s->inteiro = d.final;
    for (int p = 0; p < e.pistas; ++p) {
      ResumoPista &l = s->resumo.pista[p];
      std::copy(d.pista[p].hora, d.pista[p].hora + 24, l.hora);
      std::copy(d.pista[p].cat, d.pista[p].cat + MAX_CATEGORIAS, l.cat);
      for (long long n : l.hora) l.passagens = l.contadas += n;
      for (int w = 0; w < SEMANAS_VOLUME; ++w) {
        const auto it = porDia.find(diaDeslocado(d.dia, -7 * (w + 1)));
        if (it == porDia.end()) continue;
        SemanaDia &x = s->lacunaSemanas.dia[w];
        x.presente = x.sequencias = true;
        std::copy(it->second->pista[p].hora, it->second->pista[p].hora + 24, x.hora[p]);
        for (long long n : x.hora[p]) x.passagens[p] += n;
      }
    }
    julgaDia(*s, e.pistas, Limites{});
    julgados.push_back(diaDoAno(*s));
  }
  e.dias = julgados;
}

// The whole station silent in hours h of dia.
void apagao(EntradaAno &e, const std::string &d, int de, int ate) {
  for (int p = 1; p <= e.pistas; ++p) horas(dia(e, d), p, de, ate, 0);
}

} // namespace

// Gaps judged for every scope, in the year's evidence and in its clock hours:
// four lanes, two directions, each lane 40 an hour unless a case says otherwise.
TEST(Year, GapsOfEachScope) {
  struct Case {
    const char *name;
    const char *tz;
    std::function<void(EntradaAno &)> monta;
    std::vector<std::string> csv;    // lines the CSV holds, after "7,2025,"
    std::vector<std::string> semCsv; // starts of lines it must not hold, after "7,2025,"
    std::vector<std::string> horas;  // lines of --horas, after "7,2025,"
  } cases[] = {
      {"a station outage of two daytime hours", "UTC0",
       [](EntradaAno &e) { apagao(e, "2025-03-14", 14, 16); },
       {"via,dia_rejeitado,,,,2025-03-14 via lacuna 14:00-15:59",
        "via,dia_rejeitado,,,,2025-03-14 pista 1 lacuna 14:00-15:59",
        "via,dia_rejeitado,,,,2025-03-14 pista 4 lacuna 14:00-15:59",
        "sentido 1,dia_rejeitado,,,,2025-03-14 sentido 1 lacuna 14:00-15:59",
        "sentido 2,dia_rejeitado,,,,2025-03-14 pista 3 lacuna 14:00-15:59",
        "pista 2,dia_rejeitado,,,,2025-03-14 pista 2 lacuna 14:00-15:59", "via,dias_rejeitados,,,,1",
        "pista 3,dias_rejeitados,,,,1", "via,horas_ordenadas,,,364,8736"},
       {"via,dia_rejeitado,,,,2025-03-14 sem", "pista 2,dia_rejeitado,,,,2025-03-14 pista 2 lacuna 14:00-15:59 e"},
       {"2025-03-14,13,via,160,0,0,1", "2025-03-14,14,via,0,0,1,1", "2025-03-14,15,pista 2,0,0,1,1",
        "2025-03-14,16,sentido 1,80,0,0,1", "2025-03-13,14,pista 1,40,1,0,1"}},
      // Each lane 1 an hour from 00:00 to 04:59: the road expects 12 over 01:00-03:59.
      {"a quiet night below M", "UTC0",
       [](EntradaAno &e) {
         for (DiaDoAno &d : e.dias)
           for (int p = 1; p <= 4; ++p) horas(d, p, 0, 5, 1);
         apagao(e, "2025-03-14", 1, 4);
       },
       {"via,dias_rejeitados,,,,0", "pista 1,dias_rejeitados,,,,0"},
       {"via,dia_rejeitado"},
       {"2025-03-14,02,via,0,1,0,1", "2025-03-14,05,via,160,1,0,1"}},
      // 12 an hour at 10:00 on each lane: direction 1 expects 24 there, each lane 12.
      {"a direction's gap where no lane's reaches M", "UTC0",
       [](EntradaAno &e) {
         for (DiaDoAno &d : e.dias)
           for (int p = 1; p <= 4; ++p) horas(d, p, 10, 11, 12);
         for (int p = 1; p <= 2; ++p) horas(dia(e, "2025-03-14"), p, 10, 11, 0);
       },
       {"sentido 1,dia_rejeitado,,,,2025-03-14 sentido 1 lacuna 10:00-10:59",
        "sentido 1,dias_rejeitados,,,,1", "via,dias_rejeitados,,,,0", "pista 1,dias_rejeitados,,,,0"},
       {"via,dia_rejeitado", "pista 1,dia_rejeitado", "sentido 2,dia_rejeitado"},
       {"2025-03-14,10,sentido 1,0,0,1,1", "2025-03-14,10,pista 1,0,1,0,1", "2025-03-14,10,via,24,1,0,1"}},
      // A road closed 05:00-09:59 every day: the fixed hours' rule says sem
      // dados only until three weeks can be compared, from 2025-01-22 on.
      {"the weeks take over from the fixed hours", "UTC0",
       [](EntradaAno &e) {
         for (DiaDoAno &d : e.dias)
           for (int p = 1; p <= 4; ++p) horas(d, p, 5, 10, 0);
       },
       {"via,dias_rejeitados,,,,21", "via,dia_rejeitado,,,,2025-01-21 sem dados",
        "pista 4,dias_rejeitados,,,,21"},
       {"via,dia_rejeitado,,,,2025-01-22"},
       {"2025-01-21,06,via,0,0,0,1", "2025-01-22,06,via,0,1,0,1"}},
      {"a day without a passage stays sem dados", "UTC0",
       [](EntradaAno &e) { apagao(e, "2025-03-14", 0, 24); },
       {"via,dia_rejeitado,,,,2025-03-14 sem dados", "pista 1,dia_rejeitado,,,,2025-03-14 sem dados",
        "via,dias_rejeitados,,,,1"},
       {"via,dia_rejeitado,,,,2025-03-14 via", "via,dia_rejeitado,,,,2025-03-14 pista"},
       {"2025-03-14,00,via,,0,0,1", "2025-03-14,23,pista 3,,0,0,1"}},
      // 04:00 twice on 2025-02-16 holds two hours' passages in one line; 05:00
      // skipped on 2025-11-02 has a line without volume.
      {"clock hours that happened twice or not at all", "<-03>3<-02>,M11.1.0/5,M2.3.0/5",
       [](EntradaAno &e) { horas(dia(e, "2025-02-16"), 1, 4, 5, 90); },
       {"via,dias_rejeitados,,,,0"},
       {},
       {"2025-02-16,04,pista 1,90,1,0,2", "2025-02-16,04,via,210,1,0,2", "2025-11-02,05,via,,1,0,0",
        "2025-11-02,06,via,160,1,0,1"}},
  };
  for (const Case &c : cases) {
    Zona z(c.tz);
    EntradaAno e = ano2025({1, 1, 2, 2});
    c.monta(e);
    julgaComSemanas(e);
    const AnoEstacao a = calculaAno(e);
    const std::vector<std::string> csv = linhas(csvDoAno(a, 7, ""));
    for (const std::string &l : c.csv)
      EXPECT_NE(std::find(csv.begin(), csv.end(), "7,2025," + l), csv.end())
          << c.name << ": no line " << l;
    for (const std::string &s : c.semCsv)
      for (const std::string &l : csv) EXPECT_NE(l.rfind("7,2025," + s, 0), 0u) << c.name << ": " << l;
    const std::vector<std::string> horas = linhas(csvDasHoras(e, a, 7));
    ASSERT_FALSE(horas.empty());
    EXPECT_EQ(horas[0], "estacao,ano,data,hora,escopo,volume,valido,lacuna,vezes") << c.name;
    // Every final day of the year, each clock hour, each of the 7 scopes.
    EXPECT_EQ(horas.size(), 1 + 365 * 24 * 7u) << c.name;
    for (const std::string &l : c.horas)
      EXPECT_NE(std::find(horas.begin(), horas.end(), "7,2025," + l), horas.end())
          << c.name << ": no line " << l;
  }
}
