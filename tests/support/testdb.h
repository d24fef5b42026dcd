// Test fixtures: a private MariaDB server per test executable and plain SQL.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Starts a throw-away server for the whole executable and points the client
// library's default socket (MYSQL_UNIX_PORT) at it.
class PrivateServer : public ::testing::Environment {
public:
  void SetUp() override;
  void TearDown() override;
  static const std::string &dir();
};

// Register in a test file that needs the database.
#define VKR_USES_DATABASE()                                                                        \
  static ::testing::Environment *const vkr_private_server_ =                                       \
      ::testing::AddGlobalTestEnvironment(new PrivateServer)

using Rows = std::vector<std::vector<std::string>>;

// Runs statements (";"-separated allowed); fails the test on error.
void sql(const std::string &stmt);
// All rows of a select; NULL reads as "NULL".
Rows sqlRows(const std::string &stmt);
// First column of the first row as a number (0 when no row).
long long sqlInt(const std::string &stmt);

// Empties every table.
void resetDb();

// A sane configuration: lanes with 300 cm spacing, the usual categories,
// period T, no cameras, zero factors, identifier 37.
struct Config {
  int pistas = 2;
  int periodo = 15;
  int idvk = 37;
  int piezo = 0;
  int campres = 0;
  std::vector<int> cameras;   // IPcam.ATIVA per lane (empty: no rows)
  std::vector<int> fatores = {0, 0, 0, 0, 0, 0, 0};
};
void loadConfig(const Config &c);

// One passage row.
void addPassagem(int pista, int tvel, int eixos, int tocup, const std::string &img,
                 const std::string &datahora, int consol = 0);

// Whole file content, or "<missing>".
std::string readFile(const std::string &path);
// Removes and recreates the program's fixed directories (consolidation, transfer).
void freshDirs();
