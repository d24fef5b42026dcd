#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>

namespace {

// The path with every symbolic link of its existing part resolved; the part
// that does not exist yet is kept as it is written.
std::string resolved(std::string head) {
  while (head.size() > 1 && head.back() == '/') head.pop_back();
  std::string tail;
  for (;;) {
    char buf[PATH_MAX];
    if (realpath(head.c_str(), buf)) return std::string(buf) + tail;
    const size_t cut = head.find_last_of('/');
    if (cut == std::string::npos || head == "/") return head + tail;
    tail = head.substr(cut) + tail;
    head = cut ? head.substr(0, cut) : "/";
  }
}

// The tests empty the fixed directories: they may only ever lie in this build
// tree, whatever the build was configured with, or a link made since.
bool insideBuildTree(const char *what, const char *path) {
  const std::string tree = resolved(VKR_BUILD_TREE);
  const std::string p = resolved(path);
  const bool inside = p.compare(0, tree.size() + 1, tree + "/") == 0 &&
                      p.find("/../") == std::string::npos &&
                      p.compare(p.size() >= 3 ? p.size() - 3 : 0, 3, "/..") != 0;
  if (!inside)
    std::fprintf(stderr,
                 "Refusing to run the tests: %s (%s) is not inside the build tree %s, and the "
                 "tests delete its files. Use a test build configured without fixed "
                 "directories (scripts/test.sh).\n",
                 what, path, tree.c_str());
  return inside;
}

} // namespace

int main(int argc, char **argv) {
  // Checked before anything is touched.
  if (!insideBuildTree("VKR_CONS_DIR", VKR_CONS_DIR) ||
      !insideBuildTree("VKR_FTP_DIR", VKR_FTP_DIR) ||
      !insideBuildTree("the test scratch directory", VKR_TEST_TMP))
    return 2;
  // The private servers' scripts take the build's password from here.
  setenv("VKR_DB_PASSWORD", VKR_DB_PASSWORD, 1);
  // Every test runs in one fixed time zone.
  setenv("TZ", "UTC", 1);
  tzset();
  mkdir(VKR_TEST_TMP, 0755);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
