#pragma once
// Which of the shell's own facilities the page may call, and where the opener may go.
#include <span>
#include <string>
#include <string_view>

namespace zelvo {

inline constexpr std::string_view kFacilityPrefix = "plugin:";

// Calls with this prefix go to the shell's facilities; everything else to the command handler.
bool is_facility_call(std::string_view name);

// The granted facility commands: exactly those the shell implements.
std::span<const std::string_view> access_list();

// Whole name, byte for byte.
bool is_allowed(std::string_view name);

std::string not_allowed_text(std::string_view name);

// The opener's scope: "mailto:*", "tel:*", "http://*", "https://*", as plain case-sensitive text.
bool in_opener_scope(std::string_view url);

// Whether a URL lies on `origin` (scheme, host and port, no trailing "/"): no other host, no
// other port.
bool is_on_origin(std::string_view origin, std::string_view url);

}  // namespace zelvo
