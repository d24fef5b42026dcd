#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

int main(int argc, char **argv) {
  // Every test runs in one fixed time zone.
  setenv("TZ", "UTC", 1);
  tzset();
  mkdir(VKR_TEST_TMP, 0755);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
