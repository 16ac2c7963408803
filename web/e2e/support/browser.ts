// Debian's Chromium driven by playwright-core: one browser per test file and a
// fresh context (own storage, own emulation) per test. No browser is ever
// downloaded; FERROWIN_CHROMIUM points elsewhere when needed.
import { inflateSync } from "node:zlib";
import { steadyClock } from "./clock";
import { afterAll, afterEach, beforeAll } from "vitest";
import {
  chromium,
  type Browser,
  type BrowserContext,
  type BrowserContextOptions,
  type Page,
} from "playwright-core";

export const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export function chromiumPath(): string {
  return process.env.FERROWIN_CHROMIUM || "/usr/bin/chromium";
}

export function launchBrowser(): Promise<Browser> {
  return chromium.launch({ executablePath: chromiumPath(), args: CHROMIUM_ARGS });
}

export { steadyNow } from "./clock";

const steady = steadyClock;

export interface OpenedPage {
  context: BrowserContext;
  page: Page;
  /** Uncaught exceptions and console errors of the page, as text. */
  errors: string[];
}

export async function openPage(
  browser: Browser,
  options: BrowserContextOptions = {},
): Promise<OpenedPage> {
  // Pages run in UTC unless a test names its zone, so the machine's own zone
  // never moves what a page counts as today (the demo's tasks and journal
  // days are laid out by UTC date).
  const context = await browser.newContext({
    viewport: { width: 1280, height: 840 },
    timezoneId: "UTC",
    ...options,
  });
  const page = await context.newPage();
  // A pinned clock still runs; it only starts at noon.
  if (steady.pinned) await page.clock.install({ time: steady.now() });
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(`pageerror: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(`console: ${message.text()}`);
  });
  return { context, page, errors };
}

/**
 * Puts the page's timers on Playwright's clock, still running with real time,
 * so the test can also move them on with `page.clock.runFor`. Call it before
 * the page loads (a pinned clock already is installed).
 */
export async function installClock(page: Page): Promise<void> {
  if (!steady.pinned) await page.clock.install();
}

/**
 * Resolves after the tasks the page has queued by now, a render React
 * scheduled among them: a message posted now is taken after theirs.
 */
export function queuedTasksRun(page: Page): Promise<void> {
  return page.evaluate(
    () =>
      new Promise<void>((done) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => done();
        channel.port2.postMessage(null);
      }),
  );
}

export interface BrowserSuite {
  /** A new page in a new context, closed after the current test. */
  open(options?: BrowserContextOptions): Promise<OpenedPage>;
  browser(): Browser;
}

/** Registers the hooks of a test file that drives the browser. */
export function setupBrowser(): BrowserSuite {
  let browser: Browser | undefined;
  const contexts: BrowserContext[] = [];

  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterEach(async () => {
    await Promise.all(contexts.splice(0).map((context) => context.close().catch(() => {})));
  });
  afterAll(async () => {
    await browser?.close();
  });

  const current = () => {
    if (!browser) throw new Error("the browser is not running; call open() inside a test");
    return browser;
  };

  return {
    browser: current,
    async open(options) {
      const opened = await openPage(current(), options);
      contexts.push(opened.context);
      return opened;
    },
  };
}

/** Replaces local storage with one that throws on every call, before any page script. */
export async function breakLocalStorage(context: BrowserContext): Promise<void> {
  await context.addInitScript(() => {
    const fail = () => {
      throw new DOMException("The operation is insecure.", "SecurityError");
    };
    const broken = {
      getItem: fail,
      setItem: fail,
      removeItem: fail,
      clear: fail,
      key: fail,
      get length(): number {
        return fail();
      },
    };
    Object.defineProperty(window, "localStorage", { configurable: true, get: () => broken });
  });
}

/** Stores preferences for the page's origin before its scripts run, on the first load only. */
export async function seedLocalStorage(
  context: BrowserContext,
  values: Record<string, string>,
): Promise<void> {
  await context.addInitScript((seed: Record<string, string>) => {
    if (sessionStorage.getItem("e2e:seeded")) return;
    sessionStorage.setItem("e2e:seeded", "1");
    for (const [key, value] of Object.entries(seed)) localStorage.setItem(key, value);
  }, values);
}

/** A latch: `wait` resolves once `release` was called. */
export function gate(): { wait: Promise<void>; release: () => void } {
  let release!: () => void;
  const wait = new Promise<void>((done) => {
    release = done;
  });
  return { wait, release };
}

/**
 * Watches the page's WebSocket handshakes; call it before the page loads.
 * `opened` resolves once the service has answered one with 101, so a change
 * made after that reaches the page as a notice.
 */
export async function watchSocketOpen(page: Page): Promise<{ opened: Promise<void> }> {
  const cdp = await page.context().newCDPSession(page);
  const opened = new Promise<void>((resolve) => {
    cdp.on("Network.webSocketHandshakeResponseReceived", (event) => {
      if (event.response.status === 101) resolve();
    });
  });
  await cdp.send("Network.enable");
  return { opened };
}

/**
 * Resolves once every request the page has sent so far has been reported to
 * this process (its "request" listeners have run): the marker request the
 * page sends now is reported after all of them.
 */
export async function requestsSoFar(page: Page): Promise<void> {
  const marker = `/e2e-mark-${Math.random().toString(36).slice(2)}`;
  const seen = page.waitForRequest((request) => new URL(request.url()).pathname === marker);
  await page.evaluate((path) => void fetch(path).catch(() => undefined), marker);
  await seen;
}

/**
 * The colour of the pixel at (x, y) of a PNG screenshot, as "rgb(r, g, b)".
 * Handles the 8-bit, non-interlaced RGB and RGBA images Chromium produces.
 */
export function pngPixel(png: Buffer, x: number, y: number): string {
  if (png.readUInt32BE(0) !== 0x89504e47) throw new Error("not a PNG");
  let offset = 8;
  let width = 0;
  let channels = 0;
  const data: Buffer[] = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString("latin1", offset + 4, offset + 8);
    const chunk = png.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      width = chunk.readUInt32BE(0);
      const [depth, colour, , , interlace] = chunk.subarray(8, 13);
      if (depth !== 8 || interlace !== 0 || (colour !== 2 && colour !== 6)) {
        throw new Error(`unsupported PNG (depth ${depth}, colour ${colour})`);
      }
      channels = colour === 6 ? 4 : 3;
    } else if (type === "IDAT") {
      data.push(chunk);
    }
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  let previous = Buffer.alloc(stride);
  let row = Buffer.alloc(stride);
  for (let line = 0; line <= y; line += 1) {
    const start = line * (stride + 1);
    const filter = raw[start];
    row = Buffer.alloc(stride);
    for (let i = 0; i < stride; i += 1) {
      const value = raw[start + 1 + i];
      const left = i >= channels ? row[i - channels] : 0;
      const up = previous[i];
      const upLeft = i >= channels ? previous[i - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      row[i] = (value + predicted) & 0xff;
    }
    previous = row;
  }
  const at = x * channels;
  return `rgb(${row[at]}, ${row[at + 1]}, ${row[at + 2]})`;
}
