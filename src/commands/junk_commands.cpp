/*
 * Runs the developer-junk scan of the given root on the blocking pool and answers with its report
 * or its error.
 */
#include "commands/junk_commands.hpp"

#include "disk/junk.hpp"

namespace zelvo {

asio::awaitable<Answer> scan_developer_junk_command(Args args, SharedState&) {
  std::string root = args.path("root");
  auto work = [root = std::move(root)] { return scan_developer_junk(root); };
  auto report = co_await on_blocking_pool(work);
  co_return answer_of(report);
}

}  // namespace zelvo
