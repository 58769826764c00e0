// The WebAssembly core against the native core: for every case of one table
// (angles, shifts, fill, odd and even widths, a single pixel, a tall
// picture), the Composer's modified picture and both results equal the
// native twin's byte for byte; the first wrong pixel is printed with the
// case.
//
//   node web_core_table_test.js trelvik_core.js trelvik_core_render_native WORK_DIR
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const [corePath, nativeTwin, workDir] = process.argv.slice(2).map((p) => path.resolve(p));
const TrelvikCore = require(corePath);

const ANGLES = [0, 0.1, -0.1, 30, 90, -135, 180, 12.3];
const FILLS = [false, true];
const PICTURES = [
  { name: 'even', width: 64, height: 48 },
  { name: 'odd', width: 65, height: 47 },
  { name: 'single pixel', width: 1, height: 1 },
  { name: 'two pixels', width: 2, height: 1 },
  { name: 'tall', width: 9, height: 200 },
];
// Unshifted, a little either way, and past the picture's edge.
const shiftsFor = (picture) => [0, 5, -13, picture.width + 3];

// Pixels that encode their own coordinates, with a scatter of exact white
// ones, which the fill treats as background.
function photoOf({ width, height }) {
  const rgba = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const white = (x * 3 + y) % 11 === 0;
      rgba.set(white ? [255, 255, 255, 255] : [(x * 4) % 256, (y * 5) % 256, (x + y) % 200, 255], (y * width + x) * 4);
    }
  }
  return rgba;
}

function firstDifference(expected, actual, width) {
  for (let i = 0; i < expected.length; i += 4) {
    if (expected.subarray(i, i + 4).some((value, k) => value !== actual[i + k])) {
      const pixel = i / 4;
      return `first wrong pixel (${pixel % width}, ${Math.floor(pixel / width)}): native ` +
             `[${[...expected.subarray(i, i + 4)]}], WebAssembly [${[...actual.subarray(i, i + 4)]}]`;
    }
  }
  return null;
}

(async () => {
  const core = await TrelvikCore();
  fs.mkdirSync(workDir, { recursive: true });
  const file = (name) => path.join(workDir, name);
  let cases = 0;
  let failures = 0;
  for (const picture of PICTURES) {
    const photo = photoOf(picture);
    fs.writeFileSync(file('photo.rgba'), photo);
    const composer = new core.Composer(picture.width, picture.height);
    for (const angle of ANGLES) {
      for (const shift of shiftsFor(picture)) {
        for (const fill of FILLS) {
          composer.photo().set(photo);
          composer.render(angle, shift, fill);
          execFileSync(nativeTwin, [file('photo.rgba'), String(picture.width), String(picture.height), String(angle),
                                    String(shift), fill ? '1' : '0', file('left.rgba'), file('right.rgba'),
                                    file('modified.rgba')]);
          ++cases;
          for (const [name, view] of [['modified', composer.modified()], ['left', composer.left()],
                                      ['right', composer.right()]]) {
            const native = new Uint8Array(fs.readFileSync(file(`${name}.rgba`)));
            const difference = native.length !== view.length
              ? `native ${native.length} bytes, WebAssembly ${view.length}`
              : firstDifference(native, view, picture.width);
            if (difference) {
              ++failures;
              console.log(`FAIL ${picture.name} ${picture.width}x${picture.height}, angle ${angle}, shift ${shift}, ` +
                          `fill ${fill}: ${name}: ${difference}`);
            }
          }
        }
      }
    }
    composer.delete();
  }
  console.log(`${cases} cases, ${failures} pictures differ`);
  if (failures > 0 || cases === 0) process.exitCode = 1;
})().catch((error) => {
  console.log(`FAIL ${error.stack}`);
  process.exitCode = 1;
});
