#pragma once

#include <cassert>
#include <utility>
#include <variant>

namespace quorvane::hardware_client {

// A value or an error kind, never both. Marked [[nodiscard]] so that a failed
// USB exchange cannot be dropped on the floor by accident.
template <class T, class E>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(implicit)
    Result(E error) : state_(std::in_place_index<1>, error) {}             // NOLINT(implicit)

    [[nodiscard]] bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    [[nodiscard]] E error() const {
        assert(!ok());
        return std::get<1>(state_);
    }

  private:
    std::variant<T, E> state_;
};

// Success without a value, or an error kind.
template <class E>
class [[nodiscard]] Status {
  public:
    Status() = default;
    Status(E error) : failed_(true), error_(error) {}  // NOLINT(implicit)

    [[nodiscard]] bool ok() const noexcept { return !failed_; }
    explicit operator bool() const noexcept { return ok(); }
    [[nodiscard]] E error() const {
        assert(failed_);
        return error_;
    }

  private:
    bool failed_ = false;
    E error_{};
};

}  // namespace quorvane::hardware_client
