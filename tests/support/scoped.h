// Small RAII helpers for tests: an environment variable set for one scope,
// the process as another effective user for one scope, and a temporary
// directory removed with everything in it.
#pragma once

#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace kx7::test {

// Sets (or unsets, with nullptr) one variable and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The user id of "nobody": a user who is not root.
constexpr uid_t NOBODY_UID = 65534;

// Runs the scope as another effective user. Only root can: ok() is false
// elsewhere (a test then skips). Root stays the saved user id, so the
// scope's end takes root back; seteuid acts on every thread of the process.
class ScopedEffectiveUser {
 public:
  explicit ScopedEffectiveUser(uid_t uid) : old_(geteuid()) { ok_ = old_ == 0 && seteuid(uid) == 0; }
  ~ScopedEffectiveUser() {
    if (ok_) (void)!seteuid(old_);
  }
  ScopedEffectiveUser(const ScopedEffectiveUser &) = delete;
  ScopedEffectiveUser &operator=(const ScopedEffectiveUser &) = delete;
  bool ok() const { return ok_; }

 private:
  uid_t old_;
  bool ok_ = false;
};

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kx7-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::filesystem::path &path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kx7::test
