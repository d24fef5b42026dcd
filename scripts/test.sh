#!/bin/sh
# Installs what the tests need, builds, and runs every test. Each test executable
# that needs the database starts its own private MariaDB server.
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages cmake g++ pkg-config libgtest-dev libmariadb-dev mariadb-server faketime

B=${VKR_BUILD:-build}
cmake -S . -B "$B" -DVKR_CONS_DIR="$PWD/$B/run/viduzevazVKR/" \
  -DVKR_FTP_DIR="$PWD/$B/run/FTPsend_pictures_VKR/" ${VKR_CMAKE_ARGS:-}
cmake --build "$B" -j"$(nproc)"
ctest --test-dir "$B" --output-on-failure -j"$(nproc)"
