// The application's own macros, named like common lock annotations and build
// flags: the library's headers must neither define nor use any of them.
#pragma once

#define CAPABILITY(x) "the application's"
#define SCOPED_CAPABILITY "the application's"
#define GUARDED_BY(x) "the application's"
#define PT_GUARDED_BY(x) "the application's"
#define ACQUIRED_BEFORE(...) "the application's"
#define ACQUIRED_AFTER(...) "the application's"
#define REQUIRES(...) "the application's"
#define REQUIRES_SHARED(...) "the application's"
#define ACQUIRE(...) "the application's"
#define ACQUIRE_SHARED(...) "the application's"
#define RELEASE "the application's"
#define RELEASE_SHARED(...) "the application's"
#define RELEASE_GENERIC(...) "the application's"
#define TRY_ACQUIRE(...) "the application's"
#define EXCLUDES(...) "the application's"
#define ASSERT_CAPABILITY(x) "the application's"
#define RETURN_CAPABILITY(x) "the application's"
#define NO_THREAD_SAFETY_ANALYSIS "the application's"
