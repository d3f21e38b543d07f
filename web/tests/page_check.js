// Drives a headless browser on an exported page: the pixels of
// `#beat=B&still` for each beat asked, the requests the page made, with
// --play, the music clock 2 s after a click, and with --music N, the music
// as the page decoded it (its first and last N frames). Prints one JSON
// object.
//   node page_check.js chromium|firefox BINARY PAGE.html [--beats 0,8,16] [--play] [--screenshot F.png] [--bench N] [--music N]
// chromium.js and firefox.js drive each browser; this file is what the page
// is asked, the same in both.
'use strict';
const fs = require('fs');
const path = require('path');
const { closeAll } = require('./browser_process.js');

const [kind, binary, page, ...rest] = process.argv.slice(2);
const option = (name) => { const i = rest.indexOf(name); return i >= 0 ? rest[i + 1] : undefined; };
const beats = (option('--beats') || '').split(',').filter((b) => b !== '').map(Number);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let browser = null;
let finishing = false;
const finish = async (result, status) => {
  if (finishing) return;
  finishing = true;
  fs.writeSync(1, JSON.stringify(result) + '\n'); // synchronous: all of it before exit
  await closeAll().catch(() => {});
  process.exit(status);
};
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP'])
  process.on(signal, () => finish({ error: 'stopped by ' + signal }, 2));

(async () => {
  if (kind !== 'chromium' && kind !== 'firefox') throw new Error('unknown browser ' + kind);
  const timer = setTimeout(() => finish({ error: 'timed out' }, 2), 240000);
  browser = await require('./' + kind + '.js').open(binary);
  const result = { frames: [] };
  const url = 'file://' + path.resolve(page);
  // A new query each time, so that the page is loaded again, not just
  // scrolled; then waits for `condition` on the new page (a browser may
  // still answer once more from the old one).
  const open = async (query, condition) => {
    const address = url + query;
    await browser.navigate(address);
    for (let i = 0; i < 600; ++i) {
      if (await browser.evaluate(`location.href === ${JSON.stringify(address)} && ${condition}`)) return true;
      await sleep(50);
    }
    return false;
  };
  // The page loaded again, waiting for the click that starts it.
  const openReadyToPlay = async (query) => {
    if (!(await open(query, "document.getElementById('hint')?.textContent === 'click or press a key'")))
      throw new Error('the page never became ready to play');
  };
  let n = 0;
  for (const beat of beats) {
    if (!(await open('?n=' + n++ + '#beat=' + beat + '&still', "document.title === 'ready'")))
      throw new Error('beat ' + beat + ' never drawn');
    const rgba = await browser.evaluate(`(() => {
      const c = document.getElementById('screen');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let s = '';
      for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
      return [c.width, c.height, btoa(s)];
    })()`);
    result.frames.push({ beat, width: rgba[0], height: rgba[1], rgba: rgba[2] });
  }
  if (option('--screenshot') && result.frames.length)
    fs.writeFileSync(option('--screenshot'), await browser.screenshot(result.frames[0].width, result.frames[0].height));
  // --bench N: every frame of the demo at 60 a second, in order, to the
  // music's end (as bench_player's BM_DrawWholeDemo draws them natively), N
  // times; the best round's milliseconds a frame.
  if (option('--bench')) {
    const rounds = Number(option('--bench'));
    result.benchMs = await browser.evaluate(`(() => {
      const k = window.omzKernel, bpm = k._OmzWebBpm(), offset = k._OmzWebOffsetSeconds();
      const frames = Math.ceil((window.omzMusic ? window.omzMusic.duration : 60) * 60);
      let best = Infinity;
      for (let r = 0; r < ${rounds}; ++r) {
        const t0 = performance.now();
        for (let i = 0; i < frames; ++i) k._OmzWebDraw((i / 60 - offset) * bpm / 60);
        best = Math.min(best, (performance.now() - t0) / frames);
      }
      return best;
    })()`);
  }
  if (option('--music')) {
    await openReadyToPlay('?n=music');
    result.music = await browser.evaluate(require('./page_music.js')(Number(option('--music'))));
  }
  if (rest.includes('--play')) {
    await openReadyToPlay('?n=play');
    await browser.click(100, 100);
    await sleep(2000);
    result.musicSeconds = await browser.evaluate('window.omzMusicSeconds ? window.omzMusicSeconds() : -1');
    result.clickToFirstFrameMs =
      await browser.evaluate('window.omzFirstFrame ? window.omzFirstFrame - window.omzClickAt : -1');
  }
  result.requests = await browser.requests();
  clearTimeout(timer);
  await finish(result, 0);
})().catch((e) => finish({ error: String(e) }, 1));
