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
    return Answer::fulfil_text(json_text_of(*result));
  };
  auto answer = co_await on_blocking_pool(work);
  co_return answer;
}

asio::awaitable<Answer> delete_to_trash_command(Args args, SharedState&) {
  auto paths = args.paths("paths");
  auto work = [paths = std::move(paths)] { return delete_to_trash(paths); };
  auto moved = co_await on_blocking_pool(work);
  co_return answer_of(moved);
}

}  // namespace zelvo
