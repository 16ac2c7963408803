#include "server/runner.hpp"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <iostream>

namespace ferrowin::cloud::server {
namespace {

// Enough to share one sync among a burst, few enough that the first of them is
// not kept waiting long for the last.
constexpr std::size_t kMaxTogether = 64;

bool succeeded(const http::Response& r) { return r.status < 400; }

http::Response lost() { return http::Response::error(500, "internal_error"); }

http::Response unavailable() {
  return http::Response::error(503, "The database is unavailable; try again shortly.");
}

}  // namespace

std::size_t default_read_threads() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
}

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
  // A request the test surface holds would keep its thread from ever finishing.
  service_.stop_holding();
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
  readers_.join();
}

void Runner::submit(http::Request request, Done done) {
  const Lane lane = service_.lane(request);
  if (lane == Lane::kHere) {
    done(service_.handle(request));
    return;
  }
  if (lane == Lane::kRead) {
    if (auto r = service_.kept(request)) {
      done(std::move(*r));
      return;
    }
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
  // With a database server, a change that did not reach it was lost on the way
  // there: the client may try again once it is back.
  const auto loss = [this] { return db_.is_postgres() ? unavailable() : lost(); };
  bool server_gone = false;
  auto begin = [this, &server_gone] {
    try {
      db_.begin_write();
      return true;
    } catch (const store::DatabaseUnavailable& e) {
      std::cerr << "ferrowin-cloud: cannot begin a transaction: " << e.what() << '\n';
      server_gone = true;
      return false;
    } catch (const store::SqliteError& e) {
      std::cerr << "ferrowin-cloud: cannot begin a transaction: " << e.what() << '\n';
      return false;
    }
  };
  const auto savepoint = [this](const char* sql) {
    try {
      db_.exec(sql);
      return true;
    } catch (const store::SqliteError&) {
      return false;  // the transaction is gone; the check below sees it
    }
  };
  // Answers from `first` on belong to the transaction still open.
  std::size_t first = 0;
  bool open = begin();
  for (Job& job : jobs) {
    if (server_gone) {
      // Not run at all: outside a transaction its changes would not wait for the others.
      answers.push_back(unavailable());
      continue;
    }
    // PostgreSQL refuses the rest of a transaction once one statement failed
    // (SQLite undoes just that statement): each change is a savepoint, so a
    // failed one is undone alone and the others still commit.
    const bool guarded = open && db_.is_postgres() && savepoint("SAVEPOINT fw_job");
    answers.push_back(service_.handle(job.request));
    if (guarded && db_.transaction_failed()) {
      savepoint("ROLLBACK TO SAVEPOINT fw_job");
      if (succeeded(answers.back())) answers.back() = lost();
    }
    if (guarded) savepoint("RELEASE SAVEPOINT fw_job");
    if (open && !db_.in_transaction()) {
      // The database ended the transaction itself (an I/O error, a full disk, a
      // lost server connection): every change made in it is gone, so none of
      // them may be acknowledged.
      for (std::size_t i = first; i < answers.size(); ++i) {
        if (succeeded(answers[i])) answers[i] = loss();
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
        // Already rolled back by the database.
      }
      for (std::size_t i = first; i < answers.size(); ++i) {
        if (succeeded(answers[i])) answers[i] = loss();
      }
    }
  }
  held.release();
  for (std::size_t i = 0; i < jobs.size(); ++i) jobs[i].done(std::move(answers[i]));
}

}  // namespace ferrowin::cloud::server
