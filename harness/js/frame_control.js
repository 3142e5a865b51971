// The page's window.__frames, the one the tests drive, whichever thread the demo runs on (the
// canvas's data-thread says which: web/page/run.js): a count of the animation frames run (the
// window's and the worker's), when each began (times[i - 1]: the page's performance.now() as
// frame i's callbacks start), hold (set before the page's scripts, it holds every run's frames
// from the first on), step(n): n frames of the held callbacks, each in a real animation frame,
// buffer(): the canvas's drawing buffer as the next frame leaves it (read in the same task,
// before the browser shows and clears it), as a PNG data URL, after(n): n animation frames of
// the browser's, counted or held or not, and loseContext() and restoreContext(): the canvas's
// context lost and given back, as the browser may. The page's worker gets the same control
// (makeControl, of one global scope) from the page's hook window.waterWorkerMade(worker),
// which posts it as a script of the worker's with a port back here. Run in every page before
// the page's own scripts.
(() => {
  const makeControl = (scope, read, counted) => {
    const real = scope.requestAnimationFrame.bind(scope);
    const control = {hold: false, queue: [], wanted: []};
    const deliver = () => {
      if (!control.wanted.length) return;
      const url = read();
      control.wanted.splice(0).forEach((resolve) => resolve(url));
    };
    const frame = (callbacks, t) => {
      counted(performance.timeOrigin + performance.now());
      callbacks.forEach((cb) => cb(t));
      deliver();
    };
    scope.requestAnimationFrame = (cb) => {
      if (control.hold) { control.queue.push(cb); return 0; }
      return real((t) => frame([cb], t));
    };
    // Runs n frames of the held callbacks, each in a real animation frame.
    control.step = (n) => new Promise((resolve) => {
      const one = (left) => {
        if (left === 0) return resolve();
        const due = control.queue.splice(0);
        real((t) => { frame(due, t); one(left - 1); });
      };
      one(n);
    });
    control.buffer = () => new Promise((resolve) => control.wanted.push(resolve));
    // Resolves after n animation frames of the browser's, counted or held or not.
    control.after = (n) => new Promise((resolve) => {
      const one = (left) => (left === 0 ? resolve() : real(() => one(left - 1)));
      one(n);
    });
    // The canvas's context lost, and given back, as the browser may (WEBGL_lose_context, kept:
    // a lost context has no extensions to ask for).
    control.lose = (context) => {
      control.lost = context.getExtension('WEBGL_lose_context');
      control.lost.loseContext();
    };
    control.restore = () => control.lost.restoreContext();
    return control;
  };
  const frames = {count: 0, times: [], hold: false};
  window.__frames = frames;
  const counted = (time) => {
    frames.count++;
    frames.times.push(time - performance.timeOrigin);
  };
  const canvas = () => document.getElementById('canvas');
  const local = makeControl(window, () => canvas().toDataURL('image/png'), counted);
  let remote = null;  // the port to the newest worker's control
  let asked = 0;
  const ask = (message) => new Promise((resolve, reject) => {
    const id = ++asked;
    const port = remote;
    const answer = (event) => {
      if (event.data.id !== id) return;
      port.removeEventListener('message', answer);
      if (event.data.error) reject(new Error(`the worker's frame control: ${event.data.error}`));
      else resolve(event.data.value);
    };
    port.addEventListener('message', answer);
    port.postMessage({...message, id});
  });
  const here = () => (remote && canvas().dataset.thread === 'worker' ? null : local);
  let hold = false;
  Object.defineProperty(frames, 'hold', {
    get: () => hold,
    set: (value) => {
      hold = local.hold = value;
      if (remote) remote.postMessage({hold: value});
    },
  });
  frames.step = (n) => (here() ? here().step(n) : ask({step: n})).then(() => frames.count);
  frames.buffer = () => (here() ? here().buffer() : ask({buffer: true}));
  frames.after = (n) => (here() ? here().after(n) : ask({after: n})).then(() => frames.count);
  frames.loseContext = () => (here() ? here().lose(canvas().getContext('webgl')) : ask({lose: true}));
  frames.restoreContext = () => (here() ? here().restore() : ask({restore: true}));
  window.waterWorkerMade = (worker) => {
    const channel = new MessageChannel();
    remote = channel.port1;
    remote.addEventListener('message', (event) => { if (event.data.frame) counted(event.data.frame); });
    remote.start();
    const script = `
      const control = (${makeControl.toString()})(self, () => {
        const blob = self.water.canvas.convertToBlob({type: 'image/png'});
        return blob.then((b) => new FileReaderSync().readAsDataURL(b));
      }, (frame) => port.postMessage({frame}));
      control.hold = ${hold};
      // The module's context, as it is made (Firefox refuses a second getContext here).
      let context = null;
      const getContext = OffscreenCanvas.prototype.getContext;
      OffscreenCanvas.prototype.getContext = function (...args) {
        const made = getContext.apply(this, args);
        if (made) context = made;
        return made;
      };
      port.onmessage = async ({data}) => {
        const answer = (value) => port.postMessage({id: data.id, value});
        try {
          if ('hold' in data) control.hold = data.hold;
          else if (data.step) answer(await control.step(data.step));
          else if (data.buffer) answer(await control.buffer());
          else if (data.after) answer(await control.after(data.after));
          else if (data.lose) answer(control.lose(context));
          else if (data.restore) answer(control.restore());
        } catch (e) {
          port.postMessage({id: data.id, error: String(e)});
        }
      };`;
    worker.postMessage({hook: script, port: channel.port2}, [channel.port2]);
  };
})();
