// The window layer's GLUT in the browser, its JavaScript side (an Emscripten JS library beside
// web/layer/glut.cpp), where the module runs: on the page's own thread, on its canvas, or in a
// worker of the page's (web/page/worker.js) on the canvas's OffscreenCanvas.
// Platform:     the browser: Chromium, WebKit and Firefox alike; a dedicated worker where the
//               browser gives WebGL on a transferred canvas there (Chromium, Firefox).
// Provides:     the canvas as the GLUT window (a WebGL 1 context, no antialiasing, no alpha),
//               the main loop on requestAnimationFrame (the window's or the worker's), keys by
//               their DOM names as GLUT keys and special keys, and a reshape whenever the page
//               gives the canvas's layout anew: the program sees the size in CSS pixels, but
//               never less than the size it asked for (a smaller canvas shows a window of that
//               size scaled down), the drawing buffer has the device's pixels (whole multiples
//               of the window's where it is scaled, and never more a side than the largest
//               buffer, WaterGlut.largest), and the GL layer scales the viewport between the
//               two. The program's exit() unwinds out of a callback as ExitStatus; the loop
//               stops there. A browser without WebGL, a context refused, or one lost while the
//               demo runs is a GLUT failure of the program (web/layer/glut.cpp says which).
//               The page's side is the module's hooks: it gives Module.waterLayout (the canvas
//               as laid out: [CSS width, CSS height, device width, device height]) before the
//               run and anew with Module.waterResize(layout); Module.waterKey(name) sends a key
//               by its DOM name (true if GLUT has it; Module.waterKeys lists the names it
//               takes); Module.waterPointer(x, y) places the pointer (fractions of the canvas);
//               Module.waterStop() ends the loop and leaves the last frame shown;
//               Module.waterFree() then gives the context back. The context has the page's
//               Module.waterContextAttributes(depth), or is the page's Module.waterContext,
//               made ahead on the canvas. The layer calls the page's
//               Module.onWindowMade(title) once the window is made (Module.waterBuffer is then
//               the drawing buffer it got, device pixels), Module.onNoContext() for a
//               worker's canvas without WebGL (the program does not start: the page runs it on
//               its own thread), and Module.onFullScreen() for glutFullScreenToggle, which the
//               page answers with Module.waterFullScreenRefused() where the browser refuses.
// Limits:       Tab, and keys with Ctrl, Alt or Meta, stay the browser's (the page's); in full
//               screen the browser keeps Esc for leaving it.
// Dependencies: WebGL 1 and requestAnimationFrame where the module runs; Emscripten's GL
//               library for the context; the page for the canvas's layout, its keys and full
//               screen.

mergeInto(LibraryManager.library, {
  $WaterGlut: {
    context: 0,
    frame: 0,
    stopped: false,
    pointer: [0, 0],      // the pointer, in the window's pixels
    listeners: [],
    size: [0, 0, 0, 0],   // the window's width and height, then its drawing buffer's
    asked: [0, 0, 0, 0],  // the same as measured, before WebGL gave the buffer
    least: [0, 0],        // the window's size the program asked for: the least it gets
    largest: 0,           // the longest side of a drawing buffer (WaterGlut.limitBuffer)

    // GLUT's special-key codes of the DOM's key names.
    special: {
      F1: 1, F2: 2, F3: 3, F4: 4, F5: 5, F6: 6, F7: 7, F8: 8, F9: 9, F10: 10, F11: 11, F12: 12,
      ArrowLeft: 100, ArrowUp: 101, ArrowRight: 102, ArrowDown: 103,
      PageUp: 104, PageDown: 105, Home: 106, End: 107, Insert: 108,
    },
    ordinary: {Escape: 27, Enter: 13, Backspace: 8, Delete: 127},

    // GLUT's code of a DOM key name, ordinary (one byte) or not; undefined if it has none.
    code: function(name) {
      var code = WaterGlut.ordinary[name];
      if (code === undefined && name.length === 1 && name.charCodeAt(0) < 256) code = name.charCodeAt(0);
      return code;
    },

    // Every DOM key name GLUT takes, for a page that decides on its own thread which keys
    // are the demo's (the module in a worker cannot answer while the key's event lasts).
    names: function() {
      var names = Object.keys(WaterGlut.special).concat(Object.keys(WaterGlut.ordinary));
      for (var c = 0; c < 256; c++) names.push(String.fromCharCode(c));
      return names;
    },

    // A callback into the program; its exit() arrives here as ExitStatus.
    call: function(f) {
      if (WaterGlut.stopped || ABORT) return;
      try {
        f();
      } catch (e) {
        if (!(e instanceof ExitStatus) && e !== 'unwind') throw e;
      }
      if (ABORT) WaterGlut.stop();
    },

    // Sends one key by its DOM name; true if it is one GLUT has.
    key: function(name) {
      var x = WaterGlut.pointer[0], y = WaterGlut.pointer[1];
      if (name in WaterGlut.special) {
        WaterGlut.call(function() { _water_glut_special(WaterGlut.special[name], x, y); });
        return true;
      }
      var code = WaterGlut.code(name);
      if (code === undefined) return false;
      WaterGlut.call(function() { _water_glut_key(code, x, y); });
      return true;
    },

    listen: function(target, type, handler) {
      target.addEventListener(type, handler);
      WaterGlut.listeners.push([target, type, handler]);
    },

    // The window's size and its drawing buffer's for the canvas as laid out ([CSS width, CSS
    // height, device width, device height], the page's measure): [w, h, buffer w, buffer h].
    // A canvas of at least the size the program asked for (least) is a window of its size in
    // whole CSS pixels, drawn at the device's pixels. A smaller canvas (a phone's) is a window
    // of the least size, scaled to the canvas's shape: what the program lays out for its
    // window (the help panel) is then whole, and the browser shows it at the canvas's size;
    // its buffer is a whole multiple of the window nearest the device's pixels, so that each
    // of the window's pixels, a glyph's among them, is a block of whole buffer pixels. Either
    // buffer is scaled down, its shape kept, to the largest side WebGL draws (and the layer
    // then scales its viewport by less than one). null for a canvas not laid out.
    measure: function(layout) {
      if (!layout || layout[0] < 1 || layout[1] < 1) return null;
      var least = WaterGlut.least;
      var scale = Math.max(1, least[0] / layout[0], least[1] / layout[1]);
      var size;
      if (scale === 1) {
        size = [Math.round(layout[0]), Math.round(layout[1]), layout[2], layout[3]];
      } else {
        var width = Math.round(layout[0] * scale), height = Math.round(layout[1] * scale);
        var blocks = Math.max(1, Math.round(layout[2] / width));
        size = [width, height, width * blocks, height * blocks];
      }
      var fit = Math.min(1, WaterGlut.largest / size[2], WaterGlut.largest / size[3]);
      if (fit < 1) {
        size[2] = Math.max(1, Math.floor(size[2] * fit));
        size[3] = Math.max(1, Math.floor(size[3] * fit));
      }
      return size;
    },

    // The canvas's drawing buffer takes the size's; where WebGL gives a smaller one (Chromium's
    // in a worker holds about 33 million pixels), the size is the buffer WebGL gave.
    apply: function(size) {
      var canvas = Module['canvas'];
      canvas.width = size[2];
      canvas.height = size[3];
      var context = WaterGlut.context && GL.contexts[WaterGlut.context];
      var gl = context && context.GLctx;
      if (gl && gl.drawingBufferWidth > 0 && gl.drawingBufferHeight > 0 &&
          (gl.drawingBufferWidth < size[2] || gl.drawingBufferHeight < size[3])) {
        size[2] = gl.drawingBufferWidth;
        size[3] = gl.drawingBufferHeight;
      }
      WaterGlut.size = size;
    },

    // The buffer takes the canvas's new size and the program its reshape, at once (drawn
    // again in this same frame, so the cleared buffer is never shown).
    resize: function(layout) {
      var size = WaterGlut.measure(layout);
      if (!size) return;  // not laid out (hidden): the window keeps its size
      var s = WaterGlut.asked;
      if (s[0] === size[0] && s[1] === size[1] && s[2] === size[2] && s[3] === size[3]) return;
      WaterGlut.asked = size.slice();
      WaterGlut.apply(size);
      WaterGlut.call(function() { _water_glut_resize(size[0], size[1], size[2], size[3]); });
    },

    stop: function() {
      if (WaterGlut.stopped) return;
      WaterGlut.stopped = true;
      cancelAnimationFrame(WaterGlut.frame);
      WaterGlut.listeners.forEach(function(l) { l[0].removeEventListener(l[1], l[2]); });
      WaterGlut.listeners = [];
    },

    // A WebGL context on the canvas, with or without a depth buffer: its handle, 0 in a
    // browser without WebGL, -1 where the browser refuses one.
    makeContext: function(canvas, depth) {
      if (typeof WebGLRenderingContext === 'undefined') return 0;
      try {
        // The page's (web/page/module.js). A context the page's worker made on the canvas
        // ahead of the program (Module.waterContext) is taken as it is: Firefox's worker
        // refuses a second getContext on it.
        var attributes = Module['waterContextAttributes'](depth);
        var made = Module['waterContext'];
        if (made && made.canvas === canvas) {
          Module['waterContext'] = null;
          return GL.registerContext(made, attributes);
        }
        return GL.createContext(canvas, attributes) || -1;
      } catch (e) {
        return -1;
      }
    },

    // The longest side of a drawing buffer: WebGL gives a smaller buffer than asked past its
    // MAX_VIEWPORT_DIMS, and never more than the program's own bound, largest
    // (web/layer/buffer.h says why).
    limitBuffer: function(context, largest) {
      var gl = GL.contexts[context].GLctx;
      var dims = gl.getParameter(gl.MAX_VIEWPORT_DIMS);
      WaterGlut.largest = dims ? Math.min(dims[0], dims[1], largest) : largest;
    },

    // Before the program starts, in a task of its own: the context the window will have (the
    // demo asks for a depth buffer; a program that does not gets a context of its own), which
    // waits for the browser's GPU process (a page that starts the module before its first
    // paint has it wait while that process is still busy starting: 0.2 to 3.7 s in headless
    // Chromium on a loaded machine, against 8 to 150 ms after the first paint). The program
    // then starts in a task after it, so that neither blocks the page for long. A worker's
    // canvas without WebGL (WebKit's) does not start the program: the page runs it on its
    // own thread instead.
    prepare: function() {
      var canvas = Module['canvas'];
      addRunDependency('water-window');
      setTimeout(function() {
        var context = WaterGlut.makeContext(canvas, true);
        if (context <= 0 && Module['onNoContext']) return Module['onNoContext']();
        WaterGlut.early = [canvas, context];
        setTimeout(function() { removeRunDependency('water-window'); });
      });
    },
    early: null,  // [canvas, context handle] made before the program started
  },
  $WaterGlut__deps: ['$GL'],
  $WaterGlut__postset: 'addOnPreRun(WaterGlut.prepare);',

  // 1 with the window made; 0 in a browser without WebGL, -1 when it refuses a context.
  water_glut_create_window__deps: ['$GL', '$WaterGlut'],
  water_glut_create_window: function(width, height, depth, title, largest) {
    var canvas = Module['canvas'];
    WaterGlut.least = [width, height];
    WaterGlut.largest = largest;
    var early = WaterGlut.early;
    WaterGlut.early = null;
    var context = early && early[0] === canvas && depth ? early[1] : WaterGlut.makeContext(canvas, !!depth);
    if (context > 0) {
      WaterGlut.limitBuffer(context, largest);
      WaterGlut.context = context;
    }
    var size = WaterGlut.measure(Module['waterLayout']) || [width, height, width, height];
    WaterGlut.asked = size.slice();
    WaterGlut.apply(size);
    _water_glut_resize(size[0], size[1], size[2], size[3]);
    if (context > 0 && GL.contexts[context].GLctx.isContextLost()) return -1;
    if (context <= 0) return context;
    GL.makeContextCurrent(context);
    Module['waterKey'] = WaterGlut.key;
    Module['waterKeys'] = WaterGlut.names();
    Module['waterStop'] = WaterGlut.stop;
    Module['waterFree'] = function() {
      WaterGlut.stop();
      var gl = GL.contexts[context] && GL.contexts[context].GLctx;
      var lose = gl && !gl.isContextLost() && gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
    };
    Module['waterResize'] = WaterGlut.resize;
    Module['waterPointer'] = function(x, y) {
      WaterGlut.pointer = [Math.floor(x * WaterGlut.size[0]), Math.floor(y * WaterGlut.size[1])];
    };
    Module['waterFullScreenRefused'] = function() { WaterGlut.call(_water_glut_full_screen_refused); };
    // The drawing buffer the window got, in device pixels, for the page's lines.
    Module['waterBuffer'] = WaterGlut.size.slice(2);
    // A context lost while the demo runs (the browser's doing, or a driver's) ends it.
    WaterGlut.listen(canvas, 'webglcontextlost', function(event) {
      event.preventDefault();
      WaterGlut.call(_water_glut_context_lost);
    });
    // The page's hook: the window is made, with GLUT's title (the page keeps its own).
    if (Module['onWindowMade']) Module['onWindowMade'](UTF8ToString(title));
    return 1;
  },

  water_glut_run__deps: ['$WaterGlut'],
  water_glut_run: function() {
    if (WaterGlut.stopped) return;
    function tick() {
      if (WaterGlut.stopped) return;
      WaterGlut.call(_water_glut_frame);
      if (!WaterGlut.stopped) WaterGlut.frame = requestAnimationFrame(tick);
    }
    WaterGlut.frame = requestAnimationFrame(tick);
  },

  // The page toggles full screen (its canvas, on its own thread).
  water_glut_full_screen_toggle__deps: ['$WaterGlut'],
  water_glut_full_screen_toggle: function() {
    if (Module['onFullScreen']) Module['onFullScreen']();
    else WaterGlut.call(_water_glut_full_screen_refused);
  },
});
