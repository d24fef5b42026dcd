#!/bin/sh
# Installs what the tests need, builds a test build and runs every test. A test
# build keeps its fixed directories inside its own build tree (build-test), apart
# from the build that is installed. Each test executable that needs the
# database starts its own private MariaDB server.
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh
# librsvg2-bin, libxml2-utils, libpng-dev: the pictures rendered and read back;
# python3, man-db: the manual's checks.
ensure_packages cmake g++ pkg-config libgtest-dev libmariadb-dev mariadb-server faketime \
  librsvg2-bin libxml2-utils libpng-dev python3 man-db

B=${VKR_BUILD:-build-test}
# promtool, which checks and tests the alert rules, alone: Debian's prometheus
# package unpacked under the build tree, so no Prometheus server is installed
# or started.
if [ ! -x "$B/promtool/usr/bin/promtool" ]; then
  rm -rf "$B/promtool"
  mkdir -p "$B/promtool"
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  get() { (cd "$B/promtool" && apt-get download -q -o APT::Sandbox::User="$(id -un)" prometheus >&2); }
  get || { $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2 && get; }
  dpkg-deb -x "$B"/promtool/prometheus_*.deb "$B/promtool"
  rm -f "$B"/promtool/prometheus_*.deb
fi

cmake -S . -B "$B" -DVKR_TESTS=ON ${VKR_CMAKE_ARGS:-}
cmake --build "$B" -j"$(nproc)"
ctest --test-dir "$B" --output-on-failure -j"$(nproc)"
