// Process-wide state's constants and types: the counter's limits and the rows
// of its configuration tables, which the status tool shares with the program.
#pragma once

constexpr int MAX_PISTAS = 8;      // lanes the counter supports
constexpr int MAX_CATEGORIAS = 10; // vehicle categories
constexpr int MAX_TIME_CONS = 12;  // interval ends per hour at the shortest period (5 min)
constexpr int FILTRO_SIZE = 256;   // interval filter text, with its terminator

// One lane row of table faixas: the program counts with DISTANCIA (cm); the
// status tool groups lanes into directions by SENTIDO.
struct Faixa {
  int ATIVA, DISTANCIA, VIRTUAL_FX, SENTIDO;
};

// One category row: lengths in cm, min exclusive and max inclusive.
struct Categoria {
  int compr_max, compr_min, eixos;
};
