// Browser layer (Emscripten JS library): the page side of web/layer/glut.cpp. Makes the
// canvas the GLUT window (a WebGL 1 context, no antialiasing, no alpha), runs the main loop on
// requestAnimationFrame, turns the canvas's key events into GLUT keys and special keys, and
// switches full screen. The program's exit() unwinds out of a callback as ExitStatus; the
// loop and the listeners stop there. A browser without WebGL, a context refused, or one lost
// while the demo runs is a GLUT failure of the program (web/layer/glut.cpp says which).
// Module.waterKey(name) sends a key by its DOM name (the page's touch buttons);
// Module.waterStop() ends the loop and leaves the last frame shown; Module.waterFree() then
// gives the context back (a page that starts again has a new canvas).
// Limits: Tab, and keys with Ctrl, Alt or Meta, stay the browser's; in full screen the
// browser keeps Esc for leaving it.

mergeInto(LibraryManager.library, {
  $WaterGlut: {
    context: 0,
    frame: 0,
    stopped: false,
    pointer: [0, 0],
    listeners: [],
    size: [0, 0],

    // GLUT's special-key codes of the DOM's key names.
    special: {
      F1: 1, F2: 2, F3: 3, F4: 4, F5: 5, F6: 6, F7: 7, F8: 8, F9: 9, F10: 10, F11: 11, F12: 12,
      ArrowLeft: 100, ArrowUp: 101, ArrowRight: 102, ArrowDown: 103,
      PageUp: 104, PageDown: 105, Home: 106, End: 107, Insert: 108,
    },
    ordinary: {Escape: 27, Enter: 13, Backspace: 8, Delete: 127},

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
      var code = WaterGlut.ordinary[name];
      if (code === undefined && name.length === 1 && name.charCodeAt(0) < 256) code = name.charCodeAt(0);
      if (code === undefined) return false;
      WaterGlut.call(function() { _water_glut_key(code, x, y); });
      return true;
    },

    listen: function(target, type, handler) {
      target.addEventListener(type, handler);
      WaterGlut.listeners.push([target, type, handler]);
    },

    stop: function() {
      if (WaterGlut.stopped) return;
      WaterGlut.stopped = true;
      cancelAnimationFrame(WaterGlut.frame);
      WaterGlut.listeners.forEach(function(l) { l[0].removeEventListener(l[1], l[2]); });
      WaterGlut.listeners = [];
      if (document.fullscreenElement === Module['canvas']) document.exitFullscreen();
    },
  },

  // 1 with the window made; 0 in a browser without WebGL, -1 when it refuses a context.
  water_glut_create_window__deps: ['$GL', '$WaterGlut'],
  water_glut_create_window: function(width, height, depth, title) {
    var canvas = Module['canvas'];
    canvas.width = width;
    canvas.height = height;
    WaterGlut.size = [width, height];
    if (typeof WebGLRenderingContext === 'undefined') return 0;
    var context = 0;
    try {
      context = GL.createContext(canvas, {
        alpha: false, depth: !!depth, stencil: false, antialias: false,
        premultipliedAlpha: true, preserveDrawingBuffer: false, majorVersion: 1, minorVersion: 0,
      });
    } catch (e) {
      context = 0;
    }
    if (!context) return -1;
    GL.makeContextCurrent(context);
    WaterGlut.context = context;
    Module['waterKey'] = WaterGlut.key;
    Module['waterStop'] = WaterGlut.stop;
    Module['waterFree'] = function() {
      WaterGlut.stop();
      var gl = GL.contexts[context] && GL.contexts[context].GLctx;
      var lose = gl && !gl.isContextLost() && gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
    };
    // A context lost while the demo runs (the browser's doing, or a driver's) ends it.
    WaterGlut.listen(canvas, 'webglcontextlost', function(event) {
      event.preventDefault();
      WaterGlut.call(_water_glut_context_lost);
    });
    if (Module['setWindowTitle']) Module['setWindowTitle'](UTF8ToString(title));
    return 1;
  },

  water_glut_run__deps: ['$WaterGlut'],
  water_glut_run: function() {
    if (WaterGlut.stopped) return;
    var canvas = Module['canvas'];
    WaterGlut.listen(canvas, 'keydown', function(event) {
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      if (WaterGlut.key(event.key)) event.preventDefault();
    });
    WaterGlut.listen(canvas, 'mousemove', function(event) {
      WaterGlut.pointer = [event.offsetX | 0, event.offsetY | 0];
    });
    // Full screen and back: the canvas's buffer follows its new size, as a window's would,
    // and in full screen follows the screen's (a browser may finish resizing its window after
    // it says full screen has begun).
    function fit() {
      var full = document.fullscreenElement === canvas;
      var ratio = window.devicePixelRatio || 1;
      var width = full ? Math.round(canvas.clientWidth * ratio) : WaterGlut.size[0];
      var height = full ? Math.round(canvas.clientHeight * ratio) : WaterGlut.size[1];
      canvas.width = width;
      canvas.height = height;
      WaterGlut.call(function() { _water_glut_resize(width, height); });
    }
    WaterGlut.listen(document, 'fullscreenchange', fit);
    WaterGlut.listen(window, 'resize', function() {
      var ratio = window.devicePixelRatio || 1;
      if (document.fullscreenElement === canvas &&
          (canvas.width !== Math.round(canvas.clientWidth * ratio) ||
           canvas.height !== Math.round(canvas.clientHeight * ratio))) fit();
    });
    function tick() {
      if (WaterGlut.stopped) return;
      WaterGlut.call(_water_glut_frame);
      if (!WaterGlut.stopped) WaterGlut.frame = requestAnimationFrame(tick);
    }
    WaterGlut.frame = requestAnimationFrame(tick);
  },

  water_glut_full_screen_toggle: function() {
    var canvas = Module['canvas'];
    if (document.fullscreenElement === canvas) document.exitFullscreen();
    else if (canvas.requestFullscreen) canvas.requestFullscreen().catch(function(e) {
      console.warn('water: full screen refused: ' + e.message);
    });
  },
});
