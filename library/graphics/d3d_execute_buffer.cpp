// The execute buffers: staging of runs and texture states, the state blocks that set the
// device up, submission into the Direct3D buffer and a diagnostic listing.
#include "graphics/d3d_execute_buffer.h"

#include <algorithm>
#include <cstring>

#include "core/output_stream.h"
#include "graphics/d3d_driver.h"

// Collects primitives in system memory and turns them into one Direct3D execute buffer per
// submission. AddPrimitive stages vertices in one array and, in another, instructions grouped into
// runs: a header, then records of one kind, with texture states between runs. Submit closes the
// open run, copies vertices and then instructions into the locked Direct3D buffer, brackets them
// with temporary render states and has the driver execute it. The constructor instead leaves a
// block of device states in that buffer, which takes effect only once executed. When a primitive
// does not fit, the two global buffers decide which one is submitted first.
CD3DExecuteBuffer* D3DOpaqueBuffer = nullptr;
CD3DExecuteBuffer* D3DTransparentBuffer = nullptr;

namespace {

using plat::D3DSTATE;

constexpr std::uint32_t kVertexSize = sizeof(plat::D3DTLVERTEX);
// What one append may add besides its records: a texture state and a run header.
constexpr std::uint32_t kAppendOverhead = 12 + 4;
// Bit of a primitive's spanKind that says its triangles carry a texture.
constexpr std::uint16_t kTextured = 0x8;

// The stream is a pointer and may be null, in which case the failure goes unreported. The prefix
// brings its own spacing.
void ReportFailure(const char* prefix, plat::HRESULT code) {
    if (cerr) *cerr << prefix << DirectDrawErrorText(code) << "\n";
}

// Builds the 4-byte header that goes before a run's records. Kinds 2 and 3 both become triangle
// instructions, so they differ only in how the primitive builds its records.
plat::D3DINSTRUCTION Header(std::uint32_t kind, std::uint16_t count) {
    switch (kind) {
    case 0:
        return {plat::D3DOP_POINT, sizeof(plat::D3DPOINT), count};
    case 1:
        return {plat::D3DOP_LINE, sizeof(plat::D3DLINE), count};
    default: // 2 and 3
        return {plat::D3DOP_TRIANGLE, sizeof(plat::D3DTRIANGLE), count};
    }
}

// Copies the record bytewise, so the target needs no alignment, and returns the position after it
// so that calls can be chained. Room is not checked here.
template <typename T> std::uint8_t* Put(std::uint8_t* at, const T& record) {
    std::memcpy(at, &record, sizeof record);
    return at + sizeof record;
}

std::uint8_t* PutExit(std::uint8_t* at) {
    return Put(at, plat::D3DINSTRUCTION{plat::D3DOP_EXIT, 0, 0});
}

void SetData(plat::IDirect3DExecuteBuffer* buffer, std::uint32_t vertices,
             std::uint32_t instructionOffset, std::uint32_t length) {
    plat::D3DEXECUTEDATA data;
    data.dwSize = plat::kExecuteDataSize;
    data.dwVertexCount = vertices;
    data.dwInstructionOffset = instructionOffset;
    data.dwInstructionLength = length;
    buffer->SetExecuteData(&data);
}

} // namespace

// Sizes the staging arrays from the device's limits, creates the Direct3D buffer and writes the
// first state block into it. Each failure is reported and ends the construction early, so the
// other methods test Usable() first.
CD3DExecuteBuffer::CD3DExecuteBuffer(std::uint32_t capacity, CD3DDriver& driver,
                                     plat::IDirect3DDevice* device, std::int32_t bitmap,
                                     std::int32_t semiTransparent)
    : m_driver(driver), m_device(device), m_capacity(capacity), m_semiTransparent(semiTransparent) {
    plat::D3DDEVICEDESC hardware, emulation;
    hardware.dwSize = emulation.dwSize = plat::kDeviceDescSize;
    // A null device takes the same failure path as a failed query.
    plat::HRESULT r = m_device ? m_device->GetCaps(&hardware, &emulation) : plat::DDERR_GENERIC;
    if (r != plat::DD_OK) {
        ReportFailure("Failed to get device caps ", r);
        return;
    }
    // A hardware description without capability bits means the device is emulated, so the
    // emulation limits apply.
    const plat::D3DDEVICEDESC& used = hardware.dwDevCaps != 0 ? hardware : emulation;
    // A size of 0 means the device names no limit; that case and sizes above kLargestBuffer both
    // give kLargestBuffer.
    m_bufferSize = used.dwMaxBufferSize == 0 || used.dwMaxBufferSize > kLargestBuffer
                       ? kLargestBuffer
                       : used.dwMaxBufferSize;
    // A device that names no vertex limit takes the capacity asked for.
    m_maxVertices = used.dwMaxVertexCount == 0 || capacity < used.dwMaxVertexCount
                        ? capacity
                        : used.dwMaxVertexCount;
    m_vertices.assign(std::size_t{m_maxVertices} * kVertexSize, 0);
    // As large as the whole Direct3D buffer, so anything that passes the size test in AddPrimitive
    // also fits here.
    m_instructions.assign(m_bufferSize, 0);
    plat::D3DEXECUTEBUFFERDESC d;
    d.dwSize = plat::kExecuteBufferDescSize;
    d.dwFlags = plat::D3DDEB_BUFSIZE;
    d.dwBufferSize = m_bufferSize;
    r = m_device->CreateExecuteBuffer(&d, &m_buffer, nullptr);
    if (r != plat::DD_OK) {
        m_buffer = nullptr;
        ReportFailure("Failed to create execute buffer", r);
        return;
    }
    // Has to follow the sizing of m_instructions, since it stages the first run's header slot
    // there.
    Reset();
    if (bitmap) {
        WriteBitmapStates();
    } else {
        WriteInitialStates();
    }
}

// Gives back the buffer only; the device belongs to whoever passed it in.
CD3DExecuteBuffer::~CD3DExecuteBuffer() {
    if (m_buffer) m_buffer->Release();
}

// Returns the start of the buffer's memory, or null after a report. Every successful call needs an
// Unlock before the buffer is executed.
std::uint8_t* CD3DExecuteBuffer::LockBuffer() {
    plat::D3DEXECUTEBUFFERDESC d;
    d.dwSize = plat::kExecuteBufferDescSize;
    const plat::HRESULT r = m_buffer->Lock(&d);
    if (r != plat::DD_OK) {
        ReportFailure("failed to lock Execute Buffer : ", r);
        return nullptr;
    }
    return static_cast<std::uint8_t*>(d.lpData);
}

// ---- state blocks ---------------------------------------------------------------------------

std::uint8_t* CD3DExecuteBuffer::PutStates(std::uint8_t* at, const std::vector<D3DSTATE>& states) {
    // One instruction carries all the states: 4 bytes of header plus 8 for each state, so three
    // states take 28 bytes.
    at = Put(at, plat::D3DINSTRUCTION{plat::D3DOP_STATERENDER, sizeof(D3DSTATE),
                                      static_cast<std::uint16_t>(states.size())});
    for (const D3DSTATE& s : states)
        at = Put(at, s);
    return at;
}

// Fills the Direct3D buffer with a status, the given states and an exit, and no vertices. For 17
// states the length is 4 + 24 + 4 + 136 + 4 = 172 bytes. Staged data is untouched, and nothing
// reaches the device until the buffer is executed.
void CD3DExecuteBuffer::WriteStateBlock(const std::vector<D3DSTATE>& states) {
    std::uint8_t* start = LockBuffer();
    if (start == nullptr) return;
    plat::D3DSTATUS status;
    status.dwFlags = plat::D3DSETSTATUS_STATUS | plat::D3DSETSTATUS_EXTENTS;
    status.dwStatus = plat::D3DSTATUS_CLIPINTERSECTIONALL;
    status.drExtent = {0, 0, 2048, 2048};
    std::uint8_t* at = Put(start, plat::D3DINSTRUCTION{plat::D3DOP_SETSTATUS, 24, 1});
    at = Put(at, status);
    at = PutExit(PutStates(at, states));
    m_buffer->Unlock();
    SetData(m_buffer, 0, 0, static_cast<std::uint32_t>(at - start));
}

// The device keeps these states between executions, so Submit only has to switch the few that
// differ and switch them back. The blend factors are set here although blending is off: Submit
// then needs to turn on nothing but BLENDENABLE.
void CD3DExecuteBuffer::WriteInitialStates() {
    using namespace plat;
    std::vector<D3DSTATE> states = {
        {D3DRENDERSTATE_WRAPU, 0},
        {D3DRENDERSTATE_WRAPV, 0},
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
        {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 0},
        {D3DRENDERSTATE_ZENABLE, 1},
        {D3DRENDERSTATE_ZWRITEENABLE, 1},
        {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE},
        {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
        {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST},
        {D3DRENDERSTATE_DITHERENABLE, 1},
        {D3DRENDERSTATE_BLENDENABLE, 0},
        {D3DRENDERSTATE_ANTIALIAS, 0},
        {D3DRENDERSTATE_SPECULARENABLE, 0},
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
    };
    if (m_driver.stipple) states.push_back({D3DRENDERSTATE_STIPPLEDALPHA, 1});
    WriteStateBlock(states);
    // Starts in the scene pass, so Submit adds no filter states until the pass is set to 0.
    D3DScenePass = 1;
}

void CD3DExecuteBuffer::WriteBitmapStates() {
    using namespace plat;
    // No wrapping, no Z test or write, no stipple.
    WriteStateBlock({
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
        {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 0},
        {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST},
        {D3DRENDERSTATE_ZENABLE, 0},
        {D3DRENDERSTATE_ZWRITEENABLE, 0},
        {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE},
        {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
        {D3DRENDERSTATE_DITHERENABLE, 1},
        {D3DRENDERSTATE_BLENDENABLE, 0},
        {D3DRENDERSTATE_ANTIALIAS, 0},
        {D3DRENDERSTATE_SPECULARENABLE, 0},
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
    });
}

// ---- staging --------------------------------------------------------------------------------

void CD3DExecuteBuffer::Append(const void* data, std::uint32_t size) {
    // No bounds check: AddPrimitive has already counted these bytes through kAppendOverhead.
    std::memcpy(m_instructions.data() + m_length, data, size);
    m_length += size;
}

// Empties the staging and opens a fresh run, but keeps m_kind, so a following primitive of the
// same kind needs no kind change. The test covers a buffer whose construction failed before the
// array was sized.
void CD3DExecuteBuffer::Reset() {
    m_length = m_vertexCount = m_runCount = m_runOffset = 0;
    if (!m_instructions.empty()) OpenRun();
}

// Reserves 4 zero bytes for a header whose record count is not known yet; WriteInstructions fills
// them in when the run closes.
void CD3DExecuteBuffer::OpenRun() {
    const std::uint32_t empty = 0;
    m_runOffset = m_length;
    Append(&empty, 4);
}

// Closes the open run by writing its header into the reserved slot. It must be called only while a
// run is open: with no records it takes back the last 4 bytes, which would otherwise belong to
// something else. Forgetting the texture id makes the next textured triangle look up its handle
// again.
void CD3DExecuteBuffer::WriteInstructions(std::uint32_t kind) {
    if (m_runCount == 0) {
        // The empty run's header slot is dropped.
        m_length -= 4;
        m_runOffset = m_length;
    } else if (kind <= 3) {
        const plat::D3DINSTRUCTION header = Header(kind, static_cast<std::uint16_t>(m_runCount));
        std::memcpy(m_instructions.data() + m_runOffset, &header, sizeof header);
    } else if (cerr) {
        *cerr << "Errr... Undefined primitive type. Help!\n";
    }
    m_runCount = 0;
    m_textureId = 0;
}

// Adds 12 bytes, a header and one state. No run may be open here, or the state would land among
// that run's records; the caller opens the next run afterwards.
void CD3DExecuteBuffer::SetTextureState(plat::D3DTEXTUREHANDLE handle) {
    const plat::D3DINSTRUCTION header{plat::D3DOP_STATERENDER, sizeof(D3DSTATE), 1};
    const D3DSTATE state{plat::D3DRENDERSTATE_TEXTUREHANDLE, handle};
    Append(&header, sizeof header);
    Append(&state, sizeof state);
    m_runOffset = m_length;
}

// Stages one primitive, closing the open run when the kind or the texture changes. For a first
// textured triangle the empty slot is dropped, the texture state takes bytes 0 to 11, the new
// header slot 12 to 15, and the record starts at 16.
void CD3DExecuteBuffer::AddPrimitive(CD3DPrimitive& p) {
    // Kinds 0 to 3 become instructions; a source that has chosen no kind gives nothing.
    if (p.kind > 3 || D3DAppendsSuspended || !Usable()) return;
    // Counts everything the final buffer will hold. kReserve stands for what Submit adds around
    // the staged data, at most 28 + 20 + 28 + 4 = 80 bytes: states before, vertex processing,
    // states after and exit. The sum is 64-bit so that a huge vertex count cannot wrap round and
    // seem to fit.
    auto fits = [&] {
        const std::uint64_t bytes = std::uint64_t{m_vertexCount + p.vertexCount} * kVertexSize +
                                    kReserve + m_length + p.instructionBytes + kAppendOverhead;
        return bytes < m_bufferSize && m_vertexCount + p.vertexCount <= m_maxVertices;
    };
    if (!fits()) {
        // The frame's other buffer goes first when the frame's order puts it first: what it
        // holds was drawn before this primitive, and a semi-transparent buffer executed ahead of
        // the opaque primitives drawn under it would hide them behind its depths.
        CD3DExecuteBuffer* const first = D3DSubmitOrder ? D3DOpaqueBuffer : D3DTransparentBuffer;
        CD3DExecuteBuffer* const second = D3DSubmitOrder ? D3DTransparentBuffer : D3DOpaqueBuffer;
        if (this == second && first != nullptr && first != this) first->Submit(1);
        // If the lock fails, Submit leaves the staging as it was, the second test fails too and
        // the primitive is dropped.
        Submit(1);
        // A primitive larger than the whole buffer cannot be staged at all.
        if (!fits()) return;
    }
    // Goes false once the run has been closed, which keeps WriteInstructions from being called
    // twice for one run.
    bool usable = true; // the open run
    if (p.kind != m_kind) {
        WriteInstructions(m_kind);
        usable = false;
        m_kind = p.kind;
    }
    // Points and lines get no texture state.
    if (p.kind >= 2) {
        bool setState = true;
        if (!(p.spanKind & kTextured)) {
            // An untextured triangle primitive always starts a run after a texture of none.
            m_textureId = 0;
            m_textureHandle = 0;
            if (usable) WriteInstructions(m_kind);
            usable = false;
            SetTextureState(0);
            setState = false;
        } else if (const ResourceId id = p.GetTexture(); id == 0) {
            m_textureId = 0;
            if (hasFallback) {
                m_textureHandle = fallbackHandle;
            } else {
                // Drawn with whatever texture the device has at this point.
                m_textureHandle = 0;
                setState = false;
            }
        } else if (id == m_textureId && m_textureHandle != 0) {
            setState = false;
        } else {
            m_textureId = id;
            m_textureHandle = m_driver.TextureHandleFor(id);
        }
        if (setState) {
            // Closing the run forgets the texture id again.
            if (usable) WriteInstructions(m_kind);
            usable = false;
            SetTextureState(m_textureHandle);
        }
    }
    if (!usable) OpenRun();
    // The current vertex count is passed as the index of the primitive's first vertex, because its
    // records refer to vertices by their place in the whole buffer. The counts may therefore grow
    // only after Build.
    p.Build(m_vertices.data() + std::size_t{m_vertexCount} * kVertexSize,
            m_instructions.data() + m_length, m_vertexCount);
    m_vertexCount += p.vertexCount;
    m_length += p.instructionBytes;
    m_runCount += p.recordCount;
}

// Reads back a staged vertex; an index past the staged ones gives a zeroed vertex.
plat::D3DTLVERTEX CD3DExecuteBuffer::StagedVertex(std::uint32_t i) const {
    plat::D3DTLVERTEX v{};
    if (i < m_vertexCount)
        std::memcpy(&v, m_vertices.data() + std::size_t{i} * kVertexSize, sizeof v);
    return v;
}

// ---- submission -----------------------------------------------------------------------------

void CD3DExecuteBuffer::Submit(std::int32_t write) {
    if (!Usable()) return;
    // With write 0 the buffer is executed just as it was last filled, for example with the
    // constructor's state block. Otherwise the staged data replaces its contents, and with no
    // vertices staged nothing is executed.
    if (write) {
        if (m_vertexCount == 0) return;
        std::uint8_t* start = LockBuffer();
        if (start == nullptr) return;
        // Every state changed before the primitives is put back after them, since the device would
        // carry it into the next buffer executed.
        std::vector<D3DSTATE> before, after;
        if (m_semiTransparent) {
            // Without depth writes, semi-transparent surfaces do not hide what is drawn behind
            // them later.
            if (m_driver.noZWrite) {
                before.push_back({plat::D3DRENDERSTATE_ZWRITEENABLE, 0});
                after.push_back({plat::D3DRENDERSTATE_ZWRITEENABLE, 1});
            }
            before.push_back({plat::D3DRENDERSTATE_BLENDENABLE, 1});
            after.push_back({plat::D3DRENDERSTATE_BLENDENABLE, 0});
        }
        // Overlays are drawn unfiltered; linear filtering is then switched on for what follows.
        if (D3DScenePass == 0 && m_driver.smooth) {
            before.push_back({plat::D3DRENDERSTATE_TEXTUREMAG, plat::D3DFILTER_NEAREST});
            after.push_back({plat::D3DRENDERSTATE_TEXTUREMAG, plat::D3DFILTER_LINEAR});
        }
        // The last run is still open; its header must be filled in before the instructions are
        // copied.
        WriteInstructions(m_kind);
        const std::uint32_t vertexBytes = m_vertexCount * kVertexSize;
        std::memcpy(start, m_vertices.data(), vertexBytes);
        std::uint8_t* at = start + vertexBytes;
        if (!before.empty()) at = PutStates(at, before);
        plat::D3DPROCESSVERTICES process;
        process.dwFlags = plat::D3DPROCESSVERTICES_COPY;
        process.dwCount = m_vertexCount;
        at = Put(at, plat::D3DINSTRUCTION{plat::D3DOP_PROCESSVERTICES, 16, 1});
        at = Put(at, process);
        std::memcpy(at, m_instructions.data(), m_length);
        at += m_length;
        if (!after.empty()) at = PutStates(at, after);
        at = PutExit(at);
        m_buffer->Unlock();
        // Vertices lie at the start and instructions directly behind them. One textured opaque
        // triangle, without filter states, gives 3 x 32 = 96 bytes of vertices, so offset 96, and
        // a length of 20 + 24 + 4 = 48.
        SetData(m_buffer, m_vertexCount, vertexBytes,
                static_cast<std::uint32_t>(at - start) - vertexBytes);
    }
    m_driver.ExecuteScene(m_buffer);
    // The staging is emptied whether or not the scene was drawn, so a failed execution loses these
    // primitives instead of repeating them.
    Reset();
}

// Executes a block with a single shade mode state, alternating between flat and Gouraud from call
// to call. It overwrites the Direct3D buffer and discards whatever is staged, so primitives that
// should be drawn must be submitted before.
void CD3DExecuteBuffer::ToggleShadeMode() {
    if (!Usable()) return;
    std::uint8_t* start = LockBuffer();
    if (start == nullptr) return;
    const plat::DWORD mode = m_shadeToggle ? plat::D3DSHADE_FLAT : plat::D3DSHADE_GOURAUD;
    m_shadeToggle = !m_shadeToggle;
    PutExit(PutStates(start, {{plat::D3DRENDERSTATE_SHADEMODE, mode}}));
    m_buffer->Unlock();
    // 4 bytes of state header, 8 of state and 4 of exit.
    SetData(m_buffer, 0, 0, 16);
    m_driver.ExecuteScene(m_buffer);
    Reset();
}

// ---- listing --------------------------------------------------------------------------------

void CD3DExecuteBuffer::Dump(const plat::D3DEXECUTEDATA& data, const std::uint8_t* memory) {
    // Lists the vertices and instructions found in the given memory, reading it only. Nothing is
    // written without the cstrm stream.
    if (cstrm == nullptr) return;
    COutputStream& out = *cstrm;
    out << "Number of Vertices = " << data.dwVertexCount << "\n";
    for (std::uint32_t i = 0; i < data.dwVertexCount; ++i) {
        plat::D3DTLVERTEX v;
        std::memcpy(&v, memory + data.dwVertexOffset + std::size_t{i} * kVertexSize, sizeof v);
        out << i << "\tx=" << v.sx << "\ty=" << v.sy << "\tz=" << v.sz << "\tc=";
        out.PutHex8(v.color);
        out << "\tu=" << v.tu << "\tv=" << v.tv << "\n";
    }
    out << "\nInstruction list: \n\n";
    // Submit places the instructions right behind the vertices; any other offset is noted and the
    // listing goes on from the offset given.
    if (data.dwInstructionOffset != data.dwVertexOffset + data.dwVertexCount * kVertexSize)
        out << "Instruction list offset error.\n";
    static const char* const kNames[] = {
        "Point * ",    "Line * ",     "Tri * ",     "Mat L * ",      "Mat Mul * ",
        "St Trans * ", "St Light * ", "St Rend * ", "Proc verts * ", "Tex ld * ",
        "Exit * ",     "Bra fw * ",   "Span * ",    "Set Status * "};
    std::size_t at = data.dwInstructionOffset;
    const std::size_t end = at + data.dwInstructionLength;
    // Runs to the stated length and not to the exit instruction, so anything after an exit is
    // listed too.
    while (at + sizeof(plat::D3DINSTRUCTION) <= end) {
        plat::D3DINSTRUCTION header;
        std::memcpy(&header, memory + at, sizeof header);
        std::uint32_t word;
        std::memcpy(&word, memory + at, sizeof word);
        at += sizeof header;
        // Opcodes count from 1, so opcode 3 takes kNames[2], the triangle.
        const bool known = header.bOpcode >= 1 && header.bOpcode <= 14;
        out << "Ins: " << (known ? kNames[header.bOpcode - 1] : "UNKNOWN * ")
            << static_cast<std::uint32_t>(header.wCount)
            << "\t: size :" << static_cast<std::uint32_t>(header.bSize) << "  ";
        out.PutHex8(word);
        out << "\n";
        // Stops at the end of the list even if the header promises more records, so a damaged
        // count cannot lead the reading past it.
        for (std::uint32_t r = 0; r < header.wCount && at + header.bSize <= end; ++r) {
            out << r;
            for (std::uint32_t w = 0; w + 4 <= header.bSize; w += 4) {
                std::memcpy(&word, memory + at + w, sizeof word);
                out << " ";
                out.PutHex8(word);
            }
            out << "\n";
            at += header.bSize;
        }
        out << "\n";
    }
}
