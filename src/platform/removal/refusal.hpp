#pragma once
// Why a removal did not happen: a kind, which every decision reads, and a text, which only the
// page is shown. The text is the reason alone; the lead-in is put before it once, where the page
// is answered, so no text is ever cut apart or matched.
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace zelvo {

enum class Refused {
  absent,       // the item, or a folder above it, does not exist
  in_trash,     // it lies in a Trash already
  holds_mount,  // it is, or holds, the mount point of another file system
  changed,      // another entry took its place since it was reached, listed or checked
  moved,        // it is no longer where it was reached
  cannot_make,  // no Trash, or no restore record, can be made for it
  not_allowed,  // the path names what is never moved (nothing, the root folder)
  io,           // the system failed a call; the text passes its reason on
};

struct Refusal {
  Refused kind = Refused::io;
  std::string text;
};

template <class T>
using Removal = Result<T, Refusal>;

inline Refusal refusal(Refused kind, std::string text) { return Refusal{kind, std::move(text)}; }

inline constexpr std::string_view kTrashLeadIn = "Could not move to the Trash: ";

// The refusal as the page reads it.
inline std::string refusal_text(const Refusal& r) { return std::string(kTrashLeadIn) + r.text; }

}  // namespace zelvo
