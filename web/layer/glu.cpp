// The window layer's GLU in the browser: the two GLU calls the demo makes.
// Platform:     the browser (Emscripten, WebGL 1): Chromium, WebKit and Firefox alike.
// Provides:     gluBuild2DMipmaps as GLU documents it: the image scaled to the nearest power
//               of two on each side (box filter), halved on both sides while it is larger
//               than the context's largest texture, then each level the one before halved
//               (2 x 2 averages) down to 1 x 1. Its bytes are the desktop GLU's
//               (tests/web/test_libraries.py): the scaled means truncated, the 2 x 2 means
//               rounded, the 2 x 1 ones truncated. And gluErrorString.
// Limits:       unsigned bytes only, target GL_TEXTURE_2D only, formats GL_LUMINANCE,
//               GL_LUMINANCE_ALPHA, GL_RGB and GL_RGBA; internal formats 1 to 4 or those four.
// Dependencies: WebGL 1 (webgl.h): glTexImage2D into the layer's one texture, and the
//               context's MAX_TEXTURE_SIZE.
#include <GL/glu.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "layer.h"
#include "webgl.h"

namespace {

int components_of(GLenum format)
{
    switch (format) {
    case GL_LUMINANCE: case GL_ALPHA: return 1;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    default: return 0;
    }
}

// The WebGL format of a GL 1.1 internal format (component count or symbolic).
GLenum texture_format(GLint internal)
{
    switch (internal) {
    case 1: case GL_LUMINANCE: return GL_LUMINANCE;
    case 2: case GL_LUMINANCE_ALPHA: return GL_LUMINANCE_ALPHA;
    case 3: case GL_RGB: return GL_RGB;
    case 4: case GL_RGBA: return GL_RGBA;
    default: return 0;
    }
}

// The power of two nearest to n; halfway between two, the larger.
int nearest_power(int n)
{
    int p = 1;
    while (p * 2 <= n) p *= 2;
    return n - p >= p * 2 - n ? p * 2 : p;
}

// Pixels in one layout: w x h pixels of n bytes, rows stride bytes apart.
struct Pixels {
    const unsigned char *bytes;
    int w, h, n;
    size_t stride;
};

// One pixel of the source as RGBA, as GL expands its formats (luminance to red, green and
// blue alike; alpha 255 where the format has none).
void expand(const unsigned char *p, GLenum format, unsigned rgba[4])
{
    switch (format) {
    case GL_LUMINANCE: rgba[0] = rgba[1] = rgba[2] = p[0]; rgba[3] = 255; break;
    case GL_ALPHA: rgba[0] = rgba[1] = rgba[2] = 0; rgba[3] = p[0]; break;
    case GL_LUMINANCE_ALPHA: rgba[0] = rgba[1] = rgba[2] = p[0]; rgba[3] = p[1]; break;
    case GL_RGB: rgba[0] = p[0]; rgba[1] = p[1]; rgba[2] = p[2]; rgba[3] = 255; break;
    default: rgba[0] = p[0]; rgba[1] = p[1]; rgba[2] = p[2]; rgba[3] = p[3]; break;
    }
}

// The components of the texture format, taken from RGBA; the scaled means are truncated.
void reduce(const double rgba[4], GLenum format, unsigned char *out)
{
    auto byte = [](double v) { return static_cast<unsigned char>(v); };
    switch (format) {
    case GL_LUMINANCE: out[0] = byte(rgba[0]); break;
    case GL_LUMINANCE_ALPHA: out[0] = byte(rgba[0]); out[1] = byte(rgba[3]); break;
    case GL_RGB: for (int i = 0; i < 3; i++) out[i] = byte(rgba[i]); break;
    default: for (int i = 0; i < 4; i++) out[i] = byte(rgba[i]); break;
    }
}

// Scales the source to w x h in the texture's format with a box filter: each new pixel is the
// mean of the source area under it, partly covered source pixels weighted by their share.
unsigned char *scale(const Pixels &src, GLenum src_format, int w, int h, GLenum format, int n)
{
    auto *out = static_cast<unsigned char *>(malloc(static_cast<size_t>(w) * h * n));
    if (!out) return nullptr;
    const double fx = static_cast<double>(src.w) / w, fy = static_cast<double>(src.h) / h;
    for (int y = 0; y < h; y++) {
        const double y0 = y * fy, y1 = y0 + fy;
        for (int x = 0; x < w; x++) {
            const double x0 = x * fx, x1 = x0 + fx;
            double sum[4] = {0, 0, 0, 0}, area = 0;
            for (int sy = static_cast<int>(y0); sy < src.h && sy < y1; sy++) {
                const double cy = (sy + 1 < y1 ? sy + 1 : y1) - (sy > y0 ? sy : y0);
                for (int sx = static_cast<int>(x0); sx < src.w && sx < x1; sx++) {
                    const double cx = (sx + 1 < x1 ? sx + 1 : x1) - (sx > x0 ? sx : x0);
                    unsigned rgba[4];
                    expand(src.bytes + sy * src.stride + static_cast<size_t>(sx) * src.n, src_format, rgba);
                    for (int i = 0; i < 4; i++) sum[i] += rgba[i] * cx * cy;
                    area += cx * cy;
                }
            }
            for (double &s : sum) s /= area;
            reduce(sum, format, out + (static_cast<size_t>(y) * w + x) * n);
        }
    }
    return out;
}

// The next level: each pixel the mean of the 2 x 2 pixels (2 x 1 or 1 x 2 where a side is
// already 1) it stands for, rounded from four pixels and truncated from two.
unsigned char *halve(const Pixels &src, int &w, int &h)
{
    const int nw = src.w > 1 ? src.w / 2 : 1, nh = src.h > 1 ? src.h / 2 : 1;
    const int sx = src.w > 1 ? 2 : 1, sy = src.h > 1 ? 2 : 1, count = sx * sy;
    auto *out = static_cast<unsigned char *>(malloc(static_cast<size_t>(nw) * nh * src.n));
    if (!out) return nullptr;
    for (int y = 0; y < nh; y++)
        for (int x = 0; x < nw; x++)
            for (int c = 0; c < src.n; c++) {
                unsigned sum = 0;
                for (int dy = 0; dy < sy; dy++)
                    for (int dx = 0; dx < sx; dx++)
                        sum += src.bytes[(static_cast<size_t>(y) * sy + dy) * src.stride +
                                         (static_cast<size_t>(x) * sx + dx) * src.n + c];
                out[(static_cast<size_t>(y) * nw + x) * src.n + c] =
                    static_cast<unsigned char>(count == 4 ? (sum + 2) / 4 : sum / count);
            }
    w = nw;
    h = nh;
    return out;
}

// One level to the texture. GL's own errors are not GLU's to return, as the desktop GLU
// returns only its own (the arguments, its buffers' memory); asking WebGL for them would
// also wait for the GPU process to finish every upload, a long task at the page's start.
void upload(int level, GLenum format, const Pixels &p, int alignment)
{
    emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    emscripten_glTexImage2D(GL_TEXTURE_2D, level, format, p.w, p.h, 0, format, GL_UNSIGNED_BYTE, p.bytes);
}

}  // namespace

extern "C" {

GLint gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height,
                       GLenum format, GLenum type, const void *data)
{
    const int src_n = components_of(format);
    const GLenum tex_format = texture_format(internalFormat);
    if (target != GL_TEXTURE_2D || type != GL_UNSIGNED_BYTE || !src_n || !tex_format) {
        water_warn_once("gluBuild2DMipmaps takes unsigned bytes of luminance, luminance-alpha, RGB "
                        "or RGBA for GL_TEXTURE_2D");
        return GLU_INVALID_ENUM;
    }
    if (width < 1 || height < 1) return GLU_INVALID_VALUE;
    GLint alignment = 4, largest = 0;
    emscripten_glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    emscripten_glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);

    int w = nearest_power(width), h = nearest_power(height);
    while ((w > largest || h > largest) && (w > 1 || h > 1)) {
        if (w > 1) w /= 2;
        if (h > 1) h /= 2;
    }
    const int n = components_of(tex_format);
    const size_t row = static_cast<size_t>(width) * src_n;
    const Pixels source = {static_cast<const unsigned char *>(data), width, height, src_n,
                           (row + alignment - 1) / alignment * alignment};

    // Level 0 is the caller's pixels as they are when they need no scaling or conversion.
    unsigned char *owned = nullptr;
    Pixels level = source;
    int level_alignment = alignment;
    if (w != width || h != height || format != tex_format) {
        owned = scale(source, format, w, h, tex_format, n);
        if (!owned) return GLU_OUT_OF_MEMORY;
        level = {owned, w, h, n, static_cast<size_t>(w) * n};
        level_alignment = 1;
    }
    GLint result = 0;
    upload(0, tex_format, level, level_alignment);
    for (int i = 1; level.w > 1 || level.h > 1; i++) {
        int nw = 0, nh = 0;
        unsigned char *next = halve(level, nw, nh);
        free(owned);
        owned = next;
        if (!next) {
            result = GLU_OUT_OF_MEMORY;
            break;
        }
        level = {next, nw, nh, n, static_cast<size_t>(nw) * n};
        upload(i, tex_format, level, 1);
    }
    free(owned);
    emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return result;
}

// The texts of GLU's own table, for GL's errors and GLU's.
const GLubyte *gluErrorString(GLenum error)
{
    const char *text;
    switch (error) {
    case GL_NO_ERROR: text = "no error"; break;
    case GL_INVALID_ENUM: text = "invalid enumerant"; break;
    case GL_INVALID_VALUE: text = "invalid value"; break;
    case GL_INVALID_OPERATION: text = "invalid operation"; break;
    case GL_STACK_OVERFLOW: text = "stack overflow"; break;
    case GL_STACK_UNDERFLOW: text = "stack underflow"; break;
    case GL_OUT_OF_MEMORY: text = "out of memory"; break;
    case GLU_INVALID_ENUM: text = "invalid enumerant"; break;
    case GLU_INVALID_VALUE: text = "invalid value"; break;
    case GLU_OUT_OF_MEMORY: text = "out of memory"; break;
    case GLU_INVALID_OPERATION: text = "invalid operation"; break;
    default: return nullptr;
    }
    return reinterpret_cast<const GLubyte *>(text);
}

}  // extern "C"
