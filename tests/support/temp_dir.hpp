#pragma once
// Fixtures live in a fresh temporary folder per test, removed afterwards.
#include <string>
#include <string_view>

namespace zelvo::testing {

// Who must be able to reach the folder by its path.
enum class Reach {
  owner,
  // Every user: for a fixture a child walks after dropping privileges. It lies in TMPDIR when
  // every folder above that lets others through, else (a checkout in a private home) in a folder
  // of the run's own in /tmp, which the leftover check covers as it covers TMPDIR.
  anyone,
};

class TempDir {
 public:
  explicit TempDir(Reach reach = Reach::owner);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view rel) const;

  // Creates parent folders as needed. `bytes` of content.
  std::string write(std::string_view rel, std::string_view bytes = {}) const;
  std::string mkdir(std::string_view rel) const;

 private:
  std::string path_;
};

// Sets an environment variable for the life of the object and restores it after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);  // value null: unset
  ~ScopedEnv();

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

}  // namespace zelvo::testing
