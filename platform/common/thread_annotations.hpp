// Attributes that let clang's -Wthread-safety check the lock rules: which
// mutex guards a member, which functions need it held, which take or drop it.
// Other compilers see nothing.
#pragma once

#if defined(__clang__)
#define LUMORA_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define LUMORA_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) LUMORA_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY LUMORA_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) LUMORA_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) LUMORA_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) LUMORA_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) LUMORA_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) LUMORA_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) LUMORA_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
#define ACQUIRE(...) LUMORA_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) LUMORA_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define RELEASE(...) LUMORA_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) LUMORA_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
#define RELEASE_GENERIC(...) LUMORA_THREAD_ANNOTATION(release_generic_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) LUMORA_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) LUMORA_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) LUMORA_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) LUMORA_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS LUMORA_THREAD_ANNOTATION(no_thread_safety_analysis)
