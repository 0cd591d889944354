// The built plug-in with its timeline held back until a file appears, so that a test can look at
// the placeholder for as long as it likes. Everything else is the real plug-in's.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include "zelvo_widget.h"

namespace {

const ZelvoWidget* real = nullptr;
ZelvoWidget held;

void timeline(const ZelvoContext* context, ZelvoTimelineCompletion completion, void* user) {
  const char* gate = std::getenv("ZELVO_TEST_READING_GATE");
  while (gate && ::access(gate, F_OK) != 0) ::usleep(20 * 1000);
  real->timeline(context, completion, user);
}

}  // namespace

extern "C" const ZelvoWidget* zelvo_widget_entry(uint32_t version) {
  void* handle = ::dlopen(ZELVO_WIDGET_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  auto entry = handle ? reinterpret_cast<ZelvoWidgetEntry>(::dlsym(handle, ZELVO_WIDGET_ENTRY_SYMBOL)) : nullptr;
  real = entry ? entry(version) : nullptr;
  if (!real) return nullptr;
  held = *real;
  held.timeline = timeline;
  return &held;
}
