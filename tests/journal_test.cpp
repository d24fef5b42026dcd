// The console as the journal sees it: which stream is the journal's, each
// line's priority, and the lines the assembler sends for what the program writes.
#include "cycle/journal.h"
#include "cycle/text.h"
#include "cycle/journal_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// ehJournal gets a text and a stat. It takes the text only when it is exactly the stat's decimal
// device, one colon and its decimal inode. The cases change one part at a time: another inode or
// device, an empty text, a third field, a trailing character, a leading sign, or the device alone
// is refused.
TEST(JournalTest, StreamDetection) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  struct stat st;
  ASSERT_EQ(fstat(p[1], &st), 0);
  // The pipe's write end supplies a real device and inode, so the matching case is built from a
  // stream that exists.
  const std::string dev = std::to_string(st.st_dev), ino = std::to_string(st.st_ino);
  const std::vector<std::pair<std::string, bool>> casos = {
      {dev + ":" + ino, true},
      {dev + ":" + std::to_string(st.st_ino + 1), false},
      {std::to_string(st.st_dev + 1) + ":" + ino, false},
      {"", false},
      {dev + ":" + ino + ":1", false},
      {dev + ":" + ino + "x", false},
      {"-" + dev + ":" + ino, false},
      {dev, false},
  };
  // Each failure shows its text, so a mismatch names the form that was misread.
  for (const auto &c : casos) EXPECT_EQ(ehJournal(c.first.c_str(), st), c.second) << c.first;
  // A null text is refused, so an unset variable counts as "not the journal".
  EXPECT_FALSE(ehJournal(nullptr, st));
  // Another file with the same text is not the stream.
  const int f = open("/dev/null", O_WRONLY);
  struct stat nulo;
  ASSERT_EQ(fstat(f, &nulo), 0);
  // The same well-formed text against another file's stat is refused: the match depends on the
  // stat passed, not only on the text's shape.
  EXPECT_FALSE(ehJournal((dev + ":" + ino).c_str(), nulo));
  close(f);
  close(p[0]);
  close(p[1]);
}

// prioridadeTexto classifies one line of a given length. The table is grouped by the priority
// expected. Some lines carry words such as "Erro" or "Impossivel" inside a quoted picture name, a
// query or a file name, yet stay at warning or debug, so no such word alone decides a line's
// priority.
TEST(JournalTest, PriorityOfEachKindOfLine) {
  const struct {
    const char *linha;
    int prioridade;
  } casos[] = {
      // Failures.
      {"Impossivel ler tempo da amostra!!!!", PRIO_ERR},
      {"Impossivel ler configuracao das categorias!!!!", PRIO_ERR},
      {"Gravando arquivo para envio das imagens...Erro!!!", PRIO_ERR},
      {"Erro ao gravar arquivo /x/250314100000.txt: No space left on device", PRIO_ERR},
      {"Erro! Impossivel abrir arquivo sndpct.txt para enviar imagens das passagens!!!!", PRIO_ERR},
      {"Falha na consolidacao!", PRIO_ERR},
      {"Resultado nulo para a pesquisa (Query) !!!", PRIO_ERR},
      {"Tempo da amostra eh zero!!! Impossível realizar consolidacoes!!!", PRIO_ERR},
      {"NR Faixas/Pistas invalido (0)! Nenhuma passagem sera consolidada ate corrigir", PRIO_ERR},
      // Warnings.
      {"Atencao! 3 passagens chegaram durante a consolidacao e foram marcadas sem contagem!",
       PRIO_WARNING},
      {"Impossivel gravar arquivo 250314100000.txt como amostra. O mesmo ja existe!!!",
       PRIO_WARNING},
      {"Amostra 250314100000.txt ja registrada: 2 passagens restantes do intervalo marcadas",
       PRIO_WARNING},
      {"Impossivel ler configuracao dos fatores - Adotando zeros!!!!", PRIO_WARNING},
      {"Intervalo sem passagens validas: 2 passagens invalidas marcadas como consolidadas!",
       PRIO_WARNING},
      {"NR Faixas/Pistas acima do maximo de 8 suportado pelo contador! Usando 8.", PRIO_WARNING},
      // A picture's name, safe as it is, holds words of other rules.
      {"Imagem fora da lista: pista 1 \"Erro\\x0aImpossivel\"", PRIO_WARNING},
      // Progress.
      {"*************************************************************", PRIO_INFO},
      {"Le configs...", PRIO_INFO},
      {"IDVK = 37", PRIO_INFO},
      {"NR Faixas/Pistas: 2", PRIO_INFO},
      {"Verificando presenca de cameras IP...nao presentes!!!", PRIO_INFO},
      {"Limpando erros e inconsistencias na tabela de passagens... pronto! ...0 linhas removidas!",
       PRIO_INFO},
      {"Preparando para gravar arquivo 250314100000.txt", PRIO_INFO},
      {"Viduzevazcao OK...Aguardando tempo da proxima consolidacao anterior a data atual!",
       PRIO_INFO},
      {"Periodo das amostras (m): 15 30 45 60 ", PRIO_INFO},
      {"Tempo da amostra = 15", PRIO_INFO},
      {"\t>=120 e < 140 -> 0", PRIO_INFO},
      // Detail, whatever a picture's name or a statement holds.
      {"Quantidade de amostras a consolidar = 40", PRIO_DEBUG},
      {"Data Atual = 2025-03-14 10:20:03", PRIO_DEBUG},
      {"Sem dados!!! Aguardando tempo da proxima consolidacao!", PRIO_DEBUG},
      {"[Pista 1] [100]=[Velocidade 108.00km/h] [Nr Eixos 2] [150]=[Tamanho 4.50m] "
       "[Categoria 2] [Velocidade 5]",
       PRIO_DEBUG},
      {"[Arquivo Erro_camera.jpg] ", PRIO_DEBUG},
      {"[Total passagens pista 1 = 3]", PRIO_DEBUG},
      {"Query-> select NR_PISTA from passagens where img_file = 'Impossivel'", PRIO_DEBUG},
      {"#0001#0037#14/03/2025#10:00:00#15|00#0001", PRIO_DEBUG},
      {"Dados:", PRIO_DEBUG},
  };
  for (const auto &c : casos) {
    // chave is only an output here; this test checks the returned priority and leaves chave
    // unread.
    int chave;
    EXPECT_EQ(prioridadeTexto(c.linha, std::strlen(c.linha), &chave), c.prioridade) << c.linha;
  }
}

// What the assembler sends for a sequence of writes (E: standard error,
// S: standard output, F: the message's end).
std::string enviado(const std::vector<std::pair<char, std::string>> &escritas) {
  // Both streams share one pipe write end, so the bytes read back keep the order in which the
  // assembler sent them, across standard output and standard error.
  int p[2];
  EXPECT_EQ(pipe(p), 0);
  static Journal j;
  // Each call passes the static Journal to iniciaJournal before any write, with the same
  // descriptor for both streams.
  iniciaJournal(j, p[1], p[1]);
  // false opens the channel for standard output and true the one for standard error, matching the
  // 'S' and 'E' writes below.
  FILE *saida = abreCanal(j, false);
  FILE *erro = abreCanal(j, true);
  for (const auto &e : escritas) {
    // An 'F' step only ends the message; its text is ignored.
    if (e.first == 'F') journalFechaLinha(j);
    else std::fputs(e.second.c_str(), e.first == 'E' ? erro : saida);
  }
  // A case with no final 'F' still gets its last open line, because the message is always ended
  // here.
  journalFechaLinha(j);
  // The channels are closed before the pipe's write end. Once p[1] is closed too, read returns 0
  // when the pipe is empty; with a write end still open the loop would block.
  std::fclose(saida);
  std::fclose(erro);
  close(p[1]);
  std::string s;
  char b[4096];
  ssize_t n;
  while ((n = read(p[0], b, sizeof b)) > 0) s.append(b, static_cast<size_t>(n));
  close(p[0]);
  return s;
}

// Each case is a series of writes and the exact lines expected. A line built by two writes takes
// the priority of the whole line. Blank lines are dropped. Standard error is at err. Lines after
// an error keep its priority until a blank line. A line repeated in a later write drops to debug.
TEST(JournalTest, LinesAsTheJournalGetsThem) {
  // The same block goes at the end of the last three writes, so its text repeats exactly. In the
  // expected lines, "Fatores (km/h):" is info the first time and debug after that. The "-> 0" line
  // is info when it replaces "-> 5", and debug once it is unchanged.
  const std::string fatores = "\nFatores (km/h):\n\t<40           -> 0";
  const struct {
    const char *caso;
    std::vector<std::pair<char, std::string>> escritas;
    std::string linhas;
  } casos[] = {
      {"a line built by two calls, decided by its second part",
       {{'S', "\nTransferindo arquivo para envio das imagens..."},
        {'S', "Erro!!! Impossivel gravar x: No space left on device!"}},
       "<3>Transferindo arquivo para envio das imagens...Erro!!! Impossivel gravar x: No space "
       "left on device!\n"},
      {"empty lines are not sent; the message's end sends its last line",
       {{'S', "\n\nSem dados!!! Aguardando tempo da proxima consolidacao!"}, {'S', "\n"},
        {'S', "\n\nData Atual = 2025-03-14 10:20:03"}, {'F', ""}},
       "<7>Sem dados!!! Aguardando tempo da proxima consolidacao!\n"
       "<7>Data Atual = 2025-03-14 10:20:03\n"},
      {"a standard output fragment, then a standard error message",
       {{'S', "\n\nVerificando presenca de cameras IP..."},
        {'E', "Access denied for user 'root'@'localhost'\n"},
        {'E', "sqlconecta: Success\n"}},
       "<6>Verificando presenca de cameras IP...\n"
       "<3>Access denied for user 'root'@'localhost'\n"
       "<3>sqlconecta: Success\n"},
      {"the lines that go on explaining an error take its priority",
       {{'S', "\nGravando arquivo para envio das imagens..."},
        {'S', "Erro!!!\nImpossivel continuar sem arquivo com lista das imagens! Adeus!!! \n"},
        {'S', "Contate a equipe de manutencao de campo: manutencao@example.com\n"},
        {'S', "\nPreparando para marcar passagens como consolidadas..."}},
       "<3>Gravando arquivo para envio das imagens...Erro!!!\n"
       "<3>Impossivel continuar sem arquivo com lista das imagens! Adeus!!! \n"
       "<3>Contate a equipe de manutencao de campo: manutencao@example.com\n"
       "<7>Preparando para marcar passagens como consolidadas...\n"},
      {"a repeated problem is logged once, then as detail",
       {{'S', "\nTempo da amostra eh zero!!! Impossível realizar consolidacoes!!!"}, {'S', "\n\n"},
        {'S', "\nTempo da amostra eh zero!!! Impossível realizar consolidacoes!!!"}, {'S', "\n\n"}},
       "<3>Tempo da amostra eh zero!!! Impossível realizar consolidacoes!!!\n"
       "<7>Tempo da amostra eh zero!!! Impossível realizar consolidacoes!!!\n"},
      {"factors adopted as zeros: the warning once; the configuration when it changes",
       {{'S', "\n\nConfiguracao dos fatores lido com sucesso!!\nFatores (km/h):\n\t<40           -> 5"},
        {'S', "\n\nImpossivel ler configuracao dos fatores - Adotando zeros!!!!" + fatores},
        {'S', "\n\nImpossivel ler configuracao dos fatores - Adotando zeros!!!!" + fatores},
        {'S', "\n\nConfiguracao dos fatores lido com sucesso!!" + fatores}},
       "<6>Configuracao dos fatores lido com sucesso!!\n<6>Fatores (km/h):\n"
       "<6>\t<40           -> 5\n"
       "<4>Impossivel ler configuracao dos fatores - Adotando zeros!!!!\n<7>Fatores (km/h):\n"
       "<6>\t<40           -> 0\n"
       "<7>Impossivel ler configuracao dos fatores - Adotando zeros!!!!\n<7>Fatores (km/h):\n"
       "<7>\t<40           -> 0\n"
       "<6>Configuracao dos fatores lido com sucesso!!\n<7>Fatores (km/h):\n"
       "<7>\t<40           -> 0\n"},
      {"a line longer than the assembler holds keeps its priority in every part",
       {{'S', "\n\nErro!!! " + std::string(JOURNAL_LINHA_MAX, 'x') + "\n"}},
       "<3>Erro!!! " + std::string(JOURNAL_LINHA_MAX - 8, 'x') + "\n<3>" + std::string(8, 'x') +
           "\n"},
  };
  // Each case is named in its failure message, because the expected strings are long and several
  // look alike.
  for (const auto &c : casos) EXPECT_EQ(enviado(c.escritas), c.linhas) << c.caso;
}

// Database text on a line: nothing in it ends the line, splits a check's
// perfdata, closes a quote or names a path; each byte can be read back.
TEST(JournalTest, DatabaseTextMadeSafe) {
  // In the expected texts, newline, carriage return, tab, '|', the single quote, the double quote,
  // '/', NUL, DEL and bytes above 0x7f become "\x" plus two lowercase hex digits. A backslash is
  // doubled, so an input "\x41" cannot read back as an escape. The empty text stays empty.
  const struct {
    std::string texto, seguro;
  } casos[] = {
      {"250314100000.txt", "250314100000.txt"},
      {"a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
      {"x|'y'=1", "x\\x7c\\x27y\\x27=1"},
      {"\"../etc/passwd\"", "\\x22..\\x2fetc\\x2fpasswd\\x22"},
      {"c:\\x41", "c:\\\\x41"},
      {std::string("n\0\x7f\xc3\xa9", 5), "n\\x00\\x7f\\xc3\\xa9"},
      {"", ""},
  };
  // The input is printed on failure; strings with control bytes show how each byte was expected.
  for (const auto &c : casos) EXPECT_EQ(textoSeguro(c.texto), c.seguro) << c.texto;
}

} // namespace
