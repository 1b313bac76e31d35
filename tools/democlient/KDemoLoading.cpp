/*
 * Produces, in memory, the ini text and the three pictures of a loading screen. Each picture
 * function fills an array of 0xAARRGGBB pixels with the top row first and hands it to
 * QVMakeBitmap, which adds the headers, turns the rows upside down and pads them. Nothing is read
 * from disk and no state is kept, so the same bytes come out on each call.
 */
#include "tools/democlient/KDemoLoading.h"

namespace
{

// Low byte first, whatever the host's byte order: 0x1234 is stored as 34 12.
void Put16(std::string* pstr, unsigned u)
{
    pstr->push_back((char)(u & 0xFF));
    pstr->push_back((char)((u >> 8) & 0xFF));
}

void Put32(std::string* pstr, unsigned u)
{
    Put16(pstr, u & 0xFFFF);
    Put16(pstr, u >> 16);
}

// The parts are not clamped, so callers keep them within 0..255; a larger value would spill into
// the channel above it.
unsigned Rgb(int r, int g, int b, int a = 255)
{
    return ((unsigned)a << 24) | ((unsigned)r << 16) | ((unsigned)g << 8) | (unsigned)b;
}

}  // namespace

// aPixel must hold nWidth * nHeight pixels; the size is not checked here.
std::string QVMakeBitmap(int nWidth, int nHeight, int nBits, const std::vector<unsigned>& aPixel)
{
    // BMP rows are padded to a multiple of four bytes: 530 pixels at 24 bits are 1590 bytes and
    // take 1592.
    int         nStride = ((nWidth * nBits / 8) + 3) & ~3;
    std::string strFile;

    strFile += "BM";
    Put32(&strFile, (unsigned)(14 + 40 + nStride * nHeight));
    Put32(&strFile, 0);
    Put32(&strFile, 14 + 40);
    Put32(&strFile, 40);
    Put32(&strFile, (unsigned)nWidth);
    // A positive height declares the rows bottom-up, which is why the loop below starts at the
    // last one.
    Put32(&strFile, (unsigned)nHeight);
    Put16(&strFile, 1);
    Put16(&strFile, (unsigned)nBits);
    Put32(&strFile, 0);                     // BI_RGB
    Put32(&strFile, (unsigned)(nStride * nHeight));
    Put32(&strFile, 2835);
    Put32(&strFile, 2835);
    Put32(&strFile, 0);
    Put32(&strFile, 0);
    for (int y = nHeight - 1; y >= 0; --y)
    {
        size_t uRow = strFile.size();
        for (int x = 0; x < nWidth; ++x)
        {
            unsigned uPixel = aPixel[(size_t)y * (size_t)nWidth + (size_t)x];
            strFile.push_back((char)(uPixel & 0xFF));
            strFile.push_back((char)((uPixel >> 8) & 0xFF));
            strFile.push_back((char)((uPixel >> 16) & 0xFF));
            if (nBits == 32)
                strFile.push_back((char)(uPixel >> 24));
        }
        // Fills up the row to the stride; nothing is added when the width already fits.
        strFile.append((size_t)nStride - (strFile.size() - uRow), '\0');
    }
    return strFile;
}

std::string QVMakeLoadingIni()
{
    // the bar one row above the default, inside the background's frame
    return "[Loading]\r\n"
           "background=ui\\loading\\background.bmp\r\n"
           "progress=ui\\loading\\progress.bmp\r\n"
           "sprite=ui\\loading\\sprite.bmp\r\n"
           "ProgressX=35\r\n"
           "ProgressY=296\r\n";
}

std::string QVMakeLoadingBackground()
{
    const int             nWidth = 600, nHeight = 333;
    std::vector<unsigned> aPixel((size_t)nWidth * nHeight);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            // dusk sky over dark hills, a frame for the bar near the bottom
            int  nHill = 230 + (int)(25.0 * ((x * 7 % 97) / 97.0)) - (x % 150 < 75 ? x % 75 : 75 - x % 75) / 3;
            // nHill is the row of the ridge at this column, between 205 and 254: a small sawtooth
            // pushes it down and a 150-pixel zigzag lifts it.
            bool bHill = y > nHill;
            int  r = bHill ? 20 : 40 + y / 3, g = bHill ? 30 : 30 + y / 5, b = bHill ? 25 : 90 + y / 4;
            // The bar of 530 x 6 placed at (35, 296) covers columns 35..564 and rows 296..301, so
            // this frame leaves a margin on each side.
            if (y >= 292 && y <= 306 && x >= 28 && x <= 572)
                r = g = b = 12;
            aPixel[(size_t)y * nWidth + x] = Rgb(r, g, b);
        }
    return QVMakeBitmap(nWidth, nHeight, 24, aPixel);
}

std::string QVMakeLoadingProgress()
{
    const int             nWidth = 530, nHeight = 6;
    std::vector<unsigned> aPixel((size_t)nWidth * nHeight);
    // Red climbs from 200 to 254 along the bar and green from 140 to 190 down it, so neither
    // leaves its byte.
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            aPixel[(size_t)y * nWidth + x] = Rgb(200 + x * 55 / nWidth, 140 + y * 10, 40);
    return QVMakeBitmap(nWidth, nHeight, 24, aPixel);
}

// A glowing dot, 32 bits with alpha; colours premultiplied, as AlphaBlend
// with per-pixel alpha expects.
std::string QVMakeLoadingSprite()
{
    const int             nSize = 28;
    std::vector<unsigned> aPixel((size_t)nSize * nSize);
    for (int y = 0; y < nSize; ++y)
        for (int x = 0; x < nSize; ++x)
        {
            // 13.5 is the middle of 0..27, which keeps the dot symmetric.
            double dx = x - 13.5, dy = y - 13.5;
            double d  = (dx * dx + dy * dy) / (14.0 * 14.0);
            // Alpha falls from 253 at the four middle pixels to 0 at radius 14 and beyond.
            int    a  = d >= 1.0 ? 0 : (int)(255.0 * (1.0 - d) * (1.0 - d));
            aPixel[(size_t)y * nSize + x] = Rgb(a, a * 230 / 255, a * 150 / 255, a);
        }
    return QVMakeBitmap(nSize, nSize, 32, aPixel);
}
