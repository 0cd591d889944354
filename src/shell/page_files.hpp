#pragma once
// The page's files, compiled into the program Brotli-compressed, and how one request is answered.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zelvo {

// The program's own scheme, from which the embedded page is served.
inline constexpr std::string_view kEmbeddedPageOrigin = "zelvo://localhost";

struct PageFile {
  std::string_view key;  // path inside the page's build output, with a leading "/"
  std::span<const std::uint8_t> brotli;
};

// Generated at build time from the page's build output.
std::span<const PageFile> embedded_page_files();

class PageTable {
 public:
  explicit PageTable(std::span<const PageFile> files);
  std::optional<std::span<const std::uint8_t>> find(std::string_view key) const;
  std::size_t size() const { return files_.size(); }

 private:
  std::unordered_map<std::string_view, std::span<const std::uint8_t>> files_;
};

struct PageResponse {
  int status = 200;
  std::string content_type;
  std::string body;
};

// The file path a request URL names: query and fragment cut, origin removed, one trailing "/"
// removed, percent escapes decoded (invalid UTF-8 replaced), no leading "/"; "index.html" for
// the origin's root.
std::string request_path(std::string_view url);

// The whole of a Brotli stream, or none when the bytes do not decode.
std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> compressed);

// A signature in the first bytes (images, audio, video, archives, fonts, HTML, XML), else none.
std::optional<std::string_view> sniff_content_type(std::string_view bytes);

// What the page's file at `path` is served as.
std::string content_type_for(std::string_view path, std::string_view bytes);

// Answers one request of the page's origin; pure, so it runs on any thread.
PageResponse serve_page(const PageTable& table, std::string_view url);

// The answer for a file that cannot be served.
PageResponse asset_not_found(std::string_view path);

// The headers an answer is sent with, the page's content-security policy among them.
std::vector<std::pair<std::string_view, std::string>> response_headers(const PageResponse& response);

}  // namespace zelvo
