#!/bin/sh
# A test build never touches fixed directories outside its own build tree: it
# refuses to be configured with them, its test executables refuse to run when a
# directory has been linked outside since, and it cannot be installed. The
# "board" directory here lies outside the inner build's tree; its files must
# come out untouched.
#   refusal_test.sh SOURCE_DIR SCRATCH_DIR
set -u
src=$1
work=$2
rm -rf "$work"
mkdir -p "$work/board/viduzevazVKR" "$work/board/FTPsend_pictures_VKR"
board=$(cd "$work/board" && pwd)
inner=$work/build
echo "#0001#0037#record" >"$board/viduzevazVKR/261206214500.txt"
echo '"img.jpg"' >"$board/FTPsend_pictures_VKR/sndpct_261206214500.txt"
before=$(cd "$board" && find . -type f -exec md5sum {} + | sort)

fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# expect_refusal NAME EXPECTED_TEXT COMMAND...: the command fails and says why.
expect_refusal() {
  name=$1 text=$2
  shift 2
  if out=$("$@" 2>&1); then
    fail "$name: accepted"
  elif ! printf '%s' "$out" | tr -d '\n' | grep -q "$text"; then
    fail "$name: no clear message:"
    printf '%s\n' "$out" | tail -15
  else
    echo "ok: $name"
  fi
}

for case in \
  "board directory|$board/viduzevazVKR/|$inner/run/FTPsend_pictures_VKR/" \
  "board transfer directory|$inner/run/viduzevazVKR/|$board/FTPsend_pictures_VKR/" \
  "way out through ..|$inner/run/../../board/viduzevazVKR/|$inner/run/FTPsend_pictures_VKR/" \
  "relative directory|run/viduzevazVKR/|$inner/run/FTPsend_pictures_VKR/" \
  "the build tree itself|$inner/|$inner/run/FTPsend_pictures_VKR/"; do
  IFS='|' read -r name cons ftp <<EOC
$case
EOC
  rm -rf "$inner"
  expect_refusal "configure: $name" "Refusing a test build" \
    cmake -S "$src" -B "$inner" -DVKR_TESTS=ON -DVKR_DB_TESTS=OFF \
    -DVKR_CONS_DIR="$cons" -DVKR_FTP_DIR="$ftp"
done

# A sound test build whose consolidation directory is linked to the board's
# afterwards: its test executables refuse before touching anything.
rm -rf "$inner"
if cmake -S "$src" -B "$inner" -DVKR_TESTS=ON -DVKR_DB_TESTS=OFF >"$work/configure.log" 2>&1 &&
  cmake --build "$inner" --target clock_test -j2 >"$work/build.log" 2>&1; then
  mkdir -p "$inner/run"
  ln -s "$board/viduzevazVKR" "$inner/run/viduzevazVKR"
  expect_refusal "test executable: linked directory" "Refusing to run the tests" \
    "$inner/tests/clock_test"
  expect_refusal "install of a test build" "This is a test build" \
    cmake --install "$inner" --prefix "$work/prefix"
else
  fail "sound test build did not configure or build:"
  tail -20 "$work/configure.log" "$work/build.log"
fi

after=$(cd "$board" && find . -type f -exec md5sum {} + | sort)
[ "$before" = "$after" ] || fail "the board directory changed: $after"
[ -e "$work/prefix" ] && fail "the test build installed files into $work/prefix"

rm -rf "$work"
[ $fails = 0 ] || exit 1
echo "refusal_test: all cases refused, board files untouched"
