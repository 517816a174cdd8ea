#pragma once

#include <string>
#include <string_view>

#include "data/workbook.h"

namespace chengheng {

// Whether bytes start as an OLE2 compound file (an .xls workbook, or an
// encrypted .xlsx package).
bool IsCompoundFile(std::string_view bytes);

// Loads the chosen sheet of an .xls workbook held in a compound file. False
// with the message of a damaged or encrypted workbook, or of a missing
// sheet.
bool LoadXls(std::string_view bytes, std::string_view choice, SheetTable& table, std::string& error);

}  // namespace chengheng
