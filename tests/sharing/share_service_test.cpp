// The sharing server's answers, run against both databases: SQLite in a temporary file, and a
// throwaway PostgreSQL server (skipped, with the reason, when PostgreSQL is not installed).
#include "sharing/server/share_service.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "design/build_save.h"
#include "platform/log/log_capture.h"
#include "sharing/server/web_gallery.h"
#include "throwaway_postgres.h"

namespace apo::sharing {
namespace {

enum class Db { Sqlite, Postgres };

std::string DesignText(const std::string& name, int parts = 1) {
    // An explicit array, so that no parts still gives an empty list. Part i sits at x 0, y i:
    // three parts stand at y 0, 1 and 2.
    json::Json list = json::Json::array();
    for (int i = 0; i < parts; ++i) {
        list.push_back({{"partName", "Capsule"},
                        {"position", {{"x", 0}, {"y", i}}},
                        {"orientation", {{"x", 1}, {"y", 1}, {"z", 0}}}});
    }
    return json::Dump(json::Json{{"saveName", name},
                                 {"cameraPosition", {{"x", 0}, {"y", 0}, {"z", -10}}},
                                 {"parts", list},
                                 {"rotation", 0}});
}

// Gives each test a fresh database with a service on it, and offers the players' requests as short
// calls. Each test runs once per Db value, so it may rely only on what both databases do alike.
// Time stands still unless a test moves now_.
class ShareServiceTest : public ::testing::TestWithParam<Db> {
  protected:
    void SetUp() override {
        if (GetParam() == Db::Postgres) {
            // A skip leaves SetUp at once, with the pointers null and dir_ empty. TearDown still
            // runs after it and copes with that.
            if (!Postgres().Available()) GTEST_SKIP() << Postgres().Why();
            // One server for the suite; each test gets its own database.
            static int counter = 0;
            // Process 4321 names its third database t4321_3. The leading letter makes it a plain
            // SQL identifier, which needs no quotes in the statement below.
            std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++counter);
            auto admin = sql::OpenPostgres(Postgres().Connection(), nullptr);
            ASSERT_TRUE(admin);
            ASSERT_TRUE(admin->ExecuteScript("CREATE DATABASE " + name).ok);
            std::string conn = Postgres().Connection();
            // 15 is the length of "dbname=postgres". The connection text has to contain exactly
            // that, as replace throws when find returns npos.
            conn.replace(conn.find("dbname=postgres"), 15, "dbname=" + name);
            pool_ = std::make_unique<sql::Pool>(
                [conn](std::string* e) { return sql::OpenPostgres(conn, e); }, 2);
        } else {
            dir_ = std::filesystem::temp_directory_path() /
                   ("apoapsis-share-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
            // The name of a parameterised test holds a slash, such as OnlyTheOwnerDeletes/SQLite,
            // so the path has two new levels and create_directory would not do.
            std::filesystem::create_directories(dir_);
            std::string file = (dir_ / "share.db").string();
            pool_ = std::make_unique<sql::Pool>(
                [file](std::string* e) { return sql::OpenSqlite(file, e); }, 1);
        }
        ASSERT_TRUE(pool_->Ok()) << pool_->Error();
        store_ = std::make_unique<ShareStore>(*pool_);
        std::string error;
        ASSERT_TRUE(store_->Migrate(&error)) << error;
        ServiceLimits limits;
        // The tests below count on these numbers: three uploads a day, two designs a page and four
        // credentials an hour for one address.
        limits.uploadsPerDay = 3;
        limits.pageLength = 2;
        limits.credentialsPerAddressPerHour = 4;
        // The service asks this function for the time, so adding to now_ moves its clock, in
        // seconds. It captures the fixture, and TearDown drops the service before the fixture
        // goes.
        service_ = std::make_unique<ShareService>(*store_, limits, [this] { return now_; });
    }

    void TearDown() override {
        // Taken down in the reverse order of building, since the service uses the store and the
        // store uses the pool. The directory goes last, when the pool that opened the database
        // file is gone.
        service_.reset();
        store_.reset();
        pool_.reset();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    static test::ThrowawayPostgres& Postgres() {
        // Built at the first call. SetUp asks for it only with Db::Postgres, so a run of the
        // SQLite tests alone never constructs it.
        static test::ThrowawayPostgres pg;
        return pg;
    }

    // A copy of the answer as T (a default T, and a failure, when it is something else).
    template <typename T>
    T Expect(const std::unique_ptr<DefaultPacket>& answer) {
        EXPECT_TRUE(answer);
        if (!answer) return T{};
        const T* typed = answer->As<T>();
        EXPECT_TRUE(typed) << "got " << answer->TypeName() << ": " << answer->Error;
        return typed ? *typed : T{};
    }

    // Takes the place of a connection: gives the packet a fresh id and calls Handle directly,
    // without a socket. An answer must refer to that id; a null one is passed on, as silence is
    // right for some packets.
    std::unique_ptr<DefaultPacket> Send(DefaultPacket& p, const std::string& address = "1.2.3.4") {
        p.PacketID = ++lastId_;
        auto answer = service_->Handle(p, address);
        if (answer) {
            EXPECT_EQ(answer->ResponseTo, p.PacketID);
        }
        return answer;
    }

    // Each call uses up one of the four credentials its address gets in an hour, and the default
    // address is shared. A fifth player within the hour needs another address or a later now_.
    AuthID NewPlayer(const std::string& address = "1.2.3.4") {
        GenerateAuthPacket p;
        return *Expect<CredGenResponse>(Send(p, address)).Credentials;
    }

    // An empty body stands for a sound design named after the title, so a test can try a bad title
    // alone. Returns the bare answer, since refusals are wanted too.
    std::unique_ptr<DefaultPacket> Upload(const AuthID& who, const std::string& title,
                                          std::string body = {}) {
        UploadRocketRequest p;
        p.Authenticate(who);
        p.toUpload.Title = title;
        p.toUpload.Description = "Uploaded before descriptions where supported.";
        p.toUpload.JSON = body.empty() ? DesignText(title) : body;
        return Send(p);
    }

    std::string Uploaded(const AuthID& who, const std::string& title) {
        return Expect<RocketUploadResponse>(Upload(who, title)).rocketID;
    }

    // Length 0 leaves the page length to the service, here two; pages count from 0.
    std::vector<std::string> Page(const AuthID& who, const std::string& category, int page = 0,
                                  int length = 0) {
        CategoryRequestPacket p;
        p.Authenticate(who);
        p.Page = page;
        p.PageLenght = length;
        p.Category.categoryName = category;
        return Expect<CategoryResponsePacket>(Send(p)).onPage;
    }

    // Each call raises the design's download count, the owner's own calls included.
    CLRocket Download(const AuthID& who, const std::string& id) {
        DownloadRequestPacket p;
        p.Authenticate(who);
        p.targetRocket = id;
        return Expect<RocketResponsePacket>(Send(p)).response;
    }

    std::string Vote(const AuthID& who, const std::string& id, bool up) {
        VotePacket p;
        p.Authenticate(who);
        p.voteOn = id;
        p.vote = up;
        return Expect<VoteResponse>(Send(p)).Action;
    }

    std::unique_ptr<DefaultPacket> Delete(const AuthID& who, const std::string& id) {
        DeletePacket p;
        p.Authenticate(who);
        p.Target = id;
        return Send(p);
    }

    std::filesystem::path dir_;
    std::unique_ptr<sql::Pool> pool_;
    std::unique_ptr<ShareStore> store_;
    std::unique_ptr<ShareService> service_;
    int64_t now_ = 1'800'000'000;
    int32_t lastId_ = 0;
};

TEST_P(ShareServiceTest, CredentialsAreRandomStoredHashedAndCheckedExactly) {
    AuthID a = NewPlayer(), b = NewPlayer();
    EXPECT_NE(a.ID, b.ID);
    EXPECT_EQ(a.KEY1.size(), 32u);
    EXPECT_NE(a.KEY1, b.KEY1);
    auto rows = (*pool_).Acquire()->Execute("SELECT salt, key_hash FROM identities");
    ASSERT_EQ(rows.rows.size(), 2u);
    for (const auto& row : rows.rows) {
        for (const auto& cell : row) {
            // Neither key may appear in a stored cell, not even as part of a longer text.
            EXPECT_EQ(cell->find(a.KEY1), std::string::npos);
            EXPECT_EQ(cell->find(a.KEY2), std::string::npos);
        }
    }
    // Three copies of a's credentials with one thing wrong in each: a key's last character, the
    // id, or the order of the keys.
    AuthID wrongKey = a, otherId = a, swapped = a;
    // Turns 0 into 1 and anything else into 0, so the key surely changes and keeps its length.
    wrongKey.KEY2.back() = wrongKey.KEY2.back() == '0' ? '1' : '0';
    otherId.ID = b.ID;
    std::swap(swapped.KEY1, swapped.KEY2);
    for (const AuthID& bad : {wrongKey, otherId, swapped, AuthID{999, a.KEY1, a.KEY2}}) {
        CategoryRequestPacket p;
        p.Authenticate(bad);
        p.Category.categoryName = "NEW";
        auto e = Expect<ServerErrorPacket>(Send(p));
        EXPECT_EQ(e.Error, "AUTHENTICATION");
        EXPECT_FALSE(e.Success);
    }
    CategoryRequestPacket anonymous;
    anonymous.Category.categoryName = "NEW";
    EXPECT_EQ(Expect<ServerErrorPacket>(Send(anonymous)).Error, "AUTHENTICATION");
    CheckAuthPacket check;
    check.Authenticate(a);
    auto ok = Send(check);
    EXPECT_TRUE(ok && ok->Success);
}

TEST_P(ShareServiceTest, OneAddressGetsOnlySoManyCredentialsAnHour) {
    log::Capture quiet;
    for (int i = 0; i < 4; ++i) NewPlayer("5.6.7.8");
    GenerateAuthPacket p;
    EXPECT_FALSE(Send(p, "5.6.7.8")->Success);
    NewPlayer("9.9.9.9");  // others are not held back
    // One second past the hour, when the first four no longer count.
    now_ += 3601;
    NewPlayer("5.6.7.8");
}

TEST_P(ShareServiceTest, CategoriesAndPagesOrderTheDesigns) {
    AuthID alice = NewPlayer(), bob = NewPlayer(), carol = NewPlayer();
    std::string a1 = Uploaded(alice, "Alpha");
    now_ += 10;
    std::string a2 = Uploaded(alice, "Beta");
    now_ += 10;
    std::string b1 = Uploaded(bob, "Gamma");
    // NEW: newest first, two to a page (the service's page length).
    EXPECT_EQ(Page(carol, "NEW"), (std::vector<std::string>{b1, a2}));
    EXPECT_EQ(Page(carol, "NEW", 1), (std::vector<std::string>{a1}));
    // A page past the end is empty, not an error; page 100 further down is refused outright.
    EXPECT_TRUE(Page(carol, "NEW", 2).empty());
    EXPECT_EQ(Page(carol, "NEW", 0, 10), (std::vector<std::string>{b1, a2, a1}));
    // TOP by score: a1 +2, b1 +1, a2 -1.
    Vote(bob, a1, true);
    Vote(carol, a1, true);
    Vote(alice, b1, true);
    Vote(bob, a2, false);
    EXPECT_EQ(Page(carol, "TOP", 0, 10), (std::vector<std::string>{a1, b1, a2}));
    // HOT counts only recent votes: four days on, new votes for a2 put it first.
    now_ += 4 * 24 * 3600;
    Vote(carol, a2, true);
    Vote(alice, a2, true);
    EXPECT_EQ(Page(carol, "HOT", 0, 10).front(), a2);
    // a2 has one old downvote and two new upvotes. Only the new ones count as hot, giving 2, while
    // the score takes all three: -1 + 2 = 1.
    EXPECT_EQ(Download(carol, a2).HotScore, 2);
    EXPECT_EQ(Download(carol, a2).Score, 1);
    EXPECT_EQ(Page(alice, "OWN", 0, 10), (std::vector<std::string>{a2, a1}));
    EXPECT_EQ(Page(bob, "OWN", 0, 10), (std::vector<std::string>{b1}));

    CategoryRequestPacket bad;
    bad.Authenticate(alice);
    // The first entry spells out std::pair so that the list has a type; the braces after it follow
    // suit.
    for (auto [category, page] : {std::pair{"BEST", 0}, {"NEW", -1}, {"NEW", 100}}) {
        bad.Category.categoryName = category;
        bad.Page = page;
        EXPECT_FALSE(Send(bad)->Success) << category << " " << page;
    }
}

TEST_P(ShareServiceTest, DownloadsCountAndCarryTheAskersFlags) {
    AuthID alice = NewPlayer(), bob = NewPlayer();
    std::string id = Uploaded(alice, "Lander");
    CLRocket mine = Download(alice, id);
    EXPECT_EQ(mine.Title, "Lander");
    EXPECT_EQ(mine.ID, id);
    EXPECT_TRUE(mine.CanDelete);
    EXPECT_EQ(mine.Downloads, 1);
    auto parsed = design::BuildSave::Parse(mine.JSON, nullptr);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->parts.size(), 1u);
    EXPECT_EQ(Vote(bob, id, false), "VOTE_PLACED");
    CLRocket theirs = Download(bob, id);
    EXPECT_FALSE(theirs.CanDelete);
    EXPECT_TRUE(theirs.LocalDownvote);
    EXPECT_FALSE(theirs.LocalUpvote);
    EXPECT_EQ(theirs.Downloads, 2);
    EXPECT_EQ(theirs.Score, -1);
    // The whole text must be a number: a reader that stopped at the semicolon of the last entry
    // would take it for design 1.
    for (std::string missing : {"999", "abc", "", "-1", "1; DROP TABLE designs"}) {
        DownloadRequestPacket p;
        p.Authenticate(bob);
        p.targetRocket = missing;
        EXPECT_EQ(Expect<ServerErrorPacket>(Send(p)).Task, "OP_DOWNLOAD") << missing;
    }
}

TEST_P(ShareServiceTest, VotesArePlacedRevokedAndSwitchedOncePerPlayer) {
    AuthID alice = NewPlayer(), bob = NewPlayer();
    std::string id = Uploaded(alice, "Probe");
    struct Step {
        bool up;
        const char* action;
        int score;
    } steps[] = {{true, "VOTE_PLACED", 1},  {true, "VOTE_REVOKED", 0}, {false, "VOTE_PLACED", -1},
                 {true, "VOTE_PLACED", 1},  {true, "VOTE_REVOKED", 0}, {false, "VOTE_PLACED", -1},
                 {false, "VOTE_REVOKED", 0}};
    // The steps build on one another. A vote the same way as the standing one takes it back, and
    // one the other way replaces it, which is why the fourth step goes from -1 to 1, not to 0.
    for (const auto& s : steps) {
        EXPECT_EQ(Vote(bob, id, s.up), s.action);
        EXPECT_EQ(Download(alice, id).Score, s.score);
    }
    VotePacket missing;
    missing.Authenticate(bob);
    missing.voteOn = "424242";
    EXPECT_EQ(Expect<ServerErrorPacket>(Send(missing)).Task, "OP_VOTE");
}

TEST_P(ShareServiceTest, OnlyTheOwnerDeletes) {
    AuthID alice = NewPlayer(), bob = NewPlayer();
    std::string id = Uploaded(alice, "Station");
    // This vote makes sure that deleting also works for a design that has been voted on.
    Vote(bob, id, true);
    auto refused = Expect<ServerErrorPacket>(Delete(bob, id));
    EXPECT_EQ(refused.Task, "OP_DELETE");
    EXPECT_FALSE(refused.Error.empty());
    EXPECT_EQ(Page(bob, "NEW"), (std::vector<std::string>{id}));
    auto done = Delete(alice, id);
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->Success);
    EXPECT_TRUE(Page(bob, "NEW").empty());
    EXPECT_FALSE(Delete(alice, id)->Success);
}

TEST_P(ShareServiceTest, TheUploadLimitAndBadUploadsAreRefusedWithReasons) {
    log::Capture quiet;
    AuthID alice = NewPlayer();
    for (int i = 0; i < 3; ++i) Uploaded(alice, "Rocket " + std::to_string(i));
    auto limit = Expect<ServerErrorPacket>(Upload(alice, "One too many"));
    EXPECT_EQ(limit.Task, "OP_UPLOAD_LIMIT");
    EXPECT_NE(limit.Error.find("3"), std::string::npos);
    now_ += 24 * 3600 + 1;  // a day later there is room again
    Uploaded(alice, "Next day");

    AuthID bob = NewPlayer();
    struct Case {
        std::string title, body;
    } cases[] = {
        {"   ", ""},
        {std::string(101, 'x'), ""},
        {"Line\nbreak", ""},
        {"Not a design", "{\"saveName\":1}"},
        {"Garbage", "not json"},
        {"Huge", DesignText("Huge", 1001)},
        {"No parts", DesignText("No parts", 0)},
    };
    // Seven refusals in a row, with a limit of three, are each still answered OP_UPLOAD and not
    // OP_UPLOAD_LIMIT: refused uploads do not use up the daily allowance.
    for (const auto& c : cases) {
        auto e = Expect<ServerErrorPacket>(Upload(bob, c.title, c.body));
        EXPECT_EQ(e.Task, "OP_UPLOAD") << c.title;
    }
    EXPECT_TRUE(Page(bob, "OWN").empty());
}

TEST_P(ShareServiceTest, TitlesAreDataNeverSql) {
    AuthID alice = NewPlayer();
    std::string evil = "x'); DROP TABLE designs; --";
    std::string id = Uploaded(alice, evil);
    Uploaded(alice, "100% _wild_ card");
    EXPECT_EQ(Download(alice, id).Title, evil);
    // The search ignores case: the title holds DROP TABLE in capitals.
    auto found = store_->Page("NEW", 0, 0, 10, now_, "drop table");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), 1u);
    // % and _ in a search are the characters, not wildcards.
    EXPECT_EQ(store_->Page("NEW", 0, 0, 10, now_, "0% _")->size(), 1u);
    // As a wildcard, % would match both titles and give 2.
    EXPECT_EQ(store_->Page("NEW", 0, 0, 10, now_, "%")->size(), 1u);
    EXPECT_EQ(store_->Page("NEW", 0, 0, 10, now_, "_w")->size(), 1u);
    EXPECT_EQ(store_->Page("NEW", 0, 0, 10, now_, "zz")->size(), 0u);
}

TEST_P(ShareServiceTest, PacketsTheServerDoesNotTakeAreAnsweredOrDropped) {
    sockets::MessagePacket message("hi");
    EXPECT_EQ(Expect<ServerErrorPacket>(Send(message)).Task, "OP_UNKNOWN");
    sockets::DefaultPacket plain;
    // ResponseTo is still -1, so this counts as a request and gets a refusal; with 5, below, it is
    // taken as an answer and dropped.
    EXPECT_FALSE(Send(plain)->Success);
    plain.ResponseTo = 5;  // an answer to something the server never asked
    EXPECT_FALSE(Send(plain));
    sockets::PingPacket ping;
    EXPECT_FALSE(Send(ping));
    sockets::ClientReadyPacket ready;
    EXPECT_FALSE(Send(ready));
}

TEST_P(ShareServiceTest, TheGalleryShowsEscapedTitlesAndServesDesignFiles) {
    AuthID alice = NewPlayer();
    std::string id = Uploaded(alice, "<script>alert(1)</script> Falcon");
    Uploaded(alice, "Heron");
    WebGallery gallery(*store_, MasterInfoDocument{});
    std::string top = gallery.Respond("GET /top HTTP/1.1");
    EXPECT_EQ(top.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    // This searches the whole page, so the gallery's own markup may not hold a plain script tag
    // either.
    EXPECT_EQ(top.find("<script>"), std::string::npos);
    EXPECT_NE(top.find("&lt;script&gt;alert(1)&lt;/script&gt; Falcon"), std::string::npos);
    EXPECT_NE(top.find("Heron"), std::string::npos);
    std::string search = gallery.Respond("GET /new?q=her HTTP/1.1");
    EXPECT_NE(search.find("Heron"), std::string::npos);
    EXPECT_EQ(search.find("Falcon"), std::string::npos);
    std::string file = gallery.Respond("GET /design/" + id + ".json HTTP/1.1");
    // The body starts after the blank line that ends the headers, four characters on.
    std::string body = file.substr(file.find("\r\n\r\n") + 4);
    EXPECT_TRUE(design::BuildSave::Parse(body, nullptr));
    EXPECT_NE(file.find("attachment"), std::string::npos);
    for (std::string bad : {"GET /design/x.json HTTP/1.1", "GET /../etc/passwd HTTP/1.1",
                            "POST /top HTTP/1.1", "nonsense", "GET /preview/1.png HTTP/1.1"}) {
        EXPECT_EQ(gallery.Respond(bad).find("200 OK"), std::string::npos) << bad;
    }
    std::string info = gallery.Respond("GET /master-info HTTP/1.1");
    auto doc = json::Parse(info.substr(info.find("\r\n\r\n") + 4));
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["Version"]["Sharing"]["Client"], "0.5");
    EXPECT_EQ((*doc)["Version"]["Sharing"]["Protocol"], "1.0");
}

INSTANTIATE_TEST_SUITE_P(Databases, ShareServiceTest, ::testing::Values(Db::Sqlite, Db::Postgres),
                         [](const auto& info) {
                             // Ends up in the test names, as in OnlyTheOwnerDeletes/SQLite;
                             // GoogleTest allows only letters, digits and underscores there.
                             return info.param == Db::Sqlite ? "SQLite" : "PostgreSQL";
                         });

}  // namespace
}  // namespace apo::sharing
