// Start-up times of the window, measured from spawning the process:
//   load     the entry document's load event, as the page's own clock reports it;
//   signin   (velmora only) the e-mail field on /login drawn, fully shown, enabled and the
//            topmost thing under its centre, so that a click would reach it (polled over DevTools).
// The programs run in turn, one unmeasured warm-up each, so that every figure and its floor (a
// bare Qt WebEngine window loading an empty page) come from the same minutes on a shared machine.
// The local platform runs, as under `make run`. Each program keeps one never-signed-in profile
// across its runs (a returning user's machine). Prints JSON with the times in ms.
//   node shell/tests/window/bench-startup.mjs <runs> velmora=<executable> bare=<executable>
import { spawn } from 'node:child_process';
import CDP from 'chrome-remote-interface';
import { freePort, makeSandbox, shellEnvironment, sleep, waitFor } from './harness.mjs';
import { hitPoint, ionInput } from './input.mjs';
import { LocalPlatform } from './platform.mjs';

const [runsText, ...programs] = process.argv.slice(2);
const runs = Math.max(1, Number(runsText) || 5);
const targets = programs.map((spec) => {
  const [name, executable] = spec.split('=');
  return { name, executable, signin: name === 'velmora', times: { load: [], signin: [] } };
});

const signInReady = `location.pathname === '/login' && !!${hitPoint(ionInput('address'))}`;

async function poll(client, what, expression) {
  return waitFor(
    what,
    async () => {
      const { result } = await client.Runtime.evaluate({ expression, returnByValue: true });
      return result.value;
    },
    { intervalMs: 20, timeoutMs: 60000 },
  );
}

async function measure(target, sandbox) {
  const port = await freePort();
  const env = shellEnvironment(sandbox, { QTWEBENGINE_REMOTE_DEBUGGING: String(port) });
  const spawnedAt = Date.now();
  const child = spawn(target.executable, [], { env, stdio: 'ignore' });
  let client;
  try {
    const page = await waitFor(
      'the page target',
      async () => {
        const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
        return list.find((t) => t.type === 'page' && t.webSocketDebuggerUrl);
      },
      { intervalMs: 20, timeoutMs: 60000 },
    );
    client = await CDP({ target: page.webSocketDebuggerUrl });
    const result = {};
    if (target.signin) {
      await poll(client, 'the sign-in screen', signInReady);
      result.signin = Date.now() - spawnedAt;
    }
    result.load = (await poll(client, 'the load event', 'performance.timing.loadEventEnd')) - spawnedAt;
    return result;
  } finally {
    await client?.close().catch(() => {});
    child.kill('SIGKILL');
    await new Promise((done) => (child.exitCode !== null || child.signalCode !== null ? done() : child.once('exit', done)));
    await sleep(300);
  }
}

const summary = (values) => {
  if (!values.length) return null;
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  const median = sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  return { median, min: sorted[0], max: sorted.at(-1), runs: values };
};

const platform = await LocalPlatform.start();
const sandboxes = targets.map(() => makeSandbox());
try {
  for (const [i, target] of targets.entries()) await measure(target, sandboxes[i]);
  for (let run = 0; run < runs; run++) {
    for (const [i, target] of targets.entries()) {
      const result = await measure(target, sandboxes[i]);
      for (const [name, value] of Object.entries(result)) target.times[name].push(value);
    }
  }
} finally {
  sandboxes.forEach((sandbox) => sandbox.remove());
  await platform.stop();
}
console.log(
  JSON.stringify(
    Object.fromEntries(targets.map((t) => [t.name, { load: summary(t.times.load), signin: summary(t.times.signin) }])),
  ),
);
