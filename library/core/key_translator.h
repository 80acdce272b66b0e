// Key translation: the library key codes, CKeyTranslator, which turns raw key messages of
// known virtual keys into library key messages, and the "Input Translator" subsystem that
// attaches it to the Master Input Queue in front of every other handler.
#pragma once

#include <cstdint>

#include "core/message_queue.h"
#include "core/subsystem.h"

// Library key codes. Button channels 67 to 72 share this number space (core/message.h).
constexpr std::uint32_t kKeyNone = 0;
constexpr std::uint32_t kKeyUp = 1;
constexpr std::uint32_t kKeyDown = 2;
constexpr std::uint32_t kKeyLeft = 3;
constexpr std::uint32_t kKeyRight = 4;
constexpr std::uint32_t kKeyA = 5;       // to kKeyA + 25 for Z
constexpr std::uint32_t kKeyDigit0 = 57; // to kKeyDigit0 + 9
constexpr std::uint32_t kKeyEnter = 76;
constexpr std::uint32_t kKeyDelete = 77;
constexpr std::uint32_t kKeyBackspace = 78;
constexpr std::uint32_t kKeyTab = 79;
constexpr std::uint32_t kKeyHome = 80;
constexpr std::uint32_t kKeyEnd = 81;
constexpr std::uint32_t kKeyPageUp = 82;
constexpr std::uint32_t kKeyPageDown = 83;
constexpr std::uint32_t kKeyInsert = 84;
constexpr std::uint32_t kKeyEscape = 93;
constexpr std::uint32_t kKeyMinus = 94;
constexpr std::uint32_t kKeyEquals = 95;
constexpr std::uint32_t kKeySemicolon = 96;
constexpr std::uint32_t kKeyApostrophe = 97;
constexpr std::uint32_t kKeyBackQuote = 98;
constexpr std::uint32_t kKeyBackslash = 99;
constexpr std::uint32_t kKeyLeftBracket = 100;
constexpr std::uint32_t kKeyRightBracket = 101;
constexpr std::uint32_t kKeyComma = 102;
constexpr std::uint32_t kKeyFullStop = 103;
constexpr std::uint32_t kKeySlash = 104;
constexpr std::uint32_t kKeySpace = 106;
constexpr std::uint32_t kKeyCapsLock = 107;
constexpr std::uint32_t kKeyLeftShift = 108;
constexpr std::uint32_t kKeyCtrl = 111;
constexpr std::uint32_t kKeyF1 = 112; // to kKeyF1 + 11 for F12
constexpr std::uint32_t kKeyHash = 124;
constexpr std::uint32_t kKeyPadStar = 125;
constexpr std::uint32_t kKeyPadPlus = 126;
constexpr std::uint32_t kKeyPadMinus = 127;

class CKeyTranslator : public CMessageHandler {
public:
    static constexpr std::int32_t kPriority = -50;

    // A raw key whose virtual key the table knows becomes a key message of the same
    // direction and time, posted into the Master Input Queue, and the raw message is
    // consumed; every other message passes (and is counted).
    int HandleMessage(CMessage& message) override;
};

class CInputTranslatorInit : public CSubSystemInit {
public:
    CInputTranslatorInit() : CSubSystemInit("Input Translator", 70, 150) {}

    // Needs the Master Input Queue of the "Input" subsystem.
    int _Initialise(COutputStream& messages, COptionStore& options) override;
    int _Quit(COutputStream& messages) override;

    CKeyTranslator* Translator() const { return m_translator; }

private:
    CKeyTranslator* m_translator = nullptr;
};
