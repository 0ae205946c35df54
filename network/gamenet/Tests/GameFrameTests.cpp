#include <gtest/gtest.h>
#include <event2/buffer.h>
#include <string>
#include <vector>
#include "network/gamenet/GameFrame.h"
#include "network/gamenet/GameTcpClient.h"

namespace
{
std::string FrameTestHex(const void* data, size_t size)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
    {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

std::vector<uint8_t> FrameTestBytes(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A client without a loop: the reader is fed through an evbuffer and its events dispatched at once.
class FrameReaderHarness
{
public:
    FrameReaderHarness()
    {
        m_Input = evbuffer_new();
        m_Client.SetCallbacks(nullptr, nullptr,
                              [this](uint32_t netId, uint32_t msgId, bool compressed, const char* data, uint32_t len) {
                                  EXPECT_EQ(7u, netId);
                                  EXPECT_EQ(len == 0, data == nullptr);
                                  m_Frames.push_back(std::to_string(msgId) + (compressed ? " z " : " ") +
                                                     FrameTestHex(data, len));
                              });
    }
    ~FrameReaderHarness() { evbuffer_free(m_Input); }

    // Appends the bytes and runs the reader once; returns the frames it delivered.
    std::vector<std::string> Feed(const std::string& hex, bool* ok = nullptr)
    {
        std::vector<uint8_t> bytes = FrameTestBytes(hex);
        evbuffer_add(m_Input, bytes.data(), bytes.size());
        bool read = m_Client.ReadFrames(m_Input, 7);
        if (ok != nullptr)
            *ok = read;
        m_Frames.clear();
        m_Client.DispatchEvents();
        return m_Frames;
    }
    size_t Left() const { return evbuffer_get_length(m_Input); }

private:
    GameNet::GameTcpClient m_Client;
    evbuffer* m_Input;
    std::vector<std::string> m_Frames;
};
}

TEST(GameFrame, ReaderCutsCompleteFramesAndKeepsTheRest)
{
    struct Case
    {
        const char* name;
        std::string hex;
        std::vector<std::string> frames;
        size_t left;
    };
    const Case cases[] = {
        {"one plain frame", "000A000003E900ABCDEF", {"1001 ABCDEF"}, 0},
        {"empty payload", "00070000000500", {"5 "}, 0},
        {"compressed flag", "0008000000020178", {"2 z 78"}, 0},
        {"flag 2 is plain", "0008000000020278", {"2 78"}, 0},
        {"six bytes", "000A000003E9", {}, 6},
        {"header announcing 100 with 50 buffered", "0064000000010022" + std::string(84, 'A'), {}, 50},
        {"two frames and part of a third",
         "000A000003E900ABCDEF" "00070000000500" "000C0000000600112233",
         {"1001 ABCDEF", "5 "}, 10},
    };
    for (const Case& c : cases)
    {
        FrameReaderHarness reader;
        bool ok = false;
        EXPECT_EQ(c.frames, reader.Feed(c.hex, &ok)) << c.name;
        EXPECT_TRUE(ok) << c.name;
        EXPECT_EQ(c.left, reader.Left()) << c.name;
    }
}

TEST(GameFrame, ReaderJoinsAFrameSplitAcrossReads)
{
    FrameReaderHarness reader;
    EXPECT_EQ(std::vector<std::string>{}, reader.Feed("000C00000006001122"));
    EXPECT_EQ(std::vector<std::string>{}, reader.Feed("33"));
    EXPECT_EQ(std::vector<std::string>{"6 1122334455"}, reader.Feed("4455" "0007000000"));
    EXPECT_EQ(std::vector<std::string>{"9 "}, reader.Feed("0900"));
    EXPECT_EQ(0u, reader.Left());

    // The largest frame the 16-bit length allows.
    std::string big = "FFFF0000000100" + std::string(2 * (0xFFFF - 7), 'E');
    std::vector<std::string> frames = reader.Feed(big);
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ("1 " + std::string(2 * (0xFFFF - 7), 'E'), frames[0]);
}

TEST(GameFrame, ReaderRefusesALengthBelowTheHeader)
{
    for (const char* bad : {"00000000000100", "00060000000100", "0003000000010000000000"})
    {
        FrameReaderHarness reader;
        bool ok = true;
        // The frame before the bad header is still delivered; the bad header stays unread.
        EXPECT_EQ(std::vector<std::string>{"5 "}, reader.Feed(std::string("00070000000500") + bad, &ok)) << bad;
        EXPECT_FALSE(ok) << bad;
        EXPECT_EQ(strlen(bad) / 2, reader.Left()) << bad;
    }
}

TEST(GameFrame, WriterBuildsTheUpstreamHeader)
{
    uint8_t frame[GameNet::kSendBufferSize];
    const uint8_t payload[] = {0xAB, 0xCD, 0xEF};
    ASSERT_EQ(9u, GameNet::BuildUpstreamFrame(frame, sizeof(frame), 1001, payload, 3));
    EXPECT_EQ("0009000003E9ABCDEF", FrameTestHex(frame, 9));
    ASSERT_EQ(6u, GameNet::BuildUpstreamFrame(frame, sizeof(frame), 5, nullptr, 0));
    EXPECT_EQ("000600000005", FrameTestHex(frame, 6));

    std::vector<uint8_t> big(GameNet::kMaxSendPayload + 1, 0x5A);
    EXPECT_EQ(GameNet::kSendBufferSize,
              GameNet::BuildUpstreamFrame(frame, sizeof(frame), 2, big.data(), GameNet::kMaxSendPayload));
    EXPECT_EQ("780000000002", FrameTestHex(frame, 6));
    frame[0] = 0x11;
    EXPECT_EQ(0u, GameNet::BuildUpstreamFrame(frame, sizeof(frame), 2, big.data(), GameNet::kMaxSendPayload + 1));
    EXPECT_EQ(0x11, frame[0]) << "a refused frame writes nothing";

    // A connect by name that no loop has taken yet leaves its net id opening: sends to it queue.
    GameNet::GameTcpClient client;
    uint32_t netId = 0;
    ASSERT_EQ(1, client.ConnectByName("localhost", 1, &netId));
    EXPECT_EQ(0, client.SendBinaryImpl(netId, 2, big.data(), GameNet::kMaxSendPayload + 1));
    EXPECT_EQ(1, client.SendBinaryImpl(netId, 2, big.data(), GameNet::kMaxSendPayload));
}
