#include "app/scan_commands.hpp"

#include "disk/scan.hpp"

namespace zelvo {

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

}  // namespace zelvo
