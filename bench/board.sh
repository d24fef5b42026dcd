#!/bin/sh
# The benchmark's row for the board: vkr_bench cross-built for armhf and run
# inside the emulated Debian 12 armhf image of the real-systemd test, against
# that image's own MariaDB server. Emulation slows the program and the server
# alike, so only the ratios mean something. Puts the row into bench/RESULTS.md
# (replacing an earlier one); takes about a minute once the image is cached.
#
#   bench/board.sh               measure, and keep the row
#   bench/board.sh --keep FILE   only carry the row of FILE (an earlier
#                                RESULTS.md) into bench/RESULTS.md
set -eu
cd "$(dirname "$0")/.."
out=bench/RESULTS.md
MARK='armhf†'

# Board lines of $1 into $out: the row after the table's last row, its note
# after the paragraph that follows the table.
keep() {
  row=$(grep -F "$MARK |" "$1" || true)
  note=$(grep -F "$MARK:" "$1" || true)
  [ -n "$row" ] || return 0
  awk -v row="$row" -v note="$note" -v mark="$MARK" '
    index($0, mark) { next }
    { lines[++n] = $0 }
    /^\| +[0-9]+M \|/ { last = n }
    END {
      for (i = 1; i <= n; i++) {
        print lines[i]
        if (i == last) print row
        if (last && i > last && !done && (lines[i] ~ /^Peak RSS/ || i == n)) { print note; done = 1 }
      }
    }' "$out" >"$out.new"
  mv "$out.new" "$out"
}
if [ "${1:-}" = --keep ]; then
  keep "$2"
  exit 0
fi

. scripts/deps.sh
. scripts/nspawn.sh
[ "$(id -u)" = 0 ] || vkr_fail "needs root (mmdebstrap --mode=root, systemd-nspawn)"

B=$PWD/build-bench-armhf
mkdir -p "$B"
VKR_ARMHF_BUILD=$B/deps scripts/test-armhf.sh --deps-only >"$B/deps.log" 2>&1 \
  || { cat "$B/deps.log" >&2; exit 1; }
run=/var/tmp/vkr-bench
cmake -S . -B "$B" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/armhf-toolchain.cmake" \
  -DVKR_ARMHF_DEV="$B/deps/armhf-dev" -DCMAKE_BUILD_TYPE=Release -DVKR_TESTS=OFF -DVKR_BENCH=ON \
  -DVKR_CONS_DIR="$run/viduzevazVKR/" -DVKR_FTP_DIR="$run/FTPsend_pictures_VKR/" >/dev/null
cmake --build "$B" -j"$(nproc)" --target vkr_bench >"$B/build.log" 2>&1 \
  || { cat "$B/build.log" >&2; exit 1; }
pw=$(build_setting "$B" VKR_DB_PASSWORD)

trap 'vkr_poweroff; vkr_binfmt_restore' EXIT
trap 'exit 130' INT TERM
vkr_image armhf "$B"
cp "$B/vkr_bench" sql/vkr_schema.sql "$B/root/var/tmp/"
vkr_boot "$B"
vkr_in mariadb -e "ALTER USER root@localhost IDENTIFIED VIA unix_socket OR mysql_native_password USING PASSWORD('$pw')"
vkr_in sh -c 'mariadb < /var/tmp/vkr_schema.sql'
server=$(vkr_in mariadbd --version 2>/dev/null | sed 's/^.*Ver //')
echo "Measuring inside the emulated armhf image (a few minutes)..."
row=$(vkr_in /var/tmp/vkr_bench row "0M $MARK")
echo "$row"
vkr_poweroff
rm -rf "$B/root"

{
  echo "$row"
  echo "$MARK: measured $(date -u '+%Y-%m-%d %H:%M UTC') by bench/board.sh inside an emulated Debian 12 armhf image"
  echo "(qemu-user on this machine), against its $server with Debian's default settings."
  echo "Emulation slows the program and the server alike: only the ratios mean something; the peak RSS includes qemu's own."
} >"$B/row.md"
# The note is one line in the file, so that it moves as one.
printf '%s\n%s\n' "$row" "$(sed 1d "$B/row.md" | tr '\n' ' ' | sed 's/ $//')" >"$B/row.md"
keep "$B/row.md"
echo "bench/RESULTS.md: board row kept"
