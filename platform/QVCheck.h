// QVCheck: the four check forms every operation uses on its inputs and on
// every call it makes. Each logs one line through QVLogPrintf with priority 7;
// the PROCESS forms then leave through the operation's one exit, "Exit0:".
//
//   QVLOG_PROCESS_ERROR(cond)      "QVLOG_PROCESS_ERROR(%s) at line %d in %s\n"
//   QVLOG_COM_PROCESS_ERROR(hr)    "QVLOG_COM_PROCESS_ERROR(0x%X) at line %d in %s\n"
//   QVLOG_CHECK_ERROR(cond)        "QVLOG_CHECK_ERROR(%s) at line %d in %s\n"
//   QVLOG_COM_CHECK_ERROR(hr)      "QVLOG_COM_CHECK_ERROR(0x%X) at line %d in %s\n"
//
// A helper that runs the same steps for several operations, or one stage of
// a longer operation, logs under that operation's name, handed to it from
// QV_FUNCTION_NAME_DECLARE or named as text: QVLOG_PROCESS_ERROR_IN,
// QVLOG_COM_PROCESS_ERROR_IN and QVLOG_COM_CHECK_ERROR_IN.
//
// The function is named "Class::Method", cut at compile time out of
// __PRETTY_FUNCTION__ (GCC's __FUNCTION__ gives only "Method").
#pragma once

#include "platform/QVBase.h"
#include <stddef.h>

// Holds the cut name by value, so that a constexpr function can return it and the result can be a
// compile-time constant. N is the size of the whole signature text with its terminator; the name
// is a part of that text, so it fits without a length check.
template <size_t N>
struct QVFUNCTION_NAME
{
    char sz[N];
};

// "BOOL KRLBackup::Restore(const char*)" -> "KRLBackup::Restore";
// "int {anonymous}::KFoo::Bar()" -> "KFoo::Bar"
template <size_t N>
constexpr QVFUNCTION_NAME<N> QVMakeFunctionName(const char (&pcszPretty)[N])
{
    // Zeroed at once because, before C++20, a constexpr function may not leave a local
    // uninitialised.
    QVFUNCTION_NAME<N> Name{};
    size_t uOpen  = 0;
    size_t uStart = 0;
    int    nDepth = 0;

    // Finds the parenthesis that opens the parameter list; one inside template arguments is passed
    // over by the depth count. In "BOOL KRLBackup::Restore(const char*)" it is at index 23. A text
    // without such a parenthesis leaves uOpen at 0, and the result is then an empty name.
    for (size_t i = 0; i < N && pcszPretty[i]; ++i)
    {
        char c = pcszPretty[i];
        if (c == '<')
            ++nDepth;
        else if (c == '>')
            --nDepth;
        else if (c == '(' && nDepth == 0)
        {
            uOpen = i;
            break;
        }
    }
    nDepth = 0;
    // Goes back from the parenthesis to the end of the return type. Read backwards, '>' opens a
    // bracket pair and '<' closes it, so the space in "KFoo<A, B>::Bar" does not end the name. '*'
    // and '&' count as ends too, for a return type written directly against the name. With no
    // return type, as for a constructor, uStart stays 0.
    for (size_t i = uOpen; i > 0; --i)
    {
        char c = pcszPretty[i - 1];
        if (c == '>')
            ++nDepth;
        else if (c == '<')
            --nDepth;
        else if ((c == ' ' || c == '*' || c == '&') && nDepth == 0)
        {
            // The separator itself is at i - 1, so i is the first character of the name: the space
            // at index 4 in the Restore example gives 5.
            uStart = i;
            break;
        }
    }
    // keep "Class::Method": namespaces in front of the class are dropped
    size_t uColons = 0;
    nDepth = 0;
    // Counts the "::" pairs backwards and starts the name after the second one. In "int
    // {anonymous}::KFoo::Bar()" the first pair found is at 21 and 22, the second at 15 and 16, so
    // uStart becomes 17. The limit uStart + 1 keeps the look at i - 2 inside the name. An outer
    // class is dropped just as a namespace is: "A::B::Run" gives "B::Run".
    for (size_t i = uOpen; i > uStart + 1; --i)
    {
        char c = pcszPretty[i - 1];
        if (c == '>')
            ++nDepth;
        else if (c == '<')
            --nDepth;
        else if (c == ':' && pcszPretty[i - 2] == ':' && nDepth == 0 && ++uColons == 2)
        {
            uStart = i;
            break;
        }
    }
    // a free function in an anonymous namespace is named without it
    if (pcszPretty[uStart] == '{' || pcszPretty[uStart] == '(')
    {
        // Reached with fewer than two pairs found: "int {anonymous}::Bar()" has one, so uStart is
        // still 4, at the brace. The first "::" going forwards is at 15 and 16, and the name
        // starts at 17.
        for (size_t i = uStart; i + 1 < uOpen; ++i)
        {
            if (pcszPretty[i] == ':' && pcszPretty[i + 1] == ':')
            {
                uStart = i + 2;
                break;
            }
        }
    }
    size_t k = 0;
    // Copies uOpen - uStart characters, 23 - 5 = 18 for "KRLBackup::Restore". uOpen is below the
    // index of the text's terminator, so there is room left for the one written after the loop.
    for (size_t i = uStart; i < uOpen; ++i)
        Name.sz[k++] = pcszPretty[i];
    Name.sz[k] = '\0';
    return Name;
}

// Must be expanded inside the function to be named, since __PRETTY_FUNCTION__ belongs to the
// enclosing function. Being static constexpr, the name is worked out by the compiler and its
// characters stay valid for the whole run.
#define QV_FUNCTION_NAME_DECLARE(Var) \
    static constexpr auto Var = QVMakeFunctionName(__PRETTY_FUNCTION__)

// Shared by the plain and the _IN forms, so both write the same text. The code is printed as
// unsigned hex: E_FAIL gives "0x80004005".
#define QVLOG_COM_PROCESS_ERROR_FORMAT "QVLOG_COM_PROCESS_ERROR(0x%X) at line %d in %s\n"
#define QVLOG_COM_CHECK_ERROR_FORMAT   "QVLOG_COM_CHECK_ERROR(0x%X) at line %d in %s\n"

// The function needs a label Exit0, and C++ forbids a goto past an initialised local that is still
// in scope there; so operations declare their locals before the first check. The do/while makes
// the macro one statement, which also works after an if without braces. The condition is logged as
// it is written in the source, and the name is declared in the inner block, so several checks in
// one function do not clash.
#define QVLOG_PROCESS_ERROR(Condition)                                                   \
    do                                                                                   \
    {                                                                                    \
        if (!(Condition))                                                                \
        {                                                                                \
            QV_FUNCTION_NAME_DECLARE(s_QVFunctionName);                                  \
            QVLogPrintf(QVLOG_DEBUG, "QVLOG_PROCESS_ERROR(%s) at line %d in %s\n",       \
                        #Condition, __LINE__, s_QVFunctionName.sz);                      \
            goto Exit0;                                                                  \
        }                                                                                \
    } while (0)

// Code is evaluated once into a local, so a call can be passed directly although the value is
// tested and then logged. Only negative codes fail: S_FALSE, which is 1, passes.
#define QVLOG_COM_PROCESS_ERROR(Code)                                                    \
    do                                                                                   \
    {                                                                                    \
        HRESULT hrQVCheck = (Code);                                                      \
        if (FAILED(hrQVCheck))                                                           \
        {                                                                                \
            QV_FUNCTION_NAME_DECLARE(s_QVFunctionName);                                  \
            QVLogPrintf(QVLOG_DEBUG, QVLOG_COM_PROCESS_ERROR_FORMAT,                     \
                        (unsigned)hrQVCheck, __LINE__, s_QVFunctionName.sz);             \
            goto Exit0;                                                                  \
        }                                                                                \
    } while (0)

// Logs and goes on with the next statement, for a condition whose failure does not end the
// operation; no Exit0 label is needed.
#define QVLOG_CHECK_ERROR(Condition)                                                     \
    do                                                                                   \
    {                                                                                    \
        if (!(Condition))                                                                \
        {                                                                                \
            QV_FUNCTION_NAME_DECLARE(s_QVFunctionName);                                  \
            QVLogPrintf(QVLOG_DEBUG, "QVLOG_CHECK_ERROR(%s) at line %d in %s\n",         \
                        #Condition, __LINE__, s_QVFunctionName.sz);                      \
        }                                                                                \
    } while (0)

// For a call whose failure is noted but changes nothing else: KRLCharacter::OnPlayAnimationFinish
// still returns S_OK after a failed UnloadSFX.
#define QVLOG_COM_CHECK_ERROR(Code)                                                      \
    do                                                                                   \
    {                                                                                    \
        HRESULT hrQVCheck = (Code);                                                      \
        if (FAILED(hrQVCheck))                                                           \
        {                                                                                \
            QV_FUNCTION_NAME_DECLARE(s_QVFunctionName);                                  \
            QVLogPrintf(QVLOG_DEBUG, QVLOG_COM_CHECK_ERROR_FORMAT,                       \
                        (unsigned)hrQVCheck, __LINE__, s_QVFunctionName.sz);             \
        }                                                                                \
    } while (0)

// The goto leads to the helper's own Exit0, not the operation's, so the helper has to report the
// failure through its return value. The line number is the helper's too; only the name is the one
// handed in, and that expression is evaluated only when the check fails.
#define QVLOG_PROCESS_ERROR_IN(pcszFunction, Condition)                                 \
    do                                                                                   \
    {                                                                                    \
        if (!(Condition))                                                                \
        {                                                                                \
            QVLogPrintf(QVLOG_DEBUG, "QVLOG_PROCESS_ERROR(%s) at line %d in %s\n",       \
                        #Condition, __LINE__, (pcszFunction));                           \
            goto Exit0;                                                                  \
        }                                                                                \
    } while (0)

// The code is kept in a local for the same reason as in the plain form, and a helper using it
// needs an Exit0 label as well.
#define QVLOG_COM_PROCESS_ERROR_IN(pcszFunction, Code)                                  \
    do                                                                                   \
    {                                                                                    \
        HRESULT hrQVCheck = (Code);                                                      \
        if (FAILED(hrQVCheck))                                                           \
        {                                                                                \
            QVLogPrintf(QVLOG_DEBUG, QVLOG_COM_PROCESS_ERROR_FORMAT,                     \
                        (unsigned)hrQVCheck, __LINE__, (pcszFunction));                  \
            goto Exit0;                                                                  \
        }                                                                                \
    } while (0)

// Has no jump, so it also fits a helper without an Exit0 label.
#define QVLOG_COM_CHECK_ERROR_IN(pcszFunction, Code)                                    \
    do                                                                                   \
    {                                                                                    \
        HRESULT hrQVCheck = (Code);                                                      \
        if (FAILED(hrQVCheck))                                                           \
            QVLogPrintf(QVLOG_DEBUG, QVLOG_COM_CHECK_ERROR_FORMAT,                       \
                        (unsigned)hrQVCheck, __LINE__, (pcszFunction));                  \
    } while (0)

// A plain jump to the failure exit, without a log line (for steps the
// operation reports through its own log texts).
#define QV_PROCESS_ERROR(Condition) \
    do                              \
    {                               \
        if (!(Condition))           \
            goto Exit0;             \
    } while (0)
