/*
 * Fixed figures for the gallery and the placeholder: 23 percent processor, 82 percent battery, not
 * charging.
 */
#include "stats.hpp"

namespace zelvo::widget {

const Stats Stats::sample{
    .cpu = 23,
    .memUsed = 11'200'000'000.0,
    .memTotal = 17'179'869'184.0,
    .rx = 4'100'000,
    .tx = 220'000,
    .diskName = "Macintosh HD",
    .diskUsed = 330'000'000'000.0,
    .diskTotal = 460'000'000'000.0,
    .battery = 82,
    .charging = false,
};

}  // namespace zelvo::widget
