// The framing between the plug-in and the web view helper: the incremental
// reader, the prefix encoder and the flat header parser, fed both good and
// hostile bytes.
#include "webview_test_support.h"

#include <random>
#include <vector>

namespace frame_test {

namespace {

using webviewtest::frameBytes;

// Owned copies of one frame. std::string carries its length, so a body holding NUL bytes compares
// in full, and the copies outlive the reader they came from.
struct ReadFrame {
    std::string header;
    std::string body;
};

// Feeds the bytes in chunks of the given size; collects the frames.
OvFrameStatus readAll(const std::string& bytes, std::size_t chunk, std::vector<ReadFrame>& frames)
{
    OvFrameReader reader;
    ov_frame_reader_init(&reader);
    // Input of no bytes never enters the loop and returns this value. Otherwise the result is the
    // status of the last feed, so a stream that ends exactly on a frame boundary returns
    // OV_FRAME_COMPLETE.
    OvFrameStatus last = OV_FRAME_NEED_MORE;
    for (std::size_t start = 0; start < bytes.size() && last != OV_FRAME_BROKEN; start += chunk) {
        const std::size_t end = std::min(bytes.size(), start + chunk);
        std::size_t offset = start;
        // One feed may stop at the end of a frame with bytes of the chunk left over, so the rest
        // is fed again from the new offset. With the whole stream as one chunk, this inner loop is
        // what reaches the second and later frames.
        while (offset < end) {
            std::size_t used = 0;
            last = ov_frame_reader_feed(&reader, reinterpret_cast<const uint8_t*>(bytes.data()) + offset,
                                        end - offset, &used);
            EXPECT_LE(used, end - offset);
            offset += used;
            // The frame is copied here, before the next feed can move the reader on to another
            // one.
            if (last == OV_FRAME_COMPLETE) {
                frames.push_back({ std::string(reader.header, reader.header_len),
                                   std::string(reinterpret_cast<const char*>(reader.body), reader.body_len) });
                // Both parts are NUL-terminated for readers that treat them as text.
                EXPECT_EQ(reader.header[reader.header_len], '\0');
                EXPECT_EQ(reader.body[reader.body_len], '\0');
            } else if (last == OV_FRAME_BROKEN) {
                break;
            } else {
                EXPECT_EQ(offset, end) << "NEED_MORE must consume everything fed";
            }
        }
    }
    ov_frame_reader_free(&reader);
    return last;
}

TEST(WebViewFrame, RoundTripsWhateverTheChunking)
{
    // Holds each byte value from 0 to 255 once, so a reader that stopped at a NUL or changed high
    // bytes would fail the body comparison.
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary.push_back(static_cast<char>(i));
    const std::string big(1 << 20, 'x');
    const std::vector<ReadFrame> sent = {
        { R"({"type":"stop"})", "" },
        { R"({"type":"eval","id":7})", "window.orvaneFromHost && window.orvaneFromHost.ready({});" },
        { R"({"type":"resource","id":1,"status":200})", binary },  // NULs and high bytes in a body
        { R"({"type":"resource","id":2,"status":200})", big },
        { std::string(OV_FRAME_MAX_HEADER_BYTES, ' '), "" },  // the largest header
    };
    std::string stream;
    for (const auto& frame : sent)
        stream += frameBytes(frame.header, frame.body);

    // Size 1 splits the stream at every byte. Size 7 is shorter than the 8-byte prefix, so no
    // prefix arrives whole. Size 4096 puts several small frames in one chunk but cuts the 1 MiB
    // body into many. The last size delivers everything at once.
    for (std::size_t chunk : { std::size_t{ 1 }, std::size_t{ 7 }, std::size_t{ 4096 }, stream.size() }) {
        std::vector<ReadFrame> got;
        EXPECT_EQ(readAll(stream, chunk, got), OV_FRAME_COMPLETE) << "chunk " << chunk;
        // Must stop the test on a mismatch, because the loop below indexes got by the positions in
        // sent.
        ASSERT_EQ(got.size(), sent.size()) << "chunk " << chunk;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(got[i].header, sent[i].header) << "frame " << i << ", chunk " << chunk;
            EXPECT_EQ(got[i].body, sent[i].body) << "frame " << i << ", chunk " << chunk;
        }
    }
}

TEST(WebViewFrame, PrefixEncoderRefusesLengthsOutOfRange)
{
    uint8_t prefix[OV_FRAME_PREFIX_BYTES];
    // A header is required, so length 0 is refused, while a body of length 0 is allowed. The next
    // two calls go one past each upper limit.
    EXPECT_EQ(ov_frame_encode_prefix(prefix, 0, 0), -1);
    EXPECT_EQ(ov_frame_encode_prefix(prefix, OV_FRAME_MAX_HEADER_BYTES + 1, 0), -1);
    EXPECT_EQ(ov_frame_encode_prefix(prefix, 1, std::size_t{ OV_FRAME_MAX_BODY_BYTES } + 1), -1);
    // Every byte of the two lengths is different, so a swapped order or swapped fields would show.
    // 0x0102 is written low byte first as 02 01 00 00, and the body length follows from byte 4.
    ASSERT_EQ(ov_frame_encode_prefix(prefix, 0x0102, 0x03040506), 0);
    const uint8_t expected[] = { 0x02, 0x01, 0x00, 0x00, 0x06, 0x05, 0x04, 0x03 };  // little-endian
    EXPECT_TRUE(std::equal(prefix, prefix + 8, expected));
}

TEST(WebViewFrame, HostilePrefixesBreakTheStreamWithoutAllocating)
{
    // Lengths that a prefix may claim but must not be accepted. They are written by hand below
    // because the encoder refuses such values itself.
    struct Case {
        const char* what;
        uint32_t headerLength;
        uint32_t bodyLength;
    };
    const Case cases[] = {
        { "empty header", 0, 0 },
        { "header one byte too long", OV_FRAME_MAX_HEADER_BYTES + 1, 0 },
        { "body one byte too long", 10, OV_FRAME_MAX_BODY_BYTES + 1 },
        { "body of 4 GiB", 10, 0xffffffffu },
        { "header of 4 GiB", 0xffffffffu, 0 },
    };
    for (const auto& c : cases) {
        uint8_t prefix[8];
        for (int i = 0; i < 4; ++i) {
            // Byte i takes bits 8i to 8i+7, which is little-endian order: a body length of 10
            // becomes 0a 00 00 00.
            prefix[i] = static_cast<uint8_t>(c.headerLength >> (8 * i));
            prefix[4 + i] = static_cast<uint8_t>(c.bodyLength >> (8 * i));
        }
        OvFrameReader reader;
        ov_frame_reader_init(&reader);
        std::size_t used = 0;
        EXPECT_EQ(ov_frame_reader_feed(&reader, prefix, sizeof prefix, &used), OV_FRAME_BROKEN) << c.what;
        // The lengths are judged from the prefix alone, before storage is reserved, so a claim of
        // 4 GiB costs no memory.
        EXPECT_EQ(reader.buffer, nullptr) << c.what;
        // Broken for good: a valid frame afterwards is not read.
        const std::string good = frameBytes(R"({"type":"stop"})");
        EXPECT_EQ(ov_frame_reader_feed(&reader, reinterpret_cast<const uint8_t*>(good.data()), good.size(), &used),
                  OV_FRAME_BROKEN)
            << c.what;
        // A broken reader consumes nothing, so the caller cannot use progress in the byte count as
        // a sign of recovery.
        EXPECT_EQ(used, 0u) << c.what;
        ov_frame_reader_free(&reader);
    }
}

TEST(WebViewFrame, TruncatedFrameYieldsNothing)
{
    const std::string whole = frameBytes(R"({"type":"event"})", R"({"eventId":"orvane","payload":{}})");
    // The cuts fall inside the prefix, right after it, four bytes into the header, and one byte
    // before the end of the body. Each leaves the reader waiting, which is not an error.
    for (std::size_t cut : { std::size_t{ 3 }, std::size_t{ 8 }, std::size_t{ 12 }, whole.size() - 1 }) {
        std::vector<ReadFrame> got;
        EXPECT_EQ(readAll(whole.substr(0, cut), 5, got), OV_FRAME_NEED_MORE) << "cut at " << cut;
        EXPECT_TRUE(got.empty()) << "cut at " << cut;
    }
}

TEST(WebViewFrame, RandomBytesNeverBreakTheReaderOrTheParser)
{
    // The fixed seed gives the same byte sequences on each run, so a failing round can be
    // repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(random() % 200, '\0');
        for (auto& b : bytes)
            b = static_cast<char>(random());
        // Half the rounds get a plausible prefix, so headers reach the parser.
        if (round % 2 == 0 && bytes.size() > 8) {
            // The claimed header takes up everything after the prefix and the body is empty, so
            // the frame completes on the last byte: 50 bytes give a header of 42. The size check
            // above keeps this at 1 or more, since the encoder refuses 0.
            const uint32_t headerLength = static_cast<uint32_t>(bytes.size() - 8);
            std::string prefix(8, '\0');
            ov_frame_encode_prefix(reinterpret_cast<uint8_t*>(prefix.data()), headerLength, 0);
            bytes.replace(0, 8, prefix);
        }
        std::vector<ReadFrame> got;
        // The status is ignored because random input may rightly end as broken or incomplete.
        // Chunks are 1 to 16 bytes long.
        readAll(bytes, 1 + random() % 16, got);
        for (const auto& frame : got) {
            OvHeader header;
            // Random text may be refused. What must hold is that an accepted header has a type, as
            // the parser treats an empty one as malformed.
            if (ov_header_parse(frame.header.data(), frame.header.size(), &header) == 0) {
                EXPECT_NE(header.type[0], '\0');
            }
        }
    }
}

TEST(WebViewFrame, HeaderParserReadsTheProtocolKeys)
{
    // Used for both parses below, so the second also shows that fields from the first do not
    // linger.
    OvHeader h;
    // Besides the known keys, this has outer spaces, an escaped slash, and unknown keys holding
    // null, a number, a boolean and a string. Unknown keys with such plain values are skipped.
    const std::string full = R"( {"type":"resource","view":3,"native":true,"id":4294967295,"status":404,"mime":"text\/html; charset=utf-8",)"
                             R"("window":18446744073709551615,"ok":false,"error":"exception","note":null,"n":-1.5e3,)"
                             R"("flag":true,"longerKeyThanFifteen":"x"} )";
    ASSERT_EQ(ov_header_parse(full.data(), full.size(), &h), 0);
    EXPECT_STREQ(h.type, "resource");
    EXPECT_TRUE(h.has_view);
    EXPECT_EQ(h.view, 3u);
    EXPECT_TRUE(h.has_native);
    EXPECT_EQ(h.native, 1);
    EXPECT_TRUE(h.has_id);
    // The largest 32-bit value, 2^32 - 1. The window below is 2^64 - 1, which would not survive a
    // detour through a double.
    EXPECT_EQ(h.id, 4294967295u);
    EXPECT_TRUE(h.has_status);
    EXPECT_EQ(h.status, 404);
    EXPECT_TRUE(h.has_mime);
    EXPECT_STREQ(h.mime, "text/html; charset=utf-8");
    EXPECT_TRUE(h.has_window);
    EXPECT_EQ(h.window, 18446744073709551615ull);
    EXPECT_TRUE(h.has_ok);
    EXPECT_EQ(h.ok, 0);
    EXPECT_STREQ(h.error, "exception");

    const std::string escapes = R"({"type":"a\u00e9\ud83d\ude00\"\\\/\n","ok":true,"id":1,"id":2})";
    ASSERT_EQ(ov_header_parse(escapes.data(), escapes.size(), &h), 0);
    // The surrogate pair d83d de00 joins to 0x10000 + (0x3d << 10) + 0x200 = U+1F600, four bytes
    // in UTF-8, while U+00E9 takes two.
    EXPECT_STREQ(h.type, "a\xc3\xa9\xf0\x9f\x98\x80\"\\/\n");
    EXPECT_EQ(h.ok, 1);
    EXPECT_EQ(h.id, 2u) << "a repeated key: the last one counts";
    // The first header set status 404 and a mime, so the parser has to clear the presence flags on
    // each call.
    EXPECT_FALSE(h.has_status);
    EXPECT_FALSE(h.has_mime);
}

TEST(WebViewFrame, HeaderParserRefusesMalformedHeaders)
{
    // The type and the first mime are one character over their limits. The third string sits
    // exactly on the mime limit and must be accepted, so it stays out of the list.
    const std::string longType = R"({"type":")" + std::string(OV_HEADER_MAX_TYPE + 1, 't') + R"("})";
    const std::string longMime = R"({"type":"x","mime":")" + std::string(OV_HEADER_MAX_MIME + 1, 'm') + R"("})";
    const std::string exactMime = R"({"type":"x","mime":")" + std::string(OV_HEADER_MAX_MIME, 'm') + R"("})";
    // Each entry breaks one rule: a missing or empty type, a wrong value type, a number out of
    // range, bad JSON or bad UTF-8. Id 4294967296 is one past 32 bits, and status 99 and 600 lie
    // just outside 100 to 599. Objects and arrays are refused even under unknown keys.
    const std::string cases[] = {
        "",
        "   ",
        "{}",
        "[]",
        R"({"type":""})",
        R"({"type":1})",
        R"({"type":"x","id":-1})",
        R"({"type":"x","id":4294967296})",
        R"({"type":"x","id":1.5})",
        R"({"type":"x","id":1e3})",
        R"({"type":"x","id":"1"})",
        R"({"type":"x","id":01})",
        R"({"type":"x","status":99})",
        R"({"type":"x","status":600})",
        R"({"type":"x","ok":"yes"})",
        R"({"type":"x","ok":null})",
        R"({"type":"x","native":1})",
        R"({"type":"x","view":-1})",
        R"({"type":"x","view":"1"})",
        R"({"type":"x","window":-3})",
        R"({"type":"x","other":{}})",
        R"({"type":"x","other":[]})",
        R"({"type":"x","other":tru})",
        R"({"type":"x","other":-})",
        R"({"type":"x","other":1.})",
        R"({"type":"x","other":1e})",
        R"({"type":"x"} trailing)",
        R"({"type":"x",})",
        R"({"type":"x" "id":1})",
        R"({"type":"x")",
        R"({"type":"x)",
        R"({"type":"\q"})",
        R"({"type":"\u00"})",
        R"({"type":"\u0000"})",
        R"({"type":"\ud83d"})",
        R"({"type":"\ude00"})",
        R"({"type":"\ud83dx"})",
        std::string(R"({"type":"a)") + '\x01' + R"("})",
        std::string(R"({"type":"a)") + '\0' + R"("})",
        std::string(R"({"type":"a)") + "\xc3" + R"("})",
        std::string(R"({"type":"a)") + "\xc0\x80" + R"("})",
        std::string(R"({"type":"a)") + "\xed\xa0\x80" + R"("})",
        longType,
        longMime,
    };
    for (const auto& text : cases) {
        OvHeader h;
        EXPECT_EQ(ov_header_parse(text.data(), text.size(), &h), -1) << text;
    }
    OvHeader h;
    EXPECT_EQ(ov_header_parse(exactMime.data(), exactMime.size(), &h), 0) << "a mime of the largest size fits";
}

TEST(WebViewFrame, Utf8CheckMatchesTheStandard)
{
    struct Case {
        std::string text;
        int valid;
    };
    // Stricter than UTF-8 itself in one point: an embedded NUL is refused, because the text is
    // also handled as C strings. The fourth and tenth bytes sequences, f4 8f bf bf and f4 90 80
    // 80, are neighbours on either side of the last code point.
    const Case cases[] = {
        { "plain", 1 },
        { "\xc3\xa9", 1 },           // é
        { "\xe2\x82\xac", 1 },       // €
        { "\xf0\x9f\x98\x80", 1 },   // U+1F600
        { "\xf4\x8f\xbf\xbf", 1 },   // U+10FFFF, the last code point
        { std::string("a\0b", 3), 0 },
        { "\xc0\x80", 0 },           // overlong NUL
        { "\xe0\x80\x80", 0 },       // overlong
        { "\xed\xa0\x80", 0 },       // a surrogate
        { "\xf4\x90\x80\x80", 0 },   // beyond U+10FFFF
        { "\xe2\x82", 0 },           // cut short
        { "\x80", 0 },               // a lone continuation byte
        { "\xff", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ov_utf8_text_valid(c.text.data(), c.text.size()), c.valid) << testing::PrintToString(c.text);
}

}  // namespace

}  // namespace frame_test
