#!/bin/sh
# The status tool's own code names none of the program's process-wide
# variables: it copies the configuration once, between the copy's two marks in
# src/status/config_value.cpp, and passes the value on. The compiler refuses
# src/cycle/state.h to the tool's other sources (status_state_guard.sh); this
# finds what it would take: a variable declared extern by hand in a status
# file. The names are those src/cycle/state.h declares extern, so a variable
# added there is checked too.
#   status_state_test.sh SOURCE_DIR
set -eu
src=${1:?usage: status_state_test.sh SOURCE_DIR}
fail=0

# Code only: the copy's marked lines, comments, string and character literals
# and member names (a field may share a variable's name) taken out.
codigo() {
  awk '/BEGIN copy of the program.s configuration/ {fora = 1} !fora {print} /END copy of the program.s configuration/ {fora = 0}' |
    sed -E -e 's/"([^"\\]|\\.)*"/""/g' -e "s/'([^'\\\\]|\\\\.)'/''/g" -e 's://.*$::' \
      -e 's:/\*([^*]|\*[^/])*\*/::g' -e 's/(\.|->)[[:space:]]*[A-Za-z_][A-Za-z_0-9]*//g'
}

# Every name of an extern declaration, one a line.
nomes=$(sed -e 's://.*$::' "$src/src/cycle/state.h" | tr '\n' ' ' | tr ';' '\n' |
  sed -n 's/^[[:space:]]*extern[[:space:]]\{1,\}[A-Za-z_][A-Za-z_0-9]*[[:space:]]\{1,\}//p' |
  tr ',' '\n' | sed -e 's/\[.*//' -e 's/[[:space:]*]//g' | grep -v '^$')
[ "$(printf '%s\n' "$nomes" | wc -l)" -ge 10 ] || {
  echo "FAIL: too few extern names read from src/cycle/state.h: $nomes"
  exit 1
}
padrao=$(printf '%s\n' "$nomes" | paste -sd'|' -)

# The filter itself, on lines that name a variable and lines that only seem to.
while IFS='|' read -r esperado linha; do
  achou=0
  printf '%s\n' "$linha" | codigo | grep -qwE "$padrao" && achou=1
  [ "$achou" = "$esperado" ] || { echo "FAIL: filter on <$linha>: found $achou"; fail=1; }
done <<'CASOS'
1|  const int n = nr_pistas;
1|  return ::TimeAmostra * 60;
1|  c.x = faixas[p].DISTANCIA; // a spacing
0|  t += " categoria " + std::to_string(c); // categoria[]
0|  const int v = iv.velocMedia + m->comprMedio;
0|  linha("Fatores (fator_me40)", 'g');
CASOS

# The marks: once each, around the copy only.
marcas=$(grep -l "BEGIN copy of the program.s configuration" "$src"/src/status/*.h "$src"/src/status/*.cpp || true)
[ "$marcas" = "$src/src/status/config_value.cpp" ] || {
  echo "FAIL: the copy's marks belong in src/status/config_value.cpp alone, found in: $marcas"
  fail=1
}
[ "$(grep -c "BEGIN copy of the program.s configuration" "$src/src/status/config_value.cpp")" = 1 ] ||
  { echo "FAIL: one copy of the configuration, not several"; fail=1; }

for f in "$src"/src/status/*.h "$src"/src/status/*.cpp; do
  usos=$(codigo <"$f" | grep -nwE "$padrao" || true)
  if [ -n "$usos" ]; then
    printf '%s\n' "$usos" | sed "s|^|FAIL: ${f#$src/}:|"
    fail=1
  fi
done
[ "$fail" = 0 ] && echo "ok: src/status names none of $(printf '%s\n' "$nomes" | wc -l) process-wide variables outside the copy"
exit "$fail"
