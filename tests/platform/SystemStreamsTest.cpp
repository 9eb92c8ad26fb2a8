// Memory and file streams: positions and sizes, growth, transfers, reading in
// place, loading and saving, locked and special files and errors on close.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/system/Streams.h"
#include "tests/TestTools.h"

namespace {

std::string Contents(const TMemoryStream &s) { return s.AsString(); }

void Write(TStream &s, const std::string &text) {
  s.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

std::string Read(TStream &s, int64_t count) {
  std::string text(static_cast<size_t>(count), '\0');
  s.ReadBuffer(text.data(), count);
  return text;
}

using TestTools::ReadFile;

} // namespace

// Writes overwrite, extend and leave gaps as positions and sizes say, whether
// they land inside the stream's memory or need it to grow.
TEST(Streams, MemoryStreamPositionsAndSizes) {
  TMemoryStream s;
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Remaining(), 0);
  Write(s, "abcdef");
  EXPECT_EQ(s.Size(), 6);
  EXPECT_EQ(s.Position(), 6);
  s.SetPosition(2);
  Write(s, "XY");
  EXPECT_EQ(s.Position(), 4);
  EXPECT_EQ(s.Size(), 6);
  Write(s, "1234"); // overwrites two bytes and appends two
  EXPECT_EQ(Contents(s), "abXY1234");
  EXPECT_EQ(s.Seek(0, soEnd), 8);
  EXPECT_EQ(s.Seek(-3, soCurrent), 5);
  EXPECT_EQ(s.Remaining(), 3);
  EXPECT_EQ(s.Seek(-100, soCurrent), 0); // positions stop at the start

  // Past the end nothing reads; a write there fills the gap with zeros.
  EXPECT_EQ(s.Seek(3, soEnd), 11);
  EXPECT_EQ(s.Size(), 8);
  char c;
  EXPECT_EQ(s.Read(&c, 1), 0);
  EXPECT_THROW(s.ReadBuffer(&c, 1), EReadError);
  EXPECT_EQ(s.ReadInPlace(0), nullptr);
  Write(s, "Z");
  EXPECT_EQ(s.Position(), 12);
  EXPECT_EQ(Contents(s), std::string("abXY1234\0\0\0Z", 12));

  // A shrunk stream that grows again shows zeros, not what it held.
  s.SetSize(4);
  EXPECT_EQ(s.Position(), 4);
  EXPECT_EQ(Contents(s), "abXY");
  s.SetSize(7);
  EXPECT_EQ(Contents(s), std::string("abXY\0\0\0", 7));
  EXPECT_EQ(s.Position(), 4);
  s.SetSize(-1);
  EXPECT_EQ(s.Size(), 0);
  s.SetSize(3);
  EXPECT_EQ(Contents(s), std::string(3, '\0'));

  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(Contents(s), "");
  s.Seek(2, soBeginning);
  Write(s, "q");
  EXPECT_EQ(Contents(s), std::string("\0\0q", 3));
}

TEST(Streams, MemoryStreamGrowsAndReserves) {
  TMemoryStream s;
  for (int32_t i = 0; i < 20000; ++i)
    s.WriteValue<int32_t>(i * 7);
  EXPECT_EQ(s.Size(), 80000);
  s.SetPosition(0);
  bool same = true;
  for (int32_t i = 0; i < 20000; ++i)
    same = same && s.ReadValue<int32_t>() == i * 7;
  EXPECT_TRUE(same);
  EXPECT_THROW(s.ReadValue<uint8_t>(), EReadError);

  TMemoryStream r;
  Write(r, "keep");
  r.Reserve(4096);
  EXPECT_EQ(Contents(r), "keep");
  EXPECT_EQ(r.Position(), 4);
  uint8_t *memory = r.Memory();
  for (int i = 0; i < 1000; ++i)
    r.WriteValue<int32_t>(i);
  EXPECT_EQ(r.Memory(), memory); // reserved room: no new memory
  EXPECT_EQ(r.Size(), 4004);
  r.Reserve(10); // never shrinks
  EXPECT_EQ(r.Size(), 4004);
  EXPECT_EQ(r.Bytes().size(), 4004u);
  EXPECT_EQ(r.Bytes()[0], 'k');
}

// A transfer that runs past the end moves what there is, then raises; counts
// below zero raise and zero moves nothing, in every kind of stream.
TEST(Streams, TransfersAcrossTheEnd) {
  std::string name = testing::TempDir() + "streams_" + std::to_string(getpid()) + ".bin";
  {
    TFileStream f(name, fmCreate);
    Write(f, "0123456789");
  }
  TMemoryStream memory;
  Write(memory, "0123456789");
  std::string bytes = "0123456789";
  TBytesStream view(bytes);
  TFileStream file(name, fmOpenRead);
  TStream *streams[] = {&memory, &view, &file};
  for (TStream *s : streams) {
    char buffer[16] = {};
    s->SetPosition(6);
    EXPECT_THROW(s->ReadBuffer(buffer, 8), EReadError);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(s->Position(), 10);
    s->SetPosition(8);
    EXPECT_THROW(s->ReadValue<int32_t>(), EReadError);
    s->SetPosition(3);
    EXPECT_EQ(s->Read(buffer, 16), 7);
    s->SetPosition(3);
    EXPECT_THROW(s->ReadBuffer(buffer, -1), EReadError);
    s->ReadBuffer(buffer, 0);
    EXPECT_EQ(s->Position(), 3);
    EXPECT_EQ(Read(*s, 4), "3456");
    EXPECT_THROW(s->WriteBuffer(buffer, -1), EWriteError);
  }
  // A view is never written to.
  view.SetPosition(0);
  EXPECT_THROW(Write(view, "x"), EWriteError);
  EXPECT_EQ(bytes, "0123456789");
  EXPECT_EQ(view.Size(), 10);
  std::remove(name.c_str());
}

TEST(Streams, ReadInPlace) {
  std::string bytes = "hello world";
  TBytesStream view(bytes);
  const uint8_t *at = view.ReadInPlace(5);
  ASSERT_EQ(at, reinterpret_cast<const uint8_t *>(bytes.data()));
  EXPECT_EQ(view.Position(), 5);
  EXPECT_EQ(view.ReadInPlace(7), nullptr); // six are left: none taken
  EXPECT_EQ(view.Position(), 5);
  EXPECT_EQ(view.ReadInPlace(-1), nullptr);
  at = view.ReadInPlace(6);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(at), 6), " world");
  EXPECT_NE(view.ReadInPlace(0), nullptr);
  EXPECT_EQ(view.Position(), 11);

  // What a memory stream has written is there to take, after a seek or not.
  TMemoryStream memory;
  Write(memory, "abcdef");
  EXPECT_EQ(memory.ReadInPlace(1), nullptr);
  memory.SetPosition(2);
  at = memory.ReadInPlace(4);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(at), 4), "cdef");
  Write(memory, "gh");
  memory.Seek(-2, soEnd);
  at = memory.ReadInPlace(2);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(at), 2), "gh");

  // A file keeps nothing in memory.
  std::string name = testing::TempDir() + "inplace_" + std::to_string(getpid()) + ".bin";
  TFileStream file(name, fmCreate);
  Write(file, "abc");
  file.SetPosition(0);
  EXPECT_EQ(file.ReadInPlace(1), nullptr);
  EXPECT_EQ(file.Position(), 0);
  std::remove(name.c_str());
}

TEST(Streams, MemoryStreamLoadsSavesAndCopies) {
  std::string name = testing::TempDir() + "memory_" + std::to_string(getpid()) + ".bin";
  TMemoryStream out;
  for (int i = 0; i < 3000; ++i)
    out.WriteValue<uint16_t>(static_cast<uint16_t>(i));
  out.SaveToFile(name);
  TMemoryStream in;
  Write(in, "old bytes, longer than none");
  in.LoadFromFile(name);
  EXPECT_EQ(in.Position(), 0);
  EXPECT_EQ(Contents(in), Contents(out));
  in.Seek(0, soEnd);
  in.WriteValue<uint16_t>(7); // appends after the loaded bytes
  EXPECT_EQ(in.Size(), 6002);

  TMemoryStream copy;
  Write(copy, "xy");
  EXPECT_EQ(copy.CopyFrom(out, 0), 6000);
  EXPECT_EQ(copy.Size(), 6002);
  EXPECT_EQ(Contents(copy).substr(2), Contents(out));
  std::remove(name.c_str());
}

// A range of one file appended to another: copied inside the system between
// files, through memory where the system cannot (a pipe), with the source's
// position left alone; a source too short or a full device raises.
TEST(Streams, FileStreamCopiesARangeOfAnotherFile) {
  std::string from = testing::TempDir() + "range_from_" + std::to_string(getpid()) + ".bin";
  std::string to = testing::TempDir() + "range_to_" + std::to_string(getpid()) + ".bin";
  std::string bytes;
  for (int i = 0; i < 300000; ++i)
    bytes.push_back(static_cast<char>('a' + i % 26));
  TFileStream source(from, fmCreate);
  Write(source, bytes);
  source.SetPosition(5);
  {
    TFileStream target(to, fmCreate);
    Write(target, "head:");
    target.CopyRange(source, 3, 299990);
    Write(target, ":tail");
    target.CopyRange(source, 0, 0);
    EXPECT_THROW(target.CopyRange(source, 299999, 2), EReadError);
  }
  EXPECT_EQ(source.Position(), 5);
  std::ifstream in(to, std::ios::binary);
  std::string copied((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(copied.substr(0, 5 + 299990 + 5), "head:" + bytes.substr(3, 299990) + ":tail");

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  {
    TFileStream pipe(ends[1], "pipe");
    pipe.CopyRange(source, 10, 1000);
  }
  std::string piped(2000, '\0');
  ssize_t n = read(ends[0], piped.data(), piped.size());
  close(ends[0]);
  EXPECT_EQ(piped.substr(0, static_cast<size_t>(std::max<ssize_t>(n, 0))), bytes.substr(10, 1000));

  TFileStream full("/dev/full", fmCreate);
  EXPECT_THROW(full.CopyRange(source, 0, 1000), EWriteError);
  std::remove(from.c_str());
  std::remove(to.c_str());
}

// A file that another open file (here of this process, as flock sees it)
// holds locked is refused to a writer and keeps its bytes; once it is free,
// creating it empties it.
TEST(Streams, FileStreamLeavesALockedFileWhole) {
  std::string name = testing::TempDir() + "locked_" + std::to_string(getpid()) + ".bin";
  struct Case {
    const char *what;
    int lock;
    uint32_t mode;
  } cases[] = {
      {"a writer's lock, creating", LOCK_EX, fmCreate},
      {"a reader's lock, creating", LOCK_SH, fmCreate},
      {"a writer's lock, writing", LOCK_EX, fmOpenWrite | fmShareExclusive},
      {"a writer's lock, reading", LOCK_EX, fmOpenRead | fmShareDenyWrite},
  };
  for (const Case &c : cases) {
    std::ofstream(name, std::ios::binary) << "a document being written";
    int holder = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, c.lock | LOCK_NB), 0);
    try {
      TFileStream refused(name, c.mode);
      ADD_FAILURE() << c.what << ": opened";
    } catch (const EStreamError &e) {
      EXPECT_NE(e.Message.find("in use by another process"), std::string::npos) << e.Message;
      EXPECT_NE(e.Message.find(name), std::string::npos) << e.Message;
    }
    EXPECT_EQ(ReadFile(name), "a document being written") << c.what;
    ::close(holder);
  }
  {
    TFileStream free(name, fmCreate);
    Write(free, "new");
    free.Close();
  }
  EXPECT_EQ(ReadFile(name), "new");
  std::remove(name.c_str());
}

// Only regular files open as streams: a folder or a pipe is refused at once,
// naming it, whatever the mode, rather than read as endless or empty bytes.
TEST(Streams, FileStreamOpensOnlyRegularFiles) {
  std::string dir = testing::TempDir() + "streams_dir_" + std::to_string(getpid());
  std::string fifo = dir + "/pipe";
  std::filesystem::create_directories(dir);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string name;
    uint32_t mode;
  } cases[] = {
      {dir, fmOpenRead},
      {dir, fmOpenRead | fmShareDenyWrite},
      {dir, fmOpenReadWrite | fmShareExclusive},
      {dir, fmCreate},
      {fifo, fmOpenRead | fmShareDenyWrite},
      {fifo, fmOpenReadWrite},
  };
  for (const Case &c : cases) {
    try {
      TFileStream opened(c.name, c.mode);
      ADD_FAILURE() << c.name << " opened in mode " << c.mode;
    } catch (const EStreamError &e) {
      bool create = c.mode == fmCreate;
      EXPECT_TRUE(create ? dynamic_cast<const EFCreateError *>(&e) != nullptr
                         : dynamic_cast<const EFOpenError *>(&e) != nullptr)
          << e.ClassName();
      EXPECT_NE(e.Message.find("\"" + c.name + "\""), std::string::npos) << e.Message;
    }
  }
  TMemoryStream memory;
  EXPECT_THROW(memory.LoadFromFile(dir), EFOpenError);
  std::filesystem::remove_all(dir);
}

// Closing reports what the system could not finish, as a write error naming
// the file; a closed stream closes no second time.
TEST(Streams, FileStreamCloseRaisesItsErrors) {
  std::string name = testing::TempDir() + "closed_" + std::to_string(getpid()) + ".bin";
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::close(fd), 0);
  TFileStream stale(fd, name); // a descriptor that is no longer open
  try {
    stale.Close();
    ADD_FAILURE() << "closed";
  } catch (const EWriteError &e) {
    EXPECT_NE(e.Message.find(name), std::string::npos) << e.Message;
  }
  stale.Close();
  EXPECT_EQ(stale.Handle(), -1);
  std::remove(name.c_str());
}
