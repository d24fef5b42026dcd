// Shared by every stage: timestamps and days as the status tool reads and
// writes them, local time, "AAAA-MM-DD HH:MM:SS" and "AAAA-MM-DD".
#pragma once

#include <ctime>
#include <string>

// Timestamp text of a local time, and back (-1 when not a timestamp).
std::string textoHora(time_t t);
time_t horaDe(const std::string &texto);
// "12 min", "2 h 05 min", "3 d 04 h".
std::string duracao(long long segundos);
// True for a real day written AAAA-MM-DD.
bool diaValido(const char *dia);
// The day dias days from dia (both AAAA-MM-DD), across changes of summer time.
std::string diaDeslocado(const std::string &dia, int dias);
// 0 Sunday .. 6 Saturday.
int diaDaSemana(const std::string &dia);
// The weekdays by that number: "domingo" .. "sabado", and "dom" .. "sab".
extern const char *const NOME_SEMANA[7];
extern const char *const SIGLA_SEMANA[7];
// Days of month mes (1-12) of ano.
int diasNoMes(int ano, int mes);
// When dia is over: the first instant whose local date is the next day, so a
// last hour that happens twice belongs to dia.
time_t fimDoDia(const std::string &dia);
// A day is final this long after it is over: its last passages have then
// reached the database. Only a final day is judged whole or kept.
constexpr int MARGEM_FINAL_S = 15 * 60;
bool diaFinal(const std::string &dia, time_t agora);
// The newest final day at agora: yesterday, or the day before until yesterday is final.
std::string ultimoDiaFinal(time_t agora);
// How many times each clock hour of dia happened: 1, 2 for the hour repeated
// when clocks go back, 0 for the one skipped when they go forward.
void vezesDasHoras(const std::string &dia, int vezes[24]);
