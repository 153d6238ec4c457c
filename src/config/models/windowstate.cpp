#include "config/models/windowstate.h"

void ConfigWindowState::loadCaches(const TMouseProfileInfo &profile)
{
    apply.PointerSettingsCache = pointerSettingsOf(profile);
    loadLedCache(profile);
}

void ConfigWindowState::loadLedCache(const TMouseProfileInfo &profile)
{
    const TLEDCONFIG &led = profile.ConfigInfo.LEDConfig;
    LedCache.R = led.R;
    LedCache.G = led.G;
    LedCache.B = led.B;
    LedCache.BRIGHT_LEVEL = led.BRIGHT_LEVEL;
    LedCache.BREATH_SPEED = led.BREATH_SPEED;
    LedCache.BREATH_SECOND = 0; // the sixth byte stays 0
}
