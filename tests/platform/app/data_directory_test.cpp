/*
 * Runs DataDirectory against real folders under the system's temporary directory: plain file work,
 * paths that try to leave the root, writes that fail, and the choice of the default location.
 * Paths given to it are relative to its root, and each operation has to refuse an escaping one by
 * itself. Failures come back as false or nullopt, which the tests compare directly. The file size
 * limit, the signal setting and the environment variables belong to the whole process, so the
 * tests that change them also restore them.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/app/data_directory.h"

namespace apo::app {
namespace {

namespace fs = std::filesystem;

// Gives each test its own root, named after the process and the test, so that parallel runs do not
// meet. The folder is removed before the test as well, in case an earlier run was cut short, and
// it is not created here: DataDirectory has to do that.
class DataDirectoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("apo-data-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(DataDirectoryTest, WriteReadListDelete) {
    DataDirectory dir(root_.string());
    ASSERT_TRUE(dir.Valid());
    EXPECT_TRUE(dir.CreateDirectory("Translations"));
    EXPECT_TRUE(dir.WriteAllText("Translations/zh.trans", "你好"));
    EXPECT_TRUE(dir.WriteAllText("b.json", "{}"));
    EXPECT_TRUE(dir.WriteAllText("a.json", ""));
    EXPECT_TRUE(dir.Exists("Translations/zh.trans"));
    EXPECT_EQ(dir.ReadAllText("Translations/zh.trans"), "你好");
    // An empty file reads as an empty string and an absent one as nullopt, so a caller can tell
    // them apart.
    EXPECT_EQ(dir.ReadAllText("a.json"), "");
    EXPECT_EQ(dir.ReadAllText("absent.json"), std::nullopt);
    // Sorted by name although b.json was written first, and the Translations folder is left out.
    EXPECT_EQ(dir.ListFiles(), (std::vector<std::string>{"a.json", "b.json"}));
    EXPECT_EQ(dir.ListFiles("Translations"), (std::vector<std::string>{"zh.trans"}));
    EXPECT_TRUE(dir.WriteAllText("b.json", "[1]"));  // replaces
    EXPECT_EQ(dir.ReadAllText("b.json"), "[1]");
    EXPECT_TRUE(dir.Delete("b.json"));
    EXPECT_FALSE(dir.Exists("b.json"));
    EXPECT_FALSE(dir.Delete("b.json"));
    EXPECT_FALSE(dir.Delete("Translations"));  // a folder is not deleted as a file
}

TEST_F(DataDirectoryTest, PathsThatLeaveTheDirectoryAreRefused) {
    fs::create_directories(root_);
    const fs::path outside = root_.parent_path() / ("apo-outside-" + std::to_string(::getpid()));
    DataDirectory dir((root_ / "data").string());
    // Seen from root_/data, "../x" is root_/x, and "a/../../x" gets to the same place by entering
    // a and climbing twice. The last path has an explicit length of 3 so that the zero byte stays
    // inside; a C string would end after the "a".
    const std::string escapes[] = {"../x", "a/../../x",  "/etc/passwd",
                                   "..",   "a/..//../b", std::string("a\0b", 3)};
    for (const std::string& path : escapes) {
        EXPECT_EQ(dir.Resolve(path), std::nullopt) << path;
        EXPECT_FALSE(dir.WriteAllText(path, "x")) << path;
        EXPECT_FALSE(dir.Exists(path)) << path;
        EXPECT_EQ(dir.ReadAllText(path), std::nullopt) << path;
        EXPECT_FALSE(dir.Delete(path)) << path;
        EXPECT_FALSE(dir.CreateDirectory(path)) << path;
    }
    // Where "../x" and "a/../../x" would have landed, so a write that slipped through would show
    // here.
    EXPECT_FALSE(fs::exists(root_ / "x"));
    EXPECT_FALSE(fs::exists(outside));
    // Dots inside names are fine.
    EXPECT_TRUE(dir.WriteAllText("..hidden.txt", "ok"));
    EXPECT_FALSE(dir.WriteAllText("./sub.d/x..y", "ok"));  // its folder does not exist yet
    EXPECT_TRUE(dir.CreateDirectory("sub.d"));
    EXPECT_TRUE(dir.WriteAllText("./sub.d/x..y", "ok"));
    // Read back without the leading "./", which names the same file.
    EXPECT_EQ(dir.ReadAllText("sub.d/x..y"), "ok");
}

TEST_F(DataDirectoryTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    DataDirectory dir(root_.string());
    ASSERT_TRUE(dir.WriteAllText("save.json", "old contents"));
    // A file size limit makes the write itself fail half way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Lowering only the soft limit lets the test raise it again without privileges. Writing past
    // it raises SIGXFSZ, which would end the process by default; with the signal ignored the write
    // returns an error instead.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // 64 KiB against a limit of 1 KiB: the start still fits, so the failure comes after writing
    // has begun.
    const bool written = dir.WriteAllText("save.json", std::string(64 * 1024, 'n'));
    // Limit and signal go back before the first check, so nothing that follows runs under them.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(written);
    EXPECT_EQ(dir.ReadAllText("save.json"), "old contents");
    int entries = 0;
    for (const auto& e : fs::directory_iterator(root_)) {
        (void)e;
        ++entries;
    }
    // save.json alone; a temporary file left beside it would make this 2.
    EXPECT_EQ(entries, 1);
}

TEST_F(DataDirectoryTest, WriteIntoAMissingFolderFailsCleanly) {
    DataDirectory dir(root_.string());
    // A write does not create missing parent folders; that takes CreateDirectory first.
    EXPECT_FALSE(dir.WriteAllText("no/such/folder/file.txt", "x"));
    EXPECT_TRUE(dir.ListFiles().empty());
}

TEST(DataDirectoryDefault, FollowsXdgThenHome) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied before the first setenv, which may invalidate the pointers from getenv.
    const std::string xdg = savedXdg ? savedXdg : "", home = savedHome ? savedHome : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(DataDirectory::DefaultPath(), "/tmp/xdg-test/apoapsis");
    setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored
    setenv("HOME", "/home/pilot", 1);
    EXPECT_EQ(DataDirectory::DefaultPath(), "/home/pilot/.local/share/apoapsis");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DataDirectory::DefaultPath(), "/home/pilot/.local/share/apoapsis");
    // XDG_DATA_HOME is already unset at this point, so it needs restoring only if it had a value.
    if (savedXdg) setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    if (savedHome) setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace apo::app
