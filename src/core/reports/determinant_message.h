#pragma once

#include <string>

#include "data/workspace.h"

namespace chengheng {

// The determinant buttons of the main window, orders 2..9.

// The message head for order n: "左上角的 [二阶行列式] 的值 ==  " ... "[九阶行列式]",
// ending in two blanks. Empty for n outside 2..9.
std::string DeterminantMessagePrefix(int n);

// det of ValueMatrix rows 1..n x columns 1..n: Determinant2..Determinant6
// for n = 2..6, Determinant(n, ...) otherwise. NumericErrorValue on a fault.
double WorkspaceDeterminant(const Workspace& ws, int n);

// The message: the head for n followed directly by the value's general
// conversion, surrounding blanks removed. A failed determinant shows
// 1.79769313486231E+308.
std::string DeterminantMessage(int n, double value);

// The message of the button for order n: WorkspaceDeterminant checked
// against the exact determinant (CheckDeterminant); a mended value (also
// one the expansion could not reach for overflow) is followed by CR LF and
// the recomputation notice. *fault, when given, tells whether the figure
// shown is the fault value (the exact determinant lies beyond the double
// range).
std::string DeterminantMessage(const Workspace& ws, int n, bool* fault = nullptr);

}  // namespace chengheng
