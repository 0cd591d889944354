/*
 * Runs a start-up build on its own pthread with an 8 MiB stack and joins it, so the caller blocks
 * until the build ends. The thread reads the build through a pointer to the caller's
 * std::function, which stays alive because the caller waits in pthread_join. A failed thread
 * creation, a throwing build or a shell error each print one line and end the process with
 * kStartupFailureStatus.
 */
#include "bridge/startup.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "base/os_error.hpp"

namespace zelvo {
namespace {

constexpr size_t kStartupStack = 8u * 1024 * 1024;

void* startup_thread(void* arg) {
  pthread_setname_np(pthread_self(), "app-context");
  const auto& build = *static_cast<const std::function<void()>*>(arg);
  try {
    build();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "generated application context failed during its creation: %s\n", e.what());
    std::fflush(stderr);
    // std::_Exit runs no atexit handlers and no static destructors before ending the process.
    std::_Exit(kStartupFailureStatus);
  } catch (...) {
    std::fputs("generated application context failed during its creation\n", stderr);
    std::fflush(stderr);
    std::_Exit(kStartupFailureStatus);
  }
  return nullptr;
}

}  // namespace

void build_on_startup_thread(const std::function<void()>& build) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStartupStack);
  pthread_t thread;
  int e = pthread_create(&thread, &attr, startup_thread, const_cast<std::function<void()>*>(&build));
  pthread_attr_destroy(&attr);
  if (e != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", os_error_text(e).c_str());
    // Unlike the _Exit paths, std::exit here does run atexit handlers and static destructors.
    std::exit(kStartupFailureStatus);
  }
  pthread_join(thread, nullptr);
}

void fail_to_run(const std::string& shell_error) {
  std::fprintf(stderr, "error while running the application: %s\n", shell_error.c_str());
  std::fflush(stderr);
  std::_Exit(kStartupFailureStatus);
}

}  // namespace zelvo
