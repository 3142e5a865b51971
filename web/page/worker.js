// The page's worker: the program's module on the canvas's OffscreenCanvas, where the browser
// gives WebGL on it (run.js runs the demo on the page's own thread elsewhere). The page posts the
// canvas in as soon as it can ({canvas}), then the run ({start}: the file, the canvas's
// layout; and {wasm}: the compiled module), and after it the canvas's new layouts, the pointer, keys, full screen refused and
// the end of the loop; the module's messages go out as module.js tells them. A harness's
// message {hook, port} runs its script here before the run (its frame control: the page's
// tests read the frames drawn here).
'use strict';
importScripts('module.js', 'water.js');

let module = null;
let canvas = null;   // the page's canvas, transferred
let context = null;  // its WebGL context, made at once
let wasm = null;  // the compiled module's arrival, with its resolve and reject
const tell = (message) => postMessage(message);

onmessage = (event) => {
  const m = event.data;
  if (m.hook) {
    new Function('port', m.hook)(m.port);  // eslint-disable-line no-new-func
  } else if (m.canvas) {
    // The canvas, and its context at once: made while the page compiles the module and
    // fetches the texture (a worker's canvas without WebGL tells so before the run).
    canvas = m.canvas;
    context = canvas.getContext('webgl', waterContextAttributes(true));
    if (!context) tell({noContext: true});
  } else if (m.start) {
    let settle;
    wasm = new Promise((resolve, reject) => { settle = {resolve, reject}; });
    Object.assign(wasm, settle);
    module = waterModule({...m.start, canvas, context, wasm, worker: true}, tell);
    self.water = module;  // for a harness's script
    createWater(module).catch((e) => tell({failed: `the program did not start: ${e}`}));
  } else if ('wasm' in m) {
    if (m.wasm) wasm.resolve(m.wasm);
    else wasm.reject(m.error);
  } else if (module) {
    waterReceive(module, m);
  }
};
