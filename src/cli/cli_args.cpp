/*
 * Collects what the command-line parser matched into three stores (positional words, flags and
 * options with values) and answers lookups on them; ParseInt turns a value into a number or a
 * usage error. Every option is filed under its first name, so a lookup must use that name, and a
 * repeated option keeps each value in the multimap in the order given.
 */
#include "cli_args.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <iterator>

namespace chengheng::cli {
namespace {

// The option's first name; an option kept out of the help lists has none
// there, and goes by its long name.
std::string OptionName(const CLI::Option* option) {
  std::string name = option->get_name();
  if (name.empty() && !option->get_lnames().empty()) name = "--" + option->get_lnames().front();
  return name;
}

}  // namespace

Args::Args(const CLI::App& parsed) {
  for (const CLI::Option* option : parsed.get_options()) {
    if (option->count() == 0) continue;
    if (option->get_positional()) {
      positional_.insert(positional_.end(), option->results().begin(), option->results().end());
    } else if (option->get_expected_max() == 0) {
      if (option->as<bool>()) flags_.insert(OptionName(option));  // --swap=false clears
    } else {
      for (const std::string& value : option->results()) values_.emplace(OptionName(option), value);
    }
  }
}

std::optional<std::string> Args::Value(const std::string& name) const {
  auto range = values_.equal_range(name);
  if (range.first == range.second) return std::nullopt;
  // Equal keys stay in insertion order in the multimap, so the element before the range's end is
  // the last value given: --y 2 --y 3 yields "3".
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
  // Trailing text such as "3x" leaves ptr short of the end, and a number beyond int's range sets
  // ec; both are usage errors.
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
    throw CliError(kUsageStatus, what + " must be a whole number, not \"" + text + "\"");
  }
  return v;
}

}  // namespace chengheng::cli
