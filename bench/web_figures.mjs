// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of the page in Debian's Chromium (headless), served on 127.0.0.1:
// the time from opening the page to its first picture (the median of three
// fresh loads), and the CPU share of all the browser's processes while the
// demo's title plays with its song (and, to show where it goes, the same with
// the page's sound off, and the page open with no program running). Prints
// one JSON line.
//   node bench/web_figures.mjs SITE SETTLE_S SPAN_S
import { readFileSync, readdirSync } from 'node:fs';
import { launch } from '../tests/web/cdp.mjs';
import { serve } from '../tests/web/server.mjs';

const [site, settle = '8', span = '10'] = process.argv.slice(2);
const hz = 100;  // USER_HZ, as /proc reports CPU times on Linux
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// CPU seconds of a process and every process below it.
function treeCpu(root) {
  const stats = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const s = readFileSync(`/proc/${name}/stat`, 'utf8');
      const f = s.slice(s.lastIndexOf(')') + 2).split(' ');
      stats.push({ pid: Number(name), ppid: Number(f[1]), cpu: (Number(f[11]) + Number(f[12])) / hz });
    } catch { /* gone */ }
  }
  const inTree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const p of stats) if (!inTree.has(p.pid) && inTree.has(p.ppid)) { inTree.add(p.pid); grew = true; }
  }
  return stats.filter((p) => inTree.has(p.pid)).reduce((t, p) => t + p.cpu, 0);
}

const server = await serve(site);
const browser = await launch();
try {
  const firsts = [];
  for (let i = 0; i < 3; ++i) {
    const page = await browser.newPage();
    await page.goto(server.url + '?route=title');
    firsts.push(await page.waitFor('window.qvxFirstPicture', 30000));
    await page.close();
  }
  firsts.sort((a, b) => a - b);

  // The CPU share of the browser with the title up: `query` adds to the page's parameters.
  async function share(query) {
    const page = await browser.newPage();
    await page.goto(server.url + query);
    await page.waitFor(query ? 'window.qvxFirstPicture' : "!document.getElementById('play-demo').disabled", 30000);
    await sleep(Number(settle) * 1000);
    const c0 = treeCpu(browser.proc.pid), t0 = performance.now();
    await sleep(Number(span) * 1000);
    const c1 = treeCpu(browser.proc.pid), t1 = performance.now();
    const sound = await page.evaluate('window.qvxSoundState()');
    await page.close();
    return { percent: Number((100 * (c1 - c0) / ((t1 - t0) / 1000)).toFixed(2)), sound };
  }
  const idle = await share('');
  const withSound = await share('?route=title');
  const silent = await share('?route=title&sound=off');
  console.log(JSON.stringify({
    firstPictureMs: Math.round(firsts[1]),
    cpuPercent: withSound.percent,
    sound: withSound.sound,
    cpuPercentSoundOff: silent.percent,
    cpuPercentPageIdle: idle.percent,
  }));
} finally {
  await browser.close();
  await server.close();
}
