#include "paradox/status_util.h"

namespace paradox {

Status Annotate(const Status& s, const std::string& prefix) {
  std::string m = prefix + s.message();
  switch (s.code()) {
    case Status::Code::kOk: return s;
    case Status::Code::kNotFound: return Status::NotFound(m);
    case Status::Code::kNotATable: return Status::NotATable(m);
    case Status::Code::kCorruption: return Status::Corruption(m);
    case Status::Code::kNotSupported: return Status::NotSupported(m);
    case Status::Code::kEncrypted: return Status::Encrypted(m);
    case Status::Code::kWrongPassword: return Status::WrongPassword(m);
    case Status::Code::kLocked: return Status::Locked(m);
    case Status::Code::kReadOnly: return Status::ReadOnly(m);
    case Status::Code::kIOError: return Status::IOError(m);
    case Status::Code::kInvalidArgument: return Status::InvalidArgument(m);
  }
  return s;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace paradox
