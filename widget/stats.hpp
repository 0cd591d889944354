#pragma once
// One reading of the machine, as the widget shows it. Nothing here is rounded or clamped: that
// happens only where a figure is drawn.
#include <optional>
#include <string>

namespace zelvo::widget {

struct Stats {
  double cpu = 0;        // percent of all processors together over the measuring second
  double memUsed = 0;    // bytes
  double memTotal = 0;   // bytes
  double rx = 0;         // bytes received during the measuring second
  double tx = 0;         // bytes sent during the measuring second
  std::string diskName;  // the volume mounted at "/"
  double diskUsed = 0;   // bytes: capacity minus what is available
  double diskTotal = 0;  // bytes
  std::optional<double> battery;  // percent; none when no power source reports usable capacities
  bool charging = false;          // false whenever battery is none

  // The fixed reading of the gallery and the placeholder; never measured.
  static const Stats sample;
};

}  // namespace zelvo::widget
