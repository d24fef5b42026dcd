#!/bin/sh
# The compiler keeps the status tool off the program's process-wide variables:
# a source compiled as the tool's that names one through cycle/state.h does not
# compile, with the header's own message, while the same source compiles as the
# program's, and as the configuration's one marked copy.
#   status_state_guard.sh CXX SOURCE_DIR WORK_DIR TOOL_DEFINITION
# TOOL_DEFINITION is the definition the tool's target compiles with.
set -eu
cxx=${1:?usage: status_state_guard.sh CXX SOURCE_DIR WORK_DIR TOOL_DEFINITION}
src=${2:?}
work=${3:?}
tool=${4:?}
mkdir -p "$work"
probe=$work/probe.cpp
cat >"$probe" <<'CPP'
#include "status/day.h"
#include "cycle/state.h"
int pistasDaSonda() { return nr_pistas; }
CPP
compila() { "$cxx" -std=c++17 -fsyntax-only -I"$src/src" "$@" "$probe" 2>"$work/err"; }
fail=0
compila || { echo "FAIL: the probe does not compile as the program's:"; cat "$work/err"; fail=1; }
if compila "-D$tool"; then
  echo "FAIL: a status source that names nr_pistas compiles"
  fail=1
elif ! grep -q 'cycle/state.h: the status tool takes the configuration' "$work/err"; then
  echo "FAIL: the probe failed, but not on the guard:"
  cat "$work/err"
  fail=1
fi
compila "-D$tool" -DVKR_STATUS_STATE_COPY ||
  { echo "FAIL: the marked copy does not compile:"; cat "$work/err"; fail=1; }
[ "$fail" = 0 ] && echo "ok: cycle/state.h refuses the status tool's sources"
exit "$fail"
