// Reading: the day reader's test seam, for tests only: a moment inside it.
#pragma once

// From now on leDia calls gancho (nullptr: nothing) once per day read with the
// (consol, DATAHORA) index, after its first read and before its second, where
// the program may mark passages as consolidated.
void aoMeioDaLeituraDoDia(void (*gancho)());
