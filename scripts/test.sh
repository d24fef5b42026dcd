#!/bin/sh
# Installs what the tests need, builds a test build and runs every test. A test
# build keeps its fixed directories inside its own build tree (build-test), apart
# from the build that is installed. Each test executable that needs the
# database starts its own private MariaDB server.
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages cmake g++ pkg-config libgtest-dev libmariadb-dev mariadb-server faketime \
  librsvg2-bin libxml2-utils libpng-dev

B=${VKR_BUILD:-build-test}
cmake -S . -B "$B" -DVKR_TESTS=ON ${VKR_CMAKE_ARGS:-}
cmake --build "$B" -j"$(nproc)"
ctest --test-dir "$B" --output-on-failure -j"$(nproc)"
