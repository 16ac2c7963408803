// Two-way sync with vdirsyncer (Debian's vdirsyncer) between one of the user's
// calendars and a folder of .ics files: creations, edits and deletions on
// each side reach the other, and both sides hold the same events afterwards.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import {
  mkdirSync,
  readdirSync,
  readFileSync,
  renameSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { join } from "node:path";
import { startService, tempDir } from "../blackbox/helpers.mjs";
import { appPassword, vevent } from "./support.mjs";

let svc;
after(() => svc?.stop());

function vdirsyncer(config, ...args) {
  return new Promise((resolve) => {
    const child = execFile(
      "vdirsyncer",
      ["-c", config, ...args],
      { env: { ...process.env, LC_ALL: "C.UTF-8", LANG: "C.UTF-8" } },
      (err, stdout, stderr) =>
        resolve({ code: err ? (err.code ?? 1) : 0, out: stdout + stderr }),
    );
    // discover asks before it creates the local folder of a collection.
    child.stdin.end("y\n".repeat(10));
  });
}

// {uid: summary} of a folder of .ics files.
function localEvents(dir) {
  const out = {};
  for (const name of readdirSync(dir).filter((n) => n.endsWith(".ics"))) {
    const text = readFileSync(join(dir, name), "utf8").replace(
      /\r?\n[ \t]/g,
      "",
    );
    const summary = /^SUMMARY:(.*)$/m.exec(text)[1].trim();
    out[/^UID:(.*)$/m.exec(text)[1].trim()] = summary.replace(
      /\\([,;\\])/g,
      "$1",
    );
  }
  return out;
}

// An edit as an editor saves it: a new file moved over the old one. The new
// inode changes the file's vdirsyncer ETag (mtime and inode) even when the
// clock has not moved on since the last sync wrote it.
function edit(path, change) {
  writeFileSync(path + ".new", change(readFileSync(path, "utf8")));
  renameSync(path + ".new", path);
}

function fileOf(dir, uid) {
  return readdirSync(dir).find((n) =>
    readFileSync(join(dir, n), "utf8").includes(`UID:${uid}`),
  );
}

test("vdirsyncer keeps a calendar and a folder equal both ways", async () => {
  svc = await startService({ demo: false });
  const user = await svc.newUser("vdir");
  const token = user.token;
  const cal = (await svc.call("GET", "/api/me", { token })).json.accounts[0]
    .calendars[0].id;
  const { login } = await appPassword(svc, token, "vdirsyncer");
  const range = "/api/events?start=2027-01-04&days=42&tz=UTC";
  const add = async (title, day) => {
    const r = await svc.call("POST", "/api/events", {
      token,
      body: {
        calendarId: cal,
        title,
        start: `2027-01-${day}T09:00`,
        end: `2027-01-${day}T10:00`,
        tz: "UTC",
        allDay: false,
      },
    });
    assert.equal(r.status, 201, r.text);
    return r.json.id;
  };
  const titles = async () =>
    (await svc.call("GET", range, { token })).json.events
      .map((e) => e.title)
      .sort();

  const dir = tempDir();
  const local = join(dir, "calendars");
  mkdirSync(local);
  const config = join(dir, "config");
  writeFileSync(
    config,
    `[general]
status_path = "${join(dir, "status")}/"

[pair ferrowin]
a = "ferrowin_local"
b = "ferrowin_remote"
collections = ["${cal}"]

[storage ferrowin_local]
type = "filesystem"
path = "${local}/"
fileext = ".ics"

[storage ferrowin_remote]
type = "caldav"
url = "${svc.base}/"
username = "${login.user}"
password = "${login.password}"
`,
  );
  const sync = async () => {
    const r = await vdirsyncer(config, "sync");
    assert.equal(r.code, 0, r.out);
    assert.doesNotMatch(r.out, /error/i, r.out);
  };

  // Made in Ferrowin before the first sync.
  const first = await add("First from Ferrowin", "11");
  const discovered = await vdirsyncer(config, "discover");
  assert.equal(discovered.code, 0, discovered.out);
  await sync();
  const folder = join(local, cal);
  const firstUid = `${first}@ferrowin`;
  assert.deepEqual(localEvents(folder), { [firstUid]: "First from Ferrowin" });

  // Local side: a new file and an edit.
  writeFileSync(
    join(folder, "made-locally.ics"),
    vevent("made-locally", {
      summary: "Made in the folder",
      start: "20270112T090000Z",
      end: "20270112T100000Z",
    }),
  );
  const firstFile = join(folder, fileOf(folder, firstUid));
  edit(firstFile, (text) =>
    text.replace(
      "SUMMARY:First from Ferrowin",
      "SUMMARY:First\\, edited in the folder",
    ),
  );
  await sync();
  assert.deepEqual(await titles(), [
    "First, edited in the folder",
    "Made in the folder",
  ]);

  // Ferrowin's side: an edit, a deletion and a new event.
  const made = (await svc.call("GET", range, { token })).json.events.find(
    (e) => e.title === "Made in the folder",
  );
  assert.equal(
    (
      await svc.call("PATCH", `/api/events/${made.id}`, {
        token,
        body: { title: "Made in the folder, edited in Ferrowin" },
      })
    ).status,
    200,
  );
  assert.equal(
    (await svc.call("DELETE", `/api/events/${first}`, { token })).status,
    200,
  );
  const third = await add("Third from Ferrowin", "13");
  await sync();
  assert.deepEqual(localEvents(folder), {
    "made-locally": "Made in the folder, edited in Ferrowin",
    [`${third}@ferrowin`]: "Third from Ferrowin",
  });

  // Local side: a deletion.
  rmSync(join(folder, fileOf(folder, "made-locally")));
  await sync();
  assert.deepEqual(await titles(), ["Third from Ferrowin"]);

  // A last sync finds nothing to do, and both sides are equal.
  await sync();
  const server = Object.fromEntries(
    (await svc.call("GET", range, { token })).json.events.map((e) => [
      `${e.id}@ferrowin`,
      e.title,
    ]),
  );
  assert.deepEqual(localEvents(folder), server);
});
