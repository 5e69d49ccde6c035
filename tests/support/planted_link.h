// Symbolic links planted by another user, for the tests of files the program creates in
// folders that several users may write to. POSIX only.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/temp_folder.h"

namespace przelicz::testing {

// A user other than the one running the tests, to own planted links: `nobody`, when the
// tests run as root (only root may give a link away); none otherwise.
std::optional<uid_t> otherUser();

// The message for a test skipped because there is no other user.
inline constexpr const char* kNeedsRoot =
    "needs root, to plant a symbolic link owned by another user (nobody)";

// Makes `path` a symbolic link to `target`, owned by `owner` (as `chown -h` does). Fails the
// test when that is not possible.
void plantLink(const std::string& target, const std::string& path, uid_t owner);

// What every test of planted links starts from, over the fixture `Base` (a plain test, or
// one with a process of ours): the other user, skipped when there is none, and a folder
// elsewhere whose file `victim` holds "precious" at the start, for the links to point at.
template <class Base = ::testing::Test>
class PlantedLinksFixture : public Base {
 protected:
  using Base::Base;

  void SetUp() override {
    Base::SetUp();
    std::optional<uid_t> other = otherUser();
    if (!other) GTEST_SKIP() << kNeedsRoot;
    stranger = *other;
    std::ofstream(victim, std::ios::binary) << "precious";
  }

  // Makes `path` a link to `target`, owned by the other user when `foreign`, else by us.
  void plant(const std::string& target, const std::string& path, bool foreign = true) const {
    plantLink(target, path, foreign ? stranger : self);
  }

  // The file's bytes, read through the links; "<missing>" when it (or where a link leads)
  // is not there.
  static std::string contentOf(const std::string& path) {
    return std::filesystem::exists(path) ? readWholeFile(path) : "<missing>";
  }

  TempFolder elsewhere{"przelicz-elsewhere-"};
  const std::string victim = elsewhere.file("victim"), absent = elsewhere.file("absent");
  uid_t stranger = 0;
  const uid_t self = ::geteuid();
};

}  // namespace przelicz::testing
