// Ending a browser started in its own process group with a profile folder
// of its own: the whole group is killed, then the folder removed (retried
// while late writers of the group still add to it). closeAll ends those
// not ended yet, also one whose driver is still starting it.
'use strict';
const fs = require('fs');

const live = new Set();

exports.closer = (browser, profile) => {
  const exited = new Promise((resolve) => {
    if (browser.exitCode !== null || browser.signalCode !== null) resolve();
    else {
      browser.on('exit', resolve);
      browser.on('error', resolve); // never started
    }
  });
  const close = async () => {
    try { process.kill(-browser.pid, 'SIGKILL'); } catch (e) { /* already gone, or never started */ }
    await exited;
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    live.delete(close);
  };
  live.add(close);
  return close;
};

exports.closeAll = () => Promise.all([...live].map((close) => close()));
