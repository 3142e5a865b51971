// Prints the glyphs the desktop's GLUT draws for its three bitmap fonts, read back from a
// window: per character the raster advance and the lit pixels relative to the raster
// position, so that the browser layer's fonts can be checked against them.
//   glyph_dump       (needs DISPLAY)   lines: FONT CODE ADVANCE X,Y X,Y ...
#include <GL/freeglut.h>
#include <cstdio>
#include <vector>

namespace {

// A box around the raster position larger than any glyph of the three fonts.
constexpr int kBox = 48;
constexpr int kOriginX = 16, kOriginY = 16;

void dump()
{
    struct Font { const char *name; void *font; };
    const Font fonts[] = {{"helvetica_10", GLUT_BITMAP_HELVETICA_10},
                          {"helvetica_18", GLUT_BITMAP_HELVETICA_18},
                          {"times_roman_24", GLUT_BITMAP_TIMES_ROMAN_24}};
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kBox, 0, kBox, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, kBox, kBox);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<unsigned char> pixels(kBox * kBox);
    for (const Font &f : fonts)
        for (int c = 1; c < 256; c++) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glColor3f(1, 1, 1);
            // Raster positions at pixel centres: the glyph lands on whole pixels.
            glRasterPos2f(kOriginX + 0.5f, kOriginY + 0.5f);
            glutBitmapCharacter(f.font, c);
            GLfloat raster[4];
            glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
            glReadPixels(0, 0, kBox, kBox, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
            printf("%s %d %g", f.name, c, raster[0] - (kOriginX + 0.5f));
            for (int y = 0; y < kBox; y++)
                for (int x = 0; x < kBox; x++)
                    if (pixels[y * kBox + x] > 127) printf(" %d,%d", x - kOriginX, y - kOriginY);
            printf("\n");
        }
    exit(0);
}

}  // namespace

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    glutInitWindowSize(kBox, kBox);
    glutCreateWindow("glyph_dump");
    glutDisplayFunc(dump);
    glutMainLoop();
    return 0;
}
