// Browser tests of the remote page: the system Chromium, headless, at a phone's
// viewport, against the real remote server run by remote_page_host.
//
//   REMOTE_PAGE_HOST=<path of remote_page_host> SCREENS=<folder> node --test remote-page.test.mjs

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const hostPath = process.env.REMOTE_PAGE_HOST;
const screens = process.env.SCREENS || fs.mkdtempSync(path.join(os.tmpdir(), 'remote-screens-'));
const chromiumPath = ['/usr/lib/chromium/chromium', '/usr/bin/chromium'].find((p) => fs.existsSync(p));
const PIN = '4821';
const hostile = '<img src=x onerror=window.__pwned=1>';

function baseState() {
  return {
    app: 'Pondera', session: 'Sunday 10am', engineer: true,
    scene: { index: 1, count: 5, name: 'Worship', next: 'Sermon' },
    desk: { available: true, through: true, name: 'WING' },
    health: { level: 'ok', text: 'All good', cpu: 12, latency: 5.3 },
    channels: [
      { i: 0, name: 'Pastor', colour: '#D4B072', mute: false, stereo: false, fader: 0, plugins: 2, level: 0.5 },
      { i: 1, name: 'Kick', colour: '#E5676B', mute: true, stereo: false, fader: -60, plugins: 1, level: 0.1 },
      { i: 2, name: hostile, colour: 'red;background:url(//evil)', mute: false, stereo: false, fader: -5.5, plugins: 0, level: 0 },
      { i: 3, name: 'Keys', colour: '#5FC489', mute: false, stereo: true, fader: 3, plugins: 0, level: 0.9 },
    ],
  };
}

function detail(i, fader) {
  return {
    i, name: ['Pastor', 'Kick'][i], colour: '#D4B072', fader, mute: false, stereo: false,
    plugins: [
      { slot: 0, name: 'Voice EQ', status: 'on', note: '', controls: [
        { id: 1, name: 'Low cut', text: '80 Hz', value: 0.2, steps: 0, main: true },
        { id: 2, name: 'Air', text: 'Off', value: 0, steps: 2, main: true },
        { id: 3, name: 'Drive', text: '0.10', value: 0.1, steps: 0, main: false } ] },
      { slot: 1, name: 'De-esser', status: 'auto', note: 'CPU overload', controls: [] },
    ],
  };
}

let browser;
before(async () => {
  assert.ok(hostPath && fs.existsSync(hostPath), 'REMOTE_PAGE_HOST must name the remote_page_host program');
  assert.ok(chromiumPath, 'Chromium is missing: run tools/install-deps.sh');
  browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: ['--no-sandbox'] });
});
after(async () => { await browser?.close(); });

// One server with its scripted host, and one fresh phone (its own storage).
async function setUp(t, { state = baseState(), delayMs = 0, storedPin = null } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'remote-page-'));
  const control = path.join(dir, 'control.json');
  const log = path.join(dir, 'actions.log');
  const script = { state, delayMs, details: { 0: detail(0, 0), 1: detail(1, -60) } };
  const write = () => fs.writeFileSync(control + '.new', JSON.stringify(script)) || fs.renameSync(control + '.new', control);
  write();
  fs.writeFileSync(log, '');
  const child = spawn(hostPath, [control, log, PIN], { stdio: ['pipe', 'pipe', 'inherit'] });
  const port = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => { out += d; const m = /PORT (\d+)/.exec(out); if (m) resolve(Number(m[1])); });
    child.on('exit', (code) => reject(new Error('remote_page_host ended with ' + code)));
  });
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: false });
  const page = await context.newPage();
  const posts = [], errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('request', (r) => { if (r.url().endsWith('/api/action')) posts.push(r.postData()); });
  const base = `http://127.0.0.1:${port}/`;
  if (storedPin) {
    await page.goto(base + 'api/ping');
    await page.evaluate((p) => localStorage.setItem('halvoPin', p), storedPin);
  }
  t.after(async () => { await context.close(); child.stdin.end(); await new Promise((r) => child.on('exit', r)); });
  const env = {
    page, posts, errors, base, script,
    update(change) { change(script); write(); },
    actions: () => fs.readFileSync(log, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)),
    shot: (name) => page.screenshot({ path: path.join(screens, name + '.png') }),
    async typePin(p) { for (const d of p) await page.click(`#keys button:text-is("${d}")`); },
    async open() { await page.goto(base); if (!storedPin) { await env.typePin(PIN); } await page.waitForSelector('#grid .tile'); },
  };
  return env;
}

const visible = (page, sel) => page.locator(sel).isVisible();
const text = (page, sel) => page.locator(sel).textContent();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test('with no stored PIN the page opens on the PIN screen without polling', async (t) => {
  const { page, base, shot } = await setUp(t);
  const polls = [];
  page.on('request', (r) => { if (r.url().includes('/api/state')) polls.push(r.url()); });
  await page.goto(base);
  await sleep(700);
  assert.equal(await visible(page, '#pin'), true);
  assert.equal(await text(page, '#err'), '');
  assert.deepEqual(polls, []);
  await page.click('#keys button:text-is("1")');
  await page.click('#keys button:text-is("2")');
  assert.equal(await page.locator('#dots i.on').count(), 2);
  await shot('pin-screen');
});

test('a wrong PIN shows the 401 text; after five the 429 text', async (t) => {
  const { page, base, typePin, shot } = await setUp(t);
  await page.goto(base);
  for (let k = 1; k <= 5; k++) {
    await typePin('1111');
    await page.waitForFunction(() => document.getElementById('err').textContent.startsWith('Wrong PIN'));
    assert.equal(await text(page, '#err'), "Wrong PIN. It's shown in Pondera: Tools > Phone & tablet remote.");
    assert.equal(await page.locator('#dots i.on').count(), 0);
    await page.evaluate(() => { document.getElementById('err').textContent = ''; });
  }
  await shot('pin-wrong');
  await typePin(PIN);
  await page.waitForFunction(() => document.getElementById('err').textContent.startsWith('Too many'));
  assert.equal(await text(page, '#err'), 'Too many wrong PINs. Wait a minute and try again.');
  assert.equal(await visible(page, '#pin'), true);
  await shot('pin-too-many');
});

test('the right PIN renders the tiles and survives a reload', async (t) => {
  const { page, open, shot } = await setUp(t);
  await open();
  assert.equal(await visible(page, '#pin'), false);
  assert.equal(await page.locator('#grid .tile').count(), 4);
  assert.equal(await text(page, '#session'), 'Sunday 10am');
  assert.equal(await text(page, '#scene'), 'Worship  (2 of 5)');
  assert.equal(await text(page, '#next'), 'Sermon');
  assert.equal(await text(page, '#grid .tile:nth-child(1) .val'), '0.0');
  assert.equal(await text(page, '#grid .tile:nth-child(2) .val'), 'off');
  assert.equal(await text(page, '#grid .tile:nth-child(4) .val'), '+3.0');
  assert.match(await page.getAttribute('#grid .tile:nth-child(2)', 'class'), /muted/);
  await shot('main-engineer');
  await page.reload();
  await page.waitForSelector('#grid .tile');
  assert.equal(await visible(page, '#pin'), false);
  assert.equal(await page.evaluate(() => localStorage.getItem('halvoPin')), PIN);
});

test('a mute tap posts the exact body; a refused wake lock is swallowed', async (t) => {
  const { page, open, posts, errors, actions } = await setUp(t);
  // The wake lock exists only in secure contexts, and may be refused there.
  await page.addInitScript(() => {
    window.__wakeAsks = 0;
    Object.defineProperty(navigator, 'wakeLock', { value: { request() { window.__wakeAsks++; return Promise.reject(new Error('NotAllowedError')); } } });
  });
  await open();
  await page.click('#grid .tile:nth-child(1) .mb');
  await page.click('#grid .tile:nth-child(2) .mb').catch(() => {});
  await page.waitForFunction(() => document.getElementById('toast').classList.contains('on'));
  assert.equal(posts[0], '{"action":"mute","channel":0,"on":true}');
  assert.deepEqual(actions()[0], { action: 'mute', channel: 0, on: true });
  assert.equal(await text(page, '#toast'), 'Done: mute');
  assert.ok(await page.evaluate(() => window.__wakeAsks) >= 1);
  assert.deepEqual(errors, []);
});

test('GO tapped twice while an action is in flight is sent once', async (t) => {
  const { page, open, posts, actions } = await setUp(t, { delayMs: 600 });
  await open();
  await page.click('#go');
  await page.click('#go');
  await sleep(1200);
  assert.deepEqual(posts, ['{"action":"go"}']);
  assert.deepEqual(actions(), [{ action: 'go' }]);
  await page.click('#back');
  await sleep(900);
  assert.deepEqual(actions().map((a) => a.action), ['go', 'back']);
});

test('the desk button switches only when held past its threshold', async (t) => {
  const { page, open, posts, shot } = await setUp(t);
  await open();
  const box = await page.locator('#desk').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down(); await sleep(600); await page.mouse.up();
  await sleep(300);
  assert.deepEqual(posts, []);
  await page.mouse.down(); await sleep(450);
  const fill = await page.evaluate(() => parseFloat(document.getElementById('deskfill').style.width));
  assert.ok(fill > 10 && fill < 100, `fill ${fill}`);
  await shot('desk-holding');
  await sleep(600); await page.mouse.up();
  await sleep(200);
  assert.deepEqual(posts, ['{"action":"desk","through":false}']);
  assert.equal(await page.evaluate(() => document.getElementById('deskfill').style.width), '0px');
});

async function openSheet(env, tile) {
  await env.page.click(`#grid .tile:nth-child(${tile}) .nm`);
  await env.page.waitForSelector('#sbody .fval');
}

test('a fader drag sends the latest value, one request at a time, and the last value arrives', async (t) => {
  const env = await setUp(t, { delayMs: 150 });
  const { page, open, actions, shot } = env;
  await open();
  await openSheet(env, 1);
  let flying = 0, most = 0;
  page.on('request', (r) => { if (r.postData()?.includes('"fader"')) most = Math.max(most, ++flying); });
  page.on('requestfinished', (r) => { if (r.postData()?.includes('"fader"')) flying--; });
  const box = await page.locator('#sbody .sl').first().boundingBox();
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + box.width / 2, y);
  await page.mouse.down();
  for (let k = 1; k <= 30; k++) { await page.mouse.move(box.x + box.width / 2 - k * 4, y); await sleep(15); }
  await page.mouse.up();
  const shown = await text(page, '#sbody .fval');
  await sleep(800);
  const faders = actions().filter((a) => a.action === 'fader');
  assert.ok(faders.length >= 2 && faders.length < 30, `sent ${faders.length}`);
  assert.equal(most, 1);
  const last = faders[faders.length - 1].db;
  assert.equal(last.toFixed(1) + ' dB', shown);
  assert.ok(last < -10 && last > -30, `last ${last}`);
  await shot('sheet-fader');
});

test('"+1 dB" from Off sets -39 dB', async (t) => {
  const env = await setUp(t);
  await env.open();
  await openSheet(env, 2);
  assert.equal(await text(env.page, '#sbody .fval'), 'Off');
  await env.page.click('#sbody .fbtns button:text-is("+1 dB")');
  await sleep(400);
  assert.equal(await text(env.page, '#sbody .fval'), '-39.0 dB');
  assert.ok(env.posts.includes('{"action":"fader","channel":1,"db":-39}'), env.posts.join(' '));
});

test('the offline banner shows on the third failed poll and hides on the next success', async (t) => {
  const { page, open, shot } = await setUp(t);
  await open();
  let failed = 0, release;
  const third = new Promise((r) => { release = r; });
  await page.route('**/api/state', async (route) => {
    failed++;
    if (failed === 1) return route.abort();
    if (failed === 2) return route.fulfill({ status: 200, contentType: 'text/html', body: '<html>captive portal</html>' });
    await third;
    return route.abort();
  });
  await page.waitForFunction(() => true);
  while (failed < 3) await sleep(20);
  assert.equal(await visible(page, '#offline'), false);
  release();
  await page.waitForSelector('#offline', { state: 'visible' });
  assert.equal(await page.locator('#grid .tile').count(), 4);
  await shot('offline');
  await page.unroute('**/api/state');
  await page.waitForSelector('#offline', { state: 'hidden' });
});

test('volunteer mode: a tile tap mutes, no fader values, no sheet', async (t) => {
  const env = await setUp(t);
  const { page, open, posts, update, shot } = env;
  await open();
  await openSheet(env, 1);
  update((s) => { s.state.engineer = false; });
  await page.waitForSelector('#sheet', { state: 'hidden' });
  assert.equal(await text(page, '#caption'), 'CHANNELS \u00b7 TAP TO MUTE');
  assert.equal(await text(page, '#grid .tile:nth-child(1) .val'), '');
  posts.length = 0;
  await page.click('#grid .tile:nth-child(2) .nm');
  await sleep(300);
  assert.deepEqual(posts, ['{"action":"mute","channel":1,"on":false}']);
  assert.equal(await visible(page, '#sheet'), false);
  await shot('main-volunteer');
});

test('the sheet closes with its own button and with the browser Back', async (t) => {
  const env = await setUp(t);
  const { page, open } = env;
  await open();
  const start = await page.evaluate(() => history.length);
  await openSheet(env, 1);
  assert.equal(await text(page, '#ssub'), 'Channel 1 \u00b7 2 plugins');
  assert.equal(await text(page, '#sbody .pst.warn'), 'Auto-bypassed: CPU overload');
  assert.equal(await page.locator('#sbody button:text-is("More controls (1)")').count(), 1);
  await page.goBack();
  await page.waitForSelector('#sheet', { state: 'hidden' });
  assert.equal(page.url().startsWith(env.base), true);
  await openSheet(env, 1);
  await page.click('#sclose');
  await page.waitForSelector('#sheet', { state: 'hidden' });
  await sleep(200);
  assert.equal(await visible(page, '#main'), true);
  assert.equal(await page.evaluate(() => history.state && history.state.halvo), null);
  assert.ok((await page.evaluate(() => history.length)) >= start);
});

test('a hostile channel name shows as text and runs nothing', async (t) => {
  const { page, open, errors, shot } = await setUp(t);
  await open();
  await sleep(400);
  assert.equal(await text(page, '#grid .tile:nth-child(3) .nm'), hostile);
  assert.deepEqual(errors, []);
  assert.equal(await page.evaluate(() => typeof window.__pwned), 'undefined');
  assert.equal(await page.locator('#grid img').count(), 0);
  const colour = await page.evaluate(() => document.querySelector('#grid .tile:nth-child(3)').style.getPropertyValue('--c'));
  assert.equal(colour.trim(), '#6f6d68');
  await shot('hostile-name');
});

test('a 429 keeps the stored PIN and the page gets back in by itself once the server lets it', async (t) => {
  const { page, base, shot } = await setUp(t, { storedPin: PIN });
  let refusing = true;
  await page.route('**/api/state', (route) => refusing
    ? route.fulfill({ status: 429, contentType: 'application/json',
                      body: '{"ok": false, "message": "Too many wrong PINs. Wait a minute and try again."}' })
    : route.continue());
  await page.goto(base);
  await page.waitForFunction(() => document.getElementById('err').textContent.startsWith('Too many'));
  assert.equal(await visible(page, '#pin'), true);
  assert.equal(await page.evaluate(() => localStorage.getItem('halvoPin')), PIN, 'only a 401 means the PIN is wrong');
  await shot('pin-too-many-kept');
  refusing = false;
  await page.waitForSelector('#grid .tile', { timeout: 15000 });
  assert.equal(await visible(page, '#pin'), false);
  assert.equal(await page.evaluate(() => localStorage.getItem('halvoPin')), PIN);
});

test("an older request's 401 does not clear a PIN typed while it was on its way", async (t) => {
  const { page, open } = await setUp(t, { storedPin: PIN });
  await open();
  // From here the computer's PIN is 7777: the poll on its way with the old
  // PIN is held, and answered 401 only after the new PIN has been typed.
  let held = null;
  const heldSeen = new Promise((resolve) => {
    page.route('**/api/state', (route) => {
      if (route.request().headers()['x-halvo-pin'] === '7777')
        return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(baseState()) });
      if (held) return route.fulfill({ status: 401, contentType: 'application/json', body: '{"ok": false, "message": "Wrong PIN."}' });
      held = route; resolve();
    });
  });
  await page.route('**/api/action', (route) => route.fulfill({ status: 401, contentType: 'application/json',
    body: '{"ok": false, "message": "Wrong PIN. It\'s shown in Pondera: Tools > Phone & tablet remote."}' }));
  await heldSeen;
  await page.click('#go');
  await page.waitForSelector('#pin', { state: 'visible' });
  for (const d of '7777') await page.click(`#keys button:text-is("${d}")`);
  await held.fulfill({ status: 401, contentType: 'application/json', body: '{"ok": false, "message": "Wrong PIN."}' });
  await page.waitForSelector('#pin', { state: 'hidden', timeout: 5000 });
  assert.equal(await page.evaluate(() => localStorage.getItem('halvoPin')), '7777');
  assert.equal(await page.locator('#grid .tile').count(), 4);
});

test('a forced channel load asked for while another is on its way still runs', async (t) => {
  const env = await setUp(t);
  const { page, open } = env;
  await open();
  await openSheet(env, 1);
  // A finger resting on the fader stops the timed reloads, so only forced
  // loads go out.
  await page.evaluate(() => {
    const slider = document.querySelector('#sbody .sl');
    const box = slider.getBoundingClientRect();
    slider.dispatchEvent(new PointerEvent('pointerdown', { pointerId: 7, bubbles: true, clientX: box.x + 10, clientY: box.y + 10 }));
  });
  let loads = 0, held = null;
  const heldSeen = new Promise((resolve) => {
    page.route('**/api/action', (route) => {
      if (!route.request().postData().includes('"channel","channel"')) return route.continue();
      loads++;
      if (held) return route.continue();
      held = route; resolve();
    });
  });
  await page.click('#sbody button:text-is("More controls (1)")');
  await heldSeen;
  await page.click('#sbody .fbtns button:text-is("Mute")');
  await page.waitForFunction(() => document.getElementById('toast').classList.contains('on'));
  await held.continue();
  const deadline = Date.now() + 5000;
  while (loads < 2 && Date.now() < deadline) await sleep(20);
  assert.equal(loads, 2, 'the load after the mute was dropped');
  await page.waitForSelector('#sbody button:text-is("Fewer controls")');
});
