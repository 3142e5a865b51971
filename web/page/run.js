// One run of the demo and the page's bridge to it: the program's module in a worker of the
// page's on the canvas's OffscreenCanvas where the browser gives WebGL there (Chromium,
// Firefox), else on the page's own thread on the canvas itself (WebKit, whose worker's canvas
// has no WebGL, or a browser without OffscreenCanvas). Either way the page's thread keeps what
// is the page's: the canvas's keys (those GLUT takes, as the module lists them), the pointer,
// the canvas's layout (its CSS size and device pixels, whenever they change) and full screen;
// the module tells what befalls the run (module.js, a classic script of the page's, as the
// worker's importScripts takes it: waterModule and waterReceive), the same from either.
import {layoutOf} from './layout.js';

// Whether a worker's canvas has WebGL here, as the first worker found (null: not yet known).
let workerWebGL = null;
// The worker made ahead of the next run, on the canvas it is to draw on: {canvas, worker}.
let madeAhead = null;

// Whether the demo may run in a worker on this canvas: the browser has workers and
// OffscreenCanvas, and no worker has said its canvas has no WebGL. (A page that has no WebGL
// itself says so from its own thread.)
function workerMayRun(canvas) {
  return workerWebGL !== false && typeof Worker === 'function' &&
         typeof canvas.transferControlToOffscreen === 'function' &&
         typeof WebGLRenderingContext === 'function';
}

// A worker made for the coming run on this canvas, as early as the page can: it loads the
// module's script and makes the canvas's WebGL context while the page compiles the module and
// fetches the texture, and so the first frame comes no later than on the page's own thread.
export function workerAhead(canvas) {
  if (!workerMayRun(canvas) || madeAhead) return;
  const worker = new Worker('worker.js');
  // A harness's hook (the page's tests): the worker, before its first message.
  if (typeof window.waterWorkerMade === 'function') window.waterWorkerMade(worker);
  const offscreen = canvas.transferControlToOffscreen();
  worker.postMessage({canvas: offscreen}, [offscreen]);
  const ahead = {canvas, worker};
  // Until its run: a canvas without WebGL there means the page's thread from now on.
  worker.onmessage = (event) => {
    if (!event.data.noContext) return;
    workerWebGL = false;
    worker.terminate();
    if (madeAhead === ahead) madeAhead = null;
  };
  madeAhead = ahead;
}

// Whether the worker made ahead draws on this canvas (the next run's, then, not a new one).
export function aheadOn(canvas) {
  return !!madeAhead && madeAhead.canvas === canvas;
}

// Starts the program on the file (name, bytes) on the canvas, its module compiled (a
// promise); onThread keeps it on the page's thread. handle(message) gets what module.js tells,
// and {noContext} when the worker's canvas has no WebGL (the run is over: the page runs it
// again on its own thread, on a new canvas). The run: {thread, key(name): whether GLUT takes
// it, stop(): the loop ends, the frame stays, free(): all of it goes}.
export function launch(canvas, name, bytes, compiled, onThread, handle) {
  let ahead = madeAhead;  // the worker made ahead for this canvas, if any
  madeAhead = null;
  if (ahead && ahead.canvas !== canvas) {
    ahead.worker.terminate();
    ahead = null;
  }
  if (!ahead && !onThread) {
    workerAhead(canvas);
    ahead = madeAhead;
    madeAhead = null;
  }
  const inWorker = !!ahead;
  const listeners = [];
  const listen = (target, type, handler) => {
    target.addEventListener(type, handler);
    listeners.push([target, type, handler]);
  };
  let keys = null;  // the DOM names of the keys GLUT takes, once the window is made
  let observer = null;
  let stopped = false;
  let send;  // a message to the module
  let free;

  const tell = (m) => {
    if (stopped && !m.restored) return;
    if (m.windowMade) keys = new Set(m.windowMade);
    if (m.noContext) workerWebGL = false;
    if (m.fullScreen) {
      if (document.fullscreenElement === canvas) document.exitFullscreen();
      else if (canvas.requestFullscreen) canvas.requestFullscreen().catch(() => send({fullScreenRefused: true}));
      else send({fullScreenRefused: true});
      return;
    }
    handle(m);
  };
  const layout = layoutOf(canvas, null);
  canvas.dataset.thread = inWorker ? 'worker' : 'page';
  let module = null;
  if (inWorker) {
    const worker = ahead.worker;
    worker.onmessage = (event) => {
      if (event.data.windowMade) workerWebGL = true;
      tell(event.data);
    };
    worker.onerror = (event) => tell({failed: `the worker failed: ${event.message}`});
    worker.postMessage({start: {name, bytes, layout}});
    compiled.then((wasm) => worker.postMessage({wasm}),
                  (e) => worker.postMessage({wasm: null, error: String(e)}));
    send = (m) => worker.postMessage(m);
    free = () => worker.terminate();
  } else {
    module = waterModule({canvas, name, bytes, layout, wasm: compiled}, tell);
    send = (m) => waterReceive(module, m);
    free = () => waterReceive(module, {free: true});
    createWater(module).catch((e) => tell({failed: `the program did not start: ${e}`}));
  }

  canvas.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    if (run.key(event.key)) event.preventDefault();
  });
  canvas.addEventListener('mousemove', (event) => {
    // As fractions of the canvas: the module has them in its window's pixels.
    const rect = canvas.getBoundingClientRect();
    send({pointer: [event.offsetX / Math.max(1, rect.width), event.offsetY / Math.max(1, rect.height)]});
  });
  // Any new size of the canvas (the page's layout, a turned phone, full screen and back, a new
  // pixel ratio) is a window's resize.
  const changed = (entry) => {
    const now = layoutOf(canvas, entry);
    if (now) send({layout: now});
  };
  if (typeof ResizeObserver === 'function') {
    observer = new ResizeObserver((entries) => changed(entries[entries.length - 1]));
    try {
      observer.observe(canvas, {box: 'device-pixel-content-box'});
    } catch (e) {
      observer.observe(canvas);
    }
  } else {
    listen(window, 'resize', () => changed(null));
    listen(document, 'fullscreenchange', () => changed(null));
  }
  // A new pixel ratio (the page zoomed, the window moved to another screen) at the same CSS
  // size, which the observer may not see.
  (function watchRatio() {
    if (!window.matchMedia) return;
    const query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    const handler = () => {
      query.removeEventListener('change', handler);
      changed(null);
      if (!stopped) watchRatio();
    };
    listen(query, 'change', handler);
  })();

  const run = {
    thread: inWorker ? 'worker' : 'page',
    // A key by its DOM name, as the canvas's keys and the page's key buttons send it: true if
    // GLUT takes it.
    key(name) {
      if (stopped) return false;
      if (module) return module.waterKey ? module.waterKey(name) : false;
      if (!keys || !keys.has(name)) return false;
      send({key: name});
      return true;
    },
    // The loop ends; the last frame stays shown (and a context's loss or return is still told).
    stop() {
      if (stopped) return;
      stopped = true;
      send({stop: true});
      if (observer) observer.disconnect();
      listeners.forEach(([target, type, handler]) => target.removeEventListener(type, handler));
      if (document.fullscreenElement === canvas) document.exitFullscreen();
    },
    free() {
      run.stop();
      free();
    },
  };
  return run;
}
