#include "lib/signals.hpp"

#include <csignal>
#include <initializer_list>

namespace ferrowin {

namespace {

// Written from a signal handler, so it can only be a lock-free flag.
volatile std::sig_atomic_t g_exit_requested = 0;

void note_exit_request(int) { g_exit_requested = 1; }

}  // namespace

void catch_early_exit_signals() {
  struct sigaction action {};
  action.sa_handler = note_exit_request;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

bool take_early_exit_request() {
  const bool requested = g_exit_requested != 0;
  g_exit_requested = 0;
  return requested;
}

}  // namespace ferrowin
