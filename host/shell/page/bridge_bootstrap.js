// Injected before any page script: the page-side end of the host transport. Messages posted
// before the channel is up are queued, so early invocations are not lost.
(function () {
  'use strict';
  if (window.__BRAKMOOR_HOST__ || typeof qt === 'undefined' || !qt.webChannelTransport) return;
  var queue = [];
  var listeners = [];
  var bridge = null;
  var host = {
    post: function (text) {
      if (bridge) bridge.post(String(text));
      else queue.push(String(text));
    },
    subscribe: function (listener) {
      listeners.push(listener);
    },
  };
  Object.defineProperty(window, '__BRAKMOOR_HOST__', { value: Object.freeze(host) });
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.host;
    bridge.message.connect(function (text) {
      listeners.forEach(function (listener) {
        try {
          listener(text);
        } catch (error) {
          console.error(error);
        }
      });
    });
    queue.splice(0).forEach(function (text) {
      bridge.post(text);
    });
  });
})();
