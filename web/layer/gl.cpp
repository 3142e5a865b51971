// The window layer's OpenGL 1.1 in the browser: the subset the demo draws with, over WebGL 1.
// Platform:     the browser (Emscripten, WebGL 1): Chromium, WebKit and Firefox alike.
// Provides:     the calls of include/GL/gl.h: the matrix stacks, immediate mode, linear fog,
//               the texture's modulate environment, rectangles and bitmaps at a raster
//               position, on two small shader programs. Vertices queue in one array and go to
//               WebGL in one upload per run of unchanged state (a frame's 58 surface strips
//               are one upload and one draw).
// Limits:       one texture (the GL 1.1 default texture, a real texture object behind the
//               program's back); linear fog only, from the eye-space depth |z|, as Mesa takes
//               it, per fragment; glBegin's primitives are drawn smooth (flat shading is
//               honoured only where the vertices share one colour, as a rectangle's do);
//               bitmaps take the raster colour, untextured and unfogged; points, lines and
//               triangles only (no quads or polygons), no lighting, display lists, texture
//               matrix or edge flags. A call outside these limits says so once on the
//               browser's console (water_warn_once).
// Dependencies: WebGL 1 through Emscripten's GL library (webgl.h); the context glut.js makes.
#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <functional>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <emscripten/console.h>

#include "layer.h"
#include "webgl.h"

namespace {

struct Matrix {
    float m[16];  // column-major, as GL keeps it
};

constexpr Matrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

Matrix multiply(const Matrix &a, const Matrix &b)
{
    Matrix r;
    for (int c = 0; c < 4; c++)
        for (int row = 0; row < 4; row++) {
            float sum = 0;
            for (int k = 0; k < 4; k++) sum += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = sum;
        }
    return r;
}

// GL 1.1 guarantees 32 modelview and 2 projection entries; both get 32 here.
constexpr int kStackDepth = 32;

struct Stack {
    Matrix entries[kStackDepth] = {kIdentity};
    int top = 0;
};

// One vertex as the shaders take it: position, colour (clamped to 0..1 as GL clamps it, in
// bytes), texture coordinates (for bitmaps the position is already in normalised device
// coordinates and s, t address the glyph atlas).
struct Vertex {
    float x, y, z;
    unsigned char rgba[4];
    float s, t;
};

unsigned char color_byte(float c)
{
    return static_cast<unsigned char>(c <= 0 ? 0 : c >= 1 ? 255 : c * 255 + 0.5f);
}

enum class Program { Surface, Bitmap };

struct Draw {
    Program program;
    GLenum mode;
    int first, count;
};

struct State {
    Stack modelview, projection;
    Stack *matrices = &modelview;
    unsigned char color[4] = {255, 255, 255, 255};
    float texcoord[2] = {0, 0};
    GLenum shade = GL_SMOOTH;
    bool fog = false, texture = false;
    GLint fog_mode = GL_EXP;  // GL's initial mode; only GL_LINEAR is drawn
    float fog_start = 0, fog_end = 1;
    float fog_color[4] = {0, 0, 0, 0};
    GLint viewport[4] = {0, 0, 0, 0};  // in window pixels, as the program set it
    float pixel_scale[2] = {1, 1};      // buffer pixels per window pixel

    // The raster position in window coordinates, its colour, and whether it lies in view.
    float raster[3] = {0, 0, 0};
    float raster_color[4] = {1, 1, 1, 1};
    float color_float[4] = {1, 1, 1, 1};
    bool raster_valid = true;

    // Immediate mode: the primitive being built, and what is queued for WebGL.
    bool inside = false, joined = false;
    GLenum mode = 0;
    size_t begin = 0;
    std::vector<Vertex> vertices;  // this frame's, from the first
    size_t uploaded = 0;           // how many of them the vertex buffer holds
    std::vector<Draw> draws;       // those not yet drawn
};

State gl;

struct Shader {
    GLuint program = 0;
    GLint modelview = -1, projection = -1, texture = -1, fog_on = -1, fog = -1, fog_color = -1;
};
Shader surface, bitmap;
GLuint vertex_buffer = 0;
// Vertices after which a frame's buffer starts afresh even without the frame's end.
constexpr size_t kFrameVertices = 1 << 20;
size_t vertex_buffer_bytes = 0;
GLuint texture_object = 0, atlas_object = 0;

// Glyph atlas: every glyph of every font, packed in rows; where a glyph lies in it.
constexpr int kAtlasWidth = 512;
int atlas_height = 0;
struct AtlasSpot {
    const WaterGlyph *glyph;
    int x, y;
};
std::vector<AtlasSpot> atlas;

}  // namespace

void water_warn_once(const char *text)
{
    static std::set<std::string> said;
    if (said.insert(text).second) emscripten_console_warn((WATER_LAYER_PREFIX + std::string(text)).c_str());
}

namespace {

// A limit the layer meets, said once, in printf's terms.
__attribute__((format(printf, 1, 2))) void warn(const char *format, ...)
{
    char text[160];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    water_warn_once(text);
}

void unsupported(const char *call, GLenum value)
{
    warn("%s(0x%04X) is not supported; ignored", call, value);
}

// The surface program: the fixed-function pipeline of GL 1.1 as the demo uses it.
const char *const kSurfaceVertex = R"(
attribute vec3 a_position;
attribute vec4 a_color;
attribute vec2 a_texcoord;
uniform mat4 u_modelview;
uniform mat4 u_projection;
varying vec4 v_color;
varying vec2 v_texcoord;
varying float v_fog_depth;
void main() {
    vec4 eye = u_modelview * vec4(a_position, 1.0);
    gl_Position = u_projection * eye;
    v_color = a_color;
    v_texcoord = a_texcoord;
    v_fog_depth = abs(eye.z);
})";

const char *const kSurfaceFragment = R"(
precision highp float;
uniform bool u_texture;
uniform sampler2D u_sampler;
uniform bool u_fog_on;    // linear fog
uniform vec2 u_fog;       // start, end
uniform vec4 u_fog_color;
varying vec4 v_color;
varying vec2 v_texcoord;
varying float v_fog_depth;
void main() {
    vec4 color = v_color;
    if (u_texture) color *= texture2D(u_sampler, v_texcoord);
    if (u_fog_on) {
        float f = (u_fog.y - v_fog_depth) / (u_fog.y - u_fog.x);
        color.rgb = mix(u_fog_color.rgb, color.rgb, clamp(f, 0.0, 1.0));
    }
    gl_FragColor = color;
})";

// The bitmap program: glyph pixels in the raster colour where the atlas has them.
const char *const kBitmapVertex = R"(
attribute vec3 a_position;
attribute vec4 a_color;
attribute vec2 a_texcoord;
varying vec4 v_color;
varying vec2 v_texcoord;
void main() {
    gl_Position = vec4(a_position, 1.0);
    v_color = a_color;
    v_texcoord = a_texcoord;
})";

const char *const kBitmapFragment = R"(
precision mediump float;
uniform sampler2D u_atlas;
varying vec4 v_color;
varying vec2 v_texcoord;
void main() {
    if (texture2D(u_atlas, v_texcoord).a < 0.5) discard;
    gl_FragColor = v_color;
})";

GLuint compile(GLenum type, const char *source)
{
    const GLuint shader = emscripten_glCreateShader(type);
    emscripten_glShaderSource(shader, 1, &source, nullptr);
    emscripten_glCompileShader(shader);
    return shader;
}

// A shader's compile log, once the program it is in did not link.
void say_why(GLuint shader)
{
    GLint ok = 0;
    emscripten_glGetShaderiv(shader, WEBGL_COMPILE_STATUS, &ok);
    if (ok) return;
    char log[512] = "";
    emscripten_glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    water_warn_once((std::string("a shader does not compile: ") + log).c_str());
}

// Only the link's status is asked for (a shader that does not compile fails the link): each
// such question waits for the GPU process, which is slow to answer as the page starts.
bool link(Shader &s, const char *vertex, const char *fragment)
{
    const GLuint vs = compile(WEBGL_VERTEX_SHADER, vertex);
    const GLuint fs = compile(WEBGL_FRAGMENT_SHADER, fragment);
    s.program = emscripten_glCreateProgram();
    emscripten_glAttachShader(s.program, vs);
    emscripten_glAttachShader(s.program, fs);
    emscripten_glBindAttribLocation(s.program, 0, "a_position");
    emscripten_glBindAttribLocation(s.program, 1, "a_color");
    emscripten_glBindAttribLocation(s.program, 2, "a_texcoord");
    emscripten_glLinkProgram(s.program);
    GLint ok = 0;
    emscripten_glGetProgramiv(s.program, WEBGL_LINK_STATUS, &ok);
    if (!ok) {
        say_why(vs);
        say_why(fs);
        water_warn_once("a shader program does not link");
        return false;
    }
    s.modelview = emscripten_glGetUniformLocation(s.program, "u_modelview");
    s.projection = emscripten_glGetUniformLocation(s.program, "u_projection");
    s.texture = emscripten_glGetUniformLocation(s.program, "u_texture");
    s.fog_on = emscripten_glGetUniformLocation(s.program, "u_fog_on");
    s.fog = emscripten_glGetUniformLocation(s.program, "u_fog");
    s.fog_color = emscripten_glGetUniformLocation(s.program, "u_fog_color");
    emscripten_glUseProgram(s.program);
    // The program's texture on unit 0, the glyph atlas on unit 1.
    emscripten_glUniform1i(emscripten_glGetUniformLocation(s.program, "u_sampler"), 0);
    emscripten_glUniform1i(emscripten_glGetUniformLocation(s.program, "u_atlas"), 1);
    return true;
}

extern "C" {
extern const WaterBitmapFont water_font_helvetica_10, water_font_helvetica_18,
    water_font_times_roman_24;
}

// Packs every glyph into rows of the atlas and uploads it as one alpha texture.
void build_atlas()
{
    const WaterBitmapFont *fonts[] = {&water_font_helvetica_10, &water_font_helvetica_18,
                                      &water_font_times_roman_24};
    int x = 0, y = 0, row = 0;
    for (const WaterBitmapFont *font : fonts)
        for (const WaterGlyph &g : font->glyphs) {
            if (!g.bits || g.width == 0 || g.height == 0) continue;
            if (x + g.width > kAtlasWidth) {
                x = 0;
                y += row;
                row = 0;
            }
            atlas.push_back({&g, x, y});
            x += g.width + 1;
            row = row > g.height + 1 ? row : g.height + 1;
        }
    atlas_height = y + row;
    // Looked up by the glyph's address (find_spot), whatever order the fonts lie in.
    std::sort(atlas.begin(), atlas.end(), [](const AtlasSpot &a, const AtlasSpot &b) {
        return std::less<const WaterGlyph *>()(a.glyph, b.glyph);
    });
    std::vector<unsigned char> texels(static_cast<size_t>(kAtlasWidth) * atlas_height, 0);
    for (const AtlasSpot &spot : atlas) {
        const WaterGlyph &g = *spot.glyph;
        const int stride = (g.width + 7) / 8;
        for (int r = 0; r < g.height; r++)
            for (int c = 0; c < g.width; c++)
                if (g.bits[r * stride + c / 8] & (0x80 >> (c % 8)))
                    texels[static_cast<size_t>(spot.y + r) * kAtlasWidth + spot.x + c] = 255;
    }
    emscripten_glGenTextures(1, &atlas_object);
    emscripten_glActiveTexture(WEBGL_TEXTURE0 + 1);
    emscripten_glBindTexture(GL_TEXTURE_2D, atlas_object);
    emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    emscripten_glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, kAtlasWidth, atlas_height, 0, GL_ALPHA,
                            GL_UNSIGNED_BYTE, texels.data());
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WEBGL_CLAMP_TO_EDGE);
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WEBGL_CLAMP_TO_EDGE);
    emscripten_glActiveTexture(WEBGL_TEXTURE0);
    emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

const AtlasSpot *find_spot(const WaterGlyph &glyph)
{
    const auto spot = std::lower_bound(atlas.begin(), atlas.end(), &glyph,
                                       [](const AtlasSpot &a, const WaterGlyph *g) {
                                           return std::less<const WaterGlyph *>()(a.glyph, g);
                                       });
    return spot != atlas.end() && spot->glyph == &glyph ? &*spot : nullptr;
}

void set_surface_uniforms()
{
    emscripten_glUniformMatrix4fv(surface.modelview, 1, GL_FALSE, gl.modelview.entries[gl.modelview.top].m);
    emscripten_glUniformMatrix4fv(surface.projection, 1, GL_FALSE,
                                  gl.projection.entries[gl.projection.top].m);
    emscripten_glUniform1i(surface.texture, gl.texture ? 1 : 0);
    if (gl.fog && gl.fog_mode != GL_LINEAR)
        warn("fog mode 0x%04X is not supported (GL_LINEAR only); drawn without fog",
                   static_cast<GLenum>(gl.fog_mode));
    emscripten_glUniform1i(surface.fog_on, gl.fog && gl.fog_mode == GL_LINEAR ? 1 : 0);
    const float fog[2] = {gl.fog_start, gl.fog_end};
    emscripten_glUniform2fv(surface.fog, 1, fog);
    emscripten_glUniform4fv(surface.fog_color, 1, gl.fog_color);
}

Matrix &top() { return gl.matrices->entries[gl.matrices->top]; }

void multiply_top(const Matrix &m)
{
    water_gl_flush();
    top() = multiply(top(), m);
}

void vertex(float x, float y, float z)
{
    gl.vertices.push_back({x, y, z, {gl.color[0], gl.color[1], gl.color[2], gl.color[3]},
                           gl.texcoord[0], gl.texcoord[1]});
}

// Fog and texturing are the shaders' to apply; the depth test and blending are WebGL's.
void set_capability(const char *call, GLenum cap, bool on)
{
    water_gl_flush();
    switch (cap) {
    case GL_FOG: gl.fog = on; break;
    case GL_TEXTURE_2D: gl.texture = on; break;
    case GL_DEPTH_TEST: case GL_BLEND: on ? emscripten_glEnable(cap) : emscripten_glDisable(cap); break;
    default: unsupported(call, cap);
    }
}

}  // namespace

bool water_gl_start()
{
    if (!link(surface, kSurfaceVertex, kSurfaceFragment) ||
        !link(bitmap, kBitmapVertex, kBitmapFragment))
        return false;
    emscripten_glGenBuffers(1, &vertex_buffer);
    emscripten_glBindBuffer(WEBGL_ARRAY_BUFFER, vertex_buffer);
    for (GLuint i = 0; i < 3; i++) emscripten_glEnableVertexAttribArray(i);
    emscripten_glVertexAttribPointer(0, 3, WEBGL_FLOAT, GL_FALSE, sizeof(Vertex),
                                     reinterpret_cast<void *>(offsetof(Vertex, x)));
    emscripten_glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                                     reinterpret_cast<void *>(offsetof(Vertex, rgba)));
    emscripten_glVertexAttribPointer(2, 2, WEBGL_FLOAT, GL_FALSE, sizeof(Vertex),
                                     reinterpret_cast<void *>(offsetof(Vertex, s)));
    build_atlas();
    // WebGL's texture 0 samples black: the program's default texture is this object.
    emscripten_glGenTextures(1, &texture_object);
    emscripten_glBindTexture(GL_TEXTURE_2D, texture_object);
    // GL's initial unpack alignment and depth function; WebGL's are the same, set here so the
    // layer's copy and WebGL agree from the start.
    emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    emscripten_glDepthFunc(GL_LESS);
    // GL's initial viewport is the window's, in the program's window pixels.
    GLint viewport[4];
    emscripten_glGetIntegerv(0x0BA2 /* GL_VIEWPORT */, viewport);
    for (int i = 0; i < 4; i++)
        gl.viewport[i] = static_cast<GLint>(std::lround(viewport[i] / gl.pixel_scale[i % 2]));
    gl.vertices.reserve(8192);
    return true;
}

void water_gl_flush()
{
    if (gl.draws.empty()) return;
    // Each flush uploads only the vertices queued since the one before, after them in the
    // buffer: rewriting vertices that a draw of this frame still reads would make WebGL wait
    // for that draw. The buffer grows only for a larger frame.
    const size_t bytes = gl.vertices.size() * sizeof(Vertex);
    size_t from = gl.uploaded;
    if (bytes > vertex_buffer_bytes) {
        vertex_buffer_bytes = bytes * 2;
        emscripten_glBufferData(WEBGL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertex_buffer_bytes), nullptr,
                                WEBGL_DYNAMIC_DRAW);
        from = 0;
    }
    emscripten_glBufferSubData(WEBGL_ARRAY_BUFFER, static_cast<GLintptr>(from * sizeof(Vertex)),
                               static_cast<GLsizeiptr>(bytes - from * sizeof(Vertex)), gl.vertices.data() + from);
    gl.uploaded = gl.vertices.size();
    Program current = gl.draws.front().program == Program::Surface ? Program::Bitmap : Program::Surface;
    bool surface_set = false;
    for (const Draw &d : gl.draws) {
        if (d.program != current) {
            current = d.program;
            emscripten_glUseProgram(current == Program::Surface ? surface.program : bitmap.program);
            if (current == Program::Surface && !surface_set) {
                set_surface_uniforms();
                surface_set = true;
            }
        }
        emscripten_glDrawArrays(d.mode, d.first, d.count);
    }
    gl.draws.clear();
    // A program that never ends a frame still starts the buffer afresh now and then.
    if (gl.vertices.size() > kFrameVertices) water_gl_frame_end();
}

void water_gl_frame_end()
{
    water_gl_flush();
    gl.vertices.clear();
    gl.uploaded = 0;
}

void water_gl_bitmap(const WaterGlyph &g)
{
    if (!gl.raster_valid || !g.bits) return;
    if (gl.fog || gl.texture) water_warn_once("bitmaps are drawn without texture and fog");
    const AtlasSpot *spot = find_spot(g);
    if (spot) {
        // The glyph's lower left pixel, as glBitmap places it: floor(raster - origin).
        const float x0 = std::floor(gl.raster[0] - g.xorig), y0 = std::floor(gl.raster[1] - g.yorig);
        const float vx = static_cast<float>(gl.viewport[0]), vy = static_cast<float>(gl.viewport[1]);
        const float vw = static_cast<float>(gl.viewport[2]), vh = static_cast<float>(gl.viewport[3]);
        auto ndc_x = [&](float x) { return 2 * (x - vx) / vw - 1; };
        auto ndc_y = [&](float y) { return 2 * (y - vy) / vh - 1; };
        const float z = 2 * gl.raster[2] - 1;
        const float s0 = static_cast<float>(spot->x) / kAtlasWidth;
        const float s1 = static_cast<float>(spot->x + g.width) / kAtlasWidth;
        const float t0 = static_cast<float>(spot->y) / static_cast<float>(atlas_height);
        const float t1 = static_cast<float>(spot->y + g.height) / static_cast<float>(atlas_height);
        unsigned char c[4];
        for (int i = 0; i < 4; i++) c[i] = color_byte(gl.raster_color[i]);
        const Vertex corner[4] = {
            {ndc_x(x0), ndc_y(y0), z, {c[0], c[1], c[2], c[3]}, s0, t0},
            {ndc_x(x0 + g.width), ndc_y(y0), z, {c[0], c[1], c[2], c[3]}, s1, t0},
            {ndc_x(x0), ndc_y(y0 + g.height), z, {c[0], c[1], c[2], c[3]}, s0, t1},
            {ndc_x(x0 + g.width), ndc_y(y0 + g.height), z, {c[0], c[1], c[2], c[3]}, s1, t1},
        };
        const int first = static_cast<int>(gl.vertices.size());
        for (int i : {0, 1, 2, 2, 1, 3}) gl.vertices.push_back(corner[i]);
        // Consecutive glyphs join one draw.
        if (!gl.draws.empty() && gl.draws.back().program == Program::Bitmap &&
            gl.draws.back().first + gl.draws.back().count == first)
            gl.draws.back().count += 6;
        else
            gl.draws.push_back({Program::Bitmap, GL_TRIANGLES, first, 6});
    }
    gl.raster[0] += g.advance;
}

void water_gl_pixel_scale(float x, float y)
{
    water_gl_flush();
    gl.pixel_scale[0] = x > 0 ? x : 1;
    gl.pixel_scale[1] = y > 0 ? y : 1;
}

extern "C" {

void glEnable(GLenum cap) { set_capability("glEnable", cap, true); }
void glDisable(GLenum cap) { set_capability("glDisable", cap, false); }

void glDepthFunc(GLenum func)
{
    water_gl_flush();
    emscripten_glDepthFunc(func);
}

void glBlendFunc(GLenum sfactor, GLenum dfactor)
{
    water_gl_flush();
    emscripten_glBlendFunc(sfactor, dfactor);
}

void glShadeModel(GLenum mode)
{
    if (mode == GL_FLAT || mode == GL_SMOOTH) gl.shade = mode;
    else unsupported("glShadeModel", mode);
}

void glPixelStorei(GLenum pname, GLint param)
{
    if (pname != GL_UNPACK_ALIGNMENT) unsupported("glPixelStorei", pname);
    else emscripten_glPixelStorei(pname, param);
}

// The fog mode is kept as GL takes it; a draw with fog in a mode other than GL_LINEAR says so.
void glFogi(GLenum pname, GLint param)
{
    water_gl_flush();
    if (pname == GL_FOG_MODE && (param == GL_LINEAR || param == GL_EXP || param == GL_EXP2))
        gl.fog_mode = param;
    else
        glFogf(pname, static_cast<GLfloat>(param));
}

void glFogf(GLenum pname, GLfloat param)
{
    water_gl_flush();
    switch (pname) {
    case GL_FOG_START: gl.fog_start = param; break;
    case GL_FOG_END: gl.fog_end = param; break;
    default: unsupported("glFogf", pname);
    }
}

void glFogfv(GLenum pname, const GLfloat *params)
{
    water_gl_flush();
    if (pname == GL_FOG_COLOR) {
        for (int i = 0; i < 4; i++) gl.fog_color[i] = params[i] < 0 ? 0 : params[i] > 1 ? 1 : params[i];
    } else if (pname == GL_FOG_MODE) {
        glFogi(pname, static_cast<GLint>(params[0]));
    } else {
        glFogf(pname, params[0]);
    }
}

void glTexParameteri(GLenum target, GLenum pname, GLint param)
{
    water_gl_flush();
    if (target != GL_TEXTURE_2D) return unsupported("glTexParameteri", target);
    // GL 1.1's GL_CLAMP samples the border colour at the edge, which WebGL lacks.
    if (param == GL_CLAMP) {
        water_warn_once("GL_CLAMP is drawn as clamp to edge (WebGL has no texture border)");
        param = WEBGL_CLAMP_TO_EDGE;
    }
    emscripten_glTexParameteri(target, pname, param);
}

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    water_gl_flush();
    emscripten_glClearColor(red, green, blue, alpha);
}

void glClear(GLbitfield mask)
{
    water_gl_flush();
    emscripten_glClear(mask);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    water_gl_flush();
    gl.viewport[0] = x;
    gl.viewport[1] = y;
    gl.viewport[2] = width;
    gl.viewport[3] = height;
    // Bitmaps are placed in the program's window pixels (the raster position goes through
    // gl.viewport), so scaling WebGL's viewport scales them too: a glyph pixel becomes a
    // block of the pixel ratio, at the place and size it has at ratio 1.
    const float sx = gl.pixel_scale[0], sy = gl.pixel_scale[1];
    emscripten_glViewport(static_cast<GLint>(std::lround(x * sx)), static_cast<GLint>(std::lround(y * sy)),
                          static_cast<GLsizei>(std::lround(width * sx)),
                          static_cast<GLsizei>(std::lround(height * sy)));
}

void glMatrixMode(GLenum mode)
{
    if (mode == GL_MODELVIEW) gl.matrices = &gl.modelview;
    else if (mode == GL_PROJECTION) gl.matrices = &gl.projection;
    else unsupported("glMatrixMode", mode);
}

void glLoadIdentity()
{
    water_gl_flush();
    top() = kIdentity;
}

void glPushMatrix()
{
    Stack &s = *gl.matrices;
    if (s.top + 1 >= kStackDepth) return water_warn_once("matrix stack overflow");
    s.entries[s.top + 1] = s.entries[s.top];
    s.top++;
}

void glPopMatrix()
{
    water_gl_flush();
    Stack &s = *gl.matrices;
    if (s.top == 0) return water_warn_once("matrix stack underflow");
    s.top--;
}

// The rotation matrix of glRotate (GL 1.1, section 2.10.2), about the normalised axis.
void glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0) return;
    x /= length;
    y /= length;
    z /= length;
    const double radians = angle * M_PI / 180.0;
    const double c = std::cos(radians), s = std::sin(radians), k = 1 - c;
    const Matrix r = {{static_cast<float>(x * x * k + c), static_cast<float>(y * x * k + z * s),
                       static_cast<float>(x * z * k - y * s), 0,
                       static_cast<float>(x * y * k - z * s), static_cast<float>(y * y * k + c),
                       static_cast<float>(y * z * k + x * s), 0,
                       static_cast<float>(x * z * k + y * s), static_cast<float>(y * z * k - x * s),
                       static_cast<float>(z * z * k + c), 0, 0, 0, 0, 1}};
    multiply_top(r);
}

void glScaled(GLdouble x, GLdouble y, GLdouble z)
{
    Matrix m = kIdentity;
    m.m[0] = static_cast<float>(x);
    m.m[5] = static_cast<float>(y);
    m.m[10] = static_cast<float>(z);
    multiply_top(m);
}

void glTranslated(GLdouble x, GLdouble y, GLdouble z)
{
    Matrix m = kIdentity;
    m.m[12] = static_cast<float>(x);
    m.m[13] = static_cast<float>(y);
    m.m[14] = static_cast<float>(z);
    multiply_top(m);
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { glTranslated(x, y, z); }

void glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    const Matrix m = {{static_cast<float>(2 * n / (r - l)), 0, 0, 0,
                       0, static_cast<float>(2 * n / (t - b)), 0, 0,
                       static_cast<float>((r + l) / (r - l)), static_cast<float>((t + b) / (t - b)),
                       static_cast<float>(-(f + n) / (f - n)), -1,
                       0, 0, static_cast<float>(-2 * f * n / (f - n)), 0}};
    multiply_top(m);
}

void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    const Matrix m = {{static_cast<float>(2 / (r - l)), 0, 0, 0,
                       0, static_cast<float>(2 / (t - b)), 0, 0,
                       0, 0, static_cast<float>(-2 / (f - n)), 0,
                       static_cast<float>(-(r + l) / (r - l)), static_cast<float>(-(t + b) / (t - b)),
                       static_cast<float>(-(f + n) / (f - n)), 1}};
    multiply_top(m);
}

void glBegin(GLenum mode)
{
    if (mode > GL_TRIANGLE_FAN) return unsupported("glBegin", mode);
    // WebGL 1 always interpolates; the program draws its strips smooth.
    if (gl.shade == GL_FLAT && mode != GL_POINTS)
        warn("flat shading of glBegin(0x%04X) is not supported; drawn smooth", mode);
    gl.inside = true;
    gl.mode = mode;
    // A smooth strip that follows a strip of even length joins it through two repeated
    // vertices: the triangles between them have no area and draw nothing, and the strips
    // keep their own windings, so the 58 strips of a frame are one WebGL draw.
    gl.joined = mode == GL_TRIANGLE_STRIP && gl.shade == GL_SMOOTH && !gl.draws.empty() &&
                gl.draws.back().program == Program::Surface && gl.draws.back().mode == GL_TRIANGLE_STRIP &&
                gl.draws.back().count % 2 == 0 &&
                static_cast<size_t>(gl.draws.back().first + gl.draws.back().count) == gl.vertices.size();
    if (gl.joined) gl.vertices.resize(gl.vertices.size() + 2);
    gl.begin = gl.vertices.size();
}

void glEnd()
{
    if (!gl.inside) return;
    gl.inside = false;
    const GLenum mode = gl.mode;
    const int count = static_cast<int>(gl.vertices.size() - gl.begin);
    if (gl.joined) {
        if (count == 0) {
            gl.vertices.resize(gl.begin - 2);
            return;
        }
        gl.vertices[gl.begin - 2] = gl.vertices[gl.begin - 3];
        gl.vertices[gl.begin - 1] = gl.vertices[gl.begin];
        gl.draws.back().count += 2 + count;
        return;
    }
    const int first = static_cast<int>(gl.begin);
    const int n = static_cast<int>(gl.vertices.size() - gl.begin);
    if (n > 0) gl.draws.push_back({Program::Surface, mode, first, n});
}

void glColor3d(GLdouble red, GLdouble green, GLdouble blue)
{
    glColor4f(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), 1.0f);
}

void glColor3f(GLfloat red, GLfloat green, GLfloat blue) { glColor4f(red, green, blue, 1.0f); }

void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    // Most of the surface's vertices repeat the colour before them (full white).
    if (red == gl.color_float[0] && green == gl.color_float[1] && blue == gl.color_float[2] &&
        alpha == gl.color_float[3])
        return;
    gl.color_float[0] = red;
    gl.color_float[1] = green;
    gl.color_float[2] = blue;
    gl.color_float[3] = alpha;
    for (int i = 0; i < 4; i++) gl.color[i] = color_byte(gl.color_float[i]);
}

void glTexCoord2d(GLdouble s, GLdouble t)
{
    gl.texcoord[0] = static_cast<float>(s);
    gl.texcoord[1] = static_cast<float>(t);
}

void glVertex3d(GLdouble x, GLdouble y, GLdouble z)
{
    if (gl.inside) vertex(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

// A rectangle is the polygon of its four corners in the current colour, at z = 0.
void glRecti(GLint x1, GLint y1, GLint x2, GLint y2)
{
    const float ax = static_cast<float>(x1), ay = static_cast<float>(y1);
    const float bx = static_cast<float>(x2), by = static_cast<float>(y2);
    const int first = static_cast<int>(gl.vertices.size());
    vertex(ax, ay, 0);
    vertex(bx, ay, 0);
    vertex(bx, by, 0);
    vertex(ax, by, 0);
    gl.draws.push_back({Program::Surface, GL_TRIANGLE_FAN, first, 4});
}

// The raster position: the point through both matrices and the viewport, valid when it lies
// inside the view volume; it takes the current colour.
void glRasterPos2i(GLint x, GLint y)
{
    const Matrix &mv = gl.modelview.entries[gl.modelview.top];
    const Matrix &p = gl.projection.entries[gl.projection.top];
    const float in[4] = {static_cast<float>(x), static_cast<float>(y), 0, 1};
    float eye[4], clip[4];
    for (int r = 0; r < 4; r++)
        eye[r] = mv.m[r] * in[0] + mv.m[4 + r] * in[1] + mv.m[8 + r] * in[2] + mv.m[12 + r] * in[3];
    for (int r = 0; r < 4; r++)
        clip[r] = p.m[r] * eye[0] + p.m[4 + r] * eye[1] + p.m[8 + r] * eye[2] + p.m[12 + r] * eye[3];
    const float w = clip[3];
    gl.raster_valid = w > 0 && std::fabs(clip[0]) <= w && std::fabs(clip[1]) <= w && std::fabs(clip[2]) <= w;
    if (!gl.raster_valid) return;
    gl.raster[0] = gl.viewport[0] + (clip[0] / w + 1) * 0.5f * gl.viewport[2];
    gl.raster[1] = gl.viewport[1] + (clip[1] / w + 1) * 0.5f * gl.viewport[3];
    gl.raster[2] = (clip[2] / w + 1) * 0.5f;
    memcpy(gl.raster_color, gl.color_float, sizeof gl.raster_color);
}

}  // extern "C"
