// The consolidation cycle, run by main.
#pragma once

// Start-up and the endless cycle; returns only through exit.
[[noreturn]] void runViduzevaz();
