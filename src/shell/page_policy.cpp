#include "shell/page_policy.hpp"

#include "base/json.hpp"

namespace zelvo {
namespace {

// The content filter's regular expressions know the usual metacharacters only.
std::string literal(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view(".*+?()[]{}^$|\\").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

Json rule(const std::string& filter, const char* action) {
  // Case-sensitive, as the origin lock compares: another spelling of the host is another origin.
  return {{"trigger", {{"url-filter", filter}, {"url-filter-is-case-sensitive", true}}}, {"action", {{"type", action}}}};
}

}  // namespace

std::string load_rules(std::string_view origin) {
  Json rules = Json::array({rule(".*", "block")});
  auto allow = [&](std::string_view base) {
    // The filter has no alternation: one rule per way an origin's URL may go on after it.
    std::string anchored = "^" + literal(base);
    rules.push_back(rule(anchored + "$", "ignore-previous-rules"));
    for (const char* after : {"/", "\\?", "#"}) rules.push_back(rule(anchored + after, "ignore-previous-rules"));
  };
  allow(origin);
  for (auto [page, socket] : {std::pair{"http://", "ws://"}, std::pair{"https://", "wss://"}}) {
    if (origin.starts_with(page)) allow(socket + std::string(origin.substr(std::string_view(page).size())));
  }
  rules.push_back(rule("^data:", "ignore-previous-rules"));
  return json_text(rules);
}

}  // namespace zelvo
