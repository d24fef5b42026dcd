// The field status tool: health report, monitoring check, metrics, the day's
// traffic and the audit of the published records. It never changes a row or a
// file of the counter; it writes only the files a run names (the picture, the
// metrics) and the day book.
#pragma once

// Runs the mode the arguments ask for and returns the exit status.
int runStatus(int argc, char **argv);
