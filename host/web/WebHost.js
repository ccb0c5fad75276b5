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

  web_host_is_online: function() {
    return navigator.onLine ? 1 : 0;
  },
});
