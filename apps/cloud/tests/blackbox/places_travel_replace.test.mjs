// A second travel request for the same event replaces its block in one
// transaction: when the database refuses part of the swap, the old block stays
// exactly as it was and no new one appears. The refusals are triggers put into
// the live database from beside the running service.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { POSTGRES, startDemo } from "./helpers.mjs";

const hasSqlite = (() => {
  if (POSTGRES) return true;
  try {
    execFileSync("sqlite3", ["-version"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
})();

let svc;
let ids;
let alex;
before(async () => {
  ({ svc, ids, alex } = await startDemo());
});
after(() => svc.stop());

const sql = (text) => svc.sql(text);

// A trigger refusing `when` rows of `on` (e.g. "INSERT", "NEW...").
const refuse = (on, when) =>
  POSTGRES
    ? "CREATE FUNCTION refuse_travel() RETURNS trigger LANGUAGE plpgsql AS " +
      "$$BEGIN RAISE EXCEPTION 'refused for the test'; END$$; " +
      `CREATE TRIGGER refuse_travel BEFORE ${on} ON events FOR EACH ROW WHEN (${when}) ` +
      "EXECUTE FUNCTION refuse_travel();"
    : `CREATE TRIGGER refuse_travel BEFORE ${on} ON events WHEN ${when} ` +
      "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END;";
const allow = () =>
  POSTGRES
    ? "DROP TRIGGER refuse_travel ON events; DROP FUNCTION refuse_travel();"
    : "DROP TRIGGER refuse_travel;";

const travel = (body) => svc.call("POST", "/api/travel", { token: alex, body });
const blocksOn = async (date) => {
  const r = await svc.call(
    "GET",
    `/api/events?start=${date}&days=1&tz=Asia%2FTokyo`,
    { token: alex },
  );
  assert.equal(r.status, 200, r.text);
  return r.json.events
    .filter((e) => /Added by Ferrowin/.test(e.description ?? ""))
    .map(({ id, title, startWall, endWall, description }) => ({
      id,
      title,
      startWall,
      endWall,
      description,
    }));
};

const cases = [
  {
    name: "writing the new block fails",
    date: "2026-03-09",
    trigger: ["INSERT", "NEW.description LIKE 'Added by Ferrowin%'"],
  },
  {
    name: "deleting the old block fails",
    date: "2026-03-10",
    trigger: ["DELETE", "OLD.description LIKE 'Added by Ferrowin%'"],
  },
];

for (const c of cases) {
  test(
    `replacing a travel block: when ${c.name}, exactly the old block remains`,
    { skip: !hasSqlite && "needs the sqlite3 command" },
    async () => {
      const made = await svc.call("POST", "/api/events", {
        token: alex,
        body: {
          calendarId: ids.calendars.primary,
          title: "Lunch",
          allDay: false,
          start: `${c.date}T12:00:00`,
          end: `${c.date}T13:00:00`,
          tz: "Asia/Tokyo",
          location: "Tokyo Station",
          place: {
            placeId: "poi:tokyo-station",
            name: "Tokyo Station",
            lat: 35.6812,
            lng: 139.7671,
          },
        },
      });
      assert.equal(made.status, 201, made.text);
      const request = (mode) => ({
        toEventId: made.json.id,
        fromPlace: { label: "Home", lat: 35.658, lng: 139.7016 },
        mode,
        bufferMinutes: 10,
      });
      const first = await travel(request("train"));
      assert.equal(first.status, 201, first.text);
      const before = await blocksOn(c.date);
      assert.equal(before.length, 1);
      assert.equal(before[0].id, first.json.id);

      sql(refuse(...c.trigger));
      try {
        const failed = await travel(request("drive"));
        assert.equal(failed.status, 500, failed.text);
        assert.deepEqual(await blocksOn(c.date), before);
      } finally {
        sql(allow());
      }

      // With the database willing again, the swap goes through whole.
      const again = await travel(request("drive"));
      assert.equal(again.status, 201, again.text);
      const after = await blocksOn(c.date);
      assert.equal(after.length, 1);
      assert.equal(after[0].id, again.json.id);
      assert.notEqual(after[0].id, first.json.id);
      assert.equal(after[0].title, "Drive → Tokyo Station");
      assert.equal(
        sql(
          `SELECT count(*) FROM events WHERE travel_for_event_id = '${made.json.id}';`,
        ).trim(),
        "1",
      );
    },
  );
}
