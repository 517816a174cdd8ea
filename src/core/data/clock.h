#pragma once

#include "numeric/number_text.h"

namespace chengheng {

// Today's date on the local calendar.
CivilDate Today();

// The current date and time as a count of days with a fraction, read to the
// whole second; differences of two readings times 100000 are the elapsed
// figures the program shows.
double NowInDays();

}  // namespace chengheng
