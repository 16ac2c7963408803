// The python3-caldav client (Debian's python3-caldav) against the real
// service: discovery from the bare host address, the calendar listing, a
// time-range search, a sync-token round trip and a 412 on a stale ETag; once
// over plain HTTP and once over TLS with a self-signed certificate made here.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFile, execFileSync } from "node:child_process";
import { request } from "node:https";
import { join } from "node:path";
import { startService, tempDir, BIN, run } from "../blackbox/helpers.mjs";
import { appPassword } from "./support.mjs";

const CLIENT = new URL("./python_caldav_client.py", import.meta.url).pathname;
// Debian's interpreter, which has the python3-caldav package; not whatever
// python3 comes first on PATH.
const PYTHON = "/usr/bin/python3";

const services = [];
after(async () => {
  for (const s of services) await s.stop();
});

function client(args, env = {}) {
  return new Promise((resolve) => {
    execFile(
      PYTHON,
      [CLIENT, ...args],
      { env: { ...process.env, ...env } },
      (err, stdout, stderr) =>
        resolve({ code: err ? (err.code ?? 1) : 0, stdout, stderr }),
    );
  });
}

// A self-signed certificate for 127.0.0.1, made with the openssl command the
// README gives: {cert, key, fingerprint}.
export function makeCertificate(dir) {
  const cert = join(dir, "cert.pem");
  const key = join(dir, "key.pem");
  execFileSync(
    "openssl",
    [
      "req",
      "-x509",
      "-newkey",
      "rsa:2048",
      "-nodes",
      "-days",
      "30",
      "-keyout",
      key,
      "-out",
      cert,
      "-subj",
      "/CN=127.0.0.1",
      "-addext",
      "subjectAltName=IP:127.0.0.1,DNS:localhost",
    ],
    { stdio: "ignore" },
  );
  const fingerprint = execFileSync(
    "openssl",
    ["x509", "-in", cert, "-noout", "-fingerprint", "-sha256"],
    {
      encoding: "utf8",
    },
  )
    .split("=")[1]
    .trim();
  return { cert, key, fingerprint };
}

// A JSON request over HTTPS trusting only `ca`.
function tlsCall(base, ca, method, path, { token, body } = {}) {
  return new Promise((resolve, reject) => {
    const headers = {};
    if (token) headers.authorization = `Bearer ${token}`;
    const payload = body === undefined ? undefined : JSON.stringify(body);
    if (payload) headers["content-type"] = "application/json";
    const req = request(base + path, { method, headers, ca }, (res) => {
      let text = "";
      res.setEncoding("utf8");
      res.on("data", (c) => (text += c));
      res.on("end", () =>
        resolve({
          status: res.statusCode,
          json: text ? JSON.parse(text) : null,
        }),
      );
    });
    req.on("error", reject);
    req.end(payload);
  });
}

async function calendarNames(me) {
  return me.accounts.flatMap((a) => a.calendars.map((c) => c.summary));
}

test("python3-caldav over plain HTTP", async () => {
  const svc = await startService();
  services.push(svc);
  const token = await svc.session("alex.morgan@example.com");
  const me = (await svc.call("GET", "/api/me", { token })).json;
  const { login } = await appPassword(svc, token);
  const r = await client([
    svc.base,
    login.user,
    login.password,
    JSON.stringify(await calendarNames(me)),
    "Team",
  ]);
  assert.equal(r.code, 0, r.stdout + r.stderr);
  const made = JSON.parse(r.stdout.trim().split("\n").pop());
  // What the client wrote is what the app shows.
  const march = (
    await svc.call("GET", "/api/events?start=2027-03-08&days=7&tz=UTC", {
      token,
    })
  ).json.events;
  const titles = march.map((e) => e.title);
  assert.ok(
    titles.includes("Edited by the client"),
    "the client's edit reached the app",
  );
  assert.ok(titles.includes("Added after the token"));
  assert.ok(made.inside);
});

test("python3-caldav over TLS with a self-signed certificate it is told to trust", async () => {
  const dir = tempDir();
  const { cert, key, fingerprint } = makeCertificate(dir);
  const svc = await startService({
    args: ["--tls-cert", cert, "--tls-key", key],
  });
  services.push(svc);
  const base = svc.base.replace("http:", "https:");
  const ca = execFileSync("cat", [cert], { encoding: "utf8" });
  const session = await tlsCall(base, ca, "POST", "/_local/session", {
    body: { email: "alex.morgan@example.com" },
  });
  assert.equal(session.status, 200);
  const token = session.json.token;
  const me = (await tlsCall(base, ca, "GET", "/api/me", { token })).json;
  const made = await tlsCall(base, ca, "POST", "/api/app-passwords", {
    token,
    body: { name: "Phone" },
  });
  assert.equal(made.status, 201);
  // The settings show the fingerprint the phone will show.
  const listed = await tlsCall(base, ca, "GET", "/api/app-passwords", {
    token,
  });
  assert.equal(listed.json.tlsFingerprint, fingerprint);
  assert.match(svc.log(), new RegExp(`TLS certificate SHA-256 ${fingerprint}`));

  const names = JSON.stringify(await calendarNames(me));
  // The user name the settings show: the primary account's e-mail.
  const user = me.accounts.find((a) => a.isPrimary).email;
  const login = [base, user, made.json.password];
  const trusted = await client([...login, names, "Team", cert]);
  assert.equal(trusted.code, 0, trusted.stdout + trusted.stderr);

  // Without being told to trust it, the client refuses the certificate.
  const untrusted = await client([...login, names, "Team"], {
    REQUESTS_CA_BUNDLE: "",
  });
  assert.notEqual(untrusted.code, 0);
  assert.match(untrusted.stderr, /CERTIFICATE_VERIFY_FAILED|SSLError/);
});

test("the service will not serve plain HTTP beyond loopback", async () => {
  const dir = tempDir();
  const { cert, key } = makeCertificate(dir);
  const other = makeCertificate(tempDir());
  const db = join(dir, "cloud.sqlite");
  const cases = [
    [
      ["--listen", "0.0.0.0:0"],
      /beyond loopback needs --tls-cert and --tls-key/,
    ],
    [["--listen", "[::]:0"], /beyond loopback needs --tls-cert and --tls-key/],
    [
      ["--listen", "127.0.0.1:0", "--tls-cert", cert],
      /--tls-cert and --tls-key go together/,
    ],
    [
      ["--listen", "127.0.0.1:0", "--tls-cert", cert, "--tls-key", other.key],
      /cannot use the TLS certificate/,
    ],
    [
      [
        "--listen",
        "127.0.0.1:0",
        "--tls-cert",
        join(dir, "missing.pem"),
        "--tls-key",
        key,
      ],
      /cannot use the TLS certificate/,
    ],
  ];
  for (const [args, message] of cases) {
    const r = await run([...args, "--db", db]);
    assert.equal(r.code, 2, `${args.join(" ")}: ${r.stderr}`);
    assert.match(r.stderr, message, args.join(" "));
  }
});
