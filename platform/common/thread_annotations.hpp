// Attributes that let clang's -Wthread-safety check the lock rules: which
// mutex guards a member, which functions need it held, which take or drop it.
// Other compilers see nothing.
#pragma once

#if defined(__clang__)
// Under clang each macro expands to __attribute__((x)) for the analysis; the branch below makes
// every one of them expand to nothing elsewhere.
#define LUMORA_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define LUMORA_THREAD_ANNOTATION(x)
#endif

// Marks a type as a lockable capability, named x in diagnostics.
#define LUMORA_CAPABILITY(x) LUMORA_THREAD_ANNOTATION(capability(x))
// Marks an RAII type whose constructor takes a capability and whose destructor gives it back, as a
// lock guard does.
#define LUMORA_SCOPED_CAPABILITY LUMORA_THREAD_ANNOTATION(scoped_lockable)
#define LUMORA_GUARDED_BY(x) LUMORA_THREAD_ANNOTATION(guarded_by(x))
// Guards what a pointer points to, not the pointer itself, which GUARDED_BY covers.
#define LUMORA_PT_GUARDED_BY(x) LUMORA_THREAD_ANNOTATION(pt_guarded_by(x))
#define LUMORA_ACQUIRED_BEFORE(...) LUMORA_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define LUMORA_ACQUIRED_AFTER(...) LUMORA_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
// REQUIRES means the caller must already hold the lock; EXCLUDES, below, means it must not.
#define LUMORA_REQUIRES(...) LUMORA_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define LUMORA_REQUIRES_SHARED(...) \
  LUMORA_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
#define LUMORA_ACQUIRE(...) LUMORA_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define LUMORA_ACQUIRE_SHARED(...) LUMORA_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define LUMORA_RELEASE(...) LUMORA_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define LUMORA_RELEASE_SHARED(...) LUMORA_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
#define LUMORA_RELEASE_GENERIC(...) \
  LUMORA_THREAD_ANNOTATION(release_generic_capability(__VA_ARGS__))
// The first argument is the return value that means success, followed by the capabilities.
#define LUMORA_TRY_ACQUIRE(...) LUMORA_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define LUMORA_EXCLUDES(...) LUMORA_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define LUMORA_ASSERT_CAPABILITY(x) LUMORA_THREAD_ANNOTATION(assert_capability(x))
#define LUMORA_RETURN_CAPABILITY(x) LUMORA_THREAD_ANNOTATION(lock_returned(x))
#define LUMORA_NO_THREAD_SAFETY_ANALYSIS LUMORA_THREAD_ANNOTATION(no_thread_safety_analysis)
