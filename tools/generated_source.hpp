#pragma once
// What the build-time tools share: byte arrays written as C++ and files replaced whole, so a
// failed run never leaves half a file for the next build to take as done.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace zelvo::tools {

// `const std::uint8_t name[] = {...};`, twenty bytes a line.
inline std::string c_array(std::string_view name, std::span<const std::uint8_t> bytes) {
  std::string src = "const std::uint8_t " + std::string(name) + "[] = {";
  for (std::size_t b = 0; b < bytes.size(); ++b) {
    if (b % 20 == 0) src += "\n   ";
    src += " " + std::to_string(bytes[b]) + ",";
  }
  return src + "\n};\n";
}

// Written beside the target, then renamed over it.
inline bool write_whole_file(const std::filesystem::path& out, std::string_view contents) {
  std::filesystem::path tmp = out;
  tmp += ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!o) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, out, ec);
  return !ec;
}

}  // namespace zelvo::tools
