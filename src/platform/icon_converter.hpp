#pragma once
// The program that turns an icon file into a PNG, called with the argument list of the system's
// image tool ("-s format png -Z 128 IN --out OUT"). macOS has sips; Linux has ours,
// corvel-icon-convert, beside the application in the build tree and in the prefix's libexec folder
// when installed.
#include <string>

namespace zelvo {

// Any thread; does not block: worked out once, from the executable's place and two access checks.
std::string icon_converter_program();

}  // namespace zelvo
