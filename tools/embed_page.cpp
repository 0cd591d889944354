// Build-time tool: compresses every file of the page's build output with Brotli and writes them,
// keyed by their path with a leading "/", as a C++ source for the program.
#include <brotli/encode.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "generated_source.hpp"

namespace fs = std::filesystem;

namespace {

// None when the file cannot be read whole: an empty file in the program would hide the fault.
std::optional<std::string> read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return data;
}

// Octal escapes always take three digits, so no following character can extend them.
std::string c_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    // Every other byte becomes an escape, including a quote, a backslash, a space or any byte
    // above 127; for example a space (32) is written \040.
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      // Any unsigned char fits in three octal digits (255 is \377), so the 8-byte buffer holds the
      // backslash, the digits and the terminator.
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PAGE_BUILD_FOLDER OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  fs::path root = argv[1];
  std::vector<std::string> keys;
  std::error_code ec;
  // Errors end the walk through ec rather than by throwing, so the loop stops either on an error
  // or at the end iterator, and the check after it tells the two apart.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Only regular files are kept, as their path from the root with forward slashes and a leading
    // slash, so root/assets/app.js becomes /assets/app.js.
    if (it->is_regular_file()) keys.push_back("/" + fs::relative(it->path(), root).generic_string());
  }
  if (ec) {
    std::fprintf(stderr, "embed_page: cannot read %s: %s\n", root.c_str(), ec.message().c_str());
    return 1;
  }
  // Sorting makes the output independent of the walk's order and lets binary_search look for
  // /index.html; position i in this order also names the array file<i>.
  std::sort(keys.begin(), keys.end());
  if (!std::binary_search(keys.begin(), keys.end(), std::string("/index.html"))) {
    std::fprintf(stderr, "embed_page: %s has no index.html; was the page built?\n", root.c_str());
    return 1;
  }

  std::string src =
      "// Generated at build time from the page's build output; every file Brotli-compressed.\n"
      "#include \"shell/page_files.hpp\"\n\nnamespace zelvo {\nnamespace {\n\n";
  std::size_t plain_total = 0, packed_total = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // substr(1) drops the leading slash, because joining root with an absolute path would replace
    // root.
    auto read = read_all(root / keys[i].substr(1));
    if (!read) {
      std::fprintf(stderr, "embed_page: cannot read %s: %s\n", (root / keys[i].substr(1)).c_str(), std::strerror(errno));
      return 1;
    }
    std::string plain = std::move(*read);
    // The buffer is sized from the encoder's bound for this input; size goes in as the room and
    // comes back as the number of bytes written.
    std::vector<std::uint8_t> packed(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
    std::size_t size = packed.size();
    // Quality 11 is Brotli's highest setting, traded for a longer build.
    if (!BrotliEncoderCompress(11, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                               reinterpret_cast<const std::uint8_t*>(plain.data()), &size, packed.data())) {
      std::fprintf(stderr, "embed_page: cannot compress %s\n", keys[i].c_str());
      return 1;
    }
    plain_total += plain.size();
    packed_total += size;
    src += "// " + c_string(keys[i]) + ": " + std::to_string(plain.size()) + " bytes\n";
    // Each file's compressed bytes become the array file<i>, which the table below names together
    // with its sizeof.
    src += zelvo::tools::c_array("file" + std::to_string(i), std::span(packed.data(), size)) + "\n";
  }
  src += "const PageFile files[] = {\n";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::string name = "file" + std::to_string(i);
    // Each table entry pairs the escaped key with its array and length, in the sorted order of the
    // keys.
    src += "    {" + c_string(keys[i]) + ", {" + name + ", sizeof " + name + "}},\n";
  }
  src += "};\n\n}  // namespace\n\nstd::span<const PageFile> embedded_page_files() { return files; }\n\n}  // namespace zelvo\n";

  if (!zelvo::tools::write_whole_file(argv[2], src)) {
    std::fprintf(stderr, "embed_page: cannot write %s\n", argv[2]);
    return 1;
  }
  // Totals of the bytes before and after compression, summed over every file.
  std::printf("embed_page: %zu files, %zu bytes compressed to %zu\n", keys.size(), plain_total, packed_total);
  return 0;
}
