// The x87 control word as the engine may leave it (24-bit precision): the
// numbers the program makes text of read the same as at full precision,
// and the word is given back as it was.
#include "platform/QVFpu.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>

namespace
{

unsigned short ControlWord()
{
    unsigned short wWord = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(wWord));
    return wWord;
}

void SetPrecision(unsigned short wPrecision)
{
    unsigned short wWord = (unsigned short)((ControlWord() & ~QV_X87_PRECISION_MASK) | wPrecision);
    __asm__ __volatile__("fldcw %0" : : "m"(wWord));
}

std::string Text(const char* pcszFormat, float fValue)
{
    char szText[64];
    snprintf(szText, sizeof(szText), pcszFormat, fValue);
    return szText;
}

// The word of the test's thread as it found it, afterwards.
class X87Precision : public ::testing::Test
{
protected:
    void SetUp() override { m_wWord = ControlWord(); }
    void TearDown() override { __asm__ __volatile__("fldcw %0" : : "m"(m_wWord)); }

    unsigned short m_wWord = 0;
};

TEST_F(X87Precision, TextIsMadeAtDoublePrecisionAndTheWordIsGivenBack)
{
    volatile float fTwo  = 2.0f;
    const float    fRoot = sqrtf(fTwo);   // 0x3FB504F3

    SetPrecision(QV_X87_PRECISION_24);
    const unsigned short wEngine = ControlWord();
    {
        KX87DoublePrecision Precision;
        EXPECT_EQ(QV_X87_PRECISION_53, ControlWord() & QV_X87_PRECISION_MASK);
        EXPECT_EQ(wEngine & ~QV_X87_PRECISION_MASK, ControlWord() & ~QV_X87_PRECISION_MASK)
            << "exceptions and rounding are left alone";
        EXPECT_EQ("1.41421354", Text("%.9g", fRoot));
    }
    EXPECT_EQ(wEngine, ControlWord());

    // a precision above double is kept
    SetPrecision(QV_X87_PRECISION_64);
    {
        KX87DoublePrecision Precision;
        EXPECT_EQ(QV_X87_PRECISION_64, ControlWord() & QV_X87_PRECISION_MASK);
    }
}

// The dialogs' numbers under the engine's precision and under the program's
// own read the same.
TEST_F(X87Precision, TheDialogsNumbersReadTheSameAtEveryPrecision)
{
    const float aValue[] = { 0.0f, 1.0f, 0.5f, 1.2345f, 2.0005f, 180.0f, 6853.25f, 0.001f, -3.75f, 123456.789f };

    for (float fValue : aValue)
    {
        char szFull[32], szEngine[32];
        SetPrecision(QV_X87_PRECISION_64);
        QVFormatFloat(szFull, sizeof(szFull), fValue);
        SetPrecision(QV_X87_PRECISION_24);
        QVFormatFloat(szEngine, sizeof(szEngine), fValue);
        EXPECT_STREQ(szFull, szEngine) << fValue;
        EXPECT_EQ(QV_X87_PRECISION_24, ControlWord() & QV_X87_PRECISION_MASK);
    }
}

}  // namespace
