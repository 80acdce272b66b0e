// The key translator's table of virtual keys and library key codes, and the
// "Input Translator" subsystem.
#include "core/key_translator.h"

#include "core/input_init.h"
#include "plat/keys.h"

namespace {

// One translation: the virtual key matched against a raw message's param, and the library code the
// translated message carries instead.
struct KeyPair {
    std::uint32_t virtualKey;
    std::uint32_t code;
};

// Takes an upper-case letter, as codes run on from A: 'C' gives 5 + 2 = 7.
constexpr std::uint32_t Letter(char c) {
    return kKeyA + static_cast<std::uint32_t>(c - 'A');
}
// Takes the digit's value, not its character: 7 gives 57 + 7 = 64. Digit 9 ends at 66, just below
// the button channels that start at 67.
constexpr std::uint32_t Digit(int d) {
    return kKeyDigit0 + static_cast<std::uint32_t>(d);
}
// Counts from 1 as the keys are labelled, hence the n - 1: F12 gives 112 + 11 = 123, the last code
// before kKeyHash.
constexpr std::uint32_t Function(int n) {
    return kKeyF1 + static_cast<std::uint32_t>(n - 1);
}

using namespace plat;

// Searched from the first pair; no virtual key occurs twice. The keypad's digits and point
// give the same codes as the main keys, and VK_SHIFT stands for either Shift key.
constexpr KeyPair kKeyTable[] = {
    {VK_SPACE, kKeySpace},
    {VK_OEM_PERIOD, kKeyFullStop},
    {VK_OEM_COMMA, kKeyComma},
    {VK_F1, Function(1)},
    {VK_F1 + 1, Function(2)},
    {VK_F1 + 2, Function(3)},
    {VK_F1 + 3, Function(4)},
    {VK_F1 + 4, Function(5)},
    {VK_F1 + 5, Function(6)},
    {VK_F1 + 6, Function(7)},
    {VK_F1 + 7, Function(8)},
    {VK_F1 + 8, Function(9)},
    {VK_F1 + 9, Function(10)},
    {VK_F1 + 10, Function(11)},
    {VK_F12, Function(12)},
    {VK_ESCAPE, kKeyEscape},
    {'A', Letter('A')},
    {'B', Letter('B')},
    {'C', Letter('C')},
    {'D', Letter('D')},
    {'E', Letter('E')},
    {'F', Letter('F')},
    {'G', Letter('G')},
    {'H', Letter('H')},
    {'I', Letter('I')},
    {'J', Letter('J')},
    {'K', Letter('K')},
    {'L', Letter('L')},
    {'M', Letter('M')},
    {'N', Letter('N')},
    {'O', Letter('O')},
    {'P', Letter('P')},
    {'Q', Letter('Q')},
    {'R', Letter('R')},
    {'S', Letter('S')},
    {'T', Letter('T')},
    {'U', Letter('U')},
    {'V', Letter('V')},
    {'W', Letter('W')},
    {'X', Letter('X')},
    {'Y', Letter('Y')},
    {'Z', Letter('Z')},
    {'0', Digit(0)},
    {'1', Digit(1)},
    {'2', Digit(2)},
    {'3', Digit(3)},
    {'4', Digit(4)},
    {'5', Digit(5)},
    {'6', Digit(6)},
    {'7', Digit(7)},
    {'8', Digit(8)},
    {'9', Digit(9)},
    {VK_NUMPAD0, Digit(0)},
    {VK_NUMPAD0 + 1, Digit(1)},
    {VK_NUMPAD0 + 2, Digit(2)},
    {VK_NUMPAD0 + 3, Digit(3)},
    {VK_NUMPAD0 + 4, Digit(4)},
    {VK_NUMPAD0 + 5, Digit(5)},
    {VK_NUMPAD0 + 6, Digit(6)},
    {VK_NUMPAD0 + 7, Digit(7)},
    {VK_NUMPAD0 + 8, Digit(8)},
    {VK_NUMPAD9, Digit(9)},
    {VK_UP, kKeyUp},
    {VK_DOWN, kKeyDown},
    {VK_LEFT, kKeyLeft},
    {VK_RIGHT, kKeyRight},
    {VK_RETURN, kKeyEnter},
    {VK_DECIMAL, kKeyFullStop},
    {VK_DELETE, kKeyDelete},
    {VK_BACK, kKeyBackspace},
    {VK_SHIFT, kKeyLeftShift},
    {VK_LSHIFT, kKeyLeftShift},
    {VK_OEM_1, kKeySemicolon},
    {VK_OEM_5, kKeyBackslash},
    {VK_CAPITAL, kKeyCapsLock},
    {VK_TAB, kKeyTab},
    {VK_OEM_8, kKeyApostrophe},
    {VK_OEM_MINUS, kKeyMinus},
    {VK_OEM_PLUS, kKeyEquals},
    {VK_OEM_4, kKeyLeftBracket},
    {VK_OEM_6, kKeyRightBracket},
    {VK_OEM_3, kKeyBackQuote},
    {VK_OEM_7, kKeyHash},
    {VK_OEM_2, kKeySlash},
    {VK_MULTIPLY, kKeyPadStar},
    {VK_ADD, kKeyPadPlus},
    {VK_SUBTRACT, kKeyPadMinus},
    {VK_INSERT, kKeyInsert},
    {VK_HOME, kKeyHome},
    {VK_END, kKeyEnd},
    {VK_PRIOR, kKeyPageUp},
    {VK_NEXT, kKeyPageDown},
    {VK_CONTROL, kKeyCtrl},
};
// A row added or dropped stops the build until this count is changed with it.
static_assert(sizeof kKeyTable / sizeof kKeyTable[0] == 93);

// The answer points into the constant table, so it stays valid and is not the caller's to free. An
// unknown key walks all the pairs and gives null.
const KeyPair* Find(std::uint32_t virtualKey) {
    for (const KeyPair& pair : kKeyTable) {
        if (pair.virtualKey == virtualKey) return &pair;
    }
    return nullptr;
}

CInputTranslatorInit g_inputTranslatorInit;

} // namespace

// The translated message comes back through this handler when the queue dispatches it. Its type is
// no longer a raw one, so it is counted and passed on to the handlers behind, and no loop arises.
int CKeyTranslator::HandleMessage(CMessage& message) {
    const KeyPair* pair = nullptr;
    // Only the two raw types carry a virtual key in param. Other types must not be looked up, as
    // their param could match a table entry by chance.
    if (message.type == kMsgRawKeyUp || message.type == kMsgRawKeyDown) pair = Find(message.param);
    if (pair == nullptr || g_pMasterInputQueue == nullptr) {
        ++messageCount;
        return 0;
    }
    CMessage key;
    // A pair is found only for raw up and raw down, so whatever is not up here is down.
    key.type = message.type == kMsgRawKeyUp ? kMsgKeyUp : kMsgKeyDown;
    key.time = message.time;
    key.param = pair->code;
    // Inserted behind every queued message whose time is not later: the key stays in time
    // order with the rest of the input.
    g_pMasterInputQueue->Post(key);
    return 1;
}

// Fails without the master queue, before anything is allocated. The queue is given a plain pointer
// to the translator, which this subsystem still owns and deletes in _Quit.
int CInputTranslatorInit::_Initialise(COutputStream&, COptionStore&) {
    if (g_pMasterInputQueue == nullptr) return 0;
    m_translator = new CKeyTranslator;
    if (m_translator == nullptr) return 0;
    g_pMasterInputQueue->AttachHandler(m_translator, CKeyTranslator::kPriority);
    // From here TranslatedKeys() answers true. The bits are or-ed in so that others already set in
    // the mode word survive.
    if (g_pInputDispatcher) g_pInputDispatcher->mode |= kInputTranslatedKeys | kInputModeBit1;
    return 1;
}

// The translator is detached before it is deleted, under the priority it was attached with, so the
// queue keeps no pointer to a dead handler. When the queue is already gone, only the delete is
// left to do. Clearing the member makes a second call harmless.
int CInputTranslatorInit::_Quit(COutputStream&) {
    if (m_translator) {
        if (g_pMasterInputQueue)
            g_pMasterInputQueue->DetachHandler(m_translator, CKeyTranslator::kPriority);
        delete m_translator;
        m_translator = nullptr;
    }
    return 1;
}
