// The build's ferrowin-cloud for the host's integration tests: on a loopback
// port it picks itself, its database in the test's private home.
import { dirname, join, resolve } from "node:path";
import { HOST_BIN, start, waitFor } from "./harness.mjs";

// Beside the host in the build tree unless named.
const CLOUD_BIN =
  process.env.FERROWIN_CLOUD_BIN ??
  resolve(dirname(HOST_BIN), "../cloud/ferrowin-cloud");

/**
 * Starts the service with the environment `env` and its database in `root`,
 * with the options `flags` (the demo account unless named); resolves with its
 * address once it listens. `defer` registers its end.
 *
 * The service picks a free port and names it once it listens there and is
 * ready to answer, so no other program can take the port between a choice and
 * the listening, and no other check is needed.
 */
export async function startCloud({ root, env }, defer, flags = ["--demo"]) {
  const cloud = start(
    CLOUD_BIN,
    ["--listen", "127.0.0.1:0", "--db", join(root, "cloud.sqlite"), ...flags],
    { env },
  );
  defer(async () => {
    cloud.child.kill("SIGTERM");
    await cloud.ended;
  });
  const base = await waitFor("the cloud service to listen", () => {
    const { stderr } = cloud.output();
    const listening = /^ferrowin-cloud: listening on (http:\/\/\S+)/m.exec(
      stderr,
    );
    if (listening) return listening[1];
    if (cloud.child.exitCode !== null || cloud.child.signalCode !== null)
      throw new Error(`the cloud service ended:\n${stderr}`);
    return null;
  });
  return base;
}
