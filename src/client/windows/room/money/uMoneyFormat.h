// Number and date texts of the money windows and panels. None of them
// depends on the locale: amounts are written with a '.' and no thousands
// separators, short dates as year-month-day without leading zeros.
//
// Rounding of the fixed formats ("%.0f", "%.1f"): halves go to the even
// neighbour (0.5 -> 0, 1.5 -> 2, 2.5 -> 2), as the C library prints exact
// binary halves and as the project rounds everywhere.
#pragma once

#include <optional>
#include <string>

#include "types.h"

namespace moneyfmt {

// v with Digits decimals ("%.0f" is Digits 0); empty for a value that is
// not finite.
UnicodeString Fixed(double v, int Digits);
// The general float-to-text conversion: the shortest text that reads back
// as v, plain notation up to 15 digits, no separators.
UnicodeString General(double v);
// A typed amount: a plain decimal number (sign, digits, one '.', an
// exponent) that is finite; "nan", "inf", "1e999", empty or any other text
// give nothing.
std::optional<double> ParseAmount(const UnicodeString& Text);
// An OLE date that is finite and between the years 100 and 9999.
bool OnCalendar(double Date);
// "yyyy-M-d" of an OLE date; empty when it is not on the calendar.
UnicodeString ShortDate(double Date);
// "(yyyy-mm-dd)" of the day before Today; empty when not on the calendar.
UnicodeString DayBefore(double Today);
// "hh:mm" of an OLE date; empty when it is not on the calendar.
UnicodeString HourMinute(double Date);

}  // namespace moneyfmt
