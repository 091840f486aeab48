// Errors as values: a result holds a value or one message for whoever reports it.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace quintara {

struct Error {
  std::string message;
  // A stable name of the failure for code that must tell failures apart (the updater's page
  // answers); empty where the message alone serves.
  std::string code = {};
};

template <typename T>
class Result {
 public:
  Result(T value) : data_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(Error error) : data_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return std::holds_alternative<T>(data_); }
  const T& value() const { return std::get<T>(data_); }
  T& value() { return std::get<T>(data_); }
  const std::string& error() const { return std::get<Error>(data_).message; }
  const Error& failure() const { return std::get<Error>(data_); }

 private:
  std::variant<T, Error> data_;
};

struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace quintara
