// The page around the demo: picks the texture (?image=NAME of this site, a chosen or dropped
// local file, or the bundled pool.rgb), runs the program on it in a fresh module, writes the
// program's standard error line by line into #log and its exit status after it, names the
// texture it runs on, and when it ends leaves its last frame dimmed under a line that says so
// and offers to start again. Nothing leaves the browser: a local file goes straight into the
// module's own file system.
'use strict';
(function () {
  const log = document.getElementById('log');
  const again = document.getElementById('again');
  const ended = document.getElementById('ended');
  const texture = document.getElementById('texture');
  let run = null;       // the module of the current run
  let last = null;      // what it ran on: [name, bytes], for starting again

  function line(text) {
    log.textContent += text + '\n';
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
    let bytes = null;
    try {
      const response = await fetch(url);
      if (response.ok) bytes = new Uint8Array(await response.arrayBuffer());
      else console.warn(`water: ${url}: HTTP ${response.status}; the program will not find ${name}`);
    } catch (e) {
      console.warn(`water: ${url}: ${e.message}; the program will not find ${name}`);
    }
    // A file the site does not have is one the program cannot open: it says so itself.
    start(name, bytes);
  }

  // A local file keeps its own name, without any folder a script may have put in it, unless
  // it has none usable.
  async function fromFile(file) {
    const base = file.name.split(/[/\\]/).pop();
    const name = base && base !== '.' && base !== '..' ? base : 'image.rgb';
    start(name, new Uint8Array(await file.arrayBuffer()));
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

  function start(name, bytes) {
    stop();
    last = [name, bytes];
    again.hidden = true;
    ended.hidden = true;
    texture.textContent = name;
    log.textContent = '';
    const old = document.getElementById('canvas');
    const canvas = old.cloneNode(false);
    old.replaceWith(canvas);
    canvas.addEventListener('click', () => canvas.focus());
    let lost = false;
    canvas.addEventListener('webglcontextlost', () => { lost = true; });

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
      setWindowTitle: () => {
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

  const params = new URLSearchParams(location.search);
  fromSite(params.has('image') ? params.get('image') : 'pool.rgb');
})();
