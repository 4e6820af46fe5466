// The report's SHA-256 of the recording is read on a worker: the window keeps running meanwhile, a quick
// read shows no busy note, a slow one does, and the digest is the file's.
#include "output/ReportBuilder.h"

#include "infra/Sha256.h"
#include "infra/StringIds.h"
#include "widgets/LoadText.h"

#include "support/TempDir.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <string>

namespace {

TEST(ReportHash, IsReadOnAWorkerBehindABusyNoteOnlyWhenItTakesAMoment)
{
    TempDir dir;
    const std::string small = (dir.path() / "small.avi").string();
    std::ofstream(small) << "a recording";
    // A pipe that gives its bytes only after a second: a recording as slow to read as a large one.
    const std::string slow = (dir.path() / "slow.avi").string();
    ASSERT_EQ(mkfifo(slow.c_str(), 0600), 0);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::ofstream(slow) << "a recording";
    });
    const struct {
        const std::string& path;
        bool noteShown;
    } cases[] = {{small, false}, {slow, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int ticks = 0;
        bool noteSeen = false;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            if (QWidget* note = QApplication::activeModalWidget())
                for (QLabel* label : note->findChildren<QLabel*>())
                    noteSeen = noteSeen || label->text() == LoadText(StringId::kReportHashing);
        });
        ticker.start(10);
        std::string digest;
        ASSERT_TRUE(HasherBehindBusyNote(nullptr)(c.path, digest));
        ticker.stop();
        std::string expected;
        ASSERT_TRUE(Sha256OfFile(small, expected));  // the same bytes
        EXPECT_EQ(digest, expected);
        EXPECT_EQ(noteSeen, c.noteShown);
        if (c.noteShown)
            EXPECT_GT(ticks, 10) << "the window should keep running while a slow recording is read";
    }
    writer.join();
    std::string digest;
    EXPECT_FALSE(HasherBehindBusyNote(nullptr)((dir.path() / "gone.avi").string(), digest));
}

}  // namespace
