#include "shell/page_policy.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "shell/page_files.hpp"

namespace zelvo {
namespace {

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
