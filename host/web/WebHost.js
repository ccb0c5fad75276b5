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

  web_host_is_online: function() {
    return navigator.onLine ? 1 : 0;
  },
});
