#pragma once

// What the main window does with the messages playback relies on, for the benchmarks that drive the real
// panes without it: selects the recording, reads its metadata when the engine opens it, stores the
// position, clears the queue on a new play; and counts what a benchmark waits on.

#include "session/PlaybackSession.h"

#include <atomic>

class PlaybackMainWindowStandIn final : public IListener {
public:
    explicit PlaybackMainWindowStandIn(PlaybackSession& session) : m_session(session) {}
    void update(int32_t message, MessageParam* param) override
    {
        switch (message) {
        case VIDEO_INDEX_SELECT:
            if (param)
                m_session.SetCurrentIndex(param->index);
            break;
        case VIDEO_OPENING:
            m_session.LoadCurrentMetadata();
            break;
        case VIDEO_FRAME_POSITION_CHANGED:
            if (param)
                m_session.position = param->position;
            break;
        case VIDEO_PLAY:
        case VIDEO_STOP:
        case VIDEO_PREVIOUS:
        case VIDEO_NEXT:
        case NEW_VIDEO_PLAY:
            m_session.ClearQueue();
            break;
        case VIDEO_PLAYING:
            playing = true;
            break;
        case TRIP_HANDOVER:
            ++handovers;
            break;
        case VIDEO_END_REACHED:
            ++ends;  // a recording ended without a handover
            break;
        default:
            break;
        }
    }
    std::atomic<bool> playing{false};
    std::atomic<int> handovers{0};
    std::atomic<int> ends{0};

private:
    PlaybackSession& m_session;
};
