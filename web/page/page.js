// The page around the kernel: unpacks the demo's files into the kernel's
// file system, then either draws one beat (#beat=B&still, for tests and
// screenshots) or waits for a click and plays the demo on the music's clock.
(async () => {
  const data = JSON.parse(document.getElementById('demo-data').textContent);
  const canvas = document.getElementById('screen');
  const hint = document.getElementById('hint');
  const params = new URLSearchParams(location.hash.slice(1));
  const still = params.has('still');

  const unpack = async (file) => {
    const bytes = Uint8Array.from(atob(file.base64), (c) => c.charCodeAt(0));
    if (file.packing === 'none') return bytes;
    if (file.packing !== 'gzip') throw new Error(file.path + ': unknown packing ' + file.packing);
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  };

  // The music comes as FLAC, decoded at its own rate (an offline context
  // never resamples), so the buffer holds exactly the native stream's 16-bit
  // samples: the kernel gets them back as the WAV file it reads.
  const decodeMusic = async (bytes) => {
    try {
      return await new OfflineAudioContext(2, 1, data.music.rate).decodeAudioData(bytes.buffer);
    } catch (e) {
      console.error(data.music.path + ': the browser did not decode the music: ' + e);
      return null;
    }
  };
  const wavOf = (music) => {
    const frames = music.length;
    const bytes = new Uint8Array(44 + frames * 4);
    const view = new DataView(bytes.buffer);
    const text = (at, s) => { for (let i = 0; i < s.length; ++i) bytes[at + i] = s.charCodeAt(i); };
    text(0, 'RIFF'); view.setUint32(4, 36 + frames * 4, true); text(8, 'WAVEfmt ');
    view.setUint32(16, 16, true); view.setUint16(20, 1, true); view.setUint16(22, 2, true);
    view.setUint32(24, music.sampleRate, true); view.setUint32(28, music.sampleRate * 4, true);
    view.setUint16(32, 4, true); view.setUint16(34, 16, true); text(36, 'data'); view.setUint32(40, frames * 4, true);
    // A browser gives the 16-bit sample s as s / 32768, or a positive one as
    // s * (1 / 32767) (Chromium): all positive values on the 1/32768 grid
    // tell the first. Either way s comes back exactly.
    const channels = [0, 1].map((c) => music.getChannelData(Math.min(c, music.numberOfChannels - 1)));
    const positiveScale = channels.every((channel) => channel.every((x) => x <= 0 || Number.isInteger(x * 32768)))
      ? 32768 : 32767;
    const samples = new Int16Array(bytes.buffer, 44, frames * 2);
    channels.forEach((channel, c) => {
      for (let i = 0; i < frames; ++i) {
        const x = channel[i];
        samples[i * 2 + c] = Math.max(-32768, Math.min(32767, Math.round(x * (x > 0 ? positiveScale : 32768))));
      }
    });
    return bytes;
  };

  const kernel = await OmzWeb();
  let music = null;
  for (const file of data.files) {
    let bytes = await unpack(file);
    if (data.music && file.path === data.music.path) {
      music = await decodeMusic(bytes);
      if (!music) continue; // the kernel says the music is missing
      bytes = wavOf(music);
    }
    // Named by an absolute path, a file lies at that path here too, so the
    // kernel finds it exactly as the native one does; other names lie
    // relative to the document's folder (../ included).
    const path = file.path.startsWith('/') ? file.path : '/demo/' + file.path;
    let dir = '';
    for (const part of path.split('/').slice(1, -1)) {
      dir += '/' + part;
      try { kernel.FS.mkdir(dir); } catch (e) { /* exists */ }
    }
    kernel.FS.writeFile(path, bytes);
  }
  if (!kernel._OmzWebLoad(kernel.allocateUTF8('/demo'), kernel.allocateUTF8(data.document))) {
    hint.textContent = 'The demo did not load.';
    return;
  }
  window.omzKernel = kernel; // for tests and measurements
  window.omzMusic = music;
  const bpm = kernel._OmzWebBpm();
  const offset = kernel._OmzWebOffsetSeconds();
  const lastKeyBeat = kernel._OmzWebLastKeyBeat();
  const endBeat = kernel._OmzWebEndBeat();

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
  // With sound (`audio`) the frames follow the context's clock; without (no
  // music, or a browser whose audio never starts) the page's own clock.
  let audio = false;
  let startedAt = 0;   // time of the music's first frame on that clock
  let playing = false, starting = false, paused = false, pausedAt = 0;
  const latency = () => context.outputLatency || context.baseLatency || 0;
  const musicSeconds = () => {
    if (!playing) return 0;
    if (paused) return pausedAt;
    return audio ? context.currentTime - latency() - startedAt : performance.now() / 1000 - startedAt;
  };
  const beatOf = (seconds) => (bpm / 60) * (seconds - offset);
  const secondsOf = (beat) => beat / (bpm / 60) + offset;

  const playFrom = (seconds) => {
    if (source) { source.onended = null; source.stop(); source = null; }
    seconds = Math.max(0, seconds);
    if (audio) {
      source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(context.destination);
      source.onended = () => { if (!paused) stop(); };
      startedAt = context.currentTime + latency() - seconds;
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
    const seconds = musicSeconds();
    // The demo's own end ends it (the music it carries stops there too).
    // Silent, the music's end still ends the demo; without music, its last
    // key does, as in the player.
    if (endBeat > 0 && beatOf(seconds) >= endBeat) { stop(); return; }
    if (!audio && buffer && seconds >= buffer.duration) { stop(); return; }
    if (!buffer && endBeat <= 0 && lastKeyBeat > 0 && beatOf(seconds) > lastKeyBeat) { stop(); return; }
    draw(beatOf(seconds));
    if (!window.omzFirstFrame) window.omzFirstFrame = performance.now();
    requestAnimationFrame(frame);
  };
  const start = async () => {
    if (playing || starting) return;
    starting = true;
    window.omzClickAt = window.omzClickAt || performance.now();
    document.documentElement.requestFullscreen?.().catch(() => {});
    if (!context) prepareAudio();
    buffer = music;
    // Without a sound device a browser may never settle resume(): after a
    // moment the demo starts anyway, silent, on the page's clock.
    const wait = new Promise((resolve) => setTimeout(() => resolve(false), 500));
    const resumed = await Promise.race([context.resume().then(() => true, () => false), wait]);
    audio = !!buffer && resumed && context.state === 'running';
    starting = false;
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

  // The context runs at the music's rate where the browser allows, so that
  // nothing resamples it; it starts only after the click.
  const prepareAudio = () => {
    try {
      context = new AudioContext({ sampleRate: music ? music.sampleRate : undefined });
    } catch (e) {
      context = new AudioContext();
    }
    window.omzAudioContext = context;
  };
  prepareAudio();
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
