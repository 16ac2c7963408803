// The build's ferrowin-cloud for the host's integration tests: on a free
// loopback port, its database in the test's private home.
import { dirname, join, resolve } from "node:path";
import { HOST_BIN, freePort, start, waitFor } from "./harness.mjs";

// Beside the host in the build tree unless named.
const CLOUD_BIN =
  process.env.FERROWIN_CLOUD_BIN ??
  resolve(dirname(HOST_BIN), "../cloud/ferrowin-cloud");

/**
 * Starts the service with the environment `env` and its database in `root`,
 * with the options `flags` (the demo account unless named); resolves with its
 * address once it answers. `defer` registers its end.
 */
export async function startCloud({ root, env }, defer, flags = ["--demo"]) {
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const cloud = start(
    CLOUD_BIN,
    [
      "--listen",
      `127.0.0.1:${port}`,
      "--db",
      join(root, "cloud.sqlite"),
      ...flags,
    ],
    { env },
  );
  defer(async () => {
    cloud.child.kill("SIGTERM");
    await cloud.ended;
  });
  await waitFor("the cloud service", async () => {
    try {
      return (await fetch(`${base}/api/me`)).status === 401;
    } catch {
      return false;
    }
  });
  return base;
}
