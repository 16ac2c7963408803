// The service's standard error as a test reads it: the whole log, and the port
// the service announces once it listens.

const ANNOUNCED = /listening on https?:\/\/127\.0\.0\.1:(\d+)/;

/**
 * Collects `child`'s standard error. `port` resolves with the announced port,
 * and rejects if the process fails to start, ends first, or has not announced
 * in a minute (a hang guard: migrating a new database and loading the place
 * table take seconds on a loaded machine, more on PostgreSQL).
 */
export function serviceLog(child, what = "service") {
  let text = "";
  const port = new Promise((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error(`${what} did not start:\n${text}`)),
      60_000,
    );
    let listening = false;
    child.stderr.on("data", (d) => {
      text += d;
      // Only until the address is in: scanning the whole growing log on every
      // request's line would cost a timed client more than the service.
      if (listening) return;
      const m = ANNOUNCED.exec(text);
      if (m) {
        listening = true;
        clearTimeout(timer);
        resolve(Number(m[1]));
      }
    });
    child.on("error", (error) => {
      clearTimeout(timer);
      reject(error);
    });
    child.on("close", (code) => {
      clearTimeout(timer);
      reject(new Error(`${what} exited with ${code}:\n${text}`));
    });
  });
  return { port, text: () => text };
}
