// The options of the program's module for one run, the same where it runs, on the page's own
// thread or in its worker (worker.js): the canvas, the file as its one argument, its compiled
// code, its standard error by lines, and what befalls the run (the window made, a full screen
// asked for, the context lost or given back, the end), each told to the page as a message
// tell({...}) that page.js handles alike from either.
'use strict';
// eslint-disable-next-line no-unused-vars
function waterModule(run, tell) {
  let pending = [];  // the bytes of the line the program is writing to standard error
  const decoder = new TextDecoder();
  const flush = () => {
    if (pending.length) tell({line: decoder.decode(new Uint8Array(pending))});
    pending = [];
  };
  const module = {
    canvas: run.canvas,
    waterContextAttributes,
    waterContext: run.context,
    arguments: [run.name],
    thisProgram: 'water',
    waterLayout: run.layout,
    print: (text) => tell({console: 'log', text}),
    printErr: (text) => tell({console: 'warn', text}),
    // The module compiled once by the page, as it started.
    instantiateWasm: (imports, receive) => {
      Promise.resolve(run.wasm).then((m) => WebAssembly.instantiate(m, imports).then((i) => receive(i, m)))
        .catch((e) => tell({failed: `the module does not start: ${e}`}));
      return {};
    },
    stderr: (byte) => {
      if (byte === null) return;
      if (byte === 10) flush();
      else pending.push(byte);
    },
    // The file goes where the program looks for it; should that fail, the program finds no
    // file and says so itself.
    preRun: [(m) => {
      if (!run.bytes) return;
      try {
        const slash = run.name.lastIndexOf('/');
        if (slash > 0) m.FS.mkdirTree(run.name.slice(0, slash));
        m.FS.writeFile(run.name, run.bytes);
      } catch (e) {
        tell({console: 'error', text: `water: ${run.name} cannot be placed for the program: ${e}`});
      }
    }],
    // GLUT's title is the program's, not the page's.
    onWindowMade: () => tell({windowMade: module.waterKeys, buffer: module.waterBuffer}),
    onFullScreen: () => tell({fullScreen: true}),
    onExit: (status) => {
      flush();
      tell({exit: status & 255});
    },
    onAbort: (what) => tell({failed: `the program aborted: ${what}`}),
  };
  // A worker's canvas without WebGL: the page runs the demo on its own thread instead.
  if (run.worker) module.onNoContext = () => tell({noContext: true});
  run.canvas.addEventListener('webglcontextlost', () => tell({lost: true}));
  run.canvas.addEventListener('webglcontextrestored', () => tell({restored: true}));
  return module;
}

// A message of the page's to the module of a run: the canvas's new layout, the pointer (as
// fractions of the canvas), a key by its DOM name, full screen refused, the loop's end.
// eslint-disable-next-line no-unused-vars
function waterReceive(module, m) {
  if (m.layout) {
    module.waterLayout = m.layout;
    if (module.waterResize) module.waterResize(m.layout);
  } else if (m.key !== undefined) {
    if (module.waterKey) module.waterKey(m.key);
  } else if (m.pointer) {
    if (module.waterPointer) module.waterPointer(m.pointer[0], m.pointer[1]);
  } else if (m.fullScreenRefused) {
    if (module.waterFullScreenRefused) module.waterFullScreenRefused();
  } else if (m.stop) {
    if (module.waterStop) module.waterStop();
  } else if (m.free) {
    if (module.waterFree) module.waterFree();
  }
}

// The WebGL context's attributes the layer's window has (web/layer/glut.js asks for them), with
// or without a depth buffer: no antialiasing and no alpha, as the desktop's window. The layer
// uses no extension: enabling all of them (Emscripten's default) is a long task at start.
// eslint-disable-next-line no-unused-vars
function waterContextAttributes(depth) {
  return {
    alpha: false, depth, stencil: false, antialias: false, premultipliedAlpha: true,
    preserveDrawingBuffer: false, majorVersion: 1, minorVersion: 0, enableExtensionsByDefault: false,
  };
}
