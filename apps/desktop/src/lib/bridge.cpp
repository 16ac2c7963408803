/*
 * Builds the scripts that give the page its command and event API, and checks the messages coming
 * back. Invocations arrive as JSON text and pass through parse_invocation, which applies the size
 * and depth limits before parsing. Events travel the other way: emit_script wraps them in a call
 * to the injected object's delivery function. Text crossing either way is escaped here, and the
 * injected script undoes the error escaping, so the two halves must change together.
 */
#include "lib/bridge.hpp"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "lib/json_text.hpp"

namespace ferrowin {

// The script does nothing if the global already exists or the message handler is missing. Delivery
// iterates over a copy of the handlers, so one may unsubscribe during an event, and a handler that
// throws is logged without stopping the rest. The delivery function is defined as a non-enumerable
// property, apart from the listed API.
std::string api_object_script() {
  // Defined once per page, before any page script; the property cannot be
  // replaced by the page. Facilities added later extend the same object.
  return R"JS((() => {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__FERROWIN__")) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.ferrowin;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const listeners = new Map();
  let nextId = 1;

  const invoke = (command, args) => {
    let message;
    try {
      message = JSON.stringify({ cmd: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject("invalid args for command " + String(command) + ": " +
        (error && error.message ? error.message : String(error)));
    }
    // Refusals arrive with "\\" and NUL escaped, since they travel as C strings.
    const unescape = (text) => text.replace(/\\([\\0])/g, (_, c) => (c === "0" ? "\0" : "\\"));
    return post(message).then(
      (text) => (typeof text === "string" ? JSON.parse(text) : null),
      (error) => {
        throw error && typeof error.message === "string" ? unescape(error.message) : String(error);
      },
    );
  };

  const listen = (event, handler) => {
    if (typeof handler !== "function") return Promise.reject("listen needs a handler");
    const name = String(event);
    const id = nextId++;
    if (!listeners.has(name)) listeners.set(name, new Map());
    listeners.get(name).set(id, handler);
    return Promise.resolve(() => {
      const set = listeners.get(name);
      if (set) set.delete(id);
    });
  };

  const deliver = (event, payloadText) => {
    const set = listeners.get(event);
    if (!set) return;
    let payload = null;
    try { payload = JSON.parse(payloadText); } catch { return; }
    for (const handler of [...set.values()]) {
      try { handler({ event, payload }); } catch (error) { console.error(error); }
    }
  };

  const api = { core: { invoke }, event: { listen } };
  Object.defineProperty(api.event, "__deliver", { value: deliver });
  Object.defineProperty(window, "__FERROWIN__", {
    value: api, enumerable: false, configurable: false, writable: false,
  });
})();)JS";
}

std::string js_string_literal(std::string_view text) {
  // nlohmann's dump escapes control characters and quotes; U+2028/U+2029 are
  // legal in JSON strings but historically not in JS literals, so escape them.
  std::string out = json_text(nlohmann::json(std::string(text)));
  std::string result;
  result.reserve(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Matches the UTF-8 bytes E2 80 A8 and E2 80 A9, the two separators. Skipping two here plus
    // the loop's own step consumes all three bytes.
    if (i + 2 < out.size() && static_cast<unsigned char>(out[i]) == 0xE2 &&
        static_cast<unsigned char>(out[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(out[i + 2]) == 0xA8 ||
         static_cast<unsigned char>(out[i + 2]) == 0xA9)) {
      result += static_cast<unsigned char>(out[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
      continue;
    }
    result += out[i];
  }
  return result;
}

// Both values go in as string literals, so quotes in them cannot end the call: payload {"a":1} is
// passed as "{\"a\":1}" and parsed by the page. A payload that is not valid JSON is dropped there,
// and a page without the API object ignores the script.
std::string emit_script(std::string_view event, std::string_view payload_json) {
  return "(() => { const api = window.__FERROWIN__; if (api && api.event && api.event.__deliver) "
         "api.event.__deliver(" +
         js_string_literal(event) + ", " + js_string_literal(payload_json) + "); })();";
}

// Backslashes are doubled as well as NULs replaced, so decoding is unambiguous: a literal
// backslash followed by "0" is sent as two backslashes and "0", and comes back unchanged instead
// of as a NUL.
std::string channel_error_text(std::string_view message) {
  std::string text;
  text.reserve(message.size());
  for (char c : message) {
    if (c == '\\') {
      text += "\\\\";
    } else if (c == '\0') {
      text += "\\0";
    } else {
      text += c;
    }
  }
  return text;
}

namespace {

// Nesting depth of the JSON text, counted without parsing it, so that no later
// recursive walk (serialising, destroying) can meet a deeper document. Stops
// counting once past `limit`.
std::size_t nesting_depth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    // Brackets inside strings do not count, and an escaped quote does not end the string.
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // "[[1]]" gives 2. Past the limit the result is limit + 1, enough for the caller's
      // comparison.
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The depth > 0 test above keeps a stray closer from wrapping the unsigned counter. Bracket
      // kinds are not matched here; the parser rejects a mismatch.
      --depth;
    }
  }
  return deepest;
}

}  // namespace

std::optional<Invocation> parse_invocation(std::string_view message, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<Invocation> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // The size check bounds the depth scan, and the depth scan bounds the parse, so this order
  // matters. Both limits are inclusive: 1048576 bytes or 128 levels still pass, with the outer
  // object counted as one level.
  if (message.size() > kMaxMessageBytes) {
    return fail("invalid command message: larger than " + std::to_string(kMaxMessageBytes) +
                " bytes");
  }
  if (nesting_depth(message, kMaxMessageDepth) > kMaxMessageDepth) {
    return fail("invalid command message: nested deeper than " + std::to_string(kMaxMessageDepth) +
                " levels");
  }
  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // gets the same refusal as a bare array or number.
  auto doc = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return fail("invalid command message: not a JSON object");
  auto cmd = doc.find("cmd");
  if (cmd == doc.end() || !cmd->is_string())
    return fail("invalid command message: no command name");
  Invocation inv;
  inv.name = cmd->get<std::string>();
  auto args = doc.find("args");
  // Any JSON value passes: a command that reads no arguments ignores them, and one
  // that needs keys refuses a non-object with its own argument error.
  inv.args_json = args == doc.end() || args->is_null() ? "{}" : json_text(*args);
  return inv;
}

}  // namespace ferrowin
