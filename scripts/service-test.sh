#!/bin/sh
# The Debian package on a real systemd with a real MariaDB server: a Debian 12
# image (emulated for armhf) booted with systemd-nspawn. Installs the package
# with apt, which sets up the database itself (schema, socket logins, indexes)
# and leaves the server's root as the stock server has it (socket only), with
# no password on a command line, in an environment, the debconf database, a
# maintainer script or a log; each login is judged as its own account. Loads
# a configuration and passages of intervals that have ended, and checks that
# the service publishes their records as its account in its directory; comes back after kill -9 and after the database
# server went away; logs to the journal; meets the security target; and that
# removing, purging and installing the package again keeps every record, list,
# row and login, and a reinstall changes nothing. On amd64 also: the server
# stopped during the install, then started, finishes the set-up and the
# program publishes; a board whose root has the compiled password, with the
# set-up's question preseeded no, publishes through the fallback login. With prometheus-node-exporter beside it, the status tool's timer
# publishes the counter's metrics through node_exporter's own endpoint, with
# the database's values, and promtool finds nothing wrong in them; the metrics
# service runs as its own account, and a check run as nobody after it filled
# the day book reads no day from passagens. The
# journal: the database's failure at priority err; a 40,000-passage backlog
# drained with nothing suppressed by journald at the default level (and
# suppressed at LogLevelMax=debug, which shows the passages at debug); a quiet
# road adds no line. Powers the container off however it ends; keeps it on
# disk, and its journal, only when a check failed.
#
#   scripts/service-test.sh amd64|armhf
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh
. scripts/nspawn.sh

arch=${1:?usage: service-test.sh amd64|armhf}
W=$PWD/build-service/$arch
SECURITY_TARGET=2.0
# Emulation slows every statement and process start: the waits get 4 times longer.
slow=1
[ "$arch" = "$(dpkg --print-architecture)" ] || slow=4
t0=$(date +%s)
say() { echo "service-test $arch [$(($(date +%s) - t0))s]: $*"; }

[ "$(id -u)" = 0 ] || vkr_fail "needs root (mmdebstrap --mode=root, systemd-nspawn)"
if [ "$arch" = "$(dpkg --print-architecture)" ]; then
  deb=$(scripts/package.sh)
else
  deb=$(scripts/package.sh --arch "$arch")
fi
pkgbuild=$(dirname "$(dirname "$deb")")
cache() { build_setting "$pkgbuild" "$1"; }
cons=$(cache VKR_CONS_DIR | sed 's:/*$::')
ftp=$(cache VKR_FTP_DIR | sed 's:/*$::')
user=$(cache VKR_USER)
# The password the program logs in with.
pw=$(cache VKR_DB_PASSWORD)
[ -n "$pw" ] || vkr_fail "database password not found"
say "package $deb"

# On failure, the container's journal is kept for a look before it goes. Set
# before the image, whose emulation may change the host's binfmt_misc.
watcher=""
on_exit() {
  rc=$?
  # The watcher of the install's processes, when a check failed during it.
  if [ -n "$watcher" ]; then
    pkill -P "$watcher" 2>/dev/null || true
    kill "$watcher" 2>/dev/null || true
  fi
  if [ $rc != 0 ] && [ -n "$VKR_CT_PID" ] && kill -0 "$VKR_NSPAWN_PID" 2>/dev/null; then
    vkr_in journalctl --no-pager -n 300 >"$W/failure-journal.txt" 2>&1 || true
    echo "service-test $arch: container journal in $W/failure-journal.txt" >&2
  fi
  vkr_poweroff
  vkr_binfmt_restore
  # The image stays cached; its booted copy goes once it has passed.
  [ $rc != 0 ] || rm -rf "$W/root"
}
trap on_exit EXIT
trap 'exit 130' INT TERM
vkr_image "$arch" "$W"
rm -f "$W/failure-journal.txt"
cp "$deb" "$W/root/var/tmp/"
deb=/var/tmp/$(basename "$deb")
vkr_boot "$W"
say "booted ($state)"

sql() { vkr_in mariadb -N -B VKR -e "$1"; }
# A statement as a login of another account, through the socket.
sql_as() { vkr_in runuser -u "$1" -- mariadb -N -B VKR -e "$2"; }
# What the set-up made, and root's login: none of it may change but by the set-up.
logins() {
  for l in root "$user" viduzevazvkr "$@"; do vkr_in mariadb -N -B -e "show create user $l@localhost; show grants for $l@localhost"; done
  for t in configs rede categorias faixas tempos IPcam passagens amostras FTPfiles; do sql "show create table $t"; done
}
prop() { vkr_in systemctl show -P "$1" viduzevazVKR; }
records() { sql "select count(*) from amostras"; }
restarts() { prop NRestarts; }

# ---- install: the package sets up the database ----
vkr_in systemctl is-active -q mariadb || vkr_fail "mariadb is not running"
root_login=$(vkr_in mariadb -N -B -e "show create user root@localhost")
# Every process's command line and environment while the package installs.
# It runs inside the container until its flag goes.
vkr_in touch /run/vkr-watch
vkr_in sh -c 'while [ -e /run/vkr-watch ]; do for p in /proc/[0-9]*; do tr "\0" " " <$p/cmdline; echo; tr "\0" "\n" <$p/environ; done 2>/dev/null; sleep 0.2; done' >"$W/processes.txt" &
watcher=$!
if [ "$arch" = amd64 ]; then
  # No server yet: the install succeeds, the set-up waits for the server.
  vkr_in systemctl stop mariadb.socket mariadb.service
fi
vkr_in apt-get install -y -q "$deb" >"$W/apt.log" 2>&1 || { cat "$W/apt.log" >&2; vkr_fail "apt install failed"; }
if [ "$arch" = amd64 ]; then
  vkr_in test -e /var/lib/viduzevazvkr/setup-pending || { cat "$W/apt.log" >&2; vkr_fail "no set-up marker with the server stopped"; }
  grep -q "set-up will finish when it starts" "$W/apt.log" || vkr_fail "the install did not say the set-up waits for the server"
  vkr_in systemctl start mariadb.service
  setup_done() { ! vkr_in test -e /var/lib/viduzevazvkr/setup-pending; }
  vkr_wait $((120 * slow)) "the set-up at the server's start" setup_done
  [ "$(vkr_in systemctl show -P Result viduzevazVKR-setup.service)" = success ] || vkr_fail "the set-up unit failed"
  say "installed with the server stopped; the set-up ran at its start"
fi
vkr_in rm /run/vkr-watch
wait "$watcher" 2>/dev/null || true
watcher=""
[ "$(vkr_in mariadb -N -B -e "show create user root@localhost")" = "$root_login" ] || vkr_fail "the install changed root's login"
# The password the programs carry appears nowhere the install left a trace.
leaks=$(vkr_in sh -c "grep -rlF -- '$pw' /var/cache/debconf /var/lib/dpkg/info/viduzevazvkr.* /var/log /etc 2>/dev/null; journalctl --no-pager -o cat | grep -cF -- '$pw'" || true)
[ "$leaks" = 0 ] || vkr_fail "the compiled password appears in: $leaks"
grep -qF -- "$pw" "$W/processes.txt" && vkr_fail "the compiled password appeared on a command line or in an environment"
say "root's login unchanged; no password on a command line, in an environment, debconf, a maintainer script or a log"
vkr_in systemctl is-enabled -q viduzevazVKR || vkr_fail "service not enabled"
vkr_in systemctl is-enabled -q viduzevazVKR-status.timer || vkr_fail "metrics timer not enabled"
vkr_in systemctl is-active -q viduzevazVKR-status.timer || vkr_fail "metrics timer not started"
vkr_in getent passwd "$user" >/dev/null || vkr_fail "account $user not created"
for d in "$cons" "$ftp"; do
  [ "$(vkr_in stat -c %U "$d")" = "$user" ] || vkr_fail "$d not created for $user"
done
vkr_in getent passwd viduzevazvkr >/dev/null || vkr_fail "account viduzevazvkr not created"
vkr_in systemctl is-active -q mariadb || vkr_fail "mariadb is not running"
say "installed with apt"

# ---- the logins, each as its own account: the service's writes only what it
# must, the readers read ----
vkr_in adduser --quiet --system --no-create-home nagios
vkr_in viduzevazVKR-setup --reader nagios >"$W/setup.log" 2>&1 || { cat "$W/setup.log" >&2; vkr_fail "viduzevazVKR-setup --reader nagios"; }
for a in "$user" viduzevazvkr nagios; do
  sql_as "$a" "select count(*) from passagens" >/dev/null || vkr_fail "$a cannot read VKR"
  sql_as "$a" "insert into rede values (1)" 2>/dev/null && vkr_fail "$a can write table rede"
done
sql_as "$user" "update passagens set consol = consol where 0" || vkr_fail "$user cannot update passagens"
sql_as viduzevazvkr "delete from passagens where 0" 2>/dev/null && vkr_fail "viduzevazvkr can delete passages"
sql_as nagios "insert into amostras (ARQUIVO, DATAHORA) values ('x', now())" 2>/dev/null && vkr_fail "nagios can write amostras"
say "logins: $user writes its tables only, viduzevazvkr and nagios only read"

# ---- a small counter ----
sql "insert into configs values (1, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0);
  insert into rede values (37); insert into tempos values (5);
  insert into faixas (ATIVA, DISTANCIA, VIRTUAL_FX, SENTIDO) values (1, 300, 0, 0), (1, 300, 0, 1);
  insert into IPcam (ATIVA) values (1), (1);
  insert into categorias (COMPR_MIN, COMPR_MAX, EIXOS) values (0, 250, 0), (250, 600, 0),
    (600, 900, 3), (900, 1300, 3), (1300, 1800, 7), (1800, 2500, 7), (2500, 3000, 7),
    (3000, 4000, 7), (4000, 6000, 7), (0, 0, 0)"
# Passages in COUNT 5-minute intervals of yesterday's hour HOUR: all have ended,
# so the service publishes them in backlog mode, about one every 5 s. Speeds,
# lengths and hours of a plausible day, so that the day health finds no fault.
passages() {
  sql "insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA)
    select 1 + seq % 2, 80 + seq % 100, 2 + seq % 3, 100 + seq % 400, concat('p', seq, '.jpg'),
      timestamp(curdate() - interval 1 day) + interval $1 hour + interval (seq % $2) * 300 + seq % 280 second
    from seq_0_to_$(($2 * 20 - 1))"
}
unpublished() { [ "$(sql "select count(*) from passagens where consol = 0")" = 0 ]; }
published() { [ "$(records)" -ge "$1" ] && unpublished; }

# The service has been coming back every 30 s without its database; start it
# now rather than wait.
passages 9 2
vkr_in systemctl restart viduzevazVKR
vkr_wait $((180 * slow)) "2 records" published 2
say "$(records) records published"

pid=$(prop MainPID)
[ "$(vkr_in ps -o user= -p "$pid")" = "$user" ] || vkr_fail "the program does not run as $user"
[ "$(vkr_in readlink "/proc/$pid/cwd")" = "$cons" ] || vkr_fail "the program does not run in $cons"

at_least() { [ "$(records)" -ge "$1" ]; }

# ---- kill -9: the unit brings it back, and it publishes what came meanwhile ----
passages 10 2
passages 11 6
n0=$(restarts)
vkr_in kill -9 "$pid"
gone_main() { [ "$(restarts)" -gt "$n0" ] && [ "$(prop MainPID)" != 0 ] && [ "$(prop MainPID)" != "$pid" ]; }
vkr_wait $((120 * slow)) "the restart after kill -9" gone_main
nk=$(restarts)
say "restarted after kill -9 (NRestarts $nk)"
vkr_wait $((180 * slow)) "a 3rd record" at_least 3

# ---- the database server stopped under it (its socket too, which would start
# it again on the next connection): the program ends on its failure, and the
# unit's restart brings the server back (Wants=) ----
vkr_wait $((180 * slow)) "a 5th record" at_least 5
r0=$(records)
n1=$(restarts)
vkr_in systemctl stop mariadb.socket mariadb.service
down=$(date +%s)
# The metrics service's failure reaches the journal too, at priority err
# (journald takes the ended run's last lines a moment later). Run now: the
# program's restart, 30 s on, starts the server again (Wants=), and this
# unit, ordered after it, would wait for it.
status_err() {
  # A start while the timer's run goes on waits for that run, which may have
  # found the server still up: start again until one that failed is seen.
  vkr_in systemctl start viduzevazVKR-status.service || true
  vkr_in journalctl -u viduzevazVKR-status -p err --since "@$down" --no-pager -q -o cat |
    grep -Eiq "mysqld?[.]sock|server|connect"
}
vkr_wait $((30 * slow)) "the metrics service's database failure in journalctl -u viduzevazVKR-status -p err" status_err
restarted() { [ "$(restarts)" -gt "$n1" ]; }
vkr_wait $((180 * slow)) "the program's end without its database" restarted
# The failure is found by its priority.
vkr_in journalctl -u viduzevazVKR -p err --since "@$down" --no-pager -q -o cat >"$W/err.txt"
grep -Eiq "mysqld?[.]sock|server|connect" "$W/err.txt" \
  || { cat "$W/err.txt" >&2; vkr_fail "no database failure in journalctl -u viduzevazVKR -p err"; }
say "ended without its database and restarted (NRestarts $(restarts)); -p err: $(head -1 "$W/err.txt")"
vkr_in systemctl start mariadb.service
vkr_wait $((300 * slow)) "10 records" published 10
[ "$(records)" -gt "$r0" ] || vkr_fail "nothing published after the database server stopped"
say "publishing again $(($(date +%s) - down))s after the server stopped; $(records) records published"

# ---- what was published, where, by whom ----
[ "$(records)" = 10 ] || vkr_fail "$(records) records registered, 10 expected"
for f in $(sql "select ARQUIVO from amostras"); do
  [ "$(vkr_in stat -c %U "$cons/$f")" = "$user" ] || vkr_fail "record $f missing or not $user's"
done
copies=$(vkr_in sh -c "ls '$ftp' | grep -c '^sndpct_.*\.txt$'") || true
[ "$copies" = "$(sql "select count(*) from FTPfiles")" ] && [ "$copies" = 10 ] \
  || vkr_fail "$copies picture list copies, $(sql "select count(*) from FTPfiles") FTPfiles rows, 10 expected"
vkr_in journalctl -u viduzevazVKR --no-pager -o cat >"$W/journal.txt"
grep -q 'Viduzevazcao OK' "$W/journal.txt" || vkr_fail "no publication in journalctl -u viduzevazVKR"

# ---- systemd's own rating of the installed, running unit ----
vkr_in systemd-analyze security --no-pager viduzevazVKR.service >"$W/security.txt" 2>&1 || true
score=$(sed -n 's/.*Overall exposure level for viduzevazVKR.service: \([0-9.]*\).*/\1/p' "$W/security.txt")
[ -n "$score" ] || { cat "$W/security.txt" >&2; vkr_fail "no security rating"; }
awk -v s="$score" -v t="$SECURITY_TARGET" 'BEGIN { exit !(s <= t) }' \
  || { grep '✗' "$W/security.txt" >&2; vkr_fail "security exposure $score above $SECURITY_TARGET"; }
say "systemd-analyze security: $score"

# ---- the status check, once the backlog is drained ----
if vkr_in test -x /usr/bin/viduzevazVKR-status; then
  out=$(vkr_in viduzevazVKR-status --check) || vkr_fail "viduzevazVKR-status --check: $out"
  case $out in "VKR OK"*) ;; *) vkr_fail "viduzevazVKR-status --check: $out" ;; esac
  say "$out"
fi

# ---- the metrics through node_exporter: a few passages of the last hour, then
# node_exporter's endpoint serves what the database holds once the timer ran ----
ensure_packages curl
promtool=$PWD/build-service/promtool/usr/bin/promtool
if [ ! -x "$promtool" ]; then
  # promtool alone, from Debian's prometheus package, without installing its server.
  rm -rf build-service/promtool && mkdir -p build-service/promtool
  (cd build-service/promtool && apt-get download -q -o APT::Sandbox::User=root prometheus >/dev/null && dpkg-deb -x prometheus_*.deb .) \
    || vkr_fail "promtool from the prometheus package"
fi
sql "insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA)
  select 1 + (seq < 2), 100, 2, 150, '', now() - interval 20 minute + interval seq minute from seq_0_to_4"
# Intervals that ended while the program waited: waiting mode looks at the
# newest interval only, and comes back to older ones after its next record. On
# this quiet road there is none, so a restart (backlog mode) takes them. A
# restart clears NRestarts: keep what it counted.
nr=$(restarts)
vkr_in systemctl restart viduzevazVKR
vkr_wait $((120 * slow)) "the last hour's passages published" unpublished
scrape() { vkr_in curl -sf http://localhost:9100/metrics; }
metric() { scrape | sed -n "s/^$1 //p"; }
expected() {
  echo "vkr_records_unsent $(sql "select count(*) from amostras where ENVIADO = 0")"
  for l in 1 2; do
    echo "vkr_lane_passages_last_hour{lane=\"$l\"} $(sql "select count(*) from passagens
      where NR_PISTA = $l and DATAHORA >= now() - interval 1 hour and DATAHORA <= now()")"
  done
}
served() { scrape | grep -E '^vkr_(records_unsent|lane_passages_last_hour)[ {]' | sort | cmp -s - "$W/expected.txt"; }
expected | sort >"$W/expected.txt"
grep -q 'lane="1"} 3$' "$W/expected.txt" && grep -q 'lane="2"} 2$' "$W/expected.txt" \
  || { cat "$W/expected.txt" >&2; vkr_fail "the last hour's passages are not in the database"; }
vkr_wait $((150 * slow)) "node_exporter serving the database's values ($(tr '\n' ' ' <"$W/expected.txt"))" served
[ "$(vkr_in systemctl show -P Result viduzevazVKR-status.service)" = success ] || vkr_fail "the metrics service failed"
[ "$(vkr_in systemctl show -P LastTriggerUSecMonotonic viduzevazVKR-status.timer)" != 0 ] || vkr_fail "the timer never ran"
[ "$(metric vkr_up)" = 1 ] && [ "$(metric vkr_program_running)" = 1 ] \
  || vkr_fail "vkr_up $(metric vkr_up), vkr_program_running $(metric vkr_program_running): expected 1 and 1"
# The hardened unit may still read the kernel's clock state.
case $(metric vkr_clock_synchronized) in 0 | 1) ;; *) vkr_fail "no vkr_clock_synchronized from the metrics service" ;; esac
prom=/var/lib/prometheus/node-exporter/viduzevazvkr.prom
vkr_in cat "$prom" >"$W/metrics.prom"
out=$("$promtool" check metrics <"$W/metrics.prom" 2>&1) || vkr_fail "promtool check metrics: $out"
[ -z "$out" ] || vkr_fail "promtool check metrics: $out"
vkr_in systemd-analyze security --no-pager viduzevazVKR-status.service >"$W/security-status.txt" 2>&1 || true
sscore=$(sed -n 's/.*Overall exposure level for viduzevazVKR-status.service: \([0-9.]*\).*/\1/p' "$W/security-status.txt")
awk -v s="${sscore:-99}" -v t="$SECURITY_TARGET" 'BEGIN { exit !(s <= t) }' \
  || { grep '✗' "$W/security-status.txt" >&2; vkr_fail "metrics service exposure ${sscore:-?} above $SECURITY_TARGET"; }
say "node_exporter serves $(tr '\n' ' ' <"$W/expected.txt")as the database holds; promtool: no problem; metrics service exposure $sscore"
# The alert rules find the metrics file's age by this label.
scrape | grep -Eq '^node_textfile_mtime_seconds[{]file="(.*/)?viduzevazvkr[.]prom"[}]' \
  || { scrape | grep '^node_textfile_mtime' >&2; vkr_fail "node_textfile_mtime_seconds without the file label the rules expect"; }
say "node_exporter: $(scrape | grep '^node_textfile_mtime_seconds' | cut -d' ' -f1)"

# The metrics service keeps the day book on every board: a healthy run adds no
# journal line, systemd's own about the unit included; without node_exporter's
# directory it writes no metrics and still succeeds.
book=/var/cache/viduzevazvkr
slines() { vkr_in journalctl -u viduzevazVKR-status.service --no-pager -q -o cat | wc -l; }
s0=$(slines)
vkr_in systemctl start viduzevazVKR-status.service || vkr_fail "the metrics service failed on a healthy board"
# Time for journald to take a line the run might have left.
sleep $((3 * slow))
[ "$(slines)" = "$s0" ] || { vkr_in journalctl -u viduzevazVKR-status.service --no-pager -q | tail -n 5 >&2; vkr_fail "a healthy metrics run added journal lines"; }
vkr_in sh -c "ls $book/chave-*/*.txt" >/dev/null 2>&1 || vkr_fail "no day book in $book"
pdir=$(dirname "$prom")
vkr_in mv "$pdir" "$pdir.away"
vkr_in systemctl start viduzevazVKR-status.service || vkr_fail "the metrics service failed without node_exporter's directory"
vkr_in test -e "$pdir" && vkr_fail "the metrics service made node_exporter's directory"
vkr_in mv "$pdir.away" "$pdir"
say "metrics service: day book in $book ($(vkr_in sh -c "ls $book/chave-*/*.txt | wc -l") days), no journal line when healthy, fine without node_exporter"

# ---- the metrics service's own account: it writes the metrics and keeps the
# book, which stays readable to others. The check above ran as root and wrote
# the book itself: the service keeps it afresh ----
mfile=/var/lib/viduzevazvkr/metrics/viduzevazvkr.prom
vkr_in sh -c "rm -rf $book/chave-*"
vkr_in systemctl start viduzevazVKR-status.service || vkr_fail "the metrics service failed on an empty book"
[ "$(vkr_in stat -c %U "$mfile")" = viduzevazvkr ] || vkr_fail "$mfile not written by viduzevazvkr"
[ "$(vkr_in sh -c "stat -c %U $book/chave-*/*.txt | sort -u")" = viduzevazvkr ] || vkr_fail "the day book not kept by viduzevazvkr"
[ "$(vkr_in stat -c %a "$book")" = 755 ] || vkr_fail "$book is not 0755"
say "metrics service as viduzevazvkr: $mfile and the day book its own"

# ---- the journal ----
# Under a test clock ten times faster (sleeps too): a pass of waiting mode
# takes some 2.5 s instead of 25. A drop-in, as an operator's systemctl edit.
dropins=/etc/systemd/system/viduzevazVKR.service.d
faketime=$(vkr_in sh -c 'ls /usr/lib/*/faketime/libfaketime.so.1' | head -1)
[ -n "$faketime" ] || vkr_fail "libfaketime not in the image"
dropin() { vkr_in sh -c "mkdir -p $dropins && printf '[Service]\\n%s\\n' '$2' >$dropins/$1.conf"; }
dropin test-clock "Environment=LD_PRELOAD=$faketime \"FAKETIME=+0 x10\""
# The program's own lines: those of its process.
plines() { p=$1; shift; vkr_in journalctl --no-pager -q -o cat "_PID=$p" "$@"; }
suppressed() { vkr_in journalctl --no-pager -q -o cat | grep -c 'Suppressed [0-9]* messages' || true; }
some_suppressed() { [ "$(suppressed)" -gt 0 ]; }
[ "$(suppressed)" = 0 ] || vkr_fail "journald suppressed messages before the backlog"
# A four-lane road's hour after an outage: 40,000 passages in hour $1 of
# yesterday, 12 records at 5 minutes.
backlog() {
  sql "insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA)
    select 1 + seq % 2, 80 + seq % 100, 2 + seq % 3, 100 + seq % 400, concat('b', seq, '.jpg'),
      timestamp(curdate() - interval 1 day) + interval $1 hour + interval seq * 9 div 100 second
    from seq_0_to_39999"
}
drained() { [ "$(plines "$1" -p info | grep -c '^Viduzevazcao OK')" -ge 12 ] && unpublished; }
r0=$(records)
backlog 13
vkr_in systemctl daemon-reload
vkr_in systemctl restart viduzevazVKR
pid=$(prop MainPID)
vkr_wait $((300 * slow)) "the backlog's 12 records" drained "$pid"
[ "$(records)" = $((r0 + 12)) ] || vkr_fail "$(($(records) - r0)) records for the backlog, 12 expected"
drain_end=$(date +%s)
say "40000 passages drained into 12 records at the default level ($(plines "$pid" | wc -l) lines)"

# Waiting mode on a quiet road: passes go on (each opens its database
# sessions) and not one line reaches the journal. The metrics timer, which
# connects too, waits meanwhile.
vkr_in systemctl stop viduzevazVKR-status.timer viduzevazVKR-status.service
connections() { sql "show global status like 'Connections'" | cut -f2; }
# A pass opens several sessions: a dozen shows passes going on. The window
# lasts at least 20 s (80 s emulated), and longer until a dozen are seen, so
# that a slow moment of the host is not taken for a stalled program.
passes_seen() { [ $(($(connections) - c0)) -ge 12 ]; }
# What the program and the server were doing, when the passes did not come.
stalled() {
  echo "service-test $arch: the program while waiting:" >&2
  vkr_in sh -c "grep -E '^(State|voluntary|nonvoluntary)' /proc/$pid/status; echo wchan \$(cat /proc/$pid/wchan)" >&2 || true
  vkr_in ps -eo pid,stat,pcpu,etime,args --sort=-pcpu 2>&1 | head -12 >&2 || true
  sql "show full processlist" >&2 || true
  vkr_in systemctl list-units --no-legend --state=activating,active --type=service,timer >&2 || true
  plines "$pid" -p debug | tail -20 >&2 || true
}
j0=$(plines "$pid" | wc -l)
c0=$(connections)
w0=$(date +%s)
sleep $((20 * slow))
end=$(($(date +%s) + 100 * slow))
until passes_seen || [ "$(date +%s)" -ge "$end" ]; do sleep 1; done
c1=$(connections)
j1=$(plines "$pid" | wc -l)
[ "$(prop MainPID)" = "$pid" ] || vkr_fail "the program restarted while waiting"
[ $((c1 - c0)) -ge 12 ] || { stalled; vkr_fail "$((c1 - c0)) database connections in $(($(date +%s) - w0))s of waiting: no passes"; }
[ "$j1" = "$j0" ] || { plines "$pid" | tail -n $((j1 - j0)) >&2; vkr_fail "$((j1 - j0)) journal lines from passes with nothing to publish"; }
vkr_in systemctl start viduzevazVKR-status.timer
say "waiting mode: $((c1 - c0)) database connections, no journal line"

# journald reports what it suppressed with the first message of its next
# window (30 s): the next start's banner, once the window has passed.
while [ $(($(date +%s) - drain_end)) -le 31 ]; do sleep 1; done
dropin debug "LogLevelMax=debug"
backlog 14
vkr_in systemctl daemon-reload
vkr_in systemctl restart viduzevazVKR
pid=$(prop MainPID)
banner() { plines "$pid" | grep -q '^Le configs'; }
vkr_wait $((60 * slow)) "the start-up in the journal" banner
[ "$(suppressed)" = 0 ] || { vkr_in journalctl --no-pager -q | grep 'Suppressed' >&2; vkr_fail "journald suppressed messages at the default level"; }
say "no message suppressed at the default level"

# At LogLevelMax=debug the same backlog shows the passages, at debug, and is
# more than journald lets through: the check above would have seen it.
vkr_wait $((300 * slow)) "the debug backlog's 12 records" drained "$pid"
plines "$pid" -p debug..debug | grep -q '^\[Pista ' || vkr_fail "no passage line at priority debug"
plines "$pid" -p info | grep -q '^\[Pista ' && vkr_fail "passage lines above priority debug"
vkr_wait $((120 * slow)) "journald's Suppressed line at LogLevelMax=debug" some_suppressed
say "LogLevelMax=debug: passage lines at debug; journald: $(vkr_in journalctl --no-pager -q -o cat | grep -m1 'Suppressed')"
vkr_in rm -r "$dropins"
vkr_in systemctl daemon-reload
vkr_in systemctl restart viduzevazVKR

# ---- a check as another account, once the service has filled the book: the
# ended days come from the book, not from passagens (now 80,000 rows of
# yesterday) ----
vkr_in systemctl start viduzevazVKR-status.service || vkr_fail "the metrics service failed"
vkr_in viduzevazVKR-setup --reader nobody >"$W/setup.log" 2>&1 || { cat "$W/setup.log" >&2; vkr_fail "viduzevazVKR-setup --reader nobody"; }
vkr_in mariadb -e "SET GLOBAL userstat = 1; FLUSH TABLE_STATISTICS"
rows_read() {
  vkr_in mariadb -N -B -e "select coalesce(sum(ROWS_READ), 0) from information_schema.TABLE_STATISTICS
    where TABLE_SCHEMA = 'VKR' and TABLE_NAME = 'passagens'"
}
r0=$(rows_read)
st=0
out=$(vkr_in runuser -u nobody -- viduzevazVKR-status --check) || st=$?
r1=$(rows_read)
vkr_in mariadb -e "SET GLOBAL userstat = 0"
[ $st -le 2 ] || vkr_fail "viduzevazVKR-status --check as nobody: status $st: $out"
[ $((r1 - r0)) -le 5000 ] || vkr_fail "the check as nobody read $((r1 - r0)) rows of passagens: a day, not the book"
say "as nobody: $out ($((r1 - r0)) rows of passagens)"

# ---- remove, purge, install again: the counter's data stays ----
snapshot() {
  vkr_in sh -c "find '$cons' '$ftp' -type f | sort | xargs -r sha256sum"
  sql "select * from amostras order by id; select * from FTPfiles order by id;
    select id, consol from passagens order by id; select count(*) from configs"
  logins nagios nobody
}
snapshot >"$W/before.txt"
vkr_in apt-get remove -y -q viduzevazvkr >"$W/apt.log" 2>&1 || { cat "$W/apt.log" >&2; vkr_fail "apt remove failed"; }
vkr_in systemctl is-active -q viduzevazVKR && vkr_fail "service still active after remove"
vkr_in systemctl is-active -q viduzevazVKR-status.timer && vkr_fail "metrics timer still active after remove"
vkr_in test -e "$prom" && vkr_fail "the metrics file outlived the package"
vkr_in test -e "$mfile" && vkr_fail "$mfile outlived the package"
vkr_in pgrep -x viduzevazVKR >/dev/null && vkr_fail "program still running after remove"
snapshot | cmp -s - "$W/before.txt" || vkr_fail "remove changed the data"
vkr_in apt-get purge -y -q viduzevazvkr >"$W/apt.log" 2>&1 || { cat "$W/apt.log" >&2; vkr_fail "apt purge failed"; }
snapshot | cmp -s - "$W/before.txt" || vkr_fail "purge changed the data"
vkr_in test -e "$book" && vkr_fail "purge left the day book, a cache"
vkr_in getent passwd "$user" >/dev/null || vkr_fail "purge removed the account"
vkr_in apt-get install -y -q "$deb" >"$W/apt.log" 2>&1 || { cat "$W/apt.log" >&2; vkr_fail "apt install again failed"; }
vkr_wait $((60 * slow)) "the service after reinstalling" vkr_in systemctl is-active -q viduzevazVKR
vkr_in systemctl is-active -q viduzevazVKR-status.timer || vkr_fail "metrics timer not active after reinstalling"
snapshot | cmp -s - "$W/before.txt" || vkr_fail "reinstalling changed the data"
say "removed, purged, installed again: $(sed -n '/\.txt$/p' "$W/before.txt" | wc -l) files and every row kept"

if [ "$arch" = amd64 ]; then
  # ---- a reinstall changes nothing ----
  vkr_in apt-get install --reinstall -y -q "$deb" >"$W/apt.log" 2>&1 || { cat "$W/apt.log" >&2; vkr_fail "apt reinstall failed"; }
  snapshot | cmp -s - "$W/before.txt" || vkr_fail "reinstalling changed the data or the logins"
  say "reinstalled: nothing changed"

  # ---- a board whose root has the compiled password, with the set-up
  # preseeded no: no login is made, and the programs log in as root ----
  vkr_in apt-get purge -y -q viduzevazvkr >"$W/apt.log" 2>&1 || { cat "$W/apt.log" >&2; vkr_fail "apt purge failed"; }
  vkr_in mariadb -e "DROP USER IF EXISTS $user@localhost, viduzevazvkr@localhost, nagios@localhost, nobody@localhost"
  # Through standard input, as an administrator would keep it off the command line.
  echo "ALTER USER root@localhost IDENTIFIED VIA unix_socket OR mysql_native_password USING PASSWORD('$pw')" | vkr_in mariadb
  echo "viduzevazvkr viduzevazvkr/setup-database boolean false" | vkr_in debconf-set-selections
  vkr_in apt-get install -y -q "$deb" >"$W/apt.log" 2>&1 || { cat "$W/apt.log" >&2; vkr_fail "apt install (preseeded no) failed"; }
  [ "$(vkr_in mariadb -N -B -e "select count(*) from mysql.global_priv where User in ('$user', 'viduzevazvkr')")" = 0 ] \
    || vkr_fail "a login was made with the set-up preseeded no"
  r0=$(records)
  passages 15 2
  vkr_in systemctl restart viduzevazVKR
  vkr_wait $((180 * slow)) "2 records through the fallback login" published $((r0 + 2))
  vkr_in systemctl start viduzevazVKR-status.service || vkr_fail "the metrics service failed on the fallback login"
  vkr_in grep -qx 'vkr_up 1' "$mfile" || vkr_fail "no vkr_up 1 through the fallback login"
  say "preseeded no, root with the compiled password: $(($(records) - r0)) records published through the fallback"

  # ---- dpkg-reconfigure with the answer yes: the set-up makes the logins ----
  echo "viduzevazvkr viduzevazvkr/setup-database boolean true" | vkr_in debconf-set-selections
  vkr_in dpkg-reconfigure -fnoninteractive viduzevazvkr >"$W/apt.log" 2>&1 || { cat "$W/apt.log" >&2; vkr_fail "dpkg-reconfigure failed"; }
  [ "$(vkr_in mariadb -N -B -e "select count(*) from mysql.global_priv where User in ('$user', 'viduzevazvkr')")" = 2 ] \
    || { cat "$W/apt.log" >&2; vkr_fail "dpkg-reconfigure made no login"; }
  say "dpkg-reconfigure: the set-up made the logins"
fi

say "PASS: $(records) records published; NRestarts $nr ($((nk - n0)) after kill -9, $((nr - n1)) without the database); security $score, metrics service $sscore; $(($(date +%s) - t0))s"
