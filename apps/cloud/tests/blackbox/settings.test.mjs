// The settings record: a save is stored whole or refused whole, and a refusal
// says which field is wrong and leaves what was stored as it was.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "./helpers.mjs";

let svc;
let user;
before(async () => {
  svc = await startService({ demo: false });
  user = await svc.newUser("settings");
});
after(() => svc.stop());

const put = (body) =>
  svc.call("PUT", "/api/settings", { token: user.token, body });
const stored = async () =>
  (await svc.call("GET", "/api/settings", { token: user.token })).json;

const GOOD = {
  primaryTz: "Europe/London",
  primaryCity: "London",
  gutters: [
    { zone: "Asia/Tokyo", label: "TYO", city: "Tokyo" },
    { zone: "America/New_York", label: "NYC" },
  ],
  defaultEventMinutes: 45,
  timeFormat: "24h",
  nudgeMinutes: 7,
};

test("a whole settings object is stored as sent", async () => {
  const r = await put(GOOD);
  assert.equal(r.status, 200, r.text);
  assert.deepEqual(await stored(), GOOD);
});

test("a zone listed twice or a field the record does not have is refused and nothing changes", async () => {
  assert.equal((await put(GOOD)).status, 200);
  const tokyo = { zone: "Asia/Tokyo", label: "TYO" };
  const cases = [
    [
      { ...GOOD, gutters: [tokyo, { ...tokyo, label: "Tokyo" }] },
      /Asia\/Tokyo twice/,
    ],
    [
      {
        ...GOOD,
        gutters: [
          tokyo,
          { zone: "UTC", label: "UTC" },
          { zone: "Asia/Tokyo", label: "東京" },
        ],
      },
      /twice/,
    ],
    [{ ...GOOD, timeformat: "12h" }, /Unknown settings field "timeformat"/],
    [{ ...GOOD, theme: "dark" }, /Unknown settings field "theme"/],
    [{ ...GOOD, ["x".repeat(200)]: 1 }, /Unknown settings field/],
  ];
  for (const [body, error] of cases) {
    const r = await put(body);
    assert.equal(
      r.status,
      400,
      `${JSON.stringify(body).slice(0, 120)}: ${r.text}`,
    );
    assert.match(r.json.error, error);
  }
  assert.deepEqual(await stored(), GOOD);
});
