/*
 * Stores a callable of any type behind one heap-allocated object with a virtual call, so that
 * closures owning move-only values can be kept and passed on. The templated constructor fixes the
 * concrete type, and every later call goes through the base pointer.
 */
#pragma once
// UniqueFunction<Signature>: a move-only std::function; Closure: a move-only void() callable.

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "support/Precondition.h"

namespace support {

template <class Signature>
class UniqueFunction;

/// A move-only std::function: holds any callable, including one that owns move-only values.
template <class R, class... Args>
class UniqueFunction<R(Args...)> {
public:
    UniqueFunction() noexcept = default;
    UniqueFunction(std::nullptr_t) noexcept {}
    // Excludes UniqueFunction itself, so that moving a wrapper hands over the pointer instead of
    // nesting one wrapper inside another.
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, UniqueFunction> &&
             std::is_invocable_r_v<R, std::decay_t<F>&, Args...>) UniqueFunction(F&& f)
        : impl_(std::make_unique<Model<std::decay_t<F>>>(std::forward<F>(f))) {}

    UniqueFunction(UniqueFunction&&) noexcept = default;
    UniqueFunction& operator=(UniqueFunction&&) noexcept = default;

    // A default-made or moved-from wrapper holds no callable and fails the precondition; test it
    // with operator bool first.
    R operator()(Args... args) {
        PARDLE_PRECONDITION(impl_ != nullptr);
        return impl_->call(std::forward<Args>(args)...);
    }
    explicit operator bool() const noexcept { return impl_ != nullptr; }

private:
    struct Concept {
        // Virtual because impl_ destroys the Model through this base.
        virtual ~Concept() = default;
        virtual R call(Args&&... args) = 0;
    };
    template <class F>
    struct Model final : Concept {
        F f;
        template <class G>
        explicit Model(G&& g) : f(std::forward<G>(g)) {}
        R call(Args&&... args) override { return std::invoke(f, std::forward<Args>(args)...); }
    };
    std::unique_ptr<Concept> impl_;
};

using Closure = UniqueFunction<void()>;

}  // namespace support
