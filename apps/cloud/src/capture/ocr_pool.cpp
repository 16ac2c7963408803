/*
 * Runs image reading on a fixed set of threads behind a bounded queue. A job is admitted by
 * submit, taken by a worker, and answered through its `later` object, either by that worker or by
 * stop if it was still queued. The mutex guards the queue, the per-user counts and the statistics;
 * reading and answering happen outside it.
 */
#include "capture/ocr_pool.hpp"

#include "capture/image_reader.hpp"

namespace ferrowin::cloud::capture {
namespace {

// Logged for a job dropped because its client went away; nobody reads it.
constexpr int kClientGone = 499;

}  // namespace

OcrPool::OcrPool(OcrLimits limits) : limits_(limits) {
  // With no threads, admitted jobs would wait until stop.
  if (limits_.threads == 0) limits_.threads = 1;
  threads_.reserve(limits_.threads);
  for (std::size_t i = 0; i < limits_.threads; ++i) threads_.emplace_back([this] { work(); });
}

OcrPool::~OcrPool() { stop(); }

OcrPool::Admission OcrPool::submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return Admission::kStopped;
    auto& mine = in_flight_[job.user];
    // The count covers a user's queued and running jobs alike, as release runs only once a job is
    // done.
    if (mine >= limits_.per_user) return Admission::kUserBusy;
    if (queue_.size() >= limits_.queue) {
      // The lookup above created an entry for a user with no jobs; it is removed so refused users
      // don't pile up in the map.
      if (mine == 0) in_flight_.erase(job.user);
      return Admission::kFull;
    }
    ++mine;
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
  return Admission::kQueued;
}

void OcrPool::stop() {
  std::deque<Job> left;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
    // The waiting jobs are taken out so they can be answered without the lock, which release takes
    // itself. Jobs already running finish normally before join returns.
    left.swap(queue_);
  }
  wake_.notify_all();
  for (Job& job : left) {
    release(job.user);
    job.later->finish(http::Response::error(503, "The service is stopping; try again shortly."));
  }
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

void OcrPool::release(const std::string& user) {
  std::lock_guard lock(mutex_);
  auto it = in_flight_.find(user);
  if (it != in_flight_.end() && --it->second == 0) in_flight_.erase(it);
}

void OcrPool::work() {
  ImageReader reader;  // this thread's own engine, loaded on first use
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Waking to an empty queue means the pool is stopping.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      ++running_;
    }
    const auto gone = [&] { return job.later->abandoned(); };
    bool dropped = gone();
    if (!dropped && job.hold) {
      job.hold();
      // Asked again because the client may have left during the hold.
      dropped = gone();
    }
    http::Response reply;
    if (dropped) {
      reply = http::Response::error(kClientGone, "The client went away before its image was read.");
    } else {
      // A job without an image skips the engine, and its finish gets an empty list of lines.
      Result<std::vector<OcrLine>> lines = job.image.empty()
                                               ? Result<std::vector<OcrLine>>(std::vector<OcrLine>())
                                               : reader.read_lines(job.image);
      job.image.clear();
      // An exception leaving a thread's function would end the whole process, so it becomes a 500
      // for this job alone.
      try {
        reply = job.finish(std::move(lines));
      } catch (const std::exception&) {
        reply = http::Response::error(500, "internal_error");
      }
    }
    {
      std::lock_guard lock(mutex_);
      --running_;
      // read_ counts every job that wasn't dropped, including those answered with an error.
      ++(dropped ? dropped_ : read_);
    }
    // The user's place is free before the answer goes out, so a client that
    // sends its next image on receiving this answer finds room for it.
    release(job.user);
    job.later->finish(std::move(reply));
  }
}

nlohmann::json OcrPool::describe() const {
  std::lock_guard lock(mutex_);
  return {{"threads", limits_.threads},
          {"queued", queue_.size()},
          {"running", running_},
          {"read", read_},
          {"dropped", dropped_}};
}

}  // namespace ferrowin::cloud::capture
