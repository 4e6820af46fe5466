#pragma once

#include "recording/AviHeader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Serves small reads at rising positions (one chunk header each) from a window of the file: a recording
// holds hundreds of thousands of chunks, and one system call per chunk would cost more than the work done
// with it. The bytes come through a ByteReader, so that a walk can run on a file or on bytes in memory.
class WindowReader {
public:
    WindowReader(ByteReader read, std::size_t windowBytes) : m_read(std::move(read)), m_window(windowBytes) {}

    // The count bytes at pos (count at most the window's size; bytes beyond the end of the file read as
    // zero); nullptr on a read error. Valid until the next call, and for *available bytes from pos (at
    // least count) when asked.
    const unsigned char* Peek(int64_t pos, std::size_t count, std::size_t* available = nullptr)
    {
        const int64_t end = pos + static_cast<int64_t>(count);
        if (m_start < 0 || pos < m_start || end > m_start + static_cast<int64_t>(m_window.size())) {
            if (pos < 0 || count > m_window.size() || !m_read(pos, m_window.data(), m_window.size())) {
                m_start = -1;
                return nullptr;
            }
            m_start = pos;
        }
        if (available)
            *available = m_window.size() - static_cast<std::size_t>(pos - m_start);
        return m_window.data() + (pos - m_start);
    }

private:
    ByteReader m_read;
    std::vector<unsigned char> m_window;
    int64_t m_start = -1;
};
