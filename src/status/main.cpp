#include "status/status.h"

int main(int argc, char **argv) { return runStatus(argc, argv); }
