// The page around the kernel: unpacks the demo's files into the kernel's
// file system, then either draws one beat (#beat=B&still, for tests and
// screenshots) or waits for a click and plays the demo on the music's clock.
(async () => {
  const data = JSON.parse(document.getElementById('demo-data').textContent);
  const canvas = document.getElementById('screen');
  const hint = document.getElementById('hint');
  const params = new URLSearchParams(location.hash.slice(1));
  const still = params.has('still');

  const unpack = async (base64) => {
    const packed = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  };

  const kernel = await OmzWeb();
  let musicBytes = null;
  for (const file of data.files) {
    const bytes = await unpack(file.gz);
    const path = '/demo/' + file.path;
    let dir = '';
    for (const part of path.split('/').slice(1, -1)) {
      dir += '/' + part;
      try { kernel.FS.mkdir(dir); } catch (e) { /* exists */ }
    }
    kernel.FS.writeFile(path, bytes);
    if (file.path === data.music) musicBytes = bytes;
  }
  if (!kernel._OmzWebLoad(kernel.allocateUTF8('/demo'), kernel.allocateUTF8(data.document))) {
    hint.textContent = 'The demo did not load.';
    return;
  }
  window.omzKernel = kernel; // for tests and measurements
  const bpm = kernel._OmzWebBpm();
  const offset = kernel._OmzWebOffsetSeconds();

  let image = null;
  const draw = (beat) => {
    const at = kernel._OmzWebDraw(beat) >> 2;
    const w = kernel._OmzWebWidth(), h = kernel._OmzWebHeight();
    if (!at || !w || !h) return;
    if (!image || image.width !== w || image.height !== h) {
      canvas.width = w;
      canvas.height = h;
      image = new ImageData(w, h);
    }
    const source = kernel.HEAPU32.subarray(at, at + w * h);
    const rgba = new Uint32Array(image.data.buffer);
    for (let i = 0; i < source.length; ++i) {
      const p = source[i];
      rgba[i] = 0xff000000 | ((p & 0xff) << 16) | (p & 0xff00) | ((p >> 16) & 0xff);
    }
    canvas.getContext('2d').putImageData(image, 0, 0);
  };

  if (still) {
    document.body.classList.add('still');
    draw(parseFloat(params.get('beat') || '0'));
    canvas.style.left = '0';
    canvas.style.top = '0';
    canvas.style.width = canvas.width + 'px';
    canvas.style.height = canvas.height + 'px';
    document.title = 'ready';
    return;
  }

  // Whole screen, aspect kept, black around.
  const fit = () => {
    if (!canvas.width) return;
    const scale = Math.min(innerWidth / canvas.width, innerHeight / canvas.height);
    const w = Math.floor(canvas.width * scale), h = Math.floor(canvas.height * scale);
    Object.assign(canvas.style, { width: w + 'px', height: h + 'px',
      left: ((innerWidth - w) >> 1) + 'px', top: ((innerHeight - h) >> 1) + 'px' });
  };
  addEventListener('resize', fit);
  draw(0);
  fit();

  let context = null, buffer = null, source = null;
  let startedAt = 0;   // context time of the music's first frame
  let playing = false, paused = false, pausedAt = 0;
  const musicSeconds = () => {
    if (!playing) return 0;
    if (paused || !buffer) return pausedAt;
    const latency = context.outputLatency || context.baseLatency || 0;
    return context.currentTime - latency - startedAt;
  };
  const beatOf = (seconds) => (bpm / 60) * (seconds - offset);
  const secondsOf = (beat) => beat / (bpm / 60) + offset;

  const playFrom = (seconds) => {
    if (source) { source.onended = null; source.stop(); source = null; }
    seconds = Math.max(0, seconds);
    if (buffer) {
      source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(context.destination);
      source.onended = () => { if (!paused) stop(); };
      startedAt = context.currentTime + (context.outputLatency || context.baseLatency || 0) - seconds;
      source.start(0, seconds);
    } else {
      startedAt = performance.now() / 1000 - seconds;
    }
    pausedAt = seconds;
  };
  const stop = () => {
    if (source) { source.onended = null; source.stop(); source = null; }
    playing = false;
    paused = false;
    document.body.classList.remove('playing');
    if (document.fullscreenElement) document.exitFullscreen();
  };
  const frame = () => {
    if (!playing) return;
    let seconds = musicSeconds();
    if (!buffer && !paused) seconds = performance.now() / 1000 - startedAt;
    draw(beatOf(seconds));
    if (!window.omzFirstFrame) window.omzFirstFrame = performance.now();
    requestAnimationFrame(frame);
  };
  const start = async () => {
    if (playing) return;
    window.omzClickAt = window.omzClickAt || performance.now();
    if (!context) prepareAudio();
    buffer = await decoded;
    await context.resume();
    document.documentElement.requestFullscreen?.().catch(() => {});
    document.body.classList.add('playing');
    playing = true;
    paused = false;
    playFrom(0);
    requestAnimationFrame(frame);
  };
  const step = (beats) => {
    const now = paused ? pausedAt : musicSeconds();
    const to = secondsOf(Math.max(0, beatOf(now) + beats));
    if (paused) { pausedAt = to; draw(beatOf(to)); } else playFrom(to);
  };

  // The music is decoded while the start screen waits, so that a click
  // starts it at once; the context itself runs only after the click.
  let decoded = Promise.resolve(null);
  const prepareAudio = () => {
    context = new AudioContext();
    if (musicBytes) decoded = context.decodeAudioData(musicBytes.slice().buffer).catch(() => null);
  };
  prepareAudio();
  await decoded;
  hint.textContent = 'click or press a key';
  addEventListener('click', start);
  addEventListener('keydown', (e) => {
    if (!playing) { if (e.key !== 'Escape') start(); return; }
    if (e.key === 'Escape') stop();
    else if (e.key === ' ') {
      e.preventDefault();
      if (paused) { paused = false; playFrom(pausedAt); }
      else { pausedAt = musicSeconds(); paused = true; if (source) { source.onended = null; source.stop(); source = null; } }
    } else if (e.key === 'ArrowLeft') step(e.shiftKey ? -16 : -1);
    else if (e.key === 'ArrowRight') step(e.shiftKey ? 16 : 1);
  });
  window.omzMusicSeconds = musicSeconds;
})();
