// CD3DExecuteBuffer gathers the primitives of a frame for one Direct3D execute buffer: the
// vertices and the instructions are staged, runs of one kind of record with texture states
// between them, and copied into the Direct3D buffer whole at submission, framed by the
// buffer's state changes, PROCESSVERTICES and EXIT.
#pragma once

#include <cstdint>
#include <vector>

#include "core/resource_id.h"
#include "plat/d3d.h"

class CD3DDriver;

// What a renderer hands to AddPrimitive: it writes its own vertices and instruction records
// straight into the staging.
class CD3DPrimitive {
public:
    virtual ~CD3DPrimitive() = default;
    // Writes the vertices at the vertex address and the records, numbered from the first
    // vertex index, at the instruction address.
    virtual void Build(void* vertices, void* instructions, std::uint32_t firstVertex) = 0;
    // The texture's id; 0 when it has none.
    virtual ResourceId GetTexture() { return 0; }

    std::uint32_t vertexCount = 0;
    std::uint32_t instructionBytes = 0;
    std::uint32_t recordCount = 0;
    std::uint16_t spanKind = 0; // bit 1 semi-transparent, bit 3 textured
    std::uint32_t kind = 4;     // 0 points, 1 lines, 2 flat triangles, 3 vertex-coloured, 4 none
};

class CD3DExecuteBuffer {
public:
    // Requested capacity in vertices; the buffer draws on the device and is executed by the
    // driver. A buffer whose device capabilities or Direct3D buffer cannot be had takes no
    // primitives and submits nothing.
    CD3DExecuteBuffer(std::uint32_t capacity, CD3DDriver& driver, plat::IDirect3DDevice* device,
                      std::int32_t bitmap, std::int32_t semiTransparent);
    ~CD3DExecuteBuffer();
    CD3DExecuteBuffer(const CD3DExecuteBuffer&) = delete;
    CD3DExecuteBuffer& operator=(const CD3DExecuteBuffer&) = delete;

    void AddPrimitive(CD3DPrimitive& primitive);
    // 1: writes the staging into the Direct3D buffer, executes it and empties the staging
    // (nothing at all while nothing is staged); 0: executes what the Direct3D buffer holds
    // and empties the staging.
    void Submit(std::int32_t write);
    void WriteInitialStates();
    void WriteBitmapStates();
    void WriteInstructions(std::uint32_t kind);
    void OpenRun();
    void SetTextureState(plat::D3DTEXTUREHANDLE handle);
    void Reset();
    void ToggleShadeMode();
    // A listing of the execute data and the buffer's memory on cstrm.
    static void Dump(const plat::D3DEXECUTEDATA& data, const std::uint8_t* memory);

    bool Usable() const { return m_buffer != nullptr; }
    plat::IDirect3DExecuteBuffer* Direct3DBuffer() const { return m_buffer; }
    std::uint32_t BufferSize() const { return m_bufferSize; }
    std::uint32_t MaxVertices() const { return m_maxVertices; }
    std::uint32_t VertexCount() const { return m_vertexCount; }
    std::uint32_t InstructionLength() const { return m_length; }
    // The staged vertex i (for listings and checks); a zero vertex past the staged ones.
    plat::D3DTLVERTEX StagedVertex(std::uint32_t i) const;
    // The staged instruction bytes, InstructionLength of them.
    const std::uint8_t* StagedInstructions() const { return m_instructions.data(); }

    // Set by a renderer around one append when its polygon names its texture by handle.
    std::int32_t hasFallback = 0;
    plat::D3DTEXTUREHANDLE fallbackHandle = 0;

    // Submission writes at most this much besides the staging: the blend, Z-write and
    // filter states before and after, PROCESSVERTICES and EXIT.
    static constexpr std::uint32_t kReserve = 80;
    static constexpr std::uint32_t kLargestBuffer = 20480;

private:
    void Append(const void* data, std::uint32_t size);
    // The Direct3D buffer's memory until Unlock; null, reported, when it cannot be locked.
    std::uint8_t* LockBuffer();
    // Writes the states of a block into the Direct3D buffer as one STATERENDER instruction.
    static std::uint8_t* PutStates(std::uint8_t* at, const std::vector<plat::D3DSTATE>& states);
    void WriteStateBlock(const std::vector<plat::D3DSTATE>& states);

    CD3DDriver& m_driver;
    plat::IDirect3DDevice* m_device;
    ResourceId m_textureId = 0;
    std::vector<std::uint8_t> m_vertices;
    std::vector<std::uint8_t> m_instructions;
    std::uint32_t m_capacity;
    std::uint32_t m_vertexCount = 0;
    std::uint32_t m_runCount = 0;
    std::uint32_t m_length = 0;
    std::uint32_t m_runOffset = 0;
    std::int32_t m_shadeToggle = 1;
    std::uint32_t m_kind = 2;
    std::uint32_t m_bufferSize = 0;
    std::uint32_t m_maxVertices = 0;
    std::int32_t m_semiTransparent;
    plat::D3DTEXTUREHANDLE m_textureHandle = 0;
    plat::IDirect3DExecuteBuffer* m_buffer = nullptr;
};

// The buffers that receive opaque and semi-transparent primitives while primitives are drawn.
extern CD3DExecuteBuffer* D3DOpaqueBuffer;
extern CD3DExecuteBuffer* D3DTransparentBuffer;
