// A page message as the bridge reads it, then every facility's decoder and every kind of native
// argument read from it. Nothing parsed may lie deeper than the bound, the decoders may throw
// nothing but their own refusal, and a message box's texts stay within theirs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.hpp"
#include "bridge/args.hpp"
#include "bridge/message.hpp"
#include "shell/facility_requests.hpp"

namespace {

using zelvo::Json;

std::size_t depth_of(const Json& top) {
  std::size_t deepest = 0;
  std::vector<std::pair<const Json*, std::size_t>> todo{{&top, 1}};
  while (!todo.empty()) {
    auto [v, d] = todo.back();
    todo.pop_back();
    if (!v->is_structured()) continue;
    if (d > deepest) deepest = d;
    for (const auto& child : *v) todo.push_back({&child, d + 1});
  }
  return deepest;
}

std::size_t chars(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto m = zelvo::read_page_message({reinterpret_cast<const char*>(data), size});
  if (!m) return 0;
  // The message and its "args" member are the first of the levels the bound allows.
  if (depth_of(m->args) + 1 > zelvo::kMessageNestingLimit) std::abort();

  const std::string name = m->name;
  (void)zelvo::open_dialog_request(name, m->args);
  (void)zelvo::open_url_request(name, m->args);
  if (auto r = zelvo::message_request(name, m->args)) {
    if (chars(r->message) > zelvo::kMessageChars) std::abort();
    if (r->title && chars(*r->title) > zelvo::kTitleChars) std::abort();
    if (r->buttons.empty()) std::abort();
    for (const auto& b : r->buttons) {
      if (chars(b.shown) > zelvo::kButtonChars) std::abort();
    }
  }

  if (!m->args.is_object()) return 0;
  zelvo::Args args(name, std::move(m->args));
  static constexpr std::string_view kKinds[] = {"info", "warning"};
  for (const char* key : {"path", "paths", "pid", "force", "query", "a"}) {
    const auto reading = [&](auto&& read) {
      try {
        read();
      } catch (const zelvo::ArgError&) {
      }
    };
    reading([&] { (void)args.path(key); });
    reading([&] { (void)args.paths(key); });
    reading([&] { (void)args.u32(key); });
    reading([&] { (void)args.boolean(key); });
    reading([&] { (void)args.choice(key, kKinds); });
    (void)args.given(key);
  }
  return 0;
}
