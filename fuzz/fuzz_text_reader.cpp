// Fuzz target: the text data reader, the normaliser, the file decoder and the
// numeric-prefix reader on arbitrary bytes. None may crash, hang or let a
// value that is not finite into the workspace.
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
  for (bool labels_always : {true, false}) {
    chengheng::ResetWorkspace(ws);
    chengheng::ReadDataText(text, labels_always, ",", ws);
    CheckWorkspace(ws);
    chengheng::WriteDataText(ws, labels_always, ",");
  }
  return 0;
}
