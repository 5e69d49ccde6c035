#include "platform/windows/windows_system.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/windows/win32_api.h"

namespace przelicz {

namespace {

// False when the handle cannot be written at all (not a handle of the process, or open only
// for reading).
bool writeAll(HANDLE handle, std::string_view text) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  while (!text.empty()) {
    DWORD written = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size(), 1u << 20));
    if (!WriteFile(handle, text.data(), chunk, &written, nullptr)) {
      DWORD error = GetLastError();
      return error != ERROR_INVALID_HANDLE && error != ERROR_ACCESS_DENIED;
    }
    if (written == 0) return true;
    text.remove_prefix(written);
  }
  return true;
}

MEMORYSTATUSEX memoryStatus() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return MEMORYSTATUSEX{};
  return status;
}

}  // namespace

bool desktopVisible() {
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  HWINSTA station = GetProcessWindowStation();
  if (!station || !GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, &needed)) {
    return false;
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

void WindowsSystem::writeErrorOutput(int target, std::string_view given) {
  // Lines end in CR LF, as every other line of a Windows log (a batch file's own) does.
  std::string text;
  text.reserve(given.size() + given.size() / 16);
  for (size_t i = 0; i < given.size(); ++i) {
    if (given[i] == '\n' && (i == 0 || given[i - 1] != '\r')) text += '\r';
    text += given[i];
  }
  HANDLE handle = target < 0    ? GetStdHandle(STD_ERROR_HANDLE)
                  : target == 0 ? GetStdHandle(STD_OUTPUT_HANDLE)
                                : reinterpret_cast<HANDLE>(static_cast<intptr_t>(target));
  // A handle chosen with //STDERR:n that cannot be written would lose every line.
  if (!writeAll(handle, text) && target > 0) writeAll(GetStdHandle(STD_ERROR_HANDLE), text);
}

void WindowsSystem::debuggerOutput(std::string_view text) {
  std::string line(text);
  OutputDebugStringA(line.c_str());
}

void WindowsSystem::messageBox(std::string_view title, std::string_view text) {
  if (!desktopVisible()) return;
  std::string t(title), m(text);
  MessageBoxA(nullptr, m.c_str(), t.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

std::optional<std::string> WindowsSystem::environment(std::string_view name) {
  std::string key(name);
  SetLastError(0);
  DWORD needed = GetEnvironmentVariableA(key.c_str(), nullptr, 0);
  if (needed == 0) {
    // 0 is both "not set" and "set to the empty text".
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::string value(needed, '\0');
  DWORD got = GetEnvironmentVariableA(key.c_str(), value.data(), needed);
  value.resize(got < needed ? got : 0);
  return value;
}

uint64_t WindowsSystem::availablePhysicalKB() { return memoryStatus().ullAvailPhys / 1024; }

// What the process may still commit (memory and page file), as the POSIX build counts free
// memory and swap. The free address space of a 64-bit process (ullAvailVirtual, about 128 TB)
// says nothing about the machine and does not fit the INFO line's figures.
uint64_t WindowsSystem::availableVirtualKB() { return memoryStatus().ullAvailPageFile / 1024; }

LocalDateTime WindowsSystem::localDateTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

std::string WindowsSystem::operatingSystemName() {
  // GetVersionEx reports 6.2 to every program without a compatibility manifest;
  // RtlGetVersion tells the truth.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  auto getVersion = ntdll ? reinterpret_cast<RtlGetVersionFn>(
                                reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                          : nullptr;
  if (!getVersion || getVersion(&info) != 0) return "Windows";
  SYSTEM_INFO system{};
  GetNativeSystemInfo(&system);
  const char* machine = system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64   ? "x86-64"
                        : system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_ARM64 ? "ARM64"
                                                                                        : "x86";
  return "Windows " + std::to_string(info.dwMajorVersion) + "." +
         std::to_string(info.dwMinorVersion) + " (build " + std::to_string(info.dwBuildNumber) +
         ") " + machine;
}

void WindowsSystem::resetFloatingPoint() {
  // x87 control word: all exceptions masked, 64-bit significand, round to nearest. Windows
  // itself starts 64-bit programs with a 53-bit significand.
  unsigned short controlWord = 0x037f;
  __asm__ volatile("fldcw %0" : : "m"(controlWord));
}

void WindowsSystem::exitNow(int code) { std::_Exit(code); }

}  // namespace przelicz
