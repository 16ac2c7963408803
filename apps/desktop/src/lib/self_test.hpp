#pragma once

// `--self-test`: the embedded page checks itself from the inside and the host
// prints one line per check.

#include <string>
#include <string_view>

namespace ferrowin {

// Injected after the API object and before the page's scripts: records what
// a page script would find at that moment.
std::string self_test_probe_script();

// Body of an async function run in the loaded page; returns the checks as
// JSON text: [{"name": ..., "ok": bool, "detail": ...}, ...].
std::string self_test_script();

struct SelfTestReport {
  std::string text;  // one "ok: ..." or "FAIL: ..." line per check
  bool passed = false;
};

// Turns the page's answer into lines; anything unreadable is a failure.
SelfTestReport self_test_report(std::string_view result_json);

}  // namespace ferrowin
