/*
 * Obtains one position by driving a LocationManager from another thread. Each step is posted to
 * the main thread through on_main, which blocks for the step's answer; poll_position chains a
 * start, repeated readings and a stop. Readings carry status and position together, so each
 * decision rests on a single visit to the manager.
 */
#include "position.hpp"

#include <thread>
#include <utility>

#include "lib/commands_channel.hpp"

namespace ferrowin {

namespace {

struct Reading {
  LocationAuthorization status = LocationAuthorization::kNotDetermined;
  std::optional<Position> position;
};

// Runs `step` with the manager on the main thread and waits for its answer.
template <class T>
Outcome<T> on_main(MainThread& main, const std::shared_ptr<ManagerCell>& cell,
                   std::function<T(LocationManager&)> step, std::chrono::milliseconds timeout) {
  // The posted step owns copies of the cell and the sender, so both remain valid if this wait
  // times out; a timeout does not withdraw the step.
  auto [sender, receiver] = one_shot<T>();
  auto refused =
      main.post([cell, sender, step = std::move(step)] { sender->send(step(cell->get())); });
  if (refused) return fail(*refused);
  // Our copy of the sender must go, or a dropped step would look like a slow one.
  sender.reset();
  return receiver.recv_timeout(timeout);
}

}  // namespace

Outcome<Position> poll_position(MainThread& main, std::shared_ptr<ManagerCell> cell,
                                const PollTiming& timing) {
  auto started = on_main<Unit>(
      main, cell,
      [](LocationManager& manager) {
        if (manager.authorization_status() == LocationAuthorization::kNotDetermined) {
          manager.request_when_in_use_authorization();
        }
        manager.start_updating_location();
        return Unit{};
      },
      timing.step_timeout);
  if (!started) return fail(started.error());

  // Counted from the end of the start step. With the default timing, 30000 ms at 400 ms intervals
  // allows at most 76 readings, the first one immediate.
  auto deadline = std::chrono::steady_clock::now() + timing.deadline;
  Outcome<Position> result = fail(kPositionTimeout);
  for (;;) {
    auto reading = on_main<Reading>(
        main, cell,
        [](LocationManager& manager) {
          return Reading{manager.authorization_status(), manager.location()};
        },
        timing.step_timeout);
    if (!reading) return fail(reading.error());
    // A position wins over the status, so a fix the manager already holds is returned even when
    // access is denied.
    if (reading.value().position) {
      result = *reading.value().position;
      break;
    }
    auto status = reading.value().status;
    if (status == LocationAuthorization::kRestricted || status == LocationAuthorization::kDenied) {
      result = fail(kPositionDenied);
      break;
    }
    // Checked after the reading, so even a zero deadline gets one attempt.
    if (std::chrono::steady_clock::now() >= deadline) {
      result = fail(kPositionTimeout);
      break;
    }
    std::this_thread::sleep_for(timing.interval);
  }

  // The outcome is ignored: a failed or slow stop does not replace the result already found.
  on_main<Unit>(
      main, cell,
      [](LocationManager& manager) {
        manager.stop_updating_location();
        return Unit{};
      },
      timing.step_timeout);
  return result;
}

}  // namespace ferrowin
