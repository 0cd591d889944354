/*
 * Serves the page that is compiled into the program as Brotli blobs. A PageTable maps each file's
 * key to its compressed bytes. serve_page turns a request URL into a file path with request_path,
 * tries a few keys in the table, and decompresses the first blob that decodes. It picks a content
 * type by sniffing the bytes first and falling back to the file extension. response_headers
 * supplies the headers each answer goes out with. Apart from the table, which is only read, no
 * state is shared, so every function here can run on any thread.
 */
#include "shell/page_files.hpp"

#include <brotli/decode.h>

#include <array>
#include <memory>

#include "base/hex.hpp"
#include "base/text.hpp"
#include "shell/page_policy.hpp"

namespace zelvo {
namespace {

// False, never out of range, when `bytes` is too short to hold `sig` at `at`, so callers need no
// length check of their own.
bool starts_with_at(std::string_view bytes, std::size_t at, std::string_view sig) {
  return bytes.size() >= at + sig.size() && bytes.substr(at, sig.size()) == sig;
}

using namespace std::string_view_literals;

// One table entry: the bytes expected at `offset` in a file, and the content type they stand for.
struct Signature {
  std::size_t offset;
  std::string_view bytes;
  std::string_view type;
};

// Fixed signatures at fixed offsets; the RIFF and ISO media families are told apart below.
constexpr std::array kSignatures = {
    Signature{0, "\x89PNG\r\n\x1a\n"sv, "image/png"},
    Signature{0, "\xff\xd8\xff"sv, "image/jpeg"},
    Signature{0, "GIF87a"sv, "image/gif"},
    Signature{0, "GIF89a"sv, "image/gif"},
    Signature{0, "II*\0"sv, "image/tiff"},
    Signature{0, "MM\0*"sv, "image/tiff"},
    Signature{0, "\0\0\1\0"sv, "image/vnd.microsoft.icon"},
    Signature{0, "BM"sv, "image/bmp"},
    Signature{0, "ID3"sv, "audio/mpeg"},
    Signature{0, "\xff\xfb"sv, "audio/mpeg"},
    Signature{0, "OggS"sv, "audio/ogg"},
    Signature{0, "fLaC"sv, "audio/x-flac"},
    Signature{0, "\x1a\x45\xdf\xa3"sv, "video/webm"},
    Signature{0, "PK\x03\x04"sv, "application/zip"},
    Signature{0, "\x1f\x8b"sv, "application/gzip"},
    Signature{0, "%PDF"sv, "application/pdf"},
    Signature{0, "\0asm"sv, "application/wasm"},
    Signature{0, "wOFF"sv, "application/font-woff"},
    Signature{0, "wOF2"sv, "application/font-woff"},
    Signature{0, "\0\1\0\0\0"sv, "application/font-sfnt"},
    Signature{0, "OTTO"sv, "application/font-sfnt"},
};

// Whitespace at the start is skipped, and then one of the tags must follow, compared with
// equal_ignoring_ascii_case, and be followed by a space or '>'. So "  <DIV>" matches, while
// "<BODY>" does not match "<B" (an 'O' follows) but matches "<BODY" later. A comment opener needs
// nothing after it.
bool is_html(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' ||
                              bytes[i] == '\r' || bytes[i] == '\f')) {
    ++i;
  }
  static constexpr std::string_view kTags[] = {
      "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT",
      "<TABLE",         "<A",    "<STYLE", "<TITLE", "<B",      "<BODY", "<BR", "<P"};
  for (std::string_view tag : kTags) {
    // Each tag needs one byte more for the character after it, and skipping here keeps bytes[i +
    // tag.size()] in range; "<a" alone at the end of the input is not HTML.
    if (bytes.size() < i + tag.size() + 1) continue;
    const bool same = equal_ignoring_ascii_case(bytes.substr(i, tag.size()), tag);
    char after = bytes[i + tag.size()];
    if (same && (after == ' ' || after == '>')) return true;
  }
  return starts_with_at(bytes, i, "<!--");
}

// Escapes are decoded with the "%" prefix, e.g. "a%20b" gives "a b".
std::string percent_decode(std::string_view s) { return decode_hex_escapes(s, "%"); }

}  // namespace

// emplace leaves an existing entry alone, so of two files with the same key the first one wins.
// The keys are views into the PageFile data, which must outlive the table.
PageTable::PageTable(std::span<const PageFile> files) {
  for (const auto& f : files) files_.emplace(f.key, f.brotli);
}

// The span points at the stored compressed bytes; nothing is decompressed here.
std::optional<std::span<const std::uint8_t>> PageTable::find(std::string_view key) const {
  auto it = files_.find(key);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

std::string request_path(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  std::string_view path;
  // A URL on any other origin leaves `path` empty and is answered as "index.html".
  if (url.starts_with(kEmbeddedPageOrigin)) {
    path = url.substr(kEmbeddedPageOrigin.size());
    // "zelvo://localhostile/…" is another host, not a path of ours.
    if (!path.empty() && path.front() != '/') path = {};
  }
  // Only one slash is removed: "a//" becomes "a/".
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = lossy_utf8(percent_decode(path));
  if (decoded.empty()) return "index.html";
  // Only one leading slash is dropped, so "//x" gives "/x".
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

// The whole input is handed over at once, and output is drained through a 64 KiB buffer as many
// times as the decoder asks, growing `out` each round.
std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::string out;
  const std::uint8_t* next_in = compressed.data();
  std::size_t avail_in = compressed.size();
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    std::uint8_t* next_out = chunk;
    std::size_t avail_out = sizeof chunk;
    BrotliDecoderResult r =
        BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // Whatever the decoder produced this round is kept before the result is looked at; on failure
    // it is thrown away with `out`.
    out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - avail_out);
    if (r == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes after the end of the stream mean the blob is not what the build wrote.
      if (avail_in != 0) return std::nullopt;
      return out;
    }
    // The decoder state remembers its input position, so the next round carries on where this one
    // stopped.
    if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // Asking for more input also ends up here: all the input was already given, so the stream is
    // incomplete.
    return std::nullopt;  // an error, or a stream cut short
  }
}

// The RIFF and ISO families come first because their type depends on bytes after the shared
// prefix. A RIFF file of any other form falls through to the table.
std::optional<std::string_view> sniff_content_type(std::string_view b) {
  if (starts_with_at(b, 0, "RIFF") && b.size() >= 12) {
    if (starts_with_at(b, 8, "WEBP")) return "image/webp";
    if (starts_with_at(b, 8, "WAVE")) return "audio/x-wav";
    if (starts_with_at(b, 8, "AVI ")) return "video/x-msvideo";
  }
  // Any brand not listed counts as video/mp4; e.g. a file with "isom" at offset 8 is served as
  // video/mp4.
  if (starts_with_at(b, 4, "ftyp") && b.size() >= 12) {
    std::string_view brand = b.substr(8, 4);
    if (brand == "avif" || brand == "avis") return "image/avif";
    if (brand == "heic" || brand == "heix") return "image/heif";
    if (brand == "M4A ") return "audio/m4a";
    if (brand == "qt  ") return "video/quicktime";
    return "video/mp4";
  }
  // The first entry that matches wins.
  for (const auto& s : kSignatures) {
    if (starts_with_at(b, s.offset, s.bytes)) return s.type;
  }
  if (is_html(b)) return "text/html";
  if (starts_with_at(b, 0, "<?xml ")) return "text/xml";
  return std::nullopt;
}

// An SVG file is never sniffed: one that begins with an XML prolog would otherwise be served as
// text/xml rather than image/svg+xml.
std::string content_type_for(std::string_view path, std::string_view bytes) {
  if (!path.ends_with(".svg")) {
    if (auto sniffed = sniff_content_type(bytes); sniffed && *sniffed != "text/plain") return std::string(*sniffed);
  }
  // The extension is what follows the last dot in the whole path and is compared as it stands:
  // "logo.PNG" or "dir.v/file" find no entry.
  auto dot = path.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
  static constexpr std::pair<std::string_view, std::string_view> kByExtension[] = {
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
      {"bin", "application/octet-stream"},
  };
  for (const auto& [e, type] : kByExtension) {
    if (ext == e) return std::string(type);
  }
  // No extension, or one not in the table, gives text/html.
  return "text/html";
}

// Example: for path "about" the keys tried are "/about", "/about.html", "/about/index.html" and
// then "/index.html", so an unknown path gets the entry document.
PageResponse serve_page(const PageTable& table, std::string_view url) {
  std::string path = request_path(url);
  const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
  for (const auto& key : candidates) {
    auto blob = table.find(key);
    if (!blob) continue;
    auto body = brotli_decompress(*blob);
    if (!body) continue;  // a blob that does not decode counts as missing
    PageResponse r;
    // The type comes from the requested path, not from the key that matched: "about" served from
    // "/about.html" has no extension and ends with the text/html default unless its bytes are
    // sniffed.
    r.content_type = content_type_for(path, *body);
    r.body = std::move(*body);
    return r;
  }
  // This is reached only when no key is present or none of the blobs decodes, "/index.html"
  // included.
  return asset_not_found(path);
}

// Answered with status 500 and the path in plain text.
PageResponse asset_not_found(std::string_view path) {
  return {500, "text/plain", "asset not found: " + std::string(path)};
}

// Cross-origin reads are allowed only for the embedded page's own origin.
std::vector<std::pair<std::string_view, std::string>> response_headers(const PageResponse& response) {
  return {{"Content-Type", response.content_type},
          {"Access-Control-Allow-Origin", std::string(kEmbeddedPageOrigin)},
          // On every answer, not only the entry document's: a page file opened as a document
          // gets it too, and it holds from the first byte.
          {"Content-Security-Policy", std::string(kPagePolicy)}};
}

}  // namespace zelvo
