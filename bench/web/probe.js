// Timing put into every page before its scripts run, and into the page's worker where the demo
// runs there (through the page's hook window.waterWorkerMade, after the harness's frame
// control): the first WebGL clear and the next animation frame (the first frame shown), and
// each animation frame's callback with a finish() after it, so that the GPU process's work for
// the frame is inside the time. Times are the page's performance.now(); window.__bench.thread
// says where the demo ran.
(() => {
  // The timing of one scope, the page's window or its worker's, told to report(message).
  const scope = (global, Canvas, report) => {
    const real = global.requestAnimationFrame.bind(global);
    const state = {timing: false, contexts: []};
    const now = () => performance.timeOrigin + performance.now();
    const getContext = Canvas.prototype.getContext;
    Canvas.prototype.getContext = function (...args) {
      const context = getContext.apply(this, args);
      if (context && !state.contexts.includes(context)) state.contexts.push(context);
      return context;
    };
    let cleared = false;
    const clear = WebGLRenderingContext.prototype.clear;
    WebGLRenderingContext.prototype.clear = function (mask) {
      if (!cleared) {
        cleared = true;
        report({firstClear: now()});
        real(() => report({firstShown: now()}));
      }
      return clear.call(this, mask);
    };
    global.requestAnimationFrame = (cb) => real((t) => {
      const start = performance.now();
      cb(t);
      if (!state.timing) return;
      state.contexts[state.contexts.length - 1].finish();
      report({time: performance.now() - start});
    });
    return state;
  };
  const bench = {times: [], firstClear: null, firstShown: null, thread: 'page'};
  window.__bench = bench;
  const report = (m) => {
    if (m.time !== undefined) bench.times.push(m.time);
    else if (m.firstClear) bench.firstClear = m.firstClear - performance.timeOrigin;
    else if (m.firstShown) bench.firstShown = m.firstShown - performance.timeOrigin;
  };
  const here = scope(window, HTMLCanvasElement, report);
  let worker = null;
  Object.defineProperty(bench, 'timing', {
    get: () => here.timing,
    set: (on) => {
      here.timing = on;
      if (worker) worker.postMessage({timing: on});
    },
  });
  const made = window.waterWorkerMade;
  window.waterWorkerMade = (w) => {
    if (made) made(w);
    const channel = new MessageChannel();
    worker = channel.port1;
    worker.onmessage = (event) => report(event.data);
    bench.thread = 'worker';
    w.postMessage({hook: `
      const state = (${scope.toString()})(self, OffscreenCanvas, (m) => port.postMessage(m));
      port.onmessage = (event) => { state.timing = event.data.timing; };`, port: channel.port2},
      [channel.port2]);
  };
})();
