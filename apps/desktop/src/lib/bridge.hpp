#pragma once

// The page side of the command channel: the API object injected before the
// page's own scripts, and the message format between it and the host.
//
// window.__FERROWIN__
//   core.invoke(command, args?)  -> Promise; resolves with the result, rejects
//                                   with the refusal text as a plain string
//   event.listen(event, handler) -> Promise<unlisten>; handler({event, payload})
//
// Messages go to the "ferrowin" script message handler as JSON text
// {"cmd": name, "args": {...}}; answers come back as JSON text, refusals as
// the channel's error text with each backslash doubled and each NUL written as
// a backslash and "0" (the error travels as a C string).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ferrowin {

inline constexpr std::string_view kApiGlobal = "__FERROWIN__";
inline constexpr std::string_view kMessageHandler = "ferrowin";

// The script that defines the API object.
std::string api_object_script();

// A JavaScript string literal holding `text` exactly (JSON string syntax, with
// the line separators escaped too).
std::string js_string_literal(std::string_view text);

// The script that hands an event to the page's listeners.
std::string emit_script(std::string_view event, std::string_view payload_json);

// What the channel accepts: larger or deeper messages are refused unread.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxMessageDepth = 128;

struct Invocation {
  std::string name;
  std::string args_json;  // JSON text of the arguments; "{}" when none were given
};

// The channel's error text for a refusal (escaped as above; invoke undoes it).
std::string channel_error_text(std::string_view message);

// Reads one message from the page; std::nullopt with `error` set when it is
// not a well-formed invocation.
std::optional<Invocation> parse_invocation(std::string_view message, std::string* error);

}  // namespace ferrowin
