// The field status tool: health report, monitoring check and audit of the
// published records. It only reads: no row and no file is ever changed.
#pragma once

// Runs the mode the arguments ask for and returns the exit status.
int runStatus(int argc, char **argv);
