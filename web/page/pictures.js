// The page's pictures: a file as the program takes it (asTexture): an SGI image,
// a PNG or a JPEG as it is, known by the reader's numbers (reader.js); a picture of another
// format the browser decodes made into a verbatim SGI image, upright as its EXIF orientation
// says and scaled down to fit the page; and what this browser's WebGL takes, looked up in a
// context of its own (the largest texture, the largest drawing buffer).
import {largestBufferSide, reader} from './reader.js';
let largest = 0;  // the largest drawing buffer's side, once looked up

// The largest picture the page makes a texture of. Longer sides than WebGL's largest
// texture would only be halved by GLU's mipmaps; and the program holds the file, its pixel
// block and GLU's power-of-two copy at once (4 bytes a pixel each, and a third more for the
// mipmaps), so 16 million pixels take about 300 MB of the module's 1 GiB.
const kMaxPixels = 4096 * 4096;

// What the program reads itself, known as it knows it by the first bytes (reader.js, the
// reader's numbers written at build time): a format's signature (or as much of it as a
// shorter file has, at least its least bytes), or SGI's magic in either byte order. Its own
// decoders give the same texture, orientation and lines as on the desktop.
function readByProgram(bytes) {
  const starts = (head) => head.every((b, i) => i >= bytes.length || bytes[i] === b);
  const magic = reader.sgiMagic;
  return reader.formats.some((f) => bytes.length >= f.least && starts(f.signature)) ||
         (bytes.length >= 2 && (starts([magic >> 8, magic & 255]) || starts([magic & 255, magic >> 8])));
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

// What this browser's WebGL takes, from a context of its own: (name) => value.
function limit(name, otherwise) {
  const gl = document.createElement('canvas').getContext('webgl');
  const value = gl ? gl.getParameter(gl[name]) : otherwise;
  const lose = gl && gl.getExtension('WEBGL_lose_context');
  if (lose) lose.loseContext();
  return value;
}

function largestTexture() {
  return limit('MAX_TEXTURE_SIZE', 4096);
}

// The largest side of a drawing buffer: WebGL gives a smaller buffer than asked past it.
// The browser's, but never more than the layer's own bound (web/layer/buffer.h says why).
function largestBuffer() {
  if (!largest) {
    const viewport = limit('MAX_VIEWPORT_DIMS', [4096, 4096]);
    largest = Math.min(viewport[0], viewport[1], largestBufferSide);
  }
  return largest;
}

// The scale (1, or less) that brings a drawing buffer of width x height device pixels
// within the largest. Phones' and desktops' WebGL all take 4096 a side, and most far more:
// only a larger buffer costs the look-up (a WebGL context of its own, once).
export function bufferScale(width, height) {
  if (width <= 4096 && height <= 4096) return 1;
  return Math.min(1, largestBuffer() / width, largestBuffer() / height);
}

// The EXIF orientation of a WebP, 1 to 8 (1 where it has none), which browsers decode as
// stored: its RIFF chunks (a FourCC, a 32-bit little-endian size, the data, padded to an
// even size), of which EXIF holds a TIFF block, after JPEG's "Exif\0\0" from some writers.
// Read as the program reads a JPEG's: tag 0x0112 of the first directory, one SHORT (or
// LONG) of 1 to 8.
function webpOrientation(bytes) {
  const text = (at, n) => String.fromCharCode(...bytes.subarray(at, at + n));
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length < 12 || text(0, 4) !== 'RIFF' || text(8, 4) !== 'WEBP') return 1;
  let at = 12;
  while (at + 8 <= bytes.length && text(at, 4) !== 'EXIF')
    at += 8 + view.getUint32(at + 4, true) + (view.getUint32(at + 4, true) & 1);
  if (at + 8 > bytes.length) return 1;
  const end = Math.min(bytes.length, at + 8 + view.getUint32(at + 4, true));
  let tiff = at + 8;
  if (text(tiff, 6) === 'Exif\0\0') tiff += 6;
  const little = text(tiff, 4) === 'II*\0';
  if (end - tiff < 8 || (!little && text(tiff, 4) !== 'MM\0*')) return 1;
  const u16 = (offset) => view.getUint16(tiff + offset, little);
  const u32 = (offset) => view.getUint32(tiff + offset, little);
  const directory = u32(4);
  if (directory + 2 > end - tiff) return 1;
  for (let i = 0, entries = u16(directory); i < entries; i++) {
    const entry = directory + 2 + 12 * i;
    if (entry + 12 > end - tiff) return 1;
    if (u16(entry) !== 0x0112) continue;
    if (u32(entry + 4) !== 1) return 1;
    const type = u16(entry + 2);
    const value = type === 3 ? u16(entry + 8) : type === 4 ? u32(entry + 8) : 0;
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

// The picture upright: pixels (RGBA, top row first) of width x height as stored, shown as
// the EXIF orientation says (2 mirrors left to right, 3 turns by half a turn, 4 mirrors top
// to bottom, 5 to 8 exchange the sides: 6 is stored a quarter turn anticlockwise of
// upright, 8 clockwise, 5 and 7 mirrored about a diagonal). [pixels, width, height].
function upright(rgba, width, height, orientation) {
  if (orientation === 1) return [rgba, width, height];
  // Where pixel (x, y) of the shown picture is stored: origin + x * across + y * down.
  const last = width * height - 1;
  const [origin, across, down] = {2: [width - 1, -1, width], 3: [last, -1, -width],
                                  4: [last - width + 1, 1, -width], 5: [0, width, 1],
                                  6: [last - width + 1, -width, 1], 7: [last, -width, -1],
                                  8: [width - 1, width, -1]}[orientation];
  const [shownWidth, shownHeight] = orientation >= 5 ? [height, width] : [width, height];
  const from = new Uint32Array(rgba.buffer, rgba.byteOffset, width * height);
  const shown = new Uint8Array(rgba.length), to = new Uint32Array(shown.buffer);
  for (let y = 0, i = 0; y < shownHeight; y++)
    for (let x = 0, at = origin + y * down; x < shownWidth; x++, at += across) to[i++] = from[at];
  return [shown, shownWidth, shownHeight];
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
  header.setUint16(0, reader.sgiMagic);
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
// page, which the note says; a WebP turned as its EXIF orientation says); anything else as
// it is, for the program's own message.
// [bytes, note or null].
export async function asTexture(name, bytes) {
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
  const orientation = webpOrientation(bytes);
  const sides = (w, h) => orientation >= 5 ? `${h} x ${w}` : `${w} x ${h}`;  // as shown
  const side = Math.min(largestTexture(), reader.maxSide);
  const scale = Math.min(1, side / bitmap.width, side / bitmap.height,
                         Math.sqrt(kMaxPixels / (bitmap.width * bitmap.height)));
  if (scale < 1) {
    const width = Math.max(1, Math.floor(bitmap.width * scale));
    const height = Math.max(1, Math.floor(bitmap.height * scale));
    note = `${name}: ${sides(bitmap.width, bitmap.height)} pixels, scaled down to ` +
           `${sides(width, height)} to fit this page (at most ${side} pixels a side and ` +
           `${kMaxPixels} in all)`;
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
  return [sgi(...upright(rgba, width, height, orientation)), note];
}
