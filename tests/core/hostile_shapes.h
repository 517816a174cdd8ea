// Files a user may open by mistake or an attacker may craft, each about a
// given size: the reader must take time and memory linear in their size.
#pragma once

#include <cstddef>
#include <string>

namespace chengheng {

inline constexpr int kHostileShapeCount = 12;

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
    case 8:
      what = "CR run";
      return "1" + std::string(size, '\r') + "2";
    case 9:
      what = "one GBK line";  // 水位 in GBK, without a line end
      while (out.size() < size) out += "\xCB\xAE\xCE\xBB";
      return out;
    case 10:
      what = "one UTF-16 line";  // 水位 in UTF-16 LE after its byte-order mark
      out = "\xFF\xFE";
      while (out.size() < size) out += "\x34\x6C\x4D\x4F";
      return out;
    default:
      what = "plain rows";  // valid rows of a label and 24 values: the reference for speed
      for (int r = 0; out.size() < size; ++r) {
        out += "D" + std::to_string(r % 1000);
        for (int c = 1; c <= 24; ++c) out += "," + std::to_string(r % 997) + "." + std::to_string(c * 37 % 100);
        out += "\r\n";
      }
      return out;
  }
}

}  // namespace chengheng
