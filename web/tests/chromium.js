// Headless Chromium driven over the DevTools protocol on a pipe (no port):
// one tab, every request it makes seen through the network domain.
'use strict';
const { spawn } = require('child_process');
const { closer, newProfile } = require('./browser_process.js');

exports.open = async (binary) => {
  const { profile, tmp } = newProfile();
  // Its own process group, so that closing ends its helper processes too;
  // its temporary files in the profile.
  const browser = spawn(binary, ['--headless=new', '--remote-debugging-pipe', '--no-sandbox', '--disable-gpu',
    '--autoplay-policy=no-user-gesture-required', '--no-first-run', '--user-data-dir=' + profile,
    '--window-size=800,600', 'about:blank'], {
    detached: true, stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'],
    env: { ...process.env, TMPDIR: tmp },
  });
  const close = closer(browser, profile);

  let nextId = 1;
  const waiting = new Map();
  const listeners = [];
  let pending = '';
  const fail = () => {
    for (const { reject } of waiting.values()) reject(new Error('Chromium closed its DevTools pipe'));
    waiting.clear();
  };
  for (const pipe of [browser.stdio[3], browser.stdio[4]]) pipe.on('error', fail);
  browser.stdio[4].on('close', fail);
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

  try {
    const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
    const call = (method, params) => send(method, params, sessionId);
    const requests = [];
    listeners.push((m) => {
      if (m.method === 'Network.requestWillBeSent') requests.push(m.params.request.url.slice(0, 200));
      if (m.method === 'Network.webSocketCreated') requests.push(m.params.url.slice(0, 200));
    });
    await call('Network.enable');
    await call('Page.enable');
    return {
      close,
      navigate: (url) => call('Page.navigate', { url }),
      evaluate: async (expression) =>
        (await call('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true })).result.value,
      click: async (x, y) => {
        await call('Input.dispatchMouseEvent', { type: 'mousePressed', x, y, button: 'left', clickCount: 1 });
        await call('Input.dispatchMouseEvent', { type: 'mouseReleased', x, y, button: 'left', clickCount: 1 });
      },
      screenshot: async (width, height) => Buffer.from((await call('Page.captureScreenshot',
        { format: 'png', clip: { x: 0, y: 0, width, height, scale: 1 } })).data, 'base64'),
      requests: async () => requests,
    };
  } catch (e) {
    await close();
    throw e;
  }
};
