// Facts about this build, for the INFO and BUILD switches and the error log.
#pragma once

namespace przelicz {

#ifndef PRZELICZ_VERSION
#define PRZELICZ_VERSION "1.0.0"
#endif

inline constexpr const char* kVersionText = "przelicz " PRZELICZ_VERSION;
inline constexpr const char* kBuildDate = __DATE__ " " __TIME__;
#if defined(__clang__)
inline constexpr const char* kCompilerDescription = "clang " __clang_version__;
#elif defined(__GNUC__)
inline constexpr const char* kCompilerDescription = "GNU C++ " __VERSION__;
#else
inline constexpr const char* kCompilerDescription = "C++";
#endif
#if defined(__OPTIMIZE__)
inline constexpr const char* kBuildOptimisation = "Optimised";
#else
inline constexpr const char* kBuildOptimisation = "Debug";
#endif

}  // namespace przelicz
