// Map of the field status tool: health report, monitoring check, metrics, the
// day's traffic, the station's year and the audit of the published records. It
// never changes a row or a file of the counter; it writes only the files a run
// names (the picture, the metrics) and the day book. Each file's first line
// names its part below with the same word.
//
// The shared core, by stage; the report, the check and the metrics run
// through it from status.cpp:
//
//   Options: the mode, its day or year, the limits (status.cpp, main.cpp;
//     limits.h with the thresholds and the stopped lane's window,
//     threshold.cpp). From here a database failure ends the run in the mode's
//     words, through the run's context handed to the failure hook.
//   Configuration value: the counter's configuration read once with the
//     program's own readers and copied into one value, passed from then on to
//     every function that uses it (config_value.cpp). It gives the program's
//     engine its counting parameters (contagemDe) and the day book its key. Only
//     this file may include cycle/state.h: the compiler refuses it to the
//     others (VKR_STATUS_TOOL).
//   Reading: where each day comes from, the book or the database, whether the
//     run keeps it and which days a monitoring run reads (day_source.cpp, the
//     one place that decides it); the day reader, a day's passages read once
//     and classified by the program's rules (day.cpp, its test seam
//     day_test_hook.h); the day summary they make (day_summary.h); the day
//     book that keeps an ended day's summary (book.cpp). The other readings:
//     the backlog, records, lists, lanes and files (facts.cpp), the judged day
//     and the board's clock and disks (board.cpp), the program's process
//     (service.cpp), all through query.cpp's statements.
//   Rules, pure on what was read: the day health and its lane states, the
//     parada rule among them (health.cpp), the gap of a lane, a direction or
//     the road against the weeks before (gap.cpp), the problems
//     (problems.cpp), the traffic figures (figures.cpp).
//   Presentation: the report (report.cpp), the check (check.cpp), the metrics
//     (prometheus.cpp); what the modes share (modes.cpp: exit status, the
//     opening of --trafego and --ano), the "Label : value" line
//     (text_line.cpp), the pictures' SVG text (svg.cpp).
//
// The modes that run a pipeline of their own, read to print, on that core:
//
//   Mode --trafego: traffic.cpp (the day read once through the day source,
//     its figures, text and CSV), calendar.cpp (the picture's 31 days, read
//     and judged), day_svg.cpp (the picture).
//   Mode --ano: year_mode.cpp (every day of the year through the day source,
//     judged), year.cpp (the year's figures, pure), year_text.cpp (the sheet
//     and the CSVs, the year's and its clock hours'), year_svg.cpp (the
//     picture).
//   Mode --audit: audit.cpp (the day's records recounted by the program's
//     engine and compared with their files through the record's field table).
//
// Shared by all: dates.cpp (local days and timestamps) and whole_file.cpp
// (files written whole or not at all).
#pragma once

// Runs the mode the arguments ask for and returns the exit status.
int runStatus(int argc, char **argv);
