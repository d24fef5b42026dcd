// The consolidation cycle, run by main.
#pragma once

// The pause after every pass, seconds: backlog mode takes one interval a pass.
constexpr unsigned PAUSA_CICLO_S = 5;

// Start-up and the endless cycle; returns only through exit.
[[noreturn]] void runViduzevaz();
