// The tasks rail's common set-up: the demo user's tasks as the service holds
// them, and the client opened on them with the rail showing.
import type { Page } from "playwright-core";
import { seedLocalStorage, type BrowserSuite } from "./browser";
import { DEMO_EMAIL, type Cloud } from "./cloud";

export interface TaskSnapshot {
  lists: { id: string; title: string }[];
  tasks: { id: string; title: string; status: string }[];
  recentCompletions: { title: string; taskId?: string }[];
  habits: { name: string; totalCheckIns: number }[];
}

/** `GET /api/tasks` for the token's user. */
export async function taskSnapshot(cloud: Cloud, token: string): Promise<TaskSnapshot> {
  const r = await fetch(`${cloud.url}/api/tasks`, {
    headers: { authorization: `Bearer ${token}` },
  });
  return (await r.json()) as TaskSnapshot;
}

/** A demo session token, minted on the service's test surface. */
export async function demoToken(cloud: Cloud): Promise<string> {
  return (await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL })).token;
}

/** Opens the client at 1280 by 900 signed in with `token` and the rail open, once it has rows. */
export async function openTasksRail(
  suite: BrowserSuite,
  cloud: Cloud,
  token: string,
  preferences: Record<string, string> = {},
): Promise<Page> {
  const { page, context } = await suite.open({ viewport: { width: 1280, height: 900 } });
  await seedLocalStorage(context, { "desktop-token": token, "tasks-open": "1", ...preferences });
  await page.goto(cloud.url);
  await page.waitForSelector(".tasks-rail .tasks-rail-body > *");
  return page;
}
