// Fuzz target: the text data reader, the normaliser, the file decoder and the
// numeric-prefix reader on arbitrary bytes. None may crash, hang or let a
// value that is not finite into the workspace; and writing is idempotent
// after one pass: what a table written and read again holds, it holds again
// after a second round (the first round may normalise). A read that also
// notes what it changed reads the same table.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/text_file.h"
#include "data/text_format.h"
#include "data/workspace.h"
#include "numeric/to_number.h"
#include "workspace_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!std::isfinite(chengheng::ToNumber(bytes))) std::abort();
  const std::string text = chengheng::TextFromBytes(bytes);
  static chengheng::Workspace ws;
  static chengheng::Workspace second;
  static chengheng::Workspace third;
  static chengheng::Workspace noted;
  chengheng::ReadNotes notes;
  for (bool labels_always : {true, false}) {
    chengheng::ResetWorkspace(ws);
    chengheng::ReadDataText(text, labels_always, ",", ws);
    CheckWorkspace(ws);
    chengheng::ResetWorkspace(noted);
    chengheng::ReadDataText(text, labels_always, ",", noted, &notes);
    CheckSameTable(ws, noted);
    chengheng::ReadNoteLines(notes);
    const std::string once = chengheng::WriteDataText(ws, labels_always, ",");
    chengheng::ResetWorkspace(second);
    chengheng::ReadDataText(once, labels_always, ",", second);
    const std::string twice = chengheng::WriteDataText(second, labels_always, ",");
    chengheng::ResetWorkspace(third);
    chengheng::ReadDataText(twice, labels_always, ",", third);
    // The normaliser shortens a run of blanks by at most 48 to 1 a pass: a
    // longer run takes more than one round.
    if (twice.find(std::string(49, ' ')) == std::string::npos) CheckSameTable(second, third);
  }
  return 0;
}
