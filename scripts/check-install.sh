#!/bin/sh
# Builds the program as for the board, installs it into a scratch prefix and a
# staging directory, and checks what the installation puts on the board: the
# program, the schema, the documentation, the systemd unit (systemd-analyze
# verify, and its offline security rating) and the tmpfiles.d snippet that
# creates the fixed directories, also below an account's existing home.
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages cmake g++ pkg-config libmariadb-dev systemd man-db python3

B=${VKR_INSTALL_BUILD:-build-install}
cmake -S . -B "$B" -DVKR_TESTS=OFF ${VKR_CMAKE_ARGS:-} >/dev/null
cmake --build "$B" -j"$(nproc)"
B=$(cd "$B" && pwd)
[ -n "$B" ] && [ "$B" != / ] || exit 1
# Paths without their final slash ("/" stays).
cache() { build_setting "$B" "$1" | sed 's:\(.\)/*$:\1:'; }
cons=$(cache VKR_CONS_DIR)
ftp=$(cache VKR_FTP_DIR)
user=$(cache VKR_USER)
home=$(cache VKR_HOME)

fail() { echo "check-install: $*" >&2; exit 1; }

# Staged as a package would be: the unit names the binary by the real prefix.
stage=$B/stage
rm -rf "$stage"
DESTDIR=$stage cmake --install "$B" --prefix /usr/local >/dev/null
for f in bin/viduzevazVKR bin/viduzevazVKR-status sbin/viduzevazVKR-setup share/viduzevazvkr/vkr_schema.sql \
  share/viduzevazvkr/example_config.sql share/viduzevazvkr/prometheus/viduzevazvkr.rules.yml \
  share/doc/viduzevazvkr/copyright share/doc/viduzevazvkr/changelog.gz share/doc/viduzevazvkr/operations.md.gz \
  share/doc/viduzevazvkr/status.md.gz share/doc/viduzevazvkr/behaviour.md.gz share/doc/viduzevazvkr/monitoring.md.gz \
  share/man/man1/viduzevazVKR.1.gz share/man/man1/viduzevazVKR-status.1.gz share/man/man8/viduzevazVKR-setup.8.gz \
  lib/systemd/system/viduzevazVKR.service lib/systemd/system/viduzevazVKR-status.service \
  lib/systemd/system/viduzevazVKR-setup.service \
  lib/systemd/system/viduzevazVKR-status.timer lib/tmpfiles.d/viduzevazVKR.conf; do
  [ -f "$stage/usr/local/$f" ] || fail "missing /usr/local/$f"
done
# The field guide's links lead to the pages installed beside it, and each file
# of the package that a manual page names is installed.
out=$(python3 scripts/docs.py installed "$stage/usr/local/share/doc/viduzevazvkr") || fail "$out"
for f in $(zcat "$stage"/usr/local/share/man/man*/*.gz | sed 's/\\-/-/g' \
  | grep -o '/usr/local/share/[A-Za-z0-9/._-]*[A-Za-z0-9]' | sort -u); do
  [ -e "$stage$f" ] || fail "a manual page names $f, which is not installed"
done
unit=$stage/usr/local/lib/systemd/system/viduzevazVKR.service
grep -qx 'ExecStart=/usr/local/bin/viduzevazVKR' "$unit" || fail "ExecStart does not follow the prefix"
grep -qx "WorkingDirectory=$cons" "$unit" || fail "WorkingDirectory is not $cons"
grep -qx "User=$user" "$unit" || fail "User is not $user"
grep -q '^LoadCredential=\|^SetCredential=' "$unit" && fail "unit credentials do not work on the emulated board"
grep -qx 'After=time-sync.target' "$unit" || fail "the unit does not start after time-sync.target"
grep -q '^Wants=.*time-sync\|^Requires=.*time-sync' "$unit" && fail "the unit pulls time-sync.target in"
sunit=$stage/usr/local/lib/systemd/system/viduzevazVKR-status.service
grep -qx 'ExecStart=/usr/local/bin/viduzevazVKR-status --if-dir-exists --prometheus /var/lib/viduzevazvkr/metrics/viduzevazvkr.prom $VKR_STATUS_OPTIONS' "$sunit" \
  || fail "the metrics service's ExecStart does not follow the prefix"
grep -qx 'User=viduzevazvkr' "$sunit" || fail "the metrics service does not run as viduzevazvkr"
grep -qx 'ExecStart=/usr/local/sbin/viduzevazVKR-setup' "$stage/usr/local/lib/systemd/system/viduzevazVKR-setup.service" \
  || fail "the set-up unit's ExecStart does not follow the prefix"
# node_exporter's one symlink to the metrics.
link=$stage/var/lib/prometheus/node-exporter/viduzevazvkr.prom
[ -L "$link" ] && [ "$(realpath -m "$(dirname "$link")/$(readlink "$link")")" = "$stage/var/lib/viduzevazvkr/metrics/viduzevazvkr.prom" ] \
  || fail "no symlink to the metrics in node_exporter's textfile directory"

# Into a scratch prefix, where ExecStart exists, for systemd's own checks.
# They need no running systemd; any complaint fails.
pfx=$B/prefix
rm -rf "$pfx"
cmake --install "$B" --prefix "$pfx" >/dev/null
units=$pfx/lib/systemd/system
for u in viduzevazVKR.service viduzevazVKR-status.service viduzevazVKR-status.timer viduzevazVKR-setup.service; do
  out=$(MANPATH=$pfx/share/man systemd-analyze verify "$units/$u" 2>&1) || fail "systemd-analyze verify $u: $out"
  [ -z "$out" ] || fail "systemd-analyze verify $u: $out"
done
scores=""
for u in viduzevazVKR.service viduzevazVKR-status.service; do
  score=$(systemd-analyze security --offline=yes "$units/$u" 2>&1 \
    | sed -n "s/.*Overall exposure level for $u: \([0-9.]*\).*/\1/p")
  awk -v s="${score:-99}" 'BEGIN { exit !(s <= 2.0) }' || fail "$u: security exposure ${score:-?} above 2.0"
  scores="$scores $u $score"
done

# The fixed directories, created in scratch roots that know the account:
# without its home; below its existing home (its own, private); and with a
# directory on the way left owned by root by an earlier snippet, which
# systemd-tmpfiles would refuse as an unsafe path transition.
if [ "$(id -u)" = 0 ]; then
  for c in no-home home leftover; do
    root=$B/root-$c
    rm -rf "$root"
    mkdir -p "$root/etc"
    echo "$user:x:4321:4321::$home:/bin/sh" >"$root/etc/passwd"
    echo "$user:x:4321:" >"$root/etc/group"
    if [ $c != no-home ]; then
      mkdir -p "$root$home"
      chown 4321:4321 "$root$home"
      chmod 0700 "$root$home"
    fi
    [ $c != leftover ] || mkdir -p "$(dirname "$root$cons")"
    out=$(systemd-tmpfiles --create --root="$root" "$pfx/lib/tmpfiles.d/viduzevazVKR.conf" 2>&1) \
      || fail "systemd-tmpfiles ($c): $out"
    for d in "$cons" "$ftp"; do
      [ "$(stat -c %u:%g "$root$d")" = 4321:4321 ] || fail "$d not created for $user ($c)"
    done
    [ $c = no-home ] || [ "$(stat -c %u:%a "$root$home")" = 4321:700 ] || fail "$home changed ($c)"
  done
else
  echo "check-install: not root: skipped the fixed directories' creation (systemd-tmpfiles" \
    "must chown them); run as root, as CI does, to check it" >&2
fi
echo "check-install: units (exposure:$scores), directories and installed files OK"
