// The exceptions that may be thrown inside a package. They never cross a package boundary:
// every throwing call is wrapped by GLOG_CATCH_ALL (Log/log.h), which turns them into a traced
// Status.
#pragma once

#include <cstdint>
#include <string>

#include "Log/status.h"

class PlatformException {
 public:
  virtual ~PlatformException() = default;
};

// Memory ran out in a place that reports it by exception.
class MemoryException : public PlatformException {};

// A file operation failed; cause is one of the FileCause values.
class FileException : public PlatformException {
 public:
  enum FileCause : int {
    none = 0,
    generic = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };
  explicit FileException(int cause, std::string path = {}) : cause_(cause), path_(std::move(path)) {}
  int cause() const { return cause_; }
  const std::string& path() const { return path_; }

 private:
  int cause_;
  std::string path_;
};

class NotSupportedException : public PlatformException {};

// The user cancelled; maps to status 2 and is never traced.
class UserException : public PlatformException {};

// A status thrown from deep inside a package (the smart pointer's dereference, for one).
struct ThrownStatus {
  std::uint32_t status;
};
