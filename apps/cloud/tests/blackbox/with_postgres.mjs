// Runs a command (the black-box suite) with a throw-away PostgreSQL cluster:
// every service the suite starts then gets a fresh database on it.
import { spawn } from "node:child_process";
import { createDatabase, psql, startCluster } from "./pg_cluster.mjs";

const BIN =
  process.env.FERROWIN_CLOUD_BIN ??
  new URL("../../../../build/apps/cloud/ferrowin-cloud", import.meta.url)
    .pathname;

const [cmd, ...args] = process.argv.slice(2);
if (!cmd) {
  console.error("usage: node with_postgres.mjs COMMAND [ARG]...");
  process.exit(2);
}
const cluster = await startCluster();
// Migrating a database (and loading the place table) takes seconds: it is done
// once, and every test database is a copy of the result.
const template = createDatabase(cluster.url());
await new Promise((resolve, reject) => {
  const service = spawn(BIN, ["--listen", "127.0.0.1:0", "--db", template], {
    stdio: ["ignore", "ignore", "pipe"],
  });
  let log = "";
  service.stderr.on("data", (d) => {
    log += d;
    if (/listening on/.test(log)) service.kill("SIGTERM");
  });
  service.on("close", () =>
    /listening on/.test(log) ? resolve() : reject(new Error(log)),
  );
});
const templateName = /^postgresql:\/\/ferrowin@\/([^?]+)/.exec(template)[1];
// A copy needs the template to itself: the server ends the stopped service's
// sessions in its own time, and a copy waits for them only a few seconds
// before it is refused.
for (const guard = Date.now() + 60_000; ; ) {
  const others = psql(
    cluster.url(),
    `SELECT count(*) FROM pg_stat_activity WHERE datname = '${templateName}'`,
  ).trim();
  if (others === "0") break;
  if (Date.now() > guard) {
    throw new Error(`the template database still has ${others} sessions`);
  }
  await new Promise((r) => setTimeout(r, 20));
}
const child = spawn(cmd, args, {
  stdio: "inherit",
  env: {
    ...process.env,
    FERROWIN_TEST_POSTGRES: cluster.url(),
    FERROWIN_TEST_PG_TEMPLATE: templateName,
  },
});
const stop = () => child.kill("SIGTERM");
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
const code = await new Promise((resolve) =>
  child.on("exit", (c, signal) => resolve(c ?? (signal ? 1 : 0))),
);
cluster.remove();
process.exit(code);
