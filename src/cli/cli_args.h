#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace chengheng::cli {

// A failure the command line reports on standard error with an exit status.
struct CliError : std::runtime_error {
  CliError(int status, const std::string& message) : std::runtime_error(message), status(status) {}
  int status;
};

// Exit statuses: 0 success, 1 a data error (a file that cannot be read, data
// the analysis cannot use, an analysis that fails), 2 a usage error.
inline constexpr int kDataStatus = 1;
inline constexpr int kUsageStatus = 2;

// The arguments of one subcommand after the command-line parser has matched
// them: positional words in the order of their declaration, options with a
// value (repeatable ones keep every value in order) and flags, each option
// under its first name ("--y", "-o").
class Args {
 public:
  explicit Args(const CLI::App& parsed);

  const std::vector<std::string>& Positional() const { return positional_; }
  bool Flag(const std::string& name) const { return flags_.count(name) > 0; }
  // The last value given for the option.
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
