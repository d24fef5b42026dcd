// Reading: whether the program runs.
#pragma once

#include "status/facts.h"

// Its unit's state where systemd runs (and knows the unit), else a process of
// the program installed beside this tool; into f.programa and f.programaComo.
void leExecucao(Fatos &f);
