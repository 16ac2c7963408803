// Tasks changed at the provider while the rail is open: the service's change
// notice alone brings them into the rail, without a click or a refresh.
import { describe, expect, it } from "vitest";
import { setupBrowser } from "./support/browser";
import { demoCloudForFile } from "./support/cloud";
import { demoToken, openTasksRail, taskSnapshot } from "./support/tasks";

const suite = setupBrowser();
const cloud = demoCloudForFile();

describe("changes made outside", () => {
  it("appear in the open rail as they land, and queued ones with the refresh button", async () => {
    const token = await demoToken(cloud);
    const page = await openTasksRail(suite, cloud, token, { "tasks-folded": "[]" });
    await page.waitForSelector(".tasks-section--today");
    const data = await taskSnapshot(cloud, token);
    const inbox = data.lists.find((l) => l.title === "Inbox")?.id;
    const myTasks = data.lists.find((l) => l.title === "My Tasks")?.id;
    const plants = data.tasks.find((t) => t.title === "Water the plants")?.id;

    const made = await cloud.hook<{ id: string }>("tasks/external", {
      kind: "task",
      op: "create",
      listId: inbox,
      task: { title: "Pick up the parcel", tags: ["errands"] },
    });
    const parcel = page.locator('.tasks-section--nodue .task-row:has-text("Pick up the parcel")');
    await parcel.waitFor();
    expect(await parcel.locator(".task-tag").allTextContents()).toEqual(["errands"]);

    // Ticked off in TickTick: logged when noticed, marked approximate.
    await cloud.hook("tasks/external", { kind: "task", op: "complete", id: plants });
    const done = page.locator('.tasks-section--completed .task-row:has-text("Water the plants")');
    await done.waitFor();
    await expect.poll(() => done.locator(".task-inferred").count()).toBe(1);
    expect(
      await page.locator('.tasks-section--today .task-title:text("Water the plants")').count(),
    ).toBe(0);

    // A queued change waits for the next sync: the refresh button asks for it.
    await cloud.hook("tasks/external", {
      kind: "task",
      op: "update",
      queue: true,
      id: made.id,
      task: { title: "Pick up the big parcel" },
    });
    // A change that does land, on another connection (a push to TickTick would
    // sync it and take the queue along), brings the rail's next load: the
    // queued one must still be missing from it.
    await cloud.hook("tasks/external", {
      kind: "task",
      op: "create",
      listId: myTasks,
      task: { title: "Renew the library card" },
    });
    await page.waitForSelector('.tasks-section--nodue .task-title:text("Renew the library card")');
    expect(await parcel.count()).toBe(1);
    await page.locator(".tasks-refresh").click();
    await page.waitForSelector('.tasks-section--nodue .task-title:text("Pick up the big parcel")');
  });
});
