# Sourced by the real-systemd test and the board benchmark: a Debian 12 image
# with systemd and MariaDB, for amd64 or (emulated) armhf, booted with
# systemd-nspawn on a host whose PID 1 need not be systemd.
#
#   vkr_image ARCH DIR   fresh root file system DIR/root from the image cached
#                        in build-service/ARCH
#   vkr_boot DIR         boots it; vkr_in runs a command inside
#   vkr_poweroff         powers it off (call it from a trap)
#   vkr_binfmt_restore   leaves the host's binfmt_misc as it was (from the same
#                        trap, set before vkr_image, after vkr_poweroff)
#
# Needs scripts/deps.sh sourced first.

VKR_NSPAWN_PID=""
VKR_CT_PID=""

vkr_fail() { echo "$(basename "$0"): $*" >&2; exit 1; }

# Waits until the command succeeds, polling every second, for at most LIMIT s.
#   vkr_wait LIMIT WHAT command...
vkr_wait() {
  local limit=$1 what=$2 end
  shift 2
  end=$(($(date +%s) + limit))
  until "$@" >/dev/null 2>&1; do
    [ "$(date +%s)" -lt "$end" ] || vkr_fail "timed out after ${limit}s waiting for $what"
    sleep 1
  done
}

# The archive apt already uses on this machine.
vkr_mirror() {
  url=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null \
    | grep -v security | head -1)
  [ -n "$url" ] || url=$(sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) bookworm .*/\2/p' \
    /etc/apt/sources.list 2>/dev/null | head -1)
  echo "${url:-http://deb.debian.org/debian}"
}

# Another architecture runs through qemu-user: its F flag keeps the interpreter
# open, so it works inside the container. That changes the host's qemu-arm
# registration in binfmt_misc (installing qemu-user-static may already), so
# vkr_binfmt notes what the host had first, says when it changes it, and
# vkr_binfmt_restore (call it from the exit trap, after vkr_poweroff) puts it
# back: the previous registration, or none, and binfmt_misc unmounted when it was.
VKR_BINFMT=/proc/sys/fs/binfmt_misc
VKR_BINFMT_ENTRY=""      # the entry vkr_binfmt may have changed; empty: nothing to undo
VKR_BINFMT_BEFORE=""     # its registration before (vkr_binfmt_spec), empty: none
VKR_BINFMT_MOUNTED=""    # binfmt_misc was mounted before: yes or no

# The registration that recreates entry $1 as it stands, on one line (the string
# for binfmt_misc's register file), then "enabled" or "disabled" on the next.
# Nothing when there is no such entry.
vkr_binfmt_spec() {
  [ -e "$VKR_BINFMT/$1" ] || return 0
  awk -v name="$1" '
    function esc(h, i, s) {
      for (i = 1; i < length(h); i += 2) s = s "\\x" substr(h, i, 2)
      return s
    }
    NR == 1 { state = $1 }
    $1 == "interpreter" { interp = $2 }
    $1 == "flags:" { flags = $2 }
    $1 == "offset" { offset = $2 }
    $1 == "magic" { magic = $2 }
    $1 == "mask" { mask = $2 }
    $1 == "extension" { ext = substr($2, 2) }
    END {
      if (ext != "") printf ":%s:E::%s::%s:%s\n", name, ext, interp, flags
      else printf ":%s:M:%s:%s:%s:%s:%s\n", name, offset, esc(magic), esc(mask), interp, flags
      print state
    }' "$VKR_BINFMT/$1"
}

# A registration for a message: its interpreter and flags, or "none".
vkr_binfmt_describe() {
  [ -n "$1" ] || { echo none; return; }
  printf '%s\n' "$1" | awk -F: 'NR == 1 { printf "%s, flags %s", $7, ($8 == "" ? "none" : $8) }
    NR == 2 { printf ", %s\n", $0 }'
}

vkr_binfmt() {
  local reg=$VKR_BINFMT/qemu-arm now
  [ "$1" = "$(dpkg --print-architecture)" ] && return 0
  if [ -z "$VKR_BINFMT_ENTRY" ]; then
    VKR_BINFMT_MOUNTED=no
    ! mountpoint -q $VKR_BINFMT || VKR_BINFMT_MOUNTED=yes
    VKR_BINFMT_BEFORE=$(vkr_binfmt_spec qemu-arm)
    VKR_BINFMT_ENTRY=qemu-arm
  fi
  ensure_packages qemu-user-static binfmt-support arch-test
  if ! mountpoint -q $VKR_BINFMT; then
    echo "$(basename "$0"): mounting binfmt_misc on $VKR_BINFMT for this run" >&2
    mount -t binfmt_misc binfmt_misc $VKR_BINFMT
  fi
  # A registration from elsewhere (qemu-user-binfmt: no F flag) gives way.
  if [ -e $reg ] && { ! grep -q '^flags:.*F' $reg ||
    [ ! -x "$(sed -n 's/^interpreter //p' $reg)" ]; }; then
    echo -1 >$reg
  fi
  [ -e $reg ] || update-binfmts --enable qemu-arm
  grep -q '^flags:.*F' $reg 2>/dev/null \
    || vkr_fail "qemu-arm is not registered with the F flag"
  now=$(vkr_binfmt_spec qemu-arm)
  if [ "$now" != "$VKR_BINFMT_BEFORE" ]; then
    echo "$(basename "$0"): the host's qemu-arm binfmt registration is changed for this run:" \
      "it was $(vkr_binfmt_describe "$VKR_BINFMT_BEFORE"), it is now" \
      "$(vkr_binfmt_describe "$now"); it is put back when the run ends" >&2
  fi
  arch-test "$1" >/dev/null || vkr_fail "this machine cannot run $1 programs"
}

# Leaves the host's binfmt_misc as vkr_binfmt found it. Safe to call more than once.
vkr_binfmt_restore() {
  local name=$VKR_BINFMT_ENTRY now
  [ -n "$name" ] || return 0
  VKR_BINFMT_ENTRY=""
  now=""
  ! mountpoint -q $VKR_BINFMT || now=$(vkr_binfmt_spec "$name")
  if [ "$now" != "$VKR_BINFMT_BEFORE" ]; then
    [ -z "$now" ] || echo -1 >"$VKR_BINFMT/$name" || true
    if [ -n "$VKR_BINFMT_BEFORE" ]; then
      printf '%s\n' "$VKR_BINFMT_BEFORE" | sed -n 1p | tr -d '\n' >$VKR_BINFMT/register || true
      [ "$(printf '%s\n' "$VKR_BINFMT_BEFORE" | sed -n 2p)" = enabled ] || echo 0 >"$VKR_BINFMT/$name" || true
    fi
    if [ "$(vkr_binfmt_spec "$name")" = "$VKR_BINFMT_BEFORE" ]; then
      echo "$(basename "$0"): the host's $name binfmt registration is back as it was:" \
        "$(vkr_binfmt_describe "$VKR_BINFMT_BEFORE")" >&2
    else
      echo "$(basename "$0"): could not put the host's $name binfmt registration back;" \
        "it was $(vkr_binfmt_describe "$VKR_BINFMT_BEFORE")" >&2
    fi
  fi
  if [ "$VKR_BINFMT_MOUNTED" = no ] && mountpoint -q $VKR_BINFMT; then
    umount $VKR_BINFMT && echo "$(basename "$0"): binfmt_misc unmounted again" >&2 || true
  fi
}

# The image holds libfaketime for a service run under a test clock.
vkr_image() {
  local arch=$1 dir=$2 u d cache=$PWD/build-service/$1
  ensure_packages mmdebstrap systemd-container util-linux procps
  vkr_binfmt "$arch"
  mkdir -p "$dir" "$cache"
  set -- mmdebstrap --mode=root --arch="$arch" --variant=minbase \
    --include=systemd,systemd-sysv,dbus,procps,mariadb-server,prometheus-node-exporter,curl,libfaketime bookworm "$cache/base.tar" "$(vkr_mirror)"
  # The image is cached in the build tree while the command that made it holds.
  if [ ! -f "$cache/base.tar" ] || [ "$(cat "$cache/base.cmd" 2>/dev/null)" != "$*" ]; then
    rm -f "$cache/base.tar" "$cache/base.cmd"
    echo "Building the $arch Debian 12 image..."
    "$@" >"$cache/mmdebstrap.log" 2>&1 || { tail -30 "$cache/mmdebstrap.log" >&2; vkr_fail "mmdebstrap failed"; }
    echo "$*" >"$cache/base.cmd"
  fi
  rm -rf "$dir/root"
  mkdir "$dir/root"
  tar -xf "$cache/base.tar" -C "$dir/root"
  # The image's own periodic jobs (apt's, dpkg's, the file systems') could start
  # in the middle of a timed check and take the emulated machine's cores.
  for u in "$dir"/root/lib/systemd/system/*.timer; do
    ln -sf /dev/null "$dir/root/etc/systemd/system/$(basename "$u")"
  done
  if [ "$arch" != "$(dpkg --print-architecture)" ]; then
    # Under qemu-user systemd cannot set up unit credentials ("Failed at step
    # CREDENTIALS"): the stock units that load some get none in the test image.
    for u in $(grep -l '^LoadCredential=' "$dir"/root/lib/systemd/system/*.service); do
      d=$dir/root/etc/systemd/system/$(basename "$u").d
      mkdir -p "$d"
      printf '[Service]\nLoadCredential=\n' >"$d/no-credentials.conf"
    done
  fi
}

vkr_in() {
  nsenter -t "$VKR_CT_PID" -a env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive SYSTEMD_PAGER= SYSTEMD_COLORS=0 "$@"
}

vkr_booted() {
  state=$(vkr_in systemctl is-system-running 2>/dev/null) || true
  [ "$state" = running ] || [ "$state" = degraded ]
}

vkr_boot() {
  local dir=$1 end
  # The kernel's clock state may be read inside, as on a board (without
  # CAP_SYS_TIME nothing can set the clock); nspawn would refuse the call.
  systemd-nspawn --register=no --keep-unit --private-network -D "$dir/root" -b \
    --system-call-filter="adjtimex clock_adjtime clock_adjtime64" \
    --console=read-only >"$dir/console.log" 2>&1 &
  VKR_NSPAWN_PID=$!
  end=$(($(date +%s) + 120))
  until VKR_CT_PID=$(pgrep -P "$VKR_NSPAWN_PID" -x systemd); do
    kill -0 "$VKR_NSPAWN_PID" 2>/dev/null || { tail -20 "$dir/console.log" >&2; vkr_fail "systemd-nspawn ended"; }
    [ "$(date +%s)" -lt "$end" ] || vkr_fail "the container's systemd did not start"
    sleep 1
  done
  vkr_wait 600 "the container's boot" vkr_booted
  if [ "$state" = degraded ]; then
    echo "Booted degraded; failed units:" >&2
    vkr_in systemctl --failed --no-legend >&2 || true
  fi
}

vkr_poweroff() {
  local i
  [ -n "$VKR_NSPAWN_PID" ] || return 0
  if kill -0 "$VKR_NSPAWN_PID" 2>/dev/null; then
    [ -n "$VKR_CT_PID" ] && vkr_in systemctl poweroff >/dev/null 2>&1 || kill "$VKR_NSPAWN_PID" 2>/dev/null || true
    i=0
    while kill -0 "$VKR_NSPAWN_PID" 2>/dev/null; do
      i=$((i + 1))
      if [ $i = 300 ]; then
        kill "$VKR_NSPAWN_PID" 2>/dev/null || true
      elif [ $i -gt 400 ]; then
        kill -9 "$VKR_NSPAWN_PID" 2>/dev/null || true
        break
      fi
      sleep 0.5
    done
  fi
  wait "$VKR_NSPAWN_PID" 2>/dev/null || true
  VKR_NSPAWN_PID=""
}
