// What the model cache suites share: a model file written for the test as numbered file 110,
// texture files beside it (two plain textures and the subtexture slots), sections memory, an
// image driver for the textures, and the cache emptied before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/file_requests.h"
#include "core/file_system.h"
#include "core/resource_manager.h"
#include "graphics/graphics_driver.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/prim_records.h"
#include "port_fixture.h"
#include "support/resource_test_support.h"
#include "testkit/model_writer.h"
#include "testkit/resource_data.h"

namespace model_test {

using kalv::testkit::Bytes;
using kalv::testkit::ModelDescription;
using kalv::testkit::PlacedModel;

constexpr std::int32_t kModelFile = 110;
constexpr ResourceId kTextureA = MakeResourceId(2, 1);
constexpr ResourceId kTextureB = MakeResourceId(2, 2);
// Subtexture slot 1 written with variant 9.
constexpr ResourceId kSlot1Variant9 = kSubTextureBase + 31 + 9;

inline kalv::testkit::Rgb Grey(int, int) {
    return {90, 90, 90};
}

// A box model, its faces coloured, or textured with the given ids.
inline ModelDescription Box(std::int16_t half = 64, ResourceId texture = 0, ResourceId second = 0) {
    std::array<kalv::testkit::BoxFace, 6> faces{};
    for (auto& face : faces)
        face = {40, 80, 120, 0};
    faces[0].texture = static_cast<std::int32_t>(texture);
    faces[1].texture = static_cast<std::int32_t>(second);
    return {{kalv::testkit::BoxModel(half, faces)}};
}

class ModelCacheFixture : public ::testing::Test {
protected:
    explicit ModelCacheFixture(bool async) {
        if (!async) m_async.emplace(false);
        if (async) {
            m_fileSystem = std::make_unique<CFileSystem>();
            g_pFileSystem = m_fileSystem.get();
        }
        files.emplace(0x32);
        sections.emplace();
        ResetModelCache();
    }
    ~ModelCacheFixture() override {
        ResetModelCache();
        // GetModelExtent runs frames, which make the ordering table's links.
        FreeOTag(g_OrderingTable, kOrderingTableSize);
        // The loader goes (waiting for its reads) while the file thread still runs.
        Qeb_RSRC::ReleaseAll();
        Qeb_RSRC::Shutdown();
        files->world.manager->Close();
        graphics.reset();
        sections.reset();
        files.reset();
        g_pFileSystem = nullptr;
    }

    PlacedModel Add(const ModelDescription& model) { return writer.Add(model); }
    PlacedModel AddRaw(const Bytes& data) { return writer.AddRaw(data); }

    // Writes the model file as file 110 and the textures, and opens them.
    void Open() {
        files->Child(0, {writer.Build()});
        Textures(1, 2);
        Textures(0x31, 40);
        std::vector<ResourceId> ids(kModelFile + 1, 0);
        ids[kModelFile] = MakeResourceId(1, 1);
        files->Open(ids);
        ASSERT_EQ(Qeb_RSRC::InitialiseResourceList(), kModelFile + 1);
        graphics.emplace(g_hPrimaryDriver);
    }

    std::uint32_t References(ResourceId id) {
        CResource* r = files->world.Loaded(id);
        return r ? r->ReferenceCount() : 0;
    }
    std::string Errors() { return files->Errors(); }
    // The file thread's queue (asynchronous fixtures only).
    CFileRequestQueue& Requests() { return m_fileSystem->Requests(); }

    // The nodes of a list in order; the previous links must lead back the same way.
    static std::vector<int> Chain(ModelList list) {
        std::vector<int> nodes;
        int previous = -1;
        for (int n = ModelListHead(list); n >= 0; n = ModelNodeAt(n).next) {
            EXPECT_EQ(ModelNodeAt(n).previous, previous) << "node " << n;
            EXPECT_EQ(ModelNodeList(n), list) << "node " << n;
            nodes.push_back(n);
            previous = n;
            if (nodes.size() > kModelNodeCount) break;
        }
        return nodes;
    }
    // The node and its later parts.
    static std::vector<int> Parts(int node) {
        std::vector<int> parts;
        for (int n = node; n >= 0 && parts.size() <= kModelNodeCount; n = ModelNodeAt(n).nextPart)
            parts.push_back(n);
        return parts;
    }
    static std::uint8_t Flags(int node) { return ModelNodeAt(node).flags; }

    kalv::testkit::ModelFileWriter writer;
    std::optional<port_test::NumberedFiles> files;
    std::optional<port_test::SectionsMemory> sections;
    std::optional<kalv::test::CurrentDriver<kalv::test::FakeImageDriver>> graphics;

private:
    void Textures(std::uint32_t child, int count) {
        kalv::testkit::CtrWriter file;
        for (int e = 1; e <= count; ++e)
            file.Add("T" + std::to_string(e), ResourceType::kTexture,
                     kalv::testkit::TextureData(8, 8, Grey),
                     kalv::testkit::TextureHeader(8, 8, 0, 0));
        files->world.Save(file, "C" + std::to_string(child) + ".CTR");
    }

    std::optional<port_test::AsyncSwitch> m_async;
    std::unique_ptr<CFileSystem> m_fileSystem;
};

} // namespace model_test
