// scripts/install-packages.sh as it meets apt: a stand-in apt-get and apt-cache on the PATH
// play a Debian machine where one listed package is missing (a real missing package cannot
// be arranged on the test machine without installing it). The stand-ins note every call, and
// at the real install what the script had said until then.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "e2e_support.h"
#include "support/shell_commands.h"

namespace przelicz::e2e {
namespace {

// apt-get: the update says nothing; the simulation plans two new packages and one upgrade;
// the install writes what apt and dpkg write for them, after noting the script's output so
// far. FAIL_SIMULATION makes the simulation fail as apt does for an unknown package.
constexpr const char* kFakeAptGet = R"sh(#!/bin/sh
echo "apt-get $*" >>"$CALLS"
case " $* " in
*" update "*) exit 0 ;;
*" -s "*)
  if [ -n "$FAIL_SIMULATION" ]; then
    echo "E: Unable to locate package przelicz-test-missing" >&2
    exit 100
  fi
  cat <<EOF
NOTE: This is only a simulation!
The following NEW packages will be installed:
  libfake1 przelicz-test-missing
1 upgraded, 2 newly installed, 0 to remove and 0 not upgraded.
Inst libfake1 (1.0-1 Debian:12.15/oldstable [amd64])
Inst libold [0.9-1] (1.0-1 Debian:12.15/oldstable [amd64])
Inst przelicz-test-missing (2.0-1 Debian:12.15/oldstable [all])
Conf libfake1 (1.0-1 Debian:12.15/oldstable [amd64])
Conf libold (1.0-1 Debian:12.15/oldstable [amd64])
Conf przelicz-test-missing (2.0-1 Debian:12.15/oldstable [all])
EOF
  ;;
*" -y "*)
  echo "said before installing: $(cat "$SAID")" >>"$CALLS"
  for p in libfake1 libold przelicz-test-missing; do
    echo "Get:1 http://deb.debian.org/debian bookworm/main amd64 $p 1.0-1 [1000 kB]"
  done
  for p in libfake1 libold przelicz-test-missing; do
    echo "Preparing to unpack .../$p.deb ..."
    echo "Unpacking $p (1.0-1) ..."
  done
  for p in libold libfake1 przelicz-test-missing; do echo "Setting up $p (1.0-1) ..."; done
  echo "Processing triggers for libc-bin (2.36-9) ..."
  ;;
esac
)sh";

// apt-cache show: 1 MB to download and 2 MB (2000 KiB) on disk for each package asked for.
constexpr const char* kFakeAptCache = R"sh(#!/bin/sh
echo "apt-cache $*" >>"$CALLS"
for p in "$@"; do
  case $p in -*|show) continue ;; esac
  printf 'Package: %s\nSize: 1000000\nInstalled-Size: 1953\n\n' "${p%%=*}"
done
)sh";

struct ScriptRun {
  int exitCode;
  std::string said;   // standard output and error
  std::string calls;  // what the stand-ins noted
};

// Runs a copy of the script, whose list names an installed package and a missing one, as
// root with the stand-ins first on the PATH.
ScriptRun runInstallPackages(bool failSimulation) {
  TempDir dir;
  const std::string scripts = dir.file("scripts"), bin = dir.file("bin");
  mkdir(scripts.c_str(), 0755);
  mkdir(bin.c_str(), 0755);
  writeFile(scripts + "/install-packages.sh",
            readFile(PRZELICZ_SOURCE_DIR "/scripts/install-packages.sh"));
  writeFile(scripts + "/packages-debian.txt",
            "base coreutils  # installed everywhere\nbase przelicz-test-missing\n"
            "windows przelicz-test-other\n");
  writeFile(bin + "/apt-get", kFakeAptGet);
  writeFile(bin + "/apt-cache", kFakeAptCache);
  chmod((bin + "/apt-get").c_str(), 0755);
  chmod((bin + "/apt-cache").c_str(), 0755);
  const std::string said = dir.file("said"), calls = dir.file("calls");
  testing::ChildProcess run(
      {.argv = {"/bin/sh", "-c", "bash scripts/install-packages.sh base >\"$SAID\" 2>&1"},
       .dir = dir.path(),
       .env = {"PATH=" + bin + ":/usr/bin:/bin", "SAID=" + said, "CALLS=" + calls,
               failSimulation ? "FAIL_SIMULATION=1" : "FAIL_SIMULATION="}});
  std::string out, err;
  run.collectOutput(60000, out, err);
  return {run.wait(), readFile(said), readFile(calls)};
}

TEST(InstallPackagesE2eTest, SaysTheCostFromASimulationThenInstallsAndCountsWhatAptDid) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: as another user the script goes through sudo";
  const ScriptRun run = runInstallPackages(false);
  ASSERT_EQ(run.exitCode, 0) << run.said;
  // Up to the one real install, apt was asked only to read its lists and to simulate.
  const std::string plan =
      "apt-get update -qq\n"
      "apt-get install -s --no-install-recommends przelicz-test-missing\n";
  ASSERT_EQ(run.calls.rfind(plan, 0), 0u) << run.calls;
  const size_t install =
      run.calls.find("apt-get install -y -q --no-install-recommends przelicz-test-missing\n");
  ASSERT_NE(install, std::string::npos) << run.calls;
  EXPECT_EQ(run.calls.find("\napt-get ", install), std::string::npos) << "one install only";
  EXPECT_NE(run.calls.find("apt-cache show --no-all-versions libfake1=1.0-1 libold=1.0-1 "
                           "przelicz-test-missing=2.0-1\n"),
            std::string::npos)
      << run.calls;

  // Before it, the script had named the package and the cost, counted from the plan: the
  // upgrade is unpacked and set up too.
  const std::string before = run.calls.substr(run.calls.find("said before installing: "));
  for (const char* text :
       {"Debian packages missing: przelicz-test-missing\n", ": 3 packages to unpack, 3 to set up\n",
        "(at most 3 MB to download, 6 MB of disk; some minutes)"}) {
    EXPECT_NE(before.find(text), std::string::npos) << text << "\n" << run.calls;
  }
  EXPECT_NE(run.said.find("\n  unpacked 3 of 3, set up 3 of 3 packages\ninstalled.\n"),
            std::string::npos)
      << run.said;
}

TEST(InstallPackagesE2eTest, APlanThatAptRefusesInstallsNothingAndIsShown) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: as another user the script goes through sudo";
  const ScriptRun run = runInstallPackages(true);
  EXPECT_EQ(run.exitCode, 1) << run.said;
  EXPECT_EQ(run.calls,
            "apt-get update -qq\n"
            "apt-get install -s --no-install-recommends przelicz-test-missing\n");
  EXPECT_NE(run.said.find("apt-get cannot install them:\n"
                          "E: Unable to locate package przelicz-test-missing\n"),
            std::string::npos)
      << run.said;
}

}  // namespace
}  // namespace przelicz::e2e
