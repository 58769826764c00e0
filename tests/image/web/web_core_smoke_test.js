// The WebAssembly core's script interface in Node.js: the module loads, a
// Composer's views have the picture's size and opaque pixels, a render
// draws, views fetched again after the memory grew still read the pictures,
// and wrong arguments are refused with a clear error.
//
//   node web_core_smoke_test.js path/to/trelvik_core.js
'use strict';
const assert = require('node:assert/strict');
const TrelvikCore = require(require('node:path').resolve(process.argv[2]));

// Pixels that encode their own coordinates, so a moved pixel shows where it
// came from.
function fillCoordinates(rgba, width) {
  for (let i = 0; i < rgba.length / 4; ++i) {
    rgba.set([(i % width) * 7 % 256, Math.floor(i / width) * 11 % 256, 40, 9], i * 4);
  }
}

function check(name, body) {
  try {
    body();
    console.log(`ok   ${name}`);
  } catch (error) {
    console.log(`FAIL ${name}\n${error.stack}`);
    process.exitCode = 1;
  }
}

(async () => {
  const core = await TrelvikCore();
  const [width, height] = [33, 20];
  const c = new core.Composer(width, height);

  check('the views hold the picture in RGBA', () => {
    for (const view of [c.photo(), c.modified(), c.left(), c.right()]) {
      assert.ok(view instanceof Uint8ClampedArray);
      assert.equal(view.length, width * height * 4);
    }
    assert.deepEqual([c.width, c.height], [width, height]);
  });

  check('a render draws opaque pictures from the photo', () => {
    fillCoordinates(c.photo(), width);
    c.render(0, 0, false);
    for (const picture of [c.modified(), c.left(), c.right()]) {
      assert.ok(picture.every((value, i) => i % 4 !== 3 || value === 255));
    }
    // Straight and unshifted, the middle row comes through unchanged.
    const row = 10 * width * 4;
    const photo = c.photo();
    assert.deepEqual([...c.modified().subarray(row + 4, row + 8)], [7, 110, 40, 255]);
    assert.equal(photo[row + 7], 255, 'the photo is made opaque');
    assert.notDeepEqual([...c.left()], [...c.right()]);
  });

  check('a turn and a fill change the results', () => {
    const before = [...c.left()];
    c.render(30, 3, true);
    assert.notDeepEqual([...c.left()], before);
  });

  check('views fetched after the memory grew read the same pictures', () => {
    const left = [...c.left()];
    const big = new core.Composer(2000, 1500);
    big.photo().fill(200);
    big.render(-5.5, 0, false);
    assert.deepEqual([...c.left()], left);
    big.delete();
  });

  check('wrong arguments are refused', () => {
    assert.throws(() => new core.Composer(0, 5), RangeError);
    assert.throws(() => new core.Composer(2.5, 5), RangeError);
    assert.throws(() => new core.Composer(core.Composer.MAX_PIXELS + 1, 1), RangeError);
    assert.throws(() => c.render(Number.NaN, 0, false), TypeError);
    assert.throws(() => c.render('3', 0, false), TypeError);
    assert.throws(() => c.render(3, 0.5, false), TypeError);
    assert.throws(() => c.render(3, 2 ** 31, false), TypeError);
    assert.throws(() => c.render(3, 0, 1), TypeError);
  });

  check('a deleted Composer is not used', () => {
    const gone = new core.Composer(4, 4);
    gone.delete();
    gone.delete();
    assert.throws(() => gone.left(), /after delete/);
    assert.throws(() => gone.render(0, 0, false), /after delete/);
  });
  c.delete();
})();
