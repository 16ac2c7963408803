// The command line: help, refusals with one clear line, clean stop on a signal.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:net";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { removeDir, run, startService, tempDir } from "./helpers.mjs";

test("--help prints usage and exits 0", async () => {
  const r = await run(["--help"]);
  assert.equal(r.code, 0);
  assert.match(r.stdout, /--listen/);
  assert.match(r.stdout, /--test-hooks/);
});

test("refusals: one line on stderr and a non-zero exit", async (t) => {
  const dir = tempDir();
  t.after(() => removeDir(dir));
  const notDb = join(dir, "text.sqlite");
  writeFileSync(notDb, "plain text, certainly not an SQLite database file at all".repeat(20));
  mkdirSync(join(dir, "a-directory"));
  const blocker = createServer();
  await new Promise((r) => blocker.listen(0, "127.0.0.1", r));
  t.after(() => blocker.close());
  const busy = blocker.address().port;
  const db = join(dir, "ok.sqlite");
  const cases = [
    [["--bogus"], /unknown option --bogus/],
    [["--listen"], /needs a value/],
    [["--listen", "127.0.0.1:99999", "--db", db], /port/],
    [["--listen", "nowhere:80", "--db", db], /IP address/],
    [["--listen", "127.0.0.1:0"], /--db/],
    [["--listen", `127.0.0.1:${busy}`, "--db", db], /cannot listen.*in use/i],
    [["--listen", "127.0.0.1:0", "--db", join(dir, "missing", "x.sqlite")], /cannot open database/],
    [["--listen", "127.0.0.1:0", "--db", join(dir, "a-directory")], /database/],
    [["--listen", "127.0.0.1:0", "--db", notDb], /database/],
    [["--listen", "0.0.0.0:0", "--db", db, "--test-hooks"], /loopback/],
    [["--listen", "127.0.0.1:0", "--db", db, "--web-root", join(dir, "nope")], /web-root/],
  ];
  for (const [args, pattern] of cases) {
    const r = await run(args);
    assert.notEqual(r.code, 0, args.join(" "));
    assert.match(r.stderr, pattern, args.join(" "));
    assert.equal(r.stderr.trim().split("\n").length, 1, `one line for ${args.join(" ")}: ${r.stderr}`);
  }
});

test("SIGTERM and SIGINT stop the service cleanly", async (t) => {
  for (const signal of ["SIGTERM", "SIGINT"]) {
    const svc = await startService();
    t.after(() => svc.stop());
    assert.equal((await svc.call("GET", "/api/me")).status, 401);
    const exited = new Promise((r) => svc.child.on("exit", (code) => r(code)));
    svc.child.kill(signal);
    assert.equal(await exited, 0);
  }
});

test("test hooks are off unless asked for", async (t) => {
  const svc = await startService({ hooks: false });
  t.after(() => svc.stop());
  const r = await svc.call("POST", "/_local/session", { body: { email: "x@example.com" } });
  assert.equal(r.status, 404);
});

test("one log line per request with method, path, status and time", async (t) => {
  const svc = await startService();
  t.after(() => svc.stop());
  await svc.call("GET", "/api/me?token=secret-value");
  await svc.stop();
  assert.match(svc.log(), /^GET \/api\/me 401 \d+\.\dms$/m);
  assert.doesNotMatch(svc.log(), /secret-value/);
});
