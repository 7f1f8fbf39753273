// Web analytics for the public web client only. Inside the desktop window (host "localhost") and on
// any other host this script returns before touching anything, so no analytics request leaves the client.
(function () {
  'use strict';
  var settings = {
    publicWebHost: 'web.velmora.app',
    cookieDomain: '*.velmora.app',
    trackerUrl: 'https://analytics.velmora.app/',
    siteId: '1',
    recordingProjectId: 'velmora-web',
    recordingTagUrl: 'https://www.clarity.ms/tag/',
  };
  if (window.location.hostname !== settings.publicWebHost) return;

  // Self-hosted tracker: one page view, link tracking, do-not-track honoured.
  var queue = (window._paq = window._paq || []);
  queue.push(['setCookieDomain', settings.cookieDomain]);
  queue.push(['setDoNotTrack', true]);
  queue.push(['trackPageView']);
  queue.push(['enableLinkTracking']);
  queue.push(['setTrackerUrl', settings.trackerUrl + 'matomo.php']);
  queue.push(['setSiteId', settings.siteId]);
  appendScript(settings.trackerUrl + 'matomo.js');

  // Session-recording tag.
  window.clarity = window.clarity || function () {
    (window.clarity.q = window.clarity.q || []).push(arguments);
  };
  appendScript(settings.recordingTagUrl + settings.recordingProjectId);

  function appendScript(src) {
    var script = document.createElement('script');
    script.async = true;
    script.src = src;
    document.head.appendChild(script);
  }
})();
