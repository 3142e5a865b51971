// What the two frame floors (floor.html, work.html) set up alike: the canvas's WebGL
// context, the surface's shaders (colour times texture, linear fog into the sky), a 512 x 512
// mipmapped texture and the demo's view. Each page makes its own vertices; everyFrame
// draws them.
'use strict';
const gl = document.getElementById('canvas').getContext('webgl', {
  alpha: false, depth: true, stencil: false, antialias: false, preserveDrawingBuffer: false});

function program(vertex, fragment) {
  const p = gl.createProgram();
  for (const [type, source] of [[gl.VERTEX_SHADER, vertex], [gl.FRAGMENT_SHADER, fragment]]) {
    const s = gl.createShader(type);
    gl.shaderSource(s, source);
    gl.compileShader(s);
    gl.attachShader(p, s);
  }
  ['a_position', 'a_color', 'a_texcoord'].forEach((name, i) => gl.bindAttribLocation(p, i, name));
  gl.linkProgram(p);
  return p;
}
const surface = program(`
  attribute vec3 a_position; attribute vec4 a_color; attribute vec2 a_texcoord;
  uniform mat4 u_modelview, u_projection;
  varying vec4 v_color; varying vec2 v_texcoord; varying float v_fog_depth;
  void main() {
    vec4 eye = u_modelview * vec4(a_position, 1.0);
    gl_Position = u_projection * eye;
    v_color = a_color; v_texcoord = a_texcoord; v_fog_depth = abs(eye.z);
  }`, `
  precision highp float;
  uniform sampler2D u_sampler;
  varying vec4 v_color; varying vec2 v_texcoord; varying float v_fog_depth;
  void main() {
    vec4 color = v_color * texture2D(u_sampler, v_texcoord);
    float f = clamp((2.7 - v_fog_depth) / 1.7, 0.0, 1.0);
    gl_FragColor = vec4(mix(vec3(0.4, 0.3, 0.8), color.rgb, f), color.a);
  }`);

const texels = new Uint8Array(512 * 512 * 3);
for (let i = 0; i < texels.length; i++) texels[i] = (i * 2654435761) >>> 24;
gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB, 512, 512, 0, gl.RGB, gl.UNSIGNED_BYTE, texels);
gl.generateMipmap(gl.TEXTURE_2D);
gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_LINEAR);
gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);

// The demo's view: frustum, the viewer 2 away, tilt 50 degrees, the grid centred and
// stretched threefold (column-major, as GL keeps matrices).
const c = Math.cos(50 * Math.PI / 180), s = Math.sin(50 * Math.PI / 180);
const modelview = [3, 0, 0, 0, 0, c, s, 0, 0, -3 * s, 3 * c, 0,
                   -1.5, 1.5 * -s, 1.5 * c - 2, 1];
const projection = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -5.5 / 4.5, -1, 0, 0, -5 / 4.5, 0];
gl.useProgram(surface);
gl.uniformMatrix4fv(gl.getUniformLocation(surface, 'u_modelview'), false, modelview);
gl.uniformMatrix4fv(gl.getUniformLocation(surface, 'u_projection'), false, projection);
gl.enable(gl.DEPTH_TEST);
gl.clearColor(0.4, 0.3, 0.8, 1);

// Each animation frame: the page's work of the frame, then the 58 strips of 116 vertices drawn,
// then what over draws over them (if any).
function everyFrame(work, over) {
  const frame = () => {
    work();
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    for (let j = 0; j < 58; j++) gl.drawArrays(gl.TRIANGLE_STRIP, j * 116, 116);
    if (over) over();
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}
