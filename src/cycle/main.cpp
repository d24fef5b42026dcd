#include "cycle/cycle.h"

int main() { runViduzevaz(); }
