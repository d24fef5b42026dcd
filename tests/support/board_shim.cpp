// The board's machine facts pinned, preloaded into the status tool for the
// manual's examples (scripts/doc-examples.sh): every file system is 15.3 GiB
// with 30.4 % free, and the kernel's clock is synchronized. The rest of what
// the tool prints comes from the database and the files, as on a board.
#include <string.h>
#include <sys/statvfs.h>
#include <sys/timex.h>

namespace {

void disco(struct statvfs *sv) {
  memset(sv, 0, sizeof *sv);
  sv->f_bsize = sv->f_frsize = 4096;
  sv->f_blocks = 4000000;
  sv->f_bfree = sv->f_bavail = 1216000;
  sv->f_files = 1000000;
  sv->f_ffree = sv->f_favail = 900000;
  sv->f_namemax = 255;
}

int relogio(struct timex *tx) {
  memset(tx, 0, sizeof *tx);
  return TIME_OK;
}

} // namespace

extern "C" {
int statvfs(const char *, struct statvfs *sv) {
  disco(sv);
  return 0;
}
int statvfs64(const char *, struct statvfs64 *sv) {
  disco(reinterpret_cast<struct statvfs *>(sv));
  return 0;
}
int ntp_adjtime(struct timex *tx) { return relogio(tx); }
int adjtimex(struct timex *tx) { return relogio(tx); }
}
