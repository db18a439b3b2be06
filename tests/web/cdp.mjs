// SPDX-License-Identifier: GPL-3.0-or-later
// A small client of Chromium's DevTools protocol over a pipe
// (--remote-debugging-pipe: JSON messages ended by a NUL byte on the
// browser's file descriptors 3 and 4), so no WebSocket library is needed.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

export async function launch({ executable = '/usr/bin/chromium', args = [] } = {}) {
  const profile = mkdtempSync(path.join(tmpdir(), 'qvx-chromium-'));
  const proc = spawn(executable, ['--headless', '--remote-debugging-pipe', '--no-sandbox',
    '--no-first-run', '--no-default-browser-check', '--disable-gpu', '--mute-audio',
    '--autoplay-policy=no-user-gesture-required', '--force-color-profile=srgb',
    '--force-device-scale-factor=1', `--user-data-dir=${profile}`, ...args, 'about:blank'],
  { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr = (stderr + d).slice(-4000); });
  const toBrowser = proc.stdio[3], fromBrowser = proc.stdio[4];
  let nextId = 1;
  const pending = new Map();
  const listeners = [];
  let buffered = Buffer.alloc(0);
  fromBrowser.on('data', (chunk) => {
    buffered = Buffer.concat([buffered, chunk]);
    let end;
    while ((end = buffered.indexOf(0)) >= 0) {
      const msg = JSON.parse(buffered.subarray(0, end).toString('utf8'));
      buffered = buffered.subarray(end + 1);
      if (msg.id && pending.has(msg.id)) {
        const { resolve, reject, method } = pending.get(msg.id);
        pending.delete(msg.id);
        if (msg.error) reject(new Error(`${method}: ${msg.error.message}`));
        else resolve(msg.result);
      } else if (msg.method) {
        for (const l of listeners) l(msg);
      }
    }
  });
  const exited = new Promise((resolve) => proc.on('exit', resolve));
  exited.then(() => {
    for (const { reject, method } of pending.values())
      reject(new Error(`${method}: the browser ended\n${stderr}`));
    pending.clear();
  });

  function send(method, params = {}, sessionId) {
    const id = nextId++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject, method });
      toBrowser.write(JSON.stringify(msg) + '\0');
    });
  }

  // A new tab, with its session's calls.
  async function newPage(width = 1024, height = 900) {
    const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
    const call = (method, params) => send(method, params, sessionId);
    const messages = [];
    listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Runtime.consoleAPICalled')
        messages.push(m.params.args.map((a) => a.value ?? a.description).join(' '));
      if (m.method === 'Runtime.exceptionThrown')
        messages.push('exception: ' + (m.params.exceptionDetails.exception?.description ||
          m.params.exceptionDetails.text));
    });
    await call('Page.enable');
    await call('Runtime.enable');
    await call('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
    const page = {
      call, messages,
      async evaluate(expression) {
        const r = await call('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
        if (r.exceptionDetails)
          throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
        return r.result.value;
      },
      async goto(url) {
        const loaded = new Promise((resolve) => {
          const l = (m) => { if (m.sessionId === sessionId && m.method === 'Page.loadEventFired') resolve(); };
          listeners.push(l);
        });
        await call('Page.navigate', { url });
        await loaded;
      },
      // Polls `expression` until it is truthy; its value.
      async waitFor(expression, timeoutMs) {
        const until = Date.now() + timeoutMs;
        for (;;) {
          const v = await page.evaluate(expression);
          if (v) return v;
          if (Date.now() > until)
            throw new Error(`waited ${timeoutMs} ms for ${expression}\n${messages.slice(-20).join('\n')}`);
          await new Promise((r) => setTimeout(r, 100));
        }
      },
      async screenshot(clip) {
        const r = await call('Page.captureScreenshot', { format: 'png', clip: { ...clip, scale: 1 } });
        return Buffer.from(r.data, 'base64');
      },
      async setFiles(selector, files) {
        const { root } = await call('DOM.getDocument', {});
        const { nodeId } = await call('DOM.querySelector', { nodeId: root.nodeId, selector });
        await call('DOM.setFileInputFiles', { nodeId, files });
      },
      close: () => send('Target.closeTarget', { targetId }),
    };
    return page;
  }

  return {
    proc, newPage,
    async close() {
      try { await send('Browser.close'); } catch { /* already gone */ }
      const timer = setTimeout(() => proc.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(timer);
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
