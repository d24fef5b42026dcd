/*
 * Routes output to the journal when stdout or stderr is its stream, then runs the endless cycle.
 */
#include "cycle/cycle.h"
#include "cycle/journal.h"

int main() {
  iniciaSaida();
  runViduzevaz();
}
