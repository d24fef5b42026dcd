// Options: the status tool's entry; status.h maps a run.
#include "status/status.h"

int main(int argc, char **argv) { return runStatus(argc, argv); }
