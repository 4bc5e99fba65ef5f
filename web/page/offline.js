// Offline play: the service worker's registration (service-worker.js keeps
// this build's files), and the notice that a newer version is ready.
//
// A newer build's worker fetches its whole set beside this build's; once it
// holds it, this page, which has loaded all it needs, lets it take over. The
// page goes on with the files it started with and says that a newer version
// is ready: the next load is the newer build's.

// The worker's install fetches and stores the whole site again: not in the
// first seconds of play, when it would make a slow machine drop behind the
// game's pace and catch up in a burst.
const OFFLINE_AFTER_MS = 3000;

function keepOffline() {
  const workers = navigator.serviceWorker;
  if (!workers) return;  // an insecure origin, or a browser without them
  const ask = () => workers.controller && workers.controller.postMessage('newer?');
  workers.addEventListener('message', (event) => {
    document.getElementById('update').hidden = !(event.data && event.data.newer);
  });
  workers.addEventListener('controllerchange', ask);
  // A page served by the worker looks for a newer build at once: the
  // browser's own look, after a load, may come seconds later or not at all.
  workers.register('service-worker.js', { updateViaCache: 'none' }).then((registration) => {
    const takeOver = (worker) => {
      const now = () => worker.state === 'installed' && worker.postMessage('take over');
      if (worker && !now()) worker.addEventListener('statechange', now);
    };
    takeOver(registration.waiting || registration.installing);
    registration.addEventListener('updatefound', () => takeOver(registration.installing));
    ask();
    if (workers.controller) registration.update().catch(() => {});  // offline: the next load looks again
  }, (error) => console.log('Tolvane will not play offline: ' + error.message));
}

// Called once the game runs.
export function keepOfflineSoon() {
  setTimeout(keepOffline, OFFLINE_AFTER_MS);
}
