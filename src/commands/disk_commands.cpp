/*
 * The disk's command bodies. The volume figures answer at once. The scan and the Trash move read
 * their arguments on the worker and then run on the blocking pool. listed_ids checks an optional
 * identity list against the paths before any work is queued; the uninstall command uses it too.
 */
#include "commands/disk_commands.hpp"

#include "disk/scan.hpp"
#include "disk/delete_to_trash.hpp"
#include "disk/volume.hpp"

namespace zelvo {

Answer disk_stats_command(const Args&) { return answer_of(disk_stats()); }

asio::awaitable<Answer> scan_directory_command(Args args, SharedState&) {
  std::string path = args.path("path");
  // The answer is written on the pool too: a whole-disk tree is too much for a runtime worker.
  auto work = [path = std::move(path)]() -> Answer {
    auto result = scan_directory(path);
    if (!result) return Answer::reject(result.error());
    // fulfil_text carries JSON text that is already written, so the tree is serialised here on the
    // pool.
    return Answer::fulfil_text(json_text_of(*result));
  };
  auto answer = co_await on_blocking_pool(work);
  co_return answer;
}

std::vector<ListedId> listed_ids(const Args& args, std::string_view key, std::size_t count) {
  if (!args.given(key)) return {};
  const Json& v = args.value(key);
  if (!v.is_array()) args.fail(key, type_mismatch(v, "a sequence"));
  if (v.size() != count) {
    args.fail(key, "invalid length " + std::to_string(v.size()) + ", expected " + std::to_string(count) +
                       ", one for each path");
  }
  std::vector<ListedId> out;
  out.reserve(count);
  // Each element is either null, which stores a default ListedId for a path sent alone, or a
  // string that parse_identity accepts. For example, two paths with [null, identity] give one
  // default entry and one parsed entry.
  for (const Json& item : v) {
    if (item.is_null()) {
      out.emplace_back();
      continue;
    }
    if (!item.is_string()) args.fail(key, type_mismatch(item, "a string or null"));
    auto id = parse_identity(item.get_ref<const std::string&>());
    if (!id) args.fail(key, "invalid value: " + describe_json(item) + ", expected an item identity");
    out.push_back(*id);
  }
  return out;
}

asio::awaitable<Answer> delete_to_trash_command(Args args, SharedState&) {
  auto paths = args.paths("paths");
  auto listed = listed_ids(args, "identities", paths.size());
  auto work = [paths = std::move(paths), listed = std::move(listed)] { return delete_to_trash(paths, listed); };
  auto moved = co_await on_blocking_pool(work);
  co_return answer_of(moved);
}

}  // namespace zelvo
