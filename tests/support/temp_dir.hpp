#pragma once
// Fixtures live in a fresh temporary folder per test, removed afterwards.
#include <string>
#include <string_view>

namespace zelvo::testing {

class TempDir {
 public:
  TempDir();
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
