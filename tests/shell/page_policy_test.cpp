#include "shell/page_policy.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "base/json.hpp"
#include "shell/access.hpp"
#include "shell/page_files.hpp"

namespace zelvo {
namespace {

// The content filter's verdict as WebKit reaches it: the rules in order, each matching one a block
// or a reprieve from every block before it.
bool filter_lets_through(const std::string& rules_text, const std::string& url) {
  Json rules = Json::parse(rules_text);
  bool blocked = false;
  for (const auto& rule : rules) {
    const auto& trigger = rule.at("trigger");
    auto flags = std::regex::ECMAScript;
    if (!trigger.value("url-filter-is-case-sensitive", false)) flags |= std::regex::icase;
    if (!std::regex_search(url, std::regex(trigger.at("url-filter").get<std::string>(), flags))) continue;
    std::string action = rule.at("action").at("type");
    if (action == "block") blocked = true;
    if (action == "ignore-previous-rules") blocked = false;
  }
  return !blocked;
}

struct LoadCase {
  const char* origin;
  const char* url;
  bool through;
};

// Each case a way a URL can look like the origin's without being it, or be it without looking so.
constexpr LoadCase kLoads[] = {
    {"zelvo://localhost", "zelvo://localhost/index.html", true},
    {"zelvo://localhost", "zelvo://localhost/assets/index-Cph_zR7I.js", true},
    {"zelvo://localhost", "zelvo://localhost", true},
    {"zelvo://localhost", "zelvo://localhost?x=1", true},
    {"zelvo://localhost", "zelvo://localhost#top", true},
    {"zelvo://localhost", "zelvo://localhostile/", false},
    {"zelvo://localhost", "zelvo://localhost.example.org/", false},
    {"zelvo://localhost", "zelvo://localhost:1420/", false},
    {"zelvo://localhost", "zelvo://localhost@127.0.0.1/", false},
    {"zelvo://localhost", "zelvo://LOCALHOST/index.html", false},
    {"zelvo://localhost", "http://127.0.0.1:8080/zelvo://localhost/", false},
    {"zelvo://localhost", "http://127.0.0.1:1420/", false},
    {"zelvo://localhost", "ws://localhost/", false},
    {"zelvo://localhost", "file:///etc/passwd", false},
    {"zelvo://localhost", "blob:zelvo://localhost/0d6f", false},
    {"zelvo://localhost", "about:blank", false},
    {"zelvo://localhost", "data:image/png;base64,iVBORw0KGgo=", true},
    {"http://127.0.0.1:1420", "http://127.0.0.1:1420/", true},
    {"http://127.0.0.1:1420", "http://127.0.0.1:1420/src/main.tsx?t=1", true},
    {"http://127.0.0.1:1420", "ws://127.0.0.1:1420/?token=a1", true},
    {"http://127.0.0.1:1420", "http://127.0.0.1:14200/", false},
    {"http://127.0.0.1:1420", "http://127a0b0c1:1420/", false},
    {"http://127.0.0.1:1420", "http://127.0.0.1:1421/", false},
    {"http://127.0.0.1:1420", "http://127.0.0.1/", false},
    {"http://127.0.0.1:1420", "https://127.0.0.1:1420/", false},
    {"http://127.0.0.1:1420", "wss://127.0.0.1:1420/", false},
    {"http://127.0.0.1:1420", "ws://127.0.0.1:14200/", false},
    {"http://127.0.0.1:1420", "zelvo://localhost/index.html", false},
    {"https://127.0.0.1:1420", "wss://127.0.0.1:1420/", true},
    {"https://127.0.0.1:1420", "ws://127.0.0.1:1420/", false},
};

// The filter lets through what the origin lock calls the page's own, the origin's socket and
// data:, nothing else.
TEST(LoadRules, LetThroughThePageOriginOnly) {
  for (const auto& c : kLoads) {
    std::string url = c.url;
    EXPECT_EQ(filter_lets_through(load_rules(c.origin), url), c.through) << c.origin << "  " << url;
    bool page_url = !url.starts_with("ws") && !url.starts_with("data:");
    if (page_url) {
      EXPECT_EQ(is_on_origin(c.origin, url), c.through) << c.origin << "  " << url;
    }
  }
}

std::map<std::string, std::set<std::string>> directives(std::string_view policy) {
  std::map<std::string, std::set<std::string>> out;
  std::stringstream in{std::string(policy)};
  for (std::string part; std::getline(in, part, ';');) {
    std::stringstream words(part);
    std::string name;
    if (!(words >> name)) continue;
    EXPECT_FALSE(out.contains(name)) << "repeated, so ignored: " << name;
    auto& sources = out[name];
    for (std::string s; words >> s;) sources.insert(s);
  }
  return out;
}

// The policy names no other origin: every fetch directive allows the page's own files at most,
// and data: for images only.
TEST(PagePolicy, AllowsThePageOwnOriginAndDataImagesOnly) {
  auto policy = directives(kPagePolicy);
  ASSERT_TRUE(policy.contains("default-src"));
  const std::set<std::string> own = {"'self'"}, none = {"'none'"};
  for (const auto& [name, sources] : policy) {
    if (name == "img-src") {
      EXPECT_EQ(sources, std::set<std::string>({"'self'", "data:"}));
    } else {
      EXPECT_TRUE(sources == own || sources == none) << name;
    }
  }
  for (const char* refused : {"object-src", "frame-src", "child-src", "worker-src", "base-uri", "form-action"}) {
    EXPECT_EQ(policy[refused], none) << refused;
  }
}

// The shell sends the policy with every answer of its scheme, a missing file's too, and the entry
// document says the same for the development build, whose server sends none.
TEST(PagePolicy, EveryAnswerAndTheEntryDocumentCarryIt) {
  PageTable table(embedded_page_files());
  std::vector<PageResponse> answers;
  for (const auto& file : embedded_page_files()) answers.push_back(serve_page(table, "zelvo://localhost" + std::string(file.key)));
  answers.push_back(asset_not_found("missing.js"));
  for (const auto& answer : answers) {
    std::map<std::string, std::string> headers;
    for (const auto& [name, value] : response_headers(answer)) headers[std::string(name)] = value;
    EXPECT_EQ(headers["Content-Security-Policy"], kPagePolicy) << answer.content_type;
    EXPECT_EQ(headers["Content-Type"], answer.content_type);
  }
  auto index = serve_page(table, "zelvo://localhost/");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(index.body, m,
                                std::regex(R"#(<meta\s+http-equiv="Content-Security-Policy"\s+content="([^"]*)")#")))
      << index.body;
  EXPECT_EQ(m[1].str(), kPagePolicy);
}

}  // namespace
}  // namespace zelvo
