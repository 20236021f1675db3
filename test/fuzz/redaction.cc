// redact: no secret of a URL survives, whatever stands around it and wherever it is cut off.

#include "base/redaction.h"

#include <array>

#include "fuzz.h"

using NimboEngine::redact;
using NimboEngine::redactPath;
using NimboEngine::test::require;

namespace {

constexpr std::string_view kSecret = "Hidden0";
constexpr std::array<std::string_view, 5> kUrls = {
    "rtmp://Hidden0:Hidden0@host:1935/app/Hidden0?token=Hidden0&Hidden0#Hidden0",
    "https://host/live/Hidden0?a=Hidden0&b=Hidden0/Hidden0@Hidden0",
    "srt://host:9000?mode=caller&streamid=Hidden0&passphrase=Hidden0",
    "rtmps%3A%2F%2FHidden0%3AHidden0%40host%2Fapp%2FHidden0%3Fa%3DHidden0",
    "http:\\/\\/Hidden0:Hidden0@host\\/live\\/Hidden0?b=Hidden0"};

}  // namespace

// The first byte chooses a URL, the second how much of it is left; the third how much of the rest
// stands before it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 3, size - 3);
  const std::string once = redact(text);
  require(once.size() <= NimboEngine::kLongestText, "the result is bounded");
  require(redactPath(text).size() <= text.size() * 3 + 8, "a path grows by its marks only");

  const std::string_view url = kUrls.at(data[0] % kUrls.size());
  // A user's name cannot be distinguished from a host before there is some of the password.
  const std::size_t least = url.find("Hidden0", url.find("Hidden0") + 1) + 1;
  const std::size_t kept = std::min(url.size(), least + data[1]);
  const std::size_t before = data[2] % (text.size() + 1);
  std::string whole(text.substr(0, before));
  whole.append(url.substr(0, kept));
  if (kept == url.size()) whole.append(" ").append(text.substr(before));
  if (text.find("Hidden") != text.npos || whole.size() > NimboEngine::kLongestText) return 0;
  require(redact(whole).find(kSecret.substr(0, 6)) == std::string::npos, "the secret is hidden");
  return 0;
}
