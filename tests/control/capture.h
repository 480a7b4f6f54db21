// Test support: standard output sent to a file for a while.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// Sends standard output (the debugger's and the program's) to a file while
// alive; Text() gives what was written.
class Capture {
 public:
  Capture() {
    std::fflush(stdout);
    path_ = testing::TempDir() + "ctl_capture_" + std::to_string(getpid());
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    saved_ = dup(STDOUT_FILENO);
    dup2(fd_, STDOUT_FILENO);
  }
  ~Capture() { Restore(); }
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    close(fd_);
    saved_ = -1;
  }
  std::string Text() {
    Restore();
    std::ifstream f(path_);
    std::stringstream s;
    s << f.rdbuf();
    unlink(path_.c_str());
    return s.str();
  }

 private:
  std::string path_;
  int fd_ = -1;
  int saved_ = -1;
};

