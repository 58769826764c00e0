// trelvik_core.js: the drawing core that trelvik-cli runs, compiled to
// WebAssembly for the review page's editor (image/web, target
// trelvik_core_web). One script with the module inlined, so that it loads
// from file:// and fetches nothing; it runs in a browser and in Node.js.
// A page's Content-Security-Policy must allow 'wasm-unsafe-eval' in
// script-src, since the module is compiled from bytes the script holds;
// the module uses WebAssembly's 128-bit vectors (Chromium 91, Firefox 89,
// Safari 16.4, Node.js 16.4 and later).
//
//   const core = await TrelvikCore();              // the module, ready
//   const c = new core.Composer(width, height);    // one photo's pictures
//   c.photo().set(rgba);                           // copy the photo in
//   c.render(angleDegrees, shift, fill);           // draw them all
//   ctx.putImageData(new ImageData(c.left(), width, height), 0, 0);
//   c.delete();                                    // free its memory
//
// new core.Composer(width, height)
//   Integers, width * height at most core.Composer.MAX_PIXELS; else a
//   RangeError. The photo starts white.
// c.photo()
//   A Uint8ClampedArray of width * height * 4 bytes (RGBA, rows from the
//   top) over the module's memory, to copy the photo's pixels into. Its
//   pixels stay until the next copy; render makes them opaque (A = 255).
// c.render(angleDegrees, shift, fill)
//   Draws the modified picture (the photo turned by angleDegrees clockwise
//   about its centre, a JavaScript number narrowed to single precision as
//   trelvik-cli narrows an axis's angle, then moved `shift` pixels to the
//   right: an integer) and the two results (its left half mirrored, its
//   right half mirrored; `fill`, a boolean, paints their white background),
//   byte for byte as trelvik-cli draws them from the same pixels.
// c.modified(), c.left(), c.right()
//   Uint8ClampedArray views (RGBA, A = 255, width * height * 4 bytes) of
//   the pictures of the last render. A view is valid until the module's
//   memory grows (a new Composer may grow it): fetch the views again after
//   each render rather than keeping them.
// c.delete()
//   Frees the pictures; the Composer cannot be used afterwards (an Error).
// c.width, c.height
//   The size given.
Module['Composer'] = class Composer {
  constructor(width, height) {
    if (!Number.isInteger(width) || !Number.isInteger(height) || width < 1 || height < 1 ||
        width * height > Composer.MAX_PIXELS) {
      throw new RangeError(`Composer: ${width} x ${height} is not a picture size allowed here ` +
                           `(1 to ${Composer.MAX_PIXELS} pixels)`);
    }
    this.width = width;
    this.height = height;
    this.handle = _trelvik_composer_new(width, height);
    if (!this.handle) throw new RangeError(`Composer: no memory for ${width} x ${height} pixels`);
  }

  // The core's limit (image::web::Composer::kMaxPixels).
  static get MAX_PIXELS() { return _trelvik_composer_max_pixels(); }

  photo() { return this.view(_trelvik_composer_photo(this.live())); }

  render(angleDegrees, shift, fill) {
    if (typeof angleDegrees !== 'number' || !Number.isFinite(angleDegrees)) {
      throw new TypeError(`Composer.render: the angle must be a finite number, not ${angleDegrees}`);
    }
    if (!Number.isInteger(shift) || shift < -2147483648 || shift > 2147483647) {
      throw new TypeError(`Composer.render: the shift must be a 32-bit integer, not ${shift}`);
    }
    if (typeof fill !== 'boolean') throw new TypeError(`Composer.render: fill must be true or false, not ${fill}`);
    _trelvik_composer_render(this.live(), angleDegrees, shift, fill ? 1 : 0);
  }

  modified() { return this.view(_trelvik_composer_modified(this.live())); }
  left() { return this.view(_trelvik_composer_left(this.live())); }
  right() { return this.view(_trelvik_composer_right(this.live())); }

  delete() {
    if (this.handle) _trelvik_composer_delete(this.handle);
    this.handle = 0;
  }

  live() {
    if (!this.handle) throw new Error('Composer: used after delete()');
    return this.handle;
  }

  // HEAPU8 is replaced when the memory grows, so the buffer is read now.
  view(pointer) { return new Uint8ClampedArray(HEAPU8.buffer, pointer, this.width * this.height * 4); }
};
