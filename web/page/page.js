// The page around the demo: picks the texture (?image=NAME of this site, a chosen or dropped
// local file, or the bundled pool.rgb), runs the program on it in a fresh module, writes the
// program's standard error line by line into #log and its exit status after it, names the
// texture it runs on, and when it ends leaves its last frame dimmed under the program's last
// line and a button to start again (after a refused name, one that runs the bundled texture;
// after a texture the program refused, both).
// Nothing leaves the browser: a local file goes straight into the module's own file system; a
// picture in a format the program does not read (GIF, WebP, BMP) is first made into an SGI
// image, turned upright as its EXIF orientation says (pictures.js). The run itself, on the
// page's thread or in its worker, is run.js's; the canvas's box is layout.js's, the ends
// ends.js's. The module is fetched and compiled once, while the texture arrives.
import {asTexture} from './pictures.js';
import {fitted, sizeNote} from './layout.js';
import {hideEnd, showEnd, shown} from './ends.js';
import {aheadOn, launch, workerAhead} from './run.js';

const log = document.getElementById('log');
const again = document.getElementById('again');
const bundled = document.getElementById('bundled');
const texture = document.getElementById('texture');
const keys = document.querySelectorAll('#keys button');
let run = null;       // the current run (run.js)
let last = null;      // what it ran on: [name, bytes, note], for starting again
let said = null;      // the last line the current run's program wrote

function line(text) {
  log.textContent += text + '\n';
}

// The page's own lines that stand above a run's in #log.
function notes(note) {
  log.textContent = '';
  if (note) line(note);
}


const params = new URLSearchParams(location.search);

// The page's text shown first (its first contentful paint): the module and the texture are
// asked for after it, and the program's WebGL context made after it, while the browser's
// GPU process is no longer busy starting. A browser that tells no paints, or a page not
// shown (a tab in the background), waits no longer than kPaintWait ms.
const kPaintWait = 1000;
const painted = new Promise((resolve) => {
  const types = typeof PerformanceObserver === 'function' && PerformanceObserver.supportedEntryTypes;
  if (!types || types.indexOf('paint') < 0) return resolve();
  const observer = new PerformanceObserver((list) => {
    if (list.getEntriesByName('first-contentful-paint').length) resolve();
  });
  observer.observe({type: 'paint', buffered: true});
  setTimeout(resolve, kPaintWait);
}).then(() => new Promise((resolve) => setTimeout(resolve)));

// The module, asked for once the page has painted and compiled as it arrives, once for
// every run.
const compiled = painted.then(() => (WebAssembly.compileStreaming
  ? WebAssembly.compileStreaming(fetch('water.wasm'))
  : fetch('water.wasm').then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b))));
compiled.catch(() => {});  // a run that needs it says why it failed
// water.js, loaded beside the page's scripts (deferred after them).
const loaded = new Promise((resolve) => {
  if (typeof createWater === 'function') resolve();
  else document.addEventListener('DOMContentLoaded', resolve);
});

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
    stop();
    texture.textContent = 'none';
    notes(null);
    const refused = `image=${JSON.stringify(name)} refused: name a file of this site ` +
                    'relative to this page, such as pool.rgb';
    line(refused);
    showEnd('refusedName', refused, undefined, false);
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
  if (run) run.free();
  run = null;
}

// The run ended, with an exit status or without (it did not start, or aborted): its end
// of kEnds.
function finished(code) {
  run.stop();
  const end = code === undefined ? 'stopped' : code === 0 ? 'done'
    : made && !lost ? 'refusedTexture' : 'failed';
  showEnd(end, said, code, lost);
}

let lost = false;     // whether the current run's context was lost
let made = false;     // whether the current run's window was made
let onThread = false; // the demo runs on the page's own thread: a worker's canvas has no WebGL

// What the run tells (web/page/module.js), from the page's thread or its worker alike.
function told(from, m) {
  if (from !== run) {
    // A run replaced while it loaded stops before its first frame.
    if (m.windowMade) from.stop();
    return;
  }
  if (m.windowMade) {
    made = true;
    // A ?geometry= scaled down: the page's line on it heads the log, with the buffer made.
    const size = sizeNote(m.buffer);
    if (size) log.textContent = size + '\n' + log.textContent;
  } else if (m.line !== undefined) {
    said = m.line;
    line(said);
  } else if (m.console) {
    console[m.console](m.text);
  } else if (m.lost) {
    lost = true;
  } else if (m.restored) {
    // A context lost and then given back (the browser's GPU process started anew, say)
    // starts the ended demo again by itself, as Start again would, with a line that says so.
    if (!shown()) return;
    start(...last);
    line('The browser gave this page its WebGL context back: the demo starts again.');
  } else if (m.exit !== undefined) {
    line(`exit status ${m.exit}`);
    finished(m.exit);
  } else if (m.failed) {
    console.error(`water: ${m.failed}`);
    finished();
  } else if (m.noContext) {
    // The worker's canvas has no WebGL here: the run starts again on this thread.
    onThread = true;
    start(...last);
  }
}

async function start(name, bytes, note) {
  stop();
  last = [name, bytes, note];
  said = null;
  lost = made = false;
  hideEnd();
  texture.textContent = name;
  notes(note);
  // A new canvas for each run, but for the one the worker made ahead draws on.
  const old = document.getElementById('canvas');
  const canvas = aheadOn(old) ? old : old.cloneNode(false);
  if (canvas !== old) {
    old.replaceWith(canvas);
    delete canvas.dataset.thread;  // the run says where it runs
  }
  canvas.onclick = () => canvas.focus({preventScroll: true});
  const pending = {key: () => false, stop() {}, free() {}};  // the run until it is launched
  run = pending;
  await Promise.all([loaded, fitted]);
  if (run !== pending) return;
  if (typeof createWater !== 'function') {
    console.error('water: water.js did not load; the program cannot start');
    finished();
    return;
  }
  // The keyboard is the canvas's, and the page stays where it is.
  canvas.focus({preventScroll: true});
  const launched = launch(canvas, name, bytes, compiled, onThread, (m) => told(launched, m));
  run = launched;
}

again.addEventListener('click', () => start(...last));
bundled.addEventListener('click', () => fromSite('pool.rgb'));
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
for (const button of keys) {
  button.addEventListener('click', () => {
    if (run) run.key(button.dataset.key);
    const canvas = document.getElementById('canvas');
    if (document.fullscreenElement !== canvas && !shown()) canvas.focus({preventScroll: true});
  });
}

// The worker for the first run made at once (web/page/run.js), while the texture arrives.
Promise.all([painted, loaded]).then(() => workerAhead(document.getElementById('canvas')));
painted.then(() => fromSite(params.has('image') ? params.get('image') : 'pool.rgb'));

