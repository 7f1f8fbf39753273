// QR sign-in: a new device shows its QR code, a signed-in device scans it with its camera and
// approves, and the new device is signed in.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { APP_URL, CHROMIUM_ARGS, Harness, signInWithCode, visiblePage, waitForPath } from './harness.mjs';

describe('QR sign-in', () => {
  const harness = new Harness();
  let scannerBrowser;

  before(() => harness.start());
  after(async () => {
    await scannerBrowser?.close();
    await harness.stop();
  });

  it('signs in the device showing the code once a signed-in device scanned and approved it', async () => {
    const newDevice = await harness.newPage();
    await newDevice.goto(`${APP_URL}/login`);
    await waitForPath(newDevice, '/login');
    await visiblePage(newDevice).getByRole('button', { name: 'Scan QR to login' }).click();
    const qrImage = newDevice.locator('img[data-qr-login]');
    await qrImage.waitFor();
    await newDevice.getByText('Scan the QRCode from the device on which you are already logged in.').waitFor();
    await newDevice.waitForTimeout(400);
    await newDevice.screenshot({ path: harness.screenshotPath('login-qr') });

    // The scanning device's camera films the code shown on the new device.
    const dataUrl = await qrImage.getAttribute('src');
    const picture = join(harness.workDir, 'qr.png');
    const film = join(harness.workDir, 'qr.y4m');
    writeFileSync(picture, Buffer.from(dataUrl.split(',')[1], 'base64'));
    execFileSync('ffmpeg', [
      '-hide_banner', '-loglevel', 'error', '-y', '-loop', '1', '-i', picture, '-t', '2', '-r', '10',
      '-vf', 'scale=480:480:flags=neighbor,pad=640:480:80:0:white', '-pix_fmt', 'yuv420p', film,
    ]);
    scannerBrowser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: [
        ...CHROMIUM_ARGS,
        '--use-fake-ui-for-media-stream',
        '--use-fake-device-for-media-stream',
        `--use-file-for-fake-video-capture=${film}`,
      ],
    });
    const scanner = await harness.newPage(scannerBrowser);
    await signInWithCode(harness, scanner, 'bob@velmora.local');
    await waitForPath(scanner, '/timeline');
    await visiblePage(scanner).locator('ion-menu-button').click();
    await scanner.locator('ion-menu ion-item', { hasText: 'Scan QR' }).click();
    await waitForPath(scanner, '/scan-qr');

    await scanner.locator('ion-alert').getByText('Login request was successful.').waitFor({ timeout: 20000 });
    assert.equal(await scanner.locator('ion-alert .alert-title').innerText(), 'Success');

    await waitForPath(newDevice, '/timeline');
    await visiblePage(newDevice).getByText('Welcome, Bob').waitFor();
  });
});
