// JPEG pictures through libjpeg(-turbo): the header checked against the texture's limits and
// against what the file can hold before a pixel is decoded, grey as one channel and colour
// as RGB (CMYK made RGB as Adobe's inverted files store it), the library's own reasons for a
// damaged file, and the orientation of an APP1 Exif block.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "image/decoder.h"
#include "image/picture.h"

namespace {

// Every 8 x 8 block of every component costs at least one bit of entropy-coded data in any
// JPEG (its DC difference), so a picture of N blocks needs N / 8 bytes of file.
constexpr uint64_t kBlocksPerByte = 8;

// The memory libjpeg may take for itself: the whole-picture coefficient buffers of a
// progressive file are its largest (128 bytes a block), so that a progressive picture of up
// to about 8 million blocks (90 megapixels in colour) decodes.
constexpr long kLibraryMemory = 1L << 30;

// Each scan of a progressive file walks every block of its components once, even a scan
// that codes nothing; ordinary files have about ten (libjpeg's own progression: 6 for grey,
// 10 for colour). More than kMaxScans is refused, and a large picture is allowed fewer: no
// more than kBlockWalks block visits in all (a few hundred milliseconds), but never fewer
// than kFewestScans scans, more than any encoder's progression writes.
constexpr int kMaxScans = 100;
constexpr int kFewestScans = 16;
constexpr uint64_t kBlockWalks = uint64_t{1} << 26;

struct JpegRead {
    jpeg_error_mgr errors;
    jpeg_source_mgr source;
    jpeg_progress_mgr progress;
    Chunks *chunks;
    Fault *fault;
    jmp_buf jump;
};

// What a failure longjmps over lives here, not in registers: one decode at a time.
JpegRead state;
jpeg_decompress_struct decoder;
int maxScans;  // the scans this picture may have, from its blocks
unsigned char *cmykRow;
Chunks chunks;
Picture picture;

[[noreturn]] void stop() { longjmp(state.jump, 1); }

// The library's reason for the fault just raised, unless the file or memory gave one first.
void setLibraryFault(j_common_ptr cinfo)
{
    if (state.fault->outOfMemory || state.fault->message[0]) return;
    const int code = cinfo->err->msg_code;
    if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE) {
        state.fault->outOfMemory = true;
        return;
    }
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    setFault(state.fault, "bad JPEG image (%s)", text);
}

void onError(j_common_ptr cinfo)
{
    setLibraryFault(cinfo);
    stop();
}

// Warnings the library recovers from (stray bytes before a marker, a progression out of
// order) pass silently, as in every viewer; one whose data stops before the picture is
// complete (it would be made up of zeros) is a fault.
void onMessage(j_common_ptr cinfo, int level)
{
    if (level == -1 && (cinfo->err->msg_code == JWRN_HIT_MARKER || cinfo->err->msg_code == JWRN_JPEG_EOF)) {
        setLibraryFault(cinfo);
        stop();
    }
}

void onProgress(j_common_ptr cinfo)
{
    const auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > maxScans) {
        setFault(state.fault, "bad JPEG image (more than %d scans)", maxScans);
        stop();
    }
}

void onInitSource(j_decompress_ptr) {}
void onTermSource(j_decompress_ptr) {}

boolean onFillInput(j_decompress_ptr)
{
    const size_t n = nextChunk(state.chunks, "JPEG", state.fault);
    if (n == 0) stop();
    state.source.next_input_byte = state.chunks->bytes;
    state.source.bytes_in_buffer = n;
    return TRUE;
}

// A skip past the chunk moves the file position on without reading what lies between.
void onSkipInput(j_decompress_ptr cinfo, long count)
{
    if (count <= 0) return;
    const size_t n = static_cast<size_t>(count);
    if (n > state.source.bytes_in_buffer) {
        state.chunks->next += n - state.source.bytes_in_buffer;
        state.source.bytes_in_buffer = 0;
        onFillInput(cinfo);
        return;
    }
    state.source.next_input_byte += n;
    state.source.bytes_in_buffer -= n;
}

// Adobe's CMYK files store each ink inverted (255 is none): red is 255 (1 - C)(1 - K),
// which is c * k / 255 of the stored values, and so for green and blue.
void cmykToRgb(const unsigned char *in, unsigned width, unsigned char *out)
{
    for (unsigned x = 0; x < width; x++, in += 4, out += 3) {
        const unsigned k = in[3];
        for (int i = 0; i < 3; i++) out[i] = static_cast<unsigned char>((in[i] * k + 127) / 255);
    }
}

}  // namespace

IMAGE *loadJpeg(const Source *source, Fault *fault)
{
    state = {};
    state.chunks = &chunks;
    state.fault = fault;
    decoder = {};
    cmykRow = nullptr;
    picture = {};
    maxScans = kMaxScans;
    if (!beginChunks(&chunks, source, fault)) return nullptr;
    decoder.err = jpeg_std_error(&state.errors);
    state.errors.error_exit = onError;
    state.errors.emit_message = onMessage;
    if (setjmp(state.jump)) {
        jpeg_destroy_decompress(&decoder);
        free(cmykRow);
        releasePicture(&picture);
        endChunks(&chunks);
        return nullptr;
    }
    jpeg_create_decompress(&decoder);
    decoder.mem->max_memory_to_use = kLibraryMemory;
    state.source.init_source = onInitSource;
    state.source.fill_input_buffer = onFillInput;
    state.source.skip_input_data = onSkipInput;
    state.source.resync_to_restart = jpeg_resync_to_restart;
    state.source.term_source = onTermSource;
    decoder.src = &state.source;
    state.progress.progress_monitor = onProgress;
    decoder.progress = &state.progress;
    jpeg_save_markers(&decoder, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&decoder, TRUE);

    uint64_t blocks = 0;
    for (int c = 0; c < decoder.num_components; c++)
        blocks += uint64_t{decoder.comp_info[c].width_in_blocks} * decoder.comp_info[c].height_in_blocks;
    const uint64_t least = blocks / kBlocksPerByte;
    maxScans = static_cast<int>(std::clamp<uint64_t>(kBlockWalks / std::max<uint64_t>(blocks, 1),
                                                     kFewestScans, kMaxScans));

    const bool cmyk = decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK;
    decoder.out_color_space = decoder.num_components == 1 ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    decoder.dct_method = JDCT_ISLOW;
    picture.width = decoder.image_width;
    picture.height = decoder.image_height;
    picture.channels = decoder.num_components == 1 ? 1 : 3;
    picture.orientation = 1;
    for (jpeg_saved_marker_ptr m = decoder.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && memcmp(m->data, "Exif\0\0", 6) == 0) {
            picture.orientation = exifOrientation(m->data + 6, m->data_length - 6);
            break;
        }
    if (!pictureFits(&picture, "JPEG", fault) || !pictureFitsFile(&picture, &chunks, least, "JPEG", fault) ||
        !beginPicture(&picture, fault))
        stop();

    jpeg_start_decompress(&decoder);
    if (cmyk) {
        cmykRow = static_cast<unsigned char *>(malloc(size_t{4} * picture.width));
        if (!cmykRow) {
            fault->outOfMemory = true;
            stop();
        }
    }
    while (decoder.output_scanline < decoder.output_height) {
        const unsigned y = decoder.output_scanline;
        JSAMPROW row = cmyk ? cmykRow : pictureRow(&picture, y);
        if (jpeg_read_scanlines(&decoder, &row, 1) != 1) {
            setFault(fault, "bad JPEG image (row %u did not decode)", y);
            stop();
        }
        if (cmyk) cmykToRgb(cmykRow, picture.width, pictureRow(&picture, y));
    }
    // What follows the last row (the end marker, or anything after it) is not read: the
    // pixels are complete.
    jpeg_destroy_decompress(&decoder);
    free(cmykRow);
    cmykRow = nullptr;
    endChunks(&chunks);
    return finishPicture(&picture);
}
