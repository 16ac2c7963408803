// The page as the built client serves it: the inline stamp paints the stored
// appearance and language before the client script runs, and the page works
// when local storage is unusable.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import {
  breakLocalStorage,
  gate,
  pngPixel,
  seedLocalStorage,
  setupBrowser,
} from "./support/browser";
import { DIST_DIR, startStaticServer, type StaticServer } from "./support/static-server";

const DARK_BG = "rgb(33, 33, 33)";
const LIGHT_BG = "rgb(255, 255, 255)";

function mainScriptPath(): string {
  let html: string;
  try {
    html = readFileSync(join(DIST_DIR, "index.html"), "utf8");
  } catch {
    throw new Error("web/dist/index.html is missing: build the client first (npm run build)");
  }
  const match = /<script type="module"[^>]*\ssrc="([^"]+)"/.exec(html);
  if (!match) throw new Error("web/dist/index.html has no module script");
  return match[1];
}

const suite = setupBrowser();
let server: StaticServer | undefined;
let held: ReturnType<typeof gate> | undefined;

afterEach(async () => {
  held?.release();
  await server?.close();
  server = undefined;
  held = undefined;
});

/** Serves the built client with its main script held back until `release`. */
async function serveHoldingScript() {
  const script = mainScriptPath();
  const latch = gate();
  held = latch;
  server = await startStaticServer({
    beforeServe: (pathname) => (pathname === script ? latch.wait : undefined),
  });
  return { server, release: latch.release };
}

async function serve() {
  server = await startStaticServer();
  return server;
}

/** Waits until the style sheet applies, while the client script may still be held. */
async function stylesApplied(page: Page) {
  await page.waitForFunction(
    () =>
      document.body !== null &&
      [...document.styleSheets].some((sheet) => sheet.href?.includes("/assets/")) &&
      getComputedStyle(document.body).backgroundColor !== "rgba(0, 0, 0, 0)",
  );
}

async function clientRendered(page: Page) {
  await page.waitForFunction(() => (document.getElementById("root")?.childElementCount ?? 0) > 0);
}

function pageState(page: Page) {
  return page.evaluate(() => ({
    theme: document.documentElement.getAttribute("data-theme"),
    lang: document.documentElement.lang,
    background: getComputedStyle(document.body).backgroundColor,
    colorScheme: getComputedStyle(document.documentElement).colorScheme,
    rendered: (document.getElementById("root")?.childElementCount ?? 0) > 0,
  }));
}

describe("first paint", () => {
  it.each([
    ["dark", "light", "dark", DARK_BG, "dark"],
    ["light", "dark", "light", LIGHT_BG, "light"],
    ["system", "dark", null, DARK_BG, "light dark"],
    ["system", "light", null, LIGHT_BG, "light dark"],
    [null, "dark", null, DARK_BG, "light dark"],
  ] as const)(
    "theme %j with the system %s paints data-theme %j before the script runs",
    async (stored, system, attribute, background, colorScheme) => {
      const { server: site, release } = await serveHoldingScript();
      const { context, page, errors } = await suite.open({ colorScheme: system });
      if (stored !== null) await seedLocalStorage(context, { theme: stored });

      await page.goto(site.url + "/", { waitUntil: "commit" });
      await stylesApplied(page);
      expect(await pageState(page)).toMatchObject({
        theme: attribute,
        background,
        colorScheme,
        rendered: false,
      });
      // What is actually painted while the client script is still held back.
      expect(pngPixel(await page.screenshot(), 640, 420)).toBe(background);

      release();
      await clientRendered(page);
      expect(await pageState(page)).toMatchObject({ theme: attribute, background });
      expect(errors.filter((error) => error.startsWith("pageerror"))).toEqual([]);
    },
  );
});

describe("page language", () => {
  it.each([
    ["system", "ja-JP", "ja"],
    ["system", "fr-FR", "en"],
    [null, "ja-JP", "ja"],
    ["ja", "en-US", "ja"],
    ["en", "ja-JP", "en"],
  ] as const)(
    "lang %j with the browser in %s is %s before and after the script",
    async (stored, locale, expected) => {
      const { server: site, release } = await serveHoldingScript();
      const { context, page } = await suite.open({ locale });
      if (stored !== null) await seedLocalStorage(context, { lang: stored });

      await page.goto(site.url + "/", { waitUntil: "commit" });
      await page.waitForSelector("#root", { state: "attached" });
      expect(await pageState(page)).toMatchObject({ lang: expected, rendered: false });

      release();
      await clientRendered(page);
      expect((await pageState(page)).lang).toBe(expected);
    },
  );
});

describe("storage that throws on every call", () => {
  it("still renders the client, following the system appearance and language", async () => {
    const site = await serve();
    const { context, page, errors } = await suite.open({ colorScheme: "dark", locale: "ja-JP" });
    await breakLocalStorage(context);

    // The client settles the language once it runs: the stamp could not read storage.
    const systemLanguage = () => page.waitForFunction(() => document.documentElement.lang === "ja");

    await page.goto(site.url + "/");
    await clientRendered(page);
    await systemLanguage();
    expect(await pageState(page)).toMatchObject({ theme: null, background: DARK_BG, lang: "ja" });

    await page.reload();
    await clientRendered(page);
    await systemLanguage();
    expect(await pageState(page)).toMatchObject({ theme: null, background: DARK_BG, lang: "ja" });
    expect(errors.filter((error) => error.startsWith("pageerror"))).toEqual([]);
  });

  it("keeps the written lang when the stamp cannot read storage", async () => {
    const { server: site, release } = await serveHoldingScript();
    const { context, page } = await suite.open({ colorScheme: "light", locale: "ja-JP" });
    await breakLocalStorage(context);

    await page.goto(site.url + "/", { waitUntil: "commit" });
    await stylesApplied(page);
    expect(await pageState(page)).toMatchObject({ theme: null, lang: "en", background: LIGHT_BG });
    release();
    await clientRendered(page);
  });
});

describe("page skeleton", () => {
  it("loads the icons, script and style sheet from the built client", async () => {
    const site = await serve();
    const { page } = await suite.open();
    const failed: string[] = [];
    page.on("requestfailed", (request) => failed.push(request.url()));
    page.on("response", (response) => {
      if (response.status() >= 400) failed.push(response.url());
    });
    await page.goto(site.url + "/");
    await clientRendered(page);

    const head = await page.evaluate(() => ({
      title: document.title,
      icons: [...document.querySelectorAll("link[rel~=icon], link[rel=apple-touch-icon]")].map(
        (link) => link.getAttribute("href"),
      ),
      script: document.querySelector("script[type=module]")?.getAttribute("crossorigin"),
      sheet: document.querySelector("link[rel=stylesheet]")?.getAttribute("crossorigin"),
    }));
    expect(head).toEqual({
      title: "Ferrowin",
      icons: [
        "/ferrowin-glyph.svg",
        "/favicon-32.png?v=4",
        "/icon-192.png?v=4",
        "/apple-touch-icon.png?v=3",
      ],
      script: "",
      sheet: "",
    });
    for (const icon of head.icons) {
      const response = await page.request.get(site.url + icon!);
      expect(response.status(), icon!).toBe(200);
    }
    expect(failed.filter((url) => url.startsWith(site.url))).toEqual([]);
    // Analytics is off in this build: its script file is never fetched.
    expect(site.requests.filter((path) => path.includes("analytics"))).toEqual([]);
  });
});
