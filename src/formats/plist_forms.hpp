#pragma once
// The checks each libplist form gets before libplist sees it, shared by the reader's files only.
#include <optional>
#include <string>
#include <string_view>
#include <deque>

namespace zelvo::plist_detail {

inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What libplist is handed of an XML text: the text, whose every key is written as the decimal
// index of its own text in `keys`.
struct XmlForLibplist {
  std::string text;
  std::deque<std::string> keys;
};

// The XML text libplist is handed in place of `in`, or none when `in` is malformed or too big.
std::optional<XmlForLibplist> xml_checked(std::string_view in);

// A copy of a binary list libplist reads as we do, or none when it is malformed or too big.
std::optional<std::string> binary_checked(std::string_view in);

}  // namespace zelvo::plist_detail
