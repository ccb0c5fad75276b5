#pragma once
#include <cstddef>
#include <utility>

// Marks a member whose result points into the object it is called on, so that clang warns when
// the object is a temporary that dies at the end of the statement (`create<N>().get()` kept in a
// variable). Empty for compilers without the attribute.
#if defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::lifetimebound)
#define ENGINE_LIFETIMEBOUND [[clang::lifetimebound]]
#endif
#endif
#ifndef ENGINE_LIFETIMEBOUND
#define ENGINE_LIFETIMEBOUND
#endif

namespace engine {

template <class T>
class RefPtr;

// Base of every object the scene graph shares. The count is intrusive and private: only RefPtr
// touches it, so a raw pointer never owns and a handle can be made again from `this`.
class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref() = default;

    int getReferenceCount() const { return refCount_; }

private:
    template <class T>
    friend class RefPtr;
    void retain() const { ++refCount_; }
    void release() const {
        if (--refCount_ == 0) delete this;
    }
    mutable int refCount_ = 0;
};

// Counted handle to a Ref. Empty when default-constructed or when creation failed.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(T* p) : p_(p) {
        if (p_) p_->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& o) : RefPtr(static_cast<T*>(o.get())) {}
    ~RefPtr() {
        if (p_) p_->release();
    }
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    T* get() const ENGINE_LIFETIMEBOUND { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const ENGINE_LIFETIMEBOUND { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Only a handle that outlives the expression hands out its pointer: `T* p = create<T>();`
    // would dangle on the next line, so it does not compile.
    operator T*() const& { return p_; }
    operator T*() const&& = delete;
    void reset() { RefPtr().swap(*this); }
    void swap(RefPtr& o) noexcept { std::swap(p_, o.p_); }

private:
    T* p_ = nullptr;
};

// Two-phase creation: construct, then run the initialiser; an initialiser that fails yields an
// empty handle and the object is destroyed.
// (The analyzer loses the count across the initialiser and takes the handle's last release for
// a leak.)
// NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
template <class T, class... Args>
RefPtr<T> create(Args&&... args) {
    RefPtr<T> obj(new T());
    if (!obj->init(std::forward<Args>(args)...)) return {};
    return obj;
}

// Same, with an initialiser of another name: createWith<T>([&](T& t) { return t.initWithX(...); }).
template <class T, class Init>
RefPtr<T> createWith(Init&& init) {
    RefPtr<T> obj(new T());
    if (!init(*obj)) return {};
    return obj;
}
// NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)

}  // namespace engine
