// The store's digest is SHA-256: the standard's examples and the lengths
// where the padding takes one block or two.
#include "represent_files/KRLDigest.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string>

namespace
{

std::string Hex(const BYTE abyDigest[KRL_DIGEST_SIZE])
{
    std::string strText;
    char        szByte[3];
    for (int i = 0; i < KRL_DIGEST_SIZE; ++i)
    {
        snprintf(szByte, sizeof(szByte), "%02x", abyDigest[i]);
        strText += szByte;
    }
    return strText;
}

TEST(KRLDigest, IsSha256AcrossTheBlockBoundaries)
{
    std::string strPattern;
    for (int i = 0; i < 1000; ++i)
        strPattern += (char)((i * 7 + 3) & 255);
    const struct
    {
        std::string strBytes;
        const char* pcszDigest;
    } aCase[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {strPattern, "1e9bc38cbf860b9ec31918b065f9b52476c549a782e0e7990bed8ce3868d2371"},
    };
    for (const auto& Case : aCase)
    {
        BYTE abyDigest[KRL_DIGEST_SIZE];
        KRLDigestBytes(Case.strBytes.data(), Case.strBytes.size(), abyDigest);
        EXPECT_EQ(Case.pcszDigest, Hex(abyDigest)) << Case.strBytes.size() << " bytes";
    }
}

}  // namespace
