# Sourced by the set-up scripts.

# Installs the Debian packages given, when missing. Its messages and apt's go to
# standard error, so that a script's standard output stays its own.
ensure_packages() {
  missing=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "Installing:$missing" >&2
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing >&2
}

# A setting of a configured build, as its CMakeCache.txt holds it:
#   build_setting BUILD_DIR NAME     (build_setting build-test VKR_DB_PASSWORD)
build_setting() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}
