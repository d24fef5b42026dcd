// Counting of one sample interval: passages read unbuffered, classified and
// counted per lane into the process-wide results.
#include "clock/clock.h"
#include "cycle/config.h"
#include "cycle/text.h"
#include "cycle/state.h"
#include "db/db.h"
#include "engine/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A name the picture list can hold: one quoted name a line, so no line end,
// no quote and no other control character (the FTP sender reads each line as
// a file to send).
bool nomeParaLista(const char *nome) {
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(nome); *c; ++c)
    if (*c < ' ' || *c == 0x7f || *c == '"') return false;
  return true;
}

void printLane(int pista, const SomaPista &a) {
  const int i = pista - 1;
  const int *c = categorias[i];
  const int *v = velocidades[i];
  std::printf("\n\n[Total passagens pista %d = %d]", pista, a.cont);
  std::printf("\n[Categorias %d %d %d %d %d %d %d %d %d %d]", c[0], c[1], c[2], c[3], c[4], c[5],
              c[6], c[7], c[8], c[9]);
  std::printf("\n[Velocidades %d %d %d %d %d %d %d %d]", v[0], v[1], v[2], v[3], v[4], v[5], v[6],
              v[7]);
  std::printf("\n[Velocidade media = %d] [Comprimento medio = %d] [GAP Medio = %d]", velocMedia[i],
              comprMedio[i], gapMedio[i]);
}

} // namespace

void zeraContagem(SomaPista *somas) {
  std::memset(somas, 0, MAX_PISTAS * sizeof *somas);
  std::memset(categorias, 0, sizeof categorias);
  std::memset(velocidades, 0, sizeof velocidades);
}

bool classificaPassagem(const char *pistaTxt, const char *tvelTxt, const char *eixosTxt,
                        const char *tocupTxt, PassagemContada *p) {
  return classificaPassagem(parametrosDoPrograma(), pistaTxt, tvelTxt, eixosTxt, tocupTxt, p);
}

bool classificaPassagem(const ParametrosContagem &k, const char *pistaTxt, const char *tvelTxt,
                        const char *eixosTxt, const char *tocupTxt, PassagemContada *p) {
  // A NULL lane or time makes the row unusable; a NULL axle count reads as 0.
  if (!pistaTxt || !tvelTxt || !tocupTxt) return false;
  const int pista = atoiDb(pistaTxt);
  const int tvel = atoiDb(tvelTxt);
  const int eixos = atoiDb(eixosTxt);
  const int tocup = atoiDb(tocupTxt);
  if (pista < 1 || pista > std::min(k.pistas, MAX_PISTAS) || tvel < 1 || tocup < 1 || eixos < 0)
    return false;

  // DISTANCIA in cm over TVEL in ms gives m/s.
  const float v = (static_cast<float>(k.distancia[pista - 1]) / 100) /
                  (static_cast<float>(tvel) / 1000);
  const float medida = static_cast<float>(v * 3.6);
  const float corrigida = calcFactor(k, medida);
  // The length comes from the measured speed, not the corrected one.
  const float compr = (static_cast<float>(tocup) / 1000) * v;
  const int cat = classCat(k, cutToInt(compr * 100), k.eixos ? eixos : 0);
  *p = {pista, eixos, cat, classVel(cutToInt(corrigida)), corrigida, compr};
  return true;
}

bool contaPassagem(const char *pistaTxt, const char *tvelTxt, const char *eixosTxt,
                   const char *tocupTxt, SomaPista *somas, PassagemContada *p) {
  return contaPassagem(parametrosDoPrograma(), pistaTxt, tvelTxt, eixosTxt, tocupTxt, somas, p);
}

bool contaPassagem(const ParametrosContagem &k, const char *pistaTxt, const char *tvelTxt,
                   const char *eixosTxt, const char *tocupTxt, SomaPista *somas,
                   PassagemContada *p) {
  if (!classificaPassagem(k, pistaTxt, tvelTxt, eixosTxt, tocupTxt, p)) return false;
  const int i = p->pista - 1;
  somas[i].somaVel += p->velocidade;
  somas[i].somaCompr += p->compr;
  categorias[i][p->cat - 1] += 1;
  // Class 0 (no usable speed) has no column: counted in the lane, not by class.
  if (p->classe >= 1) velocidades[i][p->classe - 1] += 1;
  somas[i].cont += 1;
  return true;
}

void condicaoContada(const ParametrosContagem &k, char *out, size_t size) {
  // A NULL lane or time compares as unknown, which selects nothing, as
  // contaPassagem refuses them; a NULL axle count reads as 0 there.
  std::snprintf(out, size,
                "NR_PISTA between 1 and %d and TVEL >= 1 and TOCUP >= 1 and "
                "(NR_EIXOS is null or NR_EIXOS >= 0)",
                std::min(k.pistas, MAX_PISTAS));
}

void condicaoContada(char *out, size_t size) { condicaoContada(parametrosDoPrograma(), out, size); }

MediasPista mediasDe(const ParametrosContagem &k, const SomaPista &a) {
  MediasPista m;
  m.velocMedia = (a.cont && a.somaVel != 0.0f) ? cutToInt(a.somaVel / a.cont) : 0;
  m.comprMedio = (a.cont && a.somaCompr != 0.0f) ? cutToInt(a.somaCompr / a.cont) : 0;
  m.gapMedio = (a.cont && k.T > 0) ? a.cont / k.T : 0;
  return m;
}

int mediasPistas(const SomaPista *somas) {
  int total = 0;
  const ParametrosContagem k = parametrosDoPrograma();
  for (int i = 0; i < std::min(nr_pistas, MAX_PISTAS); ++i) {
    const MediasPista m = mediasDe(k, somas[i]);
    total += somas[i].cont;
    velocMedia[i] = m.velocMedia;
    comprMedio[i] = m.comprMedio;
    gapMedio[i] = m.gapMedio;
  }
  return total;
}

int consPass(int wait) {
  SomaPista acc[MAX_PISTAS] = {};
  std::memset(categorias, 0, sizeof categorias);
  std::memset(velocidades, 0, sizeof velocidades);
  imgfile_fresh = 0;
  passagensLidas = 0;

  // Statements of a count print the server's message and end with status 1.
  static const DbOp CONTAGEM = {nullptr, nullptr, false};
  DbSession s(CONTAGEM);
  char inicio[TS_SIZE], fim[TS_SIZE], agora[TS_SIZE], compacto[COMPACT_SIZE];
  char stmt[512];

  if (wait) {
    showTimeCons(TimeAmostra, inicio, fim);
  } else {
    std::printf("\n\nViduzevazndo passagens anteriores a partir de: ");
    getRelOlimex(agora);
    std::snprintf(stmt, sizeof stmt,
                  "select DATAHORA from passagens where consol=0 and DATAHORA<'%s' "
                  "order by DATAHORA asc limit 1;",
                  agora);
    // A result cut on its way is a failure, never "no backlog".
    bool achou = false;
    s.fetchOne(stmt, [&](MYSQL_ROW row) {
      if (!row[0]) return;
      std::snprintf(agora, sizeof agora, "%s", row[0]);
      achou = true;
    });
    if (!achou) return 0;
    getTimeOldCons(TimeAmostra, agora, inicio, fim);
  }

  getRelOlimex(agora);
  cleanStringData(fim, compacto);
  std::printf("\n\nData Atual = %s", agora);
  if (!checkEndCons()) return 0;

  char filtro[FILTRO_SIZE];
  std::snprintf(filtro, sizeof filtro, "DATAHORA>='%s' and DATAHORA<='%s';", inicio, fim);
  std::snprintf(stmt, sizeof stmt,
                "select NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file from passagens where consol=0 "
                "and %s",
                filtro);
  std::printf("\nQuery-> %s", stmt);
  s.exec(stmt);
  DbResult res(s.useResult());
  if (!res) {
    std::printf("\nResultado nulo para a pesquisa (Query) !!!");
    return 0;
  }

  FILE *lista = nullptr;
  if (camerasPresentes(work_w_imgfile)) {
    char caminho[512];
    std::snprintf(caminho, sizeof caminho, "%s%s", VKR_CONS_DIR, LISTA_IMAGENS);
    lista = std::fopen(caminho, "w+");
    if (lista) {
      imgfile_created = 1;
      imgfile_fresh = 1;
    } else {
      std::printf("\n\nErro! Impossivel abrir arquivo %s para enviar imagens das passagens!!!!",
                  LISTA_IMAGENS);
    }
  }

  std::printf("\n\nDados:");
  const int pistas = std::min(nr_pistas, MAX_PISTAS);
  // The configuration does not change within an interval: taken once, not per passage.
  const ParametrosContagem k = parametrosDoPrograma();
  int linhas = 0;
  while (MYSQL_ROW row = res.next()) {
    ++linhas;
    PassagemContada p;
    if (!contaPassagem(k, row[0], row[1], row[2], row[3], acc, &p)) continue;
    const int i = p.pista - 1;

    const char *img = row[4];
    const bool comImagem = lista && ipcamativa[i] && img;
    // The readings as the database holds them: text, where a column was made text.
    const std::string tvel = textoSeguro(row[1]), tocup = textoSeguro(row[3]);
    if (comImagem && nomeParaLista(img)) {
      std::fputc('"', lista);
      std::fputs(img, lista);
      std::fputs("\"\n", lista);
      std::printf("\n[Pista %d] [%s]=[Velocidade %.2fkm/h] [Nr Eixos %d] [%s]=[Tamanho %.2fm] "
                  "[Categoria %d] [Velocidade %d]\n[Arquivo %s] \n",
                  p.pista, tvel.c_str(), p.velocidade, p.eixos, tocup.c_str(), p.compr, p.cat,
                  p.classe, img);
    } else {
      std::printf("\n[Pista %d] [%s]=[Velocidade %.2fkm/h] [Nr Eixos %d] [%s]=[Tamanho %.2fm] "
                  "[Categoria %d] [Velocidade %d] \n",
                  p.pista, tvel.c_str(), p.velocidade, p.eixos, tocup.c_str(), p.compr, p.cat,
                  p.classe);
      // Counted all the same; only its picture is not sent.
      if (comImagem)
        std::printf("Imagem fora da lista: pista %d \"%s\"\n", p.pista, textoSeguro(img).c_str());
    }
  }

  // Part of an interval must never be published: its marking would take the
  // rows that were not read with it.
  s.checkRowsEnded();

  if (lista) {
    const bool falhou = std::ferror(lista) != 0;
    if (std::fclose(lista) != 0 || falhou) {
      // A cut list must not be sent as this interval's.
      imgfile_fresh = 0;
      std::printf("\n\nErro! Falha ao gravar arquivo %s com a lista das imagens!!!!", LISTA_IMAGENS);
    }
  }

  const int total = mediasPistas(acc);
  for (int pista = 1; pista <= pistas; ++pista) printLane(pista, acc[pista - 1]);
  std::snprintf(myGlobalFiltro, sizeof myGlobalFiltro, "%s", filtro);
  passagensLidas = linhas;
  return total;
}
