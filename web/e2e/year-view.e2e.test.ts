// The year view against a real ferrowin-cloud: it shows no events and no day
// marks, so it asks the service for neither, and nothing it asks is refused.
import { describe, expect, it } from "vitest";
import { queuedTasksRun, requestsSoFar, seedLocalStorage, setupBrowser } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

describe("year view", () => {
  it("asks for no annotations or events, and gets no refusal", async () => {
    const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
    const { page, context, errors } = await suite.open();
    await seedLocalStorage(context, { "desktop-token": token, view: "week", "capture-hint": "1" });
    const asked: string[] = [];
    const refused: string[] = [];
    page.on("request", (r) => {
      const url = new URL(r.url());
      if (url.pathname.startsWith("/api/")) asked.push(url.pathname + url.search);
    });
    page.on("response", (r) => {
      if (new URL(r.url()).pathname.startsWith("/api/") && r.status() >= 400) {
        refused.push(`${r.status()} ${r.url()}`);
      }
    });
    await page.goto(cloud.url);
    await page.waitForSelector(".time-grid .timed-event");
    await queuedTasksRun(page);
    await requestsSoFar(page);
    // The week asks for its seven days' marks.
    expect(asked.some((u) => /^\/api\/annotations\?start=[\d-]+&days=7$/.test(u))).toBe(true);

    asked.length = 0;
    await page.keyboard.press("y");
    await page.waitForSelector(".calendar-view.view-year .year-month");
    await queuedTasksRun(page);
    await requestsSoFar(page);
    expect(
      asked.filter((u) => /^\/api\/(annotations|events)\?/.test(u) && !/kind=week/.test(u)),
    ).toEqual([]);

    // Opened straight on the year, too.
    const settingsRead = page.waitForResponse((r) => new URL(r.url()).pathname === "/api/settings");
    await page.reload();
    await page.waitForSelector(".calendar-view.view-year .year-month");
    await settingsRead;
    await queuedTasksRun(page);
    await requestsSoFar(page);
    expect(asked.filter((u) => /days=0\b/.test(u))).toEqual([]);
    expect(refused).toEqual([]);
    expect(errors).toEqual([]);
  });
});
