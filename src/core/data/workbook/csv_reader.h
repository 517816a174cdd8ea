#pragma once

#include <string>
#include <string_view>

#include "data/workbook.h"

namespace chengheng {

// Loads a CSV (delimiter ',') or TSV ('\t') file as one sheet without a
// name: decoded as the text reader decodes (GBK or UTF-8), split at the
// delimiter outside double quotes, "" inside quotes being one quote. False
// with kCsvQuotesUnbalanced when a quote is never closed.
bool LoadCsv(std::string_view bytes, char delimiter, SheetTable& table, std::string& error);

}  // namespace chengheng
