import { defineConfig } from "vitest/config";

// End-to-end suites drive Debian's Chromium against the built client and a real
// ferrowin-cloud process; they run one file at a time to keep the machine calm.
export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.test.ts"],
    environment: "node",
    fileParallelism: false,
    passWithNoTests: true,
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // A page on a busy two-core machine may take seconds to show what a poll
    // waits for; one second (the default) fails tests that would pass. The
    // limit only guards against a hang: a passing poll ends when it holds.
    expect: { poll: { timeout: 20_000 } },
  },
});
