#pragma once
// The asynchronous runtime: worker threads that run one task per asynchronous call, and a larger
// pool for blocking work (walks, child programs) so a long scan never holds a worker; both are
// sized with the other pools (base/pools).
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/dispatch.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace zelvo {

class Runtime {
 public:
  // Created on first use and kept for the rest of the run.
  static Runtime& get();

  asio::thread_pool& workers() { return workers_; }
  asio::thread_pool& blocking() { return blocking_; }

 private:
  Runtime();
  asio::thread_pool workers_;
  asio::thread_pool blocking_;
};

namespace detail {

template <class R>
struct Job {
  virtual ~Job() = default;
  virtual R run() = 0;
};

template <class R, class F>
struct JobOf final : Job<R> {
  explicit JobOf(F f) : f(std::move(f)) {}
  R run() override { return f(); }
  F f;
};

template <class R>
asio::awaitable<R> run_job(std::unique_ptr<Job<R>> job) {
  // With use_awaitable a non-null exception_ptr is rethrown in the awaiting task.
  std::optional<R> result = co_await asio::async_initiate<decltype(asio::use_awaitable),
                                                          void(std::exception_ptr, std::optional<R>)>(
      [&job](auto handler) {
        asio::post(Runtime::get().blocking(), [handler = std::move(handler), job = std::move(job)]() mutable {
          std::exception_ptr error;
          std::optional<R> result;
          try {
            result.emplace(job->run());
          } catch (...) {
            error = std::current_exception();
          }
          job.reset();  // the work's captures end on the pool, before the task resumes
          auto home = asio::get_associated_executor(handler);
          asio::dispatch(home, [handler = std::move(handler), error, result = std::move(result)]() mutable {
            handler(error, std::move(result));
          });
        });
      },
      asio::use_awaitable);
  co_return std::move(*result);
}

}  // namespace detail

// Runs `work` on the blocking pool and resumes the awaiting task on its own executor with the
// result; an exception thrown by the work is rethrown in the task.
//
// Takes a named local and moves from it: GCC 12 miscompiles a closure created inside a co_await
// operand (its captures are left pointing into the coroutine frame), so the temporary form
// `co_await on_blocking_pool([..] {..})` is made a compile error here.
template <class F>
asio::awaitable<std::invoke_result_t<F&>> on_blocking_pool(F& work) {
  using R = std::invoke_result_t<F&>;
  static_assert(!std::is_void_v<R>, "blocking work returns a value");
  return detail::run_job<R>(std::make_unique<detail::JobOf<R, F>>(std::move(work)));
}

}  // namespace zelvo
