// The page around the demo: picks the texture (?image=NAME of this site, a chosen or dropped
// local file, or the bundled pool.rgb), runs the program on it in a fresh module, writes the
// program's standard error line by line into #log and its exit status after it, names the
// texture it runs on, and when it ends leaves its last frame dimmed under a line that says so
// and offers to start again. Nothing leaves the browser: a local file goes straight into the
// module's own file system; a picture in a format the program does not read (GIF, WebP, BMP)
// is first made into an SGI image. The
// canvas takes the page's width (?geometry=WxH fixes its size in CSS pixels, as -geometry
// does the desktop's window); the module is fetched and compiled once, while the texture
// arrives.
'use strict';
(function () {
  const log = document.getElementById('log');
  const again = document.getElementById('again');
  const ended = document.getElementById('ended');
  const texture = document.getElementById('texture');
  let run = null;       // the module of the current run
  let last = null;      // what it ran on: [name, bytes, note], for starting again

  function line(text) {
    log.textContent += text + '\n';
  }

  const params = new URLSearchParams(location.search);

  // The module, asked for as the page starts and compiled as it arrives, once for every run.
  const compiled = (WebAssembly.compileStreaming
    ? WebAssembly.compileStreaming(fetch('water.wasm'))
    : fetch('water.wasm').then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)));
  compiled.catch(() => {});  // a run that needs it says why it failed
  // water.js, loaded beside this script (deferred after it).
  const loaded = new Promise((resolve) => {
    if (typeof createWater === 'function') resolve();
    else document.addEventListener('DOMContentLoaded', resolve);
  });

  // The canvas: the page's width at 4:3, no taller than the window, in whole CSS pixels (the
  // size the program's reshape gets); or the size ?geometry=WxH asks for.
  const geometry = /^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$/.exec(params.get('geometry') || '');
  function fit() {
    const canvas = document.getElementById('canvas');
    if (document.fullscreenElement === canvas) return;
    let width, height;
    if (geometry) {
      width = +geometry[1];
      height = +geometry[2];
    } else {
      width = Math.max(1, Math.floor(Math.min(document.body.clientWidth, window.innerHeight * 4 / 3)));
      height = Math.max(1, Math.floor(width * 3 / 4));
    }
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
    canvas.style.maxWidth = geometry ? 'none' : '';
  }
  window.addEventListener('resize', fit);
  window.addEventListener('orientationchange', fit);
  fit();

  // --- pictures --------------------------------------------------------------------------

  // The largest picture the page makes a texture of. Longer sides than WebGL's largest
  // texture would only be halved by GLU's mipmaps; and the program holds the file, its pixel
  // block and GLU's power-of-two copy at once (4 bytes a pixel each, and a third more for the
  // mipmaps), so 16 million pixels take about 300 MB of the module's 1 GiB.
  const kMaxPixels = 4096 * 4096;

  // What the program reads itself, known as it knows it by the first bytes: SGI's magic in
  // either byte order, PNG's signature (its first four bytes at least), JPEG's start marker
  // and the marker after it. Its own decoders give the same texture, orientation and lines
  // as on the desktop.
  function readByProgram(bytes) {
    const starts = (...head) => bytes.length >= head.length && head.every((b, i) => bytes[i] === b);
    return starts(0x01, 0xda) || starts(0xda, 0x01) || starts(0x89, 0x50, 0x4e, 0x47) ||
           starts(0xff, 0xd8, 0xff);
  }

  // The pixels of a decoded picture, unpremultiplied RGBA, top row first, read back through
  // WebGL: a 2-D canvas would premultiply them. (WebGL takes an ImageBitmap as it was
  // decoded: its unpack flags do not apply.)
  function pixels(bitmap) {
    const canvas = document.createElement('canvas');
    const gl = canvas.getContext('webgl', {antialias: false, depth: false, alpha: true});
    if (!gl) return null;
    const texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
    const framebuffer = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
    let rgba = null;
    if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE) {
      rgba = new Uint8Array(bitmap.width * bitmap.height * 4);
      gl.readPixels(0, 0, bitmap.width, bitmap.height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
    }
    const lose = gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return rgba;
  }

  function largestTexture() {
    const gl = document.createElement('canvas').getContext('webgl');
    const size = gl ? gl.getParameter(gl.MAX_TEXTURE_SIZE) : 4096;
    const lose = gl && gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return size;
  }

  // A verbatim SGI file of the pixels (top row first): RGB, or RGBA where any pixel is not
  // opaque; its rows bottom first, as SGI keeps them.
  function sgi(rgba, width, height) {
    const count = width * height;
    let channels = 3;
    for (let i = 3; i < rgba.length; i += 4) {
      if (rgba[i] !== 255) {
        channels = 4;
        break;
      }
    }
    const file = new Uint8Array(512 + count * channels);
    const header = new DataView(file.buffer);
    header.setUint16(0, 474);
    file[2] = 0;  // verbatim
    file[3] = 1;  // a byte a sample
    header.setUint16(4, 3);
    header.setUint16(6, width);
    header.setUint16(8, height);
    header.setUint16(10, channels);
    header.setUint32(12, 0);
    header.setUint32(16, 255);
    for (let c = 0; c < channels; c++) {
      let out = 512 + c * count;
      for (let y = height - 1; y >= 0; y--)
        for (let i = y * width * 4 + c, end = i + width * 4; i < end; i += 4) file[out++] = rgba[i];
    }
    return file;
  }

  // A file as the program takes it: an SGI image, a PNG or a JPEG as it is; a picture of
  // another format that the browser decodes made into an SGI image (scaled down to fit the
  // page, which the note says); anything else as it is, for the program's own message.
  // [bytes, note or null].
  async function asTexture(name, bytes) {
    if (readByProgram(bytes) || typeof createImageBitmap !== 'function') return [bytes, null];
    // The file's own bytes, as an image tool reads them: no colour management, no
    // premultiplied alpha.
    const options = {colorSpaceConversion: 'none', premultiplyAlpha: 'none'};
    let bitmap;
    try {
      bitmap = await createImageBitmap(new Blob([bytes]), options);
    } catch (e) {
      return [bytes, null];
    }
    let note = null;
    const side = Math.min(largestTexture(), 65535);
    const scale = Math.min(1, side / bitmap.width, side / bitmap.height,
                           Math.sqrt(kMaxPixels / (bitmap.width * bitmap.height)));
    if (scale < 1) {
      const width = Math.max(1, Math.floor(bitmap.width * scale));
      const height = Math.max(1, Math.floor(bitmap.height * scale));
      note = `${name}: ${bitmap.width} x ${bitmap.height} pixels, scaled down to ${width} x ` +
             `${height} to fit this page (at most ${side} pixels a side and ${kMaxPixels} in all)`;
      const scaled = await createImageBitmap(bitmap, {...options, resizeWidth: width,
                                                      resizeHeight: height, resizeQuality: 'high'});
      bitmap.close();
      bitmap = scaled;
    }
    const rgba = pixels(bitmap);
    const width = bitmap.width, height = bitmap.height;
    bitmap.close();
    if (!rgba) {
      console.warn(`water: ${name}: this browser cannot read the picture's pixels; given as it is`);
      return [bytes, note];
    }
    return [sgi(rgba, width, height), note];
  }

  // A name of a file of this site, relative to this page: path segments, none empty, "."
  // or "..", and nothing that a URL would take as a scheme, a query, a fragment or a
  // backslash path. The segments, or null for anything else.
  function siteName(name) {
    if (!name || name.length > 1024 || /[\\\x00-\x1f\x7f?#:]/.test(name)) return null;
    const segments = name.split('/');
    if (segments.some((s) => s === '' || s === '.' || s === '..')) return null;
    return segments;
  }

  async function fromSite(name) {
    const segments = siteName(name);
    if (!segments) {
      texture.textContent = 'none';
      line(`image=${JSON.stringify(name)} refused: name a file of this site relative to ` +
           'this page, such as pool.rgb');
      return;
    }
    const url = new URL(segments.map(encodeURIComponent).join('/'), location.href);
    let bytes = null, note = null;
    try {
      const response = await fetch(url);
      if (response.ok) bytes = new Uint8Array(await response.arrayBuffer());
      else console.warn(`water: ${url}: HTTP ${response.status}; the program will not find ${name}`);
    } catch (e) {
      console.warn(`water: ${url}: ${e.message}; the program will not find ${name}`);
    }
    // A file the site does not have is one the program cannot open: it says so itself.
    if (bytes) [bytes, note] = await asTexture(name, bytes);
    start(name, bytes, note);
  }

  // A local file keeps its own name, without any folder a script may have put in it, unless
  // it has none usable.
  async function fromFile(file) {
    const base = file.name.split(/[/\\]/).pop();
    const name = base && base !== '.' && base !== '..' ? base : 'image.rgb';
    const [bytes, note] = await asTexture(name, new Uint8Array(await file.arrayBuffer()));
    start(name, bytes, note);
  }

  // A run replaced: its canvas goes, and its context with it.
  function stop() {
    if (run && run.waterFree) run.waterFree();
    run = null;
  }

  // The run ended: its last frame stays, dimmed (a context the browser lost has none to show).
  function finished(module, lost) {
    if (module !== run) return;
    if (module.waterStop) module.waterStop();
    ended.classList.toggle('lost', lost);
    ended.hidden = false;
    again.hidden = false;
  }

  async function start(name, bytes, note) {
    stop();
    last = [name, bytes, note];
    again.hidden = true;
    ended.hidden = true;
    texture.textContent = name;
    log.textContent = '';
    if (note) line(note);
    const old = document.getElementById('canvas');
    const canvas = old.cloneNode(false);
    old.replaceWith(canvas);
    canvas.addEventListener('click', () => canvas.focus());
    let lost = false;
    canvas.addEventListener('webglcontextlost', () => { lost = true; });
    // A context lost and then given back (the browser's GPU process started anew, say)
    // starts the ended demo again by itself, as Start again would, with a line that says so.
    canvas.addEventListener('webglcontextrestored', () => {
      if (module !== run || ended.hidden) return;
      start(...last);
      line('The browser gave this page its WebGL context back: the demo starts again.');
    });

    let pending = [];  // the bytes of the line the program is writing to standard error
    const decoder = new TextDecoder();
    const flush = () => {
      if (pending.length) line(decoder.decode(new Uint8Array(pending)));
      pending = [];
    };
    const module = {
      canvas,
      arguments: [name],
      thisProgram: 'water',
      print: (text) => console.log(text),
      // The module compiled once, as the page started.
      instantiateWasm: (imports, receive) => {
        compiled.then((m) => WebAssembly.instantiate(m, imports).then((i) => receive(i, m)))
          .catch((e) => {
            console.error(`water: the module does not start: ${e}`);
            finished(module);
          });
        return {};
      },
      printErr: (text) => console.warn(text),
      stderr: (byte) => {
        if (module !== run || byte === null) return;
        if (byte === 10) flush();
        else pending.push(byte);
      },
      // The file goes where the program looks for it; should that fail, the program finds
      // no file and says so itself.
      preRun: [(m) => {
        if (!bytes) return;
        try {
          const slash = name.lastIndexOf('/');
          if (slash > 0) m.FS.mkdirTree(name.slice(0, slash));
          m.FS.writeFile(name, bytes);
        } catch (e) {
          console.error(`water: ${name} cannot be placed for the program: ${e}`);
        }
      }],
      // The window is made (GLUT's title is the program's, not the page's): a run that was
      // replaced while it loaded stops here, before its first frame.
      onWindowMade: () => {
        if (module !== run) module.waterStop();
      },
      onExit: (status) => {
        if (module !== run) return;
        flush();
        line(`exit status ${status & 255}`);
        finished(module, lost);
      },
      onAbort: (what) => {
        console.error(`water: the program aborted: ${what}`);
        finished(module, lost);
      },
    };
    run = module;
    await loaded;
    if (module !== run) return;
    if (typeof createWater !== 'function') {
      console.error('water: water.js did not load; the program cannot start');
      finished(module);
      return;
    }
    createWater(module).catch((e) => {
      console.error(`water: the program did not start: ${e}`);
      finished(module, lost);
    });
    canvas.focus();
  }

  again.addEventListener('click', () => start(...last));
  document.getElementById('file').addEventListener('change', (event) => {
    if (event.target.files.length) fromFile(event.target.files[0]);
    event.target.value = '';
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    if (event.dataTransfer.files.length) fromFile(event.dataTransfer.files[0]);
  });
  for (const button of document.querySelectorAll('#keys button')) {
    button.addEventListener('click', () => {
      if (run && run.waterKey) run.waterKey(button.dataset.key);
      const canvas = document.getElementById('canvas');
      if (document.fullscreenElement !== canvas) canvas.focus();
    });
  }

  fromSite(params.has('image') ? params.get('image') : 'pool.rgb');
})();
