/*
 * Tests how PlaybackSession hands posted messages to its listeners on a delivery thread of its
 * own. The tests cover order across listeners, clearing and selective dropping of waiting
 * messages, listeners joining or leaving mid-delivery, stopping, shutdown and the lifetime of
 * recording items. Most tests hold one listener inside update() with a Gate, post more messages
 * while it waits, then open the gate and compare the DeliveryLog. The log records listener name,
 * message and index, with -1 for a post without a parameter. WaitForCount bounds each wait, so a
 * lost message fails the test instead of hanging it.
 */
#include "session/PlaybackSession.h"

#include "SessionTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using Entry = DeliveryLog::Entry;

TEST(SessionDelivery, EachMessageReachesEveryListenerInOrderBeforeTheNextOne)
{
    DeliveryLog log;
    LoggingListener first("first", log), second("second", log);
    PlaybackSession session;
    session.AddListener(&first);
    session.AddListener(&second);

    // A message posted while another is being delivered waits until the current one reached everyone,
    // behind whatever was already waiting.
    Gate gate;
    // METADATA_CREATED is posted from inside OPENING's delivery, so it must land behind STOP,
    // which was already waiting.
    first.onUpdate = [&](int32_t message, MessageParam*) {
        if (message == VIDEO_INDEX_SELECT)
            gate.WaitInside();
        if (message == VIDEO_OPENING)
            session.Post(VIDEO_METADATA_CREATED);
    };
    session.Post(VIDEO_INDEX_SELECT, WithIndex(4));
    // Waiting until the listener is inside makes sure INDEX_SELECT is being delivered before the
    // next posts, so they queue behind it.
    ASSERT_TRUE(gate.WaitUntilEntered());
    session.Post(VIDEO_OPENING);
    session.Post(VIDEO_STOP);
    gate.Open();
    // Eight entries: four messages, each to two listeners.
    ASSERT_TRUE(log.WaitForCount(8));
    EXPECT_EQ(log.Snapshot(), (std::vector<Entry>{
                                  {"first", VIDEO_INDEX_SELECT, 4},
                                  {"second", VIDEO_INDEX_SELECT, 4},
                                  {"first", VIDEO_OPENING, -1},
                                  {"second", VIDEO_OPENING, -1},
                                  {"first", VIDEO_STOP, -1},
                                  {"second", VIDEO_STOP, -1},
                                  {"first", VIDEO_METADATA_CREATED, -1},
                                  {"second", VIDEO_METADATA_CREATED, -1},
                              }));
}

TEST(SessionDelivery, ClearQueueDropsWaitingMessagesButNotTheOneBeingDelivered)
{
    DeliveryLog log;
    LoggingListener mainWindow("main", log), pane("pane", log);
    Gate gate;
    PlaybackSession session;
    session.AddListener(&mainWindow);
    session.AddListener(&pane);
    // Like the main window: a play command replaces whatever was waiting behind it.
    mainWindow.onUpdate = [&](int32_t message, MessageParam*) {
        if (message == VIDEO_PAUSE)
            gate.WaitInside();
        if (message == VIDEO_PLAY)
            session.ClearQueue();
    };

    session.Post(VIDEO_PAUSE);
    ASSERT_TRUE(gate.WaitUntilEntered());
    // These three queue behind the held PAUSE. PLAY's ClearQueue then drops SPEED and VOLUME,
    // while PLAY itself still reaches "pane".
    session.Post(VIDEO_PLAY);
    session.Post(CHANGE_VIDEO_SPEED, WithIndex(1));
    session.Post(CHANGE_VIDEO_VOLUME, WithIndex(2));
    gate.Open();
    // Four entries: PAUSE and PLAY to both listeners, nothing of the cleared messages.
    ASSERT_TRUE(log.WaitForCount(4));

    // The queue goes on working after it was cleared.
    session.Post(CHANGE_VIDEO_BRIGHTNESS);
    ASSERT_TRUE(log.WaitForCount(6));
    EXPECT_EQ(log.Snapshot(), (std::vector<Entry>{
                                  {"main", VIDEO_PAUSE, -1},
                                  {"pane", VIDEO_PAUSE, -1},
                                  {"main", VIDEO_PLAY, -1},
                                  {"pane", VIDEO_PLAY, -1},
                                  {"main", CHANGE_VIDEO_BRIGHTNESS, -1},
                                  {"pane", CHANGE_VIDEO_BRIGHTNESS, -1},
                              }));
}

TEST(SessionDelivery, DroppingWaitingSeeksKeepsEveryOtherMessageInItsOrder)
{
    DeliveryLog log;
    LoggingListener pane("pane", log);
    Gate gate;
    PlaybackSession session;
    session.AddListener(&pane);
    pane.onUpdate = [&](int32_t message, MessageParam*) {
        if (message == VIDEO_PAUSE)
            gate.WaitInside();
    };

    session.Post(VIDEO_PAUSE);
    ASSERT_TRUE(gate.WaitUntilEntered());
    // What may wait behind a drag: old position reports and seeks between an opening and an end sequence.
    session.Post(VIDEO_FRAME_POSITION_CHANGED, WithIndex(1));
    session.Post(VIDEO_OPENING);
    session.Post(CHANGE_VIDEO_FRAME_POSITION, WithIndex(2));
    session.Post(VIDEO_METADATA_CREATED);
    session.Post(VIDEO_FRAME_POSITION_CHANGED, WithIndex(3));
    session.Post(VIDEO_INDEX_SELECT, WithIndex(4));
    session.Post(VIDEO_MEDIA_LOAD);
    session.Post(VIDEO_STOP);
    // Dropped from outside while PAUSE is held: the position reports with indexes 1 and 3 and the
    // seek with index 2; every other message keeps its place.
    session.DropWaitingMessages({VIDEO_FRAME_POSITION_CHANGED, CHANGE_VIDEO_FRAME_POSITION});
    // A seek posted after the drop is kept.
    session.Post(CHANGE_VIDEO_FRAME_POSITION, WithIndex(5));
    gate.Open();
    // Seven: PAUSE, the five survivors and the new seek.
    ASSERT_TRUE(log.WaitForCount(7));

    EXPECT_EQ(log.Snapshot(), (std::vector<Entry>{
                                  {"pane", VIDEO_PAUSE, -1},
                                  {"pane", VIDEO_OPENING, -1},
                                  {"pane", VIDEO_METADATA_CREATED, -1},
                                  {"pane", VIDEO_INDEX_SELECT, 4},
                                  {"pane", VIDEO_MEDIA_LOAD, -1},
                                  {"pane", VIDEO_STOP, -1},
                                  {"pane", CHANGE_VIDEO_FRAME_POSITION, 5},
                              }));
}

// Messages that waited together are taken off the queue together; a drop asked from inside update() (as the
// main window and the seeks do) still reaches those of them not yet delivered, and only those.
TEST(SessionDelivery, DropsAskedDuringADeliveryReachTheMessagesWaitingBehindIt)
{
    // what names the case, drop runs inside PLAY's delivery, and delivered lists what must follow
    // PLAY.
    struct Case {
        const char* what;
        std::function<void(PlaybackSession&)> drop;
        std::vector<int32_t> delivered;  // after the message that asks for the drop
    } cases[] = {
        {"clear", [](PlaybackSession& s) { s.ClearQueue(); }, {VIDEO_STOP}},
        {"seeks",
         [](PlaybackSession& s) { s.DropWaitingMessages({VIDEO_FRAME_POSITION_CHANGED, CHANGE_VIDEO_FRAME_POSITION}); },
         {VIDEO_OPENING, VIDEO_METADATA_CREATED, VIDEO_STOP}},
        {"both, twice",
         [](PlaybackSession& s) {
             // Dropping the same type twice must be harmless, and the later drop of seeks must
             // still find the remaining waiting messages.
             s.DropWaitingMessages({VIDEO_OPENING});
             s.DropWaitingMessages({VIDEO_OPENING});
             s.DropWaitingMessages({CHANGE_VIDEO_FRAME_POSITION});
         },
         {VIDEO_FRAME_POSITION_CHANGED, VIDEO_METADATA_CREATED, VIDEO_STOP}},
    };
    for (const Case& c : cases) {
        DeliveryLog log;
        LoggingListener pane("pane", log);
        Gate gate;
        PlaybackSession session;
        session.AddListener(&pane);
        pane.onUpdate = [&](int32_t message, MessageParam*) {
            if (message == VIDEO_PAUSE)
                gate.WaitInside();
            if (message == VIDEO_PLAY) {
                c.drop(session);
                // Posted from inside the delivery but after the drop, so no drop may touch it.
                session.Post(VIDEO_STOP);  // posted after the drop: kept
            }
        };
        session.Post(VIDEO_PAUSE);
        ASSERT_TRUE(gate.WaitUntilEntered());
        // All five wait together behind the held PAUSE; PLAY is taken first, and its drop must
        // reach the four still behind it.
        for (int32_t message : {VIDEO_PLAY, VIDEO_FRAME_POSITION_CHANGED, VIDEO_OPENING, CHANGE_VIDEO_FRAME_POSITION,
                                VIDEO_METADATA_CREATED})
            session.Post(message);
        gate.Open();
        // Two for PAUSE and PLAY, plus the expected followers.
        ASSERT_TRUE(log.WaitForCount(2 + c.delivered.size())) << c.what;
        // A message dropped wrongly would already be queued, so a short wait lets it arrive and
        // show up in the comparison.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // anything dropped wrongly would come now
        std::vector<int32_t> seen;
        for (const auto& entry : log.Snapshot())
            seen.push_back(entry.message);
        std::vector<int32_t> expected = {VIDEO_PAUSE, VIDEO_PLAY};
        expected.insert(expected.end(), c.delivered.begin(), c.delivered.end());
        EXPECT_EQ(seen, expected) << c.what;
    }
}

TEST(SessionDelivery, ListenersMayJoinAndLeaveDuringADelivery)
{
    DeliveryLog log;
    LoggingListener leaver("leaver", log), removed("removed", log), after("after", log), late("late", log);
    PlaybackSession session;
    session.AddListener(&leaver);
    session.AddListener(&removed);
    session.AddListener(&after);
    // The first listener leaves, takes the second with it and brings a new one; the third must still be
    // called, the second must not, and the newcomer starts with the next message.
    leaver.onUpdate = [&](int32_t, MessageParam*) {
        session.RemoveListener(&leaver);
        session.RemoveListener(&removed);
        session.AddListener(&late);
    };
    session.Post(VIDEO_PLAY);
    session.Post(VIDEO_STOP);
    // Four entries: PLAY to leaver and after, STOP to after and late.
    ASSERT_TRUE(log.WaitForCount(4));
    EXPECT_EQ(log.Snapshot(), (std::vector<Entry>{
                                  {"leaver", VIDEO_PLAY, -1},
                                  {"after", VIDEO_PLAY, -1},
                                  {"after", VIDEO_STOP, -1},
                                  {"late", VIDEO_STOP, -1},
                              }));
}

TEST(SessionDelivery, StoppingDuringADeliveryReachesNoFurtherListenerAndDropsLaterPosts)
{
    DeliveryLog log;
    LoggingListener closing("closing", log), other("other", log);
    PlaybackSession session;
    session.AddListener(&closing);
    session.AddListener(&other);
    // Stopping from inside update keeps the current message from reaching "other".
    closing.onUpdate = [&](int32_t, MessageParam*) { session.StopDelivery(); };
    session.Post(VIDEO_PLAY);
    ASSERT_TRUE(log.WaitForCount(1));
    // Shutdown after StopDelivery must still return, and the STOP posted after it must never be
    // delivered.
    session.Shutdown();
    session.Post(VIDEO_STOP, WithIndex(3));
    EXPECT_EQ(log.Snapshot(), (std::vector<Entry>{{"closing", VIDEO_PLAY, -1}}));
    EXPECT_FALSE(session.IsRunning());
}

TEST(SessionDelivery, ShutdownWaitsForTheDeliveryInProgressAndDropsTheRest)
{
    DeliveryLog log;
    LoggingListener listener("view", log);
    Gate gate;
    std::atomic<bool> updateFinished{false};
    PlaybackSession session;
    session.AddListener(&listener);
    listener.onUpdate = [&](int32_t message, MessageParam*) {
        if (message == VIDEO_PAUSE)
            gate.WaitInside();
        updateFinished = true;
    };
    // One recording, so that Shutdown emptying the list can be seen below.
    auto items = std::vector<std::unique_ptr<RecordingItem>>();
    items.push_back(std::make_unique<RecordingItem>(DateTime{}, 1, "/a", "a"));
    session.SetRecordings(std::move(items));

    session.Post(VIDEO_PAUSE);
    ASSERT_TRUE(gate.WaitUntilEntered());
    // Waits behind the held PAUSE and is expected never to be delivered.
    session.Post(VIDEO_NEXT, WithIndex(1));
    // As the main window closes: delivery stops first, the session is shut down later.
    session.StopDelivery();
    // Shutdown runs on its own thread because it must block while the gate keeps update() running;
    // Open then lets both finish.
    std::thread closing([&] { session.Shutdown(); });
    gate.Open();
    closing.join();

    // Set only after the gate opens, so this fails if Shutdown returned early.
    EXPECT_TRUE(updateFinished) << "Shutdown returned while a listener was still being called";
    EXPECT_TRUE(session.GetRecordings().empty());
    session.Post(VIDEO_PLAY);  // after shutdown: dropped, nothing runs any more
    session.Shutdown();        // a second shutdown is harmless
    EXPECT_EQ(log.Snapshot(), (std::vector<Entry>{{"view", VIDEO_PAUSE, -1}}));
}

TEST(SessionDelivery, ItemsClearedDuringADeliveryStayUsableUntilTheNextList)
{
    DeliveryLog log;
    LoggingListener listPane("list", log), player("player", log);
    PlaybackSession session;
    std::vector<std::unique_ptr<RecordingItem>> items;
    items.push_back(std::make_unique<RecordingItem>(DateTime{}, 2, "/card/REC_1.avi", "REC_1.avi"));
    session.SetRecordings(std::move(items));

    std::string seenAfterClear;
    RecordingItem* heldByPlayer = nullptr;
    // The player took the current item before the list pane clears the list on a missing file.
    session.AddListener(&player);
    session.AddListener(&listPane);
    // The pointer taken during FILE_NOT_FOUND is read again during STOP, after ClearRecordings, so
    // the item must still be alive then.
    player.onUpdate = [&](int32_t message, MessageParam*) {
        if (message == VIDEO_FILE_NOT_FOUND)
            heldByPlayer = session.GetCurrentRecording();
        if (message == VIDEO_STOP)
            seenAfterClear = heldByPlayer ? heldByPlayer->fileName : "none";
    };
    listPane.onUpdate = [&](int32_t message, MessageParam*) {
        if (message == VIDEO_FILE_NOT_FOUND)
            session.ClearRecordings();
    };
    session.Post(VIDEO_FILE_NOT_FOUND);
    session.Post(VIDEO_STOP);
    // Four: two messages, each to both listeners.
    ASSERT_TRUE(log.WaitForCount(4));
    EXPECT_EQ(seenAfterClear, "REC_1.avi");
    EXPECT_TRUE(session.GetRecordings().empty());
    EXPECT_EQ(session.GetCurrentRecording(), nullptr);
}

// Two threads post 100 000 messages in all while a third keeps adding and removing listeners. The
// permanent listener must see every message once, each poster's in its order; a listener must never be
// called once RemoveListener has returned.
TEST(SessionDelivery, StressManyMessagesWhileListenersJoinAndLeave)
{
    // Two posters with 50 000 messages each, 100 000 in all.
    constexpr int kPosters = 2;
    constexpr int kPerPoster = 50000;

    class Permanent : public IListener {
    public:
        void update(int32_t message, MessageParam* param) override
        {
            // Transient listeners get the same messages; here only volume messages carrying a
            // parameter count.
            if (message != CHANGE_VIDEO_VOLUME || !param)
                return;
            // The poster's number travels in the volume field, its sequence number in the index
            // field.
            const int poster = param->volume;
            // Any gap or repeat within one poster's sequence counts as out of order.
            if (param->index != nextIndex[poster])
                ++outOfOrder;
            nextIndex[poster] = param->index + 1;
            // The last message wakes the waiting test thread; the notify is made under the mutex
            // so it cannot slip in between the waiter's check and its sleep.
            if (++received == kPosters * kPerPoster) {
                std::lock_guard lock(mutex);
                done.notify_all();
            }
        }
        int nextIndex[kPosters] = {};
        int outOfOrder = 0;
        std::atomic<int> received{0};
        std::mutex mutex;
        std::condition_variable done;
    };

    class Transient : public IListener {
    public:
        void update(int32_t, MessageParam*) override
        {
            // registered is set before AddListener and cleared only after RemoveListener returned,
            // so a call seen while it is false came after removal.
            if (!registered)
                ++calledWhileAway;
            ++calls;
        }
        std::atomic<bool> registered{false};
        std::atomic<int> calledWhileAway{0};
        std::atomic<int> calls{0};
    };

    PlaybackSession session;
    Permanent permanent;
    Transient transients[4];
    session.AddListener(&permanent);

    std::atomic<bool> posting{true};
    std::thread churn([&] {
        for (int round = 0; posting; ++round) {
            // Four transients are cycled, so each is added and removed many times.
            Transient& t = transients[round % 4];
            t.registered = true;
            session.AddListener(&t);
            std::this_thread::yield();
            session.RemoveListener(&t);
            t.registered = false;
        }
    });
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
        posters.emplace_back([&session, p] {
            for (int i = 0; i < kPerPoster; ++i) {
                auto param = std::make_unique<MessageParam>();
                param->index = i;
                param->volume = p;
                session.Post(CHANGE_VIDEO_VOLUME, std::move(param));
            }
        });
    for (auto& t : posters)
        t.join();
    {
        std::unique_lock lock(permanent.mutex);
        // The predicate covers a notify sent before the wait started and spurious wakeups; 60
        // seconds bounds the wait.
        EXPECT_TRUE(permanent.done.wait_for(lock, std::chrono::seconds(60),
                                            [&] { return permanent.received == kPosters * kPerPoster; }));
    }
    // The churn thread stops only after all messages arrived, so listeners join and leave during
    // the whole run.
    posting = false;
    churn.join();
    // After Shutdown delivery is over, and the counters below are read once it returned.
    session.Shutdown();

    EXPECT_EQ(permanent.received, kPosters * kPerPoster);
    EXPECT_EQ(permanent.outOfOrder, 0);
    int calledWhileAway = 0;
    for (const Transient& t : transients)
        calledWhileAway += t.calledWhileAway;
    EXPECT_EQ(calledWhileAway, 0);
}

}  // namespace
