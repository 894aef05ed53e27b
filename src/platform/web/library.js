// What the game asks of the page: the player's storage, the sleep that input
// ends, and the files a player drops on the page or picks.
mergeInto(LibraryManager.library, {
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

  // Writes the player's storage out and waits for the browser's answer:
  // 0 when it kept everything.
  pelmora_persist__deps: ['$PelmoraPage'],
  pelmora_persist: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      PelmoraPage.persist(function(kept) { wakeUp(kept ? 0 : 1); });
    });
  },
});
