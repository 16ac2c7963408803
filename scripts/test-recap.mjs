// The recap of a failed suite's log for the end of scripts/test: each failing
// test with what it failed on, and nothing that passed. Reads the output of
// node's test runner (TAP, or its reporter for terminals), Vitest (the
// end-to-end suites too, whose errors are Playwright's), CTest (with
// GoogleTest's failure lines) and, for suites that are not tests, the type
// checker's, ESLint's and the fuzzers' error lines. When it finds none of
// these, the log's last lines.
//
// Usage: node scripts/test-recap.mjs LOG
import { readFileSync } from "node:fs";

const MAX_TESTS = 40;
const MAX_LINES = 14;

const root = process.cwd() + "/";
const lines = readFileSync(process.argv[2], "utf8")
  .replace(/\x1b\[[0-9;?]*[A-Za-z]/g, "")
  .replace(/\r/g, "")
  .split("\n");

const indentOf = (s) => s.length - s.trimStart().length;
const relative = (s) => s.replaceAll("file://" + root, "").replaceAll(root, "");

// Drops blank lines at both ends and the common indent; caps the length.
function tidy(message) {
  const body = [...message];
  while (body.length && !body[0].trim()) body.shift();
  while (body.length && !body.at(-1).trim()) body.pop();
  const indent = Math.min(...body.filter((l) => l.trim()).map(indentOf));
  const out = body.map((l) => relative(l.slice(indent)).trimEnd());
  if (out.length > MAX_LINES) {
    const more = out.length - MAX_LINES + 1;
    return [...out.slice(0, MAX_LINES - 1), `(${more} more lines in the log)`];
  }
  return out;
}

// One YAML scalar of node's TAP diagnostics: 'quoted', "quoted", or a block.
function yamlValue(first, rest) {
  if (first.startsWith("'")) return [first.slice(1, -1).replaceAll("''", "'")];
  if (first.startsWith('"')) {
    try {
      return JSON.parse(first).split("\n");
    } catch {
      return [first.slice(1, -1)];
    }
  }
  if (/^[|>][-+]?$/.test(first)) return rest;
  return [first];
}

function nodeTap() {
  const found = [];
  const names = []; // the enclosing subtests' names by level
  let output = []; // a file's own output, TAP comments since the last result
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const subtest = /^(\s*)# Subtest: (.*)$/.exec(line);
    if (subtest) {
      names.length = subtest[1].length / 4;
      names.push(subtest[2]);
      continue;
    }
    if (/^# /.test(line)) {
      output.push(line.slice(2));
      continue;
    }
    const result = /^(\s*)(not )?ok \d+ - (.*?)(?: # (?:SKIP|TODO).*)?$/.exec(line);
    if (!result) continue;
    const level = result[1].length / 4;
    const path = [...names.slice(0, level), result[3]];
    const fileOutput = output;
    output = [];
    if (!result[2]) continue;
    // The diagnostics block: "---" to "..." two spaces further in.
    const keys = {};
    const inner = result[1].length + 2;
    let j = i + 1;
    if (lines[j]?.trim() === "---") {
      for (j++; j < lines.length && lines[j].trim() !== "..."; j++) {
        const key = /^(\s*)([A-Za-z_]+): ?(.*)$/.exec(lines[j]);
        if (!key || key[1].length !== inner) continue;
        const block = [];
        while (j + 1 < lines.length && (indentOf(lines[j + 1]) > inner || !lines[j + 1].trim())) {
          if (lines[j + 1].trim() === "..." && indentOf(lines[j + 1]) === inner) break;
          block.push(lines[++j]);
        }
        keys[key[2]] = yamlValue(key[3].trim(), block);
      }
    }
    i = j;
    const type = keys.failureType?.[0];
    if (type === "'subtestsFailed'" || type === "subtestsFailed") continue;
    let message = keys.error ?? ["(no message)"];
    // A file that failed as a whole: what it printed says why.
    if (keys.exitCode || keys.signal?.[0] !== undefined) {
      message = [...message, ...fileOutput.slice(-MAX_LINES)];
    }
    const where = keys.location ? relative(yamlValue(keys.location[0], [])[0]) : "";
    found.push({ name: path.join(" › "), where, message });
  }
  return found;
}

function nodeTerminal() {
  const found = [];
  const start = lines.findIndex((l) => /^✖ failing tests:/.test(l));
  if (start < 0) return found;
  let where = "";
  for (let i = start + 1; i < lines.length; i++) {
    const at = /^test at (.*)$/.exec(lines[i]);
    if (at) {
      where = relative(at[1]);
      continue;
    }
    const failed = /^(\s*)✖ (.*?)(?: \([\d.]+m?s\))?$/.exec(lines[i]);
    if (!failed) continue;
    const message = [];
    for (i++; i < lines.length; i++) {
      const l = lines[i];
      if (
        /^\s+at /.test(l) ||
        /^(test at |✖ )/.test(l) ||
        (l.trim() && indentOf(l) <= failed[1].length)
      ) {
        break;
      }
      message.push(l);
    }
    i--;
    // A bare reason (a time-out, a failed file) comes quoted.
    if (message.filter((l) => l.trim()).length === 1) {
      const only = message.findIndex((l) => l.trim());
      message[only] = message[only].replace(/^(\s*)'(.*)'$/, "$1$2");
    }
    if (message.some((l) => l.trim())) found.push({ name: failed[2], where, message });
    where = "";
  }
  return found;
}

function vitest() {
  const found = [];
  for (let i = 0; i < lines.length; i++) {
    const names = [];
    while (i < lines.length && /^ FAIL {2}/.test(lines[i])) names.push(lines[i++].slice(7).trim());
    if (names.length) {
      const message = [];
      let where = "";
      for (; i < lines.length; i++) {
        const at = /^ ❯ (\S+:\d+):\d+/.exec(lines[i]);
        if (at) where = relative(at[1]);
        if (at || /^⎯{3,}/.test(lines[i]) || /^ FAIL {2}/.test(lines[i])) break;
        message.push(lines[i]);
      }
      i--;
      for (const name of names) found.push({ name, where, message });
      continue;
    }
    // Errors outside any test still fail the run; Vitest names the likely test.
    if (/^⎯+ Unhandled (Error|Rejection)s? ⎯+$/.test(lines[i])) {
      const message = [];
      let name = "an error outside the tests";
      for (i++; i < lines.length && !/^⎯{5,}/.test(lines[i]); i++) {
        const latest = /The latest test that might've caused the error is "(.*)"/.exec(lines[i]);
        if (latest) name = `an error outside the tests, last test ${latest[1]}`;
        else if (!/^\s+❯ |^This error originated in|^Vitest caught/.test(lines[i])) {
          message.push(lines[i]);
        }
      }
      found.push({ name, where: "", message });
    }
  }
  return found;
}

function ctest() {
  const found = [];
  const status = /^\s*\d+\/\d+ Test\s+#\d+: (\S+) \.*\s*\*\*\*(.*?)\s+[\d.]+ sec$/;
  for (let i = 0; i < lines.length; i++) {
    const failed = status.exec(lines[i]);
    if (!failed || /\(Disabled\)/.test(failed[2])) continue;
    const output = [];
    for (i++; i < lines.length; i++) {
      if (/^\s*(Start\s+\d+:|\d+\/\d+ Test\s+#)|^\d+% tests passed/.test(lines[i])) break;
      output.push(lines[i]);
    }
    i--;
    // GoogleTest's "file:line: Failure" and what follows it, up to the next mark.
    const message = [];
    let where = "";
    for (let j = 0; j < output.length; j++) {
      const failure = /^(.*?):?(\d+)?: Failure$/.exec(output[j]);
      if (!failure) continue;
      const at = failure[2] ? relative(`${failure[1]}:${failure[2]}`) : "";
      // The first failure's place heads the test; later ones head their lines.
      if (message.length) message.push(at ? `at ${at}:` : "and:");
      else where = at;
      for (j++; j < output.length && !/^\[ |: Failure$/.test(output[j]); j++)
        message.push(output[j]);
      j--;
    }
    const said = output.filter(
      (l) => l.trim() && !/^\[[ =-]|^Running main|^Note: |FAILED TEST/.test(l),
    );
    found.push({
      name: `${failed[1]} (${failed[2].trim()})`,
      where,
      message: message.length ? message : said.slice(-8),
    });
  }
  return found;
}

// Suites that are not tests: the type checker, ESLint, the fuzzers.
function errorLines() {
  const out = [];
  let file = "";
  for (const line of lines) {
    if (/^\/\S+$/.test(line)) file = relative(line);
    if (/error TS\d+:/.test(line)) out.push(relative(line));
    else if (/^\s+\d+:\d+\s+error\s/.test(line)) out.push(`${file}: ${line.trim()}`);
    else if (
      /^==\d+==\s*ERROR|^SUMMARY: |deadly signal|^artifact_prefix|Test unit written to/.test(line)
    ) {
      out.push(relative(line));
    }
  }
  return out;
}

const failures = [...nodeTap(), ...nodeTerminal(), ...vitest(), ...ctest()];
if (failures.length) {
  for (const f of failures.slice(0, MAX_TESTS)) {
    console.log(`✗ ${relative(f.name)}${f.where ? `  (${f.where})` : ""}`);
    for (const l of tidy(f.message)) console.log(l ? "    " + l : "");
  }
  if (failures.length > MAX_TESTS) {
    console.log(`… and ${failures.length - MAX_TESTS} more failing tests in the log`);
  }
} else {
  const errors = [...new Set(errorLines())]; // two type-check passes report alike
  if (errors.length) {
    for (const l of errors.slice(0, MAX_TESTS)) console.log(l);
    if (errors.length > MAX_TESTS)
      console.log(`… and ${errors.length - MAX_TESTS} more in the log`);
  } else {
    console.log("(no failing test found in the log; its last lines:)");
    for (const l of lines.slice(-30)) console.log(l);
  }
}
