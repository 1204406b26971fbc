// Error values of the storage engine. Nothing in paradox/ throws across its
// interface: every operation that can fail returns a Status (or a Result<T>
// that carries one), with a message precise enough to show to a user.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace paradox {

class [[nodiscard]] Status {
 public:
  enum class Code {
    kOk = 0,
    kNotFound,         // a file that should be there is missing
    kNotATable,        // the file is not a Paradox table (or not the kind expected)
    kCorruption,       // truncated or inconsistent header, blocks, BLOB pointers
    kNotSupported,     // a valid file using something the engine does not handle
    kEncrypted,        // password-protected table, no password given
    kWrongPassword,    // password-protected table, the password does not open it
    kLocked,           // another writer holds the table
    kReadOnly,         // the file, the folder or the table forbids writing
    kIOError,          // the operating system refused a call
    kInvalidArgument,  // the caller asked for something impossible
  };

  Status() = default;
  static Status OK() { return Status(); }
  static Status NotFound(std::string m) { return Status(Code::kNotFound, std::move(m)); }
  static Status NotATable(std::string m) { return Status(Code::kNotATable, std::move(m)); }
  static Status Corruption(std::string m) { return Status(Code::kCorruption, std::move(m)); }
  static Status NotSupported(std::string m) { return Status(Code::kNotSupported, std::move(m)); }
  static Status Encrypted(std::string m) { return Status(Code::kEncrypted, std::move(m)); }
  static Status WrongPassword(std::string m) { return Status(Code::kWrongPassword, std::move(m)); }
  static Status Locked(std::string m) { return Status(Code::kLocked, std::move(m)); }
  static Status ReadOnly(std::string m) { return Status(Code::kReadOnly, std::move(m)); }
  static Status IOError(std::string m) { return Status(Code::kIOError, std::move(m)); }
  static Status InvalidArgument(std::string m) { return Status(Code::kInvalidArgument, std::move(m)); }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }

  bool IsNotFound() const { return code_ == Code::kNotFound; }
  bool IsCorruption() const { return code_ == Code::kCorruption; }
  bool IsEncrypted() const { return code_ == Code::kEncrypted; }
  bool IsWrongPassword() const { return code_ == Code::kWrongPassword; }
  bool IsLocked() const { return code_ == Code::kLocked; }
  bool IsReadOnly() const { return code_ == Code::kReadOnly; }

 private:
  Status(Code c, std::string m) : code_(c), message_(std::move(m)) {}
  Code code_ = Code::kOk;
  std::string message_;
};

// A value or the Status that explains why there is none.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Status s) : status_(std::move(s)) {}    // NOLINT: implicit on purpose

  bool ok() const { return status_.ok(); }
  const Status& status() const { return status_; }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  Status status_;
  std::optional<T> value_;
};

}  // namespace paradox
