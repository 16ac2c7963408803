// "Sign in with Google" when the default browser does not come up: the real
// host under Xvfb, a private home whose only browser is the one a test
// registers, and the real local service. A browser that ends with a failure
// right after it was started never showed the address, so the app shows it
// with Copy; one that keeps running, or hands the address to a browser already
// open and ends well, opened it.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  chmodSync,
  existsSync,
  readFileSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, it } from "node:test";
import { startCloud } from "./cloud_service.mjs";
import {
  HOST_BIN,
  SIGN_IN,
  cleanupAfterEach,
  hostSession,
  isolatedHome,
  linesOf,
  registerStandInBrowser,
  runToEnd,
  signInButton,
  waitFor,
} from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, "../../../..");
const DEV_HANDLER = join(repo, "scripts/dev-handler");
const DEBIAN_CHROMIUM = "/usr/share/applications/chromium.desktop";

const defer = cleanupAfterEach();

/** An isolated home; the stand-in browsers log the addresses they get to h.browserLog. */
function home() {
  const h = isolatedHome(defer);
  h.browserLog = join(h.root, "browser.log");
  h.env.FERROWIN_TEST_BROWSER_LOG = h.browserLog;
  return h;
}

/**
 * Stand-in browsers, each a script that notes the address it was given:
 * - "fails": ends with status 1 at once, as Chromium run as root does;
 * - "hands over": ends with status 0 at once, as a browser that passes the
 *   address to its window already open does;
 * - "stays": keeps running, as a browser showing a new window does.
 */
const BROWSERS = {
  fails: 'printf "%s\\n" "$1" >> "$FERROWIN_TEST_BROWSER_LOG"\nexit 1',
  "hands over": 'printf "%s\\n" "$1" >> "$FERROWIN_TEST_BROWSER_LOG"\nexit 0',
  stays:
    'printf "%s\\n" "$1" >> "$FERROWIN_TEST_BROWSER_LOG"\necho $$ > "$FERROWIN_TEST_BROWSER_LOG.pid"\nexec sleep 100000',
};

/** Makes the stand-in `kind` the user's default http(s) handler, as the desktop's settings do. */
function registerBrowser(h, kind) {
  const script = join(h.root, "browser.sh");
  writeFileSync(script, `#!/bin/sh\n${BROWSERS[kind]}\n`);
  chmodSync(script, 0o755);
  registerStandInBrowser(h, script);
  defer(() => {
    const pidFile = `${h.browserLog}.pid`;
    if (!existsSync(pidFile)) return;
    try {
      process.kill(Number(readFileSync(pidFile, "utf8")), "SIGKILL");
    } catch {
      // already gone
    }
  });
}

/**
 * Debian's Chromium installed system-wide, and so the default browser of a
 * user who never chose one: its package lists it in the folder's MIME cache.
 */
function installDebianChromium(h) {
  const apps = join(h.system, "applications");
  symlinkSync(DEBIAN_CHROMIUM, join(apps, "chromium.desktop"));
  writeFileSync(
    join(apps, "mimeinfo.cache"),
    "[MIME Cache]\nx-scheme-handler/http=chromium.desktop;\nx-scheme-handler/https=chromium.desktop;\n",
  );
}

const browserLog = (h) => linesOf(h.browserLog);

async function pressSignIn(s) {
  await signInButton(s);
  await s.click("xpath", SIGN_IN);
}

/** The address in the "Couldn't open your browser" panel, once it shows. */
async function shownAddress(s, what) {
  return waitFor(what, () =>
    s
      .exec(
        `const panel = document.querySelector(".open-failed");
         return panel && panel.textContent.includes("Couldn't open your browser")
           ? panel.querySelector("input").value : null;`,
      )
      .catch(() => null),
  );
}

describe("sign-in with a browser that does not come up", () => {
  it("shows the address with Copy when the browser ends with a failure at once", async () => {
    const h = home();
    const cloud = await startCloud(h, defer);
    h.env.FERROWIN_CLOUD_URL = cloud;
    registerBrowser(h, "fails");
    const s = await hostSession(h.env, defer);
    await pressSignIn(s);

    const shown = await shownAddress(s, "the address to be shown");
    assert.ok(shown.startsWith(`${cloud}/auth/google/start?`), shown);
    assert.match(shown, /client=desktop/);
    // It is the address the browser was given.
    assert.deepEqual(browserLog(h), [shown]);
    await s.click("css selector", ".open-failed-copy");
    await waitFor("the copy to be confirmed", () =>
      s.exec(
        "return document.querySelector('.open-failed-copy').textContent === 'Copied';",
      ),
    );
  });

  it(
    "shows the address when Debian's Chromium refuses to run as root",
    {
      skip:
        process.getuid() !== 0 || !existsSync(DEBIAN_CHROMIUM)
          ? "needs root and Debian's Chromium"
          : false,
    },
    async () => {
      const h = home();
      const cloud = await startCloud(h, defer);
      h.env.FERROWIN_CLOUD_URL = cloud;
      installDebianChromium(h);
      const s = await hostSession(h.env, defer);
      await pressSignIn(s);
      const shown = await shownAddress(s, "the address to be shown");
      assert.ok(shown.startsWith(`${cloud}/auth/google/start?`), shown);
    },
  );

  it("takes the panel away once the address opened by hand signs the user in", async () => {
    const h = home();
    const cloud = await startCloud(h, defer);
    // As `make run` does, so that the browser's ferrowin:// link reaches the app.
    execFileSync(DEV_HANDLER, [HOST_BIN, cloud], { env: h.env });
    h.env.FERROWIN_CLOUD_URL = cloud;
    registerBrowser(h, "fails");
    const s = await hostSession(h.env, defer);
    await pressSignIn(s);
    const shown = await shownAddress(s, "the address to be shown");

    // The user pastes the address into a browser of their own, which signs
    // in on the consent page and hands the result to the desktop.
    const byHand = await runToEnd(
      process.execPath,
      [join(here, "stand_in_browser.mjs"), shown],
      { env: { ...h.env, FERROWIN_TEST_BROWSER_EMAIL: "by.hand@example.com" } },
    );
    assert.equal(byHand.status, 0, browserLog(h).join("\n"));

    await waitFor(
      "the calendar without the panel",
      () =>
        s
          .exec(
            "return !!document.querySelector('.app .sidebar') && !document.querySelector('.open-failed');",
          )
          .catch(() => false),
      45_000,
    ).catch(async (error) => {
      const panel = await s
        .exec(
          "const p = document.querySelector('.open-failed'); return p && p.textContent;",
        )
        .catch(() => null);
      throw new Error(
        `${error.message}; panel: ${panel}; browser: ${browserLog(h).join(" | ")}`,
      );
    });
    assert.ok(await s.exec("return localStorage.getItem('desktop-token');"));
  });
});

describe("the opener", () => {
  // The page's own opener call, as the sign-in button makes it: null when the
  // address was handed over, the error text otherwise.
  const OPEN = `const done = arguments[arguments.length - 1];
    window.__FERROWIN__.opener.openUrl(arguments[0])
      .then(() => done({ opened: true }), (error) => done({ opened: false, error: String(error) }));`;

  for (const [title, kind, opened] of [
    ["a browser that hands the address over is opened", "hands over", true],
    ["a browser that keeps running is opened", "stays", true],
    ["a browser that fails at once is not opened", "fails", false],
  ]) {
    it(title, async () => {
      const h = home();
      registerBrowser(h, kind);
      const s = await hostSession(h.env, defer);
      const address = "https://example.com/auth/google/start?client=desktop";
      const answer = await s.execAsync(OPEN, [address]);
      assert.equal(answer.opened, opened, JSON.stringify(answer));
      if (!opened)
        assert.match(
          answer.error,
          /stand-in-browser\.desktop ended with status 1/,
        );
      assert.deepEqual(browserLog(h), [address]);
    });
  }
});
