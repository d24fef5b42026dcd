#!/bin/sh
# The manual's example outputs, made by the programs of a test build:
#   - the demo's data (sql/example_config.sql, scripts/demo_data.sql) loaded as
#     at 2025-03-14 10:20:00, the program draining it into records, then the
#     status tool's report, check line and metrics at 10:21;
#   - the month of docs/trafego.sql, for --trafego and --ano, at 2025-03-15 12:00.
# The tool's clock is frozen (libfaketime), and the facts of the machine it runs
# on, the free disk and the kernel's clock, are pinned (tests/support/board_shim.cpp).
# The test build's directories are shown as the board's.
#
#   scripts/doc-examples.sh BUILD           rewrites the examples in the Markdown files
#   scripts/doc-examples.sh BUILD --check   fails when one differs from its output
#
# Each example in a Markdown file is the fenced block after "<!-- example: NAME -->";
# NAME is one of the outputs below. Uses BUILD's fixed directories: run it
# while no other test of that build runs (ctest's vkr_dirs lock).
set -eu
cd "$(dirname "$0")/.."
B=$(cd "${1:?usage: doc-examples.sh BUILD [--check]}" && pwd)
mode=${2:-}
. scripts/deps.sh

export VKR_DB_PASSWORD="$(build_setting "$B" VKR_DB_PASSWORD)"
cons=$(build_setting "$B" VKR_CONS_DIR)
ftp=$(build_setting "$B" VKR_FTP_DIR)
tool=$B/viduzevazVKR-status
program=$B/viduzevazVKR
shim=$(ls "$B"/tests/libvkr_board_shim.so)
faketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -1)
[ -x "$tool" ] && [ -x "$program" ] && [ -n "$faketime" ] || { echo "doc-examples: missing build or libfaketime" >&2; exit 1; }

W=$B/testtmp/doc-examples
rm -rf "$W"
mkdir -p "$W/out" "$W/livro" "$W/livro-mes"
trap 'scripts/vkr-db stop "$W/db"' EXIT
scripts/vkr-db start "$W/db" >/dev/null
export MYSQL_UNIX_PORT="$W/db/mysqld.sock"
sql() { scripts/vkr-db sql "$W/db" -N "$@"; }
datadir=$(sql -e 'select @@datadir')
export TZ=UTC
# A sanitized build accepts libfaketime ahead of its runtime.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

# The tool at a frozen instant, its output with the board's paths.
status_at() {
  at=$1
  shift
  (cd "$W" && FAKETIME="$at" NO_FAKE_STAT=1 LD_PRELOAD="$faketime:$shim" "$tool" "$@") \
    | sed -e "s|$cons|/home/ruvendo/brel/viduzevazVKR/|g" -e "s|$ftp|/home/ruvendo/brel/FTPsend_pictures_VKR/|g" \
      -e "s|$datadir|/var/lib/mysql/|g"
}
fresh_dirs() {
  rm -rf "$cons" "$ftp"
  mkdir -p "$cons" "$ftp"
}

# ---- the demo's morning: a backlog, drained by the program ----
fresh_dirs
{
  echo "SET time_zone = '+00:00'; SET timestamp = UNIX_TIMESTAMP('2025-03-14 10:20:00');"
  cat sql/example_config.sql scripts/demo_data.sql
} | scripts/vkr-db sql "$W/db"
# Ten times faster from 10:20:00: the ended intervals are drained within a few
# seconds, long before the next one ends at 10:25 (30 s).
(cd "$cons" && FAKETIME="@2025-03-14 10:20:00 x10" LD_PRELOAD="$faketime" exec "$program") \
  >"$W/program.out" 2>&1 &
pid=$!
i=0
until [ "$(sql -e "select count(*) from passagens where consol = 0 and DATAHORA < '2025-03-14 10:20:00'")" = 0 ]; do
  i=$((i + 1))
  [ $i -lt 125 ] || { kill "$pid"; echo "doc-examples: the program did not drain the backlog within 25 s" >&2; cat "$W/program.out" >&2; exit 1; }
  sleep 0.2
done
# The last pass has marked its passages; its copy and output are done by then.
sleep 1
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
# The table's statistics, which the report's bytes per row come from, taken now
# rather than whenever the server's background update would.
sql -e "analyze table passagens" >/dev/null
# The file system keeps real times, not the program's: its files were written at 10:20:05.
find "$cons" "$ftp" -type f -exec touch -d '2025-03-14 10:20:05' {} +

# shellcheck disable=SC2086
status_at "2025-03-14 10:21:00" --no-service-check --livro "$W/livro" >"$W/out/report.txt"
# Its audit, with one record edited by hand and another removed.
sed -i 's/[|]00#[0-9]\{4\}/|00#0099/' "$cons/250314095000.txt"
rm "$cons/250314100500.txt"
status_at "2025-03-14 10:21:00" --audit 2025-03-14 >"$W/out/audit.txt" || true

# ---- the month of docs/trafego.sql ----
fresh_dirs
sql -e "delete from passagens; delete from amostras; delete from FTPfiles"
cat sql/example_config.sql docs/trafego.sql | scripts/vkr-db sql "$W/db"
M="--livro $W/livro-mes"
# The year first: it keeps every final day in the book, as the minutely service would have.
# shellcheck disable=SC2086
status_at "2025-03-15 12:00:00" --ano 2025 --csv $M >"$W/ano.csv"
{ sed -n '1p' "$W/ano.csv"; grep -E '^[0-9]+,[0-9]+,(via)?,' "$W/ano.csv" | grep -E ',(parcial|versao|vmdm|vmda_[a-z]+|celulas|k30|hora_k30|horas_ordenadas|dias_validos|dias_rejeitados),' ; } \
  >"$W/out/ano-csv.txt"
# A fleet's CSV: the same month as a second board's, equipment number 38, and the
# two files concatenated and read back with one command.
cp "$W/ano.csv" "$W/ano-37.csv"
sql -e "update rede set IDVK = 38"
# shellcheck disable=SC2086
status_at "2025-03-15 12:00:00" --ano 2025 --csv $M >"$W/ano-38.csv"
sql -e "update rede set IDVK = 37"
frota="awk 'FNR > 1 || NR == 1' ano-37.csv ano-38.csv | grep -E '^estacao|,(parcial|vmda_media),'"
{ echo "\$ $frota"; (cd "$W" && sh -c "$frota"); } >"$W/out/ano-frota.txt"
# The year's sheet: its title, the road's table to March, its annual figures and its last rejected day.
# shellcheck disable=SC2086
status_at "2025-03-15 12:00:00" --ano 2025 $M >"$W/ano.txt"
awk '/^Todas as pistas/ { on = 1 } on && /^$/ { exit } on' "$W/ano.txt" >"$W/via.txt"
{
  sed -n '1,4p' "$W/ano.txt"
  echo "..."
  sed -n '1,/^mar /p' "$W/via.txt"
  echo "..."
  grep -E '^  (VMDA|Media dos dias validos +:|K30|Horas ordenadas|Dias (validos|rejeitados))' "$W/via.txt"
  echo "  ..."
  grep '^  Rejeitado' "$W/via.txt" | tail -1
} >"$W/out/ano.txt"
# shellcheck disable=SC2086
status_at "2025-03-15 12:00:00" --no-service-check --check $M >"$W/out/check.txt" || true
# shellcheck disable=SC2086
status_at "2025-03-15 12:00:00" --no-service-check --prometheus $M >"$W/prometheus.txt"
# The metrics of the problems and of the lane that failed.
grep -E '^(# (HELP|TYPE) )?vkr_(up|problems|lane_health)\b' "$W/prometheus.txt" \
  | grep -v 'lane="[134]"' >"$W/out/metrics.txt"
# shellcheck disable=SC2086
status_at "2025-03-15 12:00:00" --trafego 2025-03-14 $M >"$W/trafego.txt"
# The title, the first lane's block with its first categories and speed
# classes, and the summary lines of the road and of each direction.
awk 'NR <= 3 { print; next }
     /^Pista 1:/ { on = 1 } /^$/ { on = 0 }
     on && /Categoria ([3-9]|10) |Classe de velocidade [4-7] / { if (!cut) print "  ..."; cut = 1; next }
     on { print; cut = 0 }' "$W/trafego.txt" >"$W/out/trafego.txt"
grep -E '^(Todas as pistas|Sentido [0-9]+ )' "$W/trafego.txt" >>"$W/out/trafego.txt"
# shellcheck disable=SC2086
status_at "2025-03-15 12:00:00" --trafego 2025-03-14 --csv $M | sed -n '1,4p' >"$W/out/trafego-csv.txt"
python3 scripts/docs.py metrics "$W/prometheus.txt" dist/viduzevazVKR-status.1.in
python3 scripts/docs.py examples "$W/out" $mode
