// What the game asks of the page: the player's storage, the sleep that input
// ends, and the files a player drops on the page or picks.
mergeInto(LibraryManager.library, {
  $PelmoraPage__deps: ['$JSEvents'],
  $PelmoraPage__postset: 'PelmoraPage.init();',
  $PelmoraPage: {
    // The player's folder: pairs, best scores and settings, kept in the
    // browser's storage for the page.
    home: '/home/web_user',
    pairsFolder: '/home/web_user/.local/share/pelmora',
    // A dropped file is held whole in memory: one a pair cannot use all of
    // (its blocks are loaded within a budget of 32 MiB) is refused.
    maxDroppedBytes: 64 * 1024 * 1024,
    storeFailed: false,
    wake: null,
    wakeChannel: null,

    init: function() {
      Module['preRun'] = [].concat(Module['preRun'] || []);
      Module['preRun'].push(PelmoraPage.mountStore);
      Module['pelmoraAddPair'] = PelmoraPage.addPair;
      // Input ends the game's sleep, after the browser has handed it to the
      // page's own handlers (a message runs as a task of its own).
      PelmoraPage.wakeChannel = new MessageChannel();
      PelmoraPage.wakeChannel.port1.onmessage = function() {
        if (PelmoraPage.wake) PelmoraPage.wake();
      };
      var poke = function() {
        if (PelmoraPage.wake) PelmoraPage.wakeChannel.port2.postMessage(0);
      };
      ['keydown', 'keyup', 'keypress', 'mousedown', 'mouseup', 'mousemove', 'wheel',
       'touchstart', 'touchend', 'touchmove', 'touchcancel', 'focus', 'blur', 'resize',
       'compositionstart', 'compositionupdate', 'compositionend', 'input',
       'fullscreenchange', 'visibilitychange']
          .forEach(function(type) { window.addEventListener(type, poke, true); });
      // A refused fullscreen is told as a change to none: the canvas that
      // was made ready for it is put back, and SDL and the game follow.
      document.addEventListener('fullscreenerror', function() {
        document.dispatchEvent(new Event('fullscreenchange'));
      });
      // Heard before SDL's own handler, which comes with the window.
      document.addEventListener('fullscreenchange', function() {
        if (Module['calledRun']) _pelmora_fullscreen_changed(document.fullscreenElement ? 1 : 0);
        // Going into or out of the browser's fullscreen resizes the canvas,
        // which clears it: once the browser has done so, the game draws again.
        requestAnimationFrame(function() {
          if (Module['calledRun']) _pelmora_redraw(Module['canvas'].width, Module['canvas'].height);
          poke();
        });
      });
    },

    // The browser grants its fullscreen only while the player's last
    // gesture counts, and SDL puts a request made outside the handler of an
    // input off to the next input's: the game handles a key after its
    // handler, so a key tapped quickly would switch only at the next key or
    // click. While the gesture still counts (a few seconds), what SDL put
    // off is asked for as the game next waits.
    askPutOff: function() {
      if (!JSEvents.deferredCalls.length || !navigator.userActivation ||
          !navigator.userActivation.isActive) {
        return;
      }
      JSEvents.deferredCalls.splice(0).forEach(function(call) {
        call.targetFunction.apply(null, call.argsList);
      });
    },

    mountStore: function() {
      FS.mkdirTree(PelmoraPage.home);
      FS.mount(IDBFS, {}, PelmoraPage.home);
      addRunDependency('pelmora-store');
      FS.syncfs(true, function(err) {
        // A refused store (a private window, storage turned off) leaves an
        // empty home: the game starts and warns when it cannot keep scores.
        if (err) {
          PelmoraPage.storeFailed = true;
          PelmoraPage.report('store', String(err));
        }
        FS.mkdirTree(PelmoraPage.pairsFolder);
        removeRunDependency('pelmora-store');
      });
    },

    report: function(what, detail) {
      if (Module['onPelmoraEvent']) Module['onPelmoraEvent'](what, detail);
    },

    // Writes the store out; calls back with true when the browser kept it.
    persist: function(done) {
      if (PelmoraPage.storeFailed) {
        done(false);
        return;
      }
      FS.syncfs(false, function(err) {
        if (err) PelmoraPage.report('store', String(err));
        done(!err);
      });
    },

    // A file the player dropped or picked: checked as the game's folder
    // would take it, written into the player's pairs folder and kept.
    // Calls back with null, or why it was refused.
    addPair: function(name, bytes, done) {
      var base = String(name).split(/[\\/]/).pop();
      if (!/\.pmd$/i.test(base) || base.length > 255 || base === '.pmd') {
        done('PMD ファイルではありません: ' + base);
        return;
      }
      if (bytes.length > PelmoraPage.maxDroppedBytes) {
        done('大きすぎます (' + Math.round(bytes.length / 1048576) + ' MB): ' + base);
        return;
      }
      var path = PelmoraPage.pairsFolder + '/' + base;
      try {
        // Written beside and renamed over, so a failure leaves the old pair.
        var temp = PelmoraPage.pairsFolder + '/.' + base + '.part';
        FS.writeFile(temp, bytes);
        FS.rename(temp, path);
      } catch (e) {
        done('書き込めません: ' + base);
        return;
      }
      PelmoraPage.persist(function(kept) {
        done(kept ? null : 'ブラウザに保存できません: ' + base);
      });
    },
  },

  // Sleeps up to `ms` milliseconds; a key, a click, a touch or any other
  // input ends the sleep at once.
  // SDL's audio and event code call these without naming them as needs.
  pelmora_sleep__deps: ['$PelmoraPage', '$autoResumeAudioContext', '$dynCall'],
  pelmora_sleep: function(ms) {
    // What the input just handled asked of the browser, first.
    PelmoraPage.askPutOff();
    Asyncify.handleSleep(function(wakeUp) {
      var timer = 0;
      var finish = function() {
        if (!PelmoraPage.wake) return;
        PelmoraPage.wake = null;
        clearTimeout(timer);
        wakeUp();
      };
      PelmoraPage.wake = finish;
      timer = setTimeout(finish, ms);
    });
  },

  // The browser's input method works in an element of its own, laid over
  // the caret while the game takes text: what it composes and what it gives
  // go to the game as SDL's text events. Plain typed keys reach the game
  // through SDL's own key handlers, so the element takes none of them.
  pelmora_input_method__deps: ['$PelmoraPage', 'malloc', 'free'],
  pelmora_input_method: function(on, x, y, width, height) {
    var box = PelmoraPage.imeBox;
    if (!box) {
      box = PelmoraPage.imeBox = document.createElement('input');
      box.type = 'text';
      box.setAttribute('autocomplete', 'off');
      box.setAttribute('aria-label', '名前');
      box.style.cssText = 'position:absolute;opacity:0;border:0;padding:0;margin:0;' +
                          'background:transparent;color:transparent;outline:none;z-index:1';
      document.body.appendChild(box);
      var type = function(text, editing) {
        var bytes = lengthBytesUTF8(text) + 1;
        var at = _malloc(bytes);
        stringToUTF8(text, at, bytes);
        _pelmora_type(at, editing);
        _free(at);
        if (PelmoraPage.wake) PelmoraPage.wakeChannel.port2.postMessage(0);
      };
      var composing = false;
      box.addEventListener('keypress', function(e) { e.preventDefault(); });
      box.addEventListener('compositionstart', function() { composing = true; });
      box.addEventListener('compositionupdate', function(e) { type(e.data || '', 1); });
      box.addEventListener('compositionend', function(e) {
        composing = false;
        type('', 1);
        if (e.data) type(e.data, 0);
        box.value = '';
      });
      box.addEventListener('input', function() {
        if (composing || !box.value) return;
        type(box.value, 0);
        box.value = '';
      });
    }
    if (!on) {
      box.blur();
      box.style.display = 'none';
      return;
    }
    var canvas = Module['canvas'];
    var r = canvas.getBoundingClientRect();
    var f = r.width / canvas.width;
    box.style.display = 'block';
    box.style.left = (window.scrollX + r.left + x * f) + 'px';
    box.style.top = (window.scrollY + r.top + y * f) + 'px';
    box.style.width = Math.max(1, width * f) + 'px';
    box.style.height = Math.max(1, height * f) + 'px';
    box.style.fontSize = Math.max(1, height * f) + 'px';
    if (document.activeElement !== box) box.focus({preventScroll: true});
  },

  // Writes the player's storage out and waits for the browser's answer:
  // 0 when it kept everything.
  pelmora_persist__deps: ['$PelmoraPage'],
  pelmora_persist: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      PelmoraPage.persist(function(kept) { wakeUp(kept ? 0 : 1); });
    });
  },
});
