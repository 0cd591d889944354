#pragma once
// The widget's texts of byte counts, rates and percentages, and the shares its gauges show.
#include <string>

#include "stats.hpp"

namespace zelvo::widget {

// A byte count in the memory count style (multiples of 1,024); the rules are in formats.cpp.
std::string byte_text(double bytes);
// Bytes per second: the byte text followed by "/s".
std::string rate(double bytes_per_second);
// Rounded to the nearest integer, halves away from zero; not a number counts as 0.
std::string percent_text(double percent);

// Percent shares; 0 when the total is not above 0.
double memory_share(const Stats& s);
double disk_share(const Stats& s);
// What a gauge may draw of a share: within [0, 1], and 0 for not a number.
double drawn_fraction(double percent);

}  // namespace zelvo::widget
