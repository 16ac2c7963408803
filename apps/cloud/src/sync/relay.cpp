#include "sync/relay.hpp"

#include <libpq-fe.h>
#include <poll.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <random>

namespace ferrowin::cloud::sync {
namespace {

// Writes 64 random bits as 16 hex digits, lowest four bits first; hex holds no tab, so the id
// cannot upset the payload's fields.
std::string random_instance() {
  std::random_device rd;
  const std::uint64_t v = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) out += kHex[(v >> (i * 4)) & 0xf];
  return out;
}

struct ConnCloser {
  void operator()(PGconn* c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, ConnCloser>;

// Sleeps in 50 ms steps so that a stop request does not wait out the whole pause.
void pause(const std::stop_token& stop, std::chrono::milliseconds total) {
  const auto until = std::chrono::steady_clock::now() + total;
  while (!stop.stop_requested() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

PgRelay::PgRelay(std::string conninfo, store::Database& db, Hub& hub)
    : conninfo_(std::move(conninfo)),
      db_(db),
      hub_(hub),
      instance_(random_instance()),
      listener_([this](const std::stop_token& stop) { listen_loop(stop); }) {
  first_attempt_.get_future().wait();
}

// Joins before the members go. An idle loop sees the stop within about 200 ms, but a connection
// attempt under way is waited out.
PgRelay::~PgRelay() {
  listener_.request_stop();
  if (listener_.joinable()) listener_.join();
}

// Payload: instance, kind, user id and text, separated by tabs (ids and JSON
// text never hold a raw tab).
void PgRelay::publish(char kind, const std::string& user_id, const std::string& text) {
  const std::string payload = instance_ + '\t' + kind + '\t' + user_id + '\t' + text;
  try {
    // The function form takes bound parameters, which a NOTIFY statement does not. Inside an open
    // transaction, the notice goes out only at commit.
    store::Statement st(db_, "SELECT pg_notify(?, ?)");
    st.bind(1, kChannel).bind(2, payload).run();
  } catch (const store::SqliteError& e) {
    // Other instances' clients still poll; this one's sockets were told already.
    std::cerr << "ferrowin-cloud: cannot pass a change on to other instances: " << e.what() << '\n';
  }
}

void PgRelay::deliver(const std::string& payload) {
  const auto a = payload.find('\t');
  // PostgreSQL also notifies the sender's own listening connection, and this hub has already acted
  // on those.
  if (a == std::string::npos || payload.compare(0, a, instance_) == 0) return;
  const auto b = payload.find('\t', a + 1);
  const auto c = b == std::string::npos ? b : payload.find('\t', b + 1);
  // The kind must be exactly one character. For "ab\tc\tu1\t", a is 2, b is 4 and c is 7, giving
  // kind 'c', user "u1" and an empty text.
  if (b != a + 2 || c == std::string::npos) return;
  const char kind = payload[a + 1];
  const std::string user = payload.substr(b + 1, c - b - 1);
  const std::string text = payload.substr(c + 1);
  hub_.from_elsewhere(kind, user, text);
}

void PgRelay::listen_loop(const std::stop_token& stop) {
  bool heard_before = false;
  bool attempted = false;
  // Whether it listens or not, the constructor waits no longer than one attempt:
  // a database that is away at start must not keep the service from starting.
  const auto attempt_over = [this, &attempted] {
    if (!attempted) first_attempt_.set_value();
    attempted = true;
  };
  while (!stop.stop_requested()) {
    Conn conn(PQconnectdb(conninfo_.c_str()));
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) {
      attempt_over();
      pause(stop, std::chrono::milliseconds(500));
      continue;
    }
    {
      PGresult* r = PQexec(conn.get(), (std::string("LISTEN ") + kChannel).c_str());
      const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
      attempt_over();
      if (!ok) {
        pause(stop, std::chrono::milliseconds(500));
        continue;
      }
    }
    // Notices sent while no connection listened are gone: every socket here
    // refetches once.
    if (heard_before) hub_.changed_everyone();
    heard_before = true;
    while (!stop.stop_requested()) {
      pollfd fd{PQsocket(conn.get()), POLLIN, 0};
      const int ready = ::poll(&fd, 1, 200);
      if (ready < 0) break;
      if (ready == 0) continue;
      if (PQconsumeInput(conn.get()) == 0) break;  // the server went away
      while (PGnotify* n = PQnotifies(conn.get())) {
        std::string payload = n->extra != nullptr ? n->extra : "";
        PQfreemem(n);
        deliver(payload);
      }
    }
    if (!stop.stop_requested()) {
      std::cerr << "ferrowin-cloud: lost the live-sync connection to the database; reconnecting\n";
    }
  }
}

}  // namespace ferrowin::cloud::sync
