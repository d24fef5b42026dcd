// Timestamps and days as the status tool reads and writes them: local time,
// "AAAA-MM-DD HH:MM:SS" and "AAAA-MM-DD".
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
// The first second after dia, as a time: when the day has ended.
time_t fimDoDia(const std::string &dia);
