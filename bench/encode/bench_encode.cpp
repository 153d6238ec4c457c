// Time to encode one full profile into the blocks of a memory location
// (preparation, button table, five full macro slots, LED and settings), as
// the apply sequence does twice per "Apply". Prints the median of many runs.
#include "shared/device/codec/deviceimage.h"
#include "shared/device/codec/devicepackets.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

std::unique_ptr<TMouseProfileInfo> busyProfile()
{
    auto profile = std::make_unique<TMouseProfileInfo>(zeroedRecord<TMouseProfileInfo>());
    TMOUSECONFIGINFO &config = profile->ConfigInfo;
    config.ReportRate = 1000;
    config.CPILevel = 10;
    config.CurrentCPIIndex = 2;
    for (int k = 0; k < 10; ++k)
        config.CPIState[k] = {static_cast<Word>(400 + 800 * k), static_cast<Word>(400 + 800 * k),
                              1};
    config.LEDConfig = {10, 200, 30, 3, 2, 1};

    // Five macros of 127 actions plus a repeat record: every slot full.
    profile->MacroKeyInfoList.nMacroInfoCount = 5;
    for (Word m = 0; m < 5; ++m) {
        TMACROKEYINFO &macro = profile->MacroKeyInfoList.MacroInfos[m];
        macro.MacroListCount = 127;
        macro.nLoopCount = 3;
        macro.nMacroIndex = m;
        for (int j = 0; j < 127; ++j) {
            TMACROKEY &key = macro.MacroList[j];
            key.nKeyType = j % 3 == 2 ? 6 : 4;
            key.nKeyState = static_cast<Word>(j % 2);
            key.VALUE1 = j % 3 == 2 ? 35 : static_cast<Byte>(0x41 + j % 26);
            key.VALUE2 = 0;
        }
        TBTNFUNCINFO &entry = config.ButtonFuncInfo[m];
        entry.FunctionType = 4;
        entry.DeviceFunction = 17;
        entry.MacroKeyInfo = macro;
    }
    config.ButtonFuncInfo[5].DeviceFunction = 15;
    config.ButtonFuncInfo[5].ComboKeyInfo = {0x43, 0, 0x56, 0, 6};
    config.ButtonFuncInfo[6].DeviceFunction = 16;
    config.ButtonFuncInfo[6].SingleKeyInfo = {0xA2, 0};
    config.ButtonFuncInfo[7].DeviceFunction = 14;
    config.ButtonFuncInfo[7].HIDCodeInfo = {0xE9, 0, 0};
    config.ButtonFuncInfo[8].DeviceFunction = 19;
    config.ButtonFuncInfo[8].ButtonMask[0] = 0x80;
    return profile;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    const auto profile = busyProfile();
    constexpr int warmUp = 200;
    constexpr int runs = 5000;
    std::vector<double> encodeMicros;
    std::vector<double> frameMicros;
    encodeMicros.reserve(runs);
    frameMicros.reserve(runs);
    unsigned long checksum = 0;

    for (int i = 0; i < warmUp + runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto blocks = encodeMemoryLocation(*profile, i % 2);
        const auto encoded = std::chrono::steady_clock::now();
        if (!blocks.ok()) {
            std::fprintf(stderr, "encoding failed: %s\n", blocks.error().message.c_str());
            return 1;
        }
        for (const DeviceMemoryBlock &block : blocks.value()) {
            auto report = frameWriteMemory(block.address, block.bytes);
            if (report.ok())
                checksum += report->size() + report->back();
        }
        const auto framed = std::chrono::steady_clock::now();
        if (i >= warmUp) {
            encodeMicros.push_back(
                std::chrono::duration<double, std::micro>(encoded - start).count());
            frameMicros.push_back(
                std::chrono::duration<double, std::micro>(framed - encoded).count());
        }
        checksum += blocks->size();
    }

    std::printf("encode one full profile (5 full macro slots): median %.2f us over %d runs\n",
                medianOf(encodeMicros), runs);
    std::printf("frame its %zu write reports: median %.2f us\n",
                encodeMemoryLocation(*profile, 0)->size(), medianOf(frameMicros));
    std::printf("(checksum %lu)\n", checksum);
    return 0;
}
