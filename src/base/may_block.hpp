#pragma once
// A function that may wait on something outside the process (a child, the session bus, the disk
// beyond a stat, a sleep) says so on its first line with ZELVO_MAY_BLOCK(). The main loop's thread
// must never wait: where blocking is forbidden on a thread (the automation build's main loop, a
// test's own thread), such a call there names itself on standard error and aborts, so the freeze
// fails a test instead of reaching a user. Elsewhere, the product included, it is one read of a
// thread-local flag.
namespace zelvo {

namespace may_block_detail {
inline thread_local bool forbidden = false;
[[noreturn]] void blocked_on_main_loop(const char* function);
}  // namespace may_block_detail

// From now on a blocking function called on this thread aborts the process.
inline void forbid_blocking_on_this_thread() { may_block_detail::forbidden = true; }

// Whether blocking is forbidden on this thread.
inline bool blocking_forbidden_here() { return may_block_detail::forbidden; }

}  // namespace zelvo

#define ZELVO_MAY_BLOCK()                                                        \
  do {                                                                           \
    if (::zelvo::may_block_detail::forbidden) [[unlikely]]                       \
      ::zelvo::may_block_detail::blocked_on_main_loop(static_cast<const char*>(__func__)); \
  } while (false)
