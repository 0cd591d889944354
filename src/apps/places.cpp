#include "apps/places.hpp"

#include <vector>

#include "platform/paths.hpp"

namespace zelvo {
namespace {

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  for_each_component(path, [&](std::string_view piece) { out.push_back(piece); });
  return out;
}

}  // namespace

AppPlaces AppPlaces::system() {
  AppPlaces p;
  p.home = home_folder();
  return p;
}

bool path_less(std::string_view a, std::string_view b) {
  // Absolute paths before relative ones, as a leading root component would sort.
  const bool ra = a.starts_with('/'), rb = b.starts_with('/');
  if (ra != rb) return ra;
  const auto ca = components(a), cb = components(b);
  return std::lexicographical_compare(ca.begin(), ca.end(), cb.begin(), cb.end());
}

bool same_path(std::string_view a, std::string_view b) {
  return a.starts_with('/') == b.starts_with('/') && components(a) == components(b);
}

bool strictly_inside(std::string_view path, std::string_view root) {
  if (path.starts_with('/') != root.starts_with('/')) return false;
  const auto cp = components(path), cr = components(root);
  return cp.size() > cr.size() && std::equal(cr.begin(), cr.end(), cp.begin());
}

bool plain_component(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace zelvo
