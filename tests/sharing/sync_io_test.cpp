/*
 * Checks where work posted through SyncContext runs and what DefaultIOContext returns and leaves
 * on disk. With no queue set a posted callback runs on another thread; once a queue is set it
 * waits there until RunPending is called. The file checks share one temporary folder, and each
 * step builds on what the earlier ones wrote.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "platform/log/log_capture.h"
#include "sharing/sockets/io_context.h"
#include "sharing/sockets/sync_context.h"

namespace apo::sockets {
namespace {

TEST(SyncContext, PostsToTheInterfaceQueueOrToAPoolThreadBeforeThereIsOne) {
    std::promise<std::thread::id> ranOn;
    SyncContext::RunOnUI([&] { ranOn.set_value(std::this_thread::get_id()); });
    auto future = ranOn.get_future();
    // The limited wait turns a callback that never runs into a failure, where future.get() alone
    // would block for good.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Compared as a truth value: gtest would print the ids on failure, which not every
    // standard library build links.
    EXPECT_TRUE(future.get() != std::this_thread::get_id());

    threads::InterfaceQueue queue;
    SyncContext::SetContext(&queue);
    std::vector<int> got;
    SyncContext::RunOnUI([&](int a, int b) { got.push_back(a + b); }, 2, 3);
    SyncContext::RunOnUI([&] { got.push_back(7); });
    EXPECT_TRUE(got.empty());  // nothing runs until the interface thread asks
    EXPECT_EQ(queue.RunPending(), 2u);
    EXPECT_EQ(got, (std::vector<int>{5, 7}));
    // The context is static and queue is a local, so it is cleared before queue goes out of scope.
    SyncContext::SetContext(nullptr);
}

TEST(DefaultIOContext, WritesDefaultsForMissingFilesAndNeverHalfAFile) {
    log::Capture quiet;
    auto dir = std::filesystem::temp_directory_path() / ("apoapsis-io-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    DefaultIOContext io(dir.string());
    json::Json defaults = {{"ID", -1}, {"KEY1", ""}};
    // Fetching a missing file also writes the defaults, which is why the file exists on the next
    // line.
    EXPECT_EQ(io.FetchFromFile("myCredentials", defaults), defaults);
    EXPECT_TRUE(io.Exists("myCredentials"));
    json::Json creds = {{"ID", 4}, {"KEY1", "a"}, {"KEY2", "b"}};
    ASSERT_TRUE(io.StoreToFile("myCredentials", creds));
    EXPECT_EQ(io.FetchFromFile("myCredentials", defaults), creds);
    EXPECT_FALSE(std::filesystem::exists(dir / "myCredentials.tmp"));

    // Cut-off JSON yields no value at all, not the defaults.
    std::ofstream(dir / "broken") << "{\"ID\": ";
    EXPECT_FALSE(io.FetchFromFile("broken", defaults));
    std::ofstream(dir / "huge") << std::string(DefaultIOContext::kMaxFileBytes + 1, ' ');
    EXPECT_FALSE(io.ReadFile("huge"));
    EXPECT_TRUE(io.DirectoryCheck("sub"));
    EXPECT_FALSE(io.DirectoryCheck("sub"));
    // True meant "created" above. Here sub already exists, so only a and b count: 2.
    EXPECT_EQ(io.DirectoryCheck(std::vector<std::string>{"sub", "a", "b"}), 2);
    EXPECT_TRUE(io.Delete("myCredentials"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace apo::sockets
