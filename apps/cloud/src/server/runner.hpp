#pragma once
// Runs requests off the I/O thread so that one slow request cannot hold up the
// others. Reads go to a pool of threads, each with its own database connection,
// and run side by side under WAL. Changes go to one writing thread, which commits
// the changes waiting together in one transaction (one sync of the log for all of
// them) and answers none of them before that commit is durable. Test-surface
// requests run on the writing thread too, alone.
#include <boost/asio/thread_pool.hpp>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/service.hpp"
#include "store/sqlite.hpp"
#include "sync/hub.hpp"

namespace ferrowin::cloud::server {

// One reading thread per core, at least two so that one slow read cannot hold
// up the rest. More threads than cores only compete with the I/O thread, which
// answers kept listings and moves every reply.
std::size_t default_read_threads();

class Runner {
 public:
  // Called on a worker thread with the answer.
  using Done = std::function<void(http::Response)>;

  Runner(Service& service, store::Database& db, sync::Hub& hub,
         std::size_t read_threads = default_read_threads());
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  void submit(http::Request request, Done done);
  // Finishes the work already queued and stops the threads.
  void stop();

 private:
  struct Job {
    http::Request request;
    Done done;
    Lane lane;
  };
  void write_loop();
  // Runs jobs in one transaction and answers them once it is committed.
  void run_together(std::vector<Job>& jobs);

  Service& service_;
  store::Database& db_;
  sync::Hub& hub_;
  boost::asio::thread_pool readers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> writes_;
  bool stopping_ = false;
  std::thread writer_;
};

}  // namespace ferrowin::cloud::server
