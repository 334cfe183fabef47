#pragma once
// GCC 12 warns of an overlap that cannot happen when a literal is put
// before a string made on the spot ("#" + text): its known -Wrestrict
// false positive. The two marks go around such a line, so that the
// warning stays on everywhere else.
#if defined(__GNUC__) && !defined(__clang__)
#define QZ_RESTRICT_FALSE_POSITIVE_BEGIN _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define QZ_RESTRICT_FALSE_POSITIVE_END _Pragma("GCC diagnostic pop")
#else
#define QZ_RESTRICT_FALSE_POSITIVE_BEGIN
#define QZ_RESTRICT_FALSE_POSITIVE_END
#endif
