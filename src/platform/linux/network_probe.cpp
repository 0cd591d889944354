/*
 * Totals TCP traffic per process. dump_tcp asks the kernel's sock_diag netlink interface for every
 * TCP socket of one family, with its tcp_info, and sums bytes received and bytes acknowledged by
 * socket inode. read_traffic does this for IPv4 and then IPv6, walks each process's descriptors in
 * /proc, and matches socket links against those inodes. Only processes holding at least one
 * matched socket are reported, each named from its stat file.
 */
#include "platform/network_probe.hpp"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <unordered_map>

#include "base/fd.hpp"
#include "base/may_block.hpp"
#include "base/number_text.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"
#include "platform/linux/proc_parse.hpp"

namespace zelvo {
namespace {

// Totals for one socket inode: rx from tcpi_bytes_received, tx from tcpi_bytes_acked.
struct SocketBytes {
  std::uint64_t rx = 0, tx = 0;
};

// Byte counters of every TCP socket of one address family, by inode.
Result<Done> dump_tcp(int family, std::unordered_map<std::uint64_t, SocketBytes>& out) {
  UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!fd) return Error{"Could not read sockets: " + os_error_text(errno)};
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  message.request.sdiag_family = static_cast<__u8>(family);
  message.request.sdiag_protocol = IPPROTO_TCP;
  // All bits set asks for sockets in every TCP state, listening and closing ones included.
  message.request.idiag_states = ~0u;
  // Extension bits are numbered from one, so asking for INET_DIAG_INFO sets bit INET_DIAG_INFO -
  // 1; each reply then carries a tcp_info attribute.
  message.request.idiag_ext = 1u << (INET_DIAG_INFO - 1);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd.get(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
    return Error{"Could not read sockets: " + os_error_text(errno)};
  }
  // Static per thread, so repeated dumps reuse one buffer; the alignment lets the NLMSG macros
  // read headers in place.
  alignas(nlmsghdr) static thread_local char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error{"Could not read sockets: " + os_error_text(errno)};
    if (n == 0) return Done{};
    int left = static_cast<int>(n);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
      if (h->nlmsg_type == NLMSG_DONE) return Done{};
      if (h->nlmsg_type == NLMSG_ERROR) {
        const auto* e = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
        // A family the kernel does not have (no IPv6) simply has no sockets.
        if (e->error == -ENOENT || e->error == -EAFNOSUPPORT) return Done{};
        return Error{"Could not read sockets: " + os_error_text(-e->error)};
      }
      if (h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
      const auto* msg = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
      if (msg->idiag_inode == 0) continue;
      // Attributes follow the fixed message; attr_len is what remains of nlmsg_len, and RTA_OK and
      // RTA_NEXT count it down.
      int attr_len = static_cast<int>(h->nlmsg_len - NLMSG_LENGTH(sizeof *msg));
      for (auto* a = reinterpret_cast<const rtattr*>(msg + 1); RTA_OK(a, attr_len); a = RTA_NEXT(a, attr_len)) {
        if (a->rta_type != INET_DIAG_INFO) continue;
        tcp_info info{};
        // An older kernel may send a shorter tcp_info, so only the payload's bytes are copied and
        // the rest stays zero. The next line then skips a payload too short to hold
        // tcpi_bytes_received.
        std::memcpy(&info, RTA_DATA(a), std::min<size_t>(RTA_PAYLOAD(a), sizeof info));
        if (RTA_PAYLOAD(a) < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received) continue;
        auto& bytes = out[msg->idiag_inode];
        bytes.rx = saturating_add(bytes.rx, info.tcpi_bytes_received);
        bytes.tx = saturating_add(bytes.tx, info.tcpi_bytes_acked);
      }
    }
  }
}


}  // namespace

Result<std::vector<TrafficReading>> read_traffic() {
  ZELVO_MAY_BLOCK();
  std::unordered_map<std::uint64_t, SocketBytes> sockets;
  for (int family : {AF_INET, AF_INET6}) {
    // A failure in either family fails the whole reading; no partial list is returned.
    auto done = dump_tcp(family, sockets);
    if (!done) return Error{done.error()};
  }
  std::vector<TrafficReading> out;
  for (const auto& entry : proc::numeric_entries("/proc")) {
    auto pid = parse_unsigned<std::uint32_t>(entry);
    if (!pid) continue;
    std::string fd_dir = "/proc/" + entry + "/fd";
    TrafficReading r{*pid, {}, 0, 0};
    bool any = false;
    for (const auto& fd : proc::numeric_entries(fd_dir)) {
      char link[64];
      std::string path = fd_dir + "/" + fd;
      // readlink adds no NUL, so n frames the text; a link such as socket:[12345] fits well within
      // 64 bytes.
      ssize_t n = ::readlink(path.c_str(), link, sizeof link);
      if (n <= 0) continue;
      auto inode = proc::socket_inode(std::string_view(link, static_cast<size_t>(n)));
      if (!inode) continue;
      auto it = sockets.find(*inode);
      if (it == sockets.end()) continue;
      r.rx = saturating_add(r.rx, it->second.rx);
      r.tx = saturating_add(r.tx, it->second.tx);
      // A socket shared by a parent and its child counts once, for the first holder seen.
      sockets.erase(it);
      any = true;
    }
    if (!any) continue;
    auto stat = proc::parse_pid_stat(proc::read_text("/proc/" + entry + "/stat").value_or(""));
    r.name = lossy_utf8(stat ? proc::process_name("/proc/" + entry, stat->name) : std::string());
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace zelvo
