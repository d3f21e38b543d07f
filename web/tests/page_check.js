// Drives headless Chromium over the DevTools protocol (a pipe, no port) on an
// exported page: the pixels of `#beat=B&still` for each beat asked, the
// requests the page made, with --play, the music clock after 2 s of playing,
// and with --music N, the music as the page decoded it (its first and last N
// frames). Prints one JSON object.
//   node page_check.js CHROMIUM PAGE.html [--beats 0,8,16] [--play] [--screenshot F.png] [--bench N] [--music N]
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [chromium, page, ...rest] = process.argv.slice(2);
const option = (name) => { const i = rest.indexOf(name); return i >= 0 ? rest[i + 1] : undefined; };
const beats = (option('--beats') || '').split(',').filter((b) => b !== '').map(Number);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'omz-page-'));
const browser = spawn(chromium, ['--headless=new', '--remote-debugging-pipe', '--no-sandbox', '--disable-gpu',
  '--autoplay-policy=no-user-gesture-required', '--no-first-run', '--user-data-dir=' + profile,
  '--window-size=800,600', 'about:blank'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });

let nextId = 1;
const waiting = new Map();
const listeners = [];
let pending = '';
browser.stdio[4].on('data', (chunk) => {
  pending += chunk.toString();
  let end;
  while ((end = pending.indexOf('\0')) >= 0) {
    const message = JSON.parse(pending.slice(0, end));
    pending = pending.slice(end + 1);
    if (message.id && waiting.has(message.id)) {
      const { resolve, reject } = waiting.get(message.id);
      waiting.delete(message.id);
      message.error ? reject(new Error(JSON.stringify(message.error))) : resolve(message.result);
    } else {
      for (const listener of listeners) listener(message);
    }
  }
});
const send = (method, params = {}, sessionId) => new Promise((resolve, reject) => {
  const id = nextId++;
  waiting.set(id, { resolve, reject });
  browser.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
});
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

(async () => {
  const result = { frames: [], requests: [] };
  const timer = setTimeout(() => finish({ error: 'timed out' }, 2), 120000);
  const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  const call = (method, params) => send(method, params, sessionId);
  listeners.push((m) => {
    if (m.method === 'Network.requestWillBeSent') result.requests.push(m.params.request.url.slice(0, 200));
  });
  await call('Network.enable');
  await call('Page.enable');
  const evaluate = async (expression) =>
    (await call('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true })).result.value;
  const url = 'file://' + path.resolve(page);
  const open = async (hash, n) => {
    await call('Page.navigate', { url: url + '?n=' + n + '#' + hash });
    for (let i = 0; i < 600; ++i) {
      if ((await evaluate('document.title')) === 'ready') return true;
      await sleep(50);
    }
    return false;
  };
  let n = 0;
  for (const beat of beats) {
    if (!(await open('beat=' + beat + '&still', n++))) throw new Error('beat ' + beat + ' never drawn');
    const rgba = await evaluate(`(() => {
      const c = document.getElementById('screen');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let s = '';
      for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
      return [c.width, c.height, btoa(s)];
    })()`);
    result.frames.push({ beat, width: rgba[0], height: rgba[1], rgba: rgba[2] });
  }
  if (option('--screenshot') && beats.length) {
    const shot = await call('Page.captureScreenshot', { format: 'png', clip: { x: 0, y: 0, width: 512, height: 256, scale: 1 } });
    fs.writeFileSync(option('--screenshot'), Buffer.from(shot.data, 'base64'));
  }
  if (option('--bench')) {
    const frames = Number(option('--bench'));
    result.benchMs = await evaluate(`(() => {
      const k = window.omzKernel, bpm = k._OmzWebBpm();
      const t0 = performance.now();
      for (let i = 0; i < ${frames}; ++i) k._OmzWebDraw(i * bpm / 3600);
      return (performance.now() - t0) / ${frames};
    })()`);
  }
  if (option('--music')) {
    await call('Page.navigate', { url: url + '?n=music' });
    for (let i = 0; i < 600 && !(await evaluate("document.getElementById('hint').textContent === 'click or press a key'")); ++i)
      await sleep(50);
    result.music = await evaluate(require('./page_music.js')(Number(option('--music'))));
  }
  if (rest.includes('--play')) {
    await call('Page.navigate', { url: url + '?n=play' });
    for (let i = 0; i < 600 && !(await evaluate("document.getElementById('hint').textContent === 'click or press a key'")); ++i)
      await sleep(50);
    await call('Input.dispatchMouseEvent', { type: 'mousePressed', x: 100, y: 100, button: 'left', clickCount: 1 });
    await call('Input.dispatchMouseEvent', { type: 'mouseReleased', x: 100, y: 100, button: 'left', clickCount: 1 });
    await sleep(2000);
    result.musicSeconds = await evaluate('window.omzMusicSeconds ? window.omzMusicSeconds() : -1');
    result.clickToFirstFrameMs = await evaluate('window.omzFirstFrame ? window.omzFirstFrame - window.omzClickAt : -1');
  }
  clearTimeout(timer);
  finish(result, 0);
})().catch((e) => finish({ error: String(e) }, 1));

function finish(result, status) {
  fs.writeSync(1, JSON.stringify(result) + "\n"); // synchronous: all of it before exit
  browser.on('exit', () => {
    try { fs.rmSync(profile, { recursive: true, force: true }); } catch (e) { /* left for the system */ }
    process.exit(status);
  });
  browser.kill();
}
