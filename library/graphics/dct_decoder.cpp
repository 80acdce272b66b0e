// The compressed-picture decoder of the driver base: the stream reader, the macroblock layout,
// the scan, dequantisation and inverse transform of every block, the tables the driver keeps
// for it and the conversion into the pixel mode's form.
#include "graphics/dct_decoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "core/resource_types.h"
#include "graphics/graphics_driver.h"
#include "graphics/graphics_memory.h"

const char* DescribeDct(DctResult result) {
    switch (result) {
    case DctResult::kOk:
        return "decoded";
    case DctResult::kBadSize:
        return "compressed image size not a multiple of 16 in";
    case DctResult::kTooLarge:
        return "compressed image too large in";
    case DctResult::kUnknownKind:
        return "unknown kind of compression in";
    case DctResult::kShortData:
        return "compressed data shorter than its length in";
    case DctResult::kBrokenEscape:
        return "compressed data ending inside an escape in";
    case DctResult::kNoPalette:
        return "no palette to convert to for compressed image";
    case DctResult::kNoMemory:
        return "no memory to decode compressed image";
    case DctResult::kNoImageMemory:
        return "no image memory within the budget for compressed image";
    }
    return "cannot decode compressed image";
}

namespace Dct {

const std::uint8_t kScan[kBlockValues] = {
    0,  1,  3,  6,  10, 15, 21, 28, //
    2,  4,  7,  11, 16, 22, 29, 36, //
    5,  8,  12, 17, 23, 30, 37, 43, //
    9,  13, 18, 24, 31, 38, 44, 49, //
    14, 19, 25, 32, 39, 45, 50, 54, //
    20, 26, 33, 40, 46, 51, 55, 58, //
    27, 34, 41, 47, 52, 56, 59, 61, //
    35, 42, 48, 53, 57, 60, 62, 63, //
};

const std::uint8_t kQuant[kBlockValues] = {
    16, 16, 19, 22, 26, 27, 29, 34, //
    16, 16, 22, 24, 27, 29, 34, 37, //
    19, 22, 26, 27, 29, 34, 34, 38, //
    22, 22, 26, 27, 29, 34, 37, 40, //
    22, 26, 27, 29, 32, 35, 40, 48, //
    26, 27, 29, 32, 35, 40, 48, 58, //
    26, 27, 29, 34, 38, 46, 56, 69, //
    27, 29, 35, 38, 46, 56, 69, 83, //
};

const std::int16_t kBasis[8][8] = {
    {4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096},
    {5681, 4816, 3218, 1130, -1130, -3218, -4816, -5681},
    {5352, 2217, -2217, -5352, -5352, -2217, 2217, 5352},
    {4816, -1130, -5681, -3218, 3218, 5681, 1130, -4816},
    {4096, -4096, -4096, 4096, 4096, -4096, -4096, 4096},
    {3218, -5681, 1130, 4816, -4816, -1130, 5681, -3218},
    {2217, -5352, 5352, -2217, -2217, 5352, -5352, 2217},
    {1130, -3218, 4816, -5681, 5681, -4816, 3218, -1130},
};

namespace {

std::uint16_t WordAt(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::int32_t Limit16(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

} // namespace

DctResult ReadCoefficients(const std::uint8_t* bytes, std::size_t size, std::int16_t* out,
                           std::size_t count, StreamInfo& info) {
    info = {};
    if (size < 2) return DctResult::kShortData;
    if (WordAt(bytes) != kMarker) return DctResult::kOk;
    if (size < kHeaderBytes) return DctResult::kShortData;
    const std::uint32_t length = WordAt(bytes + 2) | (std::uint32_t{WordAt(bytes + 4)} << 16);
    // 2L - 1 words, every one of them inside the data; L = 0 would leave not even the first.
    const std::uint64_t words = 2 * std::uint64_t{length} - 1;
    if (length == 0 || words > (size - kHeaderBytes) / 2) return DctResult::kShortData;
    const std::uint8_t* data = bytes + kHeaderBytes;
    const std::uint16_t first = WordAt(data);
    info.marked = true;
    info.quality = first >> 10;
    // Where the next coefficient goes; past the count nothing is stored.
    std::uint64_t at = 0;
    auto put = [&](std::int16_t value) {
        if (at < count) out[at] = value;
        ++at;
    };
    put(Coefficient(first));
    for (std::uint64_t i = 1; i < words; ++i) {
        const std::uint16_t word = WordAt(data + 2 * i);
        if (word == kEscape) {
            if (++i == words) return DctResult::kBrokenEscape;
            put(Coefficient(WordAt(data + 2 * i)));
            continue;
        }
        at += word >> 10; // the zeros are there already
        put(Coefficient(word));
    }
    return DctResult::kOk;
}

void Dequantise(std::int16_t* block, std::int32_t quality) {
    for (std::uint32_t i = 0; i < kBlockValues; ++i) {
        const std::int32_t v = block[i] * std::int32_t{kQuant[i]} * quality / 16;
        block[i] = static_cast<std::int16_t>(v); // kept to 16 bits, as the values are stored
    }
}

void InverseTransformByProducts(std::int16_t* block, std::int16_t mask) {
    // T = A x X with A[r][n] = K(n, r); then T x B with B[k][c] = K(k, c).
    std::int32_t t[kBlockValues];
    for (std::uint32_t r = 0; r < 8; ++r) {
        for (std::uint32_t c = 0; c < 8; ++c) {
            std::int64_t sum = 0;
            for (std::uint32_t n = 0; n < 8; ++n)
                sum += std::int64_t{kBasis[n][r]} * block[8 * n + c];
            t[8 * r + c] = Limit16(sum / 8192);
        }
    }
    for (std::uint32_t r = 0; r < 8; ++r) {
        for (std::uint32_t c = 0; c < 8; ++c) {
            std::int64_t sum = 0;
            for (std::uint32_t k = 0; k < 8; ++k)
                sum += std::int64_t{t[8 * r + k]} * kBasis[k][c];
            const std::int32_t v = std::clamp(Limit16(sum / 8192), -128, 127);
            block[8 * r + c] = static_cast<std::int16_t>(v & mask);
        }
    }
}

namespace {

// The 8-point sums of every column: out[8r + c] = sum over n of K(n, r) x in[8n + c]. The
// basis rows of even n are symmetric (K(n, 7 - r) = K(n, r)) and those of odd n are
// antisymmetric, so the sums for r and 7 - r are the even half plus and minus the odd half;
// within the even half, rows 0 and 4 are all 4096 and plus or minus 4096, and rows 2 and 6
// repeat their first two values with the sign changed. With 16-bit inputs every sum stays
// below 2^31 (8 x 32768 x 5681), so 32-bit integers hold it exactly and the result is the
// matrix product's to the bit.
void ColumnSums(const std::int16_t* __restrict in, std::int32_t* __restrict out) {
    for (std::uint32_t c = 0; c < 8; ++c) {
        std::int32_t x[8];
        for (std::uint32_t n = 0; n < 8; ++n)
            x[n] = in[8 * n + c];
        const std::int32_t a0 = kBasis[0][0] * (x[0] + x[4]);
        const std::int32_t a1 = kBasis[0][0] * (x[0] - x[4]);
        const std::int32_t b0 = kBasis[2][0] * x[2] + kBasis[6][0] * x[6];
        const std::int32_t b1 = kBasis[2][1] * x[2] + kBasis[6][1] * x[6];
        const std::int32_t even[4] = {a0 + b0, a1 + b1, a1 - b1, a0 - b0};
        for (std::uint32_t r = 0; r < 4; ++r) {
            const std::int32_t odd = kBasis[1][r] * x[1] + kBasis[3][r] * x[3] +
                                     kBasis[5][r] * x[5] + kBasis[7][r] * x[7];
            out[8 * r + c] = even[r] + odd;
            out[8 * (7 - r) + c] = even[r] - odd;
        }
    }
}

} // namespace

void InverseTransform(std::int16_t* block, std::int16_t mask) {
    // Columns first (T = A x X); T is kept transposed, so that the row pass (T x B) is a
    // column pass too, and its result comes out transposed back. T is within 16 bits.
    std::int32_t sums[kBlockValues];
    std::int16_t t[kBlockValues];
    ColumnSums(block, sums);
    for (std::uint32_t r = 0; r < 8; ++r)
        for (std::uint32_t c = 0; c < 8; ++c)
            t[8 * c + r] =
                static_cast<std::int16_t>(std::clamp(sums[8 * r + c] / 8192, -32768, 32767));
    ColumnSums(t, sums);
    for (std::uint32_t r = 0; r < 8; ++r) {
        for (std::uint32_t c = 0; c < 8; ++c) {
            const std::int32_t v = std::clamp(sums[8 * c + r] / 8192, -128, 127);
            block[8 * r + c] = static_cast<std::int16_t>(v & mask);
        }
    }
}

RgbBytes ToRgb(std::int32_t luma, std::int32_t cb, std::int32_t cr) {
    const std::int32_t d = luma * 4096;
    auto limit = [](std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    return {limit((d + 5742 * cr) / 4096), limit((d - 1408 * cb - 2926 * cr) / 4096),
            limit((d + 7258 * cb) / 4096)};
}

} // namespace Dct

namespace {

using Dct::kBlockValues;

// Sizes of the decoder's tables.
constexpr std::uint32_t kColourEntries = 65536;
constexpr std::uint32_t kErrorRange = 256; // errors -128..127
constexpr std::uint32_t kClampRange = 512; // sums -256..255
constexpr std::uint32_t kWeightTables = 4;

// A block of library memory for one decode.
class CWorkBlock {
public:
    explicit CWorkBlock(std::uint64_t bytes, bool cleared = false)
        : m_block(bytes > 0xFFFFFFFFu ? nullptr
                  : cleared           ? NewClearedGraphicsBlock(static_cast<std::uint32_t>(bytes))
                                      : NewGraphicsBlock(static_cast<std::uint32_t>(bytes))) {}
    ~CWorkBlock() { FreeGraphicsBlock(m_block); }
    CWorkBlock(const CWorkBlock&) = delete;
    CWorkBlock& operator=(const CWorkBlock&) = delete;
    CMEM* handle() const { return m_block; }
    template <typename T> T* get() const { return reinterpret_cast<T*>(BlockBytes(m_block)); }

private:
    CMEM* m_block;
};

// What the decoder needs of a picture's or texture's header.
struct DctSource {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool known = false;     // a type that may hold compressed data
    bool transform = false; // compression bit 1: block-transform data follows
};

DctSource SourceOf(CDriverResource& resource) {
    switch (resource.Type()) {
    case ResourceType::kImage: {
        auto& r = static_cast<CImageResource&>(resource);
        return {r.Width(), r.Height(), true, (r.Flags() & 2) != 0};
    }
    case ResourceType::kBitmap: {
        auto& r = static_cast<CBitmapResource&>(resource);
        return {r.Width(), r.Height(), true, (r.Flags() & 2) != 0};
    }
    case ResourceType::kTexture: {
        auto& r = static_cast<CTextureResource&>(resource);
        return {r.Width(), r.Height(), true, (r.Flags() & 2) != 0};
    }
    default:
        return {};
    }
}

using Dct::Output;
using Dct::Planes;

// The macroblocks of the sequence, each put at its area's place in the planes.
void LayOutMacroblocks(const std::int16_t* sequence, const Planes& to) {
    const std::uint32_t across = to.width / Dct::kMacroblockSize;
    const std::uint32_t down = to.height / Dct::kMacroblockSize;
    const std::uint32_t half = to.width / 2;
    for (std::uint32_t my = 0; my < down; ++my) {
        for (std::uint32_t mx = 0; mx < across; ++mx) {
            const std::int16_t* m =
                sequence + (std::size_t{my} * across + mx) * Dct::kMacroblockValues;
            for (std::uint32_t r = 0; r < 8; ++r) {
                const std::size_t row = (std::size_t{8} * my + r) * half + 8 * mx;
                std::memcpy(to.blue + row, m + 8 * r, 8 * sizeof(std::int16_t));
                std::memcpy(to.red + row, m + 64 + 8 * r, 8 * sizeof(std::int16_t));
            }
            for (std::uint32_t r = 0; r < 16; ++r) {
                std::memcpy(to.luma + (std::size_t{16} * my + r) * to.width + 16 * mx,
                            m + 128 + 16 * r, 16 * sizeof(std::int16_t));
            }
        }
    }
}

// Chunk k of the laid-out plane, in memory order, becomes the plane's k-th block through the
// scan; each block is dequantised and transformed on its way into the plane.
void ScanAndTransform(const std::int16_t* chunks, std::int16_t* plane, std::uint32_t width,
                      std::uint32_t height, std::int32_t quality, std::int16_t mask,
                      void (*transform)(std::int16_t*, std::int16_t)) {
    const std::uint32_t across = width / 8;
    const std::size_t blocks = std::size_t{across} * (height / 8);
    std::int16_t block[kBlockValues];
    for (std::size_t k = 0; k < blocks; ++k) {
        const std::int16_t* chunk = chunks + k * kBlockValues;
        for (std::uint32_t i = 0; i < kBlockValues; ++i)
            block[i] = chunk[Dct::kScan[i]];
        Dct::Dequantise(block, quality);
        transform(block, mask);
        std::int16_t* origin = plane + (k / across) * 8 * width + (k % across) * 8;
        for (std::uint32_t r = 0; r < 8; ++r)
            std::memcpy(origin + std::size_t{r} * width, block + 8 * r, sizeof block / 8);
    }
}

Dct::RgbBytes ColourAt(const Planes& p, std::uint32_t x, std::uint32_t y) {
    const std::size_t c = std::size_t{y / 2} * (p.width / 2) + x / 2;
    return Dct::ToRgb(p.luma[std::size_t{y} * p.width + x] + 128, p.blue[c], p.red[c]);
}

// The colour components by table. With a luminance l of 0..255, ToRgb's
// (4096 l + a) / 4096 (toward zero), limited to 0..255, is l + floor(a / 4096) limited the
// same way: the two differ only where the sum is negative, and both are limited to 0 there.
// So each component is one lookup at l plus an offset of the colour differences, which for
// differences of -128..127 lies within -227..225.
constexpr std::int32_t kOffsetBias = 256;
constexpr std::size_t kComponentEntries = 768;

struct ComponentTables {
    std::uint8_t limited[kComponentEntries];
    std::uint16_t red15[kComponentEntries];
    std::uint16_t green15[kComponentEntries];
    std::uint16_t blue15[kComponentEntries];
};

constexpr ComponentTables MakeComponentTables() {
    ComponentTables t{};
    for (std::size_t i = 0; i < kComponentEntries; ++i) {
        const auto v = static_cast<std::uint8_t>(
            std::clamp(static_cast<std::int32_t>(i) - kOffsetBias, 0, 255));
        t.limited[i] = v;
        t.red15[i] = static_cast<std::uint16_t>((v >> 3) << 10);
        t.green15[i] = static_cast<std::uint16_t>((v >> 3) << 5);
        t.blue15[i] = static_cast<std::uint16_t>(v >> 3);
    }
    return t;
}

constexpr ComponentTables kComponents = MakeComponentTables();

// Where the components of the pixels that share the colour differences cb and cr are found
// in the tables: at their luminance plus these offsets (the bias included).
struct ComponentOffsets {
    std::int32_t red, green, blue;
};

ComponentOffsets OffsetsOf(std::int32_t cb, std::int32_t cr) {
    // An arithmetic shift: the floor of the quotient.
    const std::int32_t l = 128 + kOffsetBias;
    return {l + ((5742 * cr) >> 12), l + ((-1408 * cb - 2926 * cr) >> 12), l + ((7258 * cb) >> 12)};
}

// Converts each row; put(x, luma, offsets) writes one pixel.
template <typename Put> void ConvertRows(const Planes& p, std::uint32_t columns, Put put) {
    const std::uint32_t half = p.width / 2;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        const std::int16_t* luma = p.luma + std::size_t{y} * p.width;
        const std::int16_t* blue = p.blue + std::size_t{y / 2} * half;
        const std::int16_t* red = p.red + std::size_t{y / 2} * half;
        std::uint32_t x = 0;
        for (; x + 1 < columns; x += 2) {
            const ComponentOffsets o = OffsetsOf(blue[x / 2], red[x / 2]);
            put(y, x, luma[x], o);
            put(y, x + 1, luma[x + 1], o);
        }
        if (x < columns) put(y, x, luma[x], OffsetsOf(blue[x / 2], red[x / 2]));
    }
}

} // namespace

namespace Dct {

void DecodePlanes(std::int16_t* sequence, std::int16_t* work, std::uint32_t w, std::uint32_t h,
                  std::int32_t quality, void (*transform)(std::int16_t*, std::int16_t)) {
    const Planes laid(work, w, h);
    LayOutMacroblocks(sequence, laid);
    // Back into the sequence's memory, which then holds the planes block by block.
    const Planes p(sequence, w, h);
    ScanAndTransform(laid.blue, p.blue, w / 2, h / 2, quality, kChromaMask, transform);
    ScanAndTransform(laid.red, p.red, w / 2, h / 2, quality, kChromaMask, transform);
    ScanAndTransform(laid.luma, p.luma, w, h, quality, kLumaMask, transform);
}

void ConvertTo15(const Planes& p, const Output& out) {
    ConvertRows(p, out.columns,
                [&](std::uint32_t y, std::uint32_t x, std::int32_t l, const ComponentOffsets& o) {
                    const auto pixel = static_cast<std::uint16_t>(kComponents.red15[l + o.red] |
                                                                  kComponents.green15[l + o.green] |
                                                                  kComponents.blue15[l + o.blue]);
                    std::memcpy(out.bytes + (std::size_t{y} * out.stride + x) * 2, &pixel, 2);
                });
}

void ConvertTo24(const Planes& p, const Output& out) {
    ConvertRows(p, out.columns,
                [&](std::uint32_t y, std::uint32_t x, std::int32_t l, const ComponentOffsets& o) {
                    std::uint8_t* to = out.bytes + (std::size_t{y} * out.stride + x) * 3;
                    to[0] = kComponents.limited[l + o.red];
                    to[1] = kComponents.limited[l + o.green];
                    to[2] = kComponents.limited[l + o.blue];
                });
}

void ConvertTo15ByDivision(const Planes& p, const Output& out) {
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < out.columns; ++x) {
            const Dct::RgbBytes c = ColourAt(p, x, y);
            const auto pixel =
                static_cast<std::uint16_t>((c.red >> 3) << 10 | (c.green >> 3) << 5 | c.blue >> 3);
            std::memcpy(out.bytes + (std::size_t{y} * out.stride + x) * 2, &pixel, 2);
        }
    }
}

void ConvertTo24ByDivision(const Planes& p, const Output& out) {
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < out.columns; ++x) {
            const Dct::RgbBytes c = ColourAt(p, x, y);
            std::uint8_t* to = out.bytes + (std::size_t{y} * out.stride + x) * 3;
            to[0] = c.red;
            to[1] = c.green;
            to[2] = c.blue;
        }
    }
}

} // namespace Dct

namespace {

// The tables the palette-index conversion reads.
struct DiffusionTables {
    const std::uint8_t* colours;
    const std::int8_t* errors;
    const std::int32_t* weights; // four tables of kErrorRange entries
    const std::int8_t* clamp;
};

// Palette indices with the luminance's error spread to the right, lower-left, lower and
// lower-right neighbours. The picture is walked in 2 x 2 quads that share one colour
// difference; the work buffer is the luminance with one spare column and one spare row, which
// take what spreads past the edges (a left edge's lower-left share lands in the spare column
// of the row above, which no pixel reads).
void ConvertToIndices(const Planes& p, const Output& out, const DiffusionTables& t,
                      std::int16_t* work) {
    const std::size_t span = std::size_t{p.width} + 1;
    for (std::uint32_t y = 0; y <= p.height; ++y) {
        std::int16_t* row = work + y * span;
        if (y < p.height) {
            std::memcpy(row, p.luma + std::size_t{y} * p.width, p.width * sizeof(std::int16_t));
            row[p.width] = 0;
        } else {
            std::fill(row, row + span, std::int16_t{0});
        }
    }
    const std::int32_t* w1 = t.weights + kErrorRange / 2;
    const std::int32_t* w2 = w1 + kErrorRange;
    const std::int32_t* w3 = w2 + kErrorRange;
    const std::int32_t* w4 = w3 + kErrorRange;
    const std::int8_t* clamp = t.clamp + kClampRange / 2;
    auto add = [clamp](std::int16_t& to, std::int32_t share) { to = clamp[to + share]; };
    const std::uint32_t half = p.width / 2;
    for (std::uint32_t qy = 0; qy < p.height; qy += 2) {
        for (std::uint32_t qx = 0; qx < p.width; qx += 2) {
            const std::size_t c = std::size_t{qy / 2} * half + qx / 2;
            const std::uint32_t key = (static_cast<std::uint8_t>(p.blue[c] + 128) & 0xF8u) << 8 |
                                      (static_cast<std::uint8_t>(p.red[c] + 128) & 0xF8u) << 3;
            const std::uint32_t quad[4][2] = {
                {qx, qy}, {qx + 1, qy}, {qx, qy + 1}, {qx + 1, qy + 1}};
            for (const auto& [x, y] : quad) {
                std::int16_t* at = work + y * span + x;
                const std::uint32_t index = static_cast<std::uint32_t>((*at + 128) >> 2) | key;
                if (x < out.columns) out.bytes[std::size_t{y} * out.stride + x] = t.colours[index];
                const std::int32_t e = t.errors[index];
                add(at[1], w1[e]);
                add(at[span - 1], w2[e]);
                add(at[span], w3[e]);
                add(at[span + 1], w4[e]);
            }
        }
    }
}

void ReportNoMarker() {
    if (cerr == nullptr) return;
    std::lock_guard lock(cerr->Mutex());
    *cerr << "Oh dear !! a non RLE chunk sent to decode ...\n";
}

} // namespace

void CGraphicsDriver::FreeDctTables() {
    for (CMEM** table :
         {&m_dct.colours, &m_dct.weights, &m_dct.errors, &m_dct.luma, &m_dct.clamp}) {
        FreeGraphicsBlock(*table);
        *table = nullptr;
    }
    m_dct.builtFor = 0;
}

bool CGraphicsDriver::BuildDctTables() {
    const std::int32_t mode = m_pixelMode;
    const bool paletteNew = paletteChanged.exchange(0) != 0;
    if (m_dct.builtFor == mode && !paletteNew && !m_dct.coloursReplaced) return true;
    // The error, weight and clamp tables depend on nothing: made once, kept.
    if (m_dct.errors == nullptr && (m_dct.errors = NewGraphicsBlock(kColourEntries))) {
        auto* errors = reinterpret_cast<std::int8_t*>(BlockBytes(m_dct.errors));
        for (std::uint32_t i = 0; i < kColourEntries; ++i) {
            const std::int32_t low = static_cast<std::int32_t>(i & 0x3F);
            errors[i] = static_cast<std::int8_t>(low < 32 ? low : low - 64);
        }
    }
    if (m_dct.weights == nullptr &&
        (m_dct.weights = NewGraphicsBlock(kWeightTables * kErrorRange * sizeof(std::int32_t)))) {
        auto* w = reinterpret_cast<std::int32_t*>(BlockBytes(m_dct.weights));
        for (std::int32_t e = -128; e < 128; ++e) {
            const std::size_t i = static_cast<std::size_t>(e + 128);
            const std::int32_t w1 = 7 * e / 16, w2 = 3 * e / 16, w3 = 5 * e / 16;
            w[i] = w1;
            w[kErrorRange + i] = w2;
            w[2 * kErrorRange + i] = w3;
            w[3 * kErrorRange + i] = e - w1 - w2 - w3;
        }
    }
    if (m_dct.clamp == nullptr && (m_dct.clamp = NewGraphicsBlock(kClampRange))) {
        auto* clamp = reinterpret_cast<std::int8_t*>(BlockBytes(m_dct.clamp));
        for (std::int32_t v = -256; v < 256; ++v)
            clamp[v + 256] = static_cast<std::int8_t>(std::clamp(v, -128, 127));
    }
    // The colours are the palette's: without an inverse table there are none, and only the
    // palette modes need them.
    const std::uint8_t* inverse = BlockBytes(m_inverse);
    if (inverse == nullptr) {
        FreeGraphicsBlock(m_dct.colours);
        m_dct.colours = nullptr;
    } else {
        if (m_dct.colours == nullptr) m_dct.colours = NewGraphicsBlock(kColourEntries);
        if (std::uint8_t* colours = BlockBytes(m_dct.colours)) {
            for (std::uint32_t i = 0; i < kColourEntries; ++i) {
                const Dct::RgbBytes c =
                    Dct::ToRgb(static_cast<std::int32_t>(i & 0x3F) * 4,
                               static_cast<std::int32_t>((i >> 11) & 0x1F) * 8 - 128,
                               static_cast<std::int32_t>((i >> 6) & 0x1F) * 8 - 128);
                colours[i] = inverse[(c.red >> 3) << 10 | (c.green >> 3) << 5 | c.blue >> 3];
            }
        }
    }
    const bool made = m_dct.errors && m_dct.weights && m_dct.clamp &&
                      (inverse == nullptr || m_dct.colours != nullptr);
    m_dct.builtFor = made ? mode : 0;
    m_dct.coloursReplaced = false;
    return made;
}

DctResult CGraphicsDriver::DecodeDctImage(ResourceData& out, CDriverResource& resource,
                                          const ResourceData& data, std::int32_t texture,
                                          std::uint32_t& charged) {
    const DctSource source = SourceOf(resource);
    if (!source.known || !source.transform) return DctResult::kUnknownKind;
    const std::uint32_t w = source.width;
    const std::uint32_t h = source.height;
    if (w == 0 || h == 0 || w % Dct::kMacroblockSize || h % Dct::kMacroblockSize)
        return DctResult::kBadSize;
    if (data.handle == nullptr) return DctResult::kShortData;

    const std::int32_t mode = m_pixelMode;
    const bool indices =
        mode != PixelMode::k32Bit && mode != PixelMode::k24Bit && mode != PixelMode::k16Bit;
    // Bytes a pixel of the block, and those written: the 32-bit mode gets 24-bit pixels too.
    const std::uint32_t allocated = mode == PixelMode::k32Bit   ? 4
                                    : mode == PixelMode::k24Bit ? 3
                                    : mode == PixelMode::k16Bit ? 2
                                                                : 1;
    // Textures keep rows of 256 entries, as every texture conversion makes them; a wider row
    // is cut there. Their rows are written in place, so nothing moves afterwards.
    const std::uint32_t stride = texture ? Dct::kTextureRow : w;
    const std::uint32_t columns = std::min(w, stride);
    const std::uint64_t values = std::uint64_t{w} * h * 3 / 2;
    const std::uint64_t bytes = std::uint64_t{h} * stride * allocated;
    if (values * sizeof(std::int16_t) > 0xFFFFFFFFu || bytes > 0xFFFFFFFFu)
        return DctResult::kTooLarge;
    if (indices) {
        CLockGuard tables(m_tableLock);
        if (m_inverse == nullptr) return DctResult::kNoPalette;
    }

    // The coefficient sequence, then the planes it is laid out into.
    CWorkBlock sequence(values * sizeof(std::int16_t), true);
    CWorkBlock planes(values * sizeof(std::int16_t));
    if (sequence.handle() == nullptr || planes.handle() == nullptr) return DctResult::kNoMemory;
    Dct::StreamInfo stream;
    {
        CMemLock source(data.handle);
        const DctResult read =
            Dct::ReadCoefficients(source.get<std::uint8_t>() + data.offset, resource.GetSize(),
                                  sequence.get<std::int16_t>(), values, stream);
        if (read != DctResult::kOk) return read;
    }
    if (!stream.marked) ReportNoMarker();

    // The block is charged before any table is locked: making room unloads other images.
    void* block = nullptr;
    if (!AllocImageMemory(block, static_cast<std::uint32_t>(bytes)))
        return DctResult::kNoImageMemory;
    auto giveBack = [&] {
        MemDelete(block);
        m_inUse -= static_cast<std::uint32_t>(bytes);
    };

    Dct::DecodePlanes(sequence.get<std::int16_t>(), planes.get<std::int16_t>(), w, h,
                      stream.quality);
    const Planes p(sequence.get<std::int16_t>(), w, h);

    const Output to{static_cast<std::uint8_t*>(block), stride, columns};
    if (!indices) {
        if (allocated == 2) {
            Dct::ConvertTo15(p, to);
        } else {
            Dct::ConvertTo24(p, to);
        }
    } else {
        CLockGuard tables(m_tableLock);
        if (!BuildDctTables() || m_dct.colours == nullptr) {
            giveBack();
            return m_inverse == nullptr ? DctResult::kNoPalette : DctResult::kNoMemory;
        }
        m_dct.luma = NewGraphicsBlock(
            static_cast<std::uint32_t>((std::uint64_t{w} + 1) * (h + 1) * sizeof(std::int16_t)));
        if (m_dct.luma == nullptr) {
            giveBack();
            return DctResult::kNoMemory;
        }
        const DiffusionTables t{BlockBytes(m_dct.colours),
                                reinterpret_cast<const std::int8_t*>(BlockBytes(m_dct.errors)),
                                reinterpret_cast<const std::int32_t*>(BlockBytes(m_dct.weights)),
                                reinterpret_cast<const std::int8_t*>(BlockBytes(m_dct.clamp))};
        ConvertToIndices(p, to, t, reinterpret_cast<std::int16_t*>(BlockBytes(m_dct.luma)));
        FreeGraphicsBlock(m_dct.luma);
        m_dct.luma = nullptr;
    }
    out = {CMemBroker::HandleOf(block), 0};
    charged = static_cast<std::uint32_t>(bytes);
    return DctResult::kOk;
}
