import { ShellWindow, makeSandbox, xdotool, sleep } from './harness.mjs';
const w = await ShellWindow.start(makeSandbox(), { binary: process.argv[2] });
try {
  await w.evaluate(`window.seen = []; addEventListener('keydown', e => seen.push('key:' + e.key + (e.ctrlKey?'+ctrl':''))); addEventListener('wheel', e => seen.push('wheel' + (e.ctrlKey?'+ctrl':'')), {passive:true}); true`);
  const id = await w.windowId();
  console.log('id', id);
  await xdotool('windowfocus', '--sync', id);
  await xdotool('mousemove', '--window', id, 200, 400);
  await xdotool('key', '--window', id, 'a');
  await xdotool('click', 5);
  await sleep(300);
  console.log('before', await w.evaluate('[innerWidth, innerHeight, devicePixelRatio, seen.join(",")]'));
  await xdotool('key', 'ctrl+plus', 'ctrl+equal', 'ctrl+plus');
  await sleep(500);
  console.log('after keys', await w.evaluate('[innerWidth, innerHeight, devicePixelRatio, seen.join(",")]'));
  await xdotool('keydown', 'ctrl', 'click', 4, 'click', 4, 'click', 4, 'keyup', 'ctrl');
  await sleep(500);
  console.log('after wheel', await w.evaluate('[innerWidth, innerHeight, devicePixelRatio, seen.join(",")]'));
} finally { await w.kill(); }
