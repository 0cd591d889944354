/*
 * Builds the ioreg arguments that list the battery entries as XML.
 */
#include "platform/macos/battery_command.hpp"

namespace zelvo {

std::vector<std::string> ioreg_battery_argv() { return {"ioreg", "-rc", "AppleSmartBattery", "-a"}; }

}  // namespace zelvo
