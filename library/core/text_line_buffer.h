// The lines of a text window: a fixed number of coloured lines of text in system memory,
// appended to line by line; when every line is in use the oldest one goes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plat/text.h"

struct TextLine {
    plat::COLORREF colour = 0;
    char* text = nullptr; // zero-terminated, in system memory; null while the line is empty
    std::int32_t selected = 0;
};

class TextLineBuffer {
public:
    // A buffer of `capacity` empty lines in system memory; null when it cannot be had.
    static TextLineBuffer* Create(std::int32_t capacity);
    // Frees every line's text, the lines and the buffer.
    static void Destroy(TextLineBuffer* buffer);

    TextLineBuffer(const TextLineBuffer&) = delete;
    TextLineBuffer& operator=(const TextLineBuffer&) = delete;

    // Appends text to the current line. Every piece that ends in a line feed finishes the
    // current line and the next one becomes current; a last piece without one stays on the
    // current line. A line takes the colour of the text appended last and loses its
    // selection. With every line in use, the next append first drops the oldest line (every
    // line's selection is cleared by the move). Text for which no memory can be had is lost.
    void Append(const char* text, plat::COLORREF colour);

    // The lines shown: the current index, plus one when the current line holds text, and
    // never more than the capacity.
    std::int32_t Count() const;
    std::int32_t Capacity() const { return m_capacity; }
    // The line that text is appended to; the capacity while every line is finished.
    std::int32_t Current() const { return m_current; }
    TextLine& Line(std::int32_t index) { return m_lines[index]; }
    const TextLine& Line(std::int32_t index) const { return m_lines[index]; }

private:
    TextLineBuffer(std::int32_t capacity, TextLine* lines) : m_capacity(capacity), m_lines(lines) {}
    ~TextLineBuffer() = default;

    void DropOldest();
    void AppendPiece(const char* text, std::size_t length, plat::COLORREF colour);

    std::int32_t m_capacity;
    TextLine* m_lines;
    std::int32_t m_current = 0;
};
