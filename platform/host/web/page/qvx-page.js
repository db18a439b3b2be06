// SPDX-License-Identifier: GPL-3.0-or-later
// The page around the virtual PC: loads the module (qvx.js), keeps drive C:
// and the user's discs in the browser's storage (IndexedDB), plays the sound
// through an AudioWorklet and draws what the web host hands over.
//
// Page parameters: scale=sharp|smooth|integer, sound=off, speed=N (virtual
// time N times the wall clock; max: as fast as it goes, without sound), and
// route=install|main1|main2|main3 with capture=1: plays the demo's route of
// that name with its input script, as the native headless run does, and
// leaves the frame hashes and the sound in window.qvxDone; route=title starts
// disc one's player on its title, to be played by hand.
'use strict';
(() => {
  const params = new URLSearchParams(location.search);
  const $ = (id) => document.getElementById(id);
  const scaleModes = { sharp: 0, smooth: 1, integer: 2 };
  const speedParam = params.get('speed');
  const settings = {
    speed: speedParam === 'max' ? 0 : Number(speedParam) > 0 ? Number(speedParam) : 1,
    sound: params.get('sound') === 'off' ? 0 : 1,
    scale: scaleModes[params.get('scale') || localStorage.getItem('qvx.scaling')] || 0,
  };
  const route = /^(install|main[123]|title)$/.test(params.get('route') || '') ? params.get('route') : null;
  const capture = route && params.get('capture') === '1';
  const demoDiscs = ['QVXDEMO1.iso', 'QVXDEMO2.iso', 'QVXDEMO3.iso'];
  const showcaseDiscs = ['KESTREL1.iso', 'KESTREL2.iso', 'KESTREL3.iso'];

  const canvas = $('screen');
  const context = canvas.getContext('2d', { alpha: false });
  let module = null;
  let running = false;

  function show(text, error) {
    const line = document.createElement('span');
    if (error) line.className = 'error';
    line.textContent = text.endsWith('\n') ? text : text + '\n';
    $('console').appendChild(line);
  }

  // The sound starts at once where the browser lets it, else on the first
  // click or key, as browsers ask.
  let audio = null;
  async function startSound() {
    if (!settings.sound || settings.speed !== 1) return;
    if (!audio) {
      const ctx = new AudioContext({ sampleRate: 44100, latencyHint: 'interactive' });
      audio = { ctx, node: null };
      await ctx.audioWorklet.addModule('qvx-audio.js');
      audio.node = new AudioWorkletNode(ctx, 'qvx-sound', { outputChannelCount: [2] });
      // What waits in the audio thread, for the host to follow its clock.
      audio.node.port.onmessage = (e) => {
        settings.audioQueued = e.data.queued;
        settings.audioStarts = e.data.starts;
      };
      audio.gain = ctx.createGain();
      audio.node.connect(audio.gain).connect(ctx.destination);
      applyVolume();
    }
    if (audio.ctx.state !== 'running') await audio.ctx.resume();
  }
  // The volume, as the window's keys set it (Ctrl+Up, Ctrl+Down, Ctrl+M) or the slider.
  const volume = {
    level: Math.min(100, Math.max(0, Number(localStorage.getItem('qvx.volume') ?? 100))),
    mute: localStorage.getItem('qvx.mute') === '1',
  };
  function applyVolume() {
    if (audio && audio.gain) audio.gain.gain.value = volume.mute ? 0 : volume.level / 100;
    $('volume').value = volume.level;
    localStorage.setItem('qvx.volume', volume.level);
    localStorage.setItem('qvx.mute', volume.mute ? '1' : '0');
  }

  let messageTimer = null;
  function message(text, hold) {
    const m = $('message');
    m.textContent = text;
    m.hidden = false;
    clearTimeout(messageTimer);
    if (!hold) messageTimer = setTimeout(() => { m.hidden = true; }, 1500);
  }

  const soundFailed = (e) => show('no sound: ' + e, true);
  for (const type of ['pointerdown', 'keydown'])
    window.addEventListener(type, () => { startSound().catch(soundFailed); }, { capture: true });
  window.qvxSoundState = () => (audio ? audio.ctx.state : 'none');  // for tests and figures

  let syncing = null;
  function persist() {
    if (!module) return Promise.resolve();
    if (!syncing) {
      syncing = new Promise((resolve) => {
        module.FS.syncfs(false, (err) => {
          if (err) show('the browser did not keep the game: ' + err, true);
          syncing = null;
          resolve();
        });
      });
    }
    return syncing;
  }

  let finished = null;
  window.qvxStarted = [];  // the programs run so far, for tests
  const page = {
    settings,
    draw(bytes, w, h, x, y, dw, dh, smooth) {
      if (canvas.width !== w || canvas.height !== h) {
        canvas.width = w;
        canvas.height = h;
      }
      context.putImageData(new ImageData(new Uint8ClampedArray(bytes), w, h), 0, 0);
      const s = canvas.style;
      s.left = x + 'px';
      s.top = y + 'px';
      s.width = dw + 'px';
      s.height = dh + 'px';
      canvas.classList.toggle('smooth', !!smooth);
      if (!page.firstPicture) {
        page.firstPicture = performance.now();
        window.qvxFirstPicture = page.firstPicture;
      }
    },
    audio(samples) {
      if (!audio || !audio.node || audio.ctx.state !== 'running') return;
      const f = new Float32Array(samples.length);
      for (let i = 0; i < samples.length; ++i) f[i] = samples[i] / 32768;
      audio.node.port.postMessage(f, [f.buffer]);
    },
    // The in-game menu's picture over the game's (null: the menu closed), and
    // its page and last message for tests (window.qvxMenu).
    menu(bytes, w, h, state) {
      const m = $('menu');
      const [title, said] = state.split('\n');
      window.qvxMenu = { open: !!bytes, page: bytes ? title : '', message: bytes ? said : state };
      m.hidden = !bytes;
      if (!bytes) {
        if (state) message(state);
        return;
      }
      if (m.width !== w || m.height !== h) {
        m.width = w;
        m.height = h;
      }
      m.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(bytes), w, h), 0, 0);
    },
    // What the menu's options read and change.
    state(name) {
      if (name === 'volume') return volume.level;
      if (name === 'mute') return volume.mute ? 1 : 0;
      if (name === 'fullscreen') return document.fullscreenElement ? 1 : 0;
      return 0;
    },
    setting(name, value) {
      if (name === 'volume' || name === 'mute') {
        if (name === 'volume') volume.level = value;
        else volume.mute = !!value;
        applyVolume();
      } else if (name === 'scale') {
        settings.scale = value;
        const scaling = $('scaling');
        scaling.value = Object.keys(scaleModes).find((k) => scaleModes[k] === value);
        localStorage.setItem('qvx.scaling', scaling.value);
      } else if (name === 'fullscreen' && !!value !== !!document.fullscreenElement) {
        page.hostKey('fullscreen', 0);
      }
    },
    text(t) { show(t); },
    message(t) { message(t); },
    // The host's keys, as the desktop window has them.
    hostKey(what, value) {
      if (what === 'screenshot') {
        $('screenshot').click();
      } else if (what === 'fullscreen') {
        if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
        else $('stage').requestFullscreen().catch(() => {});
      } else if (what === 'pause') {
        if (value) message('Paused: press a key to go on', true);
        else $('message').hidden = true;
      } else if (what === 'volume' || what === 'mute') {
        if (what === 'mute') volume.mute = !volume.mute;
        else {
          volume.level = Math.min(100, Math.max(0, volume.level + value));
          volume.mute = false;
        }
        applyVolume();
        message(volume.mute ? 'Sound off' : 'Volume ' + volume.level + ' %');
      }
    },
    persist,
    started(program) { window.qvxStarted.push(program); },
    ended(program, status) {
      if (finished) finished(program, status);
    },
  };

  // Runs one program of the module; resolves with its exit status.
  function run(args) {
    running = true;
    $('start').hidden = true;
    $('stage').focus();
    return new Promise((resolve) => {
      finished = (program, status) => {
        if (program !== args[0]) return;  // the installer or runner inside qvx-play
        finished = null;
        running = false;
        resolve(status);
      };
      try {
        module.callMain(args);
      } catch (e) {
        show(String(e), true);
        finished = null;
        running = false;
        resolve(-1);
      }
    });
  }

  function mkdirs(path) {
    let at = '';
    for (const part of path.split('/').filter(Boolean)) {
      at += '/' + part;
      if (!module.FS.analyzePath(at).exists) module.FS.mkdir(at);
    }
  }

  function list(dir) {
    if (!module.FS.analyzePath(dir).exists) return [];
    return module.FS.readdir(dir).filter((n) => n !== '.' && n !== '..');
  }

  function removeTree(path) {
    const FS = module.FS;
    const st = FS.stat(path);
    if (FS.isDir(st.mode)) {
      for (const n of list(path)) removeTree(path + '/' + n);
      FS.rmdir(path);
    } else {
      FS.unlink(path);
    }
  }

  // A movie of the site: its disc images in the module's files, their paths there.
  async function fetchDiscs(names) {
    mkdirs('/discs');
    await Promise.all(names.map(async (name) => {
      if (module.FS.analyzePath('/discs/' + name).exists) return;
      const r = await fetch('discs/' + name);
      if (!r.ok) throw new Error('discs/' + name + ': ' + r.status + ' ' + r.statusText);
      module.FS.writeFile('/discs/' + name, new Uint8Array(await r.arrayBuffer()));
    }));
    return names.map((n) => '/discs/' + n);
  }
  const fetchDemoDiscs = () => fetchDiscs(demoDiscs);

  // Installs the site's movie the first time, then plays it.
  async function playMovie(names) {
    if (running) return;
    const discs = await fetchDiscs(names);
    await run(['qvx-play', ...discs]);
    $('start').hidden = false;
    refreshStored();
  }

  // The user's discs: kept in /store/discs under their own names (a CUE file
  // names its BIN file), with path separators, commas (the drive's list of
  // discs is separated by them) and control characters taken out, and no
  // name that is all dots; a new set replaces the old one.
  async function keepDiscs(files) {
    if (running || !files.length) return;
    mkdirs('/store/discs');
    for (const n of list('/store/discs')) removeTree('/store/discs/' + n);
    for (const file of files) {
      const name = file.name.replace(/[\/\\,\x00-\x1f]/g, '_').slice(0, 200);
      if (/^\.*$/.test(name)) {
        show(`${file.name}: not a disc image's name`, true);
        continue;
      }
      module.FS.writeFile('/store/discs/' + name, new Uint8Array(await file.arrayBuffer()));
    }
    await persist();
    refreshStored();
    await playOwn();
  }

  async function playOwn() {
    if (running) return;
    const discs = list('/store/discs').map((n) => '/store/discs/' + n);
    if (!discs.length) return;
    const answers = params.get('install') === 'route' ? await routeFile('install') : null;
    await run(['qvx-play', ...(answers ? ['--install-script=' + answers] : []), ...discs]);
    $('start').hidden = false;
    refreshStored();
  }

  async function forget() {
    if (running) return;
    for (const dir of ['/store/discs', '/store/games'])
      for (const n of list(dir)) removeTree(dir + '/' + n);
    await persist();
    show('The game, its discs and its installation are gone from this browser.');
    refreshStored();
  }

  function refreshStored() {
    $('play-own').hidden = list('/store/discs').length === 0;
    $('forget').hidden = list('/store/discs').length === 0 && list('/store/games').length === 0;
  }

  // A route's input script from the site, in the module's files; its path there.
  async function routeFile(name) {
    const r = await fetch('routes/' + name + '.txt');
    if (!r.ok) throw new Error('routes/' + name + '.txt: ' + r.status + ' ' + r.statusText);
    mkdirs('/routes');
    module.FS.writeFile('/routes/' + name + '.txt', new Uint8Array(await r.arrayBuffer()));
    return '/routes/' + name + '.txt';
  }

  // The demo's routes, as the native headless runs play them; ticks=N ends
  // the run at tick N instead.
  async function playRoute() {
    const discs = await fetchDemoDiscs();
    module.FS.chdir('/banks');  // the native runs start in a folder holding the FM banks
    if (route === 'title') {
      await run(['qvxplay', '--drive=D:' + discs[0] + '@QVXDEMO1', '-P', 'TORVA1/']);
      return;
    }
    const script = await routeFile(route);
    mkdirs('/out');
    const ticks = /^[1-9][0-9]{0,5}$/.test(params.get('ticks') || '') ? params.get('ticks') : null;
    const out = capture ? ['--frame-hashes=/out/frames.txt', '--capture-audio=/out/audio.wav'] : [];
    let args;  // the program and its arguments
    if (route === 'install') {
      mkdirs('/tmp/c');
      args = ['qvxinstall', '--max-ticks=3600', '--drive=C:/tmp/c', '--drive=D:' + discs.join(',') + '@QVXDEMO',
        '--start-dir=D:\\', '--script=' + script, ...out];
    } else {
      const n = route.slice(-1);
      args = ['qvxplay', '--build=4.31', '--max-ticks=6000', '--drive=D:' + discs[n - 1] + '@QVXDEMO' + n,
        '--script=' + script, ...out, '-P', 'TORVA' + n + '/'];
    }
    if (ticks) args = args.map((a) => (a.startsWith('--max-ticks=') ? '--max-ticks=' + ticks : a));
    const status = await run(args);
    const done = { status };
    if (capture) {
      done.frames = module.FS.readFile('/out/frames.txt', { encoding: 'utf8' });
      const wav = module.FS.readFile('/out/audio.wav');
      const hex = async (bytes) => Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)),
        (b) => b.toString(16).padStart(2, '0')).join('');
      done.audioBytes = wav.length;
      done.audioSamplesSha256 = await hex(wav.subarray(44));
    }
    window.qvxDone = done;
  }

  function wire() {
    $('play-showcase').addEventListener('click', () => playMovie(showcaseDiscs).catch((e) => show(String(e), true)));
    $('play-demo').addEventListener('click', () => playMovie(demoDiscs).catch((e) => show(String(e), true)));
    $('play-own').addEventListener('click', () => playOwn().catch((e) => show(String(e), true)));
    $('forget').addEventListener('click', () => forget().catch((e) => show(String(e), true)));
    $('discs').addEventListener('change', (e) => keepDiscs([...e.target.files]).catch((x) => show(String(x), true)));
    const zone = document.body;
    zone.addEventListener('dragover', (e) => { e.preventDefault(); $('own-discs').classList.add('over'); });
    zone.addEventListener('dragleave', () => $('own-discs').classList.remove('over'));
    zone.addEventListener('drop', (e) => {
      e.preventDefault();
      $('own-discs').classList.remove('over');
      keepDiscs([...e.dataTransfer.files]).catch((x) => show(String(x), true));
    });
    $('fullscreen').addEventListener('click', () => $('stage').requestFullscreen().catch(() => {}));
    const sendKey = (code) => {
      for (const type of ['keydown', 'keyup']) window.dispatchEvent(new KeyboardEvent(type, { code, bubbles: true }));
    };
    $('pause').addEventListener('click', () => sendKey('Pause'));
    $('volume').addEventListener('input', () => {
      volume.level = Number($('volume').value);
      volume.mute = false;
      applyVolume();
    });
    applyVolume();
    $('screenshot').addEventListener('click', () => {
      canvas.toBlob((blob) => {
        const a = document.createElement('a');
        a.href = URL.createObjectURL(blob);
        a.download = 'qvx-screenshot.png';
        a.click();
        setTimeout(() => URL.revokeObjectURL(a.href), 1000);
      }, 'image/png');
    });
    const scaling = $('scaling');
    scaling.value = Object.keys(scaleModes).find((k) => scaleModes[k] === settings.scale);
    scaling.addEventListener('change', () => {
      settings.scale = scaleModes[scaling.value];
      localStorage.setItem('qvx.scaling', scaling.value);
    });
    // On touch screens, the keys the game needs most.
    if (navigator.maxTouchPoints > 0 && window.matchMedia('(pointer: coarse)').matches) {
      $('touch-bar').hidden = false;
      for (const b of $('touch-bar').querySelectorAll('button')) {
        const send = (type) => window.dispatchEvent(new KeyboardEvent(type, { code: b.dataset.code, bubbles: true }));
        b.addEventListener('pointerdown', (e) => { e.preventDefault(); send('keydown'); });
        b.addEventListener('pointerup', () => send('keyup'));
      }
    }
    $('stage').addEventListener('contextmenu', (e) => e.preventDefault());
    // The title picture where the game's picture will be: 4:3, centred.
    const placeTitle = () => {
      const r = $('stage').getBoundingClientRect();
      const w = Math.min(r.width, r.height * 4 / 3), h = w * 3 / 4, s = $('title-picture').style;
      s.width = w + 'px';
      s.height = h + 'px';
      s.left = (r.width - w) / 2 + 'px';
      s.top = (r.height - h) / 2 + 'px';
    };
    placeTitle();
    window.addEventListener('resize', placeTitle);
    window.addEventListener('pagehide', () => { persist(); });
    setInterval(() => { if (running) persist(); }, 15000);
  }

  wire();
  startSound().catch(soundFailed);
  createQvx({
    qvxPage: page,
    print: (t) => show(t),
    printErr: (t) => show(t, true),
  }).then((m) => {
    module = m;
    window.qvxModule = m;  // for tests and the curious
    m.ENV.XDG_DATA_HOME = '/store/data';  // the quick saves, kept with the games
    m.ENV.XDG_CONFIG_HOME = '/store/config';  // the menu's settings (qvx.ini), the window's file
    mkdirs('/store');
    m.FS.mount(m.FS.filesystems.IDBFS, {}, '/store');
    m.FS.syncfs(true, (err) => {
      if (err) show('the browser\'s storage cannot be read: ' + err, true);
      mkdirs('/store/games');
      refreshStored();
      $('loading').hidden = true;
      $('play-demo').disabled = false;
      $('play-showcase').disabled = false;
      if (route) playRoute().catch((e) => { show(String(e), true); window.qvxDone = { error: String(e) }; });
    });
  }, (e) => show('the program did not load: ' + e, true));
})();
