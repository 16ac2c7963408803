#include "server/runner.hpp"

#include <boost/asio/post.hpp>
#include <iostream>

namespace ferrowin::cloud::server {
namespace {

// Enough to share one sync among a burst, few enough that the first of them is
// not kept waiting long for the last.
constexpr std::size_t kMaxTogether = 64;

bool succeeded(const http::Response& r) { return r.status < 400; }

http::Response lost() { return http::Response::error(500, "internal_error"); }

}  // namespace

Runner::Runner(Service& service, store::Database& db, sync::Hub& hub, std::size_t read_threads)
    : service_(service),
      db_(db),
      hub_(hub),
      readers_(read_threads == 0 ? 1 : read_threads),
      writer_([this] { write_loop(); }) {}

Runner::~Runner() { stop(); }

void Runner::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
  readers_.join();
}

void Runner::submit(http::Request request, Done done) {
  const Lane lane = service_.lane(request);
  if (lane == Lane::kRead) {
    boost::asio::post(readers_,
                      [this, request = std::move(request), done = std::move(done)]() mutable {
                        done(service_.handle(request));
                      });
    return;
  }
  {
    std::lock_guard lock(mutex_);
    writes_.push_back({std::move(request), std::move(done), lane});
  }
  wake_.notify_one();
}

void Runner::write_loop() {
  for (;;) {
    std::vector<Job> jobs;
    bool alone = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !writes_.empty(); });
      if (writes_.empty()) return;  // stopping, and nothing left to do
      alone = writes_.front().lane == Lane::kAlone;
      do {
        jobs.push_back(std::move(writes_.front()));
        writes_.pop_front();
      } while (!alone && !writes_.empty() && jobs.size() < kMaxTogether &&
               writes_.front().lane != Lane::kAlone);
    }
    if (alone) {
      // The test surface may reset the whole database: no transaction around it.
      jobs.front().done(service_.handle(jobs.front().request));
    } else {
      run_together(jobs);
    }
  }
}

void Runner::run_together(std::vector<Job>& jobs) {
  std::vector<http::Response> answers;
  answers.reserve(jobs.size());
  // Notices wait for the commit, so no client refetches before the change is there.
  sync::HeldChanges held(hub_);
  auto begin = [this] {
    try {
      db_.exec("BEGIN IMMEDIATE");
      return true;
    } catch (const store::SqliteError& e) {
      std::cerr << "ferrowin-cloud: cannot begin a transaction: " << e.what() << '\n';
      return false;
    }
  };
  // Answers from `first` on belong to the transaction still open.
  std::size_t first = 0;
  bool open = begin();
  for (Job& job : jobs) {
    answers.push_back(service_.handle(job.request));
    if (open && sqlite3_get_autocommit(db_.handle()) != 0) {
      // SQLite ended the transaction itself (an I/O error, a full disk): every
      // change made in it is gone, so none of them may be acknowledged.
      for (std::size_t i = first; i < answers.size(); ++i) {
        if (succeeded(answers[i])) answers[i] = lost();
      }
      first = answers.size();
      open = begin();
    }
  }
  if (open) {
    try {
      db_.exec("COMMIT");
    } catch (const store::SqliteError& e) {
      std::cerr << "ferrowin-cloud: commit failed: " << e.what() << '\n';
      try {
        db_.exec("ROLLBACK");
      } catch (const store::SqliteError&) {
        // Already rolled back by SQLite.
      }
      for (std::size_t i = first; i < answers.size(); ++i) {
        if (succeeded(answers[i])) answers[i] = lost();
      }
    }
  }
  held.release();
  for (std::size_t i = 0; i < jobs.size(); ++i) jobs[i].done(std::move(answers[i]));
}

}  // namespace ferrowin::cloud::server
