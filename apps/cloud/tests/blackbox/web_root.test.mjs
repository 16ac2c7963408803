// Serving the built client with --web-root: its files, index.html for client
// routes, and nothing outside the root whatever the request path says.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { connect } from "node:net";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { removeDir, startService, tempDir } from "./helpers.mjs";

let svc;
let dir;
before(async () => {
  dir = tempDir();
  mkdirSync(join(dir, "dist", "assets"), { recursive: true });
  writeFileSync(join(dir, "dist", "index.html"), "<!doctype html><title>app</title>");
  writeFileSync(join(dir, "dist", "assets", "app.js"), "export const x = 1;");
  writeFileSync(join(dir, "secret.txt"), "top secret");
  svc = await startService({ args: ["--web-root", join(dir, "dist")] });
});
after(async () => {
  await svc?.stop();
  removeDir(dir);
});

// Sends the request line as written: fetch would fold "../" away first.
function rawGet(path) {
  return new Promise((resolve, reject) => {
    const socket = connect(svc.port, "127.0.0.1", () => {
      socket.write(`GET ${path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
    });
    let data = "";
    socket.on("data", (d) => (data += d));
    socket.on("end", () => resolve(data));
    socket.on("error", reject);
  });
}

test("files, client routes and the API share the origin", async () => {
  const js = await svc.call("GET", "/assets/app.js");
  assert.equal(js.status, 200);
  assert.match(js.headers.get("content-type"), /javascript/);
  const route = await svc.call("GET", "/week/2026-03-02");
  assert.equal(route.status, 200);
  assert.match(route.text, /<title>app<\/title>/);
  assert.equal((await svc.call("GET", "/missing.png")).status, 404);
  assert.equal((await svc.call("GET", "/api/me")).status, 401);
});

test("nothing outside the root", async () => {
  for (const path of ["/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt"]) {
    const reply = await rawGet(path);
    assert.doesNotMatch(reply, /top secret/, path);
    assert.match(reply, /^HTTP\/1\.1 (4\d\d)/, path);
  }
});
