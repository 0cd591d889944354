#pragma once
// Reading a folder's entries as fast as the system allows. Linux and macOS each implement
// read_listing. Every function here blocks on the disk for as long as the folder takes to list:
// the walks call them on the data-parallel pool, the commands on the blocking pool or their task's
// worker. The main thread lists only folders of /dev, which live in memory (the volume's label, the
// render nodes).
#include <dirent.h>
#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

// One folder's entries in the order the listing delivered them, "." and ".." left out.
struct Listing {
  struct Entry {
    std::uint32_t offset;
    std::uint16_t length;
    unsigned char type;  // DT_* from the listing; DT_UNKNOWN when the file system does not say
  };
  std::string names;  // every name NUL-terminated, for the calls relative to the folder
  std::vector<Entry> entries;

  std::size_t size() const { return entries.size(); }
  const char* c_name(std::size_t i) const { return names.data() + entries[i].offset; }
  std::string_view name(std::size_t i) const { return {c_name(i), entries[i].length}; }

  void add(const char* name, unsigned char type) {
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) return;
    const std::size_t len = std::strlen(name);
    entries.push_back({static_cast<std::uint32_t>(names.size()), static_cast<std::uint16_t>(len), type});
    names.append(name, len + 1);
  }
};

// Blocks; any thread (the walks' pool workers). Appends the whole listing of the open folder `fd`
// to `out`. A failure part-way keeps what was read; the descriptor's position is left at the end.
void read_listing(int fd, Listing& out);

// Blocks; any thread. The entry names of `folder` in listing order; empty when it cannot be listed.
std::vector<std::string> entry_names(const std::string& folder);

// Blocks; runs on the blocking pool (the application inventory). Entries with their types, links
// not followed (DT_DIR, DT_LNK, DT_REG, ...), in listing order.
// A type the listing leaves open is read from the entry; an entry whose type cannot be read is
// left out.
struct TypedEntry {
  std::string name;
  unsigned char type;
};
std::vector<TypedEntry> typed_entries(const std::string& folder);

// What one metadata read of an entry tells, no link followed: enough to size it and to tell it
// apart from another entry later put in its place. Where the file system numbers entries by their
// path, the number alone does not; the birth time, where the file system keeps one, does.
struct EntryMeta {
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  std::uint64_t blocks = 0;  // of 512 bytes
  std::int64_t modified = 0;  // seconds since 1970
  bool has_birth = false;
  std::int64_t birth_sec = 0;
  std::uint32_t birth_nsec = 0;
};
// One metadata read of `path` relative to the open folder `dir` (AT_FDCWD for a plain path; ""
// reads an open `dir` itself, and is no entry beside AT_FDCWD). False with errno set when it cannot be read. Blocks for one read; any
// thread (the walks' pool workers, the blocking pool).
bool read_entry(int dir, const char* path, EntryMeta& out);

}  // namespace zelvo
