#!/bin/sh
# Builds the program as for the board, installs it into a scratch prefix and a
# staging directory, and checks what the installation puts on the board: the
# program, the schema, the systemd unit (systemd-analyze verify) and the
# tmpfiles.d snippet that creates the fixed directories.
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages cmake g++ pkg-config libmariadb-dev systemd

B=${VKR_INSTALL_BUILD:-build-install}
cmake -S . -B "$B" -DVKR_TESTS=OFF ${VKR_CMAKE_ARGS:-} >/dev/null
cmake --build "$B" -j"$(nproc)"
B=$(cd "$B" && pwd)
cons=$(sed -n 's/^VKR_CONS_DIR:STRING=\(.*[^/]\)\/*$/\1/p' "$B/CMakeCache.txt")
user=$(sed -n 's/^VKR_USER:STRING=//p' "$B/CMakeCache.txt")

fail() { echo "check-install: $*" >&2; exit 1; }

# Staged as a package would be: the unit names the binary by the real prefix.
stage=$B/stage
rm -rf "$stage"
DESTDIR=$stage cmake --install "$B" --prefix /usr/local >/dev/null
for f in bin/viduzevazVKR bin/viduzevazVKR-status share/viduzevazVKR/vkr_schema.sql \
  lib/systemd/system/viduzevazVKR.service lib/tmpfiles.d/viduzevazVKR.conf; do
  [ -f "$stage/usr/local/$f" ] || fail "missing /usr/local/$f"
done
unit=$stage/usr/local/lib/systemd/system/viduzevazVKR.service
grep -qx 'ExecStart=/usr/local/bin/viduzevazVKR' "$unit" || fail "ExecStart does not follow the prefix"
grep -qx "WorkingDirectory=$cons" "$unit" || fail "WorkingDirectory is not $cons"
grep -qx "User=$user" "$unit" || fail "User is not $user"

# Into a scratch prefix, where ExecStart exists, for systemd's own check.
# It needs no running systemd; any complaint fails.
pfx=$B/prefix
rm -rf "$pfx"
cmake --install "$B" --prefix "$pfx" >/dev/null
out=$(systemd-analyze verify "$pfx/lib/systemd/system/viduzevazVKR.service" 2>&1) \
  || fail "systemd-analyze verify: $out"
[ -z "$out" ] || fail "systemd-analyze verify: $out"

# The fixed directories, created in a scratch root that knows the account.
if [ "$(id -u)" = 0 ]; then
  root=$B/root
  rm -rf "$root"
  mkdir -p "$root/etc"
  echo "$user:x:4321:4321::/home/$user:/bin/sh" >"$root/etc/passwd"
  echo "$user:x:4321:" >"$root/etc/group"
  systemd-tmpfiles --create --root="$root" "$pfx/lib/tmpfiles.d/viduzevazVKR.conf"
  for d in "$cons" "$(sed -n 's/^VKR_FTP_DIR:STRING=\(.*[^/]\)\/*$/\1/p' "$B/CMakeCache.txt")"; do
    [ "$(stat -c %u:%g "$root$d")" = 4321:4321 ] || fail "$d not created for $user"
  done
else
  echo "check-install: not root: skipped the fixed directories' creation (systemd-tmpfiles" \
    "must chown them); run as root, as CI does, to check it" >&2
fi
echo "check-install: unit, directories and installed files OK"
