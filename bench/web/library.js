// What the tempo benchmark's page gives the program: its address's
// parameters, and a hand that presses keys as the page's own key events.
mergeInto(LibraryManager.library, {
  // A whole number from the page's address, or `fallback`.
  pelmora_bench_parameter: function(name, fallback) {
    var n = parseInt(new URLSearchParams(location.search).get(UTF8ToString(name)), 10);
    return isNaN(n) ? fallback : n;
  },

  // The key of a lower-case letter goes to the page from a task of its own,
  // so it lands while the loop sleeps and takes the page's way in: its
  // handlers, SDL's, and the wake that input gives the loop's sleep.
  pelmora_bench_press: function(letter) {
    var key = String.fromCharCode(letter);
    setTimeout(function() {
      Module['pelmoraBenchSentAt'] = performance.now();
      ['keydown', 'keypress', 'keyup'].forEach(function(type) {
        var press = type === 'keypress';
        window.dispatchEvent(new KeyboardEvent(type, {
          key: key, code: 'Key' + key.toUpperCase(), keyCode: press ? letter : letter - 32,
          charCode: press ? letter : 0, which: letter, bubbles: true, cancelable: true}));
      });
    }, 0);
  },

  // When the latest press was dispatched (ms on the page's clock), once;
  // -1 when none was since.
  pelmora_bench_take_sent_at: function() {
    var at = Module['pelmoraBenchSentAt'];
    Module['pelmoraBenchSentAt'] = -1;
    return at === undefined ? -1 : at;
  },
});
