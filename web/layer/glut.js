// The window layer's GLUT in the browser, its page side (an Emscripten JS library beside
// web/layer/glut.cpp).
// Platform:     the browser: Chromium, WebKit and Firefox alike.
// Provides:     the canvas as the GLUT window (a WebGL 1 context, no antialiasing, no alpha),
//               the main loop on requestAnimationFrame, the canvas's key events as GLUT keys
//               and special keys, full screen, and a reshape whenever the canvas's size or
//               the screen's pixel ratio changes: the program sees the size in CSS pixels,
//               but never less than the size it asked for (a smaller canvas shows a window
//               of that size scaled down), the drawing buffer has the device's pixels (whole
//               multiples of the window's where it is scaled; no more than the page's
//               Module.bufferScale(width, height) lets it have), and the GL layer scales the
//               viewport between the two. The program's exit() unwinds out of a callback as
//               ExitStatus; the loop and the listeners stop there. A browser without WebGL, a
//               context refused, or one lost while the demo runs is a GLUT failure of the
//               program (web/layer/glut.cpp says which). Module.onWindowMade(title), the
//               page's, is called once the window is made; Module.waterKey(name) sends a key
//               by its DOM name (the page's touch buttons); Module.waterStop() ends the loop
//               and leaves the last frame shown; Module.waterFree() then gives the context
//               back (a page that starts again has a new canvas).
// Limits:       Tab, and keys with Ctrl, Alt or Meta, stay the browser's; in full screen the
//               browser keeps Esc for leaving it.
// Dependencies: WebGL 1, requestAnimationFrame, ResizeObserver, the Fullscreen API and
//               keyboard events; Emscripten's GL library for the context.

mergeInto(LibraryManager.library, {
  $WaterGlut: {
    context: 0,
    frame: 0,
    stopped: false,
    pointer: [0, 0],
    listeners: [],
    observer: null,
    size: [0, 0, 0, 0],   // the window's width and height, then its drawing buffer's
    least: [0, 0],        // the window's size the program asked for: the least it gets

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

    // The window's size and its drawing buffer's for the canvas as laid out: [w, h, buffer w,
    // buffer h]. A canvas of at least the size the program asked for (least) is a window of its
    // size in whole CSS pixels, drawn at the device's pixels: its CSS size times the pixel ratio,
    // or a ResizeObserver's device box, which is exact where the canvas does not start on a
    // whole device pixel. A smaller canvas (a phone's) is a window of the least size, scaled to
    // the canvas's shape: what the program lays out for its window (the help panel) is then
    // whole, and the browser shows it at the canvas's size; its buffer is a whole multiple of
    // the window nearest the device's pixels, so that each of the window's pixels, a glyph's
    // among them, is a block of whole buffer pixels. Either is scaled down, its shape kept, to
    // the largest buffer the page's Module.bufferScale allows (a canvas far wider than high
    // has a window of the least height, and of a width past any buffer). null for a canvas
    // not laid out.
    measure: function(canvas, entry) {
      var rect = canvas.getBoundingClientRect();
      if (rect.width < 1 || rect.height < 1) return null;
      var least = WaterGlut.least;
      var ratio = window.devicePixelRatio || 1;
      var bufferWidth = Math.round(rect.width * ratio), bufferHeight = Math.round(rect.height * ratio);
      // The device box, where it agrees with the ratio (an emulated ratio has it at 1).
      var device = entry && entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      if (device && Math.abs(device.inlineSize - bufferWidth) <= 1 && Math.abs(device.blockSize - bufferHeight) <= 1) {
        bufferWidth = device.inlineSize;
        bufferHeight = device.blockSize;
      }
      var scale = Math.max(1, least[0] / rect.width, least[1] / rect.height);
      var size = [Math.round(rect.width), Math.round(rect.height), bufferWidth, bufferHeight];
      if (scale !== 1) {
        var width = Math.round(rect.width * scale), height = Math.round(rect.height * scale);
        var blocks = Math.max(1, Math.round(bufferWidth / width));
        size = [width, height, width * blocks, height * blocks];
      }
      var fit = Module['bufferScale'] ? Module['bufferScale'](size[2], size[3]) : 1;
      if (fit < 1) size.splice(2, 2, Math.max(1, Math.floor(size[2] * fit)), Math.max(1, Math.floor(size[3] * fit)));
      return size;
    },

    // The buffer takes the canvas's new size and the program its reshape, at once (drawn
    // again in this same frame, so the cleared buffer is never shown).
    resize: function(size) {
      if (!size) return;  // not laid out (hidden): the window keeps its size
      var s = WaterGlut.size;
      if (s[0] === size[0] && s[1] === size[1] && s[2] === size[2] && s[3] === size[3]) return;
      var canvas = Module['canvas'];
      WaterGlut.size = size;
      canvas.width = size[2];
      canvas.height = size[3];
      WaterGlut.call(function() { _water_glut_resize(size[0], size[1], size[2], size[3]); });
    },

    stop: function() {
      if (WaterGlut.stopped) return;
      WaterGlut.stopped = true;
      cancelAnimationFrame(WaterGlut.frame);
      if (WaterGlut.observer) WaterGlut.observer.disconnect();
      WaterGlut.listeners.forEach(function(l) { l[0].removeEventListener(l[1], l[2]); });
      WaterGlut.listeners = [];
      if (document.fullscreenElement === Module['canvas']) document.exitFullscreen();
    },

    // A WebGL context on the canvas, with or without a depth buffer: its handle, 0 in a
    // browser without WebGL, -1 where the browser refuses one.
    makeContext: function(canvas, depth) {
      if (typeof WebGLRenderingContext === 'undefined') return 0;
      try {
        return GL.createContext(canvas, {
          alpha: false, depth: depth, stencil: false, antialias: false,
          premultipliedAlpha: true, preserveDrawingBuffer: false, majorVersion: 1, minorVersion: 0,
          // The layer uses no extension: enabling all of them is a long task at start.
          enableExtensionsByDefault: false,
        }) || -1;
      } catch (e) {
        return -1;
      }
    },

    // Before the program starts, in a task of its own: the context the window will have (the
    // demo asks for a depth buffer; a program that does not gets a context of its own), which
    // waits for the browser's GPU process (a page that starts the module before its first
    // paint has it wait while that process is still busy starting: 0.2 to 3.7 s in headless
    // Chromium on a loaded machine, against 8 to 150 ms after the first paint). The program
    // then starts in a task after it, so that neither blocks the page for long.
    prepare: function() {
      var canvas = Module['canvas'];
      addRunDependency('water-window');
      setTimeout(function() {
        WaterGlut.early = [canvas, WaterGlut.makeContext(canvas, true)];
        setTimeout(function() { removeRunDependency('water-window'); });
      });
    },
    early: null,  // [canvas, context handle] made before the program started
  },
  $WaterGlut__deps: ['$GL'],
  $WaterGlut__postset: 'addOnPreRun(WaterGlut.prepare);',

  // 1 with the window made; 0 in a browser without WebGL, -1 when it refuses a context.
  water_glut_create_window__deps: ['$GL', '$WaterGlut'],
  water_glut_create_window: function(width, height, depth, title) {
    var canvas = Module['canvas'];
    WaterGlut.least = [width, height];
    var size = WaterGlut.measure(canvas, null) || [width, height, width, height];
    WaterGlut.size = size;
    canvas.width = size[2];
    canvas.height = size[3];
    _water_glut_resize(size[0], size[1], size[2], size[3]);
    var early = WaterGlut.early;
    WaterGlut.early = null;
    var context = early && early[0] === canvas && depth ? early[1] : WaterGlut.makeContext(canvas, !!depth);
    if (context > 0 && GL.contexts[context].GLctx.isContextLost()) return -1;
    if (context <= 0) return context;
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
    // The page's hook: the window is made, with GLUT's title (the page keeps its own).
    if (Module['onWindowMade']) Module['onWindowMade'](UTF8ToString(title));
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
      // In the window's pixels, which a canvas smaller than the window shows scaled down.
      var rect = canvas.getBoundingClientRect();
      WaterGlut.pointer = [Math.floor(event.offsetX * WaterGlut.size[0] / Math.max(1, rect.width)),
                           Math.floor(event.offsetY * WaterGlut.size[1] / Math.max(1, rect.height))];
    });
    // Any new size of the canvas (the page's layout, a turned phone, full screen and back, a
    // new pixel ratio) is a window's resize.
    if (typeof ResizeObserver === 'function') {
      WaterGlut.observer = new ResizeObserver(function(entries) {
        WaterGlut.resize(WaterGlut.measure(canvas, entries[entries.length - 1]));
      });
      try {
        WaterGlut.observer.observe(canvas, {box: 'device-pixel-content-box'});
      } catch (e) {
        WaterGlut.observer.observe(canvas);
      }
    }
    var changed = function() { WaterGlut.resize(WaterGlut.measure(canvas, null)); };
    if (!WaterGlut.observer) {
      WaterGlut.listen(window, 'resize', changed);
      WaterGlut.listen(document, 'fullscreenchange', changed);
    }
    // A new pixel ratio (the page zoomed, the window moved to another screen) at the same
    // CSS size, which the observer may not see.
    (function watchRatio() {
      if (!window.matchMedia) return;
      var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      var handler = function() {
        query.removeEventListener('change', handler);
        changed();
        if (!WaterGlut.stopped) watchRatio();
      };
      WaterGlut.listen(query, 'change', handler);
    })();
    function tick() {
      if (WaterGlut.stopped) return;
      WaterGlut.call(_water_glut_frame);
      if (!WaterGlut.stopped) WaterGlut.frame = requestAnimationFrame(tick);
    }
    WaterGlut.frame = requestAnimationFrame(tick);
  },

  water_glut_full_screen_toggle__deps: ['$WaterGlut'],
  water_glut_full_screen_toggle: function() {
    var canvas = Module['canvas'];
    var refused = function() { WaterGlut.call(_water_glut_full_screen_refused); };
    if (document.fullscreenElement === canvas) document.exitFullscreen();
    else if (canvas.requestFullscreen) canvas.requestFullscreen().catch(refused);
    else refused();
  },
});
