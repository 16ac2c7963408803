/*
 * Implements the LocationManager interface with an asynchronous GeoClue client, plus a manager
 * that answers one given position. A start creates a cancellable, arms a deadline timer and asks
 * GeoClue for a client; on_started then installs that client or records a refusal in the shared
 * GeoclueState. Location notifications and explicit reads both copy the client's fix into that
 * state, from which status and position are answered without waiting. The start callback holds the
 * state weakly and compares cancellables, so the answer to an abandoned start changes nothing.
 */
#include "geolocation/geoclue_manager.hpp"

#include <geoclue.h>

namespace ferrowin {

namespace {

constexpr const char* kDesktopId = "me.sorrelquint.ferrowin";

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

// Shared with the pending GeoClue callbacks, which may outlive a stop.
struct GeoclueState {
  LocationAuthorization status = LocationAuthorization::kNotDetermined;
  // Survives cancel(), so location() still answers after a stop, and after a restart the earlier
  // fix is reported until a new one arrives.
  std::optional<Position> last;
  GObjectPtr<GClueSimple> simple;
  GObjectPtr<GCancellable> cancellable;
  guint deadline_source = 0;

  void read_location() {
    if (!simple) return;
    GClueLocation* location = gclue_simple_get_location(simple.get());
    if (!location) return;
    last = Position{gclue_location_get_latitude(location), gclue_location_get_longitude(location)};
  }

  // The timer and the signal handler hold raw pointers to this state, so both must be detached
  // before it is destroyed. A second call finds every member empty and does nothing.
  void cancel() {
    if (deadline_source) g_source_remove(deadline_source);
    deadline_source = 0;
    if (cancellable) g_cancellable_cancel(cancellable.get());
    cancellable.reset();
    if (simple) g_signal_handlers_disconnect_by_data(simple.get(), this);
    simple.reset();
  }
};

struct StartCall {
  std::weak_ptr<GeoclueState> state;
  // Holding a reference keeps this address from being reused for a later start's cancellable,
  // which the identity check in on_started relies on.
  GObjectPtr<GCancellable> cancellable;
};

// Other failures, cancellation included, leave the status as it was, so poll_position sees no
// denial and keeps polling until its own deadline.
bool is_refusal(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_AUTH_FAILED);
}

class GeoclueManager final : public LocationManager {
 public:
  explicit GeoclueManager(std::chrono::milliseconds deadline)
      : state_(std::make_shared<GeoclueState>()), deadline_(deadline) {}
  ~GeoclueManager() override { state_->cancel(); }

  LocationAuthorization authorization_status() override { return state_->status; }

  // GeoClue asks its agent when the client starts; there is no separate request.
  void request_when_in_use_authorization() override {}

  void start_updating_location() override {
    // The cancellable stays set after a successful start too, so further starts do nothing until a
    // stop, a failure or the deadline clears it.
    if (state_->simple || state_->cancellable) return;
    state_->cancellable.reset(g_cancellable_new());
    auto call = std::make_unique<StartCall>(StartCall{
        state_, GObjectPtr<GCancellable>(G_CANCELLABLE(g_object_ref(state_->cancellable.get())))});
    state_->deadline_source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(deadline_.count()),
        [](gpointer data) -> gboolean {
          auto* state = static_cast<GeoclueState*>(data);
          // Returning G_SOURCE_REMOVE destroys this source, so its id is cleared first; otherwise
          // a later cancel() would try to remove it again.
          state->deadline_source = 0;
          if (state->cancellable) g_cancellable_cancel(state->cancellable.get());
          state->cancellable.reset();
          return G_SOURCE_REMOVE;
        },
        state_.get(), nullptr);
    // Read before the call below, because argument evaluation order is unspecified and release()
    // could otherwise empty `call` first.
    GCancellable* cancellable = call->cancellable.get();
    // Ownership of the call passes to on_started.
    gclue_simple_new(kDesktopId, GCLUE_ACCURACY_LEVEL_EXACT, cancellable, &on_started,
                     call.release());
  }

  void stop_updating_location() override {
    // Must come before cancel(), which drops the client the final fix is read from.
    state_->read_location();
    state_->cancel();
  }

  std::optional<Position> location() override {
    state_->read_location();
    return state_->last;
  }

 private:
  static void on_started(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<StartCall> call(static_cast<StartCall*>(data));
    GError* error = nullptr;
    GClueSimple* simple = gclue_simple_new_finish(result, &error);
    auto state = call->state.lock();
    // False once the manager is gone, or after a stop, a deadline or a newer start has replaced or
    // cleared the cancellable.
    bool current = state && state->cancellable.get() == call->cancellable.get();
    if (!simple) {
      if (current && is_refusal(error)) state->status = LocationAuthorization::kDenied;
      if (current) state->cancel();
      g_clear_error(&error);
      return;
    }
    if (!current) {
      g_object_unref(simple);
      return;
    }
    // The deadline covers the start alone; left armed, it would later clear the cancellable of a
    // running client.
    if (state->deadline_source) g_source_remove(state->deadline_source);
    state->deadline_source = 0;
    state->simple.reset(simple);
    state->status = LocationAuthorization::kAuthorizedWhenInUse;
    g_signal_connect_swapped(simple, "notify::location",
                             G_CALLBACK(+[](GeoclueState* s) { s->read_location(); }), state.get());
    // The notification reports later changes, so a fix the client already has is picked up here.
    state->read_location();
  }

  std::shared_ptr<GeoclueState> state_;
  std::chrono::milliseconds deadline_;
};

class FixedManager final : public LocationManager {
 public:
  explicit FixedManager(Position position) : position_(position) {}
  LocationAuthorization authorization_status() override {
    return LocationAuthorization::kAuthorizedWhenInUse;
  }
  void request_when_in_use_authorization() override {}
  void start_updating_location() override {}
  void stop_updating_location() override {}
  std::optional<Position> location() override { return position_; }

 private:
  Position position_;
};

}  // namespace

std::unique_ptr<LocationManager> make_geoclue_manager(std::chrono::milliseconds start_deadline) {
  return std::make_unique<GeoclueManager>(start_deadline);
}

std::unique_ptr<LocationManager> make_fixed_manager(Position position) {
  return std::make_unique<FixedManager>(position);
}

}  // namespace ferrowin
