// The console when it is the systemd journal's stream: every complete line
// goes out at once with its syslog priority as an sd-daemon(3) prefix, so
// that journalctl -p finds the failures and LogLevelMax= keeps the detail
// out. Anywhere else (a terminal, a file, a pipe) the console is untouched.
#pragma once

// At process start: the standard stream that is the journal's is replaced by
// one feeding the assembler. Nothing changes when neither is.
void iniciaSaida();
// Standard output flushed and its open line ended: before every sleep and exit.
void descarregaSaida();
