#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace chengheng::cli {

// A failure the command line reports on standard error with an exit status.
struct CliError : std::runtime_error {
  CliError(int status, const std::string& message) : std::runtime_error(message), status(status) {}
  int status;
};

inline constexpr int kUsageStatus = 2;
inline constexpr int kDataStatus = 1;

// The arguments of one subcommand: positional words, options with a value
// (repeatable ones keep every value in order) and flags.
class Args {
 public:
  // Splits argv[first..] by the given option names; an unknown option or a
  // missing value is a usage error.
  Args(const std::vector<std::string>& argv, std::size_t first, const std::set<std::string>& valued,
       const std::set<std::string>& flags);

  const std::vector<std::string>& Positional() const { return positional_; }
  bool Flag(const std::string& name) const { return flags_.count(name) > 0; }
  std::optional<std::string> Value(const std::string& name) const;
  std::vector<std::string> Values(const std::string& name) const;

 private:
  std::vector<std::string> positional_;
  std::multimap<std::string, std::string> values_;
  std::set<std::string> flags_;
};

// A whole number from text, or a usage error naming the option.
int ParseInt(const std::string& text, const std::string& what);

}  // namespace chengheng::cli
