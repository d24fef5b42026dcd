#!/bin/sh
# The manual pages render without a warning, as lintian renders them: man-db's
# man with groff's warnings, at a fixed width.
#   man_test.sh PAGE...
fail=0
for page; do
  out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  st=$?
  if [ $st != 0 ] || [ -n "$out" ]; then
    echo "$page: status $st: $out"
    fail=1
  fi
done
exit $fail
