/*
 * Turns the command line into one run of a subcommand and an exit status. RunCommandLine rewrites
 * a leading help, builds a CLI11 app from CommandTable, and rejects an unknown first word before
 * CLI11 parses anything. AddCommand and AddOption give each command its own options, then the
 * common options, then the hidden file options. HelpFormatter lays out every help page from a
 * spec's synopsis and description. Parse errors are reworded by ParseErrorMessage and reported by
 * UsageError; a CliError thrown while the command runs keeps its status, and any other exception
 * becomes status 1.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli_args.h"
#include "cli_common.h"
#include "commands.h"
#include "version.h"

namespace chengheng::cli {
namespace {

// The program name in every message, in every usage line and in the version text.
const char* const kProgram = "chengheng-cli";

// Each entry becomes one usage line, both in the program's help and in usage errors raised before
// a command is known; see UsageLines.
const std::vector<std::string> kMainSynopsis = {"COMMAND [arguments] [options]", "COMMAND --help", "--version"};

const char* const kMainDescription =
    "Runs the program's analyses in batch and prints the same report texts as its windows\n"
    "(UTF-8, LF line ends).";

// Printed after the command list of the program's help. The file options it describes are hidden
// in each command's own help.
const char* const kMainFooter =
    "Run 'chengheng-cli COMMAND --help' for the arguments and options of a command. Every\n"
    "command also takes the common options --k PERCENT, --date YYYY-MM-DD, --no-label-rule\n"
    "and --crlf, and -h or --help anywhere. FILE is a data file in the program's text format\n"
    "(GBK/GB18030 or UTF-8); - reads standard input, and so is a pipe read (a FIFO, <(...)).\n"
    "A file named .csv, .tsv, .xlsx, .ods or .xls is read as a table of cells, as the window's\n"
    "grid reads it. Results go to standard output, messages to standard error.\n"
    "\n"
    "Reading FILE (every command that reads a table; solve reads its own lines):\n"
    "  --format text|csv|tsv|xlsx|ods|xls\n"
    "                 read FILE as this format, whatever its name\n"
    "  --sheet NAME|N the workbook's sheet, by name or number from 1 (default the first)\n"
    "  --strict       a read that changed anything (a text read as a number, values or rows\n"
    "                 left out, a sheet cut to 1000 rows and 24 columns) is a data error;\n"
    "                 without it such reads are warnings on standard error\n"
    "\n"
    "Exit status:\n"
    "  0  success\n"
    "  1  data error: a file that cannot be read, data the analysis cannot use, an analysis\n"
    "     that fails (solve: no unique solution)\n"
    "  2  usage error: an unknown command or option, a missing or malformed argument";

// The footer of each command's help page, set by AddCommand.
const char* const kCommandFooter = "Exit status: 0 success, 1 data error, 2 usage error.";

// Added to every command after its own options, under the heading Common options.
// ParseCommonOptions reads them once parsing is done.
const OptionSpec kCommonOptions[] = {
    {"--k", "PERCENT", "error baseline of T, in percent (default 15)"},
    {"--date", "YYYY-MM-DD", "the date the reports print (default today)"},
    {"--no-label-rule", "",
     "a line has a label only when it starts with a character outside\n"
     "0123456789.+- (without it the first field of every line is its label)"},
    {"--crlf", "", "CR LF line ends in the output"},
};

// The options of reading FILE, listed in the program's help (they are not
// repeated in each command's list of common options).
const OptionSpec kFileOptions[] = {
    {"--format", "text|csv|tsv|xlsx|ods|xls", "read FILE as this format, whatever its name"},
    {"--sheet", "NAME|N", "the workbook's sheet, by name or number from 1"},
    {"--strict", "", "a read that changed anything is a data error"},
};

// The first line gets the prefix Usage: and each later line gets or:, and every line names the
// program. kMainSynopsis gives three lines; an empty synopsis gives an empty string.
std::string UsageLines(const std::vector<std::string>& synopsis) {
  std::string out;
  for (std::size_t i = 0; i < synopsis.size(); ++i) {
    out += (i == 0 ? "Usage: " : "  or:  ") + std::string(kProgram) + " " + synopsis[i] + "\n";
  }
  return out;
}

// Help in the order a reader needs it: the usage lines, what the command
// does, its arguments and options, then the notes of the footer.
class HelpFormatter : public CLI::Formatter {
 public:
  // Each command gets its own formatter, so its help shows its own synopsis and description. The
  // program's help uses kMainSynopsis and kMainDescription.
  HelpFormatter(std::vector<std::string> synopsis, std::string description)
      : synopsis_(std::move(synopsis)), description_(std::move(description)) {
    // Renames CLI11's heading for positionals and widens the name column, so option names and
    // value texts line up.
    label("Positionals", "Arguments");
    column_width(28);
  }

  // Ignores the app and the name that CLI11 passes: the usage is always the synopsis lines given
  // at construction.
  std::string make_usage(const CLI::App*, std::string) const override { return UsageLines(synopsis_); }

  // Joins the parts in a fixed order. Empty parts leave runs of line ends behind. Each pass of the
  // loop removes one line end from the first run of three, so any run of three or more becomes
  // exactly two, which is one blank line.
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    std::string help = make_usage(app, name) + "\n" + description_ + "\n" + make_positionals(app) +
                       make_groups(app, mode) + make_subcommands(app, mode) + "\n" + make_footer(app);
    // One blank line between the lists.
    for (std::size_t at; (at = help.find("\n\n\n")) != std::string::npos;) help.erase(at, 1);
    return help;
  }

 private:
  std::vector<std::string> synopsis_;
  std::string description_;
};

// A spec with no value text becomes a flag. Any other spec becomes an option that shows its value
// text in help.
void AddOption(CLI::App& command, const OptionSpec& spec, const std::string& group) {
  CLI::Option* option = spec.value.empty() ? command.add_flag(spec.name, spec.help)
                                           : command.add_option(spec.name, spec.help)->option_text(spec.value);
  // A repeatable spec keeps every occurrence, as multi's --transform needs. Any other keeps only
  // the last, so --decimals 3 --decimals 5 gives 5 without an error.
  option->multi_option_policy(spec.repeatable ? CLI::MultiOptionPolicy::TakeAll : CLI::MultiOptionPolicy::TakeLast);
  option->group(group);
}

// Group Commands lists the command in the program's help. The file options get an empty group,
// which CLI11 leaves out of the help, because the program's footer lists them once.
void AddCommand(CLI::App& app, const CommandSpec& spec) {
  CLI::App* command = app.add_subcommand(spec.name, spec.summary);
  command->group("Commands");
  command->formatter(std::make_shared<HelpFormatter>(spec.synopsis, spec.description));
  command->set_help_flag("-h,--help", "print this help and exit");
  command->footer(kCommandFooter);
  // Names without a leading dash are positionals, taken in the order listed.
  for (const auto& [name, help] : spec.positionals) command->add_option(name, help);
  for (const OptionSpec& option : spec.options) AddOption(*command, option, "Options");
  for (const OptionSpec& option : kCommonOptions) AddOption(*command, option, "Common options");
  for (const OptionSpec& option : kFileOptions) AddOption(*command, option, "");
}

// A usage error: the message, the usage lines of the command (or of the
// program) and where to read more.
int UsageError(const std::string& message, const CommandSpec* command) {
  std::cerr << kProgram << ": " << message << "\n";
  // With no command known, for example after a parse error before any command was reached, the
  // program's usage lines and its help hint are printed instead.
  if (command) {
    std::cerr << UsageLines(command->synopsis) << "Run '" << kProgram << " " << command->name
              << " --help' for its arguments and options.\n";
  } else {
    std::cerr << UsageLines(kMainSynopsis) << "Run '" << kProgram << " --help' for the list of commands.\n";
  }
  return kUsageStatus;
}

// A word of the command line that is not an argument of the command.
std::string NotExpected(const std::string& word) {
  // A word longer than one character that starts with a dash counts as an option, and its name is
  // cut at the first '=': --foo=3 reads as unknown option --foo. A lone - falls through to
  // unexpected argument.
  if (word.size() > 1 && word[0] == '-') return "unknown option " + word.substr(0, word.find('='));
  return "unexpected argument " + word;
}

// The parser's message in the words of the program's own messages: the
// first word the command does not take, an option without its value, and
// otherwise the parser's text starting in lower case.
std::string ParseErrorMessage(const CLI::ParseError& e, const CLI::App& app) {
  const std::string text = e.what();
  // Names the first leftover word of the command that was parsed, or of the program when no
  // command was parsed.
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
    const CLI::App* parsed = app.get_subcommands().empty() ? &app : app.get_subcommands().front();
    const std::vector<std::string> words = parsed->remaining();
    if (!words.empty()) return NotExpected(words.front());
  }
  // A mismatch whose text ends in missing is an option given without its value. The option's name
  // is the text before the first colon.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr && text.ends_with(" missing")) {
    if (const auto colon = text.find(':'); colon != std::string::npos) {
      return "option " + text.substr(0, colon) + " needs a value";
    }
  }
  std::string message = text;
  if (!message.empty() && message[0] >= 'A' && message[0] <= 'Z') {
    message[0] = static_cast<char>(message[0] - 'A' + 'a');
  }
  return message;
}

}  // namespace

int RunCommandLine(int argc, char* argv[]) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // "help" and "help COMMAND" are read as --help and COMMAND --help.
  if (!args.empty() && args[0] == "help") {
    // help fit becomes fit --help, and help alone becomes --help.
    args.erase(args.begin());
    args.push_back("--help");
  }

  // Kept for the whole run: the chosen lambda returns pointers into it.
  const std::vector<CommandSpec> table = CommandTable();
  CLI::App app(kMainDescription, kProgram);
  app.formatter(std::make_shared<HelpFormatter>(kMainSynopsis, kMainDescription));
  app.set_help_flag("-h,--help", "print this help and exit");
  app.set_version_flag("--version", std::string(kProgram) + " " + CHENGHENG_VERSION,
                       "print the program version and exit");
  // Parsing fails unless a command is named.
  app.require_subcommand(1);
  app.footer(kMainFooter);
  for (const CommandSpec& spec : table) AddCommand(app, spec);

  // No arguments at all prints the full help to standard error and counts as a usage error.
  if (args.empty()) {
    std::cerr << app.help();
    return kUsageStatus;
  }
  // Before a command only help and the version are taken.
  if (args[0] != "-h" && args[0] != "--help" && args[0] != "--version" &&
      std::none_of(table.begin(), table.end(), [&](const CommandSpec& spec) { return spec.name == args[0]; })) {
    // A first word that is not help, the version or a command name is reported at once. It is an
    // unknown option when it starts with a dash (--crlf stats f gives unknown option --crlf) and
    // an unknown command otherwise.
    return UsageError(args[0].starts_with("-") ? NotExpected(args[0]) : "unknown command " + args[0], nullptr);
  }

  // Looks up the spec of the command CLI11 parsed, and gives null when none was parsed. It is also
  // used after a parse error, where null makes UsageError print the program's usage.
  auto chosen = [&]() -> const CommandSpec* {
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    if (parsed.empty()) return nullptr;
    const auto it = std::find_if(table.begin(), table.end(),
                                 [&](const CommandSpec& spec) { return spec.name == parsed.front()->get_name(); });
    return it == table.end() ? nullptr : &*it;
  };

  std::reverse(args.begin(), args.end());  // CLI11 takes the arguments last first
  std::optional<Args> parsed;
  try {
    app.parse(args);
    parsed.emplace(*app.get_subcommands().front());  // reads flag values such as --swap=false
  } catch (const CLI::Success& e) {  // --help, --version
    // CLI11 prints the help or version text and turns the success into its exit code.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return UsageError(ParseErrorMessage(e, app), chosen());
  }

  // Reached only after a successful parse, and every subcommand was built from table, so a
  // matching spec exists here.
  const CommandSpec* command = chosen();
  try {
    // ParseCommonOptions runs inside the try, so a bad --k or --date is reported like the
    // command's own errors.
    return command->run(*parsed, ParseCommonOptions(*parsed));
  } catch (const CliError& e) {
    // A usage failure found by the command repeats the command's usage lines. Any other CliError
    // prints only its message and returns its own status.
    if (e.status == kUsageStatus) return UsageError(e.what(), command);
    std::cerr << kProgram << ": " << e.what() << "\n";
    return e.status;
  } catch (const std::exception& e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
    // Any other exception thrown from the analyses is a data error.
    return kDataStatus;
  }
}

}  // namespace chengheng::cli
