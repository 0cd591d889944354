/*
 * The applications' command bodies. Each reads its arguments from Args on the worker, so a bad
 * argument rejects the call before any work is queued. It then moves them into a named lambda and
 * awaits that lambda on the blocking pool. The lambdas hold members of state by reference, so
 * SharedState has to outlive every task in flight.
 */
#include "commands/apps_commands.hpp"

#include "apps/icons.hpp"
#include "apps/inventory.hpp"
#include "apps/related.hpp"
#include "apps/removal.hpp"
#include "commands/disk_commands.hpp"
#include "platform/icon_converter.hpp"
#include "platform/removal/trash_mover.hpp"

namespace zelvo {

asio::awaitable<Answer> list_applications_command(Args, SharedState& state) {
  // app_places is called inside the work, on the pool, so the folders are looked up again on every
  // call.
  auto work = [&places = state.app_places] { return Answer::fulfil(Json(list_applications(places()))); };
  auto answer = co_await on_blocking_pool(work);
  co_return answer;
}

asio::awaitable<Answer> application_detail_command(Args args, SharedState& state) {
  std::string path = args.path("path");
  auto work = [path = std::move(path), &places = state.app_places] { return answer_of(application_detail(path, places())); };
  auto answer = co_await on_blocking_pool(work);
  co_return answer;
}

asio::awaitable<Answer> uninstall_application_command(Args args, SharedState& state) {
  std::string app = args.path("appPath");
  auto related = args.paths("relatedPaths");
  // One entry per related path, or empty when relatedIdentities is absent.
  auto listed = listed_ids(args, "relatedIdentities", related.size());
  auto work = [app = std::move(app), related = std::move(related), listed = std::move(listed), &places = state.app_places] {
    return answer_of(
        uninstall_application(app, related, listed, places(), [](const HeldItem& item) { return move_to_trash(item); }));
  };
  auto answer = co_await on_blocking_pool(work);
  co_return answer;
}

asio::awaitable<Answer> application_icons_command(Args args, SharedState& state) {
  auto paths = args.paths("paths");
  auto work = [paths = std::move(paths), &icons = state.icons]() -> Answer {
    // The cache is locked twice: once around uncached and once around store_and_answer, but never
    // during render_icons. If either lock returns none, the mutex is poisoned and the call is
    // rejected.
    const auto collected = icons.with([&](IconCache& c) { return uncached(c, paths); });
    if (!collected) return Answer::reject("Icon cache is unavailable");
    auto results = render_icons(*collected, icon_converter_program());
    auto answer = icons.with([&](IconCache& c) { return store_and_answer(c, *collected, std::move(results), paths); });
    if (!answer) return Answer::reject("Icon cache is unavailable");
    return Answer::fulfil(std::move(*answer));
  };
  auto answer = co_await on_blocking_pool(work);
  co_return answer;
}

}  // namespace zelvo
