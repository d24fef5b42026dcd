#!/bin/sh
# Builds the Debian package: viduzevazvkr_<version>_amd64.deb (the build
# machine's architecture), or with --arch armhf the board's from the cross build.
# Compiler and linker flags are Debian's (dpkg-buildflags, all hardening on).
# Prints the package's path alone on standard output; apt, the build and cpack
# write to standard error or the build's package.log.
#
#   scripts/package.sh [--arch armhf] [-- extra cmake arguments]
#   scripts/package.sh -- -DVKR_DB_PASSWORD=secret    (another compiled-in password)
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh

arch=$(dpkg --print-architecture)
if [ "${1:-}" = --arch ]; then
  arch=${2:?--arch needs an architecture}
  shift 2
fi
[ "${1:-}" = -- ] && shift

B=${VKR_PACKAGE_BUILD:-build-package-$arch}
mkdir -p "$B"
B=$(cd "$B" && pwd)
log=$B/package.log

native=$(dpkg --print-architecture)
if [ "$arch" = "$native" ]; then
  ensure_packages cmake g++ pkg-config libmariadb-dev dpkg-dev file
  set -- -DVKR_DEB_ARCH="$arch" "$@"
elif [ "$arch" = armhf ]; then
  # The cross compiler and the target's client library, as for the cross build
  # and its tests; dpkg-shlibdeps reads the target's libraries' symbols files.
  VKR_ARMHF_BUILD=$B/armhf-deps scripts/test-armhf.sh --deps-only >"$log" 2>&1 \
    || { cat "$log" >&2; exit 1; }
  ensure_packages dpkg-dev file libc6:armhf libstdc++6:armhf libgcc-s1:armhf
  set -- -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/armhf-toolchain.cmake" \
    -DVKR_ARMHF_DEV="$B/armhf-deps/armhf-dev" -DVKR_DEB_ARCH=armhf "$@"
else
  echo "package: no build for architecture $arch" >&2
  exit 2
fi

flags() { dpkg-architecture -a"$arch" -f -c env DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1" 2>/dev/null; }
# Build type None: only Debian's flags.
CXXFLAGS="$(flags CXXFLAGS) $(flags CPPFLAGS)" LDFLAGS="$(flags LDFLAGS)" \
  cmake -S . -B "$B" -DCMAKE_BUILD_TYPE=None -DVKR_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
    -DVKR_SYSTEMD_UNIT_DIR=/lib/systemd/system "$@" >>"$log" 2>&1 \
  || { cat "$log" >&2; exit 1; }
cmake --build "$B" -j"$(nproc)" >>"$log" 2>&1 || { cat "$log" >&2; exit 1; }
rm -rf "$B/package"
(cd "$B" && cpack -G DEB >>"$log" 2>&1) || { cat "$log" >&2; exit 1; }
ls "$B"/package/viduzevazvkr_*_"$arch".deb
