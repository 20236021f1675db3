#include "base/redaction.h"

#include <gtest/gtest.h>

#include <string>

namespace NimboEngine {
namespace {

struct Case {
  const char* given;
  const char* shown;
};

class Redaction : public testing::TestWithParam<Case> {};

TEST_P(Redaction, HidesAndKeeps) {
  const std::string shown = redact(GetParam().given);
  EXPECT_EQ(shown, GetParam().shown);
  EXPECT_EQ(redact(shown), shown) << "redaction is idempotent";
}

INSTANTIATE_TEST_SUITE_P(
    Plain, Redaction,
    testing::Values(Case{"", ""},
                    Case{"no address: at all, 50 % of it", "no address: at all, 50 % of it"},
                    Case{"encoding 640x360 // 2000 kbit/s", "encoding 640x360 // 2000 kbit/s"},
                    Case{"file:///home/me/clip.mp4?x=y", "file:///home/me/clip.mp4?x=y"},
                    Case{"größe “ü”", "größe “ü”"}));

INSTANTIATE_TEST_SUITE_P(
    Rtmp, Redaction,
    testing::Values(Case{"to rtmp://u:p@h:1935/app/key?t=1&x done",
                         "to rtmp://…@h:1935/app/…?t=…&… done"},
                    Case{"rtmp://h/app/instance/key", "rtmp://h/app/instance/…"},
                    Case{"rtmp://h/key/", "rtmp://h/…/"},
                    Case{"rtmps://[::1]:443/app/key", "rtmps://[::1]:443/app/…"},
                    Case{"rtmp://h/app?token=x/key", "rtmp://h/…?token=…"},
                    Case{"(rtmp://h/app/key), again", "(rtmp://h/app/…), again"},
                    Case{"rtmp://u:p@ss@h/app/key", "rtmp://…@h/app/…"},
                    Case{"rtmp://u:p/w@h/app/key", "rtmp://…@h/app/…"},
                    Case{"rtmp://u:p?w@h/app/key", "rtmp://…"},
                    Case{"rtmp://h/app/key#more", "rtmp://h/app/…#…"}));

INSTANTIATE_TEST_SUITE_P(
    OtherSchemes, Redaction,
    testing::Values(Case{"Not Found (404), URL: https://u:p@cdn/hls/seg1.ts?hdnts=exp=1~hmac=2, "
                         "Redirect to: (NULL)",
                         "Not Found (404), URL: https://…@cdn/hls/…?hdnts=…, Redirect to: (NULL)"},
                    Case{"http://cdn/hdnts=exp~hmac/d41d8cd98f00b204e9800998ecf8427e/a.ts",
                         "http://cdn/…/…/…"},
                    Case{"srt://h:9000?streamid=#!::r=key,m=publish&passphrase=secret pbkeylen",
                         "srt://h:9000?streamid=…#… pbkeylen"},
                    Case{"srt://h:9000?mode=caller&streamid=publish:live/key",
                         "srt://h:9000?mode=…&streamid=…"},
                    Case{"rtsp://admin:1234@camera/stream1", "rtsp://…@camera/…"},
                    Case{"HTTP://U:P@H/A/B", "HTTP://…@H/A/…"}));

INSTANTIATE_TEST_SUITE_P(
    Wrapped, Redaction,
    testing::Values(
        Case{"?url=rtmp%3A%2F%2Fu%3Ap%40h%2Fapp%2Fkey%3Ft%3D1 x",
             "?url=rtmp%3A%2F%2F…@h%2Fapp%2F…%3Ft%3D… x"},
        Case{"rtmp%253A%252F%252Fh%252Fapp%252Fkey", "rtmp%253A%252F%252Fh%252Fapp%252F…"},
        Case{R"({"url":"rtmp:\/\/u:p@h\/app\/key","n":1})",
             R"({"url":"rtmp:\/\/…@h\/app\/…","n":1})"},
        Case{R"(failed: "rtmp://h/app/my key" again)", R"(failed: "rtmp://h/app/…" again)"},
        Case{"“rtmp://h/app/my key” is wrong", "“rtmp://h/app/…” is wrong"},
        Case{"http://proxy/x/rtmp://u:p@h/app/key", "http://…@h/app/…"},
        Case{"http://a/b?next=http://u:p@h/k&z=1", "http://a/…?next=…&z=…"}));

INSTANTIATE_TEST_SUITE_P(CutOff, Redaction,
                         testing::Values(Case{"rtmp://user:pass", "rtmp://…"},
                                         Case{"rtmp://user:123", "rtmp://user:…"},
                                         Case{"rtmp://u:p@h/app/ke", "rtmp://…@h/app/…"},
                                         Case{"rtmp://h/app/ke...", "rtmp://h/app/…"},
                                         Case{"https://h/a?tok", "https://h/…?…"},
                                         Case{"rtmp:/", "rtmp:/"}, Case{"rtmp://", "rtmp://"},
                                         Case{"rtmp%3A%2F%2Fh%2Fke%2", "rtmp%3A%2F%2Fh%2F…"}));

INSTANTIATE_TEST_SUITE_P(
    OutsideOfUrls, Redaction,
    testing::Values(Case{"passphrase=abc, streamid=#!::r=k,m=p ok", "passphrase=… streamid=… ok"},
                    Case{R"({"passphrase": "a b", "mode": 1})",
                         R"({"passphrase": "…", "mode": 1})"},
                    Case{"access_token=abc&x=1", "access_token=…&x=1"},
                    Case{"Authorization: Basic dTpw\nAccept: *", "Authorization: …\nAccept: *"},
                    Case{"Cookie: a=b; c=d", "Cookie: …"},
                    Case{"unexpected token: x", "unexpected token: x"},
                    Case{"password = 'a b' done", "password = '…' done"}));

TEST(RedactionOfASecret, HidesItWhereverItStands) {
  EXPECT_EQ(redact("stream live/a-key is busy: a-key", "a-key!"),
            "stream live/a-key is busy: a-key");
  EXPECT_EQ(redact("live/a-long-key is busy: a-long-key", "a-long-key"), "live/… is busy: …");
  EXPECT_EQ(redact("the key is bad", "key"), "the key is bad");
  EXPECT_EQ(redact("rtmp://u:p@h/app/x", ""), "rtmp://…@h/app/…");
}

TEST(RedactionOfAPath, KeepsWhatIsNoToken) {
  EXPECT_EQ(redactPath("app/instance"), "app/instance");
  EXPECT_EQ(redactPath("hls/d41d8cd98f00b204e9800998ecf8427e"), "hls/…");
  EXPECT_EQ(redactPath("u:p@h/app"), "…@h/app");
  EXPECT_EQ(redactPath(""), "");
}

TEST(RedactionOfLongTexts, IsBoundedInLengthAndTime) {
  const std::string text(1'000'000, 'x');
  EXPECT_EQ(redact(text), text.substr(0, kLongestText));
  for (const char* part :
       {"a://", "\"a://", "“a://b ", "?a", "a://?a&", "%25", "token=", "@/", "://:"}) {
    std::string many;
    while (many.size() < kLongestText) many += part;
    EXPECT_LE(redact(many).size(), kLongestText) << part;
  }
}

}  // namespace
}  // namespace NimboEngine
