// The ASCII consolidation record, byte for byte.
#include "cycle/state.h"
#include "record/record.h"
#include "worked_example.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

// formataAmostra returns the length it wrote. The string is cut to that count, so no terminator
// and no unused buffer bytes are compared.
std::string record() {
  char buf[RECORD_SIZE];
  int n = formataAmostra(buf, sizeof buf);
  return std::string(buf, static_cast<size_t>(n));
}

// loadWorkedExample runs before every test, so the globals each test changes start from the worked
// example's state again.
struct FormatTest : ::testing::Test {
  void SetUp() override { loadWorkedExample(); }
};

} // namespace

TEST_F(FormatTest, WorkedExample) {
  std::string r = record();
  EXPECT_EQ(r, WORKED_EXAMPLE);
  // The length is 33 header bytes, 123 per lane and one closing byte: 33 + 2 × 123 + 1 = 280.
  EXPECT_EQ(r.size(), 280u);
}

// The field table that the writer formats with and the audit names fields by,
// read against the worked example's own text: each field in its place, after
// its separator, at least as wide as its format, and the record closed after the last
// lane; each name once.
TEST_F(FormatTest, FieldTableDescribesTheWorkedExample) {
  const std::string r = WORKED_EXAMPLE;
  size_t pos = 0;
  std::set<std::string> nomes;
  auto campo = [&](const CampoRegistro &c, const std::string &onde) {
    SCOPED_TRACE(onde + c.nome);
    // The format: literal text, then %0Nu.
    const std::string f = c.formato;
    // The format is read as literal text, then '%', '0', one width digit and 'u'. atoi at pct + 2
    // skips "%0", and the check at pct + 3 holds only when the width is a single digit.
    const size_t pct = f.find('%');
    ASSERT_NE(pct, std::string::npos);
    const std::string literal = f.substr(0, pct);
    const size_t largura = static_cast<size_t>(std::atoi(f.c_str() + pct + 2));
    ASSERT_EQ(f.substr(pct + 3), "u");
    ASSERT_EQ(r.compare(pos, literal.size(), literal), 0) << "at " << pos;
    pos += literal.size();
    size_t digitos = 0;
    // All the digits present are counted, not just the width. A wide value grows its field, so the
    // text is only required to be at least as wide as the format.
    while (pos + digitos < r.size() && std::isdigit(static_cast<unsigned char>(r[pos + digitos])))
      ++digitos;
    ASSERT_GE(digitos, largura) << "at " << pos;
    pos += digitos;
  };
  for (const CampoRegistro &c : CABECALHO_REGISTRO) {
    campo(c, "cabecalho ");
    EXPECT_TRUE(nomes.insert(std::string("cabecalho ") + c.nome).second) << c.nome;
  }
  // The worked example has two lanes. Lane names are recorded only on the first lane, so the
  // second lane's identical names are not taken for duplicates.
  for (int pista = 0; pista < 2; ++pista)
    for (const CampoRegistro &c : PISTA_REGISTRO) {
      campo(c, "pista ");
      if (pista == 0) {
        EXPECT_TRUE(nomes.insert(c.nome).second) << c.nome;
      }
    }
  EXPECT_EQ(r.substr(pos), FIM_REGISTRO);
}

TEST_F(FormatTest, HeaderVariants) {
  struct {
    int T, year, id, lanes;
    const char *header;
    size_t size;
  } cases[] = {
      {5, 26, 37, 2, "#0001#0037#06/12/2026#21:45:00#5|00#", 279},
      {60, 26, 37, 2, "#0001#0037#06/12/2026#21:45:00#60|00#", 280},
      {15, 7, 37, 2, "#0001#0037#06/12/2007#21:45:00#15|00#", 280},
      {15, 26, 0, 2, "#0001#0000#06/12/2026#21:45:00#15|00#", 280},
      {15, 26, 37, 1, "#0001#0037#06/12/2026#21:45:00#15|00#", 33 + 124},
      {15, 26, 37, 8, "#0001#0037#06/12/2026#21:45:00#15|00#", 33 + 123 * 8 + 1},
  };
  for (auto &c : cases) {
    TimeAmostra = c.T;
    g_year = c.year;
    idVK = c.id;
    nr_pistas = c.lanes;
    std::string r = record();
    EXPECT_EQ(r.substr(0, std::string(c.header).size()), c.header);
    EXPECT_EQ(r.size(), c.size) << c.header;
    // Exactly one block per lane, the last one closing the record.
    size_t blocks = 0;
    // The worked example's record has no '|' except one per lane block, so counting them counts
    // the blocks.
    for (char ch : r) blocks += ch == '|';
    EXPECT_EQ(blocks, static_cast<size_t>(c.lanes));
    EXPECT_EQ(r.substr(r.size() - 6), "#0000#");
    EXPECT_EQ(r.find('\n'), std::string::npos);
  }
}

TEST_F(FormatTest, OneLaneEndsTheRecord) {
  nr_pistas = 1;
  std::string r = record();
  // With one lane the record is the first 33 + 123 bytes of the two-lane example, then a single
  // "#" to close it.
  EXPECT_EQ(r, std::string(WORKED_EXAMPLE).substr(0, 33 + 123) + "#");
}

TEST_F(FormatTest, WideValuesGrowTheirField) {
  categorias[0][0] = 12345; // first of its group
  velocidades[1][3] = 12345; // inside its group
  std::string expected = WORKED_EXAMPLE;
  // 12345 has five digits where the format asks for four. "#0014," (6 bytes) becomes "#12345," (7
  // bytes), so the field grows and is never cut.
  expected.replace(expected.find("#0014,"), 6, "#12345,");
  expected.replace(expected.find(",0004,0004,0001"), 5, ",12345");
  EXPECT_EQ(record(), expected);
}

TEST_F(FormatTest, SecondsComeFromTheStateAndLanesBeyondTheTablesAreNeverRead) {
  g_sec = 7;
  EXPECT_NE(record().find("#21:45:07#"), std::string::npos);
  // Asking for 50 lanes gives the 8-lane length, 33 + 123 × 8 + 1. A block tagged "|07#" appears
  // and none tagged "|08#".
  nr_pistas = 50; // never more than the 8 tables hold
  std::string r = record();
  EXPECT_EQ(r.size(), 33u + 123 * 8 + 1);
  EXPECT_NE(r.find("|07#"), std::string::npos);
  EXPECT_EQ(r.find("|08#"), std::string::npos);
}

TEST_F(FormatTest, LargestPossibleRecordFitsAndSmallBuffersAreNotOverrun) {
  nr_pistas = 8;
  // Printed with %u, -1 and INT_MIN become ten-digit numbers, so every field is as wide as it can
  // be. The record then runs past 2047 bytes and must still fit in RECORD_SIZE.
  nrMsg = idVK = g_day = g_month = g_year = g_hour = g_min = g_sec = TimeAmostra = -1;
  for (int j = 0; j < MAX_PISTAS; ++j) {
    for (int k = 0; k < 10; ++k) categorias[j][k] = velocidades[j][k] = -1;
    velocMedia[j] = comprMedio[j] = gapMedio[j] = INT_MIN;
  }
  std::string r = record();
  EXPECT_GT(r.size(), 2047u);
  EXPECT_LT(r.size(), static_cast<size_t>(RECORD_SIZE));
  EXPECT_EQ(r.substr(r.size() - 6), "#0000#");

  char small[40];
  std::memset(small, 'x', sizeof small);
  // With room for 20 bytes the function returns 19, the count it wrote plus nothing past it. It
  // puts the terminator at index 19 and leaves index 20 untouched.
  int n = formataAmostra(small, 20);
  EXPECT_EQ(n, 19);
  EXPECT_EQ(small[19], '\0');
  EXPECT_EQ(small[20], 'x');
}
