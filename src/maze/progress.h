#pragma once

#include <cstdint>

// How far a long pass has got: the stages tell, every so many steps, the hook they are given,
// and whoever gave it (the dialogue) decides what to show of it. The stages print nothing
// themselves.

enum class Stage { Carving, Route, Files, Done };

// Who is told how far a pass has got: a function that takes what it was given with it (its
// context), a stage and how far it is (done of total; Done: the pass is about to show its maze or
// a message); no one when the function is null.
struct ProgressHook {
  void (*report)(void* context, Stage stage, std::uint64_t done, std::uint64_t total) = nullptr;
  void* context = nullptr;
};

// Steps a stage takes between its reports: often enough for a few a second, seldom enough to
// cost nothing.
constexpr std::uint64_t progressSteps = std::uint64_t{1} << 18U;

// Takes a hook, a stage and how far it is; passes them to the hook, if it has a function.
inline void reportProgress(const ProgressHook& hook, Stage stage, std::uint64_t done = 0,
                           std::uint64_t total = 0) {
  if (hook.report != nullptr) {
    hook.report(hook.context, stage, done, total);
  }
}
