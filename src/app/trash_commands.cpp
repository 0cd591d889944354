/*
 * Volume figures are answered at once; the paths are decoded first, then moved on the blocking
 * pool.
 */
#include "app/trash_commands.hpp"

#include "disk/trash.hpp"
#include "disk/volume.hpp"

namespace zelvo {

Answer disk_stats_command(const Args&) { return answer_of(disk_stats()); }

asio::awaitable<Answer> delete_to_trash_command(Args args, SharedState&) {
  auto paths = args.paths("paths");
  auto work = [paths = std::move(paths)] { return delete_to_trash(paths); };
  auto moved = co_await on_blocking_pool(work);
  co_return answer_of(moved);
}

}  // namespace zelvo
