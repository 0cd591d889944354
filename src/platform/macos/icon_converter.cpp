/*
 * Names sips as the macOS program that converts icons.
 */
#include "platform/icon_converter.hpp"

namespace zelvo {

std::string icon_converter_program() { return "sips"; }

}  // namespace zelvo
