// The host page's side of the game: the plugin functions the game calls (SyncFiles and the four
// portal ad functions, all without arguments and results), the link opener, the loading
// indicator, and the report of the page's own domain through page_call. Outside text is only
// ever passed around as data: nothing here builds script or markup from it.
'use strict';

(function () {
  var loading = document.getElementById('loading');
  var loadingFill = document.getElementById('loading-fill');
  var loadingText = document.getElementById('loading-text');
  var canvas = document.getElementById('canvas');

  function setProgress(fraction, text) {
    loadingFill.style.width = Math.round(Math.max(0, Math.min(1, fraction)) * 100) + '%';
    if (text !== undefined) loadingText.textContent = text;
  }

  // --- the player's notices (storage trouble): shown once each, closed with a button.
  var notice = document.getElementById('notice');
  var noticeText = document.getElementById('notice-text');
  var notices = {};
  function tellOnce(kind, text) {
    if (notices[kind] || !notice) return;
    notices[kind] = true;
    noticeText.textContent = text;
    notice.hidden = false;
  }
  if (notice) document.getElementById('notice-close').addEventListener('click', function () {
    notice.hidden = true;
    canvas.focus();
  });

  // --- persistent files: one flush in flight at most, one more when saves came in meanwhile.
  // Every flush stores a generation number beside the files. A tab stores only while IndexedDB
  // still holds the generation its files come from: once another tab of the same game has stored
  // newer progress, this tab's older progress never replaces it.
  var GENERATION_FILE = '.latchkey-generation';
  var storage = {
    loaded: false,      // the data folder was filled from IndexedDB
    ready: false,       // the fill has finished (either way)
    folder: '',
    inFlight: false,
    dirty: false,
    requested: 0,       // SyncFiles calls so far
    started: 0,         // FS.syncfs(false) runs started
    completed: 0,
    failed: 0,
    durable: 0,         // SyncFiles calls whose data a completed flush has stored
    refused: 0,         // calls dropped because the fill had failed
    generation: 0,      // the stored generation this tab's files come from
    superseded: 0,      // flushes not made because another tab stored newer progress
    lastError: ''
  };
  var finishFlush = null;  // ends the flush in flight (also when IndexedDB aborts it)
  // IDBFS stores only the files whose modified time differs from the stored one, and those times
  // come from Date.now(): a flush in the same clock step as the one before (two saves in a frame,
  // a browser that rounds its clock) would store nothing, its new generation included, and still
  // succeed. So every flush first gives all files a time above any IndexedDB holds for them.
  var lastStamp = 0;  // the highest modified time IndexedDB may hold for a file of the folder

  function eachFile(dir, visit) {
    Module.FS.readdir(dir).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var path = dir + '/' + name, stat = Module.FS.stat(path);
      if (Module.FS.isDir(stat.mode)) eachFile(path, visit);
      else if (Module.FS.isFile(stat.mode)) visit(path, stat);
    });
  }
  function stampFiles() {
    var stamp = lastStamp = Math.max(Date.now(), lastStamp + 1);
    try {
      eachFile(storage.folder, function (path) { Module.FS.utime(path, stamp, stamp); });
    } catch (e) { /* the files keep their own times */ }
  }

  function generationPath() { return storage.folder + '/' + GENERATION_FILE; }
  function readLocalGeneration() {
    try {
      return Number(Module.FS.readFile(generationPath(), { encoding: 'utf8' })) || 0;
    } catch (e) {
      return 0;
    }
  }
  // The generation IndexedDB holds now (0 when none); null when it cannot be read.
  function readStoredGeneration(done) {
    var req;
    try {
      req = indexedDB.open(storage.folder);
    } catch (e) {
      return done(null);
    }
    req.onerror = function () { done(null); };
    req.onsuccess = function () {
      var db = req.result;
      // A connection closing under us (site data being cleared) throws here, and so does a
      // stored value that is no bytes: the flush must still end and release the lock.
      try {
        if (!db.objectStoreNames.contains('FILE_DATA')) {
          db.close();
          return done(0);
        }
        var get = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get(generationPath());
      } catch (e) {
        db.close();
        return done(null);
      }
      get.onsuccess = function () {
        var entry = get.result, stored;
        db.close();
        try {
          stored = entry && entry.contents ? Number(new TextDecoder().decode(entry.contents)) || 0 : 0;
        } catch (e) {
          return done(null);
        }
        done(stored);
      };
      get.onerror = function () { db.close(); done(null); };
    };
  }
  // Fills and flushes of all tabs of this game one at a time, where the browser offers locks: a
  // fill that ran beside another tab's flush could read part of the old files and part of the new
  // ones, and then pass for the newer generation.
  function withLock(folder, work) {
    if (!navigator.locks) return work(function () {});
    navigator.locks.request('latchkey-storage:' + folder, function () {
      return new Promise(function (release) { work(release); });
    });
  }
  // IDBFS does not notice a transaction that the browser aborts (a full quota does that): end
  // the flush in flight with the abort's error, so the page learns of it and can try again.
  var realTransaction = window.IDBDatabase && IDBDatabase.prototype.transaction;
  if (realTransaction) {
    IDBDatabase.prototype.transaction = function (stores, mode) {
      var tx = realTransaction.apply(this, arguments);
      if (mode === 'readwrite' && finishFlush) {
        var finish = finishFlush;
        tx.addEventListener('abort', function () { finish(tx.error || new Error('the browser aborted the write')); });
      }
      return tx;
    };
  }

  function storeFailed(err) {
    storage.failed++;
    storage.lastError = (err && err.name) || String(err);
    console.warn('latchkey: progress could not be stored in the browser: ' + (err && err.message || err));
    var full = err && (err.name === 'QuotaExceededError' || /quota/i.test(String(err.message || err)));
    tellOnce('store', full
      ? 'The browser\'s storage for this site is full, so new progress is not being saved. ' +
        'Your last saved progress is kept; free some space and saving resumes.'
      : 'The browser could not store your progress just now. Your last saved progress is kept.');
  }

  function startFlush() {
    var covers = storage.requested;
    storage.inFlight = true;
    storage.dirty = false;
    storage.started++;
    withLock(storage.folder, function (release) {
      readStoredGeneration(function (stored) {
        if (stored !== null && stored !== storage.generation) {
          release();
          storage.inFlight = false;
          storage.superseded++;
          console.warn('latchkey: newer progress was stored from another tab; this tab no longer stores');
          // Also when the stored data was cleared or replaced meanwhile: storing over it could
          // just as well destroy newer progress.
          tellOnce('superseded', 'This game was saved from another tab or window (or the browser\'s stored ' +
            'data changed), so progress made here is not stored. Reload the page to continue from the stored save.');
          return;
        }
        var next = storage.generation + 1;
        try {
          Module.FS.writeFile(generationPath(), String(next));
        } catch (e) { /* stored without it; the next flush writes it */ }
        stampFiles();
        var ended = false;
        var complete = function (err) {
          release();
          storage.inFlight = false;
          if (err) {
            storeFailed(err);
            storage.dirty = true;  // the next save tries again with everything
          } else {
            storage.completed++;
            storage.durable = covers;
            storage.generation = next;
          }
          if (storage.dirty && !err) startFlush();
        };
        var finish = function (err) {
          if (ended) return;
          ended = true;
          finishFlush = null;
          if (!err) return complete(null);
          // IDBFS can report an error while the rest of its writes were stored, this tab's
          // generation among them: then that generation is this tab's own.
          readStoredGeneration(function (stored) {
            if (stored === next) storage.generation = next;
            complete(err);
          });
        };
        finishFlush = finish;
        Module.FS.syncfs(false, finish);
      });
    });
  }

  window.SyncFiles = function () {
    storage.requested++;
    // After a failed fill the folder holds only what this run wrote; storing it would replace
    // the player's real progress. The same once another tab has stored newer progress.
    if (!storage.loaded) {
      if (storage.refused++ === 0) console.warn('latchkey: saved data was not loaded, so progress is not stored');
      return;
    }
    if (storage.superseded > 0) {
      storage.superseded++;
      return;
    }
    if (storage.inFlight) {
      storage.dirty = true;
      return;
    }
    startFlush();
  };

  // --- simulated portal advertisements
  var AD_SECONDS = 5;
  var ads = { shown: [], open: false, secondsOverride: null };
  var adBox = document.getElementById('ad');
  var adNetwork = document.getElementById('ad-network');
  var adCount = document.getElementById('ad-count');
  var adClose = document.getElementById('ad-close');
  var adTimer = 0;

  function closeAd() {
    if (!ads.open) return;
    clearInterval(adTimer);
    ads.open = false;
    adBox.hidden = true;
    canvas.focus();
  }
  adClose.addEventListener('click', closeAd);

  function showAd(network) {
    ads.shown.push(network);
    if (ads.open) return;  // one at a time; a request during one is counted only
    ads.open = true;
    var left = ads.secondsOverride !== null ? ads.secondsOverride : AD_SECONDS;
    adNetwork.textContent = network + ' network';
    adBox.hidden = false;
    var tick = function () {
      adCount.textContent = left > 0 ? 'You can close this in ' + left + ' s' : '';
      adClose.disabled = left > 0;
      if (left <= 0) {
        clearInterval(adTimer);
        adClose.focus();
      }
      left--;
    };
    tick();
    if (!adClose.disabled) return;
    adTimer = setInterval(tick, 1000);
  }

  window.gd_ad_fun = function () { showAd('gd'); };
  window.a4g_ad_fun = function () { showAd('a4g'); };
  window.adinplay_ad_fun = function () { showAd('adinplay'); };
  window.cpm_ad_fun = function () { showAd('cpm'); };

  // --- links: only http and https, in a new tab that cannot reach back into this page.
  var opened = [];
  window.open_url = function (url) {
    var parsed;
    try {
      parsed = new URL(String(url));
    } catch (e) {
      console.warn('latchkey: not an address, not opened');
      return false;
    }
    if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') {
      console.warn('latchkey: only http and https addresses are opened');
      return false;
    }
    opened.push(parsed.href);
    window.open(parsed.href, '_blank', 'noopener,noreferrer');
    return true;
  };

  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // --- the engine's module
  var firstFrameMs = null;
  window.Module = {
    canvas: canvas,
    // The engine decodes its pictures and sounds itself: the browser need not decode every
    // packaged file before the program starts.
    noImageDecoding: true,
    noAudioDecoding: true,
    print: function (text) { console.log(text); },
    printErr: function (text) {
      if (/^\[error\]/.test(text)) console.error(text);
      else if (/^\[warning\]/.test(text)) console.warn(text);
      else console.log(text);
    },
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
      if (m && Number(m[2]) > 0) setProgress(Number(m[1]) / Number(m[2]), 'Loading… ' + Math.round(100 * m[1] / m[2]) + ' %');
    },
    // The engine fills its data folder from IndexedDB under the same lock as the flushes.
    withStorageLock: withLock,
    onStorageReady: function (ok, folder) {
      storage.ready = true;
      storage.loaded = ok;
      storage.folder = folder;
      if (ok) {
        storage.generation = readLocalGeneration();
        // The filled files carry the times IndexedDB holds for them.
        try {
          eachFile(folder, function (path, stat) { lastStamp = Math.max(lastStamp, stat.mtime.getTime()); });
        } catch (e) { /* the first flush stamps with the clock */ }
      } else {
        tellOnce('load', 'Your saved progress could not be read from the browser\'s storage, so progress ' +
          'made now is not saved. Reload the page to try again.');
      }
      setProgress(1, 'Starting…');
    },
    onFirstFrame: function () {
      firstFrameMs = performance.now();
      loading.classList.add('done');
      canvas.focus();
    },
    onFatal: function (text) {
      loading.classList.remove('done');
      loading.classList.add('failed');
      loadingText.textContent = text;
    },
    // After main: the program exists and keeps the domain until the game runs.
    postRun: [function () {
      Module.ccall('page_call', null, ['string'], [window.location.hostname]);
    }]
  };

  // --- probes for the browser tests (read state; they never sleep)
  function cstr(fn, args) {
    return Module.ccall(fn, 'string', args.map(function (a) { return typeof a === 'number' ? 'number' : 'string'; }), args);
  }
  window.latchkeyTest = {
    storage: storage,
    ads: ads,
    opened: opened,
    closeAd: closeAd,
    firstFrameMs: function () { return firstFrameMs; },
    frames: function () { return Module._lk_test_frame_count ? Module._lk_test_frame_count() : 0; },
    nodeActive: function (path) { return Module.ccall('lk_test_node_active', 'number', ['string'], [path]); },
    nodeText: function (path) { return cstr('lk_test_node_text', [path]); },
    focused: function () { return cstr('lk_test_focused', []); },
    clockTime: function () { return Module._lk_test_clock_time(); },
    pageDomain: function () { return cstr('lk_test_page_domain', []); },
    gameDomain: function () { return cstr('lk_test_game_domain', []); },
    // [x, y] in CSS pixels of a node's position, or null for no such node.
    nodeScreen: function (path) {
      var s = cstr('lk_test_node_screen', [path]);
      return s ? s.split(',').map(Number) : null;
    },
    pageCallDelivered: function () { return Module._lk_test_page_call_delivered() === 1; },
    pageCall: function (domain) { Module.ccall('page_call', null, ['string'], [domain]); },
    writeData: function (name, text) {
      return Module.ccall('lk_test_write_data', 'number', ['string', 'string'], [name, text]) === 1;
    },
    readData: function (name) { return cstr('lk_test_read_data', [name]); },
    // {picture, texture} of a node's sprite, or null.
    nodePicture: function (path) {
      var s = cstr('lk_test_node_picture', [path]);
      if (!s) return null;
      var bar = s.lastIndexOf('|');
      return { picture: s.slice(0, bar), texture: Number(s.slice(bar + 1)) };
    },
    showCompletion: function (listUrl) { return Module.ccall('lk_test_show_completion', 'number', ['string'], [listUrl]) === 1; },
    readAdController: function (url, portalUrl) {
      Module.ccall('lk_test_read_ad_controller', null, ['string', 'string'], [url, portalUrl]);
    },
    adJson: function () { return Module._lk_test_ad_json() === 1; },
    adGdWebsites: function () { return cstr('lk_test_ad_gd_websites', []); },
    // The save file as the game reads it: "none", "bad: ..." or "items 0,0,0,0,7 resume 1".
    saveSummary: function () { return cstr('lk_test_save_summary', []); },
    // Progress with the one item `item`, saved as the game saves.
    saveItem: function (item) { return Module.ccall('lk_test_save_item', 'number', ['number'], [item]) === 1; },
    notice: function () { return notice && !notice.hidden ? noticeText.textContent : ''; },
    callPageFunction: function (name) { Module.ccall('lk_test_page_function', null, ['string'], [name]); },
    openUrlFromGame: function (url) { return Module.ccall('lk_test_open_url', 'number', ['string'], [url]) === 1; },
    // Resolves with {status, code, length, body} when the game's HTTP service delivers.
    httpGet: function (url, maxBytes, timeoutSeconds, allowFile) {
      var n = Module.ccall('lk_test_http_get', 'number', ['string', 'number', 'number', 'number'],
                           [url, maxBytes, timeoutSeconds, allowFile ? 1 : 0]);
      return new Promise(function (resolve) {
        (function poll() {
          var s = cstr('lk_test_http_result', [n]);
          if (!s) return setTimeout(poll, 20);
          var nl = s.indexOf('\n'), head = s.slice(0, nl).split('|');
          resolve({ status: head[0], code: Number(head[1]), length: Number(head[2]), body: s.slice(nl + 1) });
        })();
      });
    },
    // Fetches a picture like a pop-up icon and resolves with {status, detail} once it decoded
    // ("ok", "WxH|TEXTURE") or was refused ("refused", reason) or not fetched ("unfetched").
    remotePicture: function (url) {
      var n = Module.ccall('lk_test_remote_picture', 'number', ['string'], [url]);
      return new Promise(function (resolve) {
        (function poll() {
          var s = n < 0 ? 'unstarted|' : cstr('lk_test_picture_result', [n]);
          if (!s) return setTimeout(poll, 20);
          var bar = s.indexOf('|');
          resolve({ status: s.slice(0, bar), detail: s.slice(bar + 1) });
        })();
      });
    },
    // Resolves with [r, g, b, a] of drawable pixel (x, y) of the next drawn frame.
    probe: function (x, y) {
      Module._lk_test_request_probe(x, y);
      return new Promise(function (resolve) {
        (function poll() {
          var v = Module._lk_test_probe_result();
          if (v < 0) return requestAnimationFrame(poll);
          resolve([Math.floor(v / 16777216) % 256, Math.floor(v / 65536) % 256, Math.floor(v / 256) % 256, v % 256]);
        })();
      });
    }
  };
})();
