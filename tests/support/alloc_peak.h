// The most heap memory a piece of code held at once, measured through the
// AddressSanitizer allocator's hooks (every malloc, new and realloc of the
// process, the system libraries' included). Only one AllocPeak may live at
// a time. Without AddressSanitizer nothing is measured: measured() says so.
#pragma once

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define MORVEK_ALLOC_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVEK_ALLOC_HOOKS 1
#endif
#endif

#ifdef MORVEK_ALLOC_HOOKS
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

class AllocPeak {
  public:
    AllocPeak()
    {
#ifdef MORVEK_ALLOC_HOOKS
        held() = 0;
        top() = 0;
        active() = true;
        if (!installed()) {
            __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
            installed() = true;
        }
#endif
    }
    ~AllocPeak() { active() = false; }
    AllocPeak(const AllocPeak&) = delete;
    AllocPeak& operator=(const AllocPeak&) = delete;

    // Whether this build can measure at all.
    static bool measured()
    {
#ifdef MORVEK_ALLOC_HOOKS
        return true;
#else
        return false;
#endif
    }
    // Bytes above what was held when the object was made, at their highest.
    size_t peak() const { return size_t(top().load()); }

  private:
    static std::atomic<long long>& held()
    {
        static std::atomic<long long> v{0};
        return v;
    }
    static std::atomic<long long>& top()
    {
        static std::atomic<long long> v{0};
        return v;
    }
    static std::atomic<bool>& active()
    {
        static std::atomic<bool> v{false};
        return v;
    }
    static bool& installed()
    {
        static bool v = false;
        return v;
    }
#ifdef MORVEK_ALLOC_HOOKS
    static void on_malloc(const volatile void*, size_t n)
    {
        if (!active()) return;
        long long now = held() += (long long)n;
        long long t = top();
        while (now > t && !top().compare_exchange_weak(t, now)) {
        }
    }
    static void on_free(const volatile void* p)
    {
        if (!active() || !p) return;
        held() -= (long long)__sanitizer_get_allocated_size(p);
    }
#endif
};
