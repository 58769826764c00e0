// One checksum of what the WebAssembly core draws for a fixed photo and two
// axes, computed alike in a browser page and in Node.js, so that the two
// runs can be compared (web_core_in_browser_test.sh).
'use strict';
function drawnChecksum(core) {
  const [width, height] = [37, 23];
  const composer = new core.Composer(width, height);
  let hash = 0x811c9dc5;  // FNV-1a over every byte of every picture
  for (const [angle, shift, fill] of [[30, 3, true], [-0.1, -5, false]]) {
    const photo = composer.photo();
    for (let i = 0; i < width * height; ++i) {
      const [x, y] = [i % width, Math.floor(i / width)];
      photo.set((x + 2 * y) % 9 === 0 ? [255, 255, 255, 255] : [x * 6, y * 10, (x * y) % 256, 255], i * 4);
    }
    composer.render(angle, shift, fill);
    for (const picture of [composer.modified(), composer.left(), composer.right()]) {
      for (const value of picture) hash = Math.imul(hash ^ value, 0x01000193) >>> 0;
    }
  }
  composer.delete();
  return hash.toString(16);
}
if (typeof module !== 'undefined') module.exports = drawnChecksum;
