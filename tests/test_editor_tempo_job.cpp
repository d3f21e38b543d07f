// "Detect tempo" off the interface's thread: the job tells when it ends,
// and the result can be taken from the moment it tells (the interface
// wakes on that and draws it at once), for a found tempo and a failure.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "TempoDetectJob.h"

namespace {

struct Case {
    const char* file;
    bool ok;
};

TEST(TempoDetectJob, NotifiesWhenTheResultCanBeTaken)
{
    const Case cases[] = {{"/data/demo/music.ogg", true}, {"/data/no-such-music.ogg", false}};
    for (const Case& c : cases) {
        const std::string path = std::string(OMZ_SOURCE_DIR) + c.file;
        SCOPED_TRACE(path);
        std::mutex mutex;
        std::condition_variable woken;
        int notified = 0;
        TempoDetectJob job;
        job.SetNotify([&] {
            std::lock_guard<std::mutex> lock(mutex);
            ++notified;
            woken.notify_all();
        });
        TempoDetectJob::Result result;
        EXPECT_FALSE(job.Running());
        EXPECT_FALSE(job.Take(result));
        ASSERT_TRUE(job.Start(path));
        EXPECT_TRUE(job.Running());
        EXPECT_FALSE(job.Start(path)) << "a second detection started while one runs";
        {
            std::unique_lock<std::mutex> lock(mutex);
            ASSERT_TRUE(woken.wait_for(lock, std::chrono::seconds(60), [&] { return notified > 0; }))
                << "the job never told it ended";
        }
        ASSERT_TRUE(job.Take(result)) << "told, but the result was not there";
        EXPECT_EQ(notified, 1);
        EXPECT_FALSE(job.Running());
        EXPECT_FALSE(job.Take(result)) << "a result is taken once";
        EXPECT_EQ(result.ok, c.ok) << result.error;
        if (c.ok) {
            EXPECT_GT(result.estimate.bpm, 0.0);
        } else {
            EXPECT_EQ(result.error.rfind(path + ": ", 0), 0u) << result.error;
        }
    }
}

} // namespace
