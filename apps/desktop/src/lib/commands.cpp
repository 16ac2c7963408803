/*
 * Turns a command name and JSON arguments from the page into native work, and sends the result or
 * an error text back through the command's ReplyGuard. dispatch parses the arguments, offers them
 * to dispatch_command for the built-in names, then looks in the table that add fills, and rejects
 * a name found in neither. A built-in command changes threads twice: a worker task starts the
 * blocking job, and the job's outcome comes back on a worker, where the reply is answered. The
 * reply is moved along this path, so code that has handed it on must not use it again.
 */
#include "lib/commands.hpp"

#include <utility>

#include "lib/json_text.hpp"

namespace ferrowin {

namespace {

using nlohmann::json;

// How a JSON value that is not a text is described in an argument error.
std::string not_a_text(const json& value) {
  std::string found;
  switch (value.type()) {
    case json::value_t::null:
      found = "null";
      break;
    case json::value_t::boolean:
      found = std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
      break;
    // The parser stores 5 as unsigned and -5 as signed, so both cases are needed to call either an
    // integer. The value 5 gives "invalid type: integer `5`, expected a string".
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      found = "integer `" + json_text(value) + "`";
      break;
    case json::value_t::number_float:
      found = "floating point `" + json_text(value) + "`";
      break;
    case json::value_t::array:
      found = "sequence";
      break;
    case json::value_t::object:
      found = "map";
      break;
    default:
      found = "value";
      break;
  }
  return "invalid type: " + found + ", expected a string";
}

// Moves the reply into a shared holder so it can travel through copyable callbacks;
// whoever answers first wins, and a holder dropped unanswered still answers.
std::shared_ptr<ReplyGuard> share(ReplyGuard& reply) {
  return std::make_shared<ReplyGuard>(std::move(reply));
}

}  // namespace

std::string nudge_identifier(std::chrono::system_clock::time_point now) {
  auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch());
  // A negative count would put a second dash into the identifier, so it is held at 0. A clock 1.5
  // s past the epoch gives "nudge-1500000000".
  long long count = since_epoch.count() < 0 ? 0 : since_epoch.count();
  return "nudge-" + std::to_string(count);
}

std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view reason) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += reason;
  return text;
}

// Arguments that are not an object count as a missing key, while a key that holds null gets the
// type error. An empty text is accepted.
Outcome<std::string> required_text(const json& args, std::string_view command,
                                   std::string_view key) {
  auto missing = [&] {
    return fail(invalid_args_text(
        command, key,
        "command " + std::string(command) + " missing required key " + std::string(key)));
  };
  if (!args.is_object()) return missing();
  auto found = args.find(std::string(key));
  if (found == args.end()) return missing();
  if (!found->is_string()) return fail(invalid_args_text(command, key, not_a_text(*found)));
  return found->get<std::string>();
}

void answer(ReplyGuard& reply, const Outcome<json>& outcome) {
  if (outcome) {
    reply.resolve(json_text(outcome.value()));
  } else {
    reply.reject(outcome.error());
  }
}

HostCommandRouter::HostCommandRouter(std::shared_ptr<TaskRuntime> runtime, CommandServices services)
    : runtime_(std::move(runtime)), services_(std::move(services)) {}

// Adding a name again replaces its handler. dispatch tries the built-in commands first, so a
// handler added under one of their names is not reached.
void HostCommandRouter::add(std::string name, Handler handler) {
  extra_[std::move(name)] = std::move(handler);
}

void HostCommandRouter::dispatch(std::string_view name, std::string_view args_json,
                                 ReplyGuard reply) {
  json args = json::parse(args_json.begin(), args_json.end(), nullptr, false);
  // Malformed JSON is parsed without throwing and becomes an empty object, so a command with a
  // required key answers with its missing-key error.
  if (args.is_discarded()) args = json::object();
  if (dispatch_command(name, args, reply)) return;
  auto extra = extra_.find(name);
  if (extra != extra_.end()) {
    // Facility operations read named members; anything but an object has none.
    if (!args.is_object()) args = json::object();
    extra->second(args, std::move(reply));
    return;
  }
  reply.reject(unknown_command_text(name));
}

// True means the command was recognised, even if its arguments were refused. Only on false is
// `reply` still untouched, which lets dispatch go on and use it.
bool HostCommandRouter::dispatch_command(std::string_view name, const json& args,
                                         ReplyGuard& reply) {
  auto runtime = runtime_;
  if (name == kGetCurrentPosition) {
    auto shared = share(reply);
    auto poll = services_.poll_position;
    // Failures arrive by two routes. If the poll throws or is cancelled, the text comes in as the
    // error of `position`; the second callback covers only the outer task, which starts the poll.
    runtime->spawn(
        [runtime, poll, shared] {
          runtime->blocking<Position>(poll, [shared](Outcome<Position> position) {
            if (!position) return shared->reject(position.error());
            json result = json::object();
            result["lat"] = position.value().lat;
            result["lng"] = position.value().lng;
            shared->resolve(json_text(result));
          });
        },
        [shared](std::string failure) { shared->reject(std::move(failure)); });
    return true;
  }

  if (name == kSendNativeNotification) {
    auto title = required_text(args, kSendNativeNotification, "title");
    if (!title) {
      reply.reject(title.error());
      return true;
    }
    auto body = required_text(args, kSendNativeNotification, "body");
    if (!body) {
      reply.reject(body.error());
      return true;
    }
    // Optional: the page's name for the notification, reported back when it is clicked.
    std::optional<std::string> tag;
    // The arguments are const, where indexing an absent key is undefined, so `contains` has to
    // come first. A tag that is not a text is ignored, not refused.
    if (args.is_object() && args.contains("tag") && args["tag"].is_string()) {
      tag = args["tag"].get<std::string>();
    }
    auto shared = share(reply);
    auto notifications = services_.notifications;
    auto clock = services_.clock;
    runtime->spawn(
        [runtime, notifications, clock, shared, title = title.value(), body = body.value(), tag] {
          auto identifier = nudge_identifier(clock());
          runtime->blocking<Unit>(
              [notifications, title, body, identifier, tag] {
                return notifications->send(title, body, identifier, tag);
              },
              [shared](Status sent) {
                if (!sent) return shared->reject(sent.error());
                shared->resolve("null");
              });
        },
        [shared](std::string failure) { shared->reject(std::move(failure)); });
    return true;
  }

  if (name == kRequestNotificationPermission) {
    auto shared = share(reply);
    auto notifications = services_.notifications;
    runtime->spawn(
        [runtime, notifications, shared] {
          runtime->blocking<std::string>(
              [notifications] { return notifications->request_permission(); },
              [shared](Outcome<std::string> answer) {
                if (!answer) return shared->reject(answer.error());
                shared->resolve(json_text(json(answer.value())));
              });
        },
        [shared](std::string failure) { shared->reject(std::move(failure)); });
    return true;
  }
  return false;
}

}  // namespace ferrowin
