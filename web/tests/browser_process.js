// Ending a browser started in its own process group with a profile folder
// of its own: the whole group is killed, then the folder removed (retried
// while late writers of the group still add to it). closeAll ends those
// not ended yet, also one whose driver is still starting it.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

// A fresh profile folder with a tmp folder inside, for the browser's
// temporary files (TMPDIR), so that closing removes those too.
exports.newProfile = () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'omz-page-'));
  const tmp = path.join(profile, 'tmp');
  fs.mkdirSync(tmp);
  return { profile, tmp };
};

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
