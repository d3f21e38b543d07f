// Ending a browser started in its own process group with a profile folder
// of its own: the whole group is killed, then the folder removed (retried
// while late writers of the group still add to it).
'use strict';
const fs = require('fs');

exports.closer = (browser, profile) => {
  const exited = new Promise((resolve) => {
    if (browser.exitCode !== null || browser.signalCode !== null) resolve();
    else browser.on('exit', resolve);
  });
  return async () => {
    try { process.kill(-browser.pid, 'SIGKILL'); } catch (e) { /* already gone */ }
    await exited;
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  };
};
