// The world a hand-held device test runs in: the item menus' world with every sprite sheet of
// set 0 as a small picture, and a document file whose sectors the test gives.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "menu_world.h"
#include "sound_calls.h"
#include "port/screen_text.h"
#include "testkit/documents.h"
#include "testkit/resource_data.h"
#include "world/devices.h"

namespace world_test {

class DeviceWorld : public MenuWorld {
protected:
    kalv::test::WorldSoundDevice<SoundCallDriver> sound;

    // The child of the sprite sheets (resource 0x310001 + sheet) and of the documents' file.
    static constexpr std::uint32_t kSheetChild = 0x30;
    static constexpr std::uint32_t kDocumentChild = 0x3C;
    static constexpr std::uint16_t kDocumentEntry = 11;

    DeviceWorld() {
        kalv::testkit::CtrWriter sheets;
        for (int e = 1; e <= 280; ++e)
            sheets.Add("S" + std::to_string(e), ResourceType::kTexture,
                       kalv::testkit::TextureData(8, 8, Grey),
                       kalv::testkit::TextureHeader(8, 8, 0, 0));
        w.files.world.Save(sheets, "C" + std::to_string(kSheetChild) + ".CTR");
        Documents({"roster", "maintenance", "letter", "menu", "a note"});
        g_Device = DeviceState();
        // The devices' sounds reach a recording driver through the world's bank.
        kalv::test::SaveSoundBank(w.files.world, kalv::testkit::TestSoundBank());
    }
    ~DeviceWorld() override {
        StopDevice();
        device_parts::RemoveMessage();
        g_Device = DeviceState();
        for (std::int32_t& c : g_DeviceSoundChannels)
            c = 0;
    }

    // The devices' sound calls since the world started.
    std::vector<SoundCall>& SoundCalls() { return sound.driver().calls; }

    static kalv::testkit::Rgb Grey(int, int) { return {90, 90, 90}; }

    // The documents' file, one 2048-byte sector each (a text cut to the sector).
    void Documents(const std::vector<std::string>& texts) {
        std::vector<Bytes> entries(kDocumentEntry, Bytes{0});
        entries[kDocumentEntry - 1] = kalv::testkit::WriteDocuments(texts);
        w.files.Child(kDocumentChild, entries);
        w.ids[kDocumentFile] = MakeResourceId(kDocumentChild + 1, kDocumentEntry);
    }

    // A use of the kind by the player, aimed at the target, from the instance.
    static std::int32_t Use(std::uint16_t kind, std::int32_t target = 0,
                            std::int32_t instance = 0) {
        ItemInstance request;
        request.words[0] = kind;
        request.words[2] = static_cast<std::uint32_t>(target & 0xFFF) |
                           static_cast<std::uint32_t>(instance & 0xFFF) << 12;
        return UseDevice(request);
    }

    // The texts of text box 0 as laid out in this buffer, each without its spaces.
    static std::vector<std::string> BoxTexts(std::int32_t box = 0) {
        std::vector<std::string> out;
        const TextBox* b = TextBoxAt(box);
        const std::int32_t buffer = TextBufferIndex();
        for (std::int32_t i = b ? b->first : kNoTextItem; i != kNoTextItem;) {
            const TextItem* item = TextItemAt(i);
            if (item == nullptr) break;
            std::string text;
            const std::int16_t chain = item->chain[buffer];
            for (std::int32_t s = chain == kNoGlyphChain ? -1 : chain & 0x7FFF; s >= 0;) {
                const GlyphSprite* g = GlyphSpriteAt(s);
                if (g == nullptr) break;
                text += static_cast<char>(g->prim.glyph + 33);
                s = g->next;
            }
            out.push_back(text);
            i = item->next;
        }
        return out;
    }
    static std::string NoSpaces(std::string s) {
        s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
        return s;
    }
};

} // namespace world_test
