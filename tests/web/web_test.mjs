// SPDX-License-Identifier: GPL-3.0-or-later
// The page in a real browser (Debian's Chromium, headless, over its DevTools
// protocol), served on 127.0.0.1 by a server of the test's own:
// - the demo's routes play in the page through the same input scripts as the
//   native headless runs, with the same frame hashes tick for tick and the
//   same sound sample for sample (as fast as it goes, and once in real time);
// - the title, as the browser shows it, is the native frame of that tick;
// - the user's discs, given through the file input, are checked as qvx-play
//   checks them, installed once and kept: after a reload the game starts
//   without the installer, and "Forget this game" removes them;
// - "Play the demo" runs the installer, and the browser's keys reach it and
//   pause it as they do the window;
// - the window's menu opens in the page, saves to a slot and loads it.
//   node tests/web/web_test.mjs [NATIVE_BUILD] [SITE]
// QVX_WEB_SHOTS=DIR keeps the page's screenshots there (docs/images/).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch } from './cdp.mjs';
import { readPng } from './png.mjs';
import { serve } from './server.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(root, process.argv[2] || 'build');
const site = path.resolve(root, process.argv[3] || 'build-web/site');
const routes = path.join(root, 'demo/routes');
const iso = (n) => path.join(site, 'discs', `QVXDEMO${n}.iso`);
const shots = process.env.QVX_WEB_SHOTS;

let server, browser, work;
let failed = false;

before(async () => {
  work = mkdtempSync(path.join(tmpdir(), 'qvx-web-'));
  server = await serve(site);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  if (failed) console.log(`# kept the native runs in ${work}`);
  else rmSync(work, { recursive: true, force: true });
});

// The route's arguments, as the page gives them to the same program.
function routeArgs(name, c) {
  if (name === 'install')
    return ['qvxinstall', ['--max-ticks=3600', `--drive=C:${c}`, `--drive=D:${iso(1)},${iso(2)},${iso(3)}@QVXDEMO`,
      '--start-dir=D:\\', `--script=${routes}/install.txt`], []];
  const n = name.slice(-1);
  return ['qvxplay', ['--build=4.31', '--max-ticks=6000', `--drive=D:${iso(n)}@QVXDEMO${n}`,
    `--script=${routes}/${name}.txt`], ['-P', `TORVA${n}/`]];
}

// The WAV file's samples (its data chunk).
function wavSamples(buf) {
  for (let at = 12; at + 8 <= buf.length;) {
    const len = buf.readUInt32LE(at + 4);
    if (buf.toString('latin1', at, at + 4) === 'data') return buf.subarray(at + 8, at + 8 + len);
    at += 8 + len + (len & 1);
  }
  throw new Error('a WAV file without samples');
}

// A native headless run of a route in a folder of its own, which holds the FM
// banks, as the page's does: the player keeps its save file there, and a
// save of an earlier run would change what it shows.
function native(name, extra = [], ticks = null) {
  const dir = mkdtempSync(path.join(work, name + '-'));
  mkdirSync(path.join(dir, 'c'));
  mkdirSync(path.join(dir, 'out'));
  for (const bank of ['melodic.bnk', 'drum.bnk']) copyFileSync(path.join(build, 'banks', bank), path.join(dir, bank));
  const [program, host, game] = routeArgs(name, path.join(dir, 'c'));
  const limited = ticks ? host.map((a) => (a.startsWith('--max-ticks=') ? `--max-ticks=${ticks}` : a)) : host;
  const r = spawnSync(path.join(build, 'bin', program), ['--headless', ...limited,
    `--frame-hashes=${dir}/out/frames.txt`, `--capture-audio=${dir}/out/audio.wav`, ...extra, ...game],
  { cwd: dir, encoding: 'utf8' });
  const samples = wavSamples(readFileSync(`${dir}/out/audio.wav`));
  return {
    dir, status: r.status, output: r.stdout + r.stderr,
    frames: readFileSync(`${dir}/out/frames.txt`, 'utf8'),
    audioSamplesSha256: createHash('sha256').update(samples).digest('hex'),
    audioSamples: samples.length,
  };
}

async function pageRun(name, query) {
  const page = await browser.newPage();
  try {
    await page.goto(`${server.url}?route=${name}&capture=1&${query}`);
    return await page.waitFor('window.qvxDone', 600000);
  } finally {
    await page.close();
  }
}

function sameFrames(expected, got, what) {
  if (expected === got) return;
  failed = true;
  const a = expected.split('\n'), b = (got || '').split('\n');
  const i = a.findIndex((line, k) => line !== b[k]);
  assert.fail(`${what}: the frame hashes part at line ${i + 1}: native "${a[i]}", page "${b[i]}"`);
}

function sameRun(ref, done, what) {
  assert.equal(done.error, undefined, what);
  assert.equal(done.status, ref.status, `${what}: the exit status`);
  sameFrames(ref.frames, done.frames, what);
  assert.ok(ref.frames.split('\n').length > 50, `${what}: the route shows more than a few pictures`);
  assert.equal(done.audioBytes - 44, ref.audioSamples, `${what}: the sound's length`);
  assert.equal(done.audioSamplesSha256, ref.audioSamplesSha256, `${what}: the sound's samples`);
}

// The game's picture in the page, and that picture once it stops changing.
const picture = "document.getElementById('screen').toDataURL()";
async function stillPicture(page) {
  let before = await page.evaluate(picture);
  for (let still = 0; still < 10;) {
    await new Promise((r) => setTimeout(r, 200));
    const now = await page.evaluate(picture);
    still = now === before ? still + 1 : 0;
    before = now;
  }
  return before;
}

// How many pixels two of those pictures (data URLs) differ in.
function differ(a, b) {
  const [x, y] = [a, b].map((u) => readPng(Buffer.from(u.slice(u.indexOf(',') + 1), 'base64')));
  let n = 0;
  for (let j = 0; j < x.height; ++j) for (let i = 0; i < x.width; ++i) if (x.rgb(i, j) !== y.rgb(i, j)) ++n;
  return n;
}

const keys = {
  Enter: { code: 'Enter', key: 'Enter', windowsVirtualKeyCode: 13 },
  Escape: { code: 'Escape', key: 'Escape', windowsVirtualKeyCode: 27 },
  ArrowDown: { code: 'ArrowDown', key: 'ArrowDown', windowsVirtualKeyCode: 40 },
  F10: { code: 'F10', key: 'F10', windowsVirtualKeyCode: 121 },
};
// A key pressed and let go through the browser's own input.
async function pressKey(page, k) {
  await page.call('Input.dispatchKeyEvent', { type: 'keyDown', ...k });
  await page.call('Input.dispatchKeyEvent', { type: 'keyUp', ...k });
}

test('the demo routes play in the page with the native frames and sound', async () => {
  for (const name of ['install', 'main1', 'main2', 'main3'])
    sameRun(native(name), await pageRun(name, 'speed=max'), name);
});

test('in real time, with the sound going to the page, the frames and sound are the same', async () => {
  sameRun(native('main2'), await pageRun('main2', 'speed=1'), 'main2 in real time');
});

test('the title as the browser shows it is the native frame of the same tick', async () => {
  const ticks = 120;
  const ref = native('main1', [`--capture-frames=${path.join(work, 'title')}`], ticks);
  assert.equal(ref.status, 0, ref.output);
  const last = readdirSync(path.join(work, 'title')).sort().pop();
  const frame = readPng(readFileSync(path.join(work, 'title', last)));
  const page = await browser.newPage();
  try {
    await page.goto(`${server.url}?route=main1&capture=1&speed=max&ticks=${ticks}`);
    await page.waitFor('window.qvxDone', 60000);
    const rect = await page.evaluate(`(() => { const r = document.getElementById('screen').getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height }; })()`);
    const shot = readPng(await page.screenshot({ x: 0, y: 0, width: 1024, height: 900 }));
    // Each picture pixel is a block of the scaled canvas: its centre is that pixel.
    let differ = 0;
    for (let y = 0; y < frame.height; ++y)
      for (let x = 0; x < frame.width; ++x) {
        const sx = Math.floor(rect.x + (x + 0.5) * rect.width / frame.width);
        const sy = Math.floor(rect.y + (y + 0.5) * rect.height / frame.height);
        if (shot.rgb(sx, sy) !== frame.rgb(x, y)) ++differ;
      }
    assert.ok(rect.width / rect.height > 1.33 && rect.width / rect.height < 1.34, 'shown at 4:3');
    assert.equal(differ, 0, `${differ} of ${frame.width * frame.height} pixels differ from ${last}`);
    if (shots) {
      mkdirSync(shots, { recursive: true });
      writeFileSync(path.join(shots, 'web-title.png'),
        await page.screenshot({ x: 0, y: 0, width: 1024, height: Math.ceil(rect.y + rect.height + 8) }));
    }
  } finally {
    await page.close();
  }
  if (shots) {
    const start = await browser.newPage();
    await start.goto(server.url);
    await start.waitFor("!document.getElementById('play-demo').disabled", 30000);
    writeFileSync(path.join(shots, 'web-page.png'), await start.screenshot({ x: 0, y: 0, width: 1024, height: 900 }));
    await start.close();
  }
});

test("the user's discs are installed once, kept over a reload, and forgotten on request", async () => {
  // A browser of its own: storage starts empty.
  const own = await launch();
  try {
    const page = await own.newPage();
    const ready = "!document.getElementById('play-demo').disabled";
    const consoleText = "document.getElementById('console').textContent";
    await page.goto(`${server.url}?install=route&speed=max`);
    await page.waitFor(ready, 30000);
    // Two discs of three: the page says what qvx-play says, and installs nothing.
    await page.setFiles('#discs', [iso(1), iso(2)]);
    const error = await page.waitFor("[...document.querySelectorAll('#console .error')].map((e) => e.textContent).join('')", 30000);
    assert.match(error, /^qvx-play: .*disc 3/m);
    assert.deepEqual(await page.evaluate('window.qvxStarted'), ['qvx-play']);
    await page.goto(`${server.url}?install=route&speed=max`);
    await page.waitFor(ready, 30000);
    await page.setFiles('#discs', [iso(3), iso(1), iso(2)]);  // in any order
    await page.waitFor("window.qvxStarted.includes('qvxrun')", 120000);
    assert.deepEqual(await page.evaluate('window.qvxStarted'), ['qvx-play', 'qvxinstall', 'qvxrun']);
    assert.match(await page.evaluate(consoleText), /installing QVXDEMO from disc one/);

    await page.goto(`${server.url}?speed=max`);
    await page.waitFor(ready, 30000);
    assert.equal(await page.evaluate("document.getElementById('play-own').hidden"), false);
    await page.evaluate("document.getElementById('play-own').click()");
    await page.waitFor("window.qvxStarted.includes('qvxrun')", 60000);
    assert.deepEqual(await page.evaluate('window.qvxStarted'), ['qvx-play', 'qvxrun'], 'no installer the second time');

    await page.goto(`${server.url}?speed=max`);
    await page.waitFor(ready, 30000);
    await page.evaluate("document.getElementById('forget').click()");
    await page.waitFor(`${consoleText}.includes('are gone from this browser')`, 30000);
    await page.goto(`${server.url}?speed=max`);
    await page.waitFor(ready, 30000);
    assert.deepEqual(await page.evaluate(`[document.getElementById('play-own').hidden,
      window.qvxModule.FS.readdir('/store/games').length]`), [true, 2]);  // only . and ..
  } finally {
    await own.close();
  }
});

test('"Play the demo" runs the installer in the page; the browser\'s keys reach it and pause it', async () => {
  const own = await launch();
  try {
    const page = await own.newPage();
    await page.goto(server.url);
    await page.waitFor("!document.getElementById('play-demo').disabled", 30000);
    await page.evaluate("document.getElementById('play-demo').click()");
    await page.waitFor("window.qvxStarted.includes('qvxinstall')", 30000);
    // The installer's main menu, once it stops changing.
    const before = await stillPicture(page);
    await pressKey(page, keys.Enter);
    await page.waitFor(`${picture} !== ${JSON.stringify(before)}`, 10000);  // the README opens
    // Pause, as in the window: the page says so, and the next key goes on.
    const press = (k) => pressKey(page, k);
    await press({ code: 'Pause', key: 'Pause', windowsVirtualKeyCode: 19 });
    await page.waitFor("document.getElementById('message').textContent.startsWith('Paused')", 5000);
    await press({ code: 'Space', key: ' ', windowsVirtualKeyCode: 32 });
    await page.waitFor("document.getElementById('message').hidden", 5000);
    // F5 is the window's quick save there too (and no reload of the page):
    // the installer has no game to save.
    await press({ code: 'F5', key: 'F5', windowsVirtualKeyCode: 116 });
    await page.waitFor("document.getElementById('message').textContent.startsWith('Could not save')", 5000);
    assert.ok(await page.evaluate("window.qvxStarted.length === 2"), 'the page was not reloaded');
  } finally {
    await own.close();
  }
});

test('"Play Kestrel Point" installs the showcase apart from the tour', async () => {
  const own = await launch();
  try {
    const page = await own.newPage();
    await page.goto(`${server.url}?speed=max`);
    await page.waitFor("!document.getElementById('play-showcase').disabled", 30000);
    await page.evaluate("document.getElementById('play-showcase').click()");
    await page.waitFor("window.qvxStarted.includes('qvxinstall')", 30000);
    await page.waitFor("document.getElementById('console').textContent.includes('installing KESTREL from disc one')", 10000);
  } finally {
    await own.close();
  }
});

test("the window's menu in the page saves the game to a slot with its picture and loads it", async () => {
  const own = await launch();
  try {
    const page = await own.newPage();
    await page.goto(`${server.url}?route=title&sound=off`);
    await page.waitFor("window.qvxStarted.includes('qvxplay')", 30000);
    const title = await stillPicture(page);
    // The menu's state as the page has it: open, its page, its last message.
    const menuIs = (open, title, said) => `(() => { const m = window.qvxMenu;
      return m && m.open === ${open} && m.page === ${JSON.stringify(title)} && m.message.startsWith(${JSON.stringify(said)}); })()`;
    // Each key is taken at a frame of its own, so the next waits for the menu's answer.
    const keysThen = async (list, open, title, said) => {
      for (const k of list) await pressKey(page, keys[k]);
      await page.waitFor(menuIs(open, title, said), 10000);
    };
    await keysThen(['F10'], true, 'Resume', '');
    await keysThen(['ArrowDown', 'Enter'], true, 'Save game', '');
    // Back, the save's name, then slot 1.
    await keysThen(['ArrowDown', 'ArrowDown', 'Enter'], true, 'Save game', 'Saved to slot 1');
    const menuShot = await page.screenshot({ x: 0, y: 0, width: 1024, height: 900 });
    await keysThen(['Escape', 'Escape'], false, '', '');
    assert.equal(await page.evaluate(picture), title, 'the menu is not in the game\'s picture');

    // The game goes on: PLAY on the title, with a click where it is.
    const rect = await page.evaluate(`(() => { const r = document.getElementById('screen').getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height }; })()`);
    const at = { x: rect.x + rect.width * 0.5, y: rect.y + rect.height * 0.64, button: 'left', clickCount: 1 };
    await page.call('Input.dispatchMouseEvent', { type: 'mouseMoved', ...at });
    await page.call('Input.dispatchMouseEvent', { type: 'mousePressed', ...at });
    await page.call('Input.dispatchMouseEvent', { type: 'mouseReleased', ...at });
    await page.waitFor(`${picture} !== ${JSON.stringify(title)}`, 10000);
    const played = await stillPicture(page);
    assert.ok(differ(played, title) > 10000, 'PLAY leaves the title');

    // Loaded from slot 1 (the quick slot is empty, so not listed): the title again.
    await keysThen(['F10'], true, 'Resume', '');
    await keysThen(['ArrowDown', 'ArrowDown', 'Enter'], true, 'Load game', '');
    await keysThen(['ArrowDown', 'Enter'], false, '', 'Loaded slot 1');
    // The title again, but for the pointer, which stays where PLAY was clicked.
    const loaded = await stillPicture(page);
    assert.ok(differ(loaded, title) < 200, `the loaded game shows the title: ${differ(loaded, title)} pixels differ`);
    if (shots) writeFileSync(path.join(shots, 'web-menu.png'), menuShot);
  } finally {
    await own.close();
  }
});
