#!/bin/sh
# Fuzzes the day book's parser and the journal's line assembler (tests/fuzz)
# with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer, each for
# a bounded time, from a copy of the seed corpus in the build directory; the
# committed seeds stay as they are. A finding fails it with the fuzzer's report,
# and the input that made it stays in BUILD/findings/TARGET/.
#
#   scripts/fuzz.sh [SECONDS]    seconds per target, 30 unless given
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages cmake pkg-config libmariadb-dev clang libfuzzer-14-dev libclang-rt-14-dev

S=${1:-30}
B=${VKR_FUZZ_BUILD:-build-fuzz}
cmake -S . -B "$B" -DCMAKE_CXX_COMPILER=clang++ -DVKR_FUZZ=ON
cmake --build "$B" -j"$(nproc)" --target book_fuzz journal_fuzz
for t in book journal; do
  rm -rf "$B/corpus/$t" "$B/findings/$t"
  mkdir -p "$B/corpus/$t" "$B/findings/$t"
  cp tests/fuzz/corpus/$t/* "$B/corpus/$t/"
  log=$B/findings/$t.log
  # -timeout: an input that hangs is a finding too.
  if ! "$B/tests/fuzz/${t}_fuzz" -max_total_time="$S" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$B/findings/$t/" "$B/corpus/$t" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz.sh: ${t}_fuzz found a failure; its input is in $B/findings/$t/" >&2
    exit 1
  fi
  echo "${t}_fuzz: $(grep -E '^Done [0-9]+ runs' "$log")"
done
