// The review page's editor (see review_page.js for its coordinates): one
// card's photo as its preview with the axis over it, the two results drawn
// by the WebAssembly drawing core as the axis moves, the half to keep, BG
// Fill, Reset to the automatic axis.
//
// The preview and the core are scripts in the pictures' folder, loaded on
// demand: trelvikPreview(id, W, H, base64 JPEG) hands over a preview's
// bytes, TrelvikCore() makes the core.
function TrelvikEditor(onChange, words) {
  'use strict';
  var root = document.getElementById('editor');
  root.innerHTML =
    '<div class=ed-top><h2 id=ed-title></h2><span class=ed-help>Drag the line to move it, the round handle to ' +
    'turn it &middot; &larr;/&rarr; 1 px (Shift: 10) &middot; &uarr;/&darr; 0.1&deg; (Shift: 1&deg;) &middot; ' +
    'R: reset &middot; Esc: back to the cards</span></div>' +
    '<div class=ed-body><div class=ed-photo><canvas id=ed-photo></canvas><canvas id=ed-axis></canvas></div>' +
    '<figure class=ed-result><canvas id=ed-left></canvas><figcaption>left result</figcaption></figure>' +
    '<figure class=ed-result><canvas id=ed-right></canvas><figcaption>right result</figcaption></figure></div>' +
    '<div class=ed-controls><label>Angle <input id=ed-angle type=number step=0.1 min=-180 max=180>&deg;</label>' +
    '<label>Shift <input id=ed-shift type=number step=1> px</label>' +
    '<label>Keep <select id=ed-side><option value=both>both halves</option><option value=left>left half</option>' +
    '<option value=right>right half</option></select></label>' +
    '<label><input id=ed-fill type=checkbox> BG Fill</label>' +
    '<button id=ed-reset type=button>Reset</button><button id=ed-done type=button>Done</button>' +
    '<span id=ed-words></span><span id=ed-status></span></div>';
  function $(id) { return document.getElementById(id); }
  var photoCanvas = $('ed-photo'), axisCanvas = $('ed-axis'), leftCanvas = $('ed-left'), rightCanvas = $('ed-right');
  var status = $('ed-status');

  var previews = {}, waiting = {}, decoded = [];
  window.trelvikPreview = function (id, W, H, base64) {
    previews[id] = { W: W, H: H, base64: base64 };
    (waiting[id] || []).forEach(function (done) { done(); });
    delete waiting[id];
  };
  function loadScript(src) {
    return new Promise(function (resolve, reject) {
      var s = document.createElement('script');
      s.src = src;
      s.onload = resolve;
      s.onerror = function () { reject(new Error('cannot load ' + src)); };
      document.head.appendChild(s);
    });
  }
  // The preview's pixels, as the page draws from them; the last few kept.
  function loadPreview(src) {
    var id = src.replace(/^.*\//, '').replace(/\.preview\.js$/, '');
    for (var i = 0; i < decoded.length; i++) if (decoded[i].id === id) return Promise.resolve(decoded[i]);
    var loaded = previews[id] ? Promise.resolve() : loadScript(src);
    return loaded.then(function () {
      var p = previews[id];
      var text = atob(p.base64), bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
      return createImageBitmap(new Blob([bytes], { type: 'image/jpeg' }), { colorSpaceConversion: 'none' })
        .then(function (bitmap) {
          var c = document.createElement('canvas');
          c.width = bitmap.width;
          c.height = bitmap.height;
          var g = c.getContext('2d', { willReadFrequently: true });
          g.drawImage(bitmap, 0, 0);
          var d = { id: id, W: p.W, H: p.H, w: c.width, h: c.height, bitmap: bitmap,
                    rgba: g.getImageData(0, 0, c.width, c.height).data };
          decoded.unshift(d);
          if (decoded.length > 4) decoded.pop();
          return d;
        });
    });
  }
  var corePromise = null;
  function loadCore(folder) {
    if (!corePromise) {
      corePromise = loadScript(folder + 'trelvik_core.js').then(function () { return TrelvikCore(); });
      corePromise.catch(function () { corePromise = null; });
    }
    return corePromise;
  }

  var ed = { isOpen: false, card: null, preview: null, composer: null, composerOf: null, state: null, auto: null,
             timings: [] };

  function autoOf(card) {
    var a = parseFloat(card.getAttribute('data-angle')), s = parseInt(card.getAttribute('data-shift'), 10);
    return { angle: isNaN(a) ? 0 : a, shift: isNaN(s) ? 0 : s, side: card.getAttribute('data-side') || 'both',
             fill: false };
  }
  ed.open = function (card) {
    var src = card.getAttribute('data-preview');
    if (!src) return;
    ed.card = card;
    ed.auto = autoOf(card);
    ed.state = ed.state && ed.state.card === card ? ed.state : Object.assign({ card: card }, card.trelvikState || ed.auto);
    ed.isOpen = true;
    forgetFit();
    root.hidden = false;
    document.body.classList.add('editing');
    var name = card.querySelector('h2').textContent;
    $('ed-title').textContent = name;
    status.textContent = 'loading the preview\u2026';
    ed.ready = loadPreview(src).then(function (p) {
      if (ed.card !== card) return;
      ed.preview = p;
      photoCanvas.width = axisCanvas.width = p.w;
      photoCanvas.height = axisCanvas.height = p.h;
      photoCanvas.getContext('2d').drawImage(p.bitmap, 0, 0);
      showValues();
      redraw();
      status.textContent = 'loading the drawing core\u2026';
      return loadCore(src.slice(0, src.lastIndexOf('/') + 1)).then(function (core) {
        if (ed.card !== card) return;
        if (ed.composerOf !== p) {
          if (ed.composer) ed.composer.delete();
          ed.composer = new core.Composer(p.w, p.h);
          ed.composer.photo().set(p.rgba);
          ed.composerOf = p;
        }
        status.textContent = '';
        redraw();
      });
    }).catch(function (e) { status.textContent = String(e.message || e); });
    return ed.ready;
  };
  ed.close = function () {
    if (!ed.isOpen) return;
    ed.isOpen = false;
    root.hidden = true;
    document.body.classList.remove('editing');
    var card = ed.card;
    ed.card = null;
    if (card) {
      card.focus({ preventScroll: true });
      card.scrollIntoView({ block: 'nearest' });
    }
  };

  // The shift on the preview: photo pixels scaled, halves away from zero.
  function previewShift(shift) {
    var s = shift * ed.preview.w / ed.preview.W;
    return s < 0 ? -Math.round(-s) : Math.round(s);
  }
  function set(angle, shift, now) {
    var p = ed.preview, half = p ? Math.floor(p.W / 2) : Infinity;
    angle = Math.round(angle * 10) / 10;
    while (angle > 180) angle -= 360;
    while (angle <= -180) angle += 360;
    ed.state.angle = angle === 0 ? 0 : angle;  // no -0
    ed.state.shift = Math.max(-half, Math.min(half, Math.round(shift))) || 0;
    changed(now);
  }
  // Drawn once per frame however many keys come in it, with the latest
  // values; a drag draws at once (the browser hands pointer moves over once
  // a frame, just before it paints).
  var pending = false;
  function changed(now) {
    ed.card.trelvikState = { angle: ed.state.angle, shift: ed.state.shift, side: ed.state.side, fill: ed.state.fill };
    onChange(ed.card, ed.card.trelvikState, ed.auto);
    if (now) {
      showValues();
      redraw();
      return;
    }
    if (pending) return;
    pending = true;
    requestAnimationFrame(function () {
      pending = false;
      showValues();
      redraw();
    });
  }
  ed.drawn = function () { return new Promise(function (r) { requestAnimationFrame(function () { r(); }); }); };
  function showValues() {
    var s = ed.state;
    if (document.activeElement !== $('ed-angle')) $('ed-angle').value = s.angle;
    if (document.activeElement !== $('ed-shift')) $('ed-shift').value = s.shift;
    $('ed-side').value = s.side;
    $('ed-fill').checked = s.fill;
    $('ed-words').textContent = words(s);
    leftCanvas.parentNode.classList.toggle('unused', s.side === 'right');
    rightCanvas.parentNode.classList.toggle('unused', s.side === 'left');
  }

  // The axis over the preview, and its handle: on the axis above its point
  // nearest the centre, by a third of the picture's height.
  function geometry() {
    var p = ed.preview, a = ed.state.angle * Math.PI / 180;
    var n = { x: Math.cos(a), y: -Math.sin(a) }, d = { x: Math.sin(a), y: Math.cos(a) };
    var s = ed.state.shift * p.w / p.W, k = 0.5 - s;
    var at = { x: p.w / 2 + k * n.x, y: p.h / 2 + k * n.y };
    var reach = p.h / 3;
    return { n: n, d: d, at: at, handle: { x: at.x - reach * d.x, y: at.y - reach * d.y } };
  }
  function drawAxis() {
    var p = ed.preview, g = axisCanvas.getContext('2d'), a = geometry();
    var scale = 1 / Math.max(1e-6, currentFit().scale), far = p.w + p.h;
    g.clearRect(0, 0, p.w, p.h);
    g.lineWidth = 2 * scale;
    g.strokeStyle = '#ff285a';
    g.beginPath();
    g.moveTo(a.at.x - far * a.d.x, a.at.y - far * a.d.y);
    g.lineTo(a.at.x + far * a.d.x, a.at.y + far * a.d.y);
    g.stroke();
    g.fillStyle = '#fff';
    g.beginPath();
    g.arc(a.handle.x, a.handle.y, 9 * scale, 0, 2 * Math.PI);
    g.fill();
    g.stroke();
  }
  function paint(canvas, view, w, h) {
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    var pixels = new Uint8ClampedArray(view.buffer, view.byteOffset, w * h * 4);
    canvas.getContext('2d').putImageData(new ImageData(pixels, w, h), 0, 0);
  }
  // A result's size: as the core tells it, or its pixels over the preview's height.
  function size(view, name) {
    var c = ed.composer, w = c[name + 'Width'], h = c[name + 'Height'];
    if (typeof w === 'function') return { w: w.call(c), h: h.call(c) };
    return { w: view.length / 4 / ed.preview.h, h: ed.preview.h };
  }
  function redraw() {
    if (!ed.preview || !ed.isOpen) return;
    drawAxis();
    if (!ed.composer || ed.composerOf !== ed.preview) return;
    ed.composer.render(ed.state.angle, previewShift(ed.state.shift), ed.state.fill);
    var left = ed.composer.left(), l = size(left, 'left');
    paint(leftCanvas, left, l.w, l.h);
    var right = ed.composer.right(), r = size(right, 'right');
    paint(rightCanvas, right, r.w, r.h);
  }
  ed.redraw = redraw;
  ed.previewShift = function (shift) { return previewShift(shift); };

  // Dragging: the line follows the pointer; the handle turns it about its
  // point nearest the centre, which stays on it.
  var drag = null;
  // Where the preview stands in its canvas's box (fitted, centred), in CSS
  // pixels. Measured when a drag starts and kept until the window or the
  // preview changes: measuring after the values are written, as every
  // pointer move writes them, would lay the page out again each time.
  var fit = null;
  function fitted() {
    var box = axisCanvas.getBoundingClientRect(), p = ed.preview;
    var scale = Math.min(box.width / p.w, box.height / p.h);
    fit = { left: box.left + (box.width - p.w * scale) / 2, top: box.top + (box.height - p.h * scale) / 2,
            scale: scale, of: p };
    return fit;
  }
  function currentFit() { return fit && fit.of === ed.preview ? fit : fitted(); }
  function forgetFit() { fit = null; }
  window.addEventListener('resize', forgetFit);
  window.addEventListener('scroll', forgetFit, { passive: true, capture: true });
  ed.fitted = fitted;
  function at(e) {
    var f = currentFit();
    return { x: (e.clientX - f.left) / f.scale, y: (e.clientY - f.top) / f.scale };
  }
  axisCanvas.addEventListener('pointerdown', function (e) {
    if (!ed.preview) return;
    fitted();
    var p = at(e), a = geometry(), scale = 1 / fit.scale;
    var near = Math.hypot(p.x - a.handle.x, p.y - a.handle.y) <= 14 * scale;
    drag = { turn: near, from: p, shift: ed.state.shift, pivot: a.at };
    axisCanvas.setPointerCapture(e.pointerId);
    e.preventDefault();
  });
  axisCanvas.addEventListener('pointermove', function (e) {
    if (!drag) return;
    var p = at(e), pv = ed.preview;
    if (drag.turn) {
      var vx = p.x - drag.pivot.x, vy = p.y - drag.pivot.y;
      if (Math.hypot(vx, vy) < 4) return;
      var angle = Math.round(Math.atan2(-vx, -vy) * 1800 / Math.PI) / 10;
      var a = angle * Math.PI / 180;
      var offset = Math.cos(a) * (drag.pivot.x - pv.w / 2) - Math.sin(a) * (drag.pivot.y - pv.h / 2);
      set(angle, (0.5 - offset) * pv.W / pv.w, true);
    } else {
      var g = geometry();
      set(ed.state.angle, drag.shift - (g.n.x * (p.x - drag.from.x) + g.n.y * (p.y - drag.from.y)) * pv.W / pv.w, true);
    }
    // From the event to both results drawn, at the frame that paints them.
    var start = e.timeStamp;
    requestAnimationFrame(function () {
      ed.timings.push(performance.now() - start);
      if (ed.timings.length > 2000) ed.timings.shift();
    });
  });
  function endDrag() { drag = null; }
  axisCanvas.addEventListener('pointerup', endDrag);
  axisCanvas.addEventListener('pointercancel', endDrag);

  function reset() {
    ed.state.angle = ed.auto.angle;
    ed.state.shift = ed.auto.shift;
    ed.state.side = ed.auto.side;
    ed.state.fill = ed.auto.fill;
    changed();
  }
  $('ed-angle').addEventListener('input', function (e) {
    var v = parseFloat(e.target.value);
    if (!isNaN(v)) set(v, ed.state.shift);
  });
  $('ed-shift').addEventListener('input', function (e) {
    var v = parseFloat(e.target.value);
    if (!isNaN(v)) set(ed.state.angle, v);
  });
  $('ed-side').addEventListener('change', function (e) { ed.state.side = e.target.value; changed(); });
  $('ed-fill').addEventListener('change', function (e) { ed.state.fill = e.target.checked; changed(); });
  $('ed-reset').addEventListener('click', reset);
  $('ed-done').addEventListener('click', ed.close);

  // Keys: the arrows move the line on screen (right: the line to the right,
  // which lowers the shift) and turn it.
  ed.key = function (e) {
    var typing = e.target.tagName === 'INPUT' && e.target.type === 'number';
    var step = e.shiftKey ? 10 : 1;
    if (e.key === 'Escape') ed.close();
    else if (typing && e.key !== 'Enter') return;
    else if (e.key === 'Enter') ed.close();
    else if (e.key === 'ArrowLeft') set(ed.state.angle, ed.state.shift + step);
    else if (e.key === 'ArrowRight') set(ed.state.angle, ed.state.shift - step);
    else if (e.key === 'ArrowUp') set(ed.state.angle + 0.1 * step, ed.state.shift);
    else if (e.key === 'ArrowDown') set(ed.state.angle - 0.1 * step, ed.state.shift);
    else if (e.key === 'r' || e.key === 'R') reset();
    else return;
    e.preventDefault();
  };
  return ed;
}
