// What page_check.js --music N asks an exported page, ready to play: the
// music as the page decoded it (its rate, length, the rate of its audio
// context, its first and last N frames as interleaved float32) and the file
// the page gave its kernel (its size, its first 44 + 4 N and last 4 N
// bytes), binary parts in base64; null without decoded music.
'use strict';
module.exports = (frames) => `(() => {
  const m = window.omzMusic, n = Math.min(${Number(frames)}, m ? m.length : 0);
  if (!m || !window.omzAudioContext) return null;
  const base64 = (bytes) => {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  };
  const framesFrom = (from) => {
    const out = new Float32Array(n * 2);
    for (let c = 0; c < 2; ++c) {
      const channel = m.getChannelData(Math.min(c, m.numberOfChannels - 1));
      for (let i = 0; i < n; ++i) out[i * 2 + c] = channel[from + i];
    }
    return base64(new Uint8Array(out.buffer));
  };
  const data = JSON.parse(document.getElementById('demo-data').textContent);
  // Where the page put it for its kernel (page.js): an absolute name as it is.
  const path = data.music.path.startsWith('/') ? data.music.path : '/demo/' + data.music.path;
  const file = window.omzKernel.FS.readFile(path);
  return { rate: m.sampleRate, contextRate: window.omzAudioContext.sampleRate, frames: m.length,
           channels: m.numberOfChannels, head: framesFrom(0), tail: framesFrom(m.length - n), fileBytes: file.length,
           fileHead: base64(file.subarray(0, 44 + n * 4)), fileTail: base64(file.subarray(file.length - n * 4)) };
})()`;
