// Animation frames the test can hold and release one at a time, a count of those run, when
// each began (times[i - 1]: performance.now() as frame i's callbacks start), and the canvas's
// drawing buffer as the next frame leaves it (read in the same task, before the browser shows
// and clears it), as a PNG data URL. Run in every page before the page's own scripts.
(() => {
  const real = window.requestAnimationFrame.bind(window);
  const control = {hold: false, queue: [], count: 0, times: [], wanted: []};
  window.__frames = control;
  const deliver = () => {
    if (!control.wanted.length) return;
    const url = document.getElementById('canvas').toDataURL('image/png');
    control.wanted.splice(0).forEach((resolve) => resolve(url));
  };
  const counted = (callbacks, t) => {
    control.count++;
    control.times.push(performance.now());
    callbacks.forEach((cb) => cb(t));
    deliver();
  };
  window.requestAnimationFrame = (cb) => {
    if (control.hold) { control.queue.push(cb); return 0; }
    return real((t) => counted([cb], t));
  };
  // Runs n frames of the held callbacks, each in a real animation frame.
  control.step = (n) => new Promise((resolve) => {
    const one = (left) => {
      if (left === 0) return resolve(control.count);
      const due = control.queue.splice(0);
      real((t) => { counted(due, t); one(left - 1); });
    };
    one(n);
  });
  control.buffer = () => new Promise((resolve) => control.wanted.push(resolve));
  // Resolves after n animation frames of the browser's, counted or held or not.
  control.after = (n) => new Promise((resolve) => {
    const one = (left) => (left === 0 ? resolve(control.count) : real(() => one(left - 1)));
    one(n);
  });
})();
