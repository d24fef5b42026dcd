// The status tool's modes, each in a file of its own, and what they share.
#pragma once

#include "status/facts.h"

#include <string>

struct ArquivoNovo;

// Every mode's status when it could not run at all (the check's is CRITICAL).
constexpr int STATUS_IMPOSSIVEL = 2;

// Called with the server's message when a statement fails, to end the run in
// the mode's own words; the process ends with status 1 if it returns.
void aoFalharBanco(void (*falha)(const char *mensagem));

// Reads the configuration as the program does into c: empty when the program
// counts with it, else the first problem that makes it refuse or end.
std::string recusaDaConfiguracao(LeituraConfig &c);

void imprimeRelatorio(const Fatos &f, const Limites &lim);
int imprimeVerificacao(const Fatos &f, const Limites &lim);
int auditoria(const char *dia);

// The day's traffic: text and CSV on stdout, or the picture written to arquivo.
enum SaidaTrafego { SAIDA_TEXTO, SAIDA_CSV, SAIDA_SVG };
// livro: the day book's place.
int trafego(const char *dia, SaidaTrafego saida, const char *arquivo, const Limites &lim,
            const std::string &livro);

// The station's year (--ano AAAA): the sheet or CSV on stdout, or the picture
// written to arquivo; livro: the day book's place.
int ano(const char *ano, SaidaTrafego saida, const char *arquivo, const Limites &lim,
        const std::string &livro);

// The Prometheus mode: abrePrometheus creates the temporary file beside
// arquivo (nullptr: standard output), false when it cannot; prometheus writes
// the metrics and puts the file in place; prometheusSemBanco does so with
// vkr_up 0 alone. Both return the exit status: 0 written, 2 not.
bool abrePrometheus(const char *arquivo);
int prometheus(Fatos &f, const Limites &lim);
int prometheusSemBanco();

// Writes a file: a temporary file beside it, synced, then renamed over it.
// False, with the step and the reason in *erro, when it failed (nothing is left
// behind).
bool gravaInteiro(const std::string &path, const std::string &conteudo, std::string *erro);
// The same in two steps, for a writer that checks first that it can write:
// creates the temporary file, then writes it and puts it in place.
bool abreInteiro(ArquivoNovo &a, const std::string &path, std::string *erro);
bool concluiInteiro(ArquivoNovo &a, const std::string &conteudo, std::string *erro);
