// The text window's line buffer.
#include "core/text_line_buffer.h"

#include <cstring>
#include <new>

#include "plat/kernel.h"

namespace {

// Keeps text as an array of separately allocated strings on the process heap. Append cuts its
// input at line feeds and passes each piece to AppendPiece, which joins it to the current line.
// The current index may equal the capacity, meaning that all lines are finished; the next piece
// then makes room through DropOldest before it touches a line.
void* SystemAlloc(std::size_t bytes, plat::DWORD flags = 0) {
    return plat::HeapAlloc(plat::GetProcessHeap(), flags, bytes);
}

void SystemFree(void* memory) {
    if (memory) plat::HeapFree(plat::GetProcessHeap(), 0, memory);
}

} // namespace

TextLineBuffer* TextLineBuffer::Create(std::int32_t capacity) {
    if (capacity < 1) return nullptr;
    void* place = SystemAlloc(sizeof(TextLineBuffer));
    if (!place) return nullptr;
    auto* lines = static_cast<TextLine*>(
        SystemAlloc(sizeof(TextLine) * static_cast<std::size_t>(capacity), plat::HEAP_ZERO_MEMORY));
    if (!lines) {
        SystemFree(place);
        return nullptr;
    }
    for (std::int32_t i = 0; i < capacity; ++i)
        new (&lines[i]) TextLine;
    return new (place) TextLineBuffer(capacity, lines);
}

void TextLineBuffer::Destroy(TextLineBuffer* buffer) {
    if (!buffer) return;
    for (std::int32_t i = 0; i < buffer->m_capacity; ++i)
        SystemFree(buffer->m_lines[i].text);
    SystemFree(buffer->m_lines);
    buffer->~TextLineBuffer();
    SystemFree(buffer);
}

std::int32_t TextLineBuffer::Count() const {
    std::int32_t count = m_current;
    // The index is tested first, since a current index equal to the capacity lies past the array.
    if (m_current < m_capacity && m_lines[m_current].text) ++count;
    return count < m_capacity ? count : m_capacity;
}

void TextLineBuffer::DropOldest() {
    SystemFree(m_lines[0].text);
    std::memmove(&m_lines[0], &m_lines[1],
                 sizeof(TextLine) * static_cast<std::size_t>(m_capacity - 1));
    // After the move the last two slots hold the same pointer; clearing the last leaves each
    // string with one owner.
    m_lines[m_capacity - 1] = TextLine{};
    for (std::int32_t i = 0; i < m_capacity; ++i)
        m_lines[i].selected = 0;
    --m_current;
}

void TextLineBuffer::AppendPiece(const char* text, std::size_t length, plat::COLORREF colour) {
    if (m_current == m_capacity) DropOldest();
    TextLine& line = m_lines[m_current];
    line.colour = colour;
    line.selected = 0;
    // An empty piece still sets the colour and may have dropped a line, but the text stays null.
    if (length == 0) return;
    const std::size_t before = line.text ? std::strlen(line.text) : 0;
    auto* joined = static_cast<char*>(SystemAlloc(before + length + 1));
    if (!joined) return;
    if (before) std::memcpy(joined, line.text, before);
    std::memcpy(joined + before, text, length);
    joined[before + length] = '\0';
    SystemFree(line.text);
    line.text = joined;
}

void TextLineBuffer::Append(const char* text, plat::COLORREF colour) {
    if (!text) return;
    for (;;) {
        const char* feed = std::strchr(text, '\n');
        if (!feed) {
            // The last piece stays on the current line; an empty one changes nothing.
            if (*text) AppendPiece(text, std::strlen(text), colour);
            return;
        }
        // For "a\nb", "a" goes to the current line, the index moves on, and "b" stays on the new
        // line, open for more.
        AppendPiece(text, static_cast<std::size_t>(feed - text), colour);
        ++m_current;
        text = feed + 1;
    }
}
