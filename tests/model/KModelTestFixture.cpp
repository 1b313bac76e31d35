/*
 * Builds the log texts the tests expect and strips line numbers from the captured ones, so a
 * comparison survives checks moving within their source.
 */
#include "tests/model/KModelTestFixture.h"

#include <regex>
#include <stdio.h>

std::string KProcessError(const std::string& strExpression, const std::string& strFunction)
{
    return "QVLOG_PROCESS_ERROR(" + strExpression + ") in " + strFunction;
}

std::string KCheckError(const std::string& strExpression, const std::string& strFunction)
{
    return "QVLOG_CHECK_ERROR(" + strExpression + ") in " + strFunction;
}

std::string KComProcessError(unsigned uCode, const std::string& strFunction)
{
    // Room for "0x", eight digits and the final zero, 11 characters.
    char szCode[16];
    snprintf(szCode, sizeof(szCode), "0x%X", uCode);
    return std::string("QVLOG_COM_PROCESS_ERROR(") + szCode + ") in " + strFunction;
}

std::string KComCheckError(unsigned uCode, const std::string& strFunction)
{
    char szCode[16];
    snprintf(szCode, sizeof(szCode), "0x%X", uCode);
    return std::string("QVLOG_COM_CHECK_ERROR(") + szCode + ") in " + strFunction;
}

std::vector<std::string> KWithoutLines(const std::vector<std::string>& aLine)
{
    static const std::regex s_Line(" at line [0-9]+");
    std::vector<std::string> aResult;
    for (const std::string& strLine : aLine)
        aResult.push_back(std::regex_replace(strLine, s_Line, ""));
    return aResult;
}
