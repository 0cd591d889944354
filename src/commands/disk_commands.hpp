#pragma once
// The disk's commands: the volume figures, the folder scan and the move of chosen items to the
// Trash.
#include <cstddef>
#include <string_view>
#include <vector>

#include "commands/command.hpp"
#include "disk/listed_item.hpp"

namespace zelvo {

Answer disk_stats_command(const Args&);

// Asynchronous: the walk runs on the blocking pool and the answer is written there too.
asio::awaitable<Answer> scan_directory_command(Args args, SharedState&);

// The optional argument `key` beside `count` paths: the identity each item was listed with, as
// the listing wrote it, or null for a path sent alone. Absent or null, every path goes alone;
// otherwise a list as long as the paths, or the call is rejected with the invalid-arguments text.
std::vector<ListedId> listed_ids(const Args& args, std::string_view key, std::size_t count);

// Asynchronous: the moves run on the blocking pool, one item after another. `paths`, and
// optionally `identities` beside them.
asio::awaitable<Answer> delete_to_trash_command(Args args, SharedState&);

}  // namespace zelvo
