const BASE_MS = 1_000;
const CAP_MS = 30_000;

/**
 * Jittered exponential back-off: a random wait in [d/2, d] with
 * d = min(1000 × 2^attempt, 30000) ms. `random` is injectable for tests.
 */
export function retryDelay(attempt: number, random: () => number = Math.random): number {
  const d = Math.min(BASE_MS * 2 ** attempt, CAP_MS);
  return d / 2 + random() * (d / 2);
}
