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

  // True when the share sheet took the text.
  web_host_share_sheet: function(text) {
    if (typeof navigator.share !== 'function') return 0;
    navigator.share({ text: UTF8ToString(text) }).catch(function(e) {
      // The player closing the sheet is no fault.
      if (e.name !== 'AbortError') console.warn('share sheet: ' + e);
    });
    return 1;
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
});
