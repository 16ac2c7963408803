// @vitest-environment jsdom
import { renderHook, waitFor } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { json } from "../foundation/testReplies";
import { useCloudSettings } from "./useCloudSettings";

afterEach(() => vi.unstubAllGlobals());

test("each sign-in loads the service's settings over the defaults", async () => {
  let stored = { defaultEventMinutes: 45 };
  const fetchMock = vi.fn((path: string) => Promise.resolve(json({ ...stored, path })));
  vi.stubGlobal("fetch", fetchMock);
  const { result, rerender, unmount } = renderHook(
    ({ signedIn }) => useCloudSettings(signedIn, () => undefined),
    { initialProps: { signedIn: false } },
  );
  expect(fetchMock).not.toHaveBeenCalled();
  expect(result.current.settings.defaultEventMinutes).toBe(30);

  rerender({ signedIn: true });
  await waitFor(() => expect(result.current.settings.defaultEventMinutes).toBe(45));
  expect(fetchMock.mock.calls.map(([path]) => path)).toEqual(["/api/settings"]);

  // Signed out and in again (another user, or a change made elsewhere meanwhile).
  stored = { defaultEventMinutes: 20 };
  rerender({ signedIn: false });
  rerender({ signedIn: true });
  await waitFor(() => expect(result.current.settings.defaultEventMinutes).toBe(20));
  unmount();
});
