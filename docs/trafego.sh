#!/bin/sh
# Draws docs/trafego.png: the synthetic month of docs/trafego.sql, loaded into
# a throw-away server, through the status tool's --trafego 2025-03-14 --svg,
# rendered 560 pixels wide by rsvg-convert.
#
#   docs/trafego.sh [BUILD]     BUILD: a build of the status tool (build-test)
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages librsvg2-bin faketime
B=$(cd "${1:-build-test}" && pwd)
export VKR_DB_PASSWORD="$(build_setting "$B" VKR_DB_PASSWORD)"
faketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -1)
W=$B/testtmp/trafego-png
rm -rf "$W"
mkdir -p "$W/livro"
trap 'scripts/vkr-db stop "$W/db"' EXIT
scripts/vkr-db start "$W/db" >/dev/null
cat sql/example_config.sql docs/trafego.sql | scripts/vkr-db sql "$W/db"
MYSQL_UNIX_PORT="$W/db/mysqld.sock" TZ=UTC FAKETIME="2025-03-15 12:00:00" LD_PRELOAD="$faketime" \
  "$B/viduzevazVKR-status" --trafego 2025-03-14 --svg "$W/trafego.svg" --livro "$W/livro"
rsvg-convert -w 560 "$W/trafego.svg" -o docs/trafego.png
echo "docs/trafego.png"
