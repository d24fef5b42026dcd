#!/bin/sh
# The benchmark: installs what it needs, builds with optimisation, starts a
# private MariaDB server with the settings a board would use, runs vkr_bench and
# keeps its table in bench/RESULTS.md. Takes about 10 minutes, most of it
# loading ten million history rows.
#
#   bench/run.sh          everything, into bench/RESULTS.md
#   bench/run.sh status   only the status tool's figures, on standard output
#   bench/run.sh history  the status tool at a week and at 300 days of history
#                         (8 lanes, period 5, 50,000 passages a day, all sent):
#                         rows read and time per mode, with and without the
#                         extra indexes of amostras and FTPfiles, on standard
#                         output. Its data stays in build-bench/history/ and is
#                         reused while it matches; the first load of the 300
#                         days (15 M passages) takes several minutes.
#                         VKR_BENCH_STATUS=PATH measures that build of the
#                         status tool instead of the one built here.
#   bench/run.sh waiting-day
#                         the status tool's peak memory reading a day of
#                         300,000 passages all still waiting, against the same
#                         day consolidated, on standard output (a minute or
#                         two); VKR_BENCH_STATUS=PATH as above.
#   bench/run.sh livro    the check's rows of passagens per run in every state
#                         of the day book (new and filling, a second key, keys
#                         alternating, a user who cannot write it), on the same
#                         board at 40 days of history (2 M passages, loaded
#                         into build-bench/history/40d/ and reused), into the
#                         section "Status tool and the day book" of
#                         bench/RESULTS.md. VKR_BENCH_STATUS as for history.
#   bench/run.sh ano      --ano of the calendar year the 300 days of history
#                         cover most (the history's data, reused), with
#                         --livro: once on an empty book, which it fills (a
#                         few minutes), then on the full book, alone, with
#                         --csv and with --svg; rows of passagens read, time
#                         and peak memory, into the section "Status tool: the
#                         station's year" of bench/RESULTS.md.
#                         VKR_BENCH_STATUS as for history.
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages cmake g++ pkg-config libgtest-dev libmariadb-dev mariadb-server mariadb-client faketime

B=build-bench
root=$PWD/$B/run
cmake -S . -B "$B" -DCMAKE_BUILD_TYPE=Release -DVKR_TESTS=OFF -DVKR_BENCH=ON \
  -DVKR_CONS_DIR="$root/viduzevazVKR/" -DVKR_FTP_DIR="$root/FTPsend_pictures_VKR/" \
  -DVKR_BOOK_DIR="$root/livro/" >/dev/null
mkdir -p "$root/livro"
cmake --build "$B" -j"$(nproc)" >/dev/null

export VKR_DB_PASSWORD="$(build_setting "$B" VKR_DB_PASSWORD)"
about() {
  echo "Run $(date -u '+%Y-%m-%d %H:%M UTC') on $(uname -m), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'),"
  echo "$(free -g | awk '/Mem:/ {print $2}') GiB memory; $(mariadbd --version | sed 's/^.*Ver //')."
  echo "Server: scripts/vkr-db (innodb_buffer_pool_size 64M, innodb_log_file_size 48M,"
  echo "durable commits, no binary log, Unix socket only)."
}
if [ "${1:-all}" = history ]; then
  # vkr_bench starts and stops one server per age; this stops any it leaves.
  trap 'for d in "$B"/history/*/; do scripts/vkr-db stop "$d"; done' EXIT
  trap 'exit 130' INT TERM
  about
  "$B/vkr_bench" history "$PWD/$B/history" "$PWD/scripts/vkr-db"
  exit 0
fi
# Puts the section of file $2, titled "## $1", into bench/RESULTS.md: it
# replaces its earlier run, wherever it stands; the rest stays.
keep_section() {
  out=bench/RESULTS.md
  awk -v title="## $1" -v new="$2" '
    function section() { while ((getline l < new) > 0) { if (l != "") started = 1; if (started) print l }; done = 1 }
    /^## / { if (skip) print ""; skip = ($0 == title) }
    skip && !done { section() }
    !skip { print }
    END { if (!done) { print ""; section() } }
  ' "$out" >"$out.new"
  mv "$out.new" "$out"
}
if [ "${1:-all}" = livro ]; then
  trap 'scripts/vkr-db stop "$B/history/40d"' EXIT
  trap 'exit 130' INT TERM
  { "$B/vkr_bench" livro "$PWD/$B/history" "$PWD/scripts/vkr-db"
    echo
    echo "This part: $(about | tr '\n' ' ' | sed 's/ $//')"
  } >"$B/livro.md"
  cat "$B/livro.md"
  keep_section "Status tool and the day book" "$B/livro.md"
  exit 0
fi
if [ "${1:-all}" = ano ]; then
  trap 'scripts/vkr-db stop "$B/history/300d"' EXIT
  trap 'exit 130' INT TERM
  { "$B/vkr_bench" ano "$PWD/$B/history" "$PWD/scripts/vkr-db"
    echo
    echo "This part: $(about | tr '\n' ' ' | sed 's/ $//')"
  } >"$B/ano.md"
  cat "$B/ano.md"
  keep_section "Status tool: the station's year" "$B/ano.md"
  exit 0
fi
rm -rf "$B/db"
trap 'scripts/vkr-db stop "$B/db"' EXIT
trap 'exit 130' INT TERM
scripts/vkr-db start "$B/db" >/dev/null
export MYSQL_UNIX_PORT="$PWD/$B/db/mysqld.sock"

if [ "${1:-all}" = status ]; then
  about
  "$B/vkr_bench" status
  exit 0
fi
if [ "${1:-all}" = waiting-day ]; then
  about
  "$B/vkr_bench" waiting-day
  exit 0
fi

out=bench/RESULTS.md
# The board's row (bench/board.sh) is measured elsewhere: it stays.
[ -f "$out" ] && cp "$out" "$B/RESULTS.before.md"
{
  echo "# Benchmark results"
  echo
  about
  echo
  "$B/vkr_bench" all
} | tee "$out.new"
mv "$out.new" "$out"
[ ! -f "$B/RESULTS.before.md" ] || bench/board.sh --keep "$B/RESULTS.before.md"
