// The remote page on a phone's first visit and a phone's polling, measured
// against the real server (remote_page_host) on loopback:
//  - the page's size, and the time from navigation to a usable PIN screen in
//    headless Chromium, beside a navigation to the tiny "/api/ping" document
//    in the same browser (the ratio shows what the page itself costs);
//  - the server's CPU time per state poll with 128 channels, beside a ping,
//    and as a share of one core for one phone polling every 300 ms.
//
//   node bench/remote/page-load.mjs build/tests/remote/remote_page_host [loads, default 15] [polls, default 4000]
//
// Needs the browser tests' runner (tools/install-deps.sh installs it).

import { createRequire } from 'node:module';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const require = createRequire(new URL('../../tests/browser/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const [hostPath, loadsArg, pollsArg] = process.argv.slice(2);
const loads = Number(loadsArg) || 15;
const polls = Number(pollsArg) || 4000;
const PIN = '4821';
const chromiumPath = ['/usr/lib/chromium/chromium', '/usr/bin/chromium'].find((p) => fs.existsSync(p));

const channels = Array.from({ length: 128 }, (_, i) => ({
  i, name: 'Channel ' + (i + 1), colour: '#3A7BD5', mute: i % 7 === 0, stereo: false, fader: -3.5, plugins: 2, level: 0.125,
}));
const state = {
  app: 'Pondera', session: 'Sunday Service', engineer: true,
  scene: { index: 1, count: 6, name: 'Worship', next: 'Sermon' },
  desk: { available: true, through: true, name: 'WING' },
  health: { level: 'ok', text: 'All good', cpu: 12, latency: 5.3 }, channels,
};

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'remote-bench-'));
fs.writeFileSync(path.join(dir, 'control.json'), JSON.stringify({ state, delayMs: 0, details: {} }));
const host = spawn(hostPath, [path.join(dir, 'control.json'), path.join(dir, 'actions.log'), PIN], { stdio: ['pipe', 'pipe', 'inherit'] });
const port = await new Promise((resolve, reject) => {
  let out = '';
  host.stdout.on('data', (d) => { out += d; const m = /PORT (\d+)/.exec(out); if (m) resolve(Number(m[1])); });
  host.on('exit', (code) => reject(new Error('remote_page_host ended with ' + code)));
});
const base = `http://127.0.0.1:${port}`;
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

function get(p, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(base + p, { headers, agent: false }, (res) => {
      let n = 0; res.on('data', (d) => { n += d.length; }); res.on('end', () => resolve({ status: res.statusCode, bytes: n }));
    }).on('error', reject);
  });
}
function serverCpuMs() {
  const fields = fs.readFileSync(`/proc/${host.pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) * 1000 / 100;   // utime + stime, in clock ticks of 10 ms
}

try {
  const page = await get('/');
  const stateReply = await get('/api/state', { 'x-halvo-pin': PIN });
  console.log(`page ${page.bytes} bytes (budget 65536), state with 128 channels ${stateReply.bytes} bytes`);

  const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: ['--no-sandbox'] });
  const toPin = [], toPing = [], inPage = [];
  for (let k = 0; k < loads; k++) {
    for (const which of ['page', 'ping']) {   // alternating keeps drift out of the ratio
      const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
      const tab = await context.newPage();
      const start = performance.now();
      if (which === 'page') {
        await tab.goto(base + '/', { waitUntil: 'commit' });
        await tab.waitForFunction(() => document.querySelectorAll('#keys button').length === 12
                                        && !document.getElementById('pin').hidden);
        toPin.push(performance.now() - start);
        inPage.push(await tab.evaluate(() => performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd));
      } else {
        await tab.goto(base + '/api/ping', { waitUntil: 'load' });
        toPing.push(performance.now() - start);
      }
      await context.close();
    }
  }
  await browser.close();
  console.log(`headless Chromium, ${loads} loads each: to the PIN screen ${median(toPin).toFixed(1)} ms, `
    + `to the ping document ${median(toPing).toFixed(1)} ms (median), ratio ${(median(toPin) / median(toPing)).toFixed(2)}; `
    + `the page's own navigation timing to DOMContentLoaded ${median(inPage).toFixed(1)} ms`);

  const measure = async (p, headers) => {
    const before = serverCpuMs(), start = performance.now();
    for (let k = 0; k < polls; k++) await get(p, headers);
    return { cpuUs: (serverCpuMs() - before) * 1000 / polls, wallUs: (performance.now() - start) * 1000 / polls };
  };
  const ping = await measure('/api/ping', {});
  const poll = await measure('/api/state', { 'x-halvo-pin': PIN });
  console.log(`${polls} requests each, one at a time: GET /api/ping ${ping.cpuUs.toFixed(1)} us server CPU, `
    + `GET /api/state (128 channels) ${poll.cpuUs.toFixed(1)} us (ratio ${(poll.cpuUs / ping.cpuUs).toFixed(2)}); `
    + `round trip ${ping.wallUs.toFixed(0)} / ${poll.wallUs.toFixed(0)} us`);
  console.log(`one phone polling every 300 ms: ${(poll.cpuUs / 300000 * 100).toFixed(4)} % of one core`);
} finally {
  host.stdin.end();
}
