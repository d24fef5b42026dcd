// Mode --audit: the audit of one day's records against their passages.
#pragma once

// Recounts each record of dia (AAAA-MM-DD) and compares it with its file;
// returns 0 all identical, 1 differences or missing files, 2 impossible.
int auditoria(const char *dia);
