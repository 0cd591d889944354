#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace zelvo {

// Keys keep the order in which records declare them.
using Json = nlohmann::ordered_json;

// Never throws on invalid UTF-8 (replaced) and writes non-finite numbers as null.
inline std::string json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace zelvo
