// The demo client's loading screen: its "loading.ini" and three bitmaps, as
// bytes. Free of the generator's other needs (iconv, zlib), so the Windows
// tests write the same pictures the demo client ships.
#pragma once

#include <string>
#include <vector>

// A bottom-up BITMAPINFOHEADER file of 24 or 32 bits; pixels are
// 0xAARRGGBB, top row first (the alpha byte is written only at 32 bits).
std::string QVMakeBitmap(int nWidth, int nHeight, int nBits, const std::vector<unsigned>& aPixel);

std::string QVMakeLoadingIni();           // section "Loading": the three files and the bar's corner
std::string QVMakeLoadingBackground();    // 600 x 333, 24 bits
std::string QVMakeLoadingProgress();      // 530 x 6, 24 bits
std::string QVMakeLoadingSprite();        // 28 x 28, 32 bits, premultiplied alpha
