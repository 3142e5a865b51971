// The library's own plain decode of a PNG (libpng) or JPEG (libjpeg-turbo), the floor of the
// reader's picture loading: the file through the library's stdio reading into one buffer of
// the pixels, with the reader's transforms (8-bit samples, palettes expanded) and none of its
// checks, orientation or row order.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <png.h>

namespace {

int decodePng(FILE *file)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) return 1;
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const size_t row = png_get_rowbytes(png, info);
    auto *pixels = static_cast<unsigned char *>(malloc(row * height));
    auto **rows = static_cast<png_bytep *>(malloc(sizeof(png_bytep) * height));
    if (!pixels || !rows) return 1;
    for (png_uint_32 y = 0; y < height; y++) rows[y] = pixels + y * row;
    png_read_image(png, rows);
    volatile unsigned char sink = pixels[row * height / 2];
    (void)sink;
    return 0;
}

int decodeJpeg(FILE *file)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    const size_t row = size_t{cinfo.output_width} * cinfo.output_components;
    auto *pixels = static_cast<unsigned char *>(malloc(row * cinfo.output_height));
    if (!pixels) return 1;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW at = pixels + cinfo.output_scanline * row;
        jpeg_read_scanlines(&cinfo, &at, 1);
    }
    volatile unsigned char sink = pixels[row * cinfo.output_height / 2];
    (void)sink;
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s PICTURE\n", argv[0]);
        return 2;
    }
    FILE *file = fopen(argv[1], "rb");
    unsigned char head[2] = {};
    if (!file || fread(head, 1, 2, file) != 2) {
        fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    rewind(file);
    return head[0] == 0x89 ? decodePng(file) : decodeJpeg(file);
}
