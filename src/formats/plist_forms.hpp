#pragma once
// The checks each libplist form gets before libplist sees it, shared by the reader's files only.
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::plist_detail {

inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The XML text libplist is handed in place of `in`, or none when `in` is malformed or too big.
std::optional<std::string> xml_checked(std::string_view in);

// A copy of a binary list libplist reads as we do, or none when it is malformed or too big.
std::optional<std::string> binary_checked(std::string_view in);

}  // namespace zelvo::plist_detail
