#pragma once
// The folders a walk never enters. Both platforms' lists are data, built and tested everywhere;
// Linux and macOS each implement walk_skip_list.
#include <array>
#include <span>
#include <string_view>

namespace zelvo::skip_lists {

// Device, network and home automount folders, mounted volumes and the swap folder.
inline constexpr std::array<std::string_view, 6> kMacos = {
    "/dev", "/net", "/home", "/Volumes", "/System/Volumes", "/private/var/vm"};

// Kernel and runtime file systems and the places removable media are mounted; every user's data
// lives under /home here, so it is walked.
inline constexpr std::array<std::string_view, 6> kLinux = {"/dev", "/proc", "/sys", "/run", "/media", "/mnt"};

// The longest entry of either list: no longer path can be skipped.
inline constexpr std::size_t kLongestEntry = 15;

inline bool listed(std::string_view path, std::span<const std::string_view> list) {
  for (auto entry : list) {
    if (entry == path) return true;
  }
  return false;
}

}  // namespace zelvo::skip_lists

namespace zelvo {

// This platform's list.
std::span<const std::string_view> walk_skip_list();

}  // namespace zelvo
