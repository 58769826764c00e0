// The review page's sorting and filtering (trelvik-cli --sheet), compiled
// into the program. Sorting moves the rows that exist; filtering only sets
// one attribute that the style sheet reads, so both stay quick with
// thousands of rows.
(function () {
  var table = document.getElementById('sheet');
  var body = document.getElementById('rows');
  var rows = Array.prototype.slice.call(body.children);
  function key(row, name) { var v = row.getAttribute('data-' + name); return v === null ? NaN : parseFloat(v); }
  function by(name, sign) {
    return function (a, b) {
      var x = key(a, name), y = key(b, name);
      if (isNaN(x) !== isNaN(y)) return isNaN(x) ? 1 : -1;
      var d = isNaN(x) ? 0 : sign * (x - y);
      return d || key(a, 'i') - key(b, 'i');
    };
  }
  var orders = { input: function (a, b) { return key(a, 'i') - key(b, 'i'); },
                 best: by('score', 1), worst: by('score', -1), gain: by('gain', -1) };
  var counts = { all: rows.length, failed: 0, warned: 0, either: 0, skipped: 0 };
  rows.forEach(function (r) {
    var f = r.classList.contains('failed'), w = r.classList.contains('warned');
    if (f) counts.failed++;
    if (w) counts.warned++;
    if (f || w) counts.either++;
    if (r.classList.contains('skipped')) counts.skipped++;
  });
  // Skipped inputs (a run with --resume) were done by an earlier run.
  document.getElementById('done').textContent = (rows.length - counts.failed) + ' done';
  document.getElementById('skipped').textContent = counts.skipped ? '(' + counts.skipped + ' skipped: outputs existed)' : '';
  document.getElementById('failed').textContent = counts.failed + ' failed';
  document.getElementById('warned').textContent = counts.warned + ' with warnings';
  var shown = document.getElementById('shown');
  function show(what) {
    table.setAttribute('data-show', what);
    shown.textContent = counts[what] + ' of ' + rows.length + ' shown';
  }
  document.getElementById('order').addEventListener('change', function (e) {
    var sorted = rows.slice().sort(orders[e.target.value]);
    var fragment = document.createDocumentFragment();
    sorted.forEach(function (r) { fragment.appendChild(r); });
    body.appendChild(fragment);
  });
  document.getElementById('show').addEventListener('change', function (e) { show(e.target.value); });
  show(document.getElementById('show').value);
})();
