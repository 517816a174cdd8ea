// Files a user may open by mistake or an attacker may craft, each about a
// given size: the reader must take time and memory linear in their size.
#pragma once

#include <cstddef>
#include <string>

namespace chengheng {

inline constexpr int kHostileShapeCount = 9;

// Hostile shape `index` (0 .. kHostileShapeCount - 1) of about `size` bytes;
// `what` names it.
inline std::string HostileShape(int index, std::size_t size, const char*& what) {
  std::string out;
  switch (index) {
    case 0:
      what = "all 0xFF";
      return std::string(size, '\xFF');
    case 1: {
      what = "random bytes";
      out.assign(size, '\0');
      unsigned state = 12345;
      for (char& c : out) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
      return out;
    }
    case 2:
      what = "TAB run";
      return "1" + std::string(size, '\t') + "2";
    case 3:
      what = "comma run";
      return "D1," + std::string(size, ',');
    case 4:
      what = "one endless line";
      for (int i = 0; out.size() < size; ++i) out += std::to_string(i % 1000) + ",";
      return out;
    case 5:
      what = "one huge label";
      out.assign(size, 'L');
      for (int r = 0; r < 1000; ++r) out += "\r\nD" + std::to_string(r) + ",1";
      return out;
    case 6:
      what = "24 huge names";
      for (int c = 0; c < 24; ++c) out += (c ? "," : "*") + std::string(size / 24, 'N');
      return out + "\r\n1\r\n";
    case 7:
      what = "U+3000 runs";
      for (int i = 0; out.size() < size; ++i) out += i % 100 ? "\u3000" : "1\r\n";
      return out;
    default:
      what = "CR run";
      return "1" + std::string(size, '\r') + "2";
  }
}

}  // namespace chengheng
