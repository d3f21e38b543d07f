// Headless Firefox driven over Marionette (length-prefixed JSON on a local
// TCP port) with a fresh profile that is removed afterwards.
//
// Requests: every connection Firefox opens to a network address, local ones
// included (http, https, WebSocket), goes to a proxy this driver runs,
// which records it and answers nothing. Besides, each page's address and
// its resource timing entries are listed; Firefox leaves file: loads out of
// those, so only the Chromium run sees what a page reads from the disk.
//
// Sound: with no audio device a headless Firefox leaves an AudioContext
// suspended for good (resume() never settles), so the profile selects
// Firefox's mock audio backend: the whole Web Audio graph and its clock run,
// only nothing reaches a device.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const path = require('path');
const { closer, newProfile } = require('./browser_process.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const preferences = (proxyPort) => ({
  'marionette.port': 0, // any free port, written to MarionetteActivePort in the profile
  'media.autoplay.default': 0,
  'media.autoplay.blocking_policy': 0,
  'media.cubeb.force_mock_context': true,
  'network.proxy.type': 1,
  'network.proxy.http': '127.0.0.1',
  'network.proxy.http_port': proxyPort,
  'network.proxy.ssl': '127.0.0.1',
  'network.proxy.ssl_port': proxyPort,
  'network.proxy.no_proxies_on': '',
  'network.proxy.allow_hijacking_localhost': true,
  'network.dns.disablePrefetch': true,
  'network.prefetch-next': false,
  // The browser's own traffic, which would otherwise count as the page's.
  'services.settings.server': 'data:,',
  'messaging-system.rsexperimentloader.enabled': false,
  'app.normandy.enabled': false,
  'app.update.disabledForTesting': true,
  'datareporting.policy.dataSubmissionEnabled': false,
  'toolkit.telemetry.enabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'extensions.update.enabled': false,
  'browser.safebrowsing.update.enabled': false,
  'browser.region.network.url': '',
  'browser.newtabpage.enabled': false,
  'media.gmp-manager.updateEnabled': false,
  'media.gmp-gmpopenh264.enabled': false,
  'media.gmp-widevinecdm.enabled': false,
});

// A local server that records the first line of every connection made to it.
const startProxy = async (seen) => {
  const server = net.createServer((socket) => {
    socket.on('error', () => {});
    socket.once('data', (d) => {
      seen.push('proxy: ' + d.toString().split('\r\n')[0].slice(0, 200));
      socket.destroy();
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return server;
};

// Marionette's framing: "LENGTH:JSON", commands [0, id, name, params],
// answers [1, id, error, result]; the first message is the server's hello.
const connect = async (port) => {
  const socket = await new Promise((resolve, reject) => {
    const s = net.connect(port, '127.0.0.1', () => resolve(s));
    s.once('error', reject);
  });
  let pending = Buffer.alloc(0);
  let nextId = 1;
  const waiting = new Map();
  const fail = (error) => {
    for (const { reject } of waiting.values()) reject(error);
    waiting.clear();
  };
  socket.on('error', fail);
  socket.on('close', () => fail(new Error('Firefox closed the Marionette connection')));
  socket.on('data', (chunk) => {
    pending = Buffer.concat([pending, chunk]);
    for (;;) {
      const colon = pending.indexOf(':');
      if (colon < 0) return;
      const length = Number(pending.subarray(0, colon).toString());
      if (pending.length < colon + 1 + length) return;
      const message = JSON.parse(pending.subarray(colon + 1, colon + 1 + length).toString());
      pending = pending.subarray(colon + 1 + length);
      if (!Array.isArray(message) || !waiting.has(message[1])) continue;
      const { resolve, reject } = waiting.get(message[1]);
      waiting.delete(message[1]);
      message[2] ? reject(new Error(JSON.stringify(message[2]).slice(0, 500))) : resolve(message[3]);
    }
  });
  const send = (name, params = {}) => new Promise((resolve, reject) => {
    const id = nextId++;
    waiting.set(id, { resolve, reject });
    const text = JSON.stringify([0, id, name, params]);
    socket.write(Buffer.byteLength(text) + ':' + text);
  });
  return { socket, send };
};

exports.open = async (binary) => {
  const requests = [];
  const proxy = await startProxy(requests);
  const { profile, tmp } = newProfile();
  fs.writeFileSync(path.join(profile, 'user.js'), Object.entries(preferences(proxy.address().port))
    .map(([key, value]) => `user_pref(${JSON.stringify(key)}, ${JSON.stringify(value)});\n`).join(''));
  // Its own process group, so that closing ends the content processes too;
  // HOME and the temporary files in the profile, so that nothing lands in
  // the user's. The remote settings' server can be changed only with
  // MOZ_REMOTE_SETTINGS_DEVTOOLS.
  const browser = spawn(binary, ['--headless', '--marionette', '--no-remote', '--profile', profile, 'about:blank'], {
    detached: true, stdio: 'ignore',
    env: { ...process.env, HOME: profile, TMPDIR: tmp, MOZ_CRASHREPORTER_DISABLE: '1',
      MOZ_REMOTE_SETTINGS_DEVTOOLS: '1' },
  });
  const end = closer(browser, profile);
  let connection = null;
  const close = async () => {
    if (connection) connection.socket.destroy();
    await end();
    proxy.close();
  };

  try {
    const portFile = path.join(profile, 'MarionetteActivePort');
    // The file may be seen before its number is written.
    for (let i = 0; !connection; ++i) {
      if (browser.exitCode !== null || !browser.pid || i > 1200) throw new Error('Firefox did not open Marionette');
      const port = fs.existsSync(portFile) ? Number(fs.readFileSync(portFile, 'utf8')) : 0;
      if (port > 0) connection = await connect(port).catch(() => null);
      if (!connection) await sleep(50);
    }
    const { send } = connection;
    await send('WebDriver:NewSession', { capabilities: { alwaysMatch: { timeouts: { script: 60000 } } } });
    // Script results are awaited when they are promises.
    const evaluate = async (expression) =>
      (await send('WebDriver:ExecuteScript', { script: 'return (' + expression + ');', args: [] })).value;
    // What the page now shown loaded: itself and what its resource timing lists.
    const record = async () => {
      const loaded = await evaluate(`location.protocol === 'about:' ? [] :
        [location.href, ...performance.getEntriesByType('resource').map((e) => e.name)]`);
      requests.push(...loaded.map((url) => url.slice(0, 200)));
    };
    return {
      close,
      navigate: async (url) => {
        await record();
        await send('WebDriver:Navigate', { url });
      },
      evaluate,
      click: (x, y) => send('WebDriver:PerformActions', { actions: [{ type: 'pointer', id: 'mouse',
        parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', x, y, origin: 'viewport' },
          { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }] }),
      screenshot: async () => {
        const canvas = await send('WebDriver:FindElement', { using: 'css selector', value: '#screen' });
        return Buffer.from((await send('WebDriver:TakeScreenshot', { id: Object.values(canvas.value)[0],
          hash: false })).value, 'base64');
      },
      requests: async () => {
        await record();
        return requests;
      },
    };
  } catch (e) {
    await close();
    throw e;
  }
};
