// Timing put into every page before its scripts run: the first WebGL clear and the next
// animation frame (the first frame shown), and each animation frame's callback with a
// finish() after it, so that the GPU process's work for the frame is inside the time.
(() => {
  const real = window.requestAnimationFrame.bind(window);
  const bench = {contexts: [], times: [], timing: false, firstClear: null, firstShown: null};
  window.__bench = bench;
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (...args) {
    const context = getContext.apply(this, args);
    if (context && !bench.contexts.includes(context)) bench.contexts.push(context);
    return context;
  };
  const clear = WebGLRenderingContext.prototype.clear;
  WebGLRenderingContext.prototype.clear = function (mask) {
    if (bench.firstClear === null) {
      bench.firstClear = performance.now();
      real(() => { bench.firstShown = performance.now(); });
    }
    return clear.call(this, mask);
  };
  window.requestAnimationFrame = (cb) => real((t) => {
    const start = performance.now();
    cb(t);
    if (!bench.timing) return;
    bench.contexts[bench.contexts.length - 1].finish();
    bench.times.push(performance.now() - start);
  });
})();
