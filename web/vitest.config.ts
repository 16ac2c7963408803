import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["src/**/*.test.{ts,tsx}"],
    environment: "node",
    setupFiles: ["src/testSetup.ts"],
    // Above the waits of src/testSetup.ts, so a slow wait fails with what it waited for.
    testTimeout: 30_000,
  },
});
