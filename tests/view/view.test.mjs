// linkbudget-cli view in a real browser (Debian's chromium driven by
// playwright-core), against the real server on a map made by the real
// 'linkbudget-cli coverage' over a DEM written with GDAL (make_map.py).
// usage: CLI=<linkbudget-cli> VIEW_NODE_MODULES=<node_modules with
//        playwright-core> ARTEFACTS=<folder> node --test view.test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(path.join(process.env.VIEW_NODE_MODULES, 'x.js'));
const { chromium } = require('playwright-core');
const here = path.dirname(fileURLToPath(import.meta.url));
const CLI = process.env.CLI;
const ARTEFACTS = process.env.ARTEFACTS;
const NODATA = -9999;

let folder, grid, server, url, browser, page, info, mapBytes;
const blocked = [];

// Chromium without its own connections (this machine has no network, and
// the test counts every request that leaves the server).
const LAUNCH_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
  '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
  // WebGL (the map's tiles) on the CPU, as a machine without a GPU has it.
  '--enable-unsafe-swiftshader',
];

// One raw HTTP exchange: the path is sent as given, never normalised.
function raw(pathText, headers = {}) {
  return new Promise((resolve, reject) => {
    const { hostname, port } = new URL(url);
    const socket = http.connect(Number(port), hostname);
    const chunks = [];
    socket.setTimeout(10000, () => socket.destroy(new Error('timed out')));
    socket.on('connect', () => {
      const lines = [`GET ${pathText} HTTP/1.1`, `Host: ${hostname}`, 'Connection: close',
        ...Object.entries(headers).map(([k, v]) => `${k}: ${v}`)];
      socket.write(lines.join('\r\n') + '\r\n\r\n');
    });
    socket.on('data', (c) => chunks.push(c));
    socket.on('error', reject);
    socket.on('end', () => resolve(parseResponse(Buffer.concat(chunks))));
  });
}

function parseResponse(bytes) {
  const split = bytes.indexOf('\r\n\r\n');
  const head = bytes.subarray(0, split).toString('latin1').split('\r\n');
  const status = Number(head[0].split(' ')[1]);
  const headers = {};
  for (const line of head.slice(1)) {
    const colon = line.indexOf(':');
    headers[line.slice(0, colon).toLowerCase()] = line.slice(colon + 1).trim();
  }
  let body = bytes.subarray(split + 4);
  if (headers['transfer-encoding'] === 'chunked') {
    const parts = [];
    for (let at = 0; ;) {
      const end = body.indexOf('\r\n', at);
      const size = parseInt(body.subarray(at, end).toString('latin1'), 16);
      if (size === 0) break;
      parts.push(body.subarray(end + 2, end + 2 + size));
      at = end + 2 + size + 2;
    }
    body = Buffer.concat(parts);
  }
  return { status, headers, body };
}

function cellCentre(col, row) {
  const gt = grid.geotransform;
  return [gt[0] + (col + 0.5) * gt[1], gt[3] + (row + 0.5) * gt[5]];
}

function band(name, col, row) {
  return grid.bands[name][row * grid.width + col];
}

// The legend's step for a level: the highest lower edge at or below it.
function stepOf(level) {
  let step = -1;
  info.steps.forEach((s, i) => { if (level >= s.lower_dbm) step = i; });
  return step;
}

before(async () => {
  folder = mkdtempSync(path.join(tmpdir(), 'view_test_'));
  mkdirSync(ARTEFACTS, { recursive: true });
  grid = JSON.parse(execFileSync('/usr/bin/python3', [path.join(here, 'make_map.py'), CLI, folder],
    { maxBuffer: 1 << 28, encoding: 'utf8' }));
  mapBytes = readFileSync(grid.map);
  server = spawn(CLI, ['view', grid.map, '--dem', grid.dem], { stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  server.stderr.on('data', (d) => { stderr += d; });
  url = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve(out.split('\n')[0]);
    });
    server.on('exit', (code) => reject(new Error(`view exited ${code}: ${stderr}`)));
  });
  assert.match(url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
  info = await (await fetch(new URL('/api/map', url))).json();

  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: LAUNCH_ARGS });
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  // Every request to another address is refused and counted.
  const origin = new URL(url).origin;
  await context.route('**/*', (route) => {
    const asked = route.request().url();
    if (new URL(asked).origin === origin) return route.continue();
    blocked.push(asked);
    return route.abort();
  });
  page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready, null, { timeout: 60000 });
  assert.equal(await page.evaluate(() => document.body.dataset.ready), 'painted');
  await page.screenshot({ path: path.join(ARTEFACTS, 'view.png') });
});

after(async () => {
  await browser?.close();
  if (server && server.exitCode === null) {
    const exited = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));
    server.kill('SIGTERM');
    const { code } = await exited;
    assert.equal(code, 0, 'SIGTERM ends the server with 0');
  }
  if (folder) rmSync(folder, { recursive: true, force: true });
});

describe('the page', () => {
  test('asks nothing of any other address', () => {
    assert.deepEqual(blocked, []);
  });

  test('draws each cell in the legend colour of the level the GeoTIFF holds', async () => {
    // Cells well inside a step: all eight neighbours in the same step and on
    // the same side of the fade margin, so no edge is drawn over them.
    const fade = info.fade_level_dbm;
    const chosen = new Map();
    for (let row = 1; row < grid.height - 1; ++row)
      for (let col = 1; col < grid.width - 1; ++col) {
        const level = band('received_dbm', col, row);
        if (level === NODATA || level < info.steps[0].lower_dbm) continue;
        const step = stepOf(level);
        let inside = true;
        for (let dy = -1; dy <= 1; ++dy)
          for (let dx = -1; dx <= 1; ++dx) {
            const n = band('received_dbm', col + dx, row + dy);
            inside &&= n !== NODATA && stepOf(n) === step && (n >= fade) === (level >= fade);
          }
        // Nor under a site's marker or its label.
        const [x, y] = cellCentre(col, row);
        const gt = grid.geotransform;
        inside &&= info.sites.every((site) => site.x === null
          || Math.hypot((x - site.x) / gt[1], (y - site.y) / gt[5]) > 10);
        if (inside && !chosen.has(step)) chosen.set(step, { col, row, level, step });
      }
    assert.ok(chosen.size >= 3, `cells in ${chosen.size} steps`);
    const shot = await page.screenshot();
    const { PNG } = await import('./png.mjs');
    const image = PNG(shot);
    for (const cell of chosen.values()) {
      const [px, py] = await page.evaluate(
        (c) => window.linkbudgetView.map.getPixelFromCoordinate(c), cellCentre(cell.col, cell.row));
      const box = await page.locator('#map').boundingBox();
      const got = image.at(Math.round(box.x + px), Math.round(box.y + py));
      const want = info.steps[cell.step].rgba;
      for (let i = 0; i < 3; ++i)
        assert.ok(Math.abs(got[i] - want[i]) <= 2,
          `cell ${cell.col},${cell.row} at ${cell.level} dBm: ${got} on screen, legend ${want}`);
    }
  });

  test('draws the fade margin as a line a pixel wide on the stronger cell, not as painted cells', async () => {
    // Two cells side by side across the fade level, both coloured (no
    // nodata, above the lowest step), each with its own step's colour.
    const fade = info.fade_level_dbm, lowest = info.steps[0].lower_dbm;
    let pair;
    for (let row = 1; row < grid.height - 1 && !pair; ++row)
      for (let col = 3; col < grid.width - 4 && !pair; ++col) {
        const strong = band('received_dbm', col, row), weak = band('received_dbm', col + 1, row);
        const others = [[col, row - 1], [col, row + 1], [col + 1, row - 1], [col + 1, row + 1]]
          .map(([c, r]) => band('received_dbm', c, r));
        if (strong >= fade && weak !== NODATA && weak < fade && weak >= lowest
          && others.every((v) => v !== NODATA && v >= lowest)) pair = { col, row, strong, weak };
      }
    assert.ok(pair, 'a fade edge between two coloured cells');
    const gt = grid.geotransform;
    const edge = [gt[0] + (pair.col + 1) * gt[1], gt[3] + (pair.row + 0.5) * gt[5]];
    const moved = (centre, resolution) => page.evaluate(([c, r]) => new Promise((resolve) => {
      const { map, view } = window.linkbudgetView;
      map.once('rendercomplete', resolve);
      view.setCenter(c);
      view.setResolution(r);
    }), [centre, resolution]);
    const before = await page.evaluate(() => [window.linkbudgetView.view.getCenter(),
      window.linkbudgetView.view.getResolution()]);
    await moved(edge, gt[1] / 24); // a cell 24 pixels wide
    const { PNG } = await import('./png.mjs');
    const image = PNG(await page.screenshot());
    const box = await page.locator('#map').boundingBox();
    const [ex, ey] = await page.evaluate((c) => window.linkbudgetView.map.getPixelFromCoordinate(c), edge);
    const at = (dx) => image.at(Math.floor(box.x + ex - 0.5) + dx, Math.round(box.y + ey));
    const near = (got, want) => [0, 1, 2].every((i) => Math.abs(got[i] - want[i]) <= 2);
    for (const [dx, want, what] of [
      [0, info.fade_mark_rgba, 'the last pixel of the stronger cell'],
      [-3, info.steps[stepOf(pair.strong)].rgba, 'the stronger cell inside the line'],
      [2, info.steps[stepOf(pair.weak)].rgba, 'the weaker cell beside the line'],
    ])
      assert.ok(near(at(dx), want), `${what} (${pair.col},${pair.row}): ${at(dx)} on screen, want ${want}`);
    await moved(...before);
  });

  test('marks the sites with their ids where the map gives their positions', async () => {
    const ids = await page.evaluate(() => window.linkbudgetView.map.getLayers().getArray()
      .filter((l) => l.getSource()?.getFeatures).flatMap((l) => l.getSource().getFeatures())
      .map((f) => [f.get('id'), ...f.getGeometry().getCoordinates()]));
    assert.deepEqual(ids, [['west', 7.1, 46.5], ['east', 7.19, 46.49]]);
    assert.doesNotMatch(await page.locator('#notes').textContent(), /no markers/);
  });

  test('a click reads the GeoTIFF values of the cell', async () => {
    const col = Math.floor(grid.width / 3), row = Math.floor(grid.height / 2);
    const [px, py] = await page.evaluate(
      (c) => window.linkbudgetView.map.getPixelFromCoordinate(c), cellCentre(col, row));
    await page.locator('#map').click({ position: { x: px, y: py } });
    await page.waitForFunction(() => document.getElementById('info').dataset.cell);
    const cell = JSON.parse(await page.locator('#info').getAttribute('data-cell'));
    assert.deepEqual([cell.col, cell.row], [col, row]);
    for (const name of Object.keys(grid.bands)) {
      const want = band(name, col, row);
      assert.equal(cell.values[name], want === NODATA ? null : want, name);
    }
    const [lon, lat] = cellCentre(col, row);
    assert.ok(Math.abs(cell.lat - lat) < 1e-9 && Math.abs(cell.lon - lon) < 1e-9);
    assert.match(await page.locator('#info').textContent(), /received_dbm/);
  });

  test('the profile on click is what linkbudget-cli path prints', async () => {
    await page.check('#profile-on');
    await page.fill('#figures', '20 -100 868 0 0 0');
    const ends = [];
    for (const [col, row] of [[40, 60], [200, 70]]) {
      const [px, py] = await page.evaluate(
        (c) => window.linkbudgetView.map.getPixelFromCoordinate(c), cellCentre(col, row));
      await page.evaluate(() => { document.getElementById('info').dataset.cell = ''; });
      await page.locator('#map').click({ position: { x: px, y: py } });
      await page.waitForFunction(() => document.getElementById('info').dataset.cell);
      ends.push(JSON.parse(await page.locator('#info').getAttribute('data-cell')));
    }
    await page.waitForFunction(() => document.getElementById('profile').dataset.record, null, { timeout: 30000 });
    const shown = JSON.parse(await page.locator('#profile').getAttribute('data-record'));
    await page.uncheck('#profile-on');
    // The map's metadata as the path command's options, as the server reads it.
    const m = info.metadata;
    const printed = execFileSync(CLI, ['path', '--from', `${ends[0].lat},${ends[0].lon}`,
      '--to', `${ends[1].lat},${ends[1].lon}`, '--dem', grid.dem, `--k-factor=${m.k_factor}`,
      `--rx-height=${m.rx_height_m}`, `--diffraction=${m.model}`, `--sea-fraction=${m.sea_fraction}`,
      `--polarization=${m.polarization}`, `--fade-margin=${m.fade_margin_db}`,
      '--model=diffraction', '--format=json', '--profile', '--tx-power=20', '--rx-sensitivity=-100', '--frequency=868',
      '--environment-loss=0', '--tx-gain=0', '--rx-gain=0'], { encoding: 'utf8' });
    assert.deepEqual(shown, JSON.parse(printed));
    assert.ok(shown.profile.length > 10);
    assert.equal(await page.locator('#profile-chart polyline').count(), 3, 'line of sight and the Fresnel zone');
    assert.equal(await page.locator('#profile-worst').count(), 1);
    await page.locator('#profile').screenshot({ path: path.join(ARTEFACTS, 'profile.png') });
  });

  test('the address keeps the view', async () => {
    await page.selectOption('#layer', 'best');
    const hash = await page.evaluate(() => window.location.hash);
    assert.match(hash, /l=best/);
    assert.match(hash, /z=/);
    const again = await page.context().newPage();
    await again.goto(url + hash);
    await again.waitForFunction(() => document.body.dataset.ready, null, { timeout: 60000 });
    assert.equal(await again.inputValue('#layer'), 'best');
    const zoom = (p) => p.evaluate(() => window.linkbudgetView.view.getZoom());
    const [restored, kept] = [await zoom(again), await zoom(page)];
    assert.ok(Math.abs(restored - kept) < 0.01, `zoom ${restored}, was ${kept}`);
    await again.close();
    await page.selectOption('#layer', 'received');
  });
});

describe('the server', () => {
  test('the command line: help, usage errors and a map it cannot read', () => {
    const run = (args) => spawnSync(CLI, ['view', ...args], { encoding: 'utf8', timeout: 30000 });
    const help = run(['--help']);
    assert.equal(help.status, 0);
    assert.match(help.stdout, /^Usage: linkbudget-cli view MAP\.tif/);
    for (const [args, code, message] of [
      [[], 2, 'give the map'],
      [[grid.map, '--listen', 'nowhere'], 2, "--listen: 'nowhere' is not ADDR:PORT"],
      [[grid.map, '--listen', '127.0.0.1:70000'], 2, "port '70000' is not 0 to 65535"],
      [[grid.map, '--frobnicate'], 2, "unknown option '--frobnicate'"],
      [[path.join(folder, 'absent.tif')], 1, 'absent.tif'],
    ]) {
      const done = run(args);
      assert.equal(done.status, code, args.join(' '));
      assert.ok(done.stderr.startsWith('linkbudget-cli: view: '), done.stderr);
      assert.ok(done.stderr.includes(message), `${args.join(' ')}: ${done.stderr}`);
    }
  });

  test('--open hands the printed address to the desktop opener', async () => {
    // A stand-in xdg-open first on PATH, which writes down what it is given.
    const bin = path.join(folder, 'opener');
    mkdirSync(bin, { recursive: true });
    const asked = path.join(folder, 'opened.txt');
    writeFileSync(path.join(bin, 'xdg-open'),
      `#!/bin/sh\nprintf '%s\\n' "$@" > '${asked}.part' && mv '${asked}.part' '${asked}'\n`);
    chmodSync(path.join(bin, 'xdg-open'), 0o755);
    const env = { ...process.env, PATH: `${bin}:${process.env.PATH}` };
    const opened = spawn(CLI, ['view', grid.map, '--open'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    const exited = new Promise((resolve) => opened.on('exit', (code) => resolve(code)));
    try {
      const printed = await new Promise((resolve, reject) => {
        let out = '';
        opened.stdout.on('data', (d) => {
          out += d;
          if (out.includes('\n')) resolve(out.split('\n')[0]);
        });
        opened.on('exit', (code) => reject(new Error(`view --open exited ${code}`)));
      });
      for (let waited = 0; !existsSync(asked) && waited < 10000; waited += 50)
        await new Promise((resolve) => setTimeout(resolve, 50));
      assert.match(printed, /^http:\/\/127\.0\.0\.1:\d+\/$/);
      assert.equal(readFileSync(asked, 'utf8'), `${printed}\n`, 'one argument: the printed address');
    } finally {
      opened.kill('SIGTERM');
    }
    assert.equal(await exited, 0);
  });

  test('serves no path it was not given', async () => {
    for (const asked of ['/../etc/passwd', '//etc/passwd', '/etc/passwd', '/map.tif/../../etc/passwd',
      '/%2e%2e/%2e%2e/etc/passwd', '/..%2f..%2fetc%2fpasswd', '/api/../../etc/passwd', '/web/']) {
      const answer = await raw(asked);
      assert.ok(answer.status === 404 || answer.status === 400, `${asked}: ${answer.status}`);
      assert.ok(!answer.body.toString('latin1').includes('root:'), asked);
    }
  });

  test('refuses a query with a bad number, with the command line message', async () => {
    for (const [query, message] of [
      ['x=abc&y=46.5', "'abc' is not a number"],
      ['x=7.1', 'required'],
      ['x=7.1&y=46.5&z=1', 'unknown option'],
    ]) {
      const answer = await raw(`/api/point?${query}`);
      assert.equal(answer.status, 400, query);
      assert.match(JSON.parse(answer.body).error, new RegExp(message), query);
    }
  });

  test('answers byte ranges from the file, clamped at its end', async () => {
    const size = mapBytes.length;
    for (const [range, status, first, last] of [
      ['bytes=0-15', 206, 0, 15],
      [`bytes=${size - 10}-${size + 1000}`, 206, size - 10, size - 1],
      [`bytes=${size - 4}-`, 206, size - 4, size - 1],
      ['bytes=-7', 206, size - 7, size - 1],
      [`bytes=${size}-${size + 5}`, 416],
      [`bytes=${size + 100}-`, 416],
    ]) {
      const answer = await raw('/map.tif', { Range: range });
      assert.equal(answer.status, status, range);
      if (status === 416) {
        assert.equal(answer.headers['content-range'], `bytes */${size}`, range);
        continue;
      }
      assert.equal(answer.headers['content-range'], `bytes ${first}-${last}/${size}`, range);
      assert.ok(answer.body.equals(mapBytes.subarray(first, last + 1)), range);
    }
    const whole = await raw('/map.tif');
    assert.equal(whole.status, 200);
    assert.ok(whole.body.equals(mapBytes));
  });

  test('answers 50 concurrent range requests each with its own bytes', async () => {
    const size = mapBytes.length;
    const asks = Array.from({ length: 50 }, (_, i) => {
      const first = Math.floor((size * i) / 53);
      return [first, Math.min(size - 1, first + 1000 + i * 97)];
    });
    const started = Date.now();
    const answers = await Promise.all(asks.map(([a, b]) => raw('/map.tif', { Range: `bytes=${a}-${b}` })));
    answers.forEach((answer, i) => {
      const [a, b] = asks[i];
      assert.equal(answer.status, 206);
      assert.ok(answer.body.equals(mapBytes.subarray(a, b + 1)), `range ${a}-${b}`);
    });
    assert.ok(Date.now() - started < 30000, 'answered within 30 s');
  });
});
