#pragma once
// A command's answer or its one plain error text; commands never report codes.
#include <string>
#include <utility>
#include <variant>

namespace zelvo {

struct Error {
  std::string text;
};

// A failure type other than Error (one that carries a kind beside its text) has a `text` too.
template <class T, class E = Error>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(E error) : v_(std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const std::string& error() const { return std::get<1>(v_).text; }
  const E& failure() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

// For operations whose success carries nothing.
struct Done {};

}  // namespace zelvo
