#!/bin/sh
# Cross-builds the program and the tests that need no database for the board's
# 32-bit ARM (Debian armhf) and runs those tests under qemu-arm.
# --deps-only: only installs the cross tools and the target's client library
# (libmariadb-dev:armhf unpacked into $VKR_ARMHF_BUILD/armhf-dev).
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh

sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  $sudo dpkg --add-architecture armhf
  $sudo apt-get update -q
fi
ensure_packages cmake pkg-config crossbuild-essential-armhf qemu-user \
  libmariadb3:armhf libgtest-dev:armhf

B=${VKR_ARMHF_BUILD:-build-armhf}
mkdir -p "$B"
B=$(cd "$B" && pwd)

# libmariadb-dev cannot be installed for two architectures at once, and the
# build machine's own is needed for the host build: unpack the armhf one here.
dev=""
if ! dpkg-query -W -f='${Status}' libmariadb-dev:armhf 2>/dev/null | grep -q "install ok installed"; then
  dev=$B/armhf-dev
  pc=$dev/usr/lib/arm-linux-gnueabihf/pkgconfig/libmariadb.pc
  if [ ! -f "$pc" ]; then
    rm -rf "$dev"
    mkdir -p "$dev/deb"
    (cd "$dev/deb" && apt-get download -q -o APT::Sandbox::User=root libmariadb-dev:armhf)
    dpkg-deb -x "$dev"/deb/libmariadb-dev_*_armhf.deb "$dev"
    sed -i "s|^prefix=.*|prefix=$dev/usr|" "$pc"
    # The shared library itself comes from libmariadb3:armhf.
    ln -sf /usr/lib/arm-linux-gnueabihf/libmariadb.so.3 "$dev/usr/lib/arm-linux-gnueabihf/libmariadb.so"
  fi
fi

[ "${1:-}" = --deps-only ] && exit 0

cmake -S . -B "$B" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/armhf-toolchain.cmake" \
  -DVKR_ARMHF_DEV="$dev" -DVKR_TESTS=ON -DVKR_DB_TESTS=OFF ${VKR_CMAKE_ARGS:-}
cmake --build "$B" -j"$(nproc)"

# The program is a 32-bit ARM executable that starts under emulation: with no
# server to reach it must end on its database failure, status 1.
arm-linux-gnueabihf-readelf -h "$B/viduzevazVKR" | grep -q 'Machine:.*ARM$'
set +e
MYSQL_UNIX_PORT="$B/no-server.sock" timeout 60 \
  qemu-arm -L /usr/arm-linux-gnueabihf "$B/viduzevazVKR" >"$B/smoke.out" 2>&1
rc=$?
set -e
if [ $rc != 1 ]; then
  echo "armhf program ended with status $rc, expected 1 (no database):" >&2
  cat "$B/smoke.out" >&2
  exit 1
fi

ctest --test-dir "$B" --output-on-failure -j"$(nproc)"
