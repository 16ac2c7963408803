#pragma once
// Screenshots are read on a small pool of threads of their own, never on the
// threads that answer requests: a burst of images from one user then costs the
// others nothing but the cores the pool uses. Each thread keeps its own OCR
// engine. The pool is bounded three ways: its threads, a queue of jobs waiting
// for them, and a few jobs in flight per user; a job past any bound is refused
// at once rather than queued without end. A job whose client has gone away is
// dropped before its reading starts.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "capture/image_draft.hpp"
#include "core/result.hpp"
#include "http/later.hpp"

namespace ferrowin::cloud::capture {

struct OcrLimits {
  std::size_t threads = 2;
  std::size_t per_user = 2;  // queued and running together
  std::size_t queue = 16;    // waiting for a thread, all users together
};

class OcrPool {
 public:
  struct Job {
    std::string user;
    // The image to read; empty when there is nothing to read (the canned mode).
    std::string image;
    // Where the test surface may hold the job: called on the pool's thread just
    // before the reading starts. Empty outside tests.
    std::function<void()> hold;
    // Makes the reply from what was read (the lines, or why they could not be read).
    std::function<http::Response(Result<std::vector<OcrLine>>)> finish;
    std::shared_ptr<http::Later> later;
  };
  enum class Admission { kQueued, kUserBusy, kFull, kStopped };

  explicit OcrPool(OcrLimits limits = {});
  ~OcrPool();
  OcrPool(const OcrPool&) = delete;
  OcrPool& operator=(const OcrPool&) = delete;

  // Queues the job, or says which bound refused it (the job is then dropped).
  Admission submit(Job job);
  // Answers the jobs still queued as unavailable, lets the running ones end and
  // stops the threads; later submissions are refused.
  void stop();
  // {threads, queued, running, read, dropped}: `dropped` counts jobs whose
  // client had gone before their reading started.
  nlohmann::json describe() const;

 private:
  void work();
  void release(const std::string& user);

  OcrLimits limits_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::map<std::string, std::size_t> in_flight_;
  std::size_t running_ = 0;
  std::size_t read_ = 0;
  std::size_t dropped_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace ferrowin::cloud::capture
