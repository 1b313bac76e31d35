// What a caller built by another compiler relies on for each operation of an
// interface that crosses to the game's libraries: its vtable slot, and that
// it returns and takes words (void, scalars, pointers) only. A record
// returned by value is laid out differently by Microsoft's compiler (a
// member's record always comes back through a hidden pointer, GCC's in
// registers); a record passed by value is allowed where it is declared so.
#pragma once

#include <gtest/gtest.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <type_traits>

// Under the Itanium C++ ABI (GCC natively and MinGW) a pointer to a virtual
// member holds 1 + the byte offset of its vtable entry.
template <typename T>
int QVSlotOf(T pMember)
{
    static_assert(sizeof(T) == 2 * sizeof(ptrdiff_t), "Itanium pointer to member");
    ptrdiff_t aWord[2];
    memcpy(aWord, &pMember, sizeof(aWord));
    if ((aWord[0] & 1) == 0)
        return -1;
    return (int)((aWord[0] - 1) / (ptrdiff_t)sizeof(void*));
}

// void, a pointer, an integer or a float; not bool (one byte) nor an enum
// (its size is the compiler's)
template <typename T>
constexpr bool QVIsWord()
{
    return std::is_void<T>::value ||
           (std::is_scalar<T>::value && !std::is_same<T, bool>::value && !std::is_enum<T>::value);
}

template <typename R, typename C, typename... A>
constexpr bool QVReturnsWord(R (C::*)(A...))
{
    return QVIsWord<R>();
}

template <typename R, typename C, typename... A>
constexpr bool QVTakesWords(R (C::*)(A...))
{
    return (QVIsWord<A>() && ...);
}

struct SLOT_CASE
{
    const char* pcszName;
    int         nSlot;
    int         nExpected;
    bool        bReturnsWord;
    bool        bTakesWords;
    bool        bTakesRecord;   // declared with a record passed by value
};

#define QV_SLOT(Class, Op, N) \
    { #Class "::" #Op, QVSlotOf(&Class::Op), N, QVReturnsWord(&Class::Op), QVTakesWords(&Class::Op), false }
#define QV_SLOT_BY_VALUE(Class, Op, N) \
    { #Class "::" #Op, QVSlotOf(&Class::Op), N, QVReturnsWord(&Class::Op), QVTakesWords(&Class::Op), true }

inline void ExpectSlots(const SLOT_CASE* pCases, size_t uCount)
{
    for (size_t i = 0; i < uCount; ++i)
    {
        EXPECT_EQ(pCases[i].nExpected, pCases[i].nSlot) << pCases[i].pcszName;
        EXPECT_TRUE(pCases[i].bReturnsWord) << pCases[i].pcszName << " returns a record by value";
        EXPECT_EQ(!pCases[i].bTakesRecord, pCases[i].bTakesWords) << pCases[i].pcszName;
    }
}
