/*
 * Runs queued jobs on detached threads and reports tasks that throw or are cancelled. submit()
 * queues a job under the pool's mutex and either starts a thread or wakes an idle one;
 * pool_thread() takes jobs in order and runs them with the mutex released. Pool and threads share
 * State through a shared_ptr, so a thread still busy when shutdown() stops waiting has valid state
 * to come back to.
 */
#include "commands_runtime.hpp"

#include <thread>
#include <vector>

namespace ferrowin {

std::string task_panicked_text(std::uint64_t task, const std::exception_ptr& error) {
  std::string text = "task " + std::to_string(task) + " panicked";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text += " with message ";
    text += e.what();
  } catch (const std::string& message) {
    text += " with message " + message;
  } catch (const char* message) {
    text += " with message ";
    text += message;
  } catch (...) {
  }
  return text;
}

std::string task_cancelled_text(std::uint64_t task) {
  return "task " + std::to_string(task) + " was cancelled";
}

struct ThreadPool::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle_changed;
  std::deque<Job> queue;
  std::size_t threads = 0;
  std::size_t idle = 0;
  std::size_t min_threads = 0;
  std::size_t max_threads = 0;
  std::chrono::milliseconds keep_alive{0};
  bool stopping = false;
};

namespace {

void pool_thread(std::shared_ptr<ThreadPool::State> state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    ++state->idle;
    bool woke = state->wake.wait_for(lock, state->keep_alive,
                                     [&] { return state->stopping || !state->queue.empty(); });
    --state->idle;
    if (state->stopping && state->queue.empty()) break;
    // Timed out with nothing to do: a thread beyond the minimum ends, the others wait again.
    if (!woke) {
      if (state->threads > state->min_threads) break;
      continue;
    }
    auto job = std::move(state->queue.front());
    state->queue.pop_front();
    lock.unlock();
    job.run();
    // Destroys the job's captures while the mutex is still released, since their destructors may
    // run code that submits to this pool.
    job = {};
    lock.lock();
  }
  --state->threads;
  state->idle_changed.notify_all();
}

}  // namespace

ThreadPool::ThreadPool(std::size_t min_threads, std::size_t max_threads,
                       std::chrono::milliseconds keep_alive)
    : state_(std::make_shared<State>()) {
  state_->min_threads = min_threads;
  state_->max_threads = max_threads < 1 ? 1 : max_threads;
  state_->keep_alive = keep_alive;
  std::lock_guard lock(state_->mutex);
  for (std::size_t i = 0; i < min_threads; ++i) {
    ++state_->threads;
    std::thread(pool_thread, state_).detach();
  }
}

ThreadPool::~ThreadPool() { shutdown(std::chrono::milliseconds(1000)); }

bool ThreadPool::submit(Job job) {
  std::lock_guard lock(state_->mutex);
  if (state_->stopping) return false;
  state_->queue.push_back(std::move(job));
  // Compares idle threads with queued jobs rather than with zero, because a woken thread counts as
  // idle until it gets the mutex. With one idle thread and one job already waiting, a second job
  // gives 1 < 2 and starts a thread.
  if (state_->idle < state_->queue.size() && state_->threads < state_->max_threads) {
    ++state_->threads;
    std::thread(pool_thread, state_).detach();
  } else {
    state_->wake.notify_one();
  }
  return true;
}

void ThreadPool::shutdown(std::chrono::milliseconds grace) {
  std::deque<Job> cancelled;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->stopping = true;
    // Takes the queue out under the mutex, so that the cancel halves run without it and may submit
    // to a pool themselves.
    cancelled.swap(state_->queue);
  }
  state_->wake.notify_all();
  for (auto& job : cancelled) {
    if (job.cancel) job.cancel();
  }
  std::unique_lock lock(state_->mutex);
  state_->idle_changed.wait_for(lock, grace, [&] { return state_->threads == 0; });
}

// Workers are fixed at the minimum, so the 24 hours just set how often an idle one rechecks;
// blocking threads start on demand and end after 10 idle seconds.
TaskRuntime::TaskRuntime(std::size_t workers, std::size_t max_blocking)
    : workers_(std::make_shared<ThreadPool>(workers, workers, std::chrono::hours(24))),
      blocking_(std::make_shared<ThreadPool>(0, max_blocking, std::chrono::seconds(10))) {}

TaskRuntime::~TaskRuntime() { shutdown(); }

std::uint64_t TaskRuntime::next_task() {
  std::lock_guard lock(mutex_);
  return ++last_task_;
}

void TaskRuntime::spawn(std::function<void()> body, std::function<void(std::string)> on_failure) {
  auto task = next_task();
  // Shared because both halves of the job need it, and so does the refusal below.
  auto report = std::make_shared<std::function<void(std::string)>>(std::move(on_failure));
  bool queued = workers_->submit({
      [task, body = std::move(body), report] {
        try {
          body();
        } catch (...) {
          (*report)(task_panicked_text(task, std::current_exception()));
        }
      },
      [task, report] { (*report)(task_cancelled_text(task)); },
  });
  if (!queued) (*report)(task_cancelled_text(task));
}

void TaskRuntime::shutdown() {
  // Blocking work first: its cancellations continue on the workers, which still run.
  blocking_->shutdown(std::chrono::milliseconds(500));
  workers_->shutdown(std::chrono::milliseconds(1000));
}

}  // namespace ferrowin
