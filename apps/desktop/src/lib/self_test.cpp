/*
 * Supplies the two scripts of the self-test and turns their outcome into printable lines. The
 * probe runs before the page's own scripts and leaves its findings on window; the main script runs
 * after loading, reads them, makes its own checks and returns them as a JSON string.
 * self_test_report() then parses that string, and one failed check is enough to fail the run.
 */
#include "lib/self_test.hpp"

#include <nlohmann/json.hpp>

#include "lib/json_text.hpp"

namespace ferrowin {

// Has to be injected after the API object, or it would record the object as absent. The count of
// script elements shows whether the page's own scripts had already been parsed at that moment.
std::string self_test_probe_script() {
  return R"JS(window.__ferrowinSelfTestProbe = {
  api: typeof window.__FERROWIN__ === "object" && window.__FERROWIN__ !== null,
  scriptsBefore: document.scripts.length,
};)JS";
}

// Checks are collected and not thrown, so one failure does not hide the later ones; a failed fetch
// becomes a failed check in its catch block. Rendering gets up to 100 waits of 50 ms, about 5 s,
// before it counts as failed.
std::string self_test_script() {
  // The last check compares the whole refusal text, so changing the host's wording for an unknown
  // command makes it fail.
  return R"JS(
const checks = [];
const check = (name, ok, detail) => checks.push({ name, ok: Boolean(ok), detail: String(detail ?? "") });
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const pathOf = (url) => { try { return new URL(url, location.href).pathname; } catch { return String(url); } };

const probe = window.__ferrowinSelfTestProbe;
check("API object injected before the page's scripts",
  probe && probe.api && probe.scriptsBefore === 0,
  probe ? `present: ${probe.api}, page scripts already run: ${probe.scriptsBefore}` : "probe missing");
const api = window.__FERROWIN__;
check("API object offers core.invoke and event.listen",
  api && api.core && typeof api.core.invoke === "function" && api.event && typeof api.event.listen === "function",
  typeof api);

check("page served from the application origin", location.origin === "ferrowin-app://localhost" || location.protocol === "ferrowin-app:", location.href);

const scripts = [...document.querySelectorAll("script[src]")];
check("page references its script", scripts.length > 0, `${scripts.length} script(s)`);
for (const script of scripts) {
  try {
    const response = await fetch(script.src);
    const type = response.headers.get("content-type") || "";
    check(`script ${pathOf(script.src)} is text/javascript`, response.ok && type.split(";")[0].trim() === "text/javascript", `${response.status} ${type}`);
  } catch (error) {
    check(`script ${pathOf(script.src)} is text/javascript`, false, error);
  }
}

const styles = [...document.querySelectorAll('link[rel="stylesheet"]')];
if (styles.length === 0) check("stylesheets", true, "none referenced by the page");
for (const link of styles) {
  try {
    const response = await fetch(link.href);
    const type = response.headers.get("content-type") || "";
    check(`style ${pathOf(link.href)} is text/css`, response.ok && type.split(";")[0].trim() === "text/css", `${response.status} ${type}`);
    check(`style ${pathOf(link.href)} applied`, link.sheet !== null, link.sheet ? `${link.sheet.cssRules.length} rules` : "not parsed");
  } catch (error) {
    check(`style ${pathOf(link.href)} is text/css`, false, error);
  }
}

const root = document.getElementById("root");
for (let i = 0; i < 100 && !(root && root.childElementCount > 0); i += 1) await sleep(50);
check("client script ran and rendered", root && root.childElementCount > 0, root ? `${root.childElementCount} element(s) in #root` : "no #root");

const index = await fetch("/no/such/route?x=1").then((r) => r.headers.get("content-type"), (e) => String(e));
check("unknown address serves the client page", index && index.startsWith("text/html"), index);

if (api && api.core) {
  const answer = await api.core.invoke("__self_test__", {}).then(() => "resolved", (error) => error);
  check("command channel refuses an unknown command", answer === "Command __self_test__ not found", answer);
}
return JSON.stringify(checks);
)JS";
}

SelfTestReport self_test_report(std::string_view result_json) {
  SelfTestReport report;
  // With exceptions off, bad JSON gives a discarded value that is not an array. Plain error text
  // from the caller therefore ends in the failure line below, as does an empty list, because a run
  // without checks proves nothing.
  auto doc = nlohmann::json::parse(result_json, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_array() || doc.empty()) {
    report.text = "FAIL: self-test did not run: " + std::string(result_json) + "\n";
    return report;
  }
  report.passed = true;
  for (const auto& item : doc) {
    // An entry that is not an object counts as failed, with "?" as its name and its own JSON as
    // the detail. For objects, value() needs matching types, which the script ensures with
    // Boolean() and String().
    const bool ok = item.is_object() && item.value("ok", false);
    const std::string name = item.is_object() ? item.value("name", "?") : "?";
    const std::string detail = item.is_object() ? item.value("detail", "") : json_text(item);
    report.passed = report.passed && ok;
    report.text += (ok ? "ok: " : "FAIL: ") + name;
    // A detail "404" gives "ok: page (404)" for a passed check named page, and "FAIL: page: 404"
    // for a failed one.
    if (!detail.empty()) report.text += (ok ? " (" + detail + ")" : ": " + detail);
    report.text += "\n";
  }
  return report;
}

}  // namespace ferrowin
