// Any bytes through the WAV reader; whatever loads is written back out through the writer,
// one channel at a time as the split does, and in one piece at 8, 16, 32 and 64 bits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "WaveSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    CByteBuffer image;
    if (size > 0) {
        if (!image.SetSize(uint32_t(size)))
            return 0;
        std::memcpy(image.data, data, size);
    }
    CWaveSound sound;
    if (!sound.LoadFromBuffer(&image))
        return 0;
    image.Free();
    const int rate = int(uint32_t(std::llround(sound.SampleRate)));   // any 32-bit rate, as the file held it
    CByteBuffer out;
    // Every channel that loaded holds at least one frame, so the split's save must succeed.
    for (int c = 0; c < sound.GetChannelCount() && c < 4; ++c) {
        if (!sound.SaveToBuffer(&out, 0, 1 << 30, 16, rate, c, 1, "", "20240101", "", "Dsplit_V10", "Duosplit"))
            __builtin_trap();
    }
    static const int kBits[] = {8, 16, 32, 64};
    const int bits = kBits[size % 4];
    // Arguments out of range may fail; only what the writer does on the way counts here.
    (void)sound.SaveToBuffer(&out, int(size % 7), int(size % 13), bits, rate, int(size % 3) - 1, int(size % 5), "abc",
                             "", "x", "", "");
    return 0;
}
