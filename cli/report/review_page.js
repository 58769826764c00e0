// The review page's script (trelvik-cli --sheet), compiled into the program
// and named in the page's Content-Security-Policy by its hash.
//
// Cards: filters set one attribute that the style sheet reads, orders move
// the cards that exist, keys move between the cards shown (j/k, arrows) and
// open the editor (Enter).
//
// The editor: the card's photo as its preview (a script beside the page
// hands over the JPEG's bytes, decoded here into pixels the page may read),
// the axis drawn over it, dragged to move it and turned by its handle, and
// both results drawn live by the drawing core compiled to WebAssembly (the
// code trelvik-cli itself runs). Coordinates: the preview is pw x ph pixels
// of a photo W x H; angles are the same in both, shifts are given and kept
// in photo pixels and drawn on the preview as shift * pw / W rounded to a
// whole pixel, halves away from zero. The axis of (angle a, shift s) is the
// line of points p with n . (p - c) = 1/2 - s, n = (cos a, -sin a), c the
// picture's centre; it runs along d = (sin a, cos a).
(function () {
  'use strict';
  var main = document.getElementById('cards');
  var cards = Array.prototype.slice.call(main.children);
  var showSelect = document.getElementById('show');
  var saveButton = document.getElementById('save');
  var current = null;
  var corrections = {};  // "file\u0000face" -> the correction made here

  function num(card, name) {
    var v = card.getAttribute('data-' + name);
    return v === null ? NaN : parseFloat(v);
  }
  function inputOrder(a, b) { return num(a, 'i') - num(b, 'i') || num(a, 'face') - num(b, 'face'); }
  function by(name, sign) {
    return function (a, b) {
      var x = num(a, name), y = num(b, name);
      if (isNaN(x) !== isNaN(y)) return isNaN(x) ? 1 : -1;
      return (isNaN(x) ? 0 : sign * (x - y)) || inputOrder(a, b);
    };
  }
  var orders = { input: inputOrder, best: by('score', 1), worst: by('score', -1), gain: by('gain', -1) };
  var filters = {
    all: function () { return true; },
    warned: function (c) { return c.classList.contains('warned'); },
    failed: function (c) { return c.classList.contains('failed'); },
    skipped: function (c) { return c.classList.contains('skipped'); },
    corrected: function (c) { return c.classList.contains('corrected') || c.classList.contains('edited'); }
  };
  function count(what) { return cards.filter(filters[what]).length; }

  var inputs = {};
  cards.forEach(function (c) { if (!c.classList.contains('failed')) inputs[c.getAttribute('data-i')] = 1; });
  document.getElementById('done').textContent = Object.keys(inputs).length + ' done, ' + cards.length + ' cards';
  var skipped = count('skipped');
  document.getElementById('skipped').textContent = skipped ? skipped + ' skipped (outputs existed)' : '';
  document.getElementById('failed').textContent = count('failed') + ' failed';
  document.getElementById('warned').textContent = count('warned') + ' with warnings';
  var shown = document.getElementById('shown');
  function show(what) {
    main.setAttribute('data-show', what);
    shown.textContent = count(what) + ' of ' + cards.length + ' shown';
  }
  function visible() {
    var keep = filters[showSelect.value];
    return Array.prototype.filter.call(main.children, keep);
  }
  function select(card) {
    if (current) current.classList.remove('current');
    current = card;
    if (!card) return;
    card.classList.add('current');
    card.focus({ preventScroll: true });
    card.scrollIntoView({ block: 'nearest' });
  }
  function move(step) {
    var list = visible();
    if (!list.length) return;
    var at = list.indexOf(current);
    select(list[at < 0 ? (step > 0 ? 0 : list.length - 1) : Math.max(0, Math.min(list.length - 1, at + step))]);
  }
  document.getElementById('order').addEventListener('change', function (e) {
    var fragment = document.createDocumentFragment();
    cards.slice().sort(orders[e.target.value]).forEach(function (c) { fragment.appendChild(c); });
    main.appendChild(fragment);
  });
  showSelect.addEventListener('change', function (e) { show(e.target.value); });
  main.addEventListener('click', function (e) {
    var card = e.target.closest('article');
    if (card && !e.target.closest('a, summary, details')) select(card);
  });
  main.addEventListener('dblclick', function (e) {
    var card = e.target.closest('article');
    if (card) editor.open(card);
  });
  document.addEventListener('keydown', function (e) {
    if (editor.isOpen) return editor.key(e);
    if (e.altKey || e.ctrlKey || e.metaKey || /^(SELECT|INPUT|BUTTON|SUMMARY)$/.test(e.target.tagName)) return;
    if (e.key === 'j' || e.key === 'ArrowDown' || e.key === 'ArrowRight') move(1);
    else if (e.key === 'k' || e.key === 'ArrowUp' || e.key === 'ArrowLeft') move(-1);
    else if (e.key === 'Enter' && current) editor.open(current);
    else return;
    e.preventDefault();
  });

  // Corrections made here, and "Save corrections": a download, the only
  // thing the page writes.
  function keyOf(card) { return card.getAttribute('data-file') + '\u0000' + card.getAttribute('data-face'); }
  function record(card, state, auto) {
    var k = keyOf(card);
    var changed = state.angle !== auto.angle || state.shift !== auto.shift || state.side !== auto.side ||
                  state.fill !== auto.fill;
    var note = card.querySelector('.edit-note');
    if (!changed) {
      delete corrections[k];
      card.classList.remove('edited');
      if (note) note.remove();
    } else {
      var c = { i: num(card, 'i'), file: card.getAttribute('data-file'), face: num(card, 'face'),
                angle: state.angle, shift: state.shift };
      if (state.side !== auto.side) c.side = state.side;
      if (state.fill !== auto.fill) c.fill = state.fill;
      corrections[k] = c;
      card.classList.add('edited');
      if (!note) {
        note = document.createElement('p');
        note.className = 'edit-note';
        card.querySelector('.values').after(note);
      }
      note.textContent = 'Corrected here: ' + words(state) + ' Save corrections, then run trelvik-cli --corrections.';
    }
    var n = Object.keys(corrections).length;
    saveButton.disabled = n === 0;
    saveButton.textContent = n ? 'Save corrections (' + n + ')' : 'Save corrections';
  }
  function saveCorrections() {
    var list = Object.keys(corrections).map(function (k) { return corrections[k]; });
    list.sort(function (a, b) { return a.i - b.i || a.face - b.face; });
    var out = { corrections: list.map(function (c) {
      var o = { file: c.file, face: c.face, angle: c.angle, shift: c.shift };
      if (c.side !== undefined) o.side = c.side;
      if (c.fill !== undefined) o.fill = c.fill;
      return o;
    }) };
    var url = URL.createObjectURL(new Blob([JSON.stringify(out, null, 1) + '\n'], { type: 'application/json' }));
    var a = document.createElement('a');
    a.href = url;
    a.download = 'corrections.json';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
  }
  saveButton.addEventListener('click', saveCorrections);

  function degrees(a) { return Math.abs(a).toFixed(1).replace(/\.0$/, '') + '\u00b0'; }
  function words(s) {
    return (s.angle === 0 ? 'not turned' : 'turned ' + degrees(s.angle) + (s.angle > 0 ? ' clockwise' : ' anticlockwise')) +
           (s.shift === 0 ? ', not moved' : ', moved ' + Math.abs(s.shift) + ' px to the ' + (s.shift > 0 ? 'right' : 'left')) +
           (s.side === 'both' ? '; both halves' : '; keeps the ' + s.side + ' half') + (s.fill ? ', BG Fill.' : '.');
  }

  var editor = TrelvikEditor(record, words);
  show(showSelect.value);
  // For tests and benchmarks that drive the page.
  window.trelvikPage = { editor: editor, corrections: corrections, save: saveCorrections, select: select };
})();
