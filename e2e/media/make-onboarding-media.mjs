#!/usr/bin/env node
// Draws the onboarding videos and pictures (frontend/assets/images/onboarding/) in headless Chromium
// and encodes them with ffmpeg. Run from the repository root: node e2e/media/make-onboarding-media.mjs
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { LOOP_SECONDS, scenes, stills } from './scenes.mjs';

const FPS = 20;
const outDir = 'frontend/assets/images/onboarding';
const logo = `data:image/svg+xml;base64,${readFileSync('frontend/assets/images/logo-pic.svg').toString('base64')}`;
const only = process.argv.slice(2);

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--hide-scrollbars'],
});
const page = await browser.newPage({ viewport: { width: 480, height: 480 } });

for (const [name, html] of Object.entries(stills)) {
  if (only.length && !only.includes(name)) continue;
  await page.setContent(html.replace('LOGO', logo));
  await page.waitForTimeout(200);
  await page.screenshot({ path: join(outDir, `${name}.png`) });
  console.log(`${name}.png`);
}

for (const [name, html] of Object.entries(scenes)) {
  if (only.length && !only.includes(name)) continue;
  const frames = mkdtempSync(join(tmpdir(), `onb-${name}-`));
  await page.setContent(html);
  await page.evaluate(() => document.getAnimations().forEach((animation) => animation.pause()));
  for (let frame = 0; frame < LOOP_SECONDS * FPS; frame++) {
    const ms = (frame * 1000) / FPS;
    // Every animation repeats within 6 s, so frame 0 follows the last frame seamlessly; the extra 6 s
    // put every delayed animation past its delay.
    await page.evaluate((time) => {
      for (const animation of document.getAnimations()) animation.currentTime = time;
    }, ms + 6000);
    await page.screenshot({ path: join(frames, `f${String(frame).padStart(4, '0')}.png`) });
  }
  execFileSync('ffmpeg', [
    '-hide_banner', '-loglevel', 'error', '-y', '-framerate', String(FPS), '-i', join(frames, 'f%04d.png'),
    '-c:v', 'libvpx-vp9', '-b:v', '0', '-crf', '40', '-row-mt', '1', '-deadline', 'good', '-cpu-used', '4',
    '-pix_fmt', 'yuv420p', '-an', join(outDir, `${name}.webm`),
  ]);
  rmSync(frames, { recursive: true, force: true });
  console.log(`${name}.webm`);
}
await browser.close();
