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

  // --- persistent files: one flush in flight at most, one more when saves came in meanwhile.
  var storage = {
    loaded: false,      // the data folder was filled from IndexedDB
    ready: false,       // the fill has finished (either way)
    inFlight: false,
    dirty: false,
    requested: 0,       // SyncFiles calls so far
    started: 0,         // FS.syncfs(false) runs started
    completed: 0,
    failed: 0,
    durable: 0,         // SyncFiles calls whose data a completed flush has stored
    refused: 0          // calls dropped because the fill had failed
  };

  function startFlush() {
    var covers = storage.requested;
    storage.inFlight = true;
    storage.dirty = false;
    storage.started++;
    Module.FS.syncfs(false, function (err) {
      storage.inFlight = false;
      if (err) {
        storage.failed++;
        console.warn('latchkey: progress could not be stored in the browser: ' + err);
        storage.dirty = true;  // the next save tries again with everything
      } else {
        storage.completed++;
        storage.durable = covers;
      }
      if (storage.dirty && !err) startFlush();
    });
  }

  window.SyncFiles = function () {
    storage.requested++;
    // After a failed fill the folder holds only what this run wrote; storing it would replace
    // the player's real progress.
    if (!storage.loaded) {
      if (storage.refused++ === 0) console.warn('latchkey: saved data was not loaded, so progress is not stored');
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
    onStorageReady: function (ok) {
      storage.ready = true;
      storage.loaded = ok;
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
