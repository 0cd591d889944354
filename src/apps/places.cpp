/*
 * Fills in the default folders, looking up only the home folder at run time.
 */
#include "apps/places.hpp"

#include "base/paths.hpp"

namespace zelvo {

AppPlaces AppPlaces::system() {
  AppPlaces p;
  p.home = home_folder();
  return p;
}

}  // namespace zelvo
