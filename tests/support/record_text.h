// Reading a consolidation record back, for tests that compare it with counts
// of their own.
#pragma once

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

// Per lane: categories 1 to 10 and speed classes 1 to 10 (columns 0 to 9), the
// means and the per-minute figure, as a record carries them.
struct RecordLane {
  int cat[10] = {}, cls[10] = {}, vm = 0, cm = 0, gap = 0, zero = 0;
};
struct Record {
  unsigned msg = 0, id = 0, day = 0, month = 0, year = 0, hour = 0, min = 0, sec = 0, period = 0;
  std::vector<RecordLane> lanes;
};

// Parses a record file; false (with the reason) unless it is complete.
inline bool parseRecord(const std::string &text, Record &r, std::string &why) {
  size_t p = 0;
  auto num = [&](int &v) {
    size_t q = p;
    while (q < text.size() && isdigit(static_cast<unsigned char>(text[q]))) ++q;
    if (q == p || q - p > 9) return false;
    v = std::atoi(text.substr(p, q - p).c_str());
    p = q;
    return true;
  };
  auto lit = [&](const std::string &s) {
    if (text.compare(p, s.size(), s) != 0) return false;
    p += s.size();
    return true;
  };
  int f[9];
  bool ok = lit("#") && num(f[0]) && lit("#") && num(f[1]) && lit("#") && num(f[2]) && lit("/") &&
            num(f[3]) && lit("/20") && num(f[4]) && lit("#") && num(f[5]) && lit(":") &&
            num(f[6]) && lit(":") && num(f[7]) && lit("#") && num(f[8]);
  if (!ok) {
    why = "header cut at byte " + std::to_string(p);
    return false;
  }
  r.msg = f[0], r.id = f[1], r.day = f[2], r.month = f[3], r.year = f[4], r.hour = f[5];
  r.min = f[6], r.sec = f[7], r.period = f[8];
  for (int j = 0; lit("|"); ++j) {
    RecordLane l;
    int idx;
    ok = num(idx) && idx == j;
    for (int k = 0; ok && k < 10; ++k) ok = lit(k ? "," : "#") && num(l.cat[k]);
    for (int k = 0; ok && k < 10; ++k) ok = lit(k ? "," : "#") && num(l.cls[k]);
    ok = ok && lit("#") && num(l.vm) && lit("#") && num(l.cm) && lit("#") && num(l.gap) &&
         lit("#") && num(l.zero);
    if (!ok) {
      why = "lane block " + std::to_string(j) + " cut at byte " + std::to_string(p);
      return false;
    }
    r.lanes.push_back(l);
  }
  if (!lit("#") || p != text.size()) {
    why = "no final '#' at byte " + std::to_string(p) + " of " + std::to_string(text.size());
    return false;
  }
  return true;
}

