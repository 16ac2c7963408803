#pragma once

// The async runtime behind native commands: a fixed pool of worker threads for the
// commands' own bodies, and a growing pool for work that waits on the operating system,
// so a command waiting 180 s for a dialog never occupies a worker. Every task gets a
// number; a task that throws or never gets to run reports "task N panicked..." or
// "task N was cancelled" instead of its result.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "commands_outcome.hpp"

namespace ferrowin {

std::string task_panicked_text(std::uint64_t task, const std::exception_ptr& error);
std::string task_cancelled_text(std::uint64_t task);

// A pool of threads running queued jobs. A job that is still queued when the pool shuts
// down has its `cancel` half run instead.
class ThreadPool {
 public:
  struct Job {
    std::function<void()> run;
    std::function<void()> cancel;
  };

  ThreadPool(std::size_t min_threads, std::size_t max_threads,
             std::chrono::milliseconds keep_alive);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // False once the pool is shutting down; the job is then dropped unrun.
  bool submit(Job job);
  // Cancels queued jobs and waits up to `grace` for running ones; threads still busy after
  // that finish on their own (they keep the shared state alive).
  void shutdown(std::chrono::milliseconds grace);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

class TaskRuntime {
 public:
  explicit TaskRuntime(std::size_t workers = 2, std::size_t max_blocking = 256);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Runs `body` as an asynchronous task on a worker thread. `on_failure` receives the
  // task's failure text when the body throws or is cancelled before it runs.
  void spawn(std::function<void()> body, std::function<void(std::string)> on_failure);

  // Runs `work` on the blocking pool without holding a worker; `then` runs on a worker
  // with the work's outcome, or with the task's failure text.
  template <class T>
  void blocking(std::function<Outcome<T>()> work, std::function<void(Outcome<T>)> then) {
    auto task = next_task();
    auto shared_then = std::make_shared<std::function<void(Outcome<T>)>>(std::move(then));
    // The pool, not the runtime, is captured: late blocking work may outlive the runtime.
    auto deliver = [workers = workers_, shared_then](Outcome<T> outcome) {
      auto continuation = [shared_then, outcome = std::move(outcome)]() mutable {
        (*shared_then)(std::move(outcome));
      };
      if (!workers->submit({continuation, continuation})) continuation();
    };
    auto work_job = ThreadPool::Job{
        [task, work = std::move(work), deliver] {
          Outcome<T> outcome = fail("");
          try {
            outcome = work();
          } catch (...) {
            outcome = fail(task_panicked_text(task, std::current_exception()));
          }
          deliver(std::move(outcome));
        },
        [task, deliver] { deliver(fail(task_cancelled_text(task))); },
    };
    auto cancel = work_job.cancel;
    if (!blocking_->submit(std::move(work_job))) cancel();
  }

  void shutdown();

 private:
  std::uint64_t next_task();

  std::mutex mutex_;
  std::uint64_t last_task_ = 0;
  std::shared_ptr<ThreadPool> workers_;
  std::shared_ptr<ThreadPool> blocking_;
};

}  // namespace ferrowin
