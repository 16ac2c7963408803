// Place search, details and reverse look-ups over the offline gazetteer.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startDemo } from "./helpers.mjs";

let svc;
let alex;
before(async () => {
  ({ svc, alex } = await startDemo());
});
after(() => svc.stop());

const suggest = async (q, extra = "") => {
  const r = await svc.call(
    "GET",
    `/api/places/autocomplete?q=${encodeURIComponent(q)}&session=s-1${extra}`,
    { token: alex },
  );
  assert.equal(r.status, 200, r.text);
  return r.json.suggestions;
};

test("autocomplete folds accents, full-width forms and case, and reads Japanese", async () => {
  const cases = [
    ["Marun", "Marunouchi Building"],
    ["ｍａｒｕｎ", "Marunouchi Building"],
    ["MARUN", "Marunouchi Building"],
    ["cafe de fl", "Café de Flore"],
    ["東京駅", "Tokyo Station"],
    ["渋谷", "Shibuya Station"],
    ["서울역", "Seoul Station"],
    ["zurich", "Zürich"],
  ];
  for (const [q, first] of cases) {
    const list = await suggest(q);
    assert.ok(
      list.length > 0 && list.length <= 5,
      `${q}: ${list.length} suggestions`,
    );
    assert.equal(list[0].mainText, first, q);
    for (const s of list)
      assert.deepEqual(Object.keys(s).sort(), [
        "mainText",
        "placeId",
        "secondaryText",
      ]);
  }
});

test("ranking: name prefix, then a word of the name, then the address; bias breaks ties", async () => {
  // "Station" starts no name but is a word of many; "Chiyoda" is only in addresses.
  const words = await suggest("Station");
  assert.ok(
    words.every((s) => /station/i.test(s.mainText)),
    JSON.stringify(words),
  );
  const inAddress = await suggest("Chiyoda City");
  assert.ok(inAddress.length > 0);
  assert.ok(inAddress.every((s) => s.secondaryText.includes("Chiyoda")));
  // Shared prefix: all three Blue Bottle entries match; the bias picks the nearest first.
  const nearSf = await suggest("Blue Bottle", "&bias=37.7749,-122.4194");
  assert.equal(nearSf[0].placeId, "poi:blue-bottle-sf");
  const nearTokyo = await suggest("Blue Bottle", "&bias=35.6762,139.6503");
  assert.equal(nearTokyo[0].placeId, "poi:blue-bottle-kiyosumi");
  const nearNy = await suggest("Blue Bottle", "&bias=40.7128,-74.006");
  assert.equal(nearNy[0].placeId, "poi:blue-bottle-nyc");
  // The name starts its own address: the secondary text drops it.
  assert.equal(
    nearNy[0].secondaryText,
    "1 Rockefeller Plaza, New York, NY 10020, USA",
  );
});

test("each look-up's session token and bias reach the service's log", async () => {
  await suggest("Tokyo T", "&bias=35.6762,139.6503").then(() => undefined);
  await svc.call(
    "GET",
    "/api/places/details?placeId=poi:tokyo-tower&session=s-2",
    { token: alex },
  );
  assert.match(
    svc.log(),
    /places: autocomplete session=s-1 bias=35\.6762,139\.6503\n/,
  );
  assert.match(svc.log(), /places: details session=s-2 bias=-\n/);
});

test("the saved Home breaks ties when no bias is sent", async () => {
  const put = await svc.call("PUT", "/api/settings", {
    token: alex,
    body: {
      savedPlaces: {
        home: {
          placeId: "poi:ferry-building",
          name: "Ferry Building",
          address: "1 Ferry Building, San Francisco, CA 94111, USA",
          lat: 37.7955,
          lng: -122.3937,
        },
      },
    },
  });
  assert.ok(put.status < 300, put.text);
  assert.equal((await suggest("Blue Bottle"))[0].placeId, "poi:blue-bottle-sf");
  await svc.call("PUT", "/api/settings", {
    token: alex,
    body: { savedPlaces: {} },
  });
});

test("an address-only entry offers its most particular line, never a bare country", async () => {
  for (const [q, id, main] of [
    ["2 Chome−21−1", "poi:shibuya-address", "Shibuya 2 Chome−21−1"],
    ["大深町", "poi:osaka-address", "大阪府大阪市北区大深町4−20"],
    ["350 5th", "poi:ny-address", "350 5th Ave"],
  ]) {
    const list = await suggest(q);
    const entry = list.find((s) => s.placeId === id);
    assert.ok(entry, `${q}: ${JSON.stringify(list)}`);
    assert.equal(entry.mainText, main, q);
  }
  for (const q of ["日本", "Japan"]) {
    const list = await suggest(q);
    assert.ok(
      list.every((s) => !["日本", "Japan"].includes(s.mainText)),
      `${q}: ${JSON.stringify(list)}`,
    );
  }
  const d = await svc.call(
    "GET",
    "/api/places/details?placeId=poi:shibuya-address&session=s-1",
    { token: alex },
  );
  assert.equal(d.json.name, "");
});

test("search reads typos, other scripts and other languages' names, and puts the city first", async () => {
  // [typed, the first suggestion's main text and the end of its secondary text]
  const cases = [
    ["Londn", "London", "United Kingdom"], // one letter left out
    ["Lodnon", "London", "United Kingdom"], // two letters swapped
    ["Amsterdm", "Amsterdam", "Netherlands"],
    ["Barcelnoa", "Barcelona", "Spain"], // nine letters: two edits allowed
    ["München", "Munich", "Germany"],
    ["Muenchen", "Munich", "Germany"],
    ["Москва", "Moscow", "Russia"],
    ["Tokio", "Tokyo", "Japan"],
    ["東京", "Tokyo", "Japan"],
    ["Paris", "Paris", "France"], // the city before the airport named after it
    ["Tokyo", "Tokyo", "Japan"],
    ["Roma", "Rome", "Italy"],
  ];
  for (const [q, main, country] of cases) {
    const list = await suggest(q);
    assert.ok(list.length > 0, q);
    assert.equal(list[0].mainText, main, `${q}: ${JSON.stringify(list)}`);
    assert.ok(
      list[0].secondaryText.endsWith(country),
      `${q}: ${list[0].secondaryText}`,
    );
  }
  // Exact and prefix matches rank above a typo.
  assert.equal((await suggest("Tokyo Tow"))[0].mainText, "Tokyo Tower");
  assert.equal((await suggest("Shibuya Stat"))[0].mainText, "Shibuya Station");
});

test("details answer the resolved place; unknown ids are 404", async () => {
  const d = await svc.call(
    "GET",
    "/api/places/details?placeId=poi%3Atokyo-station&session=s-1",
    { token: alex },
  );
  assert.equal(d.status, 200);
  assert.deepEqual(d.json, {
    placeId: "poi:tokyo-station",
    name: "Tokyo Station",
    address: "Japan, 〒100-0005 Tokyo, Chiyoda City, Marunouchi, 1 Chome−9−1",
    lat: 35.6812,
    lng: 139.7671,
  });
  for (const id of ["poi:nowhere", "city:0", "x"]) {
    const r = await svc.call(
      "GET",
      `/api/places/details?placeId=${encodeURIComponent(id)}&session=s`,
      { token: alex },
    );
    assert.equal(r.status, 404, id);
  }
});

test("reverse: a point of interest within 300 m, else a city within 25 km, else nothing", async () => {
  const cases = [
    [
      "35.6812",
      "139.7672",
      {
        name: "Tokyo Station",
        address:
          "Japan, 〒100-0005 Tokyo, Chiyoda City, Marunouchi, 1 Chome−9−1",
      },
    ],
    // About 500 m from Tokyo Station: no point of interest, the city instead.
    [
      "35.6857",
      "139.7700",
      (j) => j.name !== "Tokyo Station" && /, Japan$/.test(j.address),
    ],
    ["0", "-30", {}],
    [
      "51.5031",
      "-0.1132",
      { name: "Waterloo Station", address: "London SE1 8SW, UK" },
    ],
  ];
  for (const [lat, lng, want] of cases) {
    const r = await svc.call(
      "GET",
      `/api/places/reverse?lat=${lat}&lng=${lng}`,
      { token: alex },
    );
    assert.equal(r.status, 200, r.text);
    if (typeof want === "function")
      assert.ok(want(r.json), JSON.stringify(r.json));
    else assert.deepEqual(r.json, want);
  }
});

test("bad input is refused with a readable 400", async () => {
  const cases = [
    "/api/places/reverse?lat=91&lng=0",
    "/api/places/reverse?lat=0&lng=180.5",
    "/api/places/reverse?lat=abc&lng=0",
    "/api/places/reverse?lat=1e999&lng=0",
    "/api/places/reverse?lat=&lng=0",
    "/api/places/reverse?lat=1&lng=2x",
    `/api/places/autocomplete?q=${"a".repeat(201)}`,
    "/api/places/autocomplete?q=tokyo&bias=95,0",
    "/api/places/autocomplete?q=tokyo&bias=north",
    `/api/places/autocomplete?q=tokyo&session=${"s".repeat(101)}`,
    "/api/places/details?session=s",
  ];
  for (const path of cases) {
    const r = await svc.call("GET", path, { token: alex });
    assert.equal(r.status, 400, path);
    assert.ok(
      typeof r.json.error === "string" && r.json.error.length > 10,
      path,
    );
  }
});

test("short and empty searches answer an empty list; signed-out calls are 401", async () => {
  assert.deepEqual(await suggest(""), []);
  assert.deepEqual(await suggest("   "), []);
  const r = await svc.call("GET", "/api/places/autocomplete?q=tokyo");
  assert.equal(r.status, 401);
});

test("with maps off every place and travel route answers 503", async () => {
  await svc.hook("knobs", { maps: false });
  try {
    for (const [method, path] of [
      ["GET", "/api/places/autocomplete?q=tokyo"],
      ["GET", "/api/places/details?placeId=poi:tokyo-station"],
      ["GET", "/api/places/reverse?lat=1&lng=1"],
      ["POST", "/api/travel"],
    ]) {
      const r = await svc.call(method, path, {
        token: alex,
        body: method === "POST" ? {} : undefined,
      });
      assert.equal(r.status, 503, path);
      assert.equal(r.json.error, "maps_unavailable");
    }
    const me = await svc.call("GET", "/api/me", { token: alex });
    assert.equal(me.json.maps, false);
  } finally {
    await svc.hook("knobs", { maps: true });
  }
});
