#!/usr/bin/env node
// Serves a built bench page on 127.0.0.1, opens it in Debian's Chromium and
// prints the page's figures as `name: value` lines.
// Usage: node bench/time-run.mjs <built page dir>
import { existsSync, readFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize, resolve } from "node:path";
import { chromium } from "playwright-core";

const root = resolve(process.argv[2] ?? "");
if (!process.argv[2] || !existsSync(join(root, "index.html"))) {
  console.error("usage: time-run.mjs <dir holding the built index.html>");
  process.exit(2);
}
const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

const server = createServer((req, res) => {
  const path = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
  const file = normalize(join(root, path === "/" ? "index.html" : path));
  if (!file.startsWith(root) || !existsSync(file) || !statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  const body = readFileSync(file);
  res.writeHead(200, {
    "content-type": types[extname(file)] ?? "application/octet-stream",
    "content-length": body.length,
  });
  res.end(body);
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const { port } = server.address();

const browser = await chromium.launch({
  executablePath: process.env.FERROWIN_CHROMIUM ?? "/usr/bin/chromium",
  args: [
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ],
});
let code = 0;
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.waitForFunction(() => window.benchResult !== undefined, null, { timeout: 120_000 });
  const result = await page.evaluate(() => window.benchResult);
  if ("error" in result) throw new Error(result.error);
  for (const [name, value] of Object.entries(result)) {
    console.log(`${name}: ${Number.isInteger(value) ? value : value.toFixed(2)}`);
  }
} catch (error) {
  console.error(`time bench failed: ${error instanceof Error ? error.message : error}`);
  code = 1;
} finally {
  await browser.close();
  server.close();
}
process.exit(code);
