#include "fetch/http_url.h"

#include <gtest/gtest.h>

namespace NimboEngine {
namespace {

HttpUrl parse(const std::string& text) {
  const auto url = parseHttpUrl(text);
  EXPECT_TRUE(url) << text << ": " << url.error().text;
  return url.value_or(HttpUrl{});
}

std::string errorOf(const std::string& text) {
  const auto url = parseHttpUrl(text);
  EXPECT_FALSE(url) << text;
  return url ? "" : url.error().text;
}

std::string resolved(const std::string& base, const std::string& reference) {
  const auto url = resolveHttpUrl(base, reference);
  return url ? url->text() : "refused: " + url.error().text;
}

TEST(HttpUrl, IsParsed) {
  const HttpUrl url = parse("https://host:8443/a/b.m3u8?x=1&y=/2#part");
  EXPECT_TRUE(url.isEncrypted());
  EXPECT_EQ(url.host, "host");
  EXPECT_EQ(url.port, 8443);
  EXPECT_EQ(url.target, "/a/b.m3u8?x=1&y=/2");
  EXPECT_EQ(url.authority(), "host:8443");
  EXPECT_EQ(url.authorization(), "");
  EXPECT_EQ(url.text(), "https://host:8443/a/b.m3u8?x=1&y=/2");
}

TEST(HttpUrl, HasTheUsualPortAndPath) {
  EXPECT_EQ(parse("http://host").port, 80);
  EXPECT_EQ(parse("https://host").port, 443);
  EXPECT_EQ(parse("http://host?q").target, "/?q");
  EXPECT_EQ(parse("http://host:80/").authority(), "host");
  EXPECT_EQ(parse("https://host:80/").authority(), "host:80");
}

TEST(HttpUrl, Ipv6HostsStandInBrackets) {
  const HttpUrl url = parse("http://[::1]:81/s");
  EXPECT_EQ(url.host, "::1");
  EXPECT_EQ(url.authority(), "[::1]:81");
}

TEST(HttpUrl, NamesBecomeAscii) {
  EXPECT_EQ(parse("http://bücher.example/").host, "xn--bcher-kva.example");
}

TEST(HttpUrl, TheTargetIsEscapedOnce) {
  EXPECT_EQ(parse("http://h/a b/ü%20\"<>?c d").target, "/a%20b/%C3%BC%20%22%3C%3E?c%20d");
}

TEST(HttpUrl, UserAndPasswordBecomeAHeader) {
  const HttpUrl url = parse("http://us%40er:pa%3Ass@host/s");
  EXPECT_EQ(url.host, "host");
  EXPECT_EQ(url.authorization(), "Basic dXNAZXI6cGE6c3M=");  // us@er:pa:ss
  EXPECT_EQ(url.text(), "http://us%40er:pa%3Ass@host/s");
  EXPECT_EQ(parse("http://user@host/").authorization(), "Basic dXNlcjo=");  // user:
}

TEST(HttpUrl, RefusesTheRest) {
  EXPECT_EQ(errorOf("ftp://host/"), "an address has the scheme ftp, not http or https");
  EXPECT_EQ(errorOf("http:///path"), "an address has no host");
  EXPECT_EQ(errorOf("http://ho st/"), "an address has no host");
  EXPECT_EQ(errorOf("http://host\r\nX: y/"), "an address has control characters");
  EXPECT_EQ(errorOf("http://host:99999/?token=1"), "an address cannot be read");
  EXPECT_EQ(errorOf("stream"), "an address cannot be read");
}

TEST(HttpUrl, ResolvesReferences) {
  const std::string base = "http://user:word@host:81/a/b/list.m3u8?token=1";
  EXPECT_EQ(resolved(base, "c.ts"), "http://user:word@host:81/a/b/c.ts");
  EXPECT_EQ(resolved(base, "../c.ts?d=e"), "http://user:word@host:81/a/c.ts?d=e");
  EXPECT_EQ(resolved(base, "/c.ts"), "http://user:word@host:81/c.ts");
  EXPECT_EQ(resolved(base, "//other/c.ts"), "http://other/c.ts");
  EXPECT_EQ(resolved(base, "https://other/c.ts"), "https://other/c.ts");
  EXPECT_EQ(resolved(base, "HTTP://other/c.ts"), "http://other/c.ts");
  EXPECT_EQ(resolved(base, "file:///etc/passwd"),
            "refused: an address has the scheme file, not http or https");
  EXPECT_EQ(resolved(base, "fd://0"), "refused: an address has the scheme fd, not http or https");
}

}  // namespace
}  // namespace NimboEngine
