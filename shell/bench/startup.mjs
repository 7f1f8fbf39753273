// Start-up time of a window to its page's load event: from spawning the process to the
// load event's end as the page's own clock reports it (read over DevTools). Runs each program
// in turn, after one unmeasured warm-up run each, and prints JSON with the times in ms.
//   node shell/bench/startup.mjs <runs> <name>=<executable> ...
import { spawn } from 'node:child_process';
import CDP from 'chrome-remote-interface';
import { freePort, makeSandbox, shellEnvironment, sleep, waitFor } from '../tests/window/harness.mjs';

const [runsText, ...programs] = process.argv.slice(2);
const runs = Math.max(1, Number(runsText) || 5);
const targets = programs.map((spec) => {
  const [name, executable] = spec.split('=');
  return { name, executable, times: [] };
});

async function measure(executable, sandbox) {
  const port = await freePort();
  const env = shellEnvironment(sandbox, { QTWEBENGINE_REMOTE_DEBUGGING: String(port) });
  const spawnedAt = Date.now();
  const child = spawn(executable, [], { env, stdio: 'ignore' });
  let client;
  try {
    const page = await waitFor(
      'the page target',
      async () => {
        const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
        return targets.find((t) => t.type === 'page' && t.webSocketDebuggerUrl);
      },
      { intervalMs: 25 },
    );
    client = await CDP({ target: page.webSocketDebuggerUrl });
    const loadEventEnd = await waitFor(
      'the load event',
      async () => {
        const { result } = await client.Runtime.evaluate({ expression: 'performance.timing.loadEventEnd', returnByValue: true });
        return result.value > 0 && result.value;
      },
      { intervalMs: 25 },
    );
    return loadEventEnd - spawnedAt;
  } finally {
    await client?.close().catch(() => {});
    child.kill('SIGKILL');
    await new Promise((done) => (child.exitCode !== null ? done() : child.once('exit', done)));
    await sleep(300);
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// One storage folder per program, kept across its runs: a warm profile, as on a user's machine.
const sandboxes = targets.map(() => makeSandbox());
try {
  for (const [i, target] of targets.entries()) await measure(target.executable, sandboxes[i]);
  for (let run = 0; run < runs; run++) {
    for (const [i, target] of targets.entries()) target.times.push(await measure(target.executable, sandboxes[i]));
  }
} finally {
  sandboxes.forEach((sandbox) => sandbox.remove());
}
console.log(
  JSON.stringify(
    Object.fromEntries(
      targets.map((t) => [t.name, { median: median(t.times), min: Math.min(...t.times), max: Math.max(...t.times), runs: t.times }]),
    ),
  ),
);
