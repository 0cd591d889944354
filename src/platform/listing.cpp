#include <fcntl.h>

#include "platform/fd.hpp"
#include "platform/listing.hpp"

namespace zelvo {

std::vector<std::string> entry_names(const std::string& folder) {
  std::vector<std::string> names;
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return names;
  Listing ls;
  read_listing(fd.get(), ls);
  names.reserve(ls.size());
  for (std::size_t i = 0; i < ls.size(); ++i) names.emplace_back(ls.name(i));
  return names;
}

}  // namespace zelvo
