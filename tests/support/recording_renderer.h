// A renderer that draws nothing and records every call it gets, with a copy of the command
// record, and a scope that binds one of them (named after the interface) in place of every
// global primitive interface, so that a test sees which interface drew what.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/primitives.h"

namespace kalv::test {

struct RecordedCall {
    std::string renderer; // the interface's name: "Tile", "PolyGT", "RenderPage" ...
    std::string operation;
    TileCommand tile;
    PixelCommand pixel;
    LineRecord line;
    ImageCommand image;
    SpriteCommand sprite;
    BitmapCommand bitmap;
    RasterPolygon polygon;
    COffscreenPage* page = nullptr;
};

class RecordingRenderer final : public CPolygon,
                                public CPixelRenderer,
                                public CLineRenderer,
                                public CTileRenderer,
                                public CSpriteRenderer,
                                public CImageRenderer,
                                public CBitmapImageRenderer,
                                public CRenderPageSwitch {
public:
    RecordingRenderer(std::string name, std::vector<RecordedCall>& log)
        : m_name(std::move(name)), m_log(log) {}

    void Render() override { Add("Render"); }
    void DrawSelf() override { Add("DrawSelf"); }
    void Draw(RasterPolygon* record) override { Add("Draw").polygon = *record; }
    void DrawPixel(const PixelCommand& c) override { Add("DrawPixel").pixel = c; }
    void DrawOwnPixel() override { Add("DrawOwnPixel"); }
    void Draw(const LineRecord& c) override { Add("Draw").line = c; }
    void DrawTile(const TileCommand& c) override { Add("DrawTile").tile = c; }
    void DrawSpriteCommand(const SpriteCommand& c) override { Add("DrawSpriteCommand").sprite = c; }
    void DrawScaledSprite(const SpriteCommand& c) override { Add("DrawScaledSprite").sprite = c; }
    std::int32_t Draw(const ImageCommand& c) override {
        Add("Draw").image = c;
        return 1;
    }
    std::int32_t DrawResource(const ImageCommand& c, CZrleResource*) override {
        Add("DrawResource").image = c;
        return 1;
    }
    void DrawBitmapResource(const BitmapCommand& c) override {
        Add("DrawBitmapResource").bitmap = c;
    }
    void BeginPage(COffscreenPage* page) override { Add("BeginPage").page = page; }
    void EndPage(COffscreenPage* page) override { Add("EndPage").page = page; }

private:
    RecordedCall& Add(const char* operation) {
        m_log.push_back({});
        m_log.back().renderer = m_name;
        m_log.back().operation = operation;
        return m_log.back();
    }

    std::string m_name;
    std::vector<RecordedCall>& m_log;
};

// While it lives, every global primitive interface is a recording renderer of its own name, all
// writing to one log; the bindings before it come back afterwards.
class RecordingRenderers {
public:
    RecordingRenderers() {
        Bind(g_pRenderPage, "RenderPage");
        Bind(g_pPixel, "Pixel");
        Bind(g_pFlatLine, "FlatLine");
        Bind(g_pGouraudLine, "GouraudLine");
        Bind(g_pTile, "Tile");
        Bind(g_pSprite, "Sprite");
        Bind(g_pParticleSprite, "ParticleSprite");
        Bind(g_pImage, "Image");
        Bind(g_pBitmapImage, "BitmapImage");
        Bind(g_pPolyF, "PolyF");
        Bind(g_pPolyG, "PolyG");
        Bind(g_pPolyT, "PolyT");
        Bind(g_pPolyGT, "PolyGT");
        Bind(g_pPolyFTrans, "PolyFTrans");
        Bind(g_pPolyGTrans, "PolyGTrans");
        Bind(g_pPolyTTrans, "PolyTTrans");
        Bind(g_pPolyGTTrans, "PolyGTTrans");
        Bind(g_pPolyExtra, "PolyExtra");
    }
    ~RecordingRenderers() {
        for (auto it = m_restore.rbegin(); it != m_restore.rend(); ++it)
            (*it)();
    }
    RecordingRenderers(const RecordingRenderers&) = delete;
    RecordingRenderers& operator=(const RecordingRenderers&) = delete;

    // The renderers called, in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const RecordedCall& c : calls)
            names.push_back(c.renderer);
        return names;
    }

    std::vector<RecordedCall> calls;

private:
    template <typename Interface> void Bind(Interface*& global, const char* name) {
        m_renderers.push_back(std::make_unique<RecordingRenderer>(name, calls));
        Interface* previous = global;
        global = m_renderers.back().get();
        m_restore.push_back([&global, previous] { global = previous; });
    }

    std::vector<std::unique_ptr<RecordingRenderer>> m_renderers;
    std::vector<std::function<void()>> m_restore;
};

} // namespace kalv::test
