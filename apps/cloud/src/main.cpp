// ferrowin-cloud: the local cloud service.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl/context.hpp>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/service.hpp"
#include "server/server.hpp"
#include "server/socket_activation.hpp"
#include "store/core_schema.hpp"
#include "store/migrations.hpp"
#include "sync/hub.hpp"
#include "sync/relay.hpp"

namespace {

// The values in force when an option is not given. The two connection limits start at 0, which the
// command line itself does not accept.
struct Options {
  std::string listen = "127.0.0.1:8787";
  std::string db;
  bool demo = false;
  bool test_hooks = false;
  std::optional<std::filesystem::path> web_root;
  std::vector<std::string> allowed_hosts;
  std::vector<std::string> allowed_feed_hosts;
  std::int64_t session_days = 90;
  std::size_t max_connections = 0;
  std::size_t max_per_peer = 0;
  std::size_t read_threads = ferrowin::cloud::server::default_read_threads();
  std::size_t reply_cache_mb = 64;
  std::string tls_cert;
  std::string tls_key;
};

// A whole number from `min` to `max`, or nothing.
std::optional<std::int64_t> parse_count(const std::string& text, std::int64_t min,
                                        std::int64_t max) {
  // Checking for digits first rules out signs, spaces and forms such as "1e3", and the limit of
  // nine digits keeps stoll from overflowing.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const std::int64_t v = std::stoll(text);
  if (v < min || v > max) return std::nullopt;
  return v;
}

// Returns the code so that main can report and leave in one statement. In main, 2 goes with wrong
// or conflicting options and 1 with a failing database, demo seeding or listening socket.
int fail(const std::string& message, int code = 1) {
  std::cerr << "ferrowin-cloud: " << message << '\n';
  return code;
}

}  // namespace

// Options are parsed and checked against each other before the database is touched, and the schema
// is migrated before the service is built on it. The locals are destroyed in reverse order, so the
// runner goes before the service, hub and database it was given.
int main(int argc, char** argv) {
  namespace asio = boost::asio;
  using namespace ferrowin::cloud;
  Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument and moves i past it, so the loop does not read it as an option. It
    // is taken whatever it looks like, which lets a value begin with a dash.
    auto value = [&](const char* name) -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      (void)name;
      return std::string(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << ferrowin::cloud::usage_text();
      return 0;
    } else if (arg == "--listen" || arg == "--db" || arg == "--web-root" || arg == "--tls-cert" ||
               arg == "--tls-key") {
      auto v = value(arg.c_str());
      if (!v || v->empty()) return fail(arg + " needs a value (see --help)", 2);
      if (arg == "--tls-cert")
        opt.tls_cert = *v;
      else if (arg == "--tls-key")
        opt.tls_key = *v;
      else if (arg == "--listen")
        opt.listen = *v;
      else if (arg == "--db")
        opt.db = *v;
      else
        opt.web_root = *v;
    } else if (arg == "--allow-host") {
      auto v = value(arg.c_str());
      if (!v || v->empty()) return fail(arg + " needs a host name (see --help)", 2);
      // The option can be repeated; each use adds one host.
      opt.allowed_hosts.push_back(*v);
    } else if (arg == "--allow-feed-host") {
      auto v = value(arg.c_str());
      if (!v || v->empty()) return fail(arg + " needs a host name (see --help)", 2);
      opt.allowed_feed_hosts.push_back(*v);
    } else if (arg == "--session-days" || arg == "--max-connections" ||
               arg == "--max-connections-per-peer") {
      auto v = value(arg.c_str());
      const bool days = arg == "--session-days";
      // Zero is refused for all three, so the connection limits keep their default of 0 only when
      // the option is left out.
      auto n = v ? parse_count(*v, 1, days ? 3650 : 1000000) : std::nullopt;
      if (!n) return fail(arg + " needs a whole number" + (days ? " of days, 1 to 3650" : ""), 2);
      if (days)
        opt.session_days = *n;
      else if (arg == "--max-connections")
        opt.max_connections = static_cast<std::size_t>(*n);
      else
        opt.max_per_peer = static_cast<std::size_t>(*n);
    } else if (arg == "--read-threads" || arg == "--reply-cache-mb") {
      auto v = value(arg.c_str());
      const bool threads = arg == "--read-threads";
      // Zero is a valid cache size but not a valid number of threads. The upper limit of 65536 MiB
      // is 2^36 bytes, which fits a 64-bit size once it is converted below.
      auto n = v ? parse_count(*v, threads ? 1 : 0, threads ? 64 : 65536) : std::nullopt;
      if (!n) {
        return fail(arg + " needs a whole number" + (threads ? ", 1 to 64" : " of MiB, 0 to 65536"),
                    2);
      }
      (threads ? opt.read_threads : opt.reply_cache_mb) = static_cast<std::size_t>(*n);
    } else if (arg == "--demo") {
      opt.demo = true;
    } else if (arg == "--test-hooks") {
      opt.test_hooks = true;
    } else {
      return fail("unknown option " + arg + " (see --help)", 2);
    }
  }
  if (opt.db.empty()) return fail("--db PATH or URL is required (see --help)", 2);

  // Splitting at the last colon leaves the colons of an IPv6 address alone: "[::1]:8787" gives
  // "[::1]" and "8787", and the brackets come off next.
  auto colon = opt.listen.rfind(':');
  if (colon == std::string::npos) return fail("--listen must be HOST:PORT, got " + opt.listen, 2);
  std::string host = opt.listen.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  // make_address reads numeric addresses only, so this one name is translated by hand.
  if (host == "localhost") host = "127.0.0.1";
  boost::system::error_code ec;
  auto address = asio::ip::make_address(host, ec);
  if (ec) return fail("--listen host must be an IP address, got " + host, 2);
  int port = -1;
  try {
    // Holds how many characters stoi consumed. For "87x" it is 2 of 3, so the port is refused
    // rather than read as 87.
    std::size_t used = 0;
    port = std::stoi(opt.listen.substr(colon + 1), &used);
    if (used != opt.listen.size() - colon - 1) port = -1;
  } catch (const std::exception&) {
    port = -1;
  }
  // Port 0 is accepted and lets the system pick a free port; the startup message then shows the
  // one chosen.
  if (port < 0 || port > 65535) return fail("--listen port must be 0 to 65535", 2);
  if (opt.test_hooks && !address.is_loopback()) {
    return fail("--test-hooks is only allowed when listening on loopback", 2);
  }
  // True when exactly one of the two is given.
  if (opt.tls_cert.empty() != opt.tls_key.empty()) {
    return fail("--tls-cert and --tls-key go together", 2);
  }
  const bool tls = !opt.tls_cert.empty();
  // Plain HTTP stays on this computer: other devices reach the service over TLS only.
  if (!tls && !address.is_loopback()) {
    return fail(
        "listening beyond loopback needs --tls-cert and --tls-key (plain HTTP is only "
        "served on loopback)",
        2);
  }
  std::shared_ptr<asio::ssl::context> tls_context;
  std::string fingerprint;
  if (tls) {
    try {
      tls_context = server::tls_context(opt.tls_cert, opt.tls_key);
    } catch (const boost::system::system_error& e) {
      return fail("cannot use the TLS certificate " + opt.tls_cert + " and key " + opt.tls_key +
                      ": " + e.what(),
                  2);
    }
    // Stays empty without TLS. The same text is handed to the service and printed at startup.
    fingerprint = server::certificate_fingerprint(opt.tls_cert);
  }
  if (opt.web_root && !std::filesystem::is_directory(*opt.web_root)) {
    return fail("--web-root " + opt.web_root->string() + " is not a directory", 2);
  }

  // The optional lets the database be opened inside the try block and still live until main ends.
  std::optional<store::Database> db;
  try {
    db.emplace(opt.db);
  } catch (const std::exception& e) {
    return fail(std::string(e.what()));
  }
  // Kept listings are only dropped on this process's own commits; other
  // instances on the same server commit too.
  if (db->is_postgres()) opt.reply_cache_mb = 0;
  try {
    store::migrate(*db, store::all_migrations());
  } catch (const std::exception& e) {
    // For PostgreSQL the message leaves out the URL, which can contain a password.
    return fail("cannot migrate database " +
                (db->is_postgres() ? std::string("(PostgreSQL)") : opt.db) + ": " + e.what());
  }

  // The hint of 1 tells Asio that a single thread runs this context, which is the main thread in
  // ioc.run() below.
  asio::io_context ioc{1};
  ServiceClock clock;
  sync::Hub hub(ioc);
  // Instances sharing a PostgreSQL database tell each other's sockets of changes.
  std::unique_ptr<sync::PgRelay> relay;
  if (db->is_postgres()) {
    // main owns the relay, and the hub gets a plain pointer to it that has to be cleared before
    // the relay is destroyed.
    relay = std::make_unique<sync::PgRelay>(opt.db, *db, hub);
    hub.set_relay(relay.get());
  }
  // The listen address is a name the service is reached at; so are loopback names.
  opt.allowed_hosts.push_back(host.find(':') != std::string::npos ? "[" + host + "]" : host);
  // session_days is a 64-bit value, so the product is computed in 64 bits: the default 90 days are
  // 7,776,000,000 ms, too many for 32 bits.
  Service service(*db, clock, hub,
                  {.test_hooks = opt.test_hooks,
                   .web_root = opt.web_root,
                   .allowed_hosts = opt.allowed_hosts,
                   .allowed_feed_hosts = opt.allowed_feed_hosts,
                   .session_lifetime_ms = opt.session_days * 24 * 60 * 60 * 1000,
                   .reply_cache_bytes = opt.reply_cache_mb * 1024 * 1024,
                   .tls_fingerprint = fingerprint});
  if (opt.demo) {
    try {
      // Seeding comes before the listener starts, so the first request already finds the demo
      // account.
      if (service.seed_demo_if_missing()) std::cerr << "ferrowin-cloud: seeded the demo account\n";
    } catch (const std::exception& e) {
      return fail(std::string("cannot seed the demo account: ") + e.what());
    }
  }

  server::Runner runner(service, *db, hub, opt.read_threads);
  std::shared_ptr<server::Listener> listener;
  try {
    const server::ConnectionLimits limits{.total = opt.max_connections,
                                          .per_peer = opt.max_per_peer};
    // An inherited socket takes the place of the --listen address. The checks made on that address
    // say nothing about this socket, so its real address is read back and both loopback rules are
    // applied again.
    if (auto inherited = server::activated_socket()) {
      listener = std::make_shared<server::Listener>(ioc, *inherited, service, runner, hub, limits);
      address = listener->local_endpoint().address();
      if (opt.test_hooks && !address.is_loopback()) {
        return fail("--test-hooks is only allowed when listening on loopback", 2);
      }
      if (!tls && !address.is_loopback()) {
        return fail("a socket beyond loopback needs --tls-cert and --tls-key", 2);
      }
    } else {
      listener = std::make_shared<server::Listener>(
          ioc, asio::ip::tcp::endpoint(address, static_cast<unsigned short>(port)), service, runner,
          hub, limits);
    }
  } catch (const boost::system::system_error& e) {
    return fail("cannot listen on " + opt.listen + ": " + e.code().message());
  }
  // Signals are caught before the address is announced, so a caller that stops us
  // right after reading it gets a clean exit.
  asio::signal_set signals(ioc, SIGINT, SIGTERM);
  // The handler runs inside ioc.run() on this thread, so the locals it captures by reference are
  // still alive. Only two signals are registered, so one that is not SIGINT is SIGTERM.
  signals.async_wait([&](const boost::system::error_code&, int sig) {
    std::cerr << "ferrowin-cloud: " << (sig == SIGINT ? "SIGINT" : "SIGTERM") << ", stopping\n";
    listener->stop();
    hub.drop_all();
    // Makes ioc.run() return without waiting for work that is still pending, and main goes on to
    // its cleanup.
    ioc.stop();
  });
  // TLS is set before start(), so that no connection is taken up without it.
  if (tls_context) listener->use_tls(tls_context);
  listener->start();
  if (!address.is_loopback()) {
    std::cerr << "ferrowin-cloud: warning: listening beyond loopback on "
              << listener->local_endpoint() << '\n';
  }
  // Read back from the listener because the option may have asked for port 0 or been replaced by
  // an inherited socket.
  auto ep = listener->local_endpoint();
  std::cerr << "ferrowin-cloud: listening on " << (tls ? "https://" : "http://")
            << ep.address().to_string() << ':' << ep.port()
            << (opt.test_hooks ? " (test hooks on)" : "") << '\n';
  if (tls) std::cerr << "ferrowin-cloud: TLS certificate SHA-256 " << fingerprint << '\n';

  // Blocks here for the life of the service, until the signal handler stops the context.
  ioc.run();
  // The runner is stopped while the service and database it was given still exist.
  runner.stop();
  // The relay is declared after the hub and so destroyed before it; clearing the pointer keeps the
  // hub from holding one to a dead relay.
  hub.set_relay(nullptr);
  return 0;
}
