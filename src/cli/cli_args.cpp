#include "cli_args.h"

#include <charconv>

namespace chengheng::cli {

Args::Args(const std::vector<std::string>& argv, std::size_t first, const std::set<std::string>& valued,
           const std::set<std::string>& flags) {
  for (std::size_t i = first; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if ((a.size() > 2 && a.starts_with("--")) || a == "-o") {
      std::string name = a;
      std::optional<std::string> inline_value;
      if (const auto eq = a.find('='); eq != std::string::npos) {
        name = a.substr(0, eq);
        inline_value = a.substr(eq + 1);
      }
      if (flags.count(name) && !inline_value) {
        flags_.insert(name);
      } else if (valued.count(name)) {
        if (inline_value) {
          values_.emplace(name, *inline_value);
        } else if (i + 1 < argv.size()) {
          values_.emplace(name, argv[++i]);
        } else {
          throw CliError(kUsageStatus, "option " + name + " needs a value");
        }
      } else {
        throw CliError(kUsageStatus, "unknown option " + name);
      }
    } else {
      positional_.push_back(a);
    }
  }
}

std::optional<std::string> Args::Value(const std::string& name) const {
  auto range = values_.equal_range(name);
  if (range.first == range.second) return std::nullopt;
  return std::prev(range.second)->second;
}

std::vector<std::string> Args::Values(const std::string& name) const {
  std::vector<std::string> out;
  auto range = values_.equal_range(name);
  for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
  return out;
}

int ParseInt(const std::string& text, const std::string& what) {
  int v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
    throw CliError(kUsageStatus, what + " must be a whole number, not \"" + text + "\"");
  }
  return v;
}

}  // namespace chengheng::cli
