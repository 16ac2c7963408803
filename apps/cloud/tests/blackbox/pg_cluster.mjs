// A throw-away PostgreSQL cluster in a temporary folder: initdb, then pg_ctl with
// only a Unix socket in that folder, never a system-wide server. initdb refuses
// to run as root, so under root the cluster belongs to the `postgres` user.
import { execFileSync } from "node:child_process";
import { chmodSync, chownSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

function binDir() {
  if (process.env.FERROWIN_PG_BIN) return process.env.FERROWIN_PG_BIN;
  try {
    return execFileSync("pg_config", ["--bindir"], { encoding: "utf8" }).trim();
  } catch {
    return "/usr/lib/postgresql/15/bin";
  }
}

const asRoot = process.getuid?.() === 0;

// A cluster this process started and has not removed yet goes when it exits,
// however it exits: no server and no folder is left behind.
const live = new Set();
process.on("exit", () => {
  for (const cluster of live) cluster.remove();
});

function owner() {
  const uid = Number(
    execFileSync("id", ["-u", "postgres"], { encoding: "utf8" }).trim(),
  );
  const gid = Number(
    execFileSync("id", ["-g", "postgres"], { encoding: "utf8" }).trim(),
  );
  return { uid, gid };
}

function asOwner(cmd, args, opts = {}) {
  const full = asRoot
    ? ["runuser", ["-u", "postgres", "--", cmd, ...args]]
    : [cmd, args];
  return execFileSync(full[0], full[1], {
    stdio: ["ignore", "pipe", "pipe"],
    encoding: "utf8",
    ...opts,
  });
}

export async function startCluster() {
  const bin = binDir();
  const dir = mkdtempSync(join(tmpdir(), "fw-pg-"));
  const data = join(dir, "data");
  const sock = join(dir, "sock");
  // Trust sign-in is safe only while nobody else can reach the socket.
  mkdirSync(sock, { mode: 0o700 });
  if (asRoot) {
    const { uid, gid } = owner();
    chownSync(dir, uid, gid);
    chownSync(sock, uid, gid);
    chmodSync(dir, 0o755);
  }
  asOwner(join(bin, "initdb"), [
    "-D",
    data,
    "-U",
    "ferrowin",
    "--auth=trust",
    "-E",
    "UTF8",
    "--locale=C",
    "--no-sync",
  ]);
  // The port only names the socket file inside the private folder.
  const port = 20000 + Math.floor(Math.random() * 40000);
  // fsync off: nothing here survives the machine anyway; an instance killed
  // mid-write still depends on commits the server acknowledged.
  const options = `-k ${sock} -p ${port} -c listen_addresses='' -c fsync=off -c full_page_writes=off -c max_connections=300`;
  const cluster = {
    dir,
    sock,
    port,
    bin,
    start() {
      asOwner(join(bin, "pg_ctl"), [
        "-D",
        data,
        "-o",
        options,
        "-l",
        join(dir, "log"),
        "-w",
        "-t",
        "60",
        "start",
      ]);
    },
    stop(mode = "fast") {
      try {
        asOwner(join(bin, "pg_ctl"), ["-D", data, "-m", mode, "-w", "stop"]);
      } catch {
        /* already stopped */
      }
    },
    url(name = "postgres") {
      return withName(
        `postgresql://ferrowin@/x?host=${encodeURIComponent(sock)}&port=${port}`,
        name,
      );
    },
    remove() {
      cluster.stop("immediate");
      rmSync(dir, { recursive: true, force: true });
      live.delete(cluster);
    },
  };
  live.add(cluster);
  cluster.start();
  return cluster;
}

// The parts of a url made by `cluster.url` (a socket folder is no URL host).
function parse(url) {
  const m = /^postgresql:\/\/ferrowin@\/([^?]*)\?host=([^&]*)&port=(\d+)$/.exec(
    url,
  );
  if (!m) throw new Error(`not a test cluster address: ${url}`);
  return { name: m[1], host: decodeURIComponent(m[2]), port: m[3] };
}

function withName(url, name) {
  const { host, port } = parse(url);
  return `postgresql://ferrowin@/${name}?host=${encodeURIComponent(host)}&port=${port}`;
}

// Connection details for psql and createdb.
function clientArgs(url) {
  const { host, port } = parse(url);
  return ["-h", host, "-p", port, "-U", "ferrowin"];
}

let counter = 0;

// A new, empty database on the cluster behind `url`; answers its url.
// With FERROWIN_TEST_PG_TEMPLATE set, a copy of that (already migrated) database.
export function createDatabase(
  url,
  template = process.env.FERROWIN_TEST_PG_TEMPLATE,
) {
  const name = `fw_${process.pid}_${Date.now().toString(36)}_${counter++}`;
  execFileSync(
    join(binDir(), "createdb"),
    [...clientArgs(url), ...(template ? ["-T", template] : []), name],
    {
      stdio: ["ignore", "pipe", "pipe"],
    },
  );
  return withName(url, name);
}

// Runs SQL with psql; answers its output (unaligned, tuples only).
export function psql(url, sql) {
  return execFileSync(
    join(binDir(), "psql"),
    [
      ...clientArgs(url),
      "-d",
      parse(url).name,
      "-v",
      "ON_ERROR_STOP=1",
      "-qAtc",
      sql,
    ],
    {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "pipe"],
    },
  );
}
