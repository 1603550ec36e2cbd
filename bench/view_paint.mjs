// The first full paint of the view's page: from navigation to the page's
// 'painted' mark (OpenLayers' first rendercomplete, every tile in view
// drawn), in a fresh Debian chromium each run; beside the wall time, the
// processor time the browser's processes (and the server's, when its pid
// is given) spent on it, which a shared machine's load stretches less.
// usage: VIEW_NODE_MODULES=... node view_paint.mjs URL RUNS [SERVER_PID]
import { createRequire } from 'node:module';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';

const require = createRequire(path.join(process.env.VIEW_NODE_MODULES, 'x.js'));
const { chromium } = require('playwright-core');
const [url, runs, server] = [process.argv[2], Number(process.argv[3] ?? 3), process.argv[4]];
const args = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--enable-unsafe-swiftshader'];
// Clock ticks a second of /proc/PID/stat's times (USER_HZ, 100 on Linux).
const TICKS = 100;

// User and system seconds of every live process below `root` (and of
// `extra`), from /proc.
function cpuSeconds(root, extra) {
  const parent = new Map(), ticks = new Map();
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    let stat;
    try {
      stat = readFileSync(`/proc/${pid}/stat`, 'latin1');
    } catch {
      continue; // ended meanwhile
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parent.set(pid, fields[1]);
    ticks.set(pid, Number(fields[11]) + Number(fields[12]));
  }
  const below = (pid) => {
    for (let p = parent.get(pid); p; p = parent.get(p)) if (p === root) return true;
    return false;
  };
  let sum = 0;
  for (const [pid, t] of ticks) if (below(pid) || pid === extra) sum += t;
  return sum / TICKS;
}

const self = String(process.pid);
for (let run = 1; run <= runs; ++run) {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  const cpuBefore = cpuSeconds(self, server);
  const started = performance.now();
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready, null, { timeout: 120000 });
  const wall = (performance.now() - started) / 1000;
  const cpu = cpuSeconds(self, server) - cpuBefore;
  const state = await page.evaluate(() => document.body.dataset.ready);
  console.log(`run ${run}: ${state} in ${wall.toFixed(2)} s wall, ${cpu.toFixed(2)} s processor`
    + `${server ? ' (browser and server)' : ' (browser)'}`);
  await browser.close();
}
