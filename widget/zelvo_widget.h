/* The interface between the widget plug-in and a widget host. The plug-in exports one C function,
 * zelvo_widget_entry, which hands back its widget when the host speaks the same interface version;
 * everything else is reached through the returned table. Plain C, so a host needs no C++ runtime
 * agreement with the plug-in. */
#ifndef ZELVO_WIDGET_H
#define ZELVO_WIDGET_H

#include <stdint.h>

#include <cairo.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever a struct below changes shape or meaning. */
#define ZELVO_WIDGET_INTERFACE_VERSION 2u
#define ZELVO_WIDGET_ENTRY_SYMBOL "zelvo_widget_entry"

typedef enum ZelvoFamily { ZELVO_FAMILY_SMALL = 0, ZELVO_FAMILY_MEDIUM = 1 } ZelvoFamily;

/* One reading. The volume name is UTF-8, NUL-terminated, cut at a character boundary. */
typedef struct ZelvoStats {
  double cpu;
  double mem_used;
  double mem_total;
  double rx;
  double tx;
  char disk_name[256];
  double disk_used;
  double disk_total;
  int has_battery;
  double battery;
  int charging;
} ZelvoStats;

/* Dates are wall-clock seconds since 1970-01-01 00:00 UTC. */
typedef struct ZelvoEntry {
  double date;
  ZelvoStats stats;
} ZelvoEntry;

/* One entry; the host asks for the next timeline once its clock reaches reload_after. */
typedef struct ZelvoTimeline {
  ZelvoEntry entry;
  double reload_after;
} ZelvoTimeline;

/* What the host says about the request. `now` is the host's wall clock, so the dates in the answer
 * agree with the clock the host schedules by; null means the system's clock. */
typedef struct ZelvoContext {
  ZelvoFamily family;
  double width;
  double height;
  int is_preview;
  double (*now)(void* clock);
  void* clock;
} ZelvoContext;

/* How `draw` paints. A placeholder is drawn as placeholders are: the frame, tracks and captions'
 * places, every text a blank bar and no figure shown, so it never reads as a reading. */
#define ZELVO_DRAW_PLACEHOLDER 1u

typedef void (*ZelvoEntryCompletion)(const ZelvoEntry* entry, void* user);
typedef void (*ZelvoTimelineCompletion)(const ZelvoTimeline* timeline, void* user);

typedef struct ZelvoWidget {
  uint32_t interface_version;
  const char* kind;
  const char* display_name;
  const char* description;
  const ZelvoFamily* families;
  uint32_t family_count;
  /* Returns at once, never measures. */
  void (*placeholder)(const ZelvoContext* context, ZelvoEntry* out);
  /* Both block the calling thread for the reading (about one second, none for a preview) and call
   * the completion once, on that thread, before they return. */
  void (*snapshot)(const ZelvoContext* context, ZelvoEntryCompletion completion, void* user);
  void (*timeline)(const ZelvoContext* context, ZelvoTimelineCompletion completion, void* user);
  /* Paints the whole widget, background included, into a width x height area in points; `flags`
   * is 0 or ZELVO_DRAW_PLACEHOLDER (for the placeholder's entry, laid out with its figures). */
  void (*draw)(const ZelvoEntry* entry, ZelvoFamily family, cairo_t* cr, double width, double height, uint32_t flags);
} ZelvoWidget;

/* Null when the host's interface version is not the plug-in's. */
typedef const ZelvoWidget* (*ZelvoWidgetEntry)(uint32_t host_interface_version);

#ifdef __cplusplus
}
#endif

#endif
