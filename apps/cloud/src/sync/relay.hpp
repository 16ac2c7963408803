#pragma once
// Live sync across service instances that share one PostgreSQL database. Each
// change notice, message and revoked session a Hub reports is published on one
// NOTIFY channel (the user id and the kind in the payload); every other instance
// hands what it hears to its own Hub, which coalesces per user as for its own
// changes and only ever reaches that user's sockets.
#include <atomic>
#include <cstdint>
#include <future>
#include <stop_token>
#include <string>
#include <thread>

#include "store/sqlite.hpp"
#include "sync/hub.hpp"

namespace ferrowin::cloud::sync {

inline constexpr const char* kChannel = "ferrowin_sync";

class PgRelay : public Relay {
 public:
  // `conninfo` opens the listening connection; notices are published through
  // `db` on the calling thread's connection. Returns once the first attempt to
  // listen is over, so that a service which then announces its address hears
  // the other instances' notices from its first socket on.
  PgRelay(std::string conninfo, store::Database& db, Hub& hub);
  ~PgRelay() override;
  PgRelay(const PgRelay&) = delete;
  PgRelay& operator=(const PgRelay&) = delete;

  void publish(char kind, const std::string& user_id, const std::string& text) override;

 private:
  void listen_loop(const std::stop_token& stop);
  void deliver(const std::string& payload);

  std::string conninfo_;
  store::Database& db_;
  Hub& hub_;
  std::string instance_;  // tells this process's own notices from the others'
  std::promise<void> first_attempt_;
  std::jthread listener_;
};

}  // namespace ferrowin::cloud::sync
