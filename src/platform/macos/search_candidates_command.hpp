#pragma once
// The mdfind command line of a search by name.
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::macos {

// "mdfind", "-0", then "-onlyin" and the scope when there is one, then "-name" and the query;
// every value is one argument, as given.
std::vector<std::string> mdfind_argv(std::string_view query, std::string_view scope);

}  // namespace zelvo::macos
