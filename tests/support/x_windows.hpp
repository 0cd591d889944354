#pragma once
// Windows of an X display as the tests look for them.
#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace zelvo::testing {

// The top-level window titled `title` that is on screen now, if there is one.
inline std::optional<Window> viewable_window_named(Display* x, const std::string& title) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::optional<Window> found;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    XWindowAttributes a{};
    if (XFetchName(x, children[i], &name) && name && title == name && XGetWindowAttributes(x, children[i], &a) &&
        a.map_state == IsViewable) {
      found = children[i];
    }
    if (name) XFree(name);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace zelvo::testing
