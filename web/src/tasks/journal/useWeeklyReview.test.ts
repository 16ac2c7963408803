// @vitest-environment jsdom
import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { useJournal } from "./useJournal";
import { useWeeklyReview, type ReviewInput } from "./useWeeklyReview";

type Reply = { status: number; body: unknown };
const json = (body: unknown, status = 200): Reply => ({ status, body });

/** A fetch whose answers the test releases by hand, per request. */
function manualFetch(answer: (url: string, init?: RequestInit) => Reply | Promise<Reply>) {
  const calls: { url: string; init?: RequestInit }[] = [];
  const fn = vi.fn(async (url: string, init?: RequestInit) => {
    calls.push({ url, init });
    const r = await answer(url, init);
    return new Response(JSON.stringify(r.body), { status: r.status });
  });
  vi.stubGlobal("fetch", fn);
  return calls;
}

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

afterEach(() => vi.unstubAllGlobals());

const input = (over: Partial<ReviewInput> = {}): ReviewInput => ({
  enabled: false,
  zone: "UTC",
  lang: "en",
  journalToday: "2026-03-04",
  range: null,
  leftOutCalendars: new Set(),
  consent: true,
  giveConsent: async () => true,
  toast: vi.fn(),
  onGenerated: vi.fn(),
  ...over,
});

const weekReplies = (url: string): Reply => {
  if (url.startsWith("/api/events")) {
    return json({
      events: [],
      completions: [],
    });
  }
  if (url.includes("kind=week")) return json({ annotations: [] });
  if (url.startsWith("/api/annotations")) {
    return json({ annotations: [{ date: url.slice(23, 33), mood: 4, note: null }] });
  }
  if (url.startsWith("/api/review")) return json({ narrative: null, stale: false });
  return json({}, 404);
};

test("a narrative that answers after the review stepped to another week is dropped", async () => {
  const generated = deferred<Reply>();
  manualFetch((url, init) => (init?.method === "POST" ? generated.promise : weekReplies(url)));
  const { result } = renderHook(() => useWeeklyReview(input()));
  await act(async () => result.current.open("2026-02-23"));
  await waitFor(() => expect(result.current.data?.narrativeState).toBe("idle"));

  let generating!: Promise<void>;
  act(() => {
    generating = result.current.generate();
  });
  expect(result.current.data?.narrativeState).toBe("loading");
  act(() => result.current.step(1));
  await waitFor(() => expect(result.current.data?.digest.weekStart).toBe("2026-03-02"));
  await act(async () => {
    generated.resolve(json({ narrative: "Old week." }));
    await generating;
  });
  expect(result.current.week).toBe("2026-03-02");
  expect(result.current.data?.narrative).toBeNull();
  expect(result.current.data?.narrativeState).toBe("idle");
  expect(result.current.reviewed.has("2026-02-23")).toBe(false);
});

test.each([
  [json({}, 503), "unavailable", null],
  [json({ error: "review_quota_exceeded" }, 429), "idle", "err.reviewQuota"],
  [json({ error: "boom" }, 500), "idle", "err.reviewGenerate"],
])("a narrative answer of %j leaves the state %s and toasts %s", async (reply, state, toast) => {
  manualFetch((url, init) => (init?.method === "POST" ? reply : weekReplies(url)));
  const p = input();
  const { result } = renderHook(() => useWeeklyReview(p));
  await act(async () => result.current.open("2026-03-02"));
  await waitFor(() => expect(result.current.data).not.toBeNull());
  await act(async () => result.current.generate());
  expect(result.current.data?.narrativeState).toBe(state);
  if (toast) expect(p.toast).toHaveBeenCalledWith(toast);
  else expect(p.toast).not.toHaveBeenCalled();
});

test("a pending day edit survives a range load that answers meanwhile", async () => {
  const saved = deferred<Reply>();
  manualFetch((_url, init) => {
    if (init?.method === "PUT") return saved.promise;
    return json({ annotations: [{ date: "2026-03-03", mood: 2, note: null }] });
  });
  const { result } = renderHook(() =>
    useJournal({ enabled: true, start: "2026-03-02", days: 7, onSaveFailed: vi.fn() }),
  );
  await waitFor(() => expect(result.current.annotations.get("2026-03-03")?.mood).toBe(2));
  let saving!: Promise<void>;
  act(() => {
    saving = result.current.save("2026-03-03", 5, null);
  });
  await act(async () => result.current.reload());
  expect(result.current.annotations.get("2026-03-03")?.mood).toBe(5);
  await act(async () => {
    saved.resolve(json({}));
    await saving;
  });
  expect(result.current.annotations.get("2026-03-03")?.mood).toBe(5);
});

test("a refused day save toasts and reloads what the service has", async () => {
  const failed = vi.fn();
  manualFetch((_url, init) =>
    init?.method === "PUT"
      ? json({ error: "x" }, 500)
      : json({ annotations: [{ date: "2026-03-03", mood: 2, note: null }] }),
  );
  const { result } = renderHook(() =>
    useJournal({ enabled: true, start: "2026-03-02", days: 7, onSaveFailed: failed }),
  );
  await waitFor(() => expect(result.current.annotations.get("2026-03-03")?.mood).toBe(2));
  await act(async () => result.current.save("2026-03-03", null, null));
  expect(failed).toHaveBeenCalledOnce();
  await waitFor(() => expect(result.current.annotations.get("2026-03-03")?.mood).toBe(2));
});

test("events of hidden and informational calendars stay out of the digest", async () => {
  const event = (id: string, calendarId: string) => ({
    id,
    calendarId,
    title: id,
    allDay: false,
    status: "confirmed",
    responseStatus: null,
    startUtc: "2026-03-03T09:00:00Z",
    endUtc: "2026-03-03T10:00:00Z",
    startWall: "2026-03-03T09:00:00",
    endWall: "2026-03-03T10:00:00",
  });
  manualFetch((url) =>
    url.startsWith("/api/events")
      ? json({
          events: [event("kept", "work"), event("hidden", "h"), event("info", "i")],
          completions: [],
        })
      : weekReplies(url),
  );
  const { result } = renderHook(() =>
    useWeeklyReview(input({ leftOutCalendars: new Set(["h", "i"]) })),
  );
  await act(async () => result.current.open("2026-03-02"));
  await waitFor(() => expect(result.current.data).not.toBeNull());
  expect(result.current.data?.digest.eventCount).toBe(1);
  expect(result.current.data?.digest.days[1].eventCount).toBe(1);
});
