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
// {"cmd": name, "args": {...}}; answers come back as JSON text.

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

struct Invocation {
  std::string name;
  std::string args_json;  // always an object's JSON text
};

// Reads one message from the page; std::nullopt with `error` set when it is
// not a well-formed invocation.
std::optional<Invocation> parse_invocation(std::string_view message, std::string* error);

}  // namespace ferrowin
