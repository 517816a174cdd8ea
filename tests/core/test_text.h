#pragma once

#include <string>
#include <vector>

namespace chengheng::testing {

// The lines of a text with CR LF line ends (the last one possibly empty).
inline std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2) {
    lines.push_back(text.substr(start, pos - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace chengheng::testing
