// Map of the field status tool: health report, monitoring check, metrics, the
// day's traffic, the station's year and the audit of the published records. It
// never changes a row or a file of the counter; it writes only the files a run
// names (the picture, the metrics) and the day book.
//
// A run flows through five stages, and each file's first line names its stage:
//
//   1. Options (status.cpp; limits.h, threshold.cpp): the mode, its day or
//      year, the limits. From here a database failure ends the run in the
//      mode's words, through the run's context handed to the failure hook.
//   2. The configuration value (config_value.cpp): the counter's configuration
//      read once with the program's own readers and copied into one value,
//      passed from then on to every function that uses it. No other line of
//      the tool names the program's process-wide state (a test checks it);
//      only the program's own functions it calls (the classification, the
//      record's format) keep using it.
//   3. Reading: the day reader (day.cpp) reads a day's passages once, each
//      classified by the program's rules, into the day's summary; the book
//      (book.cpp) keeps an ended day's summary and gives it back, so that the
//      day is read from the database once. The other readings: the backlog,
//      records, lists, lanes and files (facts.cpp), the judged day and the
//      board's clock and disks (board.cpp), the program's process (service.cpp),
//      all through query.cpp's statements. The day reader's test seam
//      (day_test_hook.h) is the tool's one process-wide variable; tests alone set it.
//   4. The rules, pure on what was read: the day health (health.cpp), the
//      problems (problems.cpp), the traffic figures (figures.cpp), the
//      calendar's days (calendar.cpp), the station's year (year.cpp).
//   5. One mode's presentation: the report (report.cpp), the check
//      (check.cpp), the metrics (prometheus.cpp), the audit (audit.cpp), the
//      day's traffic (traffic.cpp, day_svg.cpp), the year (year_mode.cpp,
//      year_text.cpp, year_svg.cpp); svg.cpp writes the pictures.
//
// Shared by every stage: dates.cpp (local days and timestamps) and
// whole_file.cpp (files written whole or not at all).
#pragma once

// Runs the mode the arguments ask for and returns the exit status.
int runStatus(int argc, char **argv);
