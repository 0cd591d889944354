/*
 * Reads a folder through read_listing, once for its names alone and once for names with types.
 * Each function opens the folder close-on-exec, lists it and copies the entries out. A folder that
 * cannot be opened yields an empty vector.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include "base/fd.hpp"
#include "platform/listing.hpp"

namespace zelvo {

std::vector<std::string> entry_names(const std::string& folder) {
  std::vector<std::string> names;
  // O_DIRECTORY makes opening anything but a folder fail, which gives an empty result.
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return names;
  Listing ls;
  read_listing(fd.get(), ls);
  names.reserve(ls.size());
  for (std::size_t i = 0; i < ls.size(); ++i) names.emplace_back(ls.name(i));
  return names;
}

std::vector<TypedEntry> typed_entries(const std::string& folder) {
  std::vector<TypedEntry> out;
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return out;
  Listing ls;
  read_listing(fd.get(), ls);
  out.reserve(ls.size());
  for (std::size_t i = 0; i < ls.size(); ++i) {
    unsigned char type = ls.entries[i].type;
    // An unknown type is read with fstatat relative to the same descriptor, without following
    // links; an entry that is gone or unreadable is skipped.
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(fd.get(), ls.c_name(i), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = static_cast<unsigned char>(IFTODT(st.st_mode));
    }
    out.push_back({std::string(ls.name(i)), type});
  }
  return out;
}

}  // namespace zelvo
