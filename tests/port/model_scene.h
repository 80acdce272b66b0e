// What the model-drawing suites share: a fresh frame system and render list on the game's
// 320 x 240 screen with H = 240, models written by the test kit and read in place, and a slot
// whose frame hangs in front of the camera and draws one of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "core/output_stream.h"
#include "graphics/span_buffer.h"
#include "port/bsp_renderer.h"
#include "port/coord_frame.h"
#include "port/geometry_unit.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/render_list.h"
#include "port/sections.h"
#include "support/library_heap.h"
#include "testkit/model_writer.h"

namespace port_test {

// A model's bytes with a reader over them.
struct WrittenModel {
    explicit WrittenModel(const kalv::testkit::ModelPart& part)
        : bytes(kalv::testkit::ModelBytes({{part}})), reader(bytes.data(), bytes.size(), 0) {}
    kalv::testkit::Bytes bytes;
    ModelReader reader;
};

// A model copied into a section of its own, loaded, and handed to the model cache, which
// relocates, checks and readies it at once; released and freed (section and all) afterwards.
// Needs sections memory and an emptied cache.
class ModelInSection {
public:
    explicit ModelInSection(const kalv::testkit::ModelPart& part) {
        const kalv::testkit::Bytes bytes = kalv::testkit::ModelBytes({{part}});
        const auto sectors =
            static_cast<std::int32_t>((bytes.size() + kSectorSize - 1) / kSectorSize);
        const std::int32_t section = Allocate(sectors);
        EXPECT_GE(section, 0);
        if (section < 0) return;
        std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(SectionAddress(section)));
        SetSectionFlags(section, SectionFlag::kLoaded);
        m_node = AddLoadedModel(section, 0, 0);
        EXPECT_GE(m_node, 0);
        if (m_node < 0) DeAllocate(section);
    }
    ~ModelInSection() {
        ReleaseModel(m_node);
        FreeModel(m_node);
    }
    ModelInSection(const ModelInSection&) = delete;
    ModelInSection& operator=(const ModelInSection&) = delete;
    std::int16_t Index() const { return static_cast<std::int16_t>(m_node); }
    ModelNode& Node() const { return ModelNodeAt(m_node); }

private:
    std::int32_t m_node = -1;
};

class ModelScene {
public:
    ModelScene() {
        for (int i = 0; i < kFramePoolSize; ++i)
            *FrameAt(i) = CoordFrame{};
        FrameScreenSettings() = FrameScreen{};
        ResetFrames();
        ResetRenderList();
        ResetModelCache();
        NewDrawGroup(); // the first call frees the whole table
        for (std::int32_t g = 0; g < kDrawGroupCount; ++g)
            FreeDrawGroup(g);
        SetZTableDistance(240);
        SetGeomScreenOffset(160, 120);
        SetGeomObjectTransform(nullptr);
        s_scene = this;
        previousErr = cerr;
        cerr = &errors.stream;
    }
    virtual ~ModelScene() {
        cerr = previousErr;
        ResetRenderList();
        SetGeomObjectTransform(nullptr);
        s_scene = nullptr;
    }
    ModelScene(const ModelScene&) = delete;
    ModelScene& operator=(const ModelScene&) = delete;

    // A frame at (x, y, z) in front of the camera, turned about Y, whose slot draws the model
    // through the callback (the test's own by default), shown by the visibility callback.
    std::int32_t Hang(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t turnY = 0,
                      DrawCallback draw = DrawCurrentModel, std::int16_t node = 0) {
        CoordFrame* frame = NewFrame(RootFrame());
        SetFramePosition(frame, x, y, z);
        if (turnY != 0) RotateFrameY(frame, turnY);
        const std::int32_t slot = AddDrawSlot(frame, node);
        g_DrawSlots[slot].draw = draw;
        const std::int32_t group = NewDrawGroup();
        AddToDrawGroup(group, slot);
        m_groups[m_groupCount++] = group;
        SetVisibilityCallback(ShowAll);
        return slot;
    }

    // The model the default callback draws, and the pass it draws in: the world pass as
    // RenderScene sets it, or the normal back-to-front pass.
    const ModelReader* model = nullptr;
    bool worldPass = true;

    kalv::test::ReportCapture errors;
    COutputStream* previousErr = nullptr;

private:
    static void DrawCurrentModel(std::int32_t) {
        if (!s_scene || !s_scene->model) return;
        SpanBufferActive = s_scene->worldPass ? 1 : 0;
        DrawModel(*s_scene->model);
    }
    static void ShowAll(VisibleList* list) {
        list->count = 0;
        for (int i = 0; i < s_scene->m_groupCount; ++i)
            ShowDrawGroup(s_scene->m_groups[i]);
        SortDrawSlots(list->entries, list->count);
    }

    static inline ModelScene* s_scene = nullptr;
    std::int32_t m_groups[kDrawGroupCount] = {};
    int m_groupCount = 0;
};

} // namespace port_test
