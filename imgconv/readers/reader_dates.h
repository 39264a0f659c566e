// The vendor readers' kit: dates and times of binary headers printed for
// the header listings, in local time as "%d %b %Y  %H:%M:%S". Any thread.
#pragma once

#include <cstdint>
#include <string>

// The instant `seconds` after 1970-01-01 00:00; empty for 0 or an instant
// the calendar cannot show.
[[nodiscard]] std::string Reader_Clock_Text(int64_t seconds);

// A local calendar time from its fields; a year below 1,000 counts from
// 1900. Minutes and seconds are taken through fractional hours and rounded
// to the nearest second. Empty when day, month and year are all 0 or the
// time cannot be represented.
[[nodiscard]] std::string Reader_Clock_Text(int year, int month, int day, int hour, int minute, int second);
