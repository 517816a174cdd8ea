// Reading and writing the program's text files: the encoding of what is
// read, files that are not regular files, oversized files, links, saves
// that are refused or killed, and values that must read back as themselves.
#include "data/text_file.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <malloc.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/text_format.h"
#include "hostile_shapes.h"
#include "peak_memory.h"
#include "data/workspace.h"

namespace chengheng {
namespace {

namespace fs = std::filesystem;

std::string Utf16(const std::u16string& text, bool little_endian) {
  std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t c : text) {
    const char lo = static_cast<char>(c & 0xFF);
    const char hi = static_cast<char>(c >> 8);
    out += little_endian ? std::string{lo, hi} : std::string{hi, lo};
  }
  return out;
}

struct EncodingCase {
  const char* what;
  std::string bytes;
  std::string text;  // what the bytes must decode to
};

TEST(DecodeTextBytes, ChoosesTheReadingAUserMeant) {
  const std::string header = "*ID,X01\r\n";
  const std::vector<EncodingCase> cases = {
      // GBK as the save command writes it; each is also valid UTF-8.
      {"GBK 水位", EncodeGb18030("*ID,水位\r\nD01,1.5\r\n"), "*ID,水位\r\nD01,1.5\r\n"},
      {"GBK 时间", EncodeGb18030("*时间,流量\r\n"), "*时间,流量\r\n"},
      {"GBK 卢陆梅毛", EncodeGb18030("卢陆梅毛,3\r\n"), "卢陆梅毛,3\r\n"},
      {"GBK forming three-byte UTF-8", EncodeGb18030("唷班啊"), "唷班啊"},
      {"GB18030 beyond GBK", EncodeGb18030("𠀀字,€\r\n"), "𠀀字,€\r\n"},
      {"UTF-8", "*ID,列一,列二\r\n", "*ID,列一,列二\r\n"},
      {"UTF-8 with BOM", "\xEF\xBB\xBF*名,值\r\n", "*名,值\r\n"},
      {"UTF-8 two-byte signs only", "*T(°C),A(m²),µg\r\n", "*T(°C),A(m²),µg\r\n"},
      {"UTF-8 with one invalid byte", "*ID,列一,列二\r\nD01,1\xFF\r\n", "*ID,列一,列二\r\nD01,1\uFFFD\r\n"},
      {"UTF-16 LE", Utf16(u"*ID,水位\r\n", true), "*ID,水位\r\n"},
      {"UTF-16 BE", Utf16(u"*ID,水位\r\n", false), "*ID,水位\r\n"},
      {"UTF-16 LE beyond the BMP", Utf16(u"\U00020000字\r\n", true), "\U00020000字\r\n"},
      // A lone surrogate is one U+FFFD, and the text after it stays in step;
      // so is an odd last byte.
      {"UTF-16 LE lone surrogate", Utf16(u"a", true) + std::string("\x00\xD8", 2) + "b" + std::string(1, '\0') + "\x01",
       "a\uFFFDb\uFFFD"},
      {"ASCII", header, header},
      // The program's own saves of Traditional and Greek or Latin-1 labels.
      {"GBK 鏈結 (E6 9C BD 59 is also UTF-8 朽Y)", EncodeGb18030("*ID,鏈結\r\n"), "*ID,鏈結\r\n"},
      {"GBK Greek and signs", EncodeGb18030("*α粒子,μ,±\r\n"), "*α粒子,μ,±\r\n"},
      // UTF-8 without a BOM: Traditional words, Greek letters and Latin-1
      // signs next to letters, digits or unit signs.
      {"UTF-8 Traditional", "*書籤,廣島,編輯\r\n", "*書籤,廣島,編輯\r\n"},
      {"GBK Traditional", EncodeGb18030("*書籤,廣島,編輯\r\n"), "*書籤,廣島,編輯\r\n"},
      {"UTF-8 μg/L", "*浓度 μg/L\r\n", "*浓度 μg/L\r\n"},
      {"UTF-8 units without hanzi", "*μg/L,α1,±0.5,25°C,x/°,café\r\n", "*μg/L,α1,±0.5,25°C,x/°,café\r\n"},
      // The same bytes as GBK 茅 between separators: GBK, by the table.
      {"a lone é between separators", "D01,\xC3\xA9,1\r\n", "D01,茅,1\r\n"},
  };
  for (const EncodingCase& c : cases) EXPECT_EQ(DecodeTextBytes(c.bytes), c.text) << c.what;
}

TEST(DecodeTextBytes, EveryGb2312CharacterInEitherEncoding) {
  // Each character of GB2312 alone in a field, written in GBK and in UTF-8,
  // reads back as itself: the hardest case, with the least evidence.
  const std::string gbk_range = [] {
    std::string all;
    for (int hi = 0xB0; hi <= 0xF7; ++hi) {
      for (int lo = 0xA1; lo <= 0xFE; ++lo) {
        if (hi == 0xD7 && lo >= 0xFA) continue;  // the five unassigned codes of row 0xD7
        all += {static_cast<char>(hi), static_cast<char>(lo)};
      }
    }
    return DecodeTextBytes(all);  // the characters themselves (no reading of them is ambiguous)
  }();
  int checked = 0;
  for (std::size_t i = 0; i < gbk_range.size();) {
    const std::string c = gbk_range.substr(i, 3);  // hanzi: three bytes in UTF-8
    i += 3;
    const std::string field = "D01," + c + ",1.5\r\n";
    ASSERT_EQ(DecodeTextBytes(EncodeGb18030(field)), field) << "GBK " << c;
    ASSERT_EQ(DecodeTextBytes(field), field) << "UTF-8 " << c;
    ++checked;
  }
  EXPECT_EQ(checked, 6763);
}

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("chengheng_text_file_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path dir_;
};

TEST_F(TextFileTest, OnlyRegularFilesOfSaneSizeAreRead) {
  std::string text, error;
  // A FIFO with no writer: refused at once instead of waiting.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ReadTextFileChecked(Path("fifo"), text, error));
  EXPECT_EQ(error, "不是普通文件");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  // A 1 GB sparse file: refused before reading, no memory spent.
  {
    const int fd = ::open(Path("huge.txt").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 1LL << 30), 0);
    ::close(fd);
  }
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  EXPECT_FALSE(ReadTextFileChecked(Path("huge.txt"), text, error));
  EXPECT_EQ(error, "文件太大");
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);  // KiB

  fs::create_symlink("loop_b", dir_ / "loop_a");
  fs::create_symlink("loop_a", dir_ / "loop_b");
  EXPECT_FALSE(ReadTextFileChecked(Path("loop_a"), text, error));
  EXPECT_EQ(error, "符号链接形成循环");
  EXPECT_FALSE(ReadTextFileChecked(Path("missing.txt"), text, error));
  EXPECT_EQ(error, "文件不存在");
  EXPECT_FALSE(ReadTextFileChecked(dir_.string(), text, error));
  EXPECT_EQ(error, "这是一个文件夹，不是文件");
}

TEST_F(TextFileTest, SavingThroughALinkReplacesItsTarget) {
  std::string error;
  std::ofstream(Path("data.txt")) << "old\r\n";
  fs::create_symlink("data.txt", dir_ / "link.txt");
  ASSERT_TRUE(WriteTextFile(Path("link.txt"), "*水位\r\n1\r\n", error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(ReadTextFile(Path("data.txt")), "*水位\r\n1\r\n");
  EXPECT_EQ(Bytes(Path("data.txt")), EncodeGb18030("*水位\r\n1\r\n"));

  // A dangling link: the file it names is created.
  fs::create_symlink("new.txt", dir_ / "dangling.txt");
  ASSERT_TRUE(WriteTextFile(Path("dangling.txt"), "2\r\n", error)) << error;
  EXPECT_EQ(Bytes(Path("new.txt")), "2\r\n");
  fs::create_symlink("cycle_b", dir_ / "cycle_a");
  fs::create_symlink("cycle_a", dir_ / "cycle_b");
  EXPECT_FALSE(WriteTextFile(Path("cycle_a"), "3\r\n", error));
}

// A file-size limit stops the write: the old file stays and nothing is
// left behind.
TEST_F(TextFileTest, SavesStoppedByAFileSizeLimitKeepTheOldFile) {
  const std::string old_text = "*old\r\n1\r\n";
  std::ofstream(Path("data.txt"), std::ios::binary) << old_text;
  const std::string big(64 * 1024, '7');
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 8 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool written = WriteTextFile(Path("data.txt"), big, error);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_FALSE(written);
  EXPECT_EQ(Bytes(Path("data.txt")), old_text);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // no temporary file left
}

// The files in the test's folder whose names saves give their temporary
// files.
int SaveLitter(const fs::path& dir) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) count += entry.path().filename().string().starts_with(".chengheng-save-");
  return count;
}

// What `work` reports when run in a child process: for what must not touch
// the test's own process (a change of user, a system-call filter).
std::string InChild(const std::function<std::string()>& work) {
  int channel[2];
  if (::pipe(channel) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    const std::string report = work();
    const ssize_t written = ::write(channel[1], report.data(), report.size());
    ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  ::close(channel[1]);
  std::string report;
  char buf[256];
  for (ssize_t n; child > 0 && (n = ::read(channel[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<std::size_t>(n));
  ::close(channel[0]);
  if (child < 0) return "no child";
  ::waitpid(child, nullptr, 0);
  return report;
}

// Makes the file systems of this process refuse files without a name, as
// some do: openat with O_TMPFILE fails with EOPNOTSUPP (a seccomp filter,
// for a child process only). False where no such filter can be set.
bool RefuseNamelessFiles() {
#if defined(__x86_64__) || defined(__aarch64__)
#if defined(__x86_64__)
  constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#else
  constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#endif
  constexpr std::uint32_t kNameless = O_TMPFILE & ~O_DIRECTORY;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      // The flags' low half (both machines are little-endian).
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kNameless, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0 &&
         ::openat(AT_FDCWD, ".", O_TMPFILE | O_WRONLY, 0600) < 0 && errno == EOPNOTSUPP;
#else
  return false;
#endif
}

// A file whose mode bits give no write permission is refused, also to root
// (whom access(2) would let write it), and stays as it was; any other keeps
// its mode through the save.
TEST_F(TextFileTest, ReadOnlyFilesAreRefused) {
  const struct {
    mode_t mode;
    bool refused;
  } cases[] = {{0444, true}, {0400, true}, {0464, true}, {0644, false}, {0600, false}, {0200, false}};
  for (const auto& c : cases) {
    const std::string path = Path("data.txt");
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << "old";
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    std::string error;
    EXPECT_EQ(WriteBytesFile(path, "new", error), !c.refused) << std::oct << c.mode << ": " << error;
    if (c.refused) {
      EXPECT_EQ(error, "文件只读") << std::oct << c.mode;
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);  // readable by a user other than root
    EXPECT_EQ(Bytes(path), c.refused ? "old" : "new") << std::oct << c.mode;
  }
  // Through a link: the file the link ends at decides.
  fs::create_symlink("data.txt", dir_ / "link.txt");
  ASSERT_EQ(::chmod(Path("data.txt").c_str(), 0444), 0);
  std::string error;
  EXPECT_FALSE(WriteTextOutput(Path("link.txt"), "newer", error));
  EXPECT_EQ(error, "文件只读");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(SaveLitter(dir_), 0);
}

// A folder that refuses new files is not written into by rewriting the old
// file in place (a kill half way would leave half a file): the save is
// refused with its reason. Root is refused nothing by a folder's mode, so
// as root the save runs in a child that has become the user nobody, and in
// one that has mounted a read-only file system over the folder.
TEST_F(TextFileTest, FoldersThatRefuseNewFilesAreNamed) {
  const fs::path locked = dir_ / "locked";
  fs::create_directory(locked);
  const std::string existing = (locked / "data.txt").string();
  std::ofstream(existing, std::ios::binary) << "old";
  ASSERT_EQ(::chmod(existing.c_str(), 0666), 0);  // writable by anyone: only the folder refuses
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  const std::string report = InChild([&] {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      return std::string("skip");
    }
    std::string refusals;
    for (const std::string& path : {existing, (locked / "new.txt").string()}) {
      std::string error;
      refusals += (WriteBytesFile(path, "new", error) ? "saved" : error) + "\n";
    }
    return refusals;
  });
  ::chmod(locked.c_str(), 0755);
  // A read-only file system refuses root as well, where one can be mounted
  // (in a mount namespace of the child's own).
  const std::string read_only = InChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", locked.c_str(), "tmpfs", MS_RDONLY, nullptr) != 0) {
      return std::string("skip");
    }
    std::string error;
    return WriteBytesFile((locked / "new.txt").string(), "new", error) ? std::string("saved") : error;
  });

  // A folder that is not one: its own reason, not the refusal.
  std::string error;
  EXPECT_FALSE(WriteBytesFile((locked / "data.txt" / "x.txt").string(), "new", error));
  EXPECT_EQ(error, std::strerror(ENOTDIR));
  EXPECT_FALSE(WriteBytesFile((dir_ / "missing" / "x.txt").string(), "new", error));
  EXPECT_EQ(error, std::strerror(ENOENT));

  const std::string refusal = "此文件夹不允许新建文件，无法安全保存，请另存到其他文件夹";
  if (read_only != "skip") {
    EXPECT_EQ(read_only, refusal);
  }
  if (report == "skip") GTEST_SKIP() << "root cannot become the user nobody here";
  EXPECT_EQ(report, refusal + "\n" + refusal + "\n");
  EXPECT_EQ(Bytes(existing), "old");
  EXPECT_FALSE(fs::exists(locked / "new.txt"));
  EXPECT_EQ(SaveLitter(locked), 0);
}

// Each save removes the temporary files that saves of processes no longer
// running left in its folder, and nothing else: not those of running
// processes (this one's, init's), nor other names.
TEST_F(TextFileTest, SavesRemoveWhatKilledSavesLeft) {
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const std::string dead_name = ".chengheng-save-" + std::to_string(dead) + "-k9x2m4qa";
  const std::vector<std::string> kept = {
      ".chengheng-save-" + std::to_string(::getpid()) + "-a1b2c3d4",  // this process, running
      ".chengheng-save-1-a1b2c3d4",                                    // init, running
      ".chengheng-save-Xy12Zq",                                        // no process id
      ".chengheng-save-" + std::to_string(dead),                       // no random part
      "notes.txt",
  };
  std::ofstream(Path(dead_name.c_str())) << "left by a killed save";
  for (const std::string& name : kept) std::ofstream(Path(name.c_str())) << "kept";
  std::string error;
  ASSERT_TRUE(WriteTextFile(Path("data.txt"), "1\r\n", error)) << error;
  EXPECT_FALSE(fs::exists(dir_ / dead_name));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
}

// Where a file system has no nameless files, the save makes its named
// temporary file at once, and removes it when the save fails.
TEST_F(TextFileTest, SavesWithoutNamelessFiles) {
  const std::string target = Path("data.txt");
  const std::string report = InChild([&] {
    if (!RefuseNamelessFiles()) return std::string("skip");
    std::string error;
    std::string steps = WriteBytesFile(target, "new", error) ? "saved" : error;
    steps += " " + std::to_string(SaveLitter(dir_));
    rlimit small{};
    ::getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    steps += WriteBytesFile(target, std::string(4096, 'x'), error) ? " saved" : " refused";
    return steps + " " + std::to_string(SaveLitter(dir_));
  });
  if (report == "skip") GTEST_SKIP() << "no system-call filter to refuse nameless files here";
  EXPECT_EQ(report, "saved 0 refused 0");
  EXPECT_EQ(Bytes(target), "new");
}

// A save killed at any moment leaves the target with exactly its old bytes
// or exactly the new ones; what it left besides is gone after the next
// save. The kills fall at random moments (a fixed seed) over the time a
// save takes here, in a child that saves two large texts by turns: with
// nameless temporary files, and without them (a named file from the start,
// which a kill often leaves behind).
TEST_F(TextFileTest, AKilledSaveLeavesTheOldOrTheNewFile) {
  const std::string target = Path("data.txt");
  const std::string old_bytes(2 << 20, 'o');
  const std::string first(2 << 20, 'a');
  const std::string second((2 << 20) + 7, 'b');
  std::string error;
  ASSERT_TRUE(WriteBytesFile(target, old_bytes, error)) << error;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(WriteBytesFile(target, first, error)) << error;
  const auto save_time = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::mt19937 random(20240611);
  std::uniform_int_distribution<long> moment(0, 3 * save_time.count() + 1000);
  const bool filter = InChild([] { return std::string(RefuseNamelessFiles() ? "yes" : "no"); }) == "yes";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int runs = 0;
  for (; runs < 60 && std::chrono::steady_clock::now() < deadline; ++runs) {
    const bool nameless = runs % 2 == 0 || !filter;
    ASSERT_TRUE(WriteBytesFile(target, old_bytes, error)) << error;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (!nameless) RefuseNamelessFiles();
      for (int i = 0; i < 1000; ++i) {
        std::string ignored;
        WriteBytesFile(target, i % 2 == 0 ? first : second, ignored);
      }
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string bytes = Bytes(target);
    EXPECT_TRUE(bytes == old_bytes || bytes == first || bytes == second)
        << "run " << runs << (nameless ? "" : " (named)") << ": " << bytes.size() << " bytes starting with "
        << bytes.substr(0, 1);
    ASSERT_TRUE(WriteBytesFile(target, old_bytes, error)) << error;
    EXPECT_EQ(SaveLitter(dir_), 0) << "run " << runs;
  }
  EXPECT_GE(runs, 10);
}

// A pipe or a device is never replaced by a save; the companion's -o writes
// into it.
TEST_F(TextFileTest, PipesAndDevicesAreWrittenIntoNotReplaced) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  std::string error;
  EXPECT_FALSE(WriteTextFile(Path("fifo"), "1\r\n", error));
  EXPECT_EQ(error, "不是普通文件");
  EXPECT_FALSE(WriteTextFile(dir_.string(), "1\r\n", error));
  EXPECT_EQ(error, "这是一个文件夹，不是文件");
  std::string received;
  std::thread reader([&] { received = Bytes(Path("fifo")); });
  EXPECT_TRUE(WriteTextOutput(Path("fifo"), "*水位\r\n", error)) << error;
  reader.join();
  EXPECT_EQ(received, EncodeGb18030("*水位\r\n"));
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  EXPECT_TRUE(WriteTextOutput("/dev/null", "1\r\n", error)) << error;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// Reading and writing back a hostile file needs memory linear in its size,
// whatever its bytes: no copy per field, per replacement character or per
// padded row. Big blocks are taken from and given back to the system
// directly, so the peak shows what each reading holds at once.
TEST_F(TextFileTest, HostileFilesTakeMemoryLinearInTheirSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer keeps freed memory";
#endif
  if (!testing::PeakCanBeMeasured()) GTEST_SKIP() << "the peak-memory counter cannot be reset here";
  constexpr std::size_t kSize = 4 << 20;
  Workspace ws;
  std::string text, error;
  for (int shape = 0; shape < kHostileShapeCount; ++shape) {
    const char* what = "";
    const std::string bytes = HostileShape(shape, kSize, what);
    std::ofstream(Path("hostile.txt"), std::ios::binary) << bytes;
    text.clear();
    text.shrink_to_fit();
    testing::ResetPeak();
    const long before = testing::PeakKb();
    ASSERT_TRUE(ReadTextFileChecked(Path("hostile.txt"), text, error)) << what << ": " << error;
    ResetWorkspace(ws);
    ReadDataText(text, false, ",", ws);
    // The text is let go once read, as the window and the companion do,
    // before the table is written back.
    const std::size_t decoded = text.size();
    text.clear();
    text.shrink_to_fit();
    const std::size_t written = WriteDataText(ws, true, ",").size();
    const long growth = testing::PeakKb() - before;
    EXPECT_LE(growth, static_cast<long>(4 * bytes.size() / 1024)) << what;
    EXPECT_LE(written, decoded + 64 * 1024) << what;  // no row padded to a huge label
    ws.TidyText.clear();
    ws.TidyText.shrink_to_fit();
  }
}

TEST(TextFormat, ExtremeValuesReadBackAsThemselves) {
  Workspace ws;
  ws.RowCount = 1;
  ws.MaxColumnCount = ws.ValidColumnCount = 4;
  ws.RowValueCount[1] = 4;
  // The largest doubles write as 1.79769313486232E+308 in 15 digits, which
  // would read back as an overflow; the 15-digit text below them reads back
  // as itself.
  const double values[] = {DBL_MAX, -DBL_MAX, std::nextafter(DBL_MAX, 0.0), 1.79769313486231E+308};
  for (int c = 1; c <= 4; ++c) ws.ValueMatrix(1, c) = values[c - 1];
  const std::string text = WriteDataText(ws, true, ",");
  EXPECT_NE(text.find("1.7976931348623157E+308"), std::string::npos);
  Workspace back;
  ASSERT_EQ(ReadDataText(text, true, ",", back), "");
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(back.ValueMatrix(1, c), values[c - 1]) << c;
}

}  // namespace
}  // namespace chengheng
