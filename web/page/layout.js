// The canvas's layout: its box on the page in whole CSS pixels (the style's, or the size
// ?geometry=WxH asks for, as -geometry does the desktop's window, within the largest drawing
// buffer the page makes) and, for the program's reshape, its CSS size with its drawing
// buffer's device pixels.
import {bufferScale} from './pictures.js';

// The size ?geometry=WxH asks for, scaled down where the drawing buffer would be larger
// than the browser's largest.
function bounded(width, height) {
  const ratio = window.devicePixelRatio || 1;
  const scale = bufferScale(width * ratio, height * ratio);
  if (scale === 1) return [width, height];
  return [Math.max(1, Math.floor(width * scale)), Math.max(1, Math.floor(height * scale))];
}
const geometry = /^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$/.exec(
  new URLSearchParams(location.search).get('geometry') || '');
const asked = geometry && bounded(+geometry[1], +geometry[2]);

// The page's line on a ?geometry= it scaled down, with the drawing buffer the program's
// window got ([width, height] in device pixels, as the layer tells it: WebGL may give less
// than asked, as Chromium's worker does past about 33 million pixels); null for any other.
export function sizeNote(buffer) {
  if (!asked || (asked[0] === +geometry[1] && asked[1] === +geometry[2])) return null;
  return `geometry=${geometry[1]}x${geometry[2]}: more than the largest drawing buffer this page ` +
         `makes; scaled down to ${asked[0]}x${asked[1]}, drawn in a buffer of ${buffer[0]} x ` +
         `${buffer[1]} device pixels (${window.devicePixelRatio || 1} a CSS pixel here)`;
}

// The canvas: the box the page's style lays out (the page's width at 4:3, no taller than
// the window below the title; on a turned touch screen beside the keys), in whole CSS
// pixels, and on a touch screen small enough for the keys under it to show as well: the
// size the program's reshape gets. Or the size ?geometry= asks for.
function fit() {
  const canvas = document.getElementById('canvas');
  if (document.fullscreenElement === canvas) return;
  if (asked) {
    canvas.style.width = `${asked[0]}px`;
    canvas.style.height = `${asked[1]}px`;
    canvas.style.maxWidth = 'none';
    return;
  }
  canvas.style.width = canvas.style.height = '';
  const box = canvas.getBoundingClientRect();
  const margin = parseFloat(getComputedStyle(document.body).marginBottom) || 0;
  let height = Math.min(box.height, window.innerHeight - box.top - window.scrollY - margin);
  const below = document.getElementById('keys').getBoundingClientRect();
  if (below.height > 0 && below.top >= box.bottom)
    height -= Math.max(0, below.bottom + window.scrollY + margin - window.innerHeight);
  const width = Math.max(1, Math.floor(Math.min(box.width, height * 4 / 3)));
  canvas.style.width = `${width}px`;
  canvas.style.height = `${Math.max(1, Math.floor(width * 3 / 4))}px`;
}
window.addEventListener('resize', fit);
window.addEventListener('orientationchange', fit);
// Fitted in a task of its own: the page's first layout (its fonts found, its text shaped)
// is then not the page's long task, and the browser may paint before it, the style's box
// shown until then. The program starts on the fitted canvas.
export const fitted = new Promise((resolve) => setTimeout(() => {
  fit();
  resolve();
}));

// The canvas as laid out: [CSS width, CSS height, device width, device height], from its CSS
// size times the pixel ratio, or from a ResizeObserver's device box, which is exact where the
// canvas does not start on a whole device pixel; null for a canvas not laid out.
export function layoutOf(canvas, entry) {
  const rect = canvas.getBoundingClientRect();
  if (rect.width < 1 || rect.height < 1) return null;
  const ratio = window.devicePixelRatio || 1;
  let width = Math.round(rect.width * ratio), height = Math.round(rect.height * ratio);
  // The device box, where it agrees with the ratio (an emulated ratio has it at 1).
  const device = entry && entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
  if (device && Math.abs(device.inlineSize - width) <= 1 && Math.abs(device.blockSize - height) <= 1) {
    width = device.inlineSize;
    height = device.blockSize;
  }
  return [rect.width, rect.height, width, height];
}
