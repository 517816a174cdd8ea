// Reads UTF-8 strings, one a line, and counts those that DecodeTextBytes
// misreads when they are written in GB18030 and in UTF-8 without a BOM
// (scripts/encoding-check runs it on the system's message catalogues). A
// second argument N prints the first N misreadings.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include "data/text_file.h"
int main(int argc, char** argv) {
  std::ifstream in(argv[1]);
  long total = 0, gb_bad = 0, utf_bad = 0, skipped = 0;
  int shown = 0;
  for (std::string s; std::getline(in, s);) {
    const std::string gb = chengheng::EncodeGb18030(s);
    if (gb.find('?') != std::string::npos && s.find('?') == std::string::npos) { ++skipped; continue; }
    ++total;
    const bool g = chengheng::DecodeTextBytes(gb) != s;
    const bool u = chengheng::DecodeTextBytes(s) != s;
    gb_bad += g; utf_bad += u;
    if ((g || u) && shown < (argc > 2 ? std::atoi(argv[2]) : 0)) { ++shown; std::cout << (g ? "GB " : "UTF8 ") << s << " -> " << (g ? chengheng::DecodeTextBytes(gb) : chengheng::DecodeTextBytes(s)) << "\n"; }
  }
  std::printf("%s: %ld strings, GB18030 misread %ld, UTF-8 misread %ld (skipped %ld)\n", argv[1], total, gb_bad, utf_bad, skipped);
}
