// Hand-built PNG and JPEG files for the reader's tests, for what no tool writes (a header
// declaring a huge picture over a few bytes, data that stops early), and the table of
// malformed pictures with the line each must give, which every platform's tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace picture_files {

using Bytes = std::vector<uint8_t>;

inline void put32(Bytes &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

inline uint32_t crc32(const uint8_t *p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) {
        c ^= p[i];
        for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// ---- PNG ----

// A chunk: length, type, data, and the CRC of type and data.
inline Bytes pngChunk(const char *type, const Bytes &data)
{
    Bytes out;
    put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(out.data() + 4, out.size() - 4));
    return out;
}

// raw as a zlib stream of stored (uncompressed) deflate blocks.
inline Bytes zlibStored(const Bytes &raw)
{
    Bytes out = {0x78, 0x01};
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        out.push_back(at + n == raw.size() ? 1 : 0);
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(~n));
        out.push_back(static_cast<uint8_t>(~n >> 8));
        out.insert(out.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    put32(out, b << 16 | a);
    return out;
}

// A PNG of the given header whose one IDAT chunk holds the rows given (each with its filter
// byte), stored; before IDAT, the chunks in extra.
inline Bytes png(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour, const Bytes &rows,
                 const Bytes &extra = {})
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {depth, colour, 0, 0, 0});
    for (const Bytes &part : {pngChunk("IHDR", header), extra, pngChunk("IDAT", zlibStored(rows)),
                              pngChunk("IEND", {})})
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// ---- JPEG ----

inline void marker(Bytes &out, uint8_t code, const Bytes &segment)
{
    out.insert(out.end(), {0xFF, code});
    const size_t n = segment.size() + 2;
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), segment.begin(), segment.end());
}

// The markers of a grey baseline JPEG (SOF0, or SOF2 progressive) up to its first scan's
// header: one quantisation table, and Huffman tables of one code each, "0" for a DC
// difference of 0 and "0" for the end of a block's AC coefficients. Every block of such a
// picture is then the two bits 00, mid-grey.
inline Bytes jpegHead(uint16_t width, uint16_t height, bool progressive = false)
{
    Bytes out = {0xFF, 0xD8};
    Bytes dqt(65, 1);
    dqt[0] = 0;
    marker(out, 0xDB, dqt);
    marker(out, progressive ? 0xC2 : 0xC0,
           {8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), 1, 1, 0x11, 0});
    Bytes dht = {0x00, 1};  // DC table 0: one code of length 1, symbol 0
    dht.resize(17, 0);
    dht.push_back(0);
    dht.push_back(0x10);  // AC table 0: one code of length 1, symbol 0 (end of block)
    dht.push_back(1);
    dht.resize(dht.size() + 15, 0);
    dht.push_back(0);
    marker(out, 0xC4, dht);
    return out;
}

// A scan header of the grey picture: the spectral band Ss..Se (0..63 for a sequential scan).
inline void jpegScan(Bytes &out, uint8_t ss = 0, uint8_t se = 63)
{
    marker(out, 0xDA, {1, 1, 0x00, ss, se, 0});
}

// A baseline grey JPEG of blocks coded blocks (two bits each, the last byte padded with ones),
// and the end marker.
inline Bytes jpeg(uint16_t width, uint16_t height, size_t blocks)
{
    Bytes out = jpegHead(width, height);
    jpegScan(out);
    Bytes data((2 * blocks + 7) / 8, 0);
    if (2 * blocks % 8) data.back() = static_cast<uint8_t>(0xFF >> (2 * blocks % 8));
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

inline Bytes cut(Bytes bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

// ---- Malformed pictures ----

struct MalformedPicture {
    const char *name;
    Bytes (*bytes)();
    const char *message;  // after "path: "
};

inline const MalformedPicture kMalformedPictures[] = {
    {"TextFile", [] { const std::string t = "hello, this is not an image\n"; return Bytes(t.begin(), t.end()); },
     "not an image this program reads (SGI, PNG, JPEG)"},
    {"PngSignatureOnly", [] { return cut(png(1, 1, 8, 0, {0, 0}), 8); },
     "truncated PNG image (the file ends at byte 8, before the picture does)"},
    {"PngFirstFourBytes", [] { return cut(png(1, 1, 8, 0, {0, 0}), 4); },
     "truncated PNG image (the file ends at byte 4, before the picture does)"},
    {"PngCutInItsData", [] { return cut(png(64, 64, 8, 2, Bytes(64 * 193, 7)), 2000); },
     "truncated PNG image (the file ends at byte 2000, before the picture does)"},
    {"PngDeclaring100000Squared", [] { return png(100000, 100000, 8, 2, Bytes(301, 0)); },
     "image too large for a texture (100000 x 100000 x 3: 30000000000 bytes; the mipmap builder "
     "takes less than 2147483648)"},
    {"PngWiderThan65535", [] { return png(70000, 1, 8, 0, Bytes(70001, 0)); },
     "unsupported PNG image (70000 x 1 pixels; sides of up to 65535 are read)"},
    {"PngFarLessDataThanItsSize", [] { return png(40000, 40000, 8, 0, Bytes(40001, 0)); },
     "truncated PNG image (the file has 40069 bytes, too few for 40000 x 40000 pixels: at least "
     "1550387)"},
    {"PngIhdrCrcWrong", [] { Bytes b = png(1, 1, 8, 0, {0, 0}); b[29] ^= 1; return b; },
     "bad PNG image (IHDR: CRC error)"},
    {"PngBitDepthThree", [] { return png(1, 1, 3, 0, {0, 0}); },
     "bad PNG image (Invalid IHDR data)"},
    {"PngDataEndsBeforeItsRows", [] { return png(4, 4, 8, 0, Bytes(10, 0)); },
     "bad PNG image (Not enough image data)"},
    {"JpegStartOnly", [] { return Bytes{0xFF, 0xD8, 0xFF}; },
     "truncated JPEG image (the file ends at byte 3, before the picture does)"},
    {"JpegCutInItsData", [] { return cut(jpeg(256, 256, 1024), 300); },
     "truncated JPEG image (the file ends at byte 300, before the picture does)"},
    {"JpegDeclaring65500Squared", [] { return jpeg(65500, 65500, 1); },
     "image too large for a texture (65500 x 65500 x 1: 4290250000 bytes; the mipmap builder "
     "takes less than 2147483648)"},
    {"JpegFarLessDataThanItsSize", [] { return jpeg(40000, 40000, 1); },
     "truncated JPEG image (the file has 137 bytes, too few for 40000 x 40000 pixels: at least "
     "3125000)"},
    {"JpegDataStopsAtItsEndMarker", [] { return jpeg(256, 256, 100); },
     "bad JPEG image (Corrupt JPEG data: premature end of data segment)"},
    {"JpegHeightZero", [] { return jpeg(8, 0, 1); }, "bad JPEG image (Empty JPEG image (DNL not supported))"},
    {"JpegOfManyScans",
     [] {
         Bytes b = jpegHead(8, 8, true);
         for (int i = 0; i < 120; i++) {
             jpegScan(b, 0, 0);
             b.push_back(0x7F);
         }
         b.insert(b.end(), {0xFF, 0xD9});
         return b;
     },
     "bad JPEG image (more than 100 scans)"},
};

}  // namespace picture_files
