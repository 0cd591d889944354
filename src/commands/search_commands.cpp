/*
 * The name search, which runs in the given scope on the blocking pool.
 */
#include "commands/search_commands.hpp"

#include "disk/search.hpp"

namespace zelvo {

asio::awaitable<Answer> search_files_command(Args args, SharedState&) {
  std::string query = args.text("query");
  std::string scope = args.path("scope");
  // Both arguments are read first, so a bad scope is rejected even here. A query whose trimmed
  // form has fewer than 2 characters gets an empty SearchResults at once, with no pool work
  // queued.
  if (trim_query(query).size() < 2) co_return answer_of(Result<SearchResults>(SearchResults{}));
  auto work = [query = std::move(query), scope = std::move(scope)] { return search_files(query, scope); };
  auto found = co_await on_blocking_pool(work);
  co_return answer_of(found);
}

}  // namespace zelvo
