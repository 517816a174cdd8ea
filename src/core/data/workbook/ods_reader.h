#pragma once

#include <string>
#include <string_view>

#include "data/workbook.h"
#include "data/workbook/zip_container.h"

namespace chengheng {

// Whether an opened ZIP holds an OpenDocument spreadsheet (its content.xml).
bool IsOdsPackage(const ZipContainer& zip);

// Loads the chosen sheet of an .ods workbook from its content.xml: typed
// values (numbers correctly rounded, dates and times as serial day numbers,
// booleans by the common cell rules), text paragraphs, repeated rows and
// columns, covered cells keeping their places, spanned ranges filled with
// their first cell's value. False with the message of a damaged or oversized
// workbook, or of a missing sheet.
bool LoadOds(ZipContainer& zip, std::string_view choice, SheetTable& table, std::string& error);

}  // namespace chengheng
