/*
 * Tests how a page URL becomes a body and a content type: the path cut and decoded by
 * request_path, fallbacks to other files, Brotli decoding of the stored blobs, signature sniffing,
 * and the extension table. PageFixture builds a small PageTable from strings compressed here, so
 * each fallback and type rule can be aimed at a chosen file. The EmbeddedPage tests repeat this
 * against the page compiled into the build, checking that every blob decodes, that the assets the
 * entry document references exist, and that the favicon and its policy tag are what the entry
 * document names.
 */
#include "shell/page_files.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <clocale>
#include <deque>
#include <fstream>
#include <iterator>
#include <regex>
#include <vector>

namespace zelvo {
namespace {

// Compresses at quality 5. The buffer gets BrotliEncoderMaxCompressedSize plus 16 bytes of slack,
// size goes in as the capacity and comes back as the length written, and the vector is then cut to
// that length.
std::vector<std::uint8_t> compress(std::string_view plain) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                                    reinterpret_cast<const std::uint8_t*>(plain.data()), &size, out.data()));
  out.resize(size);
  return out;
}

constexpr std::string_view kIndex = "<!doctype html><html><head><title>Zelvo</title></head><body></body></html>";
constexpr std::string_view kScript = "console.log('<html>')";
// Because the view is built from a character pointer, it ends at the first NUL, so it holds only
// the eight signature bytes.
constexpr std::string_view kPng = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";

// A small page build: what the fallbacks, types and sniffing are checked against.
class PageFixture {
 public:
  // add compresses the text, while add_raw stores the bytes as given, which lets tests plant blobs
  // that do not decode.
  PageFixture& add(std::string_view key, std::string_view plain) { return add_raw(key, compress(plain)); }
  PageFixture& add_raw(std::string_view key, std::vector<std::uint8_t> bytes) {
    keys_.emplace_back(key);
    blobs_.push_back(std::move(bytes));
    // keys_ and blobs_ are deques because push_back leaves the existing elements where they are,
    // so whatever files_ takes from their back elements stays valid as more files are added.
    files_.push_back({keys_.back(), blobs_.back()});
    return *this;
  }
  // A new PageTable is built from files_ on each call; the tests keep the fixture alive for as
  // long as they use the table.
  PageTable table() const { return PageTable(files_); }

 private:
  std::deque<std::string> keys_;
  std::deque<std::vector<std::uint8_t>> blobs_;
  std::vector<PageFile> files_;
};

// Each file serves a case below: /logo.js holds PNG bytes under a script name, the file named with
// the UTF-8 replacement character is what %FF decodes to, and /broken.js is not a valid Brotli
// stream.
PageFixture standard_page() {
  PageFixture page;
  page.add("/index.html", kIndex)
      .add("/assets/index-Ab12Cd34.js", kScript)
      .add("/assets/index-Ef56Gh78.css", "body{margin:0}")
      .add("/favicon.svg", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>")
      .add("/about.html", "<p>about</p>")
      .add("/docs/index.html", "<div>docs</div>")
      .add("/logo.js", kPng)
      .add("/data.json", "{\"a\":1}")
      .add("/notes.txt", "plain words")
      .add("/blob.bin", "\x01\x02\x03")
      .add("/\xEF\xBF\xBD.txt", "replacement")
      .add_raw("/broken.js", {0x1b, 0xff, 0x00, 0x42, 0x13});
  return page;
}

struct Case {
  const char* url;
  std::string_view body;
  const char* type;
};

TEST(ServePage, FallbacksAndContentTypes) {
  auto page = standard_page();
  auto table = page.table();
  // Traced cases: the query and fragment are cut and a trailing slash is trimmed; %2F decodes to a
  // slash and matches the asset key; /about finds about.html and /docs finds docs/index.html;
  // unknown paths such as /storage, or index.html?x=1 once %3F is decoded, fall back to the entry
  // document.
  const Case cases[] = {
      {"zelvo://localhost", kIndex, "text/html"},
      {"zelvo://localhost/", kIndex, "text/html"},
      {"zelvo://localhost/index.html?view=apps#top", kIndex, "text/html"},
      {"zelvo://localhost/assets/index-Ab12Cd34.js", kScript, "text/javascript"},
      {"zelvo://localhost/assets/index-Ab12Cd34.js/", kScript, "text/javascript"},
      {"zelvo://localhost/assets/index-Ab12Cd34.js#frag", kScript, "text/javascript"},
      {"zelvo://localhost/assets%2Findex-Ab12Cd34.js", kScript, "text/javascript"},
      {"zelvo://localhost/assets/index-Ef56Gh78.css", "body{margin:0}", "text/css"},
      // Sniffing is skipped for SVG: its XML prolog must not make it text/xml.
      {"zelvo://localhost/favicon.svg", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>",
       "image/svg+xml"},
      {"zelvo://localhost/about", "<p>about</p>", "text/html"},
      {"zelvo://localhost/docs", "<div>docs</div>", "text/html"},
      {"zelvo://localhost/docs/", "<div>docs</div>", "text/html"},
      {"zelvo://localhost/storage", kIndex, "text/html"},
      {"zelvo://localhost/index.html%3Fx=1", kIndex, "text/html"},
      // A signature in the bytes wins over the extension; plain text never does.
      {"zelvo://localhost/logo.js", kPng, "image/png"},
      {"zelvo://localhost/data.json", "{\"a\":1}", "application/json"},
      {"zelvo://localhost/notes.txt", "plain words", "text/plain"},
      {"zelvo://localhost/blob.bin", "\x01\x02\x03", "application/octet-stream"},
      {"zelvo://localhost/%FF.txt", "replacement", "text/plain"},
      // A blob that does not decode counts as missing and the entry document answers.
      {"zelvo://localhost/broken.js", kIndex, "text/html"},
      // Not our origin: the path is empty.
      {"zelvo://elsewhere/assets/index-Ab12Cd34.js", kIndex, "text/html"},
      {"zelvo://localhostile/assets/index-Ab12Cd34.js", kIndex, "text/html"},
  };
  // Every case answers 200, including fallbacks, so only the body and the type tell which file was
  // served.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = serve_page(table, c.url);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.content_type, c.type);
  }
}

// With no /index.html to fall back to, the answer is 500 text/plain. Its body names the path after
// the query is cut and the slashes are trimmed: views/storage/?q=1 becomes views/storage.
TEST(ServePage, NoEntryDocumentGivesTheNotFoundAnswer) {
  PageFixture without_index;
  without_index.add("/assets/a.js", kScript);
  auto r = serve_page(without_index.table(), "zelvo://localhost/views/storage/?q=1");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.content_type, "text/plain");
  EXPECT_EQ(r.body, "asset not found: views/storage");

  // A corrupt entry document is as good as none.
  PageFixture corrupt_index;
  // These three bytes are not a valid Brotli stream, so the entry document counts as missing.
  corrupt_index.add_raw("/index.html", {0x0b, 0x02, 0x80});
  r = serve_page(corrupt_index.table(), "zelvo://localhost/");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, "asset not found: index.html");
}

TEST(RequestPath, CutsDecodesAndTrims) {
  // A malformed escape (%zz, or a trailing %4) is kept as typed, a lone %C3 becomes the
  // replacement character, and a # before ? cuts both. The last case shows that request_path
  // ignores the scheme and host, so the origin check must happen elsewhere.
  const std::pair<const char*, const char*> cases[] = {
      {"zelvo://localhost", "index.html"},
      {"zelvo://localhost/", "index.html"},
      {"zelvo://localhost/?a#b", "index.html"},
      {"zelvo://localhost/a/b/", "a/b"},
      {"zelvo://localhost/a%20b#x?y", "a b"},
      {"zelvo://localhost/%3F", "?"},
      {"zelvo://localhost/%zz%4", "%zz%4"},
      {"zelvo://localhost/%C3%A9", "\xC3\xA9"},
      {"zelvo://localhost/%C3", "\xEF\xBF\xBD"},
      {"https://example.com/index.html", "index.html"},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(request_path(url), path) << url;
}

// Only a complete stream with nothing after it decodes. Half a stream, one extra byte after a
// whole stream, or empty input all give nullopt.
TEST(BrotliDecompress, WholeStreamsOnly) {
  std::string big;
  for (int i = 0; big.size() < 300'000; ++i) big += "line " + std::to_string(i) + "\n";
  auto packed = compress(big);
  EXPECT_EQ(brotli_decompress(packed), big);

  auto truncated = packed;
  truncated.resize(truncated.size() / 2);
  EXPECT_EQ(brotli_decompress(truncated), std::nullopt);

  auto trailing = packed;
  trailing.push_back(0);
  EXPECT_EQ(brotli_decompress(trailing), std::nullopt);

  EXPECT_EQ(brotli_decompress(std::vector<std::uint8_t>{}), std::nullopt);
}

TEST(SniffContentType, KnownSignaturesOnly) {
  using namespace std::string_view_literals;
  // RIFF files are told apart by the tag at offset 8, and MP4 by ftyp at offset 4. The literal is
  // split after \x18 because a hex escape would otherwise swallow the following f. Unlike kPng,
  // the sv literals keep their embedded NULs.
  const std::pair<std::string_view, const char*> cases[] = {
      {"\x89PNG\r\n\x1a\n...."sv, "image/png"},
      {"\xff\xd8\xff\xe0...."sv, "image/jpeg"},
      {"GIF89a...."sv, "image/gif"},
      {"RIFF\0\0\0\0WEBPVP8 "sv, "image/webp"},
      {"RIFF\0\0\0\0WAVEfmt "sv, "audio/x-wav"},
      {"\0\0\0\x18" "ftypmp42...."sv, "video/mp4"},
      {"PK\x03\x04...."sv, "application/zip"},
      {"wOF2...."sv, "application/font-woff"},
      {"<!DOCTYPE html><html>"sv, "text/html"},
      {"\n  <html lang=en>"sv, "text/html"},
      {"<div>x</div>"sv, "text/html"},
      {"<?xml version=\"1.0\"?>"sv, "text/xml"},
  };
  for (const auto& [bytes, type] : cases) {
    auto sniffed = sniff_content_type(bytes);
    ASSERT_TRUE(sniffed) << type;
    EXPECT_EQ(*sniffed, type);
  }
  // Text that does not open with a known tag, including an unlisted tag such as abbr, sniffs as
  // nothing and is left to the extension.
  for (std::string_view text : {"console.log('<html>')"sv, "<abbr>x</abbr>"sv, "body{}"sv, ""sv, "{\"a\":1}"sv}) {
    EXPECT_EQ(sniff_content_type(text), std::nullopt) << text;
  }
}

// GTK sets the user's locale; under Turkish rules "i" is no lower-case "I", and a tag with an "i"
// in it must still read as a tag.
TEST(SniffContentType, TagsReadTheSameUnderEveryLocale) {
  using namespace std::string_view_literals;
  // Saves the locale so that it can be restored at the end; a locale that cannot be set on this
  // machine is passed over without a failure.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  bool turkish = false;
  for (const char* locale : {"tr_TR.UTF-8", "C.UTF-8", "C"}) {
    if (!std::setlocale(LC_ALL, locale)) continue;
    turkish = turkish || std::string_view(locale).starts_with("tr_");
    SCOPED_TRACE(locale);
    for (std::string_view html : {"<div>x</div>"sv, "<title>t</title>"sv, "<script>x</script>"sv,
                                  "<iframe src=a>"sv, "<DIV>"sv, "<!doctype html>"sv}) {
      EXPECT_EQ(sniff_content_type(html), "text/html") << html;
    }
    // A dotless "ı" (two bytes) is no "I".
    EXPECT_EQ(sniff_content_type("<d\xC4\xB1v>x"sv), std::nullopt);
  }
  std::setlocale(LC_ALL, before.c_str());
  // The skip comes after the checks, so results under the locales that were available still count.
  if (!turkish) GTEST_SKIP() << "no tr_TR.UTF-8 locale on this machine (scripts/setup makes it): checked under C only";
}

TEST(ContentTypeFor, FollowsTheLastExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.css", "text/css"},     {"a.less", "text/css"},  {"a.csv", "text/csv"},
      {"a.ico", "image/vnd.microsoft.icon"},              {"a.mjs", "text/javascript"},
      {"a.jsonld", "application/ld+json"},                {"a.rtf", "application/rtf"},
      {"a.mp4", "video/mp4"},    {"a.tar.js", "text/javascript"},
      {"a.woff", "text/html"},   {"css", "text/html"},    {"a.JS", "text/html"},
  };
  // Only the last extension counts, and matching is case-sensitive. A.JS, a name with no dot, and
  // an extension missing from the table such as .woff all get text/html.
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path, "x"), type) << path;
}

// The page compiled into this build: every file decodes, and what the entry document loads is there.
TEST(EmbeddedPage, EntryDocumentAndWhatItLoads) {
  // Every blob must decode; then each src or href into assets/, with an optional ./ or / prefix,
  // is made into a key by adding a leading slash.
  PageTable table(embedded_page_files());
  auto index = serve_page(table, "zelvo://localhost/");
  ASSERT_EQ(index.status, 200);
  EXPECT_EQ(index.content_type, "text/html");
  for (const auto& f : embedded_page_files()) EXPECT_TRUE(brotli_decompress(f.brotli)) << f.key;

  std::regex ref(R"#((?:src|href)="(?:\./|/)?(assets/[^"]+)")#");
  int refs = 0;
  for (auto it = std::sregex_iterator(index.body.begin(), index.body.end(), ref); it != std::sregex_iterator(); ++it) {
    ++refs;
    std::string key = "/" + (*it)[1].str();
    EXPECT_TRUE(table.find(key)) << key;
  }
  // Requiring at least one reference stops the loop from passing when the regex matches nothing.
  EXPECT_GT(refs, 0);
  auto again = serve_page(table, "zelvo://localhost/index.html");
  EXPECT_EQ(again.body, index.body);
}

// The entry document names the product mark as its icon, and it is served as the SVG it is.
TEST(EmbeddedPage, FaviconIsTheProductMarkServedAsSvg) {
  PageTable table(embedded_page_files());
  auto index = serve_page(table, "zelvo://localhost/");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(index.body, m,
                                std::regex(R"#(<link\s+rel="icon"\s+type="image/svg\+xml"\s+href="(?:\./|/)?([^"]+)")#")))
      << index.body;
  std::string key = "/" + m[1].str();
  ASSERT_TRUE(table.find(key)) << key;
  auto icon = serve_page(table, "zelvo://localhost" + key);
  EXPECT_EQ(icon.status, 200);
  EXPECT_EQ(icon.content_type, "image/svg+xml");
  // The served icon must equal, byte for byte, the source file the build names as
  // ZELVO_FAVICON_SOURCE.
  std::ifstream source(ZELVO_FAVICON_SOURCE, std::ios::binary);
  ASSERT_TRUE(source) << ZELVO_FAVICON_SOURCE;
  EXPECT_EQ(icon.body, std::string(std::istreambuf_iterator<char>(source), {}));
}

// The bridge answers any frame of the page, so the page admits none (nor plugins).
TEST(EmbeddedPage, EntryDocumentAdmitsNoFramesOrPlugins) {
  auto index = serve_page(PageTable(embedded_page_files()), "zelvo://localhost/");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(index.body, m,
                                std::regex(R"#(<meta\s+http-equiv="Content-Security-Policy"\s+content="([^"]*)")#")))
      << index.body;
  std::string policy = m[1].str();
  // Each directive is checked as a substring of the policy taken from the meta tag.
  for (const char* directive : {"frame-src 'none'", "child-src 'none'", "object-src 'none'"}) {
    EXPECT_NE(policy.find(directive), std::string::npos) << policy;
  }
}

}  // namespace
}  // namespace zelvo
