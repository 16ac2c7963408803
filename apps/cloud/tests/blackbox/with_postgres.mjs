// Runs a command (the black-box suite) with a throw-away PostgreSQL cluster:
// every service the suite starts then gets a fresh database on it.
import { spawn } from "node:child_process";
import { startCluster } from "./pg_cluster.mjs";

const [cmd, ...args] = process.argv.slice(2);
if (!cmd) {
  console.error("usage: node with_postgres.mjs COMMAND [ARG]...");
  process.exit(2);
}
const cluster = await startCluster();
const child = spawn(cmd, args, {
  stdio: "inherit",
  env: { ...process.env, FERROWIN_TEST_POSTGRES: cluster.url() },
});
const stop = () => child.kill("SIGTERM");
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
const code = await new Promise((resolve) =>
  child.on("exit", (c, signal) => resolve(c ?? (signal ? 1 : 0))),
);
cluster.remove();
process.exit(code);
