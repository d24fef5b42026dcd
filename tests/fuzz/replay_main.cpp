// Runs a fuzz target's harness over every file of the directories given: the
// seed corpus replayed in an ordinary build, without libFuzzer. Every seed must
// be one the harness takes and checks: a seed it turns away tests nothing.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t n);
extern "C" long entradasAceitas; // counted by the harness

int main(int argc, char **argv) {
  int arquivos = 0;
  for (int a = 1; a < argc; ++a) {
    DIR *d = opendir(argv[a]);
    if (!d) {
      std::perror(argv[a]);
      return 1;
    }
    while (const dirent *e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      const std::string caminho = std::string(argv[a]) + "/" + e->d_name;
      FILE *f = std::fopen(caminho.c_str(), "rb");
      if (!f) {
        std::perror(caminho.c_str());
        return 1;
      }
      std::vector<uint8_t> dados;
      uint8_t b[65536];
      size_t n;
      while ((n = std::fread(b, 1, sizeof b, f)) > 0) dados.insert(dados.end(), b, b + n);
      std::fclose(f);
      std::printf("%s\n", caminho.c_str());
      LLVMFuzzerTestOneInput(dados.data(), dados.size());
      ++arquivos;
    }
    closedir(d);
  }
  std::printf("%d arquivos, %ld aceitos\n", arquivos, entradasAceitas);
  // An empty corpus, or one the harness no longer takes, would pass without
  // testing anything.
  return arquivos > 0 && entradasAceitas == arquivos ? 0 : 1;
}
