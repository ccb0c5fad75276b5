// The browser's side of engine/platform/web: persistent storage of the data folder, the page
// hooks (audio let go on a gesture, back navigation as the back key) and the first-frame news.
// Answers reach C++ through its exported engine_web_* functions.
mergeInto(LibraryManager.library, {
  // The data folder's files live in one IndexedDB object store, one record per file. Emscripten's
  // own IDBFS would do, but in this version its error paths never call back when the storage is
  // full or refuses, and a store that never answers would hold the start back or lose saves
  // unnoticed. Every outcome reaches C++ as a message, "" for success.
  $engineStorage__deps: ['$FS'],
  $engineStorage: {
    dir: '', db: null, busy: false, again: false,
    // What the store holds, by file name, as last loaded or saved.
    saved: {},
    same: function(a, b) {
      if (!a || a.length !== b.length) return false;
      for (var i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
      return true;
    },
    answer: function(fn, error) {
      var text = error ? String(error.name || error) + (error.message ? ': ' + error.message : '') : '';
      var size = lengthBytesUTF8(text) + 1, at = _malloc(size);
      stringToUTF8(text, at, size);
      fn(at);
      _free(at);
    },
    // Calls `done` once: with the transaction's outcome, or a failure when it has not ended in time.
    watch: function(tx, done) {
      var over = false;
      var timer = setTimeout(function() { end(new Error('no answer from IndexedDB')); }, 5000);
      function end(error) {
        if (over) return;
        over = true;
        clearTimeout(timer);
        done(error);
      }
      tx.oncomplete = function() { end(null); };
      tx.onabort = function() { end(tx.error || new Error('transaction aborted')); };
      return end;
    },
    open: function(done) {
      var request;
      try {
        request = indexedDB.open(engineStorage.dir, 1);
      } catch (e) {
        return done(e);
      }
      var over = false;
      function end(error) {
        if (over) return;
        over = true;
        clearTimeout(timer);
        done(error);
      }
      var timer = setTimeout(function() { end(new Error('no answer from IndexedDB')); }, 5000);
      request.onupgradeneeded = function() { request.result.createObjectStore('files'); };
      request.onsuccess = function() { engineStorage.db = request.result; end(null); };
      request.onerror = function(e) { e.preventDefault(); end(request.error); };
    },
    // Files the store keeps: the folder's own, but not screen captures, which are made to be
    // shared at once and would cost a write of their size with every save.
    kept: function(name) {
      return name[0] !== '.' && !/\.png$/i.test(name) && !/\.tmp$/.test(name) &&
             FS.isFile(FS.stat(engineStorage.dir + '/' + name).mode);
    },
  },

  engine_web_storage_load__deps: ['$engineStorage', '$FS'],
  engine_web_storage_load: function(folder) {
    var s = Module['engineStorage'] = engineStorage; // tests wait until it is not busy
    s.dir = UTF8ToString(folder).replace(/\/+$/, '');
    var loaded = function(e) { s.answer(_engine_web_storage_loaded, e); };
    s.open(function(error) {
      if (error) return loaded(error);
      var end = null;
      try {
        var tx = s.db.transaction('files', 'readonly');
        end = s.watch(tx, loaded);
        var files = tx.objectStore('files');
        var keys = files.getAllKeys(), values = files.getAll();
        values.onsuccess = function() {
          // Each record on its own: one the folder cannot take is left in the store untouched
          // (no save writes or deletes it) and named in one line; the rest load.
          var refused = [];
          for (var i = 0; i < keys.result.length; ++i) {
            var name = keys.result[i];
            try {
              var value = values.result[i];
              if (!(value instanceof Uint8Array || value instanceof ArrayBuffer)) throw new Error('not a file');
              var bytes = new Uint8Array(value);
              FS.writeFile(s.dir + '/' + name, bytes);
              s.saved[name] = bytes;
            } catch (e) {
              refused.push(String(name) + ' (' + (e.message || e.name || e) + ')');
            }
          }
          if (refused.length)
            console.warn('Browser storage: ' + refused.length + ' stored file' + (refused.length > 1 ? 's' : '') +
                         ' could not be loaded and stay stored as they are: ' + refused.join(', '));
        };
      } catch (e) {
        if (end) end(e); else loaded(e);
      }
    });
  },

  // The folder's files that differ from what the store holds, in one transaction: all of them
  // are kept, or none. A file the game removed is removed from the store; records the game never
  // loaded are not touched. Saves asked for while one is under way are folded into one more
  // after it.
  engine_web_storage_save__deps: ['$engineStorage', '$FS'],
  engine_web_storage_save: function() {
    var s = engineStorage;
    var saved = function(e) { s.answer(_engine_web_storage_saved, e); };
    if (!s.db) return saved(new Error('no storage was opened'));
    if (s.busy) {
      s.again = true;
      return;
    }
    s.busy = true;
    var changed = {}, removed = [];
    var finished = function(e) {
      if (!e) {
        for (var name in changed) s.saved[name] = changed[name];
        removed.forEach(function(name) { delete s.saved[name]; });
      }
      saved(e);
      s.busy = false;
      if (s.again) {
        s.again = false;
        _engine_web_storage_save();
      }
    };
    var tx = null, end = null;
    try {
      var present = {};
      FS.readdir(s.dir).filter(s.kept).forEach(function(name) {
        present[name] = true;
        var bytes = FS.readFile(s.dir + '/' + name);
        if (!s.same(s.saved[name], bytes)) changed[name] = bytes;
      });
      for (var name in s.saved) if (!present[name]) removed.push(name);
      if (!Object.keys(changed).length && !removed.length) return finished(null);
      tx = s.db.transaction('files', 'readwrite');
      end = s.watch(tx, finished);
      var files = tx.objectStore('files');
      for (var name in changed) files.put(changed[name], name);
      removed.forEach(function(name) { files.delete(name); });
    } catch (e) {
      // Abort, so that no part of the save is committed.
      try { if (tx) tx.abort(); } catch (ignored) {}
      if (end) end(e); else finished(e);
    }
  },

  // The history entry pushed here is what a back gesture pops, so the page is never left by it.
  // SDL's audio calls the first two deps from its inline JavaScript, which cannot name them.
  engine_web_install_page_hooks__deps: ['$autoResumeAudioContext', '$dynCall'],
  engine_web_install_page_hooks: function() {
    function unlockAudio() {
      var audio = Module['SDL2'] && Module['SDL2'].audioContext;
      if (audio && audio.state === 'suspended') audio.resume();
    }
    // Only these events let a page start sound (a touch's start does not); listening passively
    // in the capture phase leaves each event to the game as it came.
    ['touchend', 'pointerup', 'mousedown', 'keydown', 'click'].forEach(function(type) {
      document.addEventListener(type, unlockAudio, { capture: true, passive: true });
    });
    history.pushState({ engineBack: true }, '');
    window.addEventListener('popstate', function() {
      history.pushState({ engineBack: true }, '');
      _engine_web_back();
    });
  },

  engine_web_start_failed: function(reason) {
    if (Module['startFailed']) Module['startFailed'](UTF8ToString(reason));
  },

  engine_web_first_frame_drawn: function() {
    if (Module['firstFrameDrawn']) Module['firstFrameDrawn']();
  },
});
