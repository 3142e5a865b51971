// Hand-built SGI files for the reader's tests: a tiny writer for what no tool writes, and the
// table of malformed files with the message each must give.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace sgi_files {

using Bytes = std::vector<uint8_t>;

// Big: the format's own order (first bytes 0x01 0xDA); Little: first bytes 0xDA 0x01.
enum class Order { Big, Little };

inline void put16(Bytes &out, size_t at, uint16_t v, Order order)
{
    out[at + (order == Order::Big ? 0 : 1)] = static_cast<uint8_t>(v >> 8);
    out[at + (order == Order::Big ? 1 : 0)] = static_cast<uint8_t>(v);
}

inline void append(Bytes &out, uint32_t v, int width, Order order)
{
    for (int i = 0; i < width; i++) {
        const int shift = order == Order::Big ? 8 * (width - 1 - i) : 8 * i;
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

inline Bytes header(Order order, uint16_t type, uint16_t sizeX, uint16_t sizeY, uint16_t sizeZ)
{
    Bytes out(512, 0);
    put16(out, 0, 0x01DA, order);
    put16(out, 2, type, order);
    put16(out, 4, sizeZ > 1 ? 3 : 2, order);
    put16(out, 6, sizeX, order);
    put16(out, 8, sizeY, order);
    put16(out, 10, sizeZ, order);
    return out;
}

// Verbatim planes; samples of two bytes when bytesPerSample is 2.
inline Bytes verbatim(Order order, int bytesPerSample, int sizeX, int sizeY, int sizeZ,
               const std::vector<uint16_t> &samples)
{
    Bytes out = header(order, static_cast<uint16_t>(bytesPerSample), sizeX, sizeY, sizeZ);
    for (uint16_t s : samples) append(out, s, bytesPerSample, order);
    return out;
}

// An encoded file whose tables are given as they are; tail follows the tables.
inline Bytes encodedWithTables(Order order, int bytesPerSample, int sizeX, int sizeY, int sizeZ,
                        const std::vector<uint32_t> &starts, const std::vector<uint32_t> &sizes,
                        const Bytes &tail)
{
    Bytes out = header(order, static_cast<uint16_t>(0x100 | bytesPerSample), sizeX, sizeY, sizeZ);
    for (uint32_t s : starts) append(out, s, 4, order);
    for (uint32_t s : sizes) append(out, s, 4, order);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// An encoded file with its rows (entry y + z * sizeY) one after another after the tables.
inline Bytes encoded(Order order, int bytesPerSample, int sizeX, int sizeY, int sizeZ,
              const std::vector<Bytes> &rows)
{
    std::vector<uint32_t> starts, sizes;
    Bytes tail;
    const uint32_t tablesEnd = 512 + 8 * static_cast<uint32_t>(rows.size());
    for (const Bytes &row : rows) {
        starts.push_back(tablesEnd + static_cast<uint32_t>(tail.size()));
        sizes.push_back(static_cast<uint32_t>(row.size()));
        tail.insert(tail.end(), row.begin(), row.end());
    }
    return encodedWithTables(order, bytesPerSample, sizeX, sizeY, sizeZ, starts, sizes, tail);
}

// Run-length encodes one row of samples: a run packet for three or more equal samples, literal
// packets between, and the closing zero count; control values and samples are
// bytesPerSample wide.
inline Bytes encodeRow(const std::vector<uint16_t> &row, Order order, int bytesPerSample)
{
    Bytes out;
    size_t i = 0;
    while (i < row.size()) {
        size_t run = 1;
        while (i + run < row.size() && run < 127 && row[i + run] == row[i]) run++;
        if (run >= 3) {
            append(out, static_cast<uint32_t>(run), bytesPerSample, order);
            append(out, row[i], bytesPerSample, order);
            i += run;
            continue;
        }
        size_t n = 0;
        while (i + n < row.size() && n < 127 &&
               !(i + n + 2 < row.size() && row[i + n] == row[i + n + 1] && row[i + n] == row[i + n + 2]))
            n++;
        append(out, static_cast<uint32_t>(0x80 | n), bytesPerSample, order);
        for (size_t k = 0; k < n; k++) append(out, row[i + k], bytesPerSample, order);
        i += n;
    }
    append(out, 0, bytesPerSample, order);
    return out;
}

inline Bytes encodedPlanes(Order order, int bytesPerSample, int sizeX, int sizeY, int sizeZ,
                    const std::vector<uint16_t> &samples)
{
    std::vector<Bytes> rows;
    for (int e = 0; e < sizeY * sizeZ; e++)
        rows.push_back(encodeRow({samples.begin() + e * sizeX, samples.begin() + (e + 1) * sizeX},
                                 order, bytesPerSample));
    return encoded(order, bytesPerSample, sizeX, sizeY, sizeZ, rows);
}

// ---- A row past 2 GiB ----

// Where the one row of farRow's image lies: past what a signed 32-bit offset holds.
constexpr uint64_t kFarRowAt = (uint64_t(1) << 31) + 64;

// Writes a 1 x 1 grey RLE image whose one row, the encoded bytes given, starts at kFarRowAt.
// The bytes between the tables and the row are a hole: the file takes a few KB on disk.
inline bool writeFarRow(const std::string &path, const Bytes &row)
{
    const Bytes head = encodedWithTables(Order::Big, 1, 1, 1, 1, {static_cast<uint32_t>(kFarRowAt)},
                                         {static_cast<uint32_t>(row.size())}, {});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(head.data()), static_cast<std::streamsize>(head.size()));
    out.seekp(static_cast<std::streamoff>(kFarRowAt));
    out.write(reinterpret_cast<const char *>(row.data()), static_cast<std::streamsize>(row.size()));
    return static_cast<bool>(out.flush());
}

// ---- Malformed files ----


struct Malformed {
    const char *name;
    Bytes (*bytes)();
    const char *message;  // after "path: "
};

// A square grey encoded image every row of which is the same valid run row: a few hundred
// kilobytes of tables declaring an image of any size (side 47000: a block of 2.2 GB).
inline Bytes encodedSquareOfSharedRows(uint32_t side)
{
    Bytes row;
    for (uint32_t x = 0; x < side; x += 100) row.insert(row.end(), {0x64, 0x80});
    row.push_back(0);
    const uint32_t tablesEnd = 512 + 8 * side;
    return encodedWithTables(Order::Big, 1, side, side, 1, std::vector<uint32_t>(side, tablesEnd),
                             std::vector<uint32_t>(side, static_cast<uint32_t>(row.size())), row);
}

inline Bytes rle5x1(Bytes row) { return encoded(Order::Big, 1, 5, 1, 1, {std::move(row)}); }

inline Bytes withSize(Bytes file, size_t size)
{
    file.resize(size);
    return file;
}

inline const Malformed kMalformed[] = {
    // Without SGI's magic (and too short to hold it) a file is no image the program reads.
    {"Empty", [] { return Bytes{}; }, "not an image this program reads (SGI, PNG, JPEG)"},
    {"HeaderOf11Bytes", [] { return withSize(header(Order::Big, 1, 4, 2, 1), 11); },
     "truncated SGI image (header is 11 of 12 bytes)"},
    {"SizeXZero", [] { return header(Order::Big, 1, 0, 2, 1); },
     "bad SGI image (size 0 x 2 x 1 has no pixels)"},
    {"SizeYZero", [] { return header(Order::Big, 1, 4, 0, 1); },
     "bad SGI image (size 4 x 0 x 1 has no pixels)"},
    {"SizeZZero", [] { return header(Order::Little, 0x101, 4, 2, 0); },
     "bad SGI image (size 4 x 2 x 0 has no pixels)"},
    {"FiveChannels", [] { return withSize(header(Order::Big, 1, 1, 1, 5), 600); },
     "unsupported SGI image (5 channels; 1 to 4 are read)"},
    // A bytes-per-sample byte other than 2 is read as one byte: the planes of 4 x 2 end at
    // byte 520, not at 536 (three bytes) or 512 (none).
    {"ThreeBytesPerSampleReadAsOne", [] { return withSize(header(Order::Big, 0x0003, 4, 2, 1), 519); },
     "truncated SGI image (planes end at byte 520 of 519)"},
    {"ZeroBytesPerSampleReadAsOne", [] { return withSize(header(Order::Little, 0x0000, 4, 2, 1), 515); },
     "truncated SGI image (planes end at byte 520 of 515)"},
    {"HeaderOnly", [] { return withSize(header(Order::Big, 1, 1, 1, 1), 12); },
     "truncated SGI image (planes end at byte 513 of 12)"},
    {"VerbatimShorterThanPlanes", [] { return withSize(header(Order::Big, 1, 4, 2, 3), 535); },
     "truncated SGI image (planes end at byte 536 of 535)"},
    {"SixteenBitShorterThanPlanes", [] { return withSize(header(Order::Little, 2, 4, 2, 1), 527); },
     "truncated SGI image (planes end at byte 528 of 527)"},
    {"HugeVerbatimInSmallFile", [] { return withSize(header(Order::Big, 1, 65535, 65535, 4), 600); },
     "truncated SGI image (planes end at byte 17179345412 of 600)"},
    {"HugeEncodedInSmallFile", [] { return withSize(header(Order::Big, 0x101, 65535, 65535, 4), 600); },
     "truncated SGI image (row tables end at byte 2097632 of 600)"},
    {"TablesShort",
     [] { return withSize(encodedPlanes(Order::Big, 1, 1, 2, 3, {1, 2, 3, 4, 5, 6}), 559); },
     "truncated SGI image (row tables end at byte 560 of 559)"},
    {"RowPastEndOfFile",
     [] { return encodedWithTables(Order::Big, 1, 1, 2, 3, {560, 560, 560, 560, 560, 560},
                                   {2, 2, 2, 2, 2, 3}, {0x01, 0x07}); },
     "truncated SGI image (row 1 of channel 2 ends at byte 563 of 562)"},
    {"RowStartsPastEndOfFile",
     [] { return encodedWithTables(Order::Little, 1, 1, 1, 1, {9000}, {0}, {0x01, 0x07}); },
     "truncated SGI image (row 0 of channel 0 ends at byte 9000 of 522)"},
    {"RowEndOverflows32Bits",
     [] { return encodedWithTables(Order::Big, 1, 1, 1, 1, {0xFFFFFFFF}, {0xFFFFFFFF}, {0x01, 0x07}); },
     "truncated SGI image (row 0 of channel 0 ends at byte 8589934590 of 522)"},
    {"RowLongerThanReadBuffer",
     [] { return encodedWithTables(Order::Big, 1, 1, 1, 1, {520}, {257}, Bytes(257, 0x01)); },
     "bad SGI image (row 0 of channel 0 is 257 bytes, more than 256)"},
    {"RunPastRowEnd", [] { return rle5x1({0x06, 0x11, 0x00}); },
     "bad SGI image (row 0 of channel 0 decodes to more than 5 samples)"},
    {"LiteralPastRowEnd", [] { return rle5x1({0x83, 1, 2, 3, 0x83, 4, 5, 6, 0x00}); },
     "bad SGI image (row 0 of channel 0 decodes to more than 5 samples)"},
    {"PacketAfterFullRow", [] { return rle5x1({0x05, 0x11, 0x01, 0x22}); },
     "bad SGI image (row 0 of channel 0 decodes to more than 5 samples)"},
    {"EndsInsideLiteral", [] { return rle5x1({0x83, 0x10, 0x20}); },
     "bad SGI image (row 0 of channel 0 ends inside a packet)"},
    {"EndsInsideRun", [] { return rle5x1({0x02, 0x10, 0x03}); },
     "bad SGI image (row 0 of channel 0 ends inside a packet)"},
    {"EndsBeforeItsSamples", [] { return rle5x1({0x02, 0x10}); },
     "bad SGI image (row 0 of channel 0 ends after 2 of 5 samples)"},
    {"EmptyRow", [] { return rle5x1({}); },
     "bad SGI image (row 0 of channel 0 ends after 0 of 5 samples)"},
    {"LaterRowNamesItsChannel",
     [] { return encoded(Order::Big, 1, 2, 2, 3, {{2, 1, 0}, {2, 1, 0}, {2, 1, 0}, {2, 1, 0},
                                                   {2, 1, 0}, {0x83, 1, 2, 3, 0}}); },
     "bad SGI image (row 1 of channel 2 decodes to more than 2 samples)"},
    {"SixteenBitEndsInsideSample",
     [] { return encoded(Order::Big, 2, 5, 1, 1, {{0x00, 0x05, 0x12}}); },
     "bad SGI image (row 0 of channel 0 ends inside a packet)"},
    {"SixteenBitHalfControlAfterFullRow",
     [] { return encoded(Order::Little, 2, 5, 1, 1, {{0x05, 0x00, 0x34, 0x12, 0x00}}); },
     "bad SGI image (row 0 of channel 0 ends inside a packet)"},
};

}  // namespace sgi_files
