// The mipmap check's two sides (tests/web/test_libraries.py builds it twice): natively, the
// desktop GLU's gluBuild2DMipmaps in a GLUT window, each level read back with glGetTexImage;
// with Emscripten, the browser layer's own (web/layer/glu.cpp), each level as it reaches
// WebGL, caught here in place of WebGL's calls.
//   mipmap_levels                  (native) prints the context's largest texture side
//   mipmap_levels [LARGEST] FILE...
// Each FILE holds "WIDTH HEIGHT FORMAT INTERNAL\n" (GL enums in decimal) and then the pixels
// as unsigned bytes, rows padded to 4 bytes (GL's unpack alignment, as the program keeps it).
// Printed for each: "image FILE", "level L WIDTH HEIGHT HEX" per level (rows tight) and
// "result R", gluBuild2DMipmaps's value, in the order the side at hand learns them.
// LARGEST (Emscripten only) is the largest texture side the caught WebGL reports.
#include <GL/glu.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include "layer.h"
#include "webgl.h"
#else
#include <GL/glut.h>
#endif

namespace {

int components(GLenum format)
{
    switch (format) {
    case GL_LUMINANCE: case 1: return 1;
    case GL_LUMINANCE_ALPHA: case 2: return 2;
    case GL_RGB: case 3: return 3;
    default: return 4;
    }
}

#ifndef __EMSCRIPTEN__
// The format glGetTexImage reads a level in: the texture's own components.
GLenum read_format(GLint internal)
{
    switch (components(static_cast<GLenum>(internal))) {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 3: return GL_RGB;
    default: return GL_RGBA;
    }
}
#endif

void print_level(int level, int w, int h, const unsigned char *bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex(size * 2, '0');
    for (size_t i = 0; i < size; i++) {
        hex[2 * i] = digits[bytes[i] >> 4];
        hex[2 * i + 1] = digits[bytes[i] & 15];
    }
    printf("level %d %d %d %s\n", level, w, h, hex.c_str());
}

#ifdef __EMSCRIPTEN__
// WebGL as the layer's GLU sees it: the unpack alignment it sets, the largest side given.
GLint unpack_alignment = 4, largest = 0;

}  // namespace

void water_warn_once(const char *text) { fprintf(stderr, "%s%s\n", WATER_LAYER_PREFIX, text); }

extern "C" {
void emscripten_glPixelStorei(GLenum pname, GLint param)
{
    if (pname == GL_UNPACK_ALIGNMENT) unpack_alignment = param;
}
void emscripten_glGetIntegerv(GLenum pname, GLint *params)
{
    *params = pname == GL_UNPACK_ALIGNMENT ? unpack_alignment : pname == GL_MAX_TEXTURE_SIZE ? largest : 0;
}
GLenum emscripten_glGetError(void) { return GL_NO_ERROR; }
void emscripten_glTexImage2D(GLenum, GLint level, GLint, GLsizei w, GLsizei h, GLint, GLenum format,
                             GLenum, const void *pixels)
{
    const size_t row = static_cast<size_t>(w) * components(format);
    const size_t stride = (row + unpack_alignment - 1) / unpack_alignment * unpack_alignment;
    std::vector<unsigned char> tight;
    for (int y = 0; y < h; y++) {
        const auto *from = static_cast<const unsigned char *>(pixels) + y * stride;
        tight.insert(tight.end(), from, from + row);
    }
    print_level(level, w, h, tight.data(), tight.size());
}
}  // extern "C"

namespace {
#endif

bool build(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    int w = 0, h = 0;
    GLint internal = 0;
    unsigned format = 0;
    std::string header;
    if (!std::getline(in, header) || !(std::istringstream(header) >> w >> h >> format >> internal)) {
        fprintf(stderr, "%s: no header\n", path);
        return false;
    }
    std::vector<unsigned char> pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    printf("image %s\n", path);
#ifdef __EMSCRIPTEN__
    unpack_alignment = 4;  // the layer's glPixelStorei, which is not linked here
#else
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
#endif
    const GLint result = gluBuild2DMipmaps(GL_TEXTURE_2D, internal, w, h, format, GL_UNSIGNED_BYTE, pixels.data());
    printf("result %d\n", result);
#ifndef __EMSCRIPTEN__
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int level = 0;; level++) {
        GLint lw = 0, lh = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &lw);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &lh);
        if (lw == 0 || lh == 0) break;
        const GLenum read = read_format(internal);
        std::vector<unsigned char> bytes(static_cast<size_t>(lw) * lh * components(read));
        glGetTexImage(GL_TEXTURE_2D, level, read, GL_UNSIGNED_BYTE, bytes.data());
        print_level(level, lw, lh, bytes.data(), bytes.size());
    }
#endif
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    int first = 1;
#ifdef __EMSCRIPTEN__
    if (argc < 2) return 2;
    largest = atoi(argv[1]);
    first = 2;
#else
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB);
    glutCreateWindow("mipmap levels");
    if (argc == 1) {
        GLint side = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
        printf("%d\n", side);
        return 0;
    }
#endif
    for (int i = first; i < argc; i++) {
#ifndef __EMSCRIPTEN__
        // A fresh texture per image: no level of the one before is left over.
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
#endif
        if (!build(argv[i])) return 1;
        fflush(stdout);
    }
    return 0;
}
