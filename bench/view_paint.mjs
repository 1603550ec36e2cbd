// The first full paint of the view's page: from navigation to the page's
// 'painted' mark (OpenLayers' first rendercomplete, every tile in view
// drawn), in a fresh Debian chromium each run.
// usage: VIEW_NODE_MODULES=... node view_paint.mjs URL RUNS
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(path.join(process.env.VIEW_NODE_MODULES, 'x.js'));
const { chromium } = require('playwright-core');
const [url, runs] = [process.argv[2], Number(process.argv[3] ?? 3)];
const args = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--enable-unsafe-swiftshader'];
for (let run = 1; run <= runs; ++run) {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  const started = performance.now();
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready, null, { timeout: 120000 });
  const wall = (performance.now() - started) / 1000;
  const state = await page.evaluate(() => document.body.dataset.ready);
  console.log(`run ${run}: ${state} in ${wall.toFixed(2)} s wall`);
  await browser.close();
}
