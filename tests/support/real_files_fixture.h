// What tests of our code on real files start from: a process of ours whose files are the
// machine's (the native platform's) while its console and system services are the memory
// ones (no key is ever pressed, nothing reaches the real error output), and a test over a
// temporary folder that is the current directory while it runs, since the routines and the
// table commands (with no default folder set) work in the current directory. Header only,
// for the tests that link the native platform.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/process.h"
#include "platform/memory/memory_platform.h"
#include "platform/native.h"
#include "support/process_fixture.h"
#include "support/temp_folder.h"

namespace przelicz::testing {

struct RealFilesProcess {
  // With `realClock` the waits (the retries while another process holds a lock) take real
  // time, as they must where that process lets go after a while; otherwise the fake clock's.
  explicit RealFilesProcess(bool realClock = false)
      : platform{nativePlatform().files, mem.console,
                 realClock ? nativePlatform().clock : static_cast<Clock&>(mem.clock), mem.system} {}
  RealFilesProcess(const RealFilesProcess&) = delete;
  RealFilesProcess& operator=(const RealFilesProcess&) = delete;

  MemoryPlatform mem;
  Platform platform;
  Process proc{platform};
};

struct RealFilesOptions {
  const char* folderPrefix = "przelicz-files-";
  bool realClock = false;
};

// A process over a temporary folder of real files, which is the current directory until the
// test ends, with the recording handler installed.
class RealFilesTest : public ::testing::Test {
 protected:
  explicit RealFilesTest(RealFilesOptions options = {})
      : folder(options.folderPrefix), real(options.realClock) {
    std::filesystem::current_path(dir);
    handler.install(proc);
  }
  ~RealFilesTest() override { std::filesystem::current_path(previous_); }

 private:
  const std::filesystem::path previous_ = std::filesystem::current_path();

 protected:
  TempFolder folder;
  const std::string dir = folder.path();
  RecordingHandler handler;  // outlives the process
  RealFilesProcess real;
  Process& proc = real.proc;
  MemoryPlatform& mem = real.mem;
  FileSystem& files = real.platform.files;
};

}  // namespace przelicz::testing
