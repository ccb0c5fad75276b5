// The browser's side of host/web/WebHost.cpp.
mergeInto(LibraryManager.library, {
  web_host_record_call: function(line) {
    var text = UTF8ToString(line);
    (Module['hostCalls'] = Module['hostCalls'] || []).push(JSON.parse(text));
    console.log(text);
  },

  web_host_open_tab: function(url) {
    window.open(UTF8ToString(url), '_blank', 'noopener');
  },

  // The page's own address, without the options of this visit, goes with every share.
  $webHostShare__deps: ['$FS'],
  $webHostShare: {
    address: function() { return location.origin + location.pathname; },
    picture: function(path) {
      if (!path || typeof File !== 'function') return null;
      try {
        return new File([FS.readFile(path)], path.replace(/.*\//, ''), { type: 'image/png' });
      } catch (e) {
        return null;
      }
    },
    canShareFiles: function() {
      if (typeof navigator.canShare !== 'function' || typeof File !== 'function') return false;
      try {
        return navigator.canShare({ files: [new File([new Uint8Array(1)], 'x.png', { type: 'image/png' })] });
      } catch (e) {
        return false;
      }
    },
  },

  // True when the share sheet took it: with the picture where one is given and the browser can
  // share files; a picture it cannot share leaves the share to the share page.
  web_host_share_sheet__deps: ['$webHostShare'],
  web_host_share_sheet: function(text, imagePath) {
    if (typeof navigator.share !== 'function') return 0;
    var data = { text: UTF8ToString(text), url: webHostShare.address() };
    var path = UTF8ToString(imagePath);
    if (path) {
      var picture = webHostShare.picture(path);
      if (!picture || !webHostShare.canShareFiles()) return 0;
      data.files = [picture];
    }
    navigator.share(data).catch(function(e) {
      // The player closing the sheet is no fault.
      if (e.name !== 'AbortError') console.warn('share sheet: ' + e);
    });
    return 1;
  },

  web_host_can_share_files__deps: ['$webHostShare'],
  web_host_can_share_files: function() {
    return webHostShare.canShareFiles() ? 1 : 0;
  },

  // A request to the leaderboard service; its answer waits in Module.rankingAnswers for
  // web_host_fetch_next. No answer in 20 s, or none at all, is status 0.
  web_host_fetch: function(id, url, method, body, bearer) {
    var u = UTF8ToString(url), m = UTF8ToString(method), b = UTF8ToString(body), s = UTF8ToString(bearer);
    var headers = {};
    if (b) headers['Content-Type'] = 'application/json';
    if (s) headers['Authorization'] = 'Bearer ' + s;
    var done = function(status, text) {
      (Module['rankingAnswers'] = Module['rankingAnswers'] || []).push(id + '\n' + status + '\n' + text);
    };
    var control = typeof AbortController === 'function' ? new AbortController() : null;
    var timer = setTimeout(function() { if (control) control.abort(); }, 20000);
    fetch(u, { method: m, headers: headers, body: m === 'POST' ? b : undefined, signal: control ? control.signal : undefined })
      .then(function(r) { return r.text().then(function(t) { clearTimeout(timer); done(r.status, t); }); })
      .catch(function() { clearTimeout(timer); done(0, ''); });
  },

  // The oldest answer as "id\nstatus\nbody" (the caller frees it), or 0.
  $webHostString: function(text) {
    var size = lengthBytesUTF8(text) + 1, at = _malloc(size);
    stringToUTF8(text, at, size);
    return at;
  },
  web_host_fetch_next__deps: ['$webHostString'],
  web_host_fetch_next: function() {
    var answers = Module['rankingAnswers'];
    if (!answers || !answers.length) return 0;
    return webHostString(answers.shift());
  },

  web_host_page_origin__deps: ['$webHostString'],
  web_host_page_origin: function() {
    return webHostString(location.origin);
  },

  web_host_is_online: function() {
    return navigator.onLine ? 1 : 0;
  },

  web_host_indicator: function(shown) {
    if (Module.indicator) Module.indicator(!!shown);
  },
});
