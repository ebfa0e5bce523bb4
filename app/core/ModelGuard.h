#pragma once
// A handle on the model (or on a part of it) for background work: it gives the model only while the
// model lives.

#include <memory>
#include <utility>

namespace app {

/// A handle on a model that any thread may copy, keep and drop, unlike a QPointer, which only its
/// object's thread may touch. It is read on the main thread, where the model also ends: there it
/// gives the model while it lives, and null after.
template <class Model>
class ModelGuard {
public:
    ModelGuard() = default;
    explicit ModelGuard(Model* model)
        : alive_(model ? model->lifetime() : std::weak_ptr<const void>()), model_(model) {}
    /// Guards a part of a model (a feature) by the lifetime of the whole.
    ModelGuard(Model* part, std::weak_ptr<const void> alive) : alive_(std::move(alive)), model_(part) {}

    Model* get() const { return alive_.expired() ? nullptr : model_; }
    explicit operator bool() const { return get() != nullptr; }
    Model* operator->() const { return get(); }
    Model& operator*() const { return *get(); }

private:
    std::weak_ptr<const void> alive_;
    Model* model_ = nullptr;
};

}  // namespace app
