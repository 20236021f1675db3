#include "base/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <regex.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "NimboSdk/LumoLiveBase.h"
#include "NimboSdk/LumoLiveResult.h"

namespace NimboEngine {
namespace {

namespace fs = std::filesystem;

// Returns whether `text` contains `pattern`, an extended regular expression of POSIX.
bool matches(const std::string& text, const std::string& pattern) {
  regex_t compiled;
  EXPECT_EQ(regcomp(&compiled, pattern.c_str(), REG_EXTENDED | REG_NOSUB), 0) << pattern;
  const bool found = regexec(&compiled, text.c_str(), 0, nullptr, 0) == 0;
  regfree(&compiled);
  return found;
}

class LogTest : public testing::Test {
 protected:
  LogTest() {
    std::string pattern = fs::temp_directory_path() / "nimbo-log-XXXXXX";
    folder = mkdtemp(pattern.data());
    setLogLevel(kLogInfo);
    setLogConsole(false);
  }
  ~LogTest() override { fs::remove_all(folder); }

  std::string written() const {
    std::ifstream stream(folder / "nimbo_sdk.log");
    return {std::istreambuf_iterator<char>(stream), {}};
  }

  fs::path folder;
};

TEST_F(LogTest, ALineContainsTimeLevelTagThreadPlaceAndText) {
  ASSERT_TRUE(setLogDirectory(folder.c_str(), 1));
  NimboEngineOutputLog("/src/a/b.cc", "InitPusher", 42, "Electron", 5, "failed: %s (%d)", "x", 7);
  const std::string thread = std::to_string(gettid());
  const std::string line =
      "^[0-9]{4}(-[0-9]{2}){2} [0-9]{2}(:[0-9]{2}){2}\\.[0-9]{3} \\[error\\] \\[Electron\\] \\[" +
      thread + "\\] b\\.cc:42 InitPusher failed: x \\(7\\)\n$";
  EXPECT_TRUE(matches(written(), line)) << written();
}

TEST_F(LogTest, LevelsHaveTheirNames) {
  ASSERT_TRUE(setLogDirectory(folder.c_str(), 1));
  setLogLevel(kLogTrace);
  for (int level = 0; level <= 5; ++level) NimboEngineOutputLog("f", "g", 1, "t", level, "x");
  const std::string text = written();
  for (const char* name : {"trace", "debug", "verbose", "info", "warning", "error"}) {
    EXPECT_NE(text.find("[" + std::string(name) + "]"), std::string::npos) << name;
  }
}

TEST_F(LogTest, LinesBelowTheLevelAreDropped) {
  ASSERT_TRUE(setLogDirectory(folder.c_str(), 1));
  LumoRtc::LumoLiveBase::SetLogLevel(LumoRtc::kLumoLivePushLogLevelWarning);
  NimboEngineOutputLog("f", "g", 1, "t", 3, "dropped");
  NIMBO_LOG_INFO("dropped {}", "too");
  NimboEngineOutputLog("f", "g", 1, "t", 4, "kept");
  EXPECT_EQ(written().find("dropped"), std::string::npos);
  EXPECT_NE(written().find("kept"), std::string::npos);
}

TEST_F(LogTest, ALevelBeyondTheScaleTakesAllOrNothing) {
  using LumoRtc::LumoLiveBase;
  ASSERT_TRUE(setLogDirectory(folder.c_str(), 1));
  LumoLiveBase::SetLogLevel(static_cast<LumoRtc::LumoLivePushLogLevel>(6));
  NimboEngineOutputLog("f", "g", 1, "t", 5, "nothing");
  LumoLiveBase::SetLogLevel(static_cast<LumoRtc::LumoLivePushLogLevel>(-1));
  NimboEngineOutputLog("f", "g", 1, "t", 0, "everything");
  EXPECT_EQ(written().find("nothing"), std::string::npos);
  EXPECT_NE(written().find("everything"), std::string::npos);
}

TEST_F(LogTest, OddLevelsAreWrittenAsTheNearest) {
  ASSERT_TRUE(setLogDirectory(folder.c_str(), 1));
  NimboEngineOutputLog("f", "g", 1, "t", 100, "high");
  NimboEngineOutputLog("f", "g", 1, "t", -7, "low");  // below the level
  EXPECT_NE(written().find("[error] [t]"), std::string::npos);
  EXPECT_EQ(written().find("low"), std::string::npos);
}

TEST_F(LogTest, ScriptTextIsNeverExpanded) {
  ASSERT_TRUE(setLogDirectory(folder.c_str(), 1));
  NimboEngineOutputLog("f", "WriteLog", 1, "Electron-JS", 3, "100%s %n %d {} {0}");
  EXPECT_NE(written().find("WriteLog 100%s %n %d {} {0}\n"), std::string::npos);
}

TEST_F(LogTest, NullTextsAndLongTextsAreTaken) {
  ASSERT_TRUE(setLogDirectory(folder.c_str(), 1));
  NimboEngineOutputLog(nullptr, nullptr, 0, nullptr, 5, "no names");
  NimboEngineOutputLog("f", "g", 1, "t", 5, nullptr);
  const std::string longText(100'000, 'x');
  NimboEngineOutputLog("f", "g", 1, "t", 5, "%s", longText.c_str());
  EXPECT_NE(written().find("no names"), std::string::npos);
  EXPECT_NE(written().find(longText), std::string::npos);
}

TEST_F(LogTest, FilesRotateWithinTheLimit) {
  ASSERT_TRUE(setLogDirectory(folder.c_str(), 1));
  const std::string text(1000, 'y');
  for (int i = 0; i < 3000; ++i) NimboEngineOutputLog("f", "g", 1, "t", 5, "%s", text.c_str());
  std::uintmax_t total = 0;
  std::ptrdiff_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    total += entry.file_size();
    ++files;
  }
  EXPECT_EQ(files, 4);
  EXPECT_LE(total, 1024u * 1024u);
  EXPECT_GE(total, 700u * 1024u) << "old lines are kept as long as they fit";
}

TEST_F(LogTest, FilesOfALargerLimitAreRemoved) {
  const auto make = [this](const char* name, std::uintmax_t size) {
    const std::ofstream created(folder / name);
    fs::resize_file(folder / name, size);
  };
  make("nimbo_sdk.log", 300'000);
  make("nimbo_sdk.1.log", 262'144);
  make("nimbo_sdk.2.log", 262'145);
  make("nimbo_sdk.3.log", 5'000'000);
  make("somebody_elses.log", 5'000'000);
  ASSERT_TRUE(setLogDirectory(folder.c_str(), 1));
  NIMBO_LOG_ERROR("a line");
  EXPECT_LT(fs::file_size(folder / "nimbo_sdk.log"), 1000u);
  EXPECT_TRUE(fs::exists(folder / "nimbo_sdk.1.log")) << "it fits";
  EXPECT_FALSE(fs::exists(folder / "nimbo_sdk.2.log"));
  EXPECT_FALSE(fs::exists(folder / "nimbo_sdk.3.log"));
  EXPECT_TRUE(fs::exists(folder / "somebody_elses.log"));
}

TEST_F(LogTest, NoTextIsTooLongForTheLimit) {
  ASSERT_TRUE(setLogDirectory(folder.c_str(), 1));
  const std::string text(2'000'000, 'z');
  for (int i = 0; i < 10; ++i) NimboEngineOutputLog("f", "g", 1, "Electron-JS", 5, text.c_str());
  std::uintmax_t total = 0;
  for (const auto& entry : fs::directory_iterator(folder)) total += entry.file_size();
  EXPECT_LE(total, 1024u * 1024u);
  EXPECT_NE(written().find(std::string(200'000, 'z') + '\n'), std::string::npos);
}

TEST_F(LogTest, DirectoryIsCreatedAndBadOnesAreRefused) {
  using LumoRtc::LumoLiveBase;
  EXPECT_EQ(LumoLiveBase::SetLogDirPath((folder / "new" / "deep").c_str(), 512),
            LumoRtc::kLumoLiveOk);
  EXPECT_TRUE(fs::exists(folder / "new" / "deep" / "nimbo_sdk.log"));
  EXPECT_EQ(LumoLiveBase::SetLogDirPath(nullptr, 512), LumoRtc::kLumoLiveInvalidArgument);
  EXPECT_EQ(LumoLiveBase::SetLogDirPath("", 512), LumoRtc::kLumoLiveInvalidArgument);
  EXPECT_EQ(LumoLiveBase::SetLogDirPath(folder.c_str(), 0), LumoRtc::kLumoLiveInvalidArgument);
  EXPECT_EQ(LumoLiveBase::SetLogDirPath("/proc/nowhere", 512), LumoRtc::kLumoLiveNotFound);
  NIMBO_LOG_ERROR("still here");  // the earlier directory stays in use
  std::ifstream stream(folder / "new" / "deep" / "nimbo_sdk.log");
  const std::string text{std::istreambuf_iterator<char>(stream), {}};
  EXPECT_NE(text.find("still here"), std::string::npos);
}

TEST_F(LogTest, FilesAndNewDirectoriesAreTheUsersAlone) {
  const auto modeOf = [](const fs::path& path) {
    return static_cast<unsigned>(fs::status(path).permissions());
  };
  const fs::path deep = folder / "new" / "deep";
  ASSERT_TRUE(setLogDirectory(deep.c_str(), 1));
  EXPECT_EQ(modeOf(deep), 0700U);
  EXPECT_EQ(modeOf(deep.parent_path()), 0700U);
  const std::string text(100'000, 'y');
  for (int i = 0; i < 12; ++i) NIMBO_LOG_ERROR("{}", text);
  for (const auto& entry : fs::directory_iterator(deep)) {
    EXPECT_EQ(modeOf(entry), 0600U) << entry.path();
  }
  std::ofstream(folder / "nimbo_sdk.log") << "for all to read\n";
  ASSERT_TRUE(setLogDirectory(folder.c_str(), 1));
  EXPECT_EQ(modeOf(folder / "nimbo_sdk.log"), 0600U);
}

TEST_F(LogTest, OnlyARegularFileIsWrittenTo) {
  const fs::path log = folder / "nimbo_sdk.log";
  const fs::path other = folder / "other";
  std::ofstream(other) << "untouched";
  const auto refuses = [&] {
    const bool refused = !setLogDirectory(folder.c_str(), 1);
    fs::remove_all(log);
    return refused;
  };
  ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
  EXPECT_TRUE(refuses()) << "a pipe without a reader";
  ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
  const int reader = open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_TRUE(refuses()) << "a pipe with a reader";
  close(reader);
  fs::create_symlink(other, log);
  EXPECT_TRUE(refuses()) << "a link";
  fs::create_symlink(folder / "missing", log);
  EXPECT_TRUE(refuses()) << "a link to nothing";
  EXPECT_FALSE(fs::exists(folder / "missing"));
  fs::create_directory(log);
  EXPECT_TRUE(refuses()) << "a directory";
  EXPECT_EQ(fs::file_size(other), 9U);
}

TEST_F(LogTest, APredecessorThatIsALinkIsReplaced) {
  const fs::path other = folder / "other";
  std::ofstream(other) << "untouched";
  fs::create_symlink(other, folder / "nimbo_sdk.1.log");
  ASSERT_TRUE(setLogDirectory(folder.c_str(), 1));
  const std::string text(200'000, 'y');
  for (int i = 0; i < 3; ++i) NIMBO_LOG_ERROR("{}", text);
  EXPECT_EQ(fs::file_size(other), 9U);
  EXPECT_FALSE(fs::is_symlink(folder / "nimbo_sdk.1.log"));
  EXPECT_GT(fs::file_size(folder / "nimbo_sdk.1.log"), 200'000U);
}

TEST_F(LogTest, APredecessorThatCannotBeReplacedCostsOldLinesOnly) {
  fs::create_directories(folder / "nimbo_sdk.1.log" / "full");
  ASSERT_TRUE(setLogDirectory(folder.c_str(), 1));
  const std::string text(200'000, 'y');
  for (int i = 0; i < 5; ++i) NIMBO_LOG_ERROR("{} {}", i, text);
  EXPECT_LE(fs::file_size(folder / "nimbo_sdk.log"), 262'144U);
  EXPECT_NE(written().find(" 4 yyy"), std::string::npos);
}

TEST_F(LogTest, NoTextBeginsALineOfItsOwn) {
  ASSERT_TRUE(setLogDirectory(folder.c_str(), 1));
  NimboEngineOutputLog("f", "WriteLog", 1, "Electron-JS", 3,
                       "a\n2026-01-01 [error] forged\r\tb\x1b[2J\x7f\u0085\u2028ü…");
  const std::string text = written();
  EXPECT_NE(text.find(R"(a\n2026-01-01 [error] forged\r\tb\x1b[2J\x7f\u0085\u2028ü…)"
                      "\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(std::ranges::count(text, '\n'), 1);
}

TEST_F(LogTest, NoSecretIsWritten) {
  ASSERT_TRUE(setLogDirectory(folder.c_str(), 1));
  NIMBO_LOG_ERROR("{}", "rtmp://user:password@host/app/key?token=abc");
  NimboEngineOutputLog("f", "WriteLog", 1, "Electron-JS", 5, "https://host/live/name?sig=abc");
  EXPECT_NE(written().find(" rtmp://…@host/app/…?token=…\n"), std::string::npos) << written();
  EXPECT_NE(written().find(" https://host/live/…?sig=…\n"), std::string::npos) << written();
}

TEST_F(LogTest, ConsoleOnlyWhenEnabled) {
  testing::internal::CaptureStderr();
  NimboEngineOutputLog("f", "g", 1, "t", 5, "silent");
  setLogConsole(true);
  NimboEngineOutputLog("f", "g", 1, "t", 5, "spoken");
  setLogConsole(false);
  NimboEngineOutputLog("f", "g", 1, "t", 5, "silent again");
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_NE(console.find("spoken"), std::string::npos);
  EXPECT_EQ(console.find("silent"), std::string::npos);
}

TEST_F(LogTest, WritesWholeLinesFromManyThreads) {
  ASSERT_TRUE(setLogDirectory(folder.c_str(), 4));
  std::vector<std::thread> writers;
  for (int i = 0; i < 4; ++i) {
    writers.emplace_back([] {
      for (int n = 0; n < 200; ++n) NIMBO_LOG_ERROR("begin {} end", n);
    });
  }
  for (std::thread& writer : writers) writer.join();
  std::ifstream stream(folder / "nimbo_sdk.log");
  int lines = 0;
  for (std::string line; std::getline(stream, line); ++lines) {
    EXPECT_TRUE(matches(line, " begin [0-9]+ end$")) << line;
  }
  EXPECT_EQ(lines, 800);
}

}  // namespace
}  // namespace NimboEngine
