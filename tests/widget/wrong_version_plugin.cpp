// A plug-in built for another interface version: its entry point refuses every host.
#include "zelvo_widget.h"

extern "C" const ZelvoWidget* zelvo_widget_entry(uint32_t) { return nullptr; }
