/*
 * Carries either a success value or an error out of a function. Returning a plain T makes a
 * success, and returning unexpected(e) makes a failure, which the converting constructors sort
 * into the right slot. Callers test the result before reading it, since value() and error() abort
 * the program when the other state is held. The void form keeps a flag and an error in place of
 * the variant.
 */
#pragma once
// Result<T, E>: a value or a typed error, shaped like std::expected so that it can be
// replaced by it once the toolchain has it. Errors cross module boundaries as values,
// never as exceptions.

#include <type_traits>
#include <utility>
#include <variant>

#include "support/Precondition.h"

namespace support {

// A distinct wrapper type keeps errors apart from values even when T and E are the same type.
template <class E>
struct Unexpected {
    E error;
};

template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
    // Decay turns a string literal into a const char* that can be stored; Result then converts it
    // to its own E.
    return Unexpected<std::decay_t<E>>{std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Result {
public:
    using value_type = T;
    using error_type = E;

    Result(const T& value) : storage_(std::in_place_index<0>, value) {}
    Result(T&& value) : storage_(std::in_place_index<0>, std::move(value)) {}
    template <class G>
    Result(Unexpected<G> failure) : storage_(std::in_place_index<1>, E(std::move(failure.error))) {}

    bool has_value() const noexcept { return storage_.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    T& value() & {
        PARDLE_PRECONDITION(has_value());
        return std::get<0>(storage_);
    }
    const T& value() const& {
        PARDLE_PRECONDITION(has_value());
        return std::get<0>(storage_);
    }
    T&& value() && {
        PARDLE_PRECONDITION(has_value());
        // Moves the value out but leaves the Result in its success state, so has_value() stays
        // true afterwards.
        return std::get<0>(std::move(storage_));
    }
    E& error() & {
        PARDLE_PRECONDITION(!has_value());
        return std::get<1>(storage_);
    }
    const E& error() const& {
        PARDLE_PRECONDITION(!has_value());
        return std::get<1>(storage_);
    }
    E&& error() && {
        PARDLE_PRECONDITION(!has_value());
        return std::get<1>(std::move(storage_));
    }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    // Inside the method *this is an lvalue, so the std::move is needed to reach the moving
    // overload of value().
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    template <class U>
    T value_or(U&& fallback) const& {
        // Copies the held value and leaves the Result unchanged.
        return has_value() ? std::get<0>(storage_) : static_cast<T>(std::forward<U>(fallback));
    }

    // The variant compares its index first, so a value never equals an error, even with T and E
    // alike.
    friend bool operator==(const Result& a, const Result& b) { return a.storage_ == b.storage_; }

private:
    std::variant<T, E> storage_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
public:
    using value_type = void;
    using error_type = E;

    // A default-constructed Result<void, E> is a success.
    Result() = default;
    template <class G>
    Result(Unexpected<G> failure) : error_(E(std::move(failure.error))), failed_(true) {}

    bool has_value() const noexcept { return !failed_; }
    explicit operator bool() const noexcept { return has_value(); }
    void value() const { PARDLE_PRECONDITION(has_value()); }
    const E& error() const& {
        PARDLE_PRECONDITION(failed_);
        return error_;
    }
    E&& error() && {
        PARDLE_PRECONDITION(failed_);
        return std::move(error_);
    }

    friend bool operator==(const Result& a, const Result& b) {
        return a.failed_ == b.failed_ && (!a.failed_ || a.error_ == b.error_);
    }

private:
    // Exists on success too, so E must be default constructible here; equality ignores it unless
    // both sides failed.
    E error_{};
    bool failed_ = false;
};

}  // namespace support
