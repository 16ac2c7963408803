#!/usr/bin/env node
// A stand-in for the user's web browser, registered as the default http(s)
// handler in a test's private XDG folders. It records the address it is given,
// then does what a user in a browser would: follows the redirects to the local
// service's consent page, allows it, and hands the service's final redirect
// (a ferrowin:// link) to the desktop with xdg-open.
//
// FERROWIN_TEST_BROWSER_LOG: file that receives one line per step.
// FERROWIN_TEST_BROWSER_EMAIL: the identity to sign in as.
import { spawnSync } from "node:child_process";
import { appendFileSync } from "node:fs";

const log = process.env.FERROWIN_TEST_BROWSER_LOG;
const email = process.env.FERROWIN_TEST_BROWSER_EMAIL ?? "new.user@example.com";
const note = (line) => log && appendFileSync(log, line + "\n");

function hiddenInputs(html) {
  const fields = {};
  for (const m of html.matchAll(
    /<input type="hidden" name="([^"]+)" value="([^"]*)">/g,
  )) {
    fields[m[1]] = m[2].replaceAll("&amp;", "&").replaceAll("&quot;", '"');
  }
  return fields;
}

async function browse(address) {
  note(`open ${address}`);
  let url = address;
  let response;
  for (let hops = 0; hops < 10; hops++) {
    response = await fetch(url, { redirect: "manual" });
    const location = response.headers.get("location");
    if (response.status < 300 || response.status >= 400 || !location) break;
    url = new URL(location, url).href;
  }
  const page = await response.text();
  const action = /<form method="post" action="([^"]+)"/.exec(page)?.[1];
  if (!action)
    throw new Error(`no consent form at ${url} (${response.status})`);
  note(`consent ${url}`);
  const form = new URLSearchParams({
    ...hiddenInputs(page),
    email,
    calendar: "1",
    contacts: "1",
    offline: "1",
    action: "allow",
  });
  const decided = await fetch(new URL(action, url), {
    method: "POST",
    redirect: "manual",
    headers: { "content-type": "application/x-www-form-urlencoded" },
    body: form,
  });
  const result = decided.headers.get("location");
  if (!result)
    throw new Error(`the consent answer had no redirect (${decided.status})`);
  note(`redirect ${result}`);
  const opened = spawnSync("xdg-open", [result], { stdio: "ignore" });
  note(`xdg-open ${opened.status}`);
}

browse(process.argv[2] ?? "").catch((error) => {
  note(`error ${error.message}`);
  process.exitCode = 1;
});
