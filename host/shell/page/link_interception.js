// Links meant for a new window (target "_blank", or Ctrl/Shift held) open in the default browser
// instead of replacing the client; everything else behaves as in a browser.
(function () {
  'use strict';
  var nextId = -1;
  var schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', function (event) {
    var host = window.__BRAKMOOR_HOST__;
    if (!host || event.defaultPrevented || event.button !== 0) return;
    if (event.metaKey || event.altKey) return;
    var path = event.composedPath ? event.composedPath() : [];
    var anchor = null;
    for (var i = 0; i < path.length; i++) {
      if (path[i] instanceof HTMLAnchorElement) {
        anchor = path[i];
        break;
      }
    }
    if (!anchor || !anchor.href) return;
    if (anchor.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    var url;
    try {
      url = new URL(anchor.href, window.location.href);
    } catch (error) {
      return;
    }
    if (schemes.indexOf(url.protocol) < 0) return;
    event.preventDefault();
    host.post(JSON.stringify({ id: nextId--, cmd: 'plugin:opener|open_url', args: { url: url.href } }));
  });
})();
