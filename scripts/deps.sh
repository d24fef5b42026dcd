# Sourced by the set-up scripts: installs the Debian packages given, when missing.
ensure_packages() {
  missing=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "Installing:$missing"
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing
}

# The password a build compiled in, for scripts/vkr-db: build_password BUILD_DIR.
build_password() {
  sed -n 's/^VKR_DB_PASSWORD:STRING=//p' "$1/CMakeCache.txt"
}
