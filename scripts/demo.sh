#!/bin/sh
# The program's main job on sample data: a private MariaDB server with a small
# counter's configuration and a backlog of passages, then viduzevazVKR draining
# it into record files and following the clock. The clock and the sleeps run
# ten times faster (faketime), so a minute shows ten minutes of the counter.
# Stops by itself after DEMO_SECONDS (60) or on Ctrl-C; leaves no server running.
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages cmake g++ pkg-config libmariadb-dev mariadb-server faketime

B=build-demo
root=$PWD/$B/run
cmake -S . -B "$B" -DVKR_TESTS=OFF -DVKR_CONS_DIR="$root/viduzevazVKR/" \
  -DVKR_FTP_DIR="$root/FTPsend_pictures_VKR/" -DVKR_BOOK_DIR="$root/livro/" >/dev/null
cmake --build "$B" -j"$(nproc)" >/dev/null

export VKR_DB_PASSWORD="$(build_setting "$B" VKR_DB_PASSWORD)"
rm -rf "$B/db" "$root"
mkdir -p "$root/viduzevazVKR" "$root/FTPsend_pictures_VKR" "$root/livro"
trap 'scripts/vkr-db stop "$B/db"' EXIT
trap 'exit 130' INT TERM
scripts/vkr-db start "$B/db" >/dev/null
# The configuration a board would be given (the package's example), then passages.
cat sql/example_config.sql scripts/demo_data.sql | scripts/vkr-db sql "$B/db"
export MYSQL_UNIX_PORT="$PWD/$B/db/mysqld.sock"

echo "=== viduzevazVKR (clock x10, ${DEMO_SECONDS:-60} s) ==="
# Like the board's service, the program runs in the consolidation directory.
# libfaketime is preloaded into the program itself, so that timeout and Ctrl-C
# reach the program and nothing is left running.
fakelib=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -1)
(cd "$root/viduzevazVKR" &&
  FAKETIME="+0 x10" LD_PRELOAD="$fakelib" timeout "${DEMO_SECONDS:-60}" ../../viduzevazVKR) || true

echo
echo "=== record files in $root/viduzevazVKR ==="
ls -l "$root/viduzevazVKR"
first=$(ls "$root/viduzevazVKR" | grep -v sndpct | head -1 || true)
if [ -n "$first" ]; then
  echo "=== $first ==="
  cat "$root/viduzevazVKR/$first"
  echo
fi
echo "=== picture lists queued in $root/FTPsend_pictures_VKR ==="
ls -l "$root/FTPsend_pictures_VKR"
echo "=== amostras ==="
scripts/vkr-db sql "$B/db" -e "select * from amostras; select * from FTPfiles;
  select consol, count(*) from passagens group by consol"
echo "=== viduzevazVKR-status --check (the monitoring line) ==="
# The demo's program has ended by now: the check does not ask for it. It runs
# at the counter's clock where the program left it (ten times the real seconds
# since its start), or the passages still to come would be dated in the future.
FAKETIME="+$((9 * ${DEMO_SECONDS:-60}))" LD_PRELOAD="$fakelib" \
  "$B/viduzevazVKR-status" --check --no-service-check || true
