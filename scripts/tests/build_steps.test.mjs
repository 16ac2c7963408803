// The two steps that decide whether `make build` does web work again: the
// Makefile's rule for the web client, asked what it would do (make -n), and the
// manifest of web/dist that the asset table is packed from, run on a scratch
// folder. Neither touches the checkout.
import { execFileSync } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  statSync,
  utimesSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";

const ROOT = new URL("../..", import.meta.url).pathname;
const MANIFEST_SCRIPT = join(
  ROOT,
  "apps/desktop/cmake/web_dist_manifest.cmake",
);

let scratch;
before(() => {
  scratch = mkdtempSync(join(tmpdir(), "fw-build-steps-"));
});
after(() => rmSync(scratch, { recursive: true, force: true }));

describe("make web", () => {
  // A build stamp of our own, newer than every source, stands for a web client
  // built just now; -W pretends one file was changed since.
  function wouldBuild(changed) {
    const stamp = join(scratch, "web-build-stamp");
    writeFileSync(stamp, "");
    const env = { ...process.env };
    for (const name of ["MAKEFLAGS", "MFLAGS", "MAKELEVEL"]) delete env[name];
    const plan = execFileSync(
      "make",
      [
        "-n",
        "-C",
        ROOT,
        `WEB_STAMP=${stamp}`,
        ...(changed ? ["-W", changed] : []),
        "web",
      ],
      { env, encoding: "utf8" },
    );
    return plan.includes("npm run build");
  }

  before(() => {
    assert.ok(
      existsSync(join(ROOT, "web/dist/index.html")),
      "build the web client first",
    );
  });

  it("does not build again when nothing changed", () => {
    assert.equal(wouldBuild(null), false);
  });

  for (const changed of [
    "web/src/App.tsx",
    "web/index.html",
    "web/public/favicon-32.png",
    "web/package-lock.json",
    "web/vite.config.ts",
    "web/tsconfig.app.json",
    // A file added to or removed from a folder changes the folder.
    "web/src",
    "web/public",
  ]) {
    it(`builds again after a change to ${changed}`, () => {
      assert.equal(wouldBuild(changed), true);
    });
  }

  it("does not build again for a change outside web/", () => {
    assert.equal(wouldBuild("README.md"), false);
  });
});

describe("the manifest of web/dist", () => {
  const dist = () => join(scratch, "dist");
  const manifest = () => join(scratch, "web_dist.manifest");
  const runManifest = () =>
    execFileSync(
      "cmake",
      [`-DDIST=${dist()}`, `-DMANIFEST=${manifest()}`, "-P", MANIFEST_SCRIPT],
      { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] },
    );

  // The manifest is dated 1970 before each case, so any rewrite shows in its date.
  function rewritten(change) {
    utimesSync(manifest(), 0, 0);
    const before = readFileSync(manifest(), "utf8");
    change();
    runManifest();
    const wasRewritten = statSync(manifest()).mtimeMs !== 0;
    assert.equal(readFileSync(manifest(), "utf8") !== before, wasRewritten);
    return wasRewritten;
  }

  before(() => {
    mkdirSync(join(dist(), "assets"), { recursive: true });
    writeFileSync(
      join(dist(), "index.html"),
      "<!doctype html><title>Ferrowin</title>",
    );
    writeFileSync(join(dist(), "assets/index-a1.js"), "console.log(1);");
    runManifest();
  });

  for (const [what, change, expected] of [
    [
      "the same bytes written again",
      () =>
        writeFileSync(
          join(dist(), "index.html"),
          "<!doctype html><title>Ferrowin</title>",
        ),
      false,
    ],
    ["nothing", () => {}, false],
    [
      "a changed file",
      () =>
        writeFileSync(join(dist(), "assets/index-a1.js"), "console.log(2);"),
      true,
    ],
    [
      "an added file",
      () => writeFileSync(join(dist(), "assets/index-b2.css"), "body{}"),
      true,
    ],
    ["a removed file", () => rmSync(join(dist(), "assets/index-b2.css")), true],
  ]) {
    it(`${expected ? "is rewritten" : "is left alone"} after ${what}`, () => {
      assert.equal(rewritten(change), expected);
    });
  }

  it("refuses a folder without index.html", () => {
    rmSync(join(dist(), "index.html"));
    assert.throws(runManifest, /index\.html is missing/);
  });
});
