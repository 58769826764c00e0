// The review page's update in WebAssembly against the same update native,
// on the same pixels, in the same run: the modified picture and both
// results (image/web Composer::Render; trelvik_web_update_native time).
// Rounds alternate between the two, so that a slow spell of the machine
// weighs on both; the medians of all updates are compared. Target: the
// WebAssembly update takes at most 2.0 times the native one.
//
//   node bench/web_update.js trelvik_core.js trelvik_web_update_native WORK_DIR PHOTO:MAX_SIDE...
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { performance } = require('node:perf_hooks');

const [corePath, nativeDriver, workDir, ...photos] = process.argv.slice(2);
const TrelvikCore = require(path.resolve(corePath));
const ROUNDS = 5;
const TARGET = 2.0;
const SETTINGS = { angle: 7.5, shift: 12, fill: true };

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

function nativeRound(rgbaPath, width, height, count) {
  const output = execFileSync(nativeDriver, ['time', rgbaPath, String(width), String(height), String(SETTINGS.angle),
                                             String(SETTINGS.shift), SETTINGS.fill ? '1' : '0', String(count)]);
  return output.toString().split('\n')[0].trim().split(/\s+/).map(Number);
}

function webRound(composer, rgba, count) {
  const times = [];
  for (let i = -2; i < count; ++i) {
    composer.photo().set(rgba);  // outside the time: the page copies its photo in once
    const start = performance.now();
    composer.render(SETTINGS.angle, SETTINGS.shift, SETTINGS.fill);
    const took = performance.now() - start;
    if (i >= 0) times.push(took);
  }
  return times;
}

(async () => {
  const core = await TrelvikCore();
  fs.mkdirSync(workDir, { recursive: true });
  let allMet = true;
  console.log(`angle ${SETTINGS.angle}, shift ${SETTINGS.shift}, fill ${SETTINGS.fill}; ${ROUNDS} alternating rounds`);
  console.log('picture                          native ms  WebAssembly ms  ratio  target');
  for (const photoAndSide of photos) {
    const [photo, maxSide] = photoAndSide.split(':');
    const rgbaPath = path.join(workDir, `${path.basename(photo)}-${maxSide}.rgba`);
    const [width, height] = execFileSync(nativeDriver, ['decode', photo, maxSide, rgbaPath]).toString().trim()
                              .split(' ').map(Number);
    const rgba = new Uint8Array(fs.readFileSync(rgbaPath));
    const count = Math.max(3, Math.round(30e6 / (width * height)));
    const composer = new core.Composer(width, height);
    const native = [];
    const web = [];
    for (let round = 0; round < ROUNDS; ++round) {
      native.push(...nativeRound(rgbaPath, width, height, count));
      web.push(...webRound(composer, rgba, count));
    }
    composer.delete();
    const ratio = median(web) / median(native);
    const met = ratio <= TARGET;
    allMet &&= met;
    const label = `${path.basename(photo)} ${width}x${height}`.padEnd(32);
    console.log(`${label} ${median(native).toFixed(2).padStart(9)}  ${median(web).toFixed(2).padStart(14)}  ` +
                `${ratio.toFixed(2).padStart(5)}  ${met ? 'met' : 'MISSED'} (<= ${TARGET})`);
  }
  console.log(allMet ? 'WebAssembly update within the target' : 'WebAssembly update over the target');
})();
