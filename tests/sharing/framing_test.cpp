/*
 * Pins down the text format that carries packets: how they are written, joined by a separator,
 * split again and turned back into classes. Most tests go round the loop: a packet becomes text,
 * JoinPackets makes one line of several texts, and ReadPackets returns the packets in order with a
 * count of refused pieces. Two of the envelope tests skip the line and hand JSON straight to
 * FromSendable. The registry decides which class a name may become, so tests with sharing packets
 * need SharingRegistry.
 */
#include "sharing/sockets/framing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "platform/log/log_capture.h"
#include "sharing/packets/sharing_packets.h"

namespace apo::sockets {
namespace {

using sharing::SharingRegistry;

std::string Text(DefaultPacket& p) {
    return p.ToSendable();
}

TEST(Framing, TextHoldingTheSeparatorTravelsUnchanged) {
    MessagePacket m("before <JSON_SPLIT_INDICATOR> after <b>");
    std::string line = JoinPackets({Text(m)});
    // JoinPackets gets a single text here and has nothing to join, so a separator found in the
    // line could only come from the message itself. Writing a packet must therefore disguise it,
    // and reading must undo that exactly.
    EXPECT_EQ(line.find(kSeparator), std::string::npos);
    auto read = ReadPackets(line, PacketRegistry::WithFrameworkPackets());
    ASSERT_EQ(read.packets.size(), 1u);
    ASSERT_TRUE(read.packets[0]->Is<MessagePacket>());
    EXPECT_EQ(read.packets[0]->As<MessagePacket>()->inside,
              "before <JSON_SPLIT_INDICATOR> after <b>");
}

TEST(Framing, LinesSplitIntoPacketsInOrder) {
    auto registry = PacketRegistry::WithFrameworkPackets();
    PingPacket a, b, c;
    a.PacketID = 1, b.PacketID = 2, c.PacketID = 3;
    std::string three = JoinPackets({Text(a), Text(b), Text(c)});
    struct Case {
        std::string line;
        std::vector<int> ids;
    } cases[] = {
        {three, {1, 2, 3}},
        {three + std::string(kSeparator), {1, 2, 3}},  // a trailing separator adds nothing
        {std::string(kSeparator) + std::string(kSeparator) + Text(a), {1}},
        {"", {}},
        {std::string(kSeparator), {}},
    };
    for (const auto& c : cases) {
        auto read = ReadPackets(c.line, registry);
        std::vector<int> ids;
        for (auto& p : read.packets) ids.push_back(p->PacketID);
        EXPECT_EQ(ids, c.ids) << c.line;
        // Empty pieces, from a leading, doubled or trailing separator or an empty line, are
        // skipped without being counted as refused.
        EXPECT_EQ(read.refused, 0u);
    }
}

// Each bad piece stands before a good packet, so the test also shows that reading goes on after a
// refusal. A piece counts as a packet only when it is a JSON object: the array and the number are
// valid JSON and still refused.
TEST(Framing, PiecesThatAreNotPacketsAreRefusedAndTheRestIsKept) {
    log::Capture capture;
    auto registry = PacketRegistry::WithFrameworkPackets();
    PingPacket good;
    good.PacketID = 7;
    std::string deep = std::string(40, '[') + std::string(40, ']');
    // The braces and quotes are sound; only the bytes FF and FE are wrong, as neither occurs in
    // UTF-8.
    std::string invalidUtf8 = "{\"ContainedType\":\"\xff\xfe\"}";
    struct Case {
        const char* what;
        std::string piece;
    } cases[] = {{"not JSON", "{nope"},      {"an array", "[1,2]"},
                 {"a number", "42"},         {"nested too deep", deep},
                 {"bad UTF-8", invalidUtf8}, {"half an object", "{\"PacketID\":"}};
    for (const auto& c : cases) {
        std::string line = c.piece + std::string(kSeparator) + Text(good);
        auto read = ReadPackets(line, registry);
        EXPECT_EQ(read.refused, 1u) << c.what;
        ASSERT_EQ(read.packets.size(), 1u) << c.what;
        EXPECT_EQ(read.packets[0]->PacketID, 7) << c.what;
    }
    EXPECT_TRUE(capture.Contains("Could not parse: "));
}

TEST(Framing, LimitsHoldBeforeParsing) {
    log::Capture capture;
    auto registry = PacketRegistry::WithFrameworkPackets();
    ReadLimits limits;
    limits.maxLineBytes = 1000;
    limits.maxPackets = 4;
    PingPacket p;
    // The 2000 spaces alone exceed the 1000 bytes allowed. The line is dropped whole: the sound
    // packet at its front is not returned either.
    std::string long_line = Text(p) + std::string(kSeparator) + std::string(2000, ' ');
    EXPECT_TRUE(ReadPackets(long_line, registry, limits).packets.empty());
    // Five against a limit of four gives no packets at all, not the first four. Exactly four,
    // below, is still allowed, provided their texts also stay within the 1000 bytes.
    std::string five = JoinPackets({Text(p), Text(p), Text(p), Text(p), Text(p)});
    EXPECT_TRUE(ReadPackets(five, registry, limits).packets.empty());
    std::string four = JoinPackets({Text(p), Text(p), Text(p), Text(p)});
    EXPECT_EQ(ReadPackets(four, registry, limits).packets.size(), 4u);
}

// An unregistered name is no error: FromSendable still returns a packet, of neither class asked
// about, with the common members filled in. That holds for an empty name and for one that only
// resembles a packet's.
TEST(Envelope, OnlyRegisteredNamesPickAClass) {
    auto registry = SharingRegistry();
    struct Case {
        std::string containedType;
        bool isPing, isAuthed;
    } cases[] = {
        {std::string(PingPacket::kTypeName), true, false},
        {std::string(sharing::VotePacket::kTypeName), false, true},
        {"System.Diagnostics.Process", false, false},
        {"ServerControlSoftware.Externals.Shared.AuthedPacketX", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        // The values differ from the defaults (ResponseTo -1, Success true, Error empty), so a
        // member that was not read would show. The key "extra" belongs to no member and must not
        // get in the way.
        json::Json j = {{"ContainedType", c.containedType},
                        {"PacketID", 12},
                        {"ResponseTo", 4},
                        {"Success", false},
                        {"Error", "why"},
                        {"extra", 1}};
        auto p = FromSendable(j, registry);
        ASSERT_TRUE(p) << c.containedType;
        EXPECT_EQ(p->Is<PingPacket>(), c.isPing) << c.containedType;
        // Is also accepts a base class: a VotePacket answers yes for AuthedPacket.
        EXPECT_EQ(p->Is<sharing::AuthedPacket>(), c.isAuthed) << c.containedType;
        EXPECT_EQ(p->ContainedType, c.containedType);
        EXPECT_EQ(p->PacketID, 12);
        EXPECT_EQ(p->ResponseTo, 4);
        EXPECT_FALSE(p->Success);
        EXPECT_EQ(p->Error, "why");
    }
}

TEST(Envelope, DefaultsAndMistypedMembers) {
    auto registry = SharingRegistry();
    DefaultPacket fresh;
    EXPECT_EQ(fresh.ResponseTo, -1);
    EXPECT_TRUE(fresh.Success);
    EXPECT_EQ(fresh.Error, "");
    // Each member but the name has the wrong shape: text for a number, a number beyond 32 bits,
    // text and a number where objects belong. Such a member keeps its default, and the rest of the
    // packet is still accepted.
    json::Json j = {{"ContainedType", std::string(sharing::CategoryRequestPacket::kTypeName)},
                    {"PacketID", "seven"},
                    {"Page", 1e12},
                    {"Category", "TOP"},
                    {"Credentials", 5}};
    auto p = FromSendable(j, registry);
    const auto* c = p->As<sharing::CategoryRequestPacket>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->PacketID, 0);
    EXPECT_EQ(c->Page, 0);
    EXPECT_EQ(c->Category.categoryName, "");
    EXPECT_FALSE(c->Authed());
}

TEST(Envelope, EverySharingPacketSurvivesTheWire) {
    using namespace sharing;
    auto registry = SharingRegistry();
    AuthID creds{3, "k1", "k2"};
    // The values go by position. The third is itself JSON text, whose quotes have to survive being
    // written inside a packet's JSON.
    CLRocket rocket{"T", "D", "{\"saveName\":\"x\"}", "9", 5, 2, 11, true, false, true};
    std::vector<std::unique_ptr<DefaultPacket>> packets;
    // Takes the pointer over, adds the credentials and hands it back, so it can wrap make_unique
    // for any packet class that has Authenticate.
    auto authed = [&](auto p) {
        p->Authenticate(creds);
        return p;
    };
    packets.push_back(std::make_unique<GenerateAuthPacket>());
    packets.push_back(authed(std::make_unique<CredGenResponse>()));
    packets.push_back(authed(std::make_unique<CheckAuthPacket>()));
    packets.push_back(std::make_unique<ServerErrorPacket>("OP_UPLOAD_LIMIT", "no more"));
    {
        // Members get values other than their defaults here and below, because one lost on the way
        // would otherwise compare equal at the end.
        auto p = authed(std::make_unique<CategoryRequestPacket>());
        p->Page = 3, p->PageLenght = 6, p->Category.categoryName = "HOT";
        packets.push_back(std::move(p));
    }
    {
        auto p = std::make_unique<CategoryResponsePacket>();
        p->onPage = {"1", "2"};
        packets.push_back(std::move(p));
    }
    {
        auto p = authed(std::make_unique<DownloadRequestPacket>());
        p->targetRocket = "9";
        packets.push_back(std::move(p));
    }
    {
        auto p = std::make_unique<RocketResponsePacket>();
        p->response = rocket;
        packets.push_back(std::move(p));
    }
    {
        auto p = authed(std::make_unique<UploadRocketRequest>());
        p->toUpload = rocket;
        packets.push_back(std::move(p));
    }
    {
        auto p = std::make_unique<RocketUploadResponse>();
        p->rocketID = "9";
        packets.push_back(std::move(p));
    }
    {
        auto p = authed(std::make_unique<VotePacket>());
        p->voteOn = "9", p->vote = true;
        packets.push_back(std::move(p));
    }
    {
        auto p = std::make_unique<VoteResponse>();
        p->Action = "VOTE_PLACED";
        packets.push_back(std::move(p));
    }
    {
        auto p = authed(std::make_unique<DeletePacket>());
        p->Target = "9";
        packets.push_back(std::move(p));
    }
    packets.push_back(std::make_unique<ZVRBasePacket>());
    packets.push_back(std::make_unique<ClientReadyPacket>());
    std::vector<std::string> texts;
    for (auto& p : packets) texts.push_back(p->ToSendable());
    auto read = ReadPackets(JoinPackets(texts), registry);
    ASSERT_EQ(read.packets.size(), packets.size());
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(read.packets[i]->TypeName(), packets[i]->TypeName());
        EXPECT_EQ(read.packets[i]->ToJSON(), packets[i]->ToJSON()) << packets[i]->TypeName();
    }
}

// A bounded random run over the reader: partial packets, long and deep lines, unknown types,
// bytes that are not UTF-8. It must neither crash nor take long on any of them.
TEST(Framing, RandomLinesNeverCrashOrStall) {
    log::Capture quiet;
    auto registry = SharingRegistry();
    // The fixed seed, with plain remainders instead of library distributions, gives the same lines
    // on each run, so a failure can be repeated.
    std::mt19937 random(20261224);
    sharing::VotePacket vote;
    vote.voteOn = "3";
    // Sound pieces are mixed with broken ones: C3 and E2 82 begin UTF-8 sequences that are not
    // finished, 1e999 is beyond a double, and 1e40 is beyond the built-in integer types.
    std::vector<std::string> fragments = {vote.ToSendable(),
                                          std::string(kSeparator),
                                          "{",
                                          "}",
                                          "[",
                                          "]",
                                          "\"",
                                          "\\",
                                          ":",
                                          ",",
                                          "{\"ContainedType\":\"nope\"}",
                                          "\xff",
                                          "\xc3",
                                          "\xe2\x82",
                                          "null",
                                          "1e999",
                                          "-",
                                          "{\"Credentials\":{\"ID\":1e40,\"KEY1\":[]}}",
                                          std::string(1000, '['),
                                          "\0"};
    auto start = std::chrono::steady_clock::now();
    size_t packets = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string line;
        int parts = 1 + static_cast<int>(random() % 40);
        for (int k = 0; k < parts; ++k) {
            if (random() % 5 == 0) {
                line.push_back(static_cast<char>(random() % 256));
            } else {
                line += fragments[random() % fragments.size()];
            }
        }
        // True for i = 0, 500, 1000 and so on up to 2500, so for six of the 3000 lines.
        if (i % 500 == 0) line += std::string(2 << 20, 'x');  // 2 MiB lines now and then
        packets += ReadPackets(line, registry).packets.size();
    }
    // At least one packet must come through; otherwise the run would only have tried the refusing
    // paths.
    EXPECT_GT(packets, 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
}  // namespace apo::sockets
