// KRLToolText: the table's text in the user's encoding, and the user's text
// in the table's. Table text stays the table's bytes (the game's ANSI code
// page, GBK for Chinese) everywhere else; rltool converts only where it meets
// the user: what it writes and the names it is given.
//
// The user's encoding: --encoding gbk|utf-8 when given (gbk: the table's
// bytes unchanged); else natively the locale's (LC_ALL, LC_CTYPE, LANG, the
// first that is set: UTF-8 when it names UTF-8, the table's bytes
// otherwise); on Windows the console's code page when writing to a console,
// the ANSI code page otherwise. The table is GBK (code page 936) whatever
// the system's code page. Windows hands the command line over in the ANSI
// code page: names given there are converted from it (unchanged under code
// page 936), and messages that quote them are written in the user's
// encoding.
// The converters are the platform's: iconv natively, MultiByteToWideChar and
// WideCharToMultiByte on Windows.
//
// Rules for callers: Init once; the rest from one thread.
#pragma once

#include "platform/QVTypes.h"

#include <stdio.h>
#include <string.h>
#include <string>

class KRLToolText
{
public:
    KRLToolText();
    ~KRLToolText();

    // pcszEncoding: "gbk", "utf-8" or null (the default above); FALSE with
    // *pstrError for an encoding rltool does not know or cannot convert to
    BOOL Init(const char* pcszEncoding, FILE* pOut, std::string* pstrError);

    // Appends table bytes as the user's text; FALSE (nothing appended) for
    // bytes that are not text of the table's code page or have no
    // equivalent. A character cut off at the end (a name cut to its field)
    // is left out.
    BOOL AppendOutput(const char* pcszTable, size_t uLength, std::string* pstrText) const
    {
        // a listing's names nearly always pass unchanged: no call for them
        if (m_bSame)
        {
            pstrText->append(pcszTable, uLength);
            return TRUE;
        }
        return AppendConverted(pcszTable, uLength, pstrText);
    }
    BOOL AppendOutput(const char* pcszTable, std::string* pstrText) const
    {
        return AppendOutput(pcszTable, strlen(pcszTable), pstrText);
    }
    BOOL AppendOutput(const wchar_t* pcwszText, std::string* pstrText) const;     // rltool's own texts
    // A message's text (the command line's words, paths) in the user's
    // encoding: natively as it is, on Windows from the ANSI code page (as it
    // is where it cannot be converted).
    void AppendMessage(const char* pcszText, std::string* pstrText) const;
    // The user's text as table bytes; FALSE when it cannot be.
    BOOL ToTable(const char* pcszText, std::string* pstrTable) const;

    const char* GetUserEncoding() const { return m_szUserName; }
    const char* GetTableEncoding() const { return m_szTableName; }

private:
    BOOL AppendConverted(const char* pcszTable, size_t uLength, std::string* pstrText) const;

    KRLToolText(const KRLToolText&);
    KRLToolText& operator=(const KRLToolText&);

    BOOL m_bSame;                   // the user's encoding is the table's: bytes pass unchanged
    char m_szUserName[32];          // for messages
    char m_szTableName[32];
#ifdef _WIN32
    UINT m_uUserCodePage;
#else
    void* m_pToUser;                // iconv_t: table -> user
    void* m_pToTable;               // iconv_t: user -> table
    mutable void* m_pWideToUser;    // iconv_t: wchar_t -> user, opened when first needed
    mutable BOOL  m_bWideRefused;   // the system has none
#endif
};

// The length of the whole characters at the start of a table text: a lead
// byte without its trail byte at the end is not counted.
size_t RLGetWholeTextLength(const char* pcszTable, size_t uLength);
BOOL   RLIsLeadByte(unsigned char cByte);      // the first byte of a two-byte character of the table's code page

// "D5 C5 80": bytes as a message names them.
std::string RLDescribeBytes(const char* pcszBytes, size_t uLength);

// Bytes as a line of a message or of the journal quotes them, each byte
// escaped as \xNN: with bControlsOnly the control bytes (below 0x20, tab,
// CR, LF and ESC among them, and 0x7F), so that a name can neither end the
// line nor steer a terminal, and other bytes (a GBK or UTF-8 name, a
// Windows path's backslashes) pass; else every byte but printable ASCII
// other than the backslash.
std::string RLEscapeBytes(const std::string& strBytes, BOOL bControlsOnly);
