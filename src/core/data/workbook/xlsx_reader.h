#pragma once

#include <string>
#include <string_view>

#include "data/workbook.h"
#include "data/workbook/zip_container.h"

namespace chengheng {

// Whether an opened ZIP holds an Office Open XML workbook: a package whose
// relationships name a main document, or an xl/workbook.xml part.
bool IsXlsxPackage(ZipContainer& zip);

// Loads the chosen sheet of an .xlsx workbook: the workbook's sheets and
// relationships (targets absolute or relative to their part), shared strings
// (rich text runs joined, phonetic runs left out) and inline strings, the
// sheet's cells by their references (a cell or row without one follows the
// one before), formulas as their cached results, booleans and error values
// by the common cell rules, ISO dates as serial day numbers, merged ranges.
// Numbers are converted correctly rounded. False with the message of a
// damaged or oversized workbook, or of a missing sheet.
bool LoadXlsx(ZipContainer& zip, std::string_view choice, SheetTable& table, std::string& error);

}  // namespace chengheng
