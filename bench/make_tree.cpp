// Builds the same tree of folders and files every time for a given entry count and seed: varied
// sizes (space allocated without writing data) and extensions, a few hard and symbolic links, a
// few awkward names, one wide folder and one deep chain.
//
//   make_tree PATH [ENTRIES=500000] [SEED=1]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace {

struct Rng {
  std::uint64_t s;
  std::uint64_t next() {  // splitmix64
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
};

const char* const kExtensions[] = {
    "jpg", "JPG", "png", "heic", "mp4", "mov", "mkv", "mp3", "flac", "wav", "pdf", "docx", "txt", "md",
    "csv", "cpp", "h", "js", "json", "py", "pyc", "o", "a", "so", "rs", "html", "css", "zip", "gz", "tar",
    "dmg", "xz", "app", "exe", "log", "dat", "bin", "cache", "tmp", "lock", "", "", "", "sparsebundle"};

std::uint64_t pick_size(Rng& r) {
  const double u = r.unit();
  if (u < 0.15) return 0;
  if (u < 0.75) return 1 + r.below(4096);
  if (u < 0.95) return 4096 + r.below(28 * 1024);
  if (u < 0.99) return 32 * 1024 + r.below(96 * 1024);
  if (u < 0.9997) return 128 * 1024 + r.below(896 * 1024);
  return 1024 * 1024 + r.below(7 * 1024 * 1024);
}

long made = 0;

void make_file(const std::string& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  if (size && ::posix_fallocate(fd, 0, static_cast<off_t>(size)) != 0) {
    // File systems without fallocate get real bytes.
    std::string chunk(64 * 1024, 'z');
    for (std::uint64_t done = 0; done < size; done += chunk.size()) {
      const auto n = static_cast<size_t>(std::min<std::uint64_t>(chunk.size(), size - done));
      if (::write(fd, chunk.data(), n) < 0) break;
    }
  }
  ::close(fd);
  ++made;
}

void make_dir(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  ++made;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_tree PATH [ENTRIES] [SEED]\n");
    return 2;
  }
  const std::string root = argv[1];
  const long target = argc > 2 ? std::atol(argv[2]) : 500000;
  Rng rng{argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1};
  if (::mkdir(root.c_str(), 0755) != 0) {
    std::perror(root.c_str());
    return 1;
  }

  std::vector<std::string> files;  // for the links
  std::deque<std::pair<std::string, int>> queue{{root, 0}};
  long counter = 0;
  const long specials = target / 50;  // the wide folder and the chain come out of the budget
  while (!queue.empty() && made < target - specials) {
    auto [dir, depth] = queue.front();
    queue.pop_front();
    const int folders = depth == 0 ? 12 : static_cast<int>(rng.below(depth < 3 ? 6 : 5));
    for (int i = 0; i < folders; ++i) {
      std::string sub = dir + "/d" + std::to_string(counter++);
      make_dir(sub);
      queue.push_back({sub, depth + 1});
    }
    const int count = 4 + static_cast<int>(rng.below(25));
    for (int i = 0; i < count && made < target - specials; ++i) {
      const char* ext = kExtensions[rng.below(std::size(kExtensions))];
      std::string name = "f" + std::to_string(counter++);
      if (*ext) name += std::string(".") + ext;
      std::string path = dir + "/" + name;
      make_file(path, pick_size(rng));
      files.push_back(path);
    }
    // Keep the frontier going until the budget is spent.
    if (queue.empty() && made < target - specials) queue.push_back({dir, depth});
  }

  // One wide folder, one deep chain, awkward names.
  const std::string wide = root + "/wide";
  make_dir(wide);
  for (long i = 0; i < specials / 2; ++i) make_file(wide + "/w" + std::to_string(i) + ".dat", pick_size(rng));
  std::string chain = root + "/chain";
  make_dir(chain);
  for (long i = 0; i < 200; ++i) {
    chain += "/c";
    make_dir(chain);
    make_file(chain + "/x.txt", 100);
  }
  for (const char* odd : {"quote\"d.txt", "back\\slash.txt", "new\nline.txt", "bad\xff\xfe.bin", "R\xC3\xA9sum\xC3\xA9.pdf",
                          "tab\there.md"}) {
    make_file(root + "/" + odd, 70000);
  }
  while (made < target && !files.empty()) {
    make_file(root + "/wide/fill" + std::to_string(made), pick_size(rng));
  }

  // A few hard links (each name counts in full) and symbolic links (leaves, some dangling).
  int links = 0;
  for (std::size_t i = 0; i < files.size(); i += 4999) {
    if (::link(files[i].c_str(), (files[i] + ".hard").c_str()) == 0) ++links;
  }
  for (std::size_t i = 7; i < files.size(); i += 2999) {
    if (::symlink(files[i].c_str(), (files[i] + ".lnk").c_str()) == 0) ++links;
    if (::symlink("nowhere", (files[i] + ".dangling").c_str()) == 0) ++links;
  }
  if (::symlink(root.c_str(), (root + "/loop").c_str()) == 0) ++links;
  std::printf("{\"entries\":%ld}\n", made + links);
  return 0;
}
